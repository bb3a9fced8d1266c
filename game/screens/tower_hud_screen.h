// The tower HUD overlay. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinTowerHudScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerHUD; }
};
