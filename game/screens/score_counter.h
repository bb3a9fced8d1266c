// The score at the top of the tower HUD: one player's statistic with thousands separators,
// popping to 1.5 times its size for 1/12 s whenever the value changes. The tower HUD owns one,
// the race HUD one per player.
#pragma once

#include "game/core/draw_2d.h"
#include "game/core/velbin_stats.h"

class VelbinScoreCounter {
  public:
    VelbinScoreCounter() { resetVars(); }

    // Shown value 0, pop at rest, player 0, the computed place.
    void resetVars();
    void finalizeInit(int player, EVelbinStat stat);
    // The pop shrinks by 6 a second, then a changed value pops it again.
    void update(float dt);
    // Nothing at an alpha of 0 or below. At the top right of the safe area (in the race the
    // first player's controller at the top left), sliding down with its tower's start-up.
    void render(float alpha);
    // The score as it is drawn: grouped by threes (the 0.8 build wrote the bare number).
    static void formatScore(int score, char* text, int size);
    // Draws at the point with the anchor instead of the computed place.
    void setOverride(float x, float y, EAnchorPoint anchor);

    // The place render draws at without an override: x, y and anchor.
    void getPosition(float& x, float& y, EAnchorPoint& anchor) const;

    int32_t mShownValue;
    float mPopScale; // 1.0 at rest
    int32_t mPlayer; // the controller whose statistic is shown
    float mOverrideX, mOverrideY;
    EAnchorPoint mOverrideAnchor;
    uint8_t mOverride;
    EVelbinStat mStat;
};
