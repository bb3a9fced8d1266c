// The test title's hooks, which do nothing (a test may derive its own from them), and what the
// title records of the engine's calls into it, for the engine's tests.
#pragma once

#include "engine/runtime/game_hooks.h"

class CMaterial;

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

// The materials the material cache handed to the title's release of their textures, and the last.
extern int gTestTitleReleasedMaterials;
extern const CMaterial* gTestTitleLastReleasedMaterial;
