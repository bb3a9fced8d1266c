// The ending: an empty screen whose type tells the unloading screen that the story was finished.
#pragma once

#include "game/screens/base_screen.h"

class VelbinEndingScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned) override { return true; }
    bool kill() override { return true; }
    void update(float, bool) override {}
    void render() override {}
    EVelbinScreenType getType() const override { return eScrEnding; }
};
