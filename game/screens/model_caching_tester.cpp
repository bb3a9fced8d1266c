// The 0.8 build's model and texture caching tester (see model_caching_tester.h).
#include "game/screens/model_caching_tester.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/draw_2d.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>
#include <strings.h>

namespace {

// Loads and frees a plain model, an animated model and a texture on request, and shows their state
// on the overlay. update() names the assets once, applies the toggles, then queues the texts. Each
// asset's loaded flag decides whether its next toggle loads or frees, and loadedOk keeps the
// result of the latest load. The texture's entry is looked up by name through isLoadedTester,
// separately from the flags.
constexpr unsigned kLoadedGreen = 0xFF00FF00u, kMissingRed = 0xFFFF0000u, kStatusWhite = 0xFFFFFFFFu;
constexpr float kTesterTextScale = 8.0f;

const char* yesNo(bool loaded) {
    return loaded ? "Y" : "N";
}

} // namespace

VelbinModelCachingTester::VelbinModelCachingTester() : loadedOk(true) {}

// A failed cache leaves the flag false, so the next toggle tries to load again instead of freeing.
void VelbinModelCachingTester::toggleNonAnimatedModel() {
    if (nonAnimatedModelIsLoaded) {
        nonAnimatedModel.freeMemory();
        nonAnimatedModelIsLoaded = false;
        return;
    }
    String error;
    CStrList warnings;
    // A model that did not load has no materials to fail: its load counts as the caching.
    loadedOk = nonAnimatedModel.load(kNonAnimatedModelName, error, warnings);
    nonAnimatedModelIsLoaded = (loadedOk = nonAnimatedModel.cache(error, warnings));
}

void VelbinModelCachingTester::toggleAnimatedModel() {
    if (animatedModelIsLoaded) {
        animatedModel.setModelName("");
        animatedModel.freeMemory();
        animatedModelIsLoaded = false;
        return;
    }
    String error;
    CStrList messages;
    animatedModelIsLoaded = (loadedOk = animatedModel.cache(error, messages));
}

void VelbinModelCachingTester::toggleUiTexture() {
    if (uiTextureIsLoaded) {
        CMini3D::releaseTexture(&uiTexture);
        uiTextureIsLoaded = false;
        return;
    }
    String error;
    CStrList messages;
    uiTextureIsLoaded = (loadedOk = CMini3D::cacheTexture(&uiTexture, error, messages));
}

// Starts at slot 1 and returns -1 when no used slot carries the name, compared without regard to
// case. If several match, the last one wins. A null slot list ends the loop at once.
int VelbinModelCachingTester::findTesterSlot() const {
    int found = -1;
    for (int i = 1; slotList && i < slotCountUsed; ++i) {
        if (slotList[i].name[0] && strcasecmp(slotList[i].name, isLoadedTester.name) == 0) {
            found = i;
        }
    }
    return found;
}

void VelbinModelCachingTester::queueTexts() {
    if (!gVelbinOverlay) {
        return;
    }
    const int slot = findTesterSlot();
    const STextureEntry* entry = slot == -1 ? nullptr : &slotList[slot];
    // An entry with a nonzero cacheControl counts as loaded only once its streamed data is there,
    // so the text can be red although the entry exists.
    const bool loaded = entry && (entry->cacheControl == 0 || entry->streamedData);
    char text[128];
    // With no entry the count reads 0.
    std::snprintf(text, sizeof(text), "Loaded %i times", entry ? int(entry->referenceCount) : 0);
    gVelbinOverlay->addUnlocalizedText(gRomanFont, text, 0.0f, 0.0f, loaded ? kLoadedGreen : kMissingRed, 0u,
                                       kTesterTextScale, eAnchorTopLeft);
    // The picture is queued only for a loaded texture; the count above appears in either case.
    if (loaded) {
        CHUDPoly picture;
        picture.texture = &isLoadedTester;
        picture.x = picture.y = 0.0f;
        picture.width = picture.height = -1.0f; // the texture's own size
        picture.uMin = picture.vMin = 0.0f;
        picture.uMax = picture.vMax = 1.0f;
        picture.colour = 0xFFFFFFFFu;
        gVelbinOverlay->addImage(picture);
    }
    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    // The filled text takes 77 characters and its terminator, so it fits the 128-byte buffer;
    // longer wording would be cut off by snprintf.
    std::snprintf(text, sizeof(text),
                  "Non animated is loaded: %s\n\n\n\nAnimated is loaded: %s\n\n\n\nUI Texture is loaded: %s",
                  yesNo(nonAnimatedModelIsLoaded), yesNo(animatedModelIsLoaded), yesNo(uiTextureIsLoaded));
    gVelbinOverlay->addUnlocalizedText(gRomanFont, text, right - left, bottom - top, kStatusWhite, 0u, kTesterTextScale,
                                       eAnchorBottomRight);
}

void VelbinModelCachingTester::update(bool toggleNonAnimated, bool toggleAnimated, bool toggleTexture) {
    // The names must be in place before the toggles below, which cache by them.
    if (!alreadySetNames) {
        alreadySetNames = true;
        animatedModel.setModelName(kAnimatedModelName);
        uiTexture.setName(kTextureName);
        isLoadedTester.setName(kTextureName);
    }
    if (toggleNonAnimated) {
        toggleNonAnimatedModel();
    }
    if (toggleAnimated) {
        toggleAnimatedModel();
    }
    if (toggleTexture) {
        toggleUiTexture();
    }
    // Comes after the toggles so that the flags shown are this frame's.
    queueTexts();
}
