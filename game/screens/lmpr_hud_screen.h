// The race HUD overlay: each player's lose meter, bonk indicator, attack charge bar, score and
// screen scrub, the race bar between them, and during the first tower's start-up the level's
// name with the two players' pictures. Its update also runs the race's victory test, so the
// race is judged only while this overlay is up. It always draws at full opacity.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/mp_attack_charge_bar.h"
#include "game/screens/mp_race_bar.h"
#include "game/screens/pibbet_bonk_indicator.h"
#include "game/screens/score_counter.h"
#include "game/screens/screen_scrub.h"
#include "game/screens/tower_lose_meter.h"

class VelbinTower;

class VelbinLMPRHudScreen : public VelbinBaseScreen {
  public:
    VelbinLMPRHudScreen();
    ~VelbinLMPRHudScreen() override;
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrLMPRHud; }

    // The opacity of the introduction's pictures at r seconds of the first tower's running time.
    static float introAlpha(float runningTime);
    // The first (0) and second (1) player's towers; null when missing.
    static VelbinTower* raceTower(int i);

    // Index 0 the first player's, 1 the second's.
    VelbinTowerLoseMeter mLoseMeters[2];
    VelbinPibbetBonkIndicator mBonkIndicators[2];
    MPRaceBar mRaceBar;
    MPAttackChargeBar mChargeBars[2];
    VelbinScoreCounter mScoreCounters[2];
    VelbinScreenScrub mScreenScrubs[2];

  private:
    void renderIntro(const VelbinTower& first);
};
