// The environment map the level lists open from. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinEnvironmentSelectionScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrEnvironmentSelect; }
};
