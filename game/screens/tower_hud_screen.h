// The tower HUD overlay: the heads-up display of a tower level. It sets up, steps and draws the
// widgets the tower's HUD type (0..4) and the game mode call for, plays the level's four prompt
// sprites in the order the tower's prompt index gives (holding the tower's play while one
// shows, with rumble off and the widgets hidden), and in the party layouts draws a score corner
// for each player.
#pragma once

#include "game/core/velbin_stats.h"
#include "game/screens/base_screen.h"
#include "game/screens/bonus_stage_hud.h"
#include "game/screens/boss_huds.h"
#include "game/screens/pibbet_bonk_indicator.h"
#include "game/screens/score_counter.h"
#include "game/screens/screen_scrub.h"
#include "game/screens/tower_guru_time.h"
#include "game/screens/tower_lose_meter.h"

class Sprite;
class VelbinTower;
struct textureStruct;

class VelbinTowerHudScreen : public VelbinBaseScreen {
  public:
    static constexpr int kPrompts = 4;
    static constexpr int kNoIndexSeen = -2; // a prompt index the tower never holds

    VelbinTowerHudScreen();
    ~VelbinTowerHudScreen() override;
    // Sets up the widgets of the tower's HUD type; always true.
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrTowerHUD; }

    // The tower advanced its prompt index to `trigger`: prompt trigger stops and the next one
    // plays. Only in game mode 0 and for triggers 0..2.
    void fireSATrigger(int trigger);
    // A score corner per seated player: box, picture and the statistic's value.
    void drawFourPlayerHUD(EVelbinStat stat, textureStruct* icon);

    // The level's current tower (the current game-type actor); null when there is none.
    static VelbinTower* tower();
    // Prompt sprite k (0..3) of the level.
    static Sprite& prompt(int k);

    float mHUDAlpha = 1.0f; // the HUD's opacity, 0..1, which the tower sets
    int mLastSAIndex = kNoIndexSeen;
    VelbinTowerLoseMeter mLoseMeter;
    VelbinPibbetBonkIndicator mBonkIndicator;
    VelbinScoreCounter mScoreCounter;
    VelbinTowerGuruTime mGuruTime;
    VelbinScreenScrub mScreenScrub;
    VampireBossHUD mVampireHUD;
    YetiBossHUD mYetiHUD;
    RavoDeviHUD mRavoDeviHUD;
    VelbotHUD mVelbotHUD;
    VelbinBonusStageHUD mBonusStageHUD;

  private:
    void initWidgets(int hudType, int player);
    void updatePrompts(float dt, VelbinTower* t);
    void updateWidgets(float dt, int hudType, VelbinTower* t);
    void renderWidgets(float a, int hudType);
    void centreGuruTimer();
};
