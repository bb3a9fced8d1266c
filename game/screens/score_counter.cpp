// The HUD's popping score (see score_counter.h).
#include "game/screens/score_counter.h"

#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>

namespace {

// Draws one player's statistic as a HUD number that swells on a change and slides in with a tower.
// update compares the live statistic with mShownValue and sets mPopScale, and render multiplies
// the text size by that scale, so update has to keep running for a pop to settle. finalizeInit
// picks the player and statistic after resetVars. getPosition works out the place afresh on each
// call unless setOverride has fixed it, and resetVars is what lifts the override.
constexpr float kScorePop = 1.5f;
constexpr float kScorePopShrinkPerSecond = 6.0f;
constexpr float kScoreTextSize = 6.0f;

// The tower whose start-up slides this player's score in: in the race the first player's
// controller has the first tower and the other player the second; otherwise the current one.
VelbinTower* scoreTower(int player) {
    if (!gGame) {
        return nullptr;
    }
    CActor* actor = gGame->getGameMode() == 3 && player != gGame->getFirstPlayerController()
                        ? gGame->getCurrent2ndPlayerGameTypeActor()
                        : gGame->getCurrentGameTypeActor();
    return static_cast<VelbinTower*>(CEntity::cast(actor, VelbinTower::registryEntry.nameHash));
}

} // namespace

void VelbinScoreCounter::resetVars() {
    mShownValue = 0;
    mPopScale = 1.0f;
    mPlayer = 0;
    mOverrideX = 0.0f;
    mOverrideY = 0.0f;
    mOverrideAnchor = eAnchorTopRight;
    mOverride = 0;
    mStat = eStatScore;
}

void VelbinScoreCounter::finalizeInit(int player, EVelbinStat stat) {
    mPlayer = player;
    mStat = stat;
}

void VelbinScoreCounter::update(float dt) {
    // The shrink comes before the comparison, so a value that changed this frame is drawn at the
    // full 1.5. At a dt of 1/60 the scale loses 0.1 a frame, and the clamp keeps a long frame from
    // taking it under 1.
    if (mPopScale > 1.0f) {
        mPopScale -= kScorePopShrinkPerSecond * dt;
        if (mPopScale < 1.0f) {
            mPopScale = 1.0f;
        }
    }
    const int value = gVelbinStats.getStat(mStat, mPlayer);
    if (value != mShownValue) {
        mPopScale = kScorePop;
    }
    mShownValue = value;
}

void VelbinScoreCounter::setOverride(float x, float y, EAnchorPoint anchor) {
    mOverrideX = x;
    mOverrideY = y;
    mOverrideAnchor = anchor;
    mOverride = 1;
}

void VelbinScoreCounter::getPosition(float& x, float& y, EAnchorPoint& anchor) const {
    if (mOverride) {
        x = mOverrideX;
        y = mOverrideY;
        anchor = mOverrideAnchor;
        return;
    }
    float slide = 0.0f;
    if (const VelbinTower* tower = scoreTower(mPlayer); tower && tower->getState() == VelbinTower::eTowerStartup) {
        // At a timer of 0.25 the offset is -80 * 0.75 = -60, and from 1 on it is 0. Outside the
        // start-up state the score stands at its resting place.
        float t = tower->mStateTimer;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        slide = -80.0f * (1.0f - t);
    }
    y = float(int(float(CGameBase::getSafeAreaBorderY()) + slide));
    const float left = float(CGameBase::getSafeAreaBorderX());
    const float right = left + float(CGameBase::getSafeAreaSizeX());
    if (gGame && gGame->getGameMode() == 3 && mPlayer == gGame->getFirstPlayerController()) {
        x = left;
        anchor = eAnchorTopLeft;
    } else {
        x = right;
        anchor = eAnchorTopRight;
    }
}

void VelbinScoreCounter::formatScore(int score, char* text, int size) {
    if (isEarlyRevision()) {
        std::snprintf(text, size_t(size), "%i", score);
        return;
    }
    // The grouping takes at most 15 characters for any int.
    char grouped[32];
    addCommasToNumber(grouped, score);
    std::snprintf(text, size_t(size), "%s", grouped);
}

void VelbinScoreCounter::render(float alpha) {
    if (alpha <= 0.0f) {
        return;
    }
    char text[32];
    // The statistic is read again here instead of taken from mShownValue, so the text is current
    // even if the value changed after update.
    formatScore(gVelbinStats.getStat(mStat, mPlayer), text, int(sizeof(text)));
    float x, y;
    EAnchorPoint anchor;
    getPosition(x, y, anchor);
    DrawUnlocalizedTextWithShadow(gRomanFont, text, x, y, AlphaColor(alpha, 0xFFECAF78u),
                                  AlphaColor(alpha, 0xFF751729u), kScoreTextSize * mPopScale, anchor, 2);
}
