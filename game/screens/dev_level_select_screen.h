// The developer level list. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinDevLevelSelectScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrDevLevelSelect; }
};
