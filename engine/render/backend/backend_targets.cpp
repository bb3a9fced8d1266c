// The back end's render targets (drawing into them is not built yet: begin, end and copy
// refuse) and its frame-buffer services.
#include "engine/render/backend/backend_targets.h"

#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/texture.h"
#include "engine/render/texture_format.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"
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
        if (i != frameBufferCopyTextureSlot) {
            pool += t.mDataSize;
        }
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

int APIDLLbeginRenderToTexture(int, int) {
    return 0;
}
int APIDLLendRenderToTexture() {
    return 0;
}
int APIDLLselectRenderTexture(int renderTexture, int stage) {
    if (renderTexture < 0 || renderTexture >= renderTextureRequestCount() || stage < 0 || stage >= kTextureStages ||
        textureStageMapID[stage] == kNoTextureMap) {
        return 0;
    }
    desiredTexture[stage] = &renderTargetList[renderTexture];
    return 1;
}
int APIDLLcopyBackBufferToRenderTexture(int, int, float, float, float, float) {
    return 0;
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
