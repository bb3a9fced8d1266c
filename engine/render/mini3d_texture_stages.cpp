// The renderer's texture stages: selection of cached textures, the built-in white and black
// textures, render textures, blend, clamp and texture transforms, and the cache reset.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"

#include <cstdio>
#include <initializer_list>
#include <strings.h>

// Binds cached textures to numbered stages and remembers in currentSlot which cache slot a stage
// holds, so that asking for the same texture again costs no back-end call. A request enters at
// texture(), which turns a handle into a slot and lets STextureEntry::selectHardware pick the
// back-end call by texture type. Operations that may disturb the bindings, such as starting or
// ending a render target, clear that record so that later requests reach the back end again. The
// back end is reached through pointers that may be null, hence the tests before the calls. A
// handle has to be cached before it is selected, and again after resetTextureCache has zeroed its
// slot.
textureStruct whiteTexture = {0, "white.tga"};
textureStruct blackTexture = {0, "_swatch_gray_000.tga"};
textureStruct whiteCubeTexture = {0, "whitecube.tga"};
textureStruct blackCubeTexture = {0, "blackcube.tga"};
textureStruct flatBumpTexture = {0, "_flat_bump.tga"};
textureStruct renderTextureList[kRenderTextureHandles];
textureStruct cubeMapList[kRenderCubeMapHandles];
int renderToTextureNumber = 0;

namespace {

ProfileTag profileTag_selectRenderTexture("mini3DselectRenderTexture");
ProfileTag profileTag_copyBackBuffer("mini3DcopyBackBufferToRenderTexture");
ProfileTag profileTag_setMultiTextureBlend("mini3DsetMultiTextureBlend");
ProfileTag profileTag_beginRenderToTexture("mini3dbeginRenderToTexture");
ProfileTag profileTag_endRenderToTexture("mini3dendRenderToTexture");
ProfileTag profileTag_endCubeMapRender("mini3dendCubeMapRender");
ProfileTag profileTag_endShadowMapRender("mini3dendShadowMapRender");
ProfileTag profileTag_endShadowCubeRender("mini3dendShadowCubeRender");
ProfileTag profileTag_setDefaultMaterialStates("mini3setDefaultMaterialStates");

// Stops the program when a texture would be read while it is the current render target. The number
// alone is not enough, because endRenderToTexture clears the flag but leaves the last number in
// place.
void checkNotDrawingInto(int n) {
    if (CMini3D::renderToTextureFlag && renderToTextureNumber == n) {
        GTFO("CMini3D::selectRenderTexture - Selecting render texture %d and rendering to it", n);
    }
}

// Caches a handle and drops the error text and messages, so a failed load is not reported here.
void cacheQuietly(textureStruct* handle) {
    String error;
    CStrList messages;
    CMini3D::cacheTexture(handle, error, messages);
}

} // namespace

void STextureEntry::selectHardware(int stage) {
    // The statistics are counted before the APImode test, so they also grow when nothing is sent
    // to the back end.
    ++CMini3D::stats.textureSelectCount;
    CMini3D::stats.texelCount += texture.format.width * texture.format.height;
    if (!APImode) {
        return;
    }
    if (texture.format.type == eTextureTypeRenderTexture) {
        ProfileScope profile(profileTag_selectRenderTexture);
        checkNotDrawingInto(backEndTexture);
        if (pAPIDLLselectRenderTexture) {
            pAPIDLLselectRenderTexture(backEndTexture, stage);
        }
        // The clear also wipes the record of the stage being selected. texture() writes that one
        // back after this returns, so only the other stages are selected afresh.
        clearCurrentSlots();
    } else if (texture.format.type == eTextureTypeRenderCubeMap) {
        if (pAPIDLLselectCubeTexture) {
            pAPIDLLselectCubeTexture();
        }
        clearCurrentSlots();
    } else {
        // The upload is put off until the texture is first selected. If it still leaves no
        // back-end texture, the select call is skipped.
        if (backEndTexture == 0) {
            upload();
        }
        if (backEndTexture != 0 && pAPIDLLselectTexture) {
            pAPIDLLselectTexture(backEndTexture, stage);
        }
    }
}

