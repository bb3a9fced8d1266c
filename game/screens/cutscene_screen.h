// The cutscene screen: empty; it draws nothing and ignores back.
#pragma once

#include "game/screens/base_screen.h"

class VelbinCutsceneScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned) override { return true; }
    bool kill() override { return true; }
    void update(float, bool) override {}
    void render() override {}
    EVelbinScreenType getType() const override { return eScrCutscene; }
    void backPressed(int) override {}
};
