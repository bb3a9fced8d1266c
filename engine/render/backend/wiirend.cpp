// Graphics back end: bring-up, video mode and frame pacing (see wiirend.h).
#include "engine/render/backend/wiirend.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/os/console_turns.h"
#include "engine/ground/os/os_services.h"
#include "engine/render/backend/backend_profile_tags.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "platform/mtx/mtx.h"
#include "platform/os/os_thread.h"
#include "platform/sc/sc.h"

#include <cstring>

// Brings up video and GX and paces frames through a two-entry queue. The end of a frame records
// the FIFO write position and a frame buffer; when the GPU reaches that position, a breakpoint
// callback retires the frame and marks its buffer ready, and the callback before the next retrace
// displays it. The retired frame number also tells when skinned-vertex blocks can go back to their
// heap. The two callbacks share the queue state with the main code, so bring-up must install them
// before the first toggle.
int PIXX = 640;
int PIXY = 480;
float screenSizeX, screenSizeY, screenScaleX, screenScaleY, scaleX, scaleY;
bool enableQuickClear = false;
bool gLockTo30Hz = false;
int overScanY = 16;
int framesInQueue = 0;
int currentFrameNumber = 0;
int lastFrameRendered = -1;
void* frameBuffer[2] = {nullptr, nullptr};
OSMutex renderMutex;

namespace {

constexpr uint32_t kFifoSize = 0x200000;
constexpr int kSkeletalEntries = 512;
constexpr int kSkeletalFrameBudget = 0x180000; // bytes handed out between two toggles

// A frame waiting for the GPU: the FIFO position that marks its end, the buffer it is copied to
// and its number.
struct SFrameInfo {
    void* writePtr;
    int bufferIndex;
    int frameNumber;
};
// A block belongs to the frame that was being built when it was allocated, and goes back to the
// heap once that frame is retired.
struct SSkeletalEntry {
    int frameNumber;
    unsigned int block; // 0 when free
    int key;
    void* owner;
};

GXRenderModeObj mode;
bool rendgcInitialized = false;
void* fifoBuffer = nullptr;
GXFifoObj* theFifo = nullptr;
GXFifoObj fifoObj;
uint32_t frameBufferSize = 0;
SFrameInfo frameInfoList[2];
// Ring positions: new frames are written at the top, and the oldest unfinished one is at the
// bottom.
int frameInfoQueueTop = 0, frameInfoQueueBottom = 0;
int nextFrameBufferToCopyTo = 1, nextFrameBufferToDisplay = 0;
// Set by the breakpoint callback and cleared by the retrace callback, so each finished frame is
// handed to the video hardware once.
volatile bool frameReadyForDisplay = false;
// True while no breakpoint is armed. writeEndOfFrame then has to arm one itself; otherwise the
// callback moves it on.
bool shouldSetBreakpoint = true;
uint32_t lastRetraceCount = 0;
bool enableVSync = true;
void* skeletalHeapMemory = nullptr;
CRemoteHeap skeletalHeap;
SSkeletalEntry skeletalRenderCacheEntries[kSkeletalEntries];
int lastEntryIndex = 0;
int currentFramesLoad = 0;

void gxBreakPtCallback() {
    if (framesInQueue > 0) {
        const SFrameInfo& done = frameInfoList[frameInfoQueueBottom];
        nextFrameBufferToDisplay = done.bufferIndex;
        lastFrameRendered = done.frameNumber;
        // Set after the buffer index, so the retrace callback never sees the flag with an old
        // index.
        frameReadyForDisplay = true;
        frameInfoQueueBottom = (frameInfoQueueBottom + 1) % 2;
        --framesInQueue;
    }
    if (framesInQueue > 0) {
        shouldSetBreakpoint = false;
        // Only one breakpoint can be armed at a time. With frames 5 and 6 queued, retiring 5 moves
        // the breakpoint to the end of 6.
        GXEnableBreakPt(frameInfoList[frameInfoQueueBottom].writePtr);
    } else {
        shouldSetBreakpoint = true;
        GXDisableBreakPt();
    }
}

void viPreRetraceCallback(uint32_t) {
    if (frameReadyForDisplay) {
        // The new address takes effect at the coming retrace, so the picture does not change
        // halfway down the screen.
        VISetNextFrameBuffer(frameBuffer[nextFrameBufferToDisplay]);
        VIFlush();
        frameReadyForDisplay = false;
    }
}

// Only forgets the entries. Blocks still in use must be returned to the heap first, as setupGX
// does, unless the heap itself is new or gone.
void clearSkeletalCache() {
    std::memset(skeletalRenderCacheEntries, 0, sizeof(skeletalRenderCacheEntries));
    lastEntryIndex = 0;
    currentFramesLoad = 0;
}

// Returns every block of frames the GPU has finished.
void freeRetiredSkeletalBlocks() {
    for (SSkeletalEntry& e : skeletalRenderCacheEntries) {
        if (e.block && e.frameNumber <= lastFrameRendered) {
            skeletalHeap.freeMemory(e.block);
            e = SSkeletalEntry{};
        }
    }
}

} // namespace

