// The back end's render targets and its frame-buffer services. The GPU draws only into the EFB,
// so a render texture is drawn in the EFB's top-left corner: the frame there is saved into the
// save texture first, the corner is copied out into the render texture afterwards, and the saved
// frame is drawn back over it.
#include "engine/render/backend/backend_targets.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/backend_profile_tags.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_format.h"
#include "platform/gx/gx.h"

#include <algorithm>
#include <cstdint>

CTexture renderTargetList[kRenderTargetRecords];
int renderTextureCount = 0;
void* renderTexturePoolPtr = nullptr;
int curRenderTextureSlot = -1;
int frameBufferSaveTextureSlot = -1;
int frameBufferCopyTextureSlot = -1;
bool forceZBufferOff = false;
int glowStrength = 0;

namespace {

// The highest set bit among bits 31 to 3 (2 when none), doubled when below the value.
int roundUpToPowerOfTwo(int value) {
    int power = 2;
    for (int bit = 31; bit >= 3; --bit) {
        if (uint32_t(value) & (1u << bit)) {
            power = int(1u << bit);
            break;
        }
    }
    return power < value ? power * 2 : power;
}

GXTexFmt gxFormatOfTarget(const CTexture& t) {
    return t.mType == eTextureType32Bit ? GX_TF_RGBA8 : GX_TF_RGB565;
}

bool isRequestIndex(int renderTexture) {
    return renderTexture >= 0 && renderTexture < renderTextureRequestCount();
}

// Copies out of the EFB take the pixels as they are: the video mode's vertical filter would blur
// them.
void copyFilterOff() {
    GXRenderModeObj& m = *getGXRenderModeObj();
    GXSetCopyFilter(false, m.sample_pattern, false, m.vfilter);
}
void copyFilterBack() {
    GXRenderModeObj& m = *getGXRenderModeObj();
    GXSetCopyFilter(m.aa != 0, m.sample_pattern, true, m.vfilter);
}

// Later draws must see the copied texels, not stale texture cache lines.
void finishCopy() {
    copyFilterBack();
    GXPixModeSync();
    GXInvalidateTexAll();
    GXFlush();
}

// Draws a texture over the top-left area, in the units of the current viewport scale, without
// lighting, depth or blending; the front end's constant colour and lighting come back after.
void drawTextureOverArea(CTexture* texture, float width, float height, float s0, float t0, float s1, float t1) {
    APIDLLsetConstantColor(1.0f, 1.0f, 1.0f, 1.0f);
    enableLighting = false;
    setRenderStates(0, eWiiVertexColorTex, nullptr);
    renderQuad(0.0f, 0.0f, width, height, 0.99999f * zMax, s0, t0, s1, t1, texture);
    CMini3D::setARGB(CMini3D::constantColorARGB);
    enableLighting = CMini3D::useLighting != 0;
}

void releaseTargets() {
    ourFree(renderTexturePoolPtr);
    renderTexturePoolPtr = nullptr;
    for (int i = 0; i < renderTextureCount; ++i) {
        CTexture& t = renderTargetList[i];
        ourFree(t.mTexObj);
        t.mTexObj = nullptr;
        t.mTexels = nullptr;
        forgetTexture(&t);
    }
}

} // namespace

int renderTextureRequestCount() {
    return renderTextureCount > 2 ? renderTextureCount - 2 : 0;
}

int renderCubeMapCount() {
    return 0;
}

void APIDLLsetColorWriteEnable(int mask) {
    GXSetAlphaUpdate((mask & 1) != 0);
    const int colour = mask & 0xE;
    if (colour != 0 && colour != 0xE) {
        debugText(DEBUG_CHANNEL_GENERAL, "APIDLLsetColorWriteEnable - can't disable individual color channels!\n");
    }
    GXSetColorUpdate(colour != 0xE);
}

