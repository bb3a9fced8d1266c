// The race results overlay. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinLMPRResultsScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrLMPRResults; }
};