namespace {

// The frame buffers and the command FIFO; the screen must be black, so that nothing shows them.
void releaseScreenMemory() {
    VISetNextFrameBuffer(nullptr);
    VIFlush();
    // The last display copies must have landed before their memory goes back to the heap.
    GXDrawDone();
    for (void*& fb : frameBuffer) {
        ourFree(fb);
        // Cleared so that the next call, from a shut-down or a new bring-up, does not free the
        // same buffer twice.
        fb = nullptr;
    }
    ourFree(fifoBuffer);
    fifoBuffer = nullptr;
}

} // namespace

int setupScreen() {
    return APIDLLinit(nullptr);
}

int APIDLLinit(char*) {
    // A repeated call succeeds without touching the running display; only APIDLLkill or the test
    // reset lets it run again.
    if (rendgcInitialized) {
        return 1;
    }
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    // Whatever an earlier bring-up took and no shut-down gave back.
    releaseScreenMemory();
    ourFree(skeletalHeapMemory);
    skeletalHeapMemory = nullptr;
    rendgcInitialized = true;
    overScanY = 16;
    // Needs both the console's setting and a video output that is already scanning progressively.
    bool progressive = SCGetProgressiveMode() == 1 && VIGetScanMode() == VI_PROGRESSIVE;
    const GXRenderModeObj* chosen;
    bool eurgb60Interlaced = false;
    switch (VIGetTvFormat()) {
    case VI_PAL:
        if (progressive) {
            debugPrint("Progressive mode not supported on PAL.\n");
        }
        // PAL stays interlaced whatever the setting, and its overscan adjustment is 0.
        chosen = &GXPal528IntDf;
        overScanY = 0;
        break;
    case VI_EURGB60:
        chosen = progressive ? &GXEurgb60Hz480ProgSoft : &GXEurgb60Hz480IntDf;
        eurgb60Interlaced = !progressive;
        break;
    case VI_MPAL:
        chosen = progressive ? &GXMpal480ProgSoft : &GXMpal480IntDf;
        break;
    default:
        chosen = progressive ? &GXNtsc480Prog : &GXNtsc480IntDf;
        break;
    }
    // Writes an adjusted copy into mode, leaving the library's constant alone. The width and
    // origin are set afterwards so that they replace the adjusted values.
    GXAdjustForOverscan(chosen, &mode, 0, uint16_t(overScanY));
    mode.viWidth = 670;
    mode.viXOrigin = eurgb60Interlaced ? 33 : 25;
    VIConfigure(&mode);
    PIXX = 640;
    PIXY = 480;
    screenSizeX = mode.fbWidth;
    screenSizeY = mode.efbHeight;
    screenScaleX = scaleX = screenSizeX / 640.0f;
    // Drawing uses 640x480 units. Example: an EFB height of 448 gives a scale of 448 / 480 =
    // 0.933.
    screenScaleY = scaleY = screenSizeY / 480.0f;
    fifoBuffer = ourMalloc(int(kFifoSize));
    if (!fifoBuffer) {
        GTFO("Out of memory");
    }
    // Discards cached lines over the FIFO, which could otherwise be written back later on top of
    // commands.
    DCInvalidateRange(fifoBuffer, kFifoSize);
    // The width is rounded up to a multiple of 16, at 2 bytes per pixel. Example: 650 becomes 656,
    // and 640x480 takes 614400 bytes.
    frameBufferSize = uint32_t((mode.fbWidth + 15) / 16 * 16) * mode.xfbHeight * 2;
    for (void*& fb : frameBuffer) {
        fb = ourMemAlign2(64, int(frameBufferSize));
        if (!fb) {
            GTFO("Out of memory");
        }
        std::memset(fb, 0, frameBufferSize);
    }
    skeletalHeapMemory = ourMemAlign2(64, 0x200000);
    if (!skeletalHeapMemory) {
        GTFO("Out of memory");
    }
    skeletalHeap.init(unsigned(uintptr_t(skeletalHeapMemory)), 0x200000, 32, 512);
    // The heap is new, so old entries must go before setupGX, which would otherwise hand their
    // stale blocks to it.
    clearSkeletalCache();
    // Must precede setupGX, whose first-time path calls APIDLLtoggle and locks this mutex.
    OSInitMutex(&renderMutex);
    setupGX(true);
    VISetBlack(false);
    VIFlush();
    return 1;
}

