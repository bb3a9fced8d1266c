// The race results overlay: the winning tower pushes it with its controller. It freezes the
// first tower, shows the win and lose texts over each half of the screen for 2 s, then a results
// panel with both players' pictures, accuracy, lost shapes, attacks and time, and three buttons:
// the level select, the race again and the next race (none after the table's last row).
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/results_panel.h"

class VelbinLMPRResultsScreen : public VelbinBaseScreen {
  public:
    enum EAction : int { eActionNone = 0, eActionLevelSelect = 1, eActionRestart = 2, eActionNextLevel = 3 };
    static constexpr float kTextTime = 2.0f; // seconds of the win and lose texts

    VelbinLMPRResultsScreen();
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float dt, bool covered) override;
    void render() override;
    void leftSoftButtonPressed(int controller) override;
    void middleSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;
    EVelbinScreenType getType() const override { return eScrLMPRResults; }

    // (dropped - lost) x 100 / dropped clamped to 0..100; 0 when nothing was dropped.
    static int raceAccuracy(int dropped, int lost);

    VelbinResultsPanel mPanel;
    int mChosenAction = eActionNone;
    bool mLastLevel = false;
    float mClock = 0.0f;    // seconds since init
    int mWinnerColumn = -1; // 0 the first player, 1 the second, -1 none
};
