// A one-item menu that starts the table's first mini-game level; back returns to the main menu.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

class VelbinMinigameSelectScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float, bool) override {}
    void render() override {}
    EVelbinScreenType getType() const override { return eScrMinigameSelect; }
    void okPressed(int controller) override;
    void backPressed(int controller) override;

    VelbinMenu mMenuItems;
};
