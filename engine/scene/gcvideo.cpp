// The THP movie back end (see gcvideo.h).
#include "engine/scene/gcvideo.h"

#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/movie_sound.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "platform/ax/ai.h"
#include "platform/os/os.h"
#include "platform/thp/thp_player.h"
#include "platform/vi/vi.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint8_t* theDecodeBuffer = nullptr;
AIDCallback theSavedAudioCallback = nullptr;
bool theCallbackSaved = false; // a video that never opened has nothing to give back
THPVideoInfo theVideoInfo;
GXRenderModeObj* theRenderMode = nullptr;

// Puts the no-disk-access switch back on every way out of open.
class CDiskAccessAllowed {
  public:
    // Copies the old value before clearing the switch. The guard is a local in open, so its
    // destructor runs at each return, failed or not.
    CDiskAccessAllowed() : mSaved(gShouldNotHitTheDisk) { gShouldNotHitTheDisk = false; }
    ~CDiskAccessAllowed() { gShouldNotHitTheDisk = mSaved; }

  private:
    bool mSaved;
};

} // namespace

CTHPVideo::CTHPVideo()
    : mOpened(false), mAudioStarted(false), mLoading(false), mCurrentFrame(0), mBufferSize(0), mLastFrame(0),
      mFramePeriod(0), mFrameTick(0), mSavedLockTo30Hz(false) {}

CTHPVideo::~CTHPVideo() {
    close();
}

// A failed open returns false with its earlier steps still in force. The flags, the buffer pointer
// and theCallbackSaved record how far it got, and close() undoes just those steps.
bool CTHPVideo::open(const char* path, String& error, CStrList&) {
    mOpened = false;
    mAudioStarted = false;
    mLoading = false;
    theDecodeBuffer = nullptr;
    CDiskAccessAllowed diskAccess;

    THPSimpleInit();
    theSavedAudioCallback = AIRegisterDMACallback(AudioCallback);
    theCallbackSaved = true;
    // The DMA reads main memory, not the CPU cache, so the zeroed half must be flushed before the
    // transfer starts or stale samples could be heard.
    uint8_t* half = soundBuffer[soundBufferNumber];
    std::memset(half, 0, kSoundBufferHalfSize);
    DCFlushRange(half, kSoundBufferHalfSize);
    AIInitDMA(half, kSoundBufferHalfSize);
    AIStartDMA();

    char name[512];
    // Works on a copy because the caller's path is const and backslashes have to become slashes.
    std::snprintf(name, sizeof name, "%s", path);
    for (char* c = name; *c; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
    if (!THPSimpleOpen(name)) {
        error.printf("could not open video %s\n", name);
        return false;
    }
    mOpened = true;
    THPSimpleGetVideoInfo(&theVideoInfo);

    mBufferSize = int32_t(THPSimpleCalcNeedMemory());
    theDecodeBuffer = static_cast<uint8_t*>(ourMemAlign2(64, mBufferSize));
    if (!theDecodeBuffer) {
        error = "Can't allocate the memory\n";
        return false;
    }
    THPSimpleSetBuffer(theDecodeBuffer);

    if (!THPSimplePreLoad(false)) {
        error = "THPSimplePreLoad fail\n";
        return false;
    }
    mLoading = true;

    // Frames count from 0, so a movie of 300 frames ends at 299; process() compares the frame last
    // drawn with this.
    mLastFrame = int32_t(THPSimpleGetTotalFrame()) - 1;
    mCurrentFrame = 0;
    // Rounds to whole microseconds before converting to ticks: 29.97 frames a second gives 33367.
    int64_t microseconds = std::lround(1000000.0 / double(THPSimpleGetFrameRate()));
    mFramePeriod = int32_t(OSMicrosecondsToTicks(microseconds));
    mFrameTick = int32_t(OSGetTick());
    return true;
}

// Tells the caller what to do next: 0 means the last frame has been drawn, 1 that a frame is due
// and render() should follow, 2 that it is too early.
int CTHPVideo::process() {
    if (!isValid()) {
        return -1;
    }
    if (!mAudioStarted) {
        theRenderMode = getGXRenderModeObj();
        // Saved once, when the sound starts, so that the end of the movie or close() can give the
        // game its own setting back.
        mSavedLockTo30Hz = gLockTo30Hz;
        gLockTo30Hz = false;
        THPSimpleAudioStart();
        mAudioStarted = true;
    }
    if (mCurrentFrame == mLastFrame) {
        if (mAudioStarted) {
            gLockTo30Hz = mSavedLockTo30Hz;
            THPSimpleAudioStop();
            mAudioStarted = false;
        }
        if (mLoading) {
            THPSimpleLoadStop();
            mLoading = false;
        }
        VIWaitForRetrace();
        wiiReInit(false);
        return 0;
    }
    // Tick arithmetic in 32 bits wraps like the time base's lower word.
    if (int32_t(OSGetTick() - uint32_t(mFrameTick)) > mFramePeriod) {
        // Moves on by one period instead of jumping to the present, so a late call doesn't shift
        // the schedule of the frames after it.
        mFrameTick += mFramePeriod;
        return 1;
    }
    return 2;
}

// Decodes at least one frame, then more while the movie is over a period behind. With a period of
// 100, mFrameTick 1000 and a clock of 1250, it draws three frames and leaves mFrameTick at 1200.
// The clock is read once, so the time spent decoding can't prolong the loop.
void CTHPVideo::render() {
    int32_t now = int32_t(OSGetTick());
    bool first = true;
    do {
        if (!first) {
            mFrameTick += mFramePeriod;
        }
        first = false;
        int32_t result = THPSimpleDecode();
        if (result == THP_DECODE_FAILED) {
            GTFO("Fail to decode video data");
        }
        if (result == THP_DECODE_NO_READ_BUFFER) {
            debugPrintf("No Read buffer\n");
        } else {
            GXRenderModeObj* mode = theRenderMode ? theRenderMode : getGXRenderModeObj();
            mCurrentFrame = THPSimpleDrawCurrentFrame(mode, 0, 0, mode->fbWidth, mode->efbHeight);
        }
    } while (now - mFrameTick > mFramePeriod);
    GXDrawDone();
}

// Each step checks its own flag and clears it, so close() copes with a half-finished open and with
// the destructor calling it again. The decode buffer is freed only after the player, which was
// handed it, has been stopped and closed.
void CTHPVideo::close() {
    if (mAudioStarted) {
        gLockTo30Hz = mSavedLockTo30Hz;
        THPSimpleAudioStop();
        wiiReInit(false);
        mAudioStarted = false;
    }
    if (mLoading) {
        THPSimpleLoadStop();
        mLoading = false;
    }
    if (mOpened) {
        THPSimpleClose();
        mOpened = false;
    }
    if (theDecodeBuffer) {
        ourFree(theDecodeBuffer);
        theDecodeBuffer = nullptr;
    }
    if (theCallbackSaved) {
        AIRegisterDMACallback(theSavedAudioCallback);
        theSavedAudioCallback = nullptr;
        theCallbackSaved = false;
    }
    THPSimpleQuit();
}