void CMini3D::texture(textureStruct* handle, ETextureStage stage) {
    int index = handle->slot;
    // Slot 0 means "not cached", so valid indices run from 1 to slotCountUsed - 1.
    if (index < 1 || index >= slotCountUsed) {
        GTFO("Texture '%s' was selected for rendering without being cached", handle->name);
    }
    // The index is a hint: a full table may have given the slot to another name since.
    if (strcasecmp(slotList[index].name, handle->name) != 0) {
        if (!findTextureSlot(handle)) {
            String error;
            CStrList messages;
            if (!cacheTexture(handle, error, messages)) {
                GTFO("%s", static_cast<const char*>(error));
            }
        }
        // The lookup or the reload may have moved the handle to another slot, so the index is read
        // again.
        index = handle->slot;
    }
    STextureEntry& slot = slotList[index];
    if (slot.cacheControl == 1 && !slot.streamedData) {
        GTFO("Streamiing Texture '%s' was selected for rendering without it's data being loaded", handle->name);
    }
    if (currentSlot[stage] != index) {
        slot.selectHardware(stage);
        // For stages 6 and 10 the black texture is replaced by switching the stage off. The black
        // slot is still recorded below, so asking for it again does nothing until the record
        // changes.
        if ((stage == 6 || stage == 10) && index == blackTexture.slot && pAPIDLLdisableTextureStage) {
            pAPIDLLdisableTextureStage(stage);
        }
        currentSlot[stage] = index;
    }
    // The stamp is written even when the stage already held the texture, so a texture that stays
    // bound still counts as used in this frame.
    slot.lastUsedFrame = gTextureFrame;
}

void CMini3D::disableTextureStage(ETextureStage stage) {
    // No cached texture has slot 0, so the next texture() call for this stage cannot match the
    // record and goes to the back end.
    currentSlot[stage] = 0;
    if (pAPIDLLdisableTextureStage) {
        pAPIDLLdisableTextureStage(stage);
    }
}

void CMini3D::invalidateTextureStage(ETextureStage stage) {
    currentSlot[stage] = 0;
    if (pAPIDLLinvalidateTextureStage) {
        pAPIDLLinvalidateTextureStage(stage);
    }
}

void CMini3D::selectWhiteTexture(ETextureStage stage) {
    texture(&whiteTexture, stage);
}

void CMini3D::selectBlackTexture(ETextureStage stage) {
    texture(&blackTexture, stage);
}

void CMini3D::getWhiteTexture(textureStruct* out) {
    if (out) {
        *out = whiteTexture;
    }
}

void CMini3D::getRenderTexture(int n, textureStruct* out) {
    // An out-of-range number leaves *out untouched. The caller gets a copy of the handle, whose
    // slot does not follow a later cache reset.
    if (out && n >= 0 && n < kRenderTextureHandles) {
        *out = renderTextureList[n];
    }
}

void CMini3D::cache2DTextures() {
    cacheQuietly(&whiteTexture);
    cacheQuietly(&blackTexture);
    CMaterialCache::cacheStockMaterials();
}

void CMini3D::createSpecialTextures() {
    if (pAPIDLLcreateSpecialTextures) {
        pAPIDLLcreateSpecialTextures();
    }
    clearCurrentSlots();
}

void CMini3D::freeSpecialTextures() {
    if (pAPIDLLfreeSpecialTextures) {
        pAPIDLLfreeSpecialTextures();
    }
    clearCurrentSlots();
}

