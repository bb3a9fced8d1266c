// The race HUD overlay. Only its type and its frame's call for the race's verdict exist yet: it
// draws nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinLMPRHudScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrLMPRHud; }
    // Every frame the race's first tower judges the race (nothing without one).
    void update(float dt, bool covered) override;
};
