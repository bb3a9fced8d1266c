// The main menu screen: the 3D menu of platforms the front end starts from. Only its type exists yet: it draws and does
// nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinMainMenuScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrMainMenu; }
};
