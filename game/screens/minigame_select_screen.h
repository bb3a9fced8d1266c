// The mini-game list. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinMinigameSelectScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrMinigameSelect; }
};