void APIDLLcreateSpecialTextures() {
    releaseTargets();
    // The records hold at most 4 requests besides the save and copy textures.
    int requests = gSpecialTextures.mCount;
    if (requests > kMaxRenderTextureRequests) {
        debugText(DEBUG_CHANNEL_GENERAL, "Only %d of %d render textures made: the back end holds %d\n",
                  kMaxRenderTextureRequests, requests, kMaxRenderTextureRequests);
        requests = kMaxRenderTextureRequests;
    }
    renderTextureCount = requests > 0 ? requests + 2 : 0;
    frameBufferSaveTextureSlot = -1;
    frameBufferCopyTextureSlot = -1;
    curRenderTextureSlot = -1;
    for (int& further : gSpecialTextures.mFurther) {
        further = 0;
    }
    int widest = 0, tallest = 0, pool = 0;
    for (int i = 0; i < renderTextureCount; ++i) {
        CTexture& t = renderTargetList[i];
        t = CTexture();
        if (i < requests) {
            t.mWidth = uint16_t(gSpecialTextures.mWidth[i]);
            t.mHeight = uint16_t(gSpecialTextures.mHeight[i]);
            t.mType = eTextureType565;
            widest = std::max(widest, int(t.mWidth));
            tallest = std::max(tallest, int(t.mHeight));
        } else if (frameBufferSaveTextureSlot < 0) {
            t.mWidth = uint16_t(widest);
            t.mHeight = uint16_t(tallest);
            t.mType = eTextureType32Bit;
            frameBufferSaveTextureSlot = i;
        } else {
            t.mWidth = uint16_t(roundUpToPowerOfTwo(int(screenSizeX) / 2));
            t.mHeight = uint16_t(roundUpToPowerOfTwo(int(screenSizeY) / 2));
            t.mType = eTextureType565;
            frameBufferCopyTextureSlot = i;
        }
        t.mDataSize = int32_t(GXGetTexBufferSize(t.mWidth, t.mHeight, gxFormatOfTarget(t), false, 0));
        t.mTexObj = static_cast<GXTexObj*>(ourMemAlign2(64, 32));
        if (!t.mTexObj) {
            GTFO("Out of memory");
        }
        if (i < requests) {
            pool += t.mDataSize;
        }
    }
    // The copy texture lies over the requested textures, never over the save texture: copying
    // the screen for a render texture saves the frame while the copy is still to be drawn.
    int saveOffset = pool;
    if (renderTextureCount > 0) {
        saveOffset = std::max(pool, int(renderTargetList[frameBufferCopyTextureSlot].mDataSize));
        pool = saveOffset + renderTargetList[frameBufferSaveTextureSlot].mDataSize;
    }
    if (pool > 0) {
        renderTexturePoolPtr = ourMemAlign2(64, pool);
        if (!renderTexturePoolPtr) {
            GTFO("Out of memory");
        }
    }
    int offset = 0;
    for (int i = 0; i < renderTextureCount; ++i) {
        CTexture& t = renderTargetList[i];
        // The copy texture lies over the start of the pool: it has no memory of its own.
        if (i == frameBufferCopyTextureSlot) {
            t.mTexels = renderTexturePoolPtr;
        } else if (i == frameBufferSaveTextureSlot) {
            t.mTexels = static_cast<uint8_t*>(renderTexturePoolPtr) + saveOffset;
        } else {
            t.mTexels = static_cast<uint8_t*>(renderTexturePoolPtr) + offset;
            offset += t.mDataSize;
        }
        GXInitTexObj(t.mTexObj, t.mTexels, t.mWidth, t.mHeight, gxFormatOfTarget(t), GX_CLAMP, GX_CLAMP, false);
        const GXTexFilter filter = i == frameBufferSaveTextureSlot ? GX_NEAR : GX_LINEAR;
        GXInitTexObjLOD(t.mTexObj, filter, filter, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
    }
}

int APIDLLfreeSpecialTextures() {
    releaseTargets();
    renderTextureCount = 0;
    frameBufferSaveTextureSlot = -1;
    frameBufferCopyTextureSlot = -1;
    curRenderTextureSlot = -1;
    return 0;
}

int APIDLLsetGlow(float strength) {
    glowStrength = int(255.0f * std::clamp(strength, 0.0f, 1.0f));
    return 1;
}

int APIDLLbeginRenderToTexture(int renderTexture, int flags) {
    if (!isRequestIndex(renderTexture)) {
        return 0;
    }
    curRenderTextureSlot = renderTexture;
    forceZBufferOff = true;
    if (flags & 1) {
        debugText(DEBUG_CHANNEL_GENERAL, "Wii render textures can't currently support zbuffering!");
    }
    CTexture& save = renderTargetList[frameBufferSaveTextureSlot];
    GXFlush();
    copyFilterOff();
    GXSetTexCopySrc(0, 0, save.mWidth, save.mHeight);
    GXSetTexCopyDst(save.mWidth, save.mHeight, GX_TF_RGBA8, false);
    GXCopyTex(save.mTexels, false);
    copyFilterBack();
    // The record was made at the requested size (the request table may have changed since), so
    // drawing into it is at scale 1.
    CTexture& target = renderTargetList[renderTexture];
    const int width = target.mWidth;
    const int height = target.mHeight;
    scaleX = 1.0f;
    scaleY = 1.0f;
    APIDLLsetViewport(0, 0, width, height);
    if (flags & 2) {
        drawTextureOverArea(&target, float(width), float(height), 0.0f, 0.0f, 1.0f, 1.0f);
    }
    return 1;
}

int APIDLLendRenderToTexture() {
    ProfileScope profile(profileTag_APIDLLendRenderToTexture);
    if (curRenderTextureSlot == -1) {
        return 1;
    }
    CTexture& target = renderTargetList[curRenderTextureSlot];
    GXFlush();
    copyFilterOff();
    GXSetTexCopySrc(0, 0, target.mWidth, target.mHeight);
    GXSetTexCopyDst(target.mWidth, target.mHeight, GX_TF_RGB565, false);
    // The copy clears the area to the copy-clear colour and depth. The saved frame brings back
    // its colours below, not its depth: a frame draws its render textures before the depth it
    // draws matters (the views draw the water's reflection before their scene).
    GXCopyTex(target.mTexels, true);
    finishCopy();
    curRenderTextureSlot = -1;
    forceZBufferOff = false;
    scaleX = screenScaleX;
    scaleY = screenScaleY;
    // The viewport is still the render texture's area in pixels: the saved frame goes back there.
    CTexture& save = renderTargetList[frameBufferSaveTextureSlot];
    drawTextureOverArea(&save, float(save.mWidth), float(save.mHeight), 0.0f, 0.0f, 1.0f, 1.0f);
    APIDLLsetViewport(0, 0, PIXX, PIXY);
    return 1;
}

int APIDLLselectRenderTexture(int renderTexture, int stage) {
    if (renderTexture < 0 || renderTexture >= renderTextureRequestCount() || stage < 0 || stage >= kTextureStages ||
        textureStageMapID[stage] == kNoTextureMap) {
        return 0;
    }
    desiredTexture[stage] = &renderTargetList[renderTexture];
    return 1;
}
int APIDLLcopyBackBufferToRenderTexture(int renderTexture, int, float x0, float y0, float x1, float y1) {
    if (!isRequestIndex(renderTexture)) {
        return 0;
    }
    CTexture& copy = renderTargetList[frameBufferCopyTextureSlot];
    GXFlush();
    copyFilterOff();
    GXSetTexCopySrc(0, 0, uint16_t(screenSizeX), uint16_t(screenSizeY));
    // The mipmap flag makes the copy halve the screen with its box filter.
    GXSetTexCopyDst(copy.mWidth, copy.mHeight, GX_TF_RGB565, true);
    GXCopyTex(copy.mTexels, false);
    finishCopy();
    APIDLLbeginRenderToTexture(renderTexture, 0);
    // The part of the copy texture that holds the screen.
    const float su = screenSizeX * 0.5f / float(copy.mWidth);
    const float sv = screenSizeY * 0.5f / float(copy.mHeight);
    const CTexture& target = renderTargetList[renderTexture];
    drawTextureOverArea(&copy, float(target.mWidth), float(target.mHeight), su * x0 / float(PIXX),
                        sv * y0 / float(PIXY), su * x1 / float(PIXX), sv * y1 / float(PIXY));
    APIDLLendRenderToTexture();
    return 1;
}

void setQuickClear(int on) {
    enableQuickClear = on == 1;
}

bool getQuickClear() {
    return enableQuickClear;
}

bool wiiReInit(bool firstTime) {
    setupGX(firstTime);
    forceStateChanges = true;
    return true;
}
