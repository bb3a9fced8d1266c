// The end of the tower's every frame (see velbin_tower.h): the players' pointers and thrown
// hammers, the attack character, the running attack's icon, the timed attacks' roll, the co-op
// bar and party play's turn switch. It runs in every state, paused or not, also in the frames
// of the first-frame set-up.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/render/hud_poly.h"
#include "game/core/draw_2d.h"
#include "game/core/game_modes.h"
#include "game/screens/mp_attack_charge_bar.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

constexpr float kAttackIconSize = 64.0f;
constexpr int kAlignRightBottom = 2;
constexpr double kTimedRollRange = 2147483648.0; // 2^31
constexpr float kIconPulseTwoPi = 6.2831853f;

} // namespace

void VelbinTower::updatePerFrameExtras(float dt) {
    updateThrownHammers(dt);
    mAttackCharacter.update(dt);
    addAttackIcon();
    updateTimedAttacks(dt);
    const int mode = gGame->getGameMode();
    if (mode == 1 || mode == 2) {
        mCoopProgressBar.update(dt);
    }
    updateTurnSwitch();
}

void VelbinTower::addAttackIcon() {
    if (mCurAttack == eAttackNone || gGame->getGameMode() == kRaceGameMode || !gVelbinOverlay) {
        return;
    }
    const EMPAttack attack = EMPAttack(mCurAttack);
    CHUDPoly icon;
    icon.texture = MPAttackChargeBar::GetAttackIcon(attack);
    icon.width = kAttackIconSize;
    icon.height = kAttackIconSize;
    icon.x = float(CGameBase::getSafeAreaSizeX() + CGameBase::getSafeAreaBorderX());
    icon.y = float(CGameBase::getSafeAreaSizeY() + CGameBase::getSafeAreaBorderY());
    icon.alignX = kAlignRightBottom;
    icon.alignY = kAlignRightBottom;
    // Pulses once a second of play.
    const float pulse =
        0.5f * (1.0f + std::sin(kIconPulseTwoPi * (getActualPlayTime() - std::floor(getActualPlayTime()))));
    icon.colour = AlphaColor(pulse, 0xFFFFFFFFu);
    gVelbinOverlay->addImage(icon);
}

void VelbinTower::updateTimedAttacks(float dt) {
    if (mPrinceAttackTimer.update(dt) == 0) {
        return;
    }
    const double chance = double(mPercentChanceOfAnyPrinceAttackEachInterval) / 100.0;
    if (!(double(inlineRand()) / kTimedRollRange < chance)) {
        return;
    }
    int kinds[kNumAttackKinds];
    int count = 0;
    for (int kind = eAttackScreenScrub; kind < kNumAttackKinds; ++kind) {
        if (mPrinceAttacksEnabledOnThisLevel[kind]) {
            kinds[count++] = kind;
        }
    }
    if (count == 0) {
        return;
    }
    triggerAttack(EMPAttack(kinds[inlineRand() % count]));
    mAttackCharacter.showThyself();
}

void VelbinTower::updateTurnSwitch() {
    const VelbinPlatform* current = curPlatform();
    if (!mTogglePending || !current || current->anyMidAirShapes() || !(mToggleOnShapeLost || mToggleOnPlatformChange) ||
        !canTogglePlayer()) {
        return;
    }
    mTogglePending = false;
    mToggleOnShapeLost = false;
    mToggleOnPlatformChange = false;
    togglePlayer();
}
