// The developers' level list: every level of the table but the race levels, by name, started
// with OK without any progress check; back returns to the main menu.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

class VelbinDevLevelSelectScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float, bool) override {}
    void render() override {}
    EVelbinScreenType getType() const override { return eScrDevLevelSelect; }
    void okPressed(int controller) override;
    void backPressed(int controller) override;

    VelbinMenu mLevelMenu; // item values are level indices
};
