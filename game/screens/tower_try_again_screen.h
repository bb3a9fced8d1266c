// The tower try-again overlay. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinTowerTryAgainScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerTryAgain; }
};
