// The tower results overlay: the end of a tower level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinTowerResultsScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerResults; }
};
