// The mini-game screen: plays a mini-game level. It is the game screen base and nothing more.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinMiniGameGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrMiniGame; }
};
