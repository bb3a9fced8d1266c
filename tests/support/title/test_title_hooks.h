// The test title's hooks: they do nothing. A test may derive its own from them.
#pragma once

#include "engine/game/game_hooks.h"

class CTestTitleHooks : public CGameHooks {
  public:
    void init2d() override {}
    void kill2d() override {}
    void initOverlay() override {}
    void registerClasses() override {}
    void initScreens() override {}
    void pollInput(float) override {}
    void updateScreens(float) override {}
    void handleHomeButton() override {}
    void checkControllers() override {}
    void drawLoadingFrame() override {}
    void renderScreens() override {}
    void renderOverlay() override {}
    void renderInput() override {}
    // The interface reads English, in the Roman font.
    int setTheLanguageAndLoadTheLanguageFiles() override { return 1; }
    void applyLoadedFontsToLanguageCharacterMaps() override {}
    // A fade shows its target colour at once.
    unsigned blendColors(unsigned, unsigned to, float) override { return to; }
    void finalizeInput() override {}
    void clearLightPool() override {}
    void setMini3DLightsFromPool(char&) override {}
    void killScreens() override {}
    void killOverlay() override {}
    void releaseAssetSets() override {}
};
