// The settings platform of the 3D menus: three slots, of which the two in use carry the effects
// and music volume sliders; the third is skipped when turning. The volumes go to the game object
// and the sound engine's channels while the platform is current.
#pragma once

#include "game/screens/menu_platform.h"
#include "game/screens/velbin_button.h"
#include "game/screens/velbin_slider_bar.h"

class SettingsPlatform : public MenuPlatform {
  public:
    static constexpr int kSliders = 3;
    enum { kEffectsSlider = 0, kMusicSlider = 1, kUnusedSlider = 2 };

    // The base init, turned to the music slider, with the sliders read from the game object.
    virtual void init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset);
    void updateWhenPlatformIsSelected(float dt) override;
    // The two volume sliders and the hint.
    void renderWhenPlatformIsSelected() override;
    int getPlatformType() const override { return eMenuPlatformSettings; }

    VelbinSliderBar mSliders[kSliders];
    // Never set up: they stay idle and report no click.
    VelbinButton mIncreaseButton;
    VelbinButton mDecreaseButton;
};
