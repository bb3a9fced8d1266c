// The 0.8 build's model and texture caching tester of the main menu (debug flag "UseShapeCam"):
// menu button 8 loads or frees a still model, button 9 an animated one, button 1 caches or
// releases a texture; a second handle of that texture shows how often the cache holds it, and a
// status text says which of the three are loaded. It lives from its first update to the end of
// the program.
#pragma once

#include "engine/ground/strings/latched_value.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model.h"
#include "engine/render/texture_struct.h"

class VelbinModelCachingTester {
  public:
    static constexpr const char* kAnimatedModelName = "CharacterBossFokkerBomb.dfm";
    static constexpr const char* kNonAnimatedModelName = "BossSkyFokkerBomb.smf";
    static constexpr const char* kTextureName = "BossSkyFokkerBombDiff.tga";

    VelbinModelCachingTester();

    // One update: the names on the first, the three toggles by their presses, then the texts.
    void update(bool toggleNonAnimated, bool toggleAnimated, bool toggleTexture);
    // The texture cache's slot named like `isLoadedTester` (the last one from slot 1 on), or
    // -1. Found by name alone, so looking does not add a reference.
    int findTesterSlot() const;

    CDeformableModelInstance animatedModel;
    CModel nonAnimatedModel;
    textureStruct uiTexture;
    textureStruct isLoadedTester; // only looked up, never cached
    // Cleared by the first failed caching; every later result reads false.
    LatchedValue<bool> loadedOk;
    bool alreadySetNames = false;
    bool nonAnimatedModelIsLoaded = false;
    bool animatedModelIsLoaded = false;
    bool uiTextureIsLoaded = false;

  private:
    void toggleNonAnimatedModel();
    void toggleAnimatedModel();
    void toggleUiTexture();
    void queueTexts();
};
