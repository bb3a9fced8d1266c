// The tower results overlay: the end of a tower level. The tower pushes it with the winning
// player, or -1 for a lost level. It freezes the tower, works out each player's accuracy, time
// bonus and score from the statistics, records and saves a won level in the players' profiles,
// fills a results panel with a row per figure and a column per player, and offers three buttons:
// the level select, the level again and the next level. The boss and special levels (the
// tower's HUD types 1, 2 and 3) have row sets of their own, and record, save and crown the best
// player whether the level was won or lost.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/results_panel.h"

class VelbinTowerReadings;

class VelbinTowerResultsScreen : public VelbinBaseScreen {
  public:
    enum EAction : int { eActionNone = 0, eActionLevelSelect = 1, eActionRestart = 2, eActionNextLevel = 3 };
    static constexpr unsigned kLost = 0xFFFFFFFFu;

    VelbinTowerResultsScreen();
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float dt, bool covered) override;
    void render() override { mPanel.render(); }
    void leftSoftButtonPressed(int controller) override;
    void middleSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;
    EVelbinScreenType getType() const override { return eScrTowerResults; }

    // 200 d squared for d = par - level time in whole seconds, at most 1,000,000; 0 over par.
    static int timeBonus(float parTime, float levelTime);
    // The 0.8 build's: 1000 d squared for d = par - level seconds truncated, at most 999,999; 0
    // over par.
    static int earlyTimeBonus(float parTime, int levelSeconds);
    // (dropped - lost) x 100 / dropped, at least 0; 0 when nothing was dropped.
    static int accuracyOf(int dropped, int lost);

    VelbinResultsPanel mPanel;
    int mChosenAction = eActionNone;
    unsigned mWinner = kLost;
    const VelbinTowerReadings* mReadings; // the live tower's unless a test gives others

  private:
    struct SPlayer {
        int controller;
        int picture;    // profile picture number
        int profile;    // profile index, -1 for none
        unsigned frame; // the controller's colour
    };
    int gatherPlayers(SPlayer* players) const;
    void initPartyResults(const SPlayer* players, int n, int timeBonusValue, bool lost);
    void initSingleResults(const SPlayer& player, int timeBonusValue, bool lost);
    // HUD types 1 and 3: the best of one statistic.
    void initAlternateResults(const SPlayer* players, int n, int stringId, int stat);
    // HUD type 2: sky points, planes downed and the hammers' accuracy.
    void initRavoDeviResults(const SPlayer* players, int n);
    void addPictureRow(const SPlayer* players, int n);
    // Rows of one value per player, -1 past the player count.
    void addPlayerRow(int stringId, unsigned colour, VelbinResultsPanel::EStatFormat format, int n, const int* values);
    void startPanel(bool won, unsigned winnerColumn);
    bool rightButtonOffered() const;

    bool mHandheldLevel = false;
};