// Empties the cache under the mutex and prepares the handles for reloading. The built-in handles
// are only zeroed here, while the render textures and cube maps are named and cached again at
// once.
void CMini3D::resetTextureCache() {
    lockMutex();
    debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: Resetting cache...\n");
    if (slotList) {
        freeAllTextures();
    }
    texture_base = nullptr;
    opacity_base = nullptr;
    texturePal = nullptr;
    for (textureStruct* h : {&whiteTexture, &blackTexture, &whiteCubeTexture, &blackCubeTexture, &flatBumpTexture}) {
        h->slot = 0;
    }
    for (int n = 0; n < renderTextureRequestCount() && n < kRenderTextureHandles; ++n) {
        // The name is the key by which texture() recognises a slot, so it is built from the
        // number: n = 3 gives "renderTexture3".
        std::snprintf(renderTextureList[n].name, sizeof(renderTextureList[n].name), "renderTexture%d", n);
        renderTextureList[n].slot = 0;
        // Without a slot table there is nothing to cache into, so the handle keeps slot 0.
        if (slotCountTotal >= 1) {
            cacheQuietly(&renderTextureList[n]);
        }
    }
    for (int n = 0; n < renderCubeMapCount() && n < kRenderCubeMapHandles; ++n) {
        std::snprintf(cubeMapList[n].name, sizeof(cubeMapList[n].name), "renderCubeMap%d", n);
        cubeMapList[n].slot = 0;
        if (slotCountTotal >= 1) {
            cacheQuietly(&cubeMapList[n]);
        }
    }
    unlockMutex();
}

int CMini3D::setMultiTextureBlend(EMultiTextureBlend mode) {
    // An unchanged mode returns 0 without a back-end call. Otherwise the result is the back end's
    // own, or 0 when it has no such function.
    if (mode == mtb) {
        return 0;
    }
    ProfileScope profile(profileTag_setMultiTextureBlend);
    mtb = mode;
    return pAPIDLLsetMultiTextureBlend ? pAPIDLLsetMultiTextureBlend(mode) : 0;
}

void CMini3D::setTextureClamp(int clamp, ETextureStage stage) {
    if (pAPIDLLsetTextureClamp && APImode) {
        pAPIDLLsetTextureClamp(clamp, stage);
    }
}

void CMini3D::setTextureTransform(float* matrix, int stage) {
    // A null matrix with a negative stage resets the transforms as a whole, and is sent only if a
    // matrix was set since the last such reset.
    if (!matrix && stage < 0) {
        if (textureTransformActive) {
            if (pAPIDLLsetTextureTransform && APImode) {
                pAPIDLLsetTextureTransform(nullptr, -1);
            }
            textureTransformActive = 0;
        }
        return;
    }
    if (stage < 0) {
        stage = 0;
    }
    if (pAPIDLLsetTextureTransform && APImode) {
        pAPIDLLsetTextureTransform(matrix, stage);
    }
    // A null matrix for a single stage does not lower the flag, because another stage may still
    // have a transform that the full reset has to remove.
    if (matrix) {
        textureTransformActive = 1;
    }
}

void CMini3D::setDefaultMaterialStates() {
    ProfileScope profile(profileTag_setDefaultMaterialStates);
    setAlphaRef(0);
    if (pAPIDLLsetTextureClamp && APImode) {
        pAPIDLLsetTextureClamp(0, 0);
    }
    setTextureTransform(nullptr, -1);
    // Stage 0 is not in this list, so the base texture stays selected.
    for (int stage : {12, 21, 6, 20, 23, 1, 13, 22, 10}) {
        disableTextureStage(ETextureStage(stage));
    }
    APIDLLselectMaterial(nullptr);
}

void CMini3D::beginRenderToTexture(int n, int flags) {
    ProfileScope profile(profileTag_beginRenderToTexture);
    if (renderToTextureFlag) {
        GTFO("CMini3D::beginRenderToTexture - Already doing it");
    }
    if (!pAPIDLLbeginRenderToTexture) {
        GTFO("Need DX8 driver to render to texture");
    }
    pAPIDLLbeginRenderToTexture(n, flags);
    // The flag and number are set after the back-end call and are what checkNotDrawingInto
    // compares. The flag also makes getPixelAspectRatio return 1 until endRenderToTexture.
    renderToTextureFlag = 1;
    renderToTextureNumber = n;
    clearCurrentSlots();
}

