// The race game screen: plays a race tower level. It is the game screen base and nothing more.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinLMPRGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrLMPRGame; }
};
