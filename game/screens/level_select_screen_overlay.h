// The level list overlay of an environment. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinLevelSelectScreenOverlay : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrLevelSelectOverlay; }
};
