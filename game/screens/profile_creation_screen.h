// The profile creation screen. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinProfileCreationScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrProfileCreation; }
};
