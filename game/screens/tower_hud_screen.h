// The tower HUD overlay. Only its type, its bonus-stage panel (updated and drawn, so that a
// display the tower starts also ends), its alpha and the hand-over of its prompt chain exist
// yet.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/bonus_stage_hud.h"

class VelbinTowerHudScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrTowerHUD; }
    void update(float dt, bool covered) override {
        VelbinBaseScreen::update(dt, covered);
        mBonusStageHUD.update(dt);
    }
    void render() override {
        VelbinBaseScreen::render();
        mBonusStageHUD.render(mHUDAlpha);
    }
    // Prompt i done, prompt i + 1 shown (least form until the prompts are drawn: nothing).
    void fireSATrigger(int) {}

    VelbinBonusStageHUD mBonusStageHUD;
    float mHUDAlpha = 1.0f; // the HUD's opacity, 0..1, which the tower sets
};
