// The tower game screen: plays a tower level. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinTowerGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return eScrTowerGame; }
};
