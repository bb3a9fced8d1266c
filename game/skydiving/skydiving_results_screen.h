// The sky-diving results overlay: the end of a sky-diving level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinSkydivingResultsScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrSkydivingResults; }
};
