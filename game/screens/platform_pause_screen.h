// The 3D platform pause overlay. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinPlatformPauseScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrPlatformPause; }
};
