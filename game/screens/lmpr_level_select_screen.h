// The race mode's level list, opened from the main menu instead of the environment map: every
// race level of the table, numbered per environment, none of them locked; the right button
// starts the chosen one, the left goes back to the main menu.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

class VelbinLMPRLevelSelectScreen : public VelbinBaseScreen {
  public:
    ~VelbinLMPRLevelSelectScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrLMPRLevelSelect; }
    void okPressed(int) override {}
    void leftSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;

    textureStruct mBackgroundTex;
    textureStruct mPanelTex;
    VelbinMenu mLevelMenu; // item values are level indices
    int mChosenNameSID = -1;
};
