// The race game screen: plays a race tower level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinLMPRGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrLMPRGame; }
};
