// The tower try-again overlay: the lost-level picture with two buttons, back to the level
// select on the left and the level again on the right. The factory builds it; the game itself
// never pushes it.
#pragma once

#include "game/screens/base_screen.h"

class VelbinTowerTryAgainScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float, bool) override {}
    void render() override;
    void leftSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;
    EVelbinScreenType getType() const override { return eScrTowerTryAgain; }
};