void setupGX(bool firstTime) {
    // Blocks listed in the skinned-vertex cache may belong to frames the GPU has not finished,
    // and re-initialising GX forgets an armed breakpoint: let the queued frames retire first,
    // return every block, and only then forget the entries.
    while (framesInQueue > 0) {
        // The breakpoint callback lowers the count while this thread sleeps.
        OSSleepTicks(OSMicrosecondsToTicks(200));
    }
    GXDrawDone();
    for (SSkeletalEntry& e : skeletalRenderCacheEntries) {
        if (e.block) {
            skeletalHeap.freeMemory(e.block);
        }
    }
    clearSkeletalCache();
    // The FIFO and the callbacks are set up once; later calls only restore the drawing state.
    if (firstTime) {
        theFifo = GXInit(fifoBuffer, kFifoSize);
        GXInitFifoBase(&fifoObj, fifoBuffer, kFifoSize);
        GXInitFifoPtrs(&fifoObj, fifoBuffer, fifoBuffer);
        // The CPU is held when 0x1FC000 bytes are waiting, 16 KB short of the full 2 MB, and
        // resumes once the GPU has drained the FIFO to 0x1E0000.
        GXInitFifoLimits(&fifoObj, 0x1FC000, 0x1E0000);
        GXSetCPUFifo(nullptr);
        GXSetGPFifo(&fifoObj);
        // With the same FIFO on both sides the GPU reads commands while the CPU is still writing
        // them.
        GXSetCPUFifo(&fifoObj);
        GXSetBreakPtCallback(gxBreakPtCallback);
        VISetPreRetraceCallback(viPreRetraceCallback);
    }
    // Drops every selection, so textures must be selected again after a repeated set-up.
    resetTextureStages();
    for (int i = 0; i < 2; ++i) {
        PSMTXIdentity(posMatrix[i]);
        PSMTXIdentity(nrmMatrix[i]);
    }
    PSMTXIdentity(texMat3x4);
    setupVertexDescs();
    pixelsX = int(screenSizeX);
    pixelsY = int(screenSizeY);
    windowX1 = windowY1 = 0.0f;
    desiredProjectionMode = 0;
    APIDLLsetViewport(0, 0, PIXX, PIXY);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(float(mode.xfbHeight) / float(mode.efbHeight));
    GXSetCopyFilter(mode.aa, mode.sample_pattern, true, mode.vfilter);
    GXSetAlphaUpdate(true);
    GXSetColorUpdate(true);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetDispCopyGamma(GX_GM_1_0);
    VISetGamma(10);
    VIFlush();
    GXSetNumChans(1);
    // These three tables keep the colours but feed blue, green or red into alpha, so a TEV stage
    // can use a single colour channel as its alpha.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_GREEN);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0);
    GXSetCullMode(GX_CULL_BACK);
    GXSetClipMode(GX_CLIP_ENABLE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(true);
    CMini3D::invalidateTextureStage(ETextureStage{0});
    CMini3D::wideScreenFlag = 0; // the console's aspect setting is not followed
    setRenderStates(0xC1, eWiiVertexColorTex, nullptr);
    if (firstTime) {
        // Build the shader programs of the states every frame uses now, not in the first frame;
        // what the driver's compiler allocates comes from the host, not the engine heap.
        GXHostWarmShaders();
        // Two toggles pass through both frame buffers, each with a clearing copy, and then the
        // caller's setting comes back.
        bool saved = enableQuickClear;
        enableQuickClear = true;
        APIDLLtoggle();
        APIDLLtoggle();
        enableQuickClear = saved;
    }
}

// Hands out the live mode, not a copy: APIDLLtoggle and later setupGX calls read any change made
// through it.
GXRenderModeObj* getGXRenderModeObj() {
    return &mode;
}

void writeEndOfFrame() {
    ProfileScope profile(profileTag_writeEndOfFrame);
    if (enableQuickClear) {
        // The next display copy clears the EFB to the fog colour and the farthest depth.
        setRenderStates(0x81, eWiiVertexColorTex, nullptr);
        GXSetCopyClear(fogColor, 0xFFFFFF);
    }
    // The wait further down leaves at most one frame queued, so finding two here means the pacing
    // has broken.
    if (framesInQueue == 2) {
        GTFO("Frame queue is full!\n");
    }
    GXFifoObj fifo;
    if (!GXGetCPUFifo(&fifo)) {
        GTFO("Failed to get CPU fifo!");
    }
    void* readPtr;
    void* writePtr;
    GXGetFifoPtrs(&fifo, &readPtr, &writePtr);
    // The breakpoint callback changes the same queue fields, so the entry and the count must
    // change without an interrupt between them.
    bool enabled = OSDisableInterrupts();
    int slot = frameInfoQueueTop;
    frameInfoQueueTop = (frameInfoQueueTop + 1) % 2;
    if (++framesInQueue > 2) {
        GTFO("Frame queue overflow");
    }
    frameInfoList[slot] = SFrameInfo{writePtr, nextFrameBufferToCopyTo, currentFrameNumber};
    nextFrameBufferToCopyTo = 1 - nextFrameBufferToCopyTo;
    OSRestoreInterrupts(enabled);
    // With one frame already queued, this waits until the callback retires it and moves the
    // breakpoint to the new entry. With an empty queue the count is 1, so there is no wait and the
    // breakpoint is armed below.
    while (framesInQueue >= 2) {
        OSSleepTicks(OSMicrosecondsToTicks(200));
    }
    if (shouldSetBreakpoint) {
        shouldSetBreakpoint = false;
        GXEnableBreakPt(writePtr);
    }
    // Clears the EFB as part of the copy when quick clear is on, which is why APIDLLclear then
    // does nothing.
    GXCopyDisp(frameBuffer[frameInfoList[slot].bufferIndex], enableQuickClear);
    GXFlush();
    ++currentFrameNumber;
}

int APIDLLtoggle() {
    ProfileScope profile(profileTag_toggle);
    OSLockMutex(&renderMutex);
    checkTheDamnResetButton2();
    bool antiAliased = mode.aa != 0;
    writeEndOfFrame();
    if (enableVSync) {
        ProfileScope vsync(profileTag_toggle_vsync);
        // Waits only if no retrace has passed since the last toggle, so a late frame is not
        // delayed further; antialiased modes always wait.
        if (antiAliased || VIGetRetraceCount() - lastRetraceCount == 0) {
            VIWaitForRetrace();
        }
        // Holds each frame for two retraces. If the last toggle ended at count 100 and it is now
        // 101, this waits for 102.
        if (!mode.field_rendering && gLockTo30Hz && VIGetRetraceCount() - lastRetraceCount < 2) {
            VIWaitForRetrace();
        }
    }
    lastRetraceCount = VIGetRetraceCount();
    // Runs after the frame was queued, when the callback may have raised lastFrameRendered.
    freeRetiredSkeletalBlocks();
    currentFramesLoad = 0;
    OSUnlockMutex(&renderMutex);
    return 1;
}

int APIDLLfinishDMA() {
    GXDrawDone();
    return 1;
}
int APIDLLbeginScene() {
    return 1;
}
int APIDLLendScene() {
    return 1;
}

int APIDLLclear(int flags, uint32_t argb) {
    // Returns 0 when nothing is drawn, either because the display copy does the clearing or
    // because no buffer was asked for.
    if (enableQuickClear || flags == 0) {
        return 0;
    }
    // The alpha byte of argb is not used; alpha is always 1. Example: 0xFF804020 gives red 128 /
    // 255 = 0.502.
    APIDLLsetConstantColor(1.0f, float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                           float(argb & 0xFF) / 255.0f);
    enableLighting = false;
    // Depth is written without a test when it is cleared; colour writes are masked when only
    // depth is.
    setRenderStates((flags & 2) ? 0x80 : 0, eWiiVertexColorTex, nullptr);
    if (!(flags & 1)) {
        GXSetColorUpdate(false);
        GXSetAlphaUpdate(false);
    }
    // Dividing by the scale turns pixels back into 640x480 units: 448 / 0.933 covers 480. The
    // depth lies just inside the far limit so the quad is not clipped away.
    renderQuad(0.0f, 0.0f, float(pixelsX) / scaleX, float(pixelsY) / scaleY, 0.99999f * zMax, 0.0f, 0.0f, 1.0f, 1.0f,
               nullptr);
    GXSetColorUpdate(true);
    GXSetAlphaUpdate(true);
    // Drawing the quad replaced the constant colour and the lighting switch, so both are restored
    // from the values CMini3D keeps.
    CMini3D::setARGB(CMini3D::constantColorARGB);
    enableLighting = CMini3D::useLighting != 0;
    return 1;
}

int APIDLLkill() {
    // The GPU must be idle and the screen black before any memory goes, since both the GPU and the
    // video output read from it.
    GXDrawDone();
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    releaseAllTextures();
    ourFree(skeletalHeapMemory);
    skeletalHeapMemory = nullptr;
    skeletalHeap.kill();
    clearSkeletalCache();
    releaseScreenMemory();
    // Down: the next bring-up makes the skinning memory again instead of using the freed one.
    rendgcInitialized = false;
    return 1;
}

void* addSkeletalRenderCacheEntry(int key, void* owner, int bytes) {
    // The load is checked before the new block is added, so the last block may take it past the
    // budget. Callers must handle null.
    if (key == 0 || currentFramesLoad > kSkeletalFrameBudget) {
        return nullptr;
    }
    for (int n = 0; n < kSkeletalEntries; ++n) {
        // Starts at the entry used last and wraps: from 510, the fifth step after it looks at 515
        // % 512 = 3. Only a fully occupied table is searched to the end.
        int i = (lastEntryIndex + n) % kSkeletalEntries;
        SSkeletalEntry& e = skeletalRenderCacheEntries[i];
        if (e.block) {
            continue;
        }
        unsigned int block = skeletalHeap.allocMemory(bytes);
        if (!block) {
            return nullptr;
        }
        e = SSkeletalEntry{currentFrameNumber, block, key, owner};
        lastEntryIndex = i;
        currentFramesLoad += bytes;
        return reinterpret_cast<void*>(uintptr_t(block));
    }
    return nullptr;
}

void* findSkeletalRenderCacheEntry(int key, const void* owner) {
    for (const SSkeletalEntry& e : skeletalRenderCacheEntries) {
        // Entries of earlier frames do not match, because their blocks can be returned to the heap
        // as soon as the GPU has passed them.
        if (e.block && e.key == key && e.owner == owner && e.frameNumber == currentFrameNumber) {
            return reinterpret_cast<void*>(uintptr_t(e.block));
        }
    }
    return nullptr;
}

int skeletalRenderCacheBlocksInUse() {
    int n = 0;
    for (const SSkeletalEntry& e : skeletalRenderCacheEntries) {
        n += e.block != 0;
    }
    return n;
}

const CRemoteHeap& skeletalRenderCacheHeap() {
    return skeletalHeap;
}

bool backEndIsUp() {
    return rendgcInitialized;
}

// Frees nothing: the buffer pointers stay set, and the next APIDLLinit releases that memory before
// it allocates again.
void resetBackEndForTest() {
    rendgcInitialized = false;
    framesInQueue = 0;
    frameInfoQueueTop = frameInfoQueueBottom = 0;
    shouldSetBreakpoint = true;
    nextFrameBufferToCopyTo = 1;
    currentFrameNumber = 0;
    lastFrameRendered = -1;
}
