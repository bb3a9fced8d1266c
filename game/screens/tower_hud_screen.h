// The tower HUD overlay. Only its type and its bonus-stage panel exist yet: it draws and does
// nothing.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/bonus_stage_hud.h"

class VelbinTowerHudScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerHUD; }

    VelbinBonusStageHUD mBonusStageHUD;
};
