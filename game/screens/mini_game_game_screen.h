// The mini-game screen: plays a mini-game level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinMiniGameGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrMiniGame; }
};