void CMini3D::endRenderToTexture() {
    ProfileScope profile(profileTag_endRenderToTexture);
    if (!renderToTextureFlag) {
        GTFO("CMini3D::endRenderToTexture - Wasn't doing it");
    }
    if (pAPIDLLendRenderToTexture) {
        pAPIDLLendRenderToTexture();
    }
    renderToTextureFlag = 0;
    clearCurrentSlots();
}

void CMini3D::selectRenderTexture(int n, ETextureStage stage) {
    ProfileScope profile(profileTag_selectRenderTexture);
    checkNotDrawingInto(n);
    if (pAPIDLLselectRenderTexture) {
        pAPIDLLselectRenderTexture(n, stage);
    }
    clearCurrentSlots();
}

void CMini3D::renderRenderTextureToScreen(int n) {
    // Both flags are changed for this one draw and put back at the end, so the caller's drawing
    // state survives.
    const int savedBlend = blendFlag;
    const int savedPoly = polyFlag;
    blendFlag = 0;
    polyFlag = 0xC0;
    selectRenderTexture(n, ETextureStage(0));
    SD3DTLVertex local[4];
    SD3DTLVertex* v = tempVertexBuffer ? static_cast<SD3DTLVertex*>(tempVertexBuffer) : local;
    // Each row is x, y, u, v: a square of 256 by 256 screen units showing the full texture,
    // whatever size the render texture has.
    const float corners[4][4] = {{0, 0, 0, 0}, {256, 0, 1, 0}, {256, 256, 1, 1}, {0, 256, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i] = SD3DTLVertex{corners[i][0], corners[i][1], 1.0f, 1.0f, 0xFFFFFFFFu, 0u, corners[i][2], corners[i][3]};
    }
    static const unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
    polyList(v, 4, indices, 2);
    polyFlag = savedPoly;
    blendFlag = savedBlend;
}

void CMini3D::copyBackBufferToRenderTexture(int n, float x1, float y1, float x2, float y2, EMultiTextureBlend blend) {
    ProfileScope profile(profileTag_copyBackBuffer);
    // Four zeros stand for the whole current window. Those edges were already multiplied by
    // scale2D in setWindow, whereas a rectangle given by the caller is passed on as it is.
    if (x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f) {
        x1 = CMini3D::winX1;
        y1 = CMini3D::winY1;
        x2 = CMini3D::winX2;
        y2 = CMini3D::winY2;
    }
    if (pAPIDLLcopyBackBufferToRenderTexture) {
        pAPIDLLcopyBackBufferToRenderTexture(n, blend, x1, y1, x2, y2);
    }
}

void CMini3D::endCubeMapRender() {
    ProfileScope profile(profileTag_endCubeMapRender);
    if (pAPIDLLendCubeMapRender) {
        pAPIDLLendCubeMapRender();
    }
    // getPixelAspectRatio returns 1 while this flag is set, so a zoom for the screen has to be
    // computed after this call. Unlike endRenderToTexture, an unpaired call does not stop the
    // program.
    inCubeMapRender = 0;
    clearCurrentSlots();
}

void CMini3D::endShadowMapRender() {
    ProfileScope profile(profileTag_endShadowMapRender);
    if (pAPIDLLendShadowMapRender) {
        pAPIDLLendShadowMapRender();
    }
    inShadowMapRender = 0;
    clearCurrentSlots();
}

void CMini3D::endShadowCubeRender() {
    ProfileScope profile(profileTag_endShadowCubeRender);
    if (pAPIDLLendShadowCubeRender) {
        pAPIDLLendShadowCubeRender();
    }
    inShadowCubeRender = 0;
    clearCurrentSlots();
}
