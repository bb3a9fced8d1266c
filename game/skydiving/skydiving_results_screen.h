// The sky-diving results overlay: opened by the game type over the game screen once the course
// is finished or every player is out. It lists each player's results, saves them to the
// profiles (a finished course only) and offers level select, retry and the next level.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/results_panel.h"

#include <cstdint>

class VelbinSkydivingGameType;

class VelbinSkydivingResultsScreen : public VelbinBaseScreen {
  public:
    static constexpr int kMaxPlayers = 4;

    // The rows, the panel finalised (success cue and sprite only for a finished course), the
    // bottom buttons, and the profiles saved for a finished course. The game type is the current
    // game-type actor: the 32-bit parameter cannot carry a pointer on every host.
    bool init(unsigned param) override;
    bool kill() override { return true; }
    // The panel; once closed the choice is acted on, while it waits the buttons are enabled.
    void update(float dt, bool covered) override;
    void render() override { mResultsPanel.render(); }
    EVelbinScreenType getType() const override { return eScrSkydivingResults; }
    void okPressed(int) override {}
    void backPressed(int) override {}
    void leftSoftButtonPressed(int controller) override;
    void middleSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;

    // trunc(100 × collected / (collected + missed)); 100 when both are 0.
    static int CollectionPercentage(int collected, int missed);

    VelbinSkydivingGameType* mGameType = nullptr;
    int32_t mHighlight = -1;
    int32_t mChoice = 0; // 0 none, 1 left, 2 middle, 3 right
    VelbinResultsPanel mResultsPanel;
    bool mHandheldLinkLevel = false;

  private:
    void choose(int choice);
};
