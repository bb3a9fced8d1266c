// The tower HUD overlay. Only its type, its bonus-stage panel, its alpha and the hand-over of its
// prompt chain exist yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/bonus_stage_hud.h"

class VelbinTowerHudScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerHUD; }
    // Prompt i done, prompt i + 1 shown (least form until the prompts are drawn: nothing).
    void fireSATrigger(int) {}

    VelbinBonusStageHUD mBonusStageHUD;
    float mHUDAlpha = 1.0f; // the HUD's opacity, 0..1, which the tower sets
};
