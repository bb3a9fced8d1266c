// The race HUD's attack charge bar (see mp_attack_charge_bar.h).
#include "game/screens/mp_attack_charge_bar.h"

#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/tower_readings.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws one player's attack meter and answers how full it should look. update copies the tower's
// play time into mClock, and render derives its turning and pulsing from that clock, so both
// follow play time and not dt. The tower is looked up anew from mPlayer in each method, and
// without one nothing is drawn and the charge reads 0. The tower's mChargeBarState steers the
// rest: 1 and 2 add the light, glow, icon and button, while 3 replaces the tower's charge with the
// drain.
textureStruct* chargeBarImage(TowerGameTypeAsset::Image::EName image) {
    return VelbinGameTypeAssets::get(image);
}

} // namespace

textureStruct* MPAttackChargeBar::GetAttackIcon(const TowerDef::EMPAttack& attack) {
    using TowerGameTypeAsset::Image::EName;
    // Ordered like the attack kinds from the first one on, because the lookup below uses the kind
    // minus one as index; a new kind needs its icon at the matching place.
    static const EName kIcons[TowerDef::kNumMPAttacks - 1] = {
        TowerGameTypeAsset::Image::UiMPAttackIconScreenScrub, TowerGameTypeAsset::Image::UiMPAttackIconPibbet,
        TowerGameTypeAsset::Image::UiMPAttackIconAnvil,       TowerGameTypeAsset::Image::UiMPAttackIconParachute,
        TowerGameTypeAsset::Image::UiMPAttackIconWrongColor,  TowerGameTypeAsset::Image::UiMPAttackIconAirMine};
    // Must come before the table lookup: kind 0 would otherwise read entry -1.
    if (attack < TowerDef::eMPAttackScreenScrub || attack > TowerDef::eMPAttackAirMine) {
        return VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiMPAttackIconPibbet);
    }
    return VelbinGameTypeAssets::get(kIcons[attack - 1]);
}

float MPAttackChargeBar::fillWidth(float charge) {
    // A linear blend that does not clamp: a charge of 0.5 gives 21 + 106 = 127, and one above 1
    // would run past 212.
    return 42.0f * (1.0f - charge) + 212.0f * charge;
}

VelbinTower* MPAttackChargeBar::tower() const {
    return VelbinTowerReadings::towerFor(mPlayer);
}

bool MPAttackChargeBar::isFirst() const {
    return gGame && mPlayer == gGame->getFirstPlayerController();
}

void MPAttackChargeBar::update(float) {
    const VelbinTower* t = tower();
    mClock = t ? t->getActualPlayTime() : 0.0f;
}

float MPAttackChargeBar::shownCharge() const {
    const VelbinTower* t = tower();
    if (!t) {
        return 0.0f;
    }
    if (t->mChargeBarState == 3) {
        // The timer counts against the 0.3 s drain, so 0.075 s shows 1 - 0.25 = 0.75. The clamp
        // holds the bar at empty once the timer has passed the drain time.
        return 1.0f - std::clamp(t->mChargeBarTimer / kDrainTime, 0.0f, 1.0f);
    }
    return t->getMPBarChargeVal();
}

void MPAttackChargeBar::render(float alpha) {
    const VelbinTower* t = tower();
    if (!t) {
        return;
    }
    const unsigned white = AlphaColor(alpha, 0xFFFFFFFFu);
    // One sine wave per second of play time, moved into 0..1: a clock of 2.25 gives 1, 2.75 gives
    // 0.
    const float pulse = (1.0f + std::sin(2.0f * 3.14159265f * (mClock - std::floor(mClock)))) / 2.0f;
    const bool first = isFirst();
    const float x = first ? 160.0f : 480.0f;
    const float y = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
    const bool ready = t->mChargeBarState == 1 || t->mChargeBarState == 2;
    const float w = fillWidth(shownCharge());
    if (ready) {
        if (textureStruct* light = chargeBarImage(TowerGameTypeAsset::Image::UiMPAttackMeterLight)) {
            // Two copies of the light at opposite angles, so they turn against each other.
            DrawQuad(*light, x, y - 8.0f, 128.0f, 128.0f, white, eHAlignCenter, eVAlignCenter, 45.0f * mClock, true);
            DrawQuad(*light, x, y - 8.0f, 128.0f, 128.0f, white, eHAlignCenter, eVAlignCenter, -45.0f * mClock, true);
        }
    }
    if (textureStruct* fill = chargeBarImage(TowerGameTypeAsset::Image::UiMPAttackMeter2)) {
        if (first) {
            // The right texture edge is w / 256, in step with the quad's width, so a growing
            // charge uncovers more of the image instead of stretching it.
            DrawQuadUV(*fill, x - 128.0f, y, w, -1.0f, white, eHAlignLeft, eVAlignBottom, 0.0f, 0.0f, w / 256.0f, 1.0f);
        } else {
            // Half a turn: it grows to the left.
            DrawQuadUV(*fill, x + 128.0f, y, w, -1.0f, white, eHAlignRight, eVAlignBottom, w / 256.0f, 1.0f, 0.0f,
                       0.0f);
        }
    }
    if (textureStruct* frame = chargeBarImage(TowerGameTypeAsset::Image::UiMPAttackMeter1)) {
        DrawQuad(*frame, x, y, -1.0f, -1.0f, white, eHAlignCenter, eVAlignBottom, 0.0f, true);
    }
    if (ready) {
        if (textureStruct* glow = chargeBarImage(TowerGameTypeAsset::Image::UiMPAttackMeter3)) {
            DrawQuad(*glow, x, y, -1.0f, -1.0f, AlphaColor(pulse * alpha, 0xFFFFFFFFu), eHAlignCenter, eVAlignBottom,
                     0.0f, true);
        }
    }
    renderAttackIcon(alpha);
    if (ready) {
        if (textureStruct* button = chargeBarImage(TowerGameTypeAsset::Image::UiMPAttackButton)) {
            // 53 towards the middle of the screen on both sides: x 213 for the first player, 427
            // for the other.
            DrawQuad(*button, first ? x + 53.0f : x - 53.0f, y, -1.0f, -1.0f, white, eHAlignCenter, eVAlignBottom, 0.0f,
                     true);
        }
    }
}

void MPAttackChargeBar::renderAttackIcon(float alpha) {
    const VelbinTower* t = tower();
    if (!t || (t->mChargeBarState != 1 && t->mChargeBarState != 2)) {
        return;
    }
    const TowerDef::EMPAttack attack = t->getCurMPAttack();
    textureStruct* icon = GetAttackIcon(attack);
    if (!icon) {
        return;
    }
    const float pulse = (1.0f + std::sin(2.0f * 3.14159265f * (mClock - std::floor(mClock)))) / 2.0f;
    // In state 2 the icon sways up to 4 to the right with the pulse; in state 1 it stands still.
    const float x = (isFirst() ? 160.0f : 480.0f) + (t->mChargeBarState == 2 ? 4.0f * pulse : 0.0f);
    const float y = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
    DrawQuad(*icon, x, y - 8.0f, -1.0f, -1.0f, AlphaColor(alpha, 0xFFFFFFFFu), eHAlignCenter, eVAlignCenter, 0.0f,
             true);
}
