// The sky-diving game screen: plays a sky-diving level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinSkydivingGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrSkydivingGame; }
};
