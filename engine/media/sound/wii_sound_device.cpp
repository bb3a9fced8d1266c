// The console's sound device and its sample buffers (see wii_sound_device.h); the remote
// speakers are in wii_speakers.cpp.
#include "engine/media/sound/wii_sound_device.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/render/font.h"
#include "engine/scene/safe_area.h"
#include "engine/services/fonts/engine_fonts.h"
#include "platform/ax/ai.h"
#include "platform/ax/mix.h"
#include "platform/os/os_thread.h"
#include "platform/sc/sc.h"

#include <cstring>

namespace {

// One tag for each profiled method, handed to the ProfileScope at its top. The two beginSampleLoad
// overloads share theBufferLoadTag, so their times are counted together.
ProfileTag theBufferAllocateTag("CWiiSampleBuffer_allocate");
ProfileTag theBufferLoadTag("CWiiSampleBuffer_beginSampleLoad");
ProfileTag theDeviceProcessTag("CWiiSoundDevice_process");
ProfileTag theAllocateSampleTag("CWiiSoundDevice_allocateSample");
ProfileTag theReleaseSampleTag("CWiiSoundDevice_releaseSample");
ProfileTag theAllocateVoiceTag("CWiiSoundDevice_allocateVoice");
ProfileTag theReleaseVoiceTag("CWiiSoundDevice_releaseVoice");
ProfileTag theAudioFrameTag("CWiiSoundDevice_audioFrameCallback");

// Built byte by byte, so the result does not depend on the processor's byte order or on the
// alignment of p: the bytes 00 7D 00 00 give 0x7D00, which is 32000.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The header as the file holds it, little-endian: the words at 0, 4, 8, 16, 20 and 24 are
// 32 bits, every other field 16.
void readAdpcmHeader(const uint8_t* h, DSPADPCM& out) {
    out.num_samples = le32(h + 0);
    out.num_adpcm_nibbles = le32(h + 4);
    out.sample_rate = le32(h + 8);
    out.loop_flag = le16(h + 12);
    out.format = le16(h + 14);
    out.sa = le32(h + 16);
    out.ea = le32(h + 20);
    out.ca = le32(h + 24);
    // The sixteen coefficients fill bytes 28 to 59, which is why gain follows at 60.
    for (int i = 0; i < 16; ++i) {
        out.coef[i] = le16(h + 28 + 2 * i);
    }
    out.gain = le16(h + 60);
    out.ps = le16(h + 62);
    out.yn1 = le16(h + 64);
    out.yn2 = le16(h + 66);
    out.lps = le16(h + 68);
    out.lyn1 = le16(h + 70);
    out.lyn2 = le16(h + 72);
    // The last of these reads takes bytes 94 and 95, so the header passed in must hold at least 96
    // bytes.
    for (int i = 0; i < 11; ++i) {
        out.pad[i] = le16(h + 74 + 2 * i);
    }
}

} // namespace

// The DSP addresses ADPCM data in 4-bit nibbles, two to the byte, so a byte address of 0x1000
// becomes 0x2000. From 0x80000000 up the doubled value no longer fits 32 bits and would wrap round
// to a low address, hence the fatal stop.
uint32_t nibbleAddress(const void* p) {
    uint32_t word = addressToWord(p);
    if (word >= 0x80000000u) {
        GTFO("Sample data at %p has no nibble address", p);
    }
    return word * 2;
}

// ---- Sample buffers ----------------------------------------------------------------------------

CWiiSampleBuffer::CWiiSampleBuffer() : mSize(0), mData(nullptr), mState(0), mVoice(nullptr), mRequestId(0) {
    mFormat.reset();
    std::memset(&mAdpcm, 0, sizeof mAdpcm);
}

CWiiSampleBuffer::~CWiiSampleBuffer() {
    clear();
}

// Returns the slot to its empty state and may be called on one that is already empty. The voice
// pointer is only dropped: a voice that still plays from this memory is not released here, so the
// caller has to see to that.
void CWiiSampleBuffer::clear() {
    // The pending read is cancelled before its destination goes back to the heap; the other way
    // round, the read could write into a block that already has a new owner.
    if (mRequestId && gAsyncLoadManager) {
        gAsyncLoadManager->cancel(mRequestId);
    }
    if (mData) {
        CWiiSoundDevice::sampleHeap.freeMemory(addressToWord(mData));
    }
    mSize = 0;
    mData = nullptr;
    std::memset(&mAdpcm, 0, sizeof mAdpcm);
    mVoice = nullptr;
    mLoadInfo = SSampleAsyncLoadInfo();
    // The last request's file name is a fast string: a slot left unused would hold it.
    mRequest = SAsyncLoadRequest();
    mRequestId = 0;
    mState = 0;
    mFormat.reset();
}

// Checks everything before it touches a member, so a failed call leaves the buffer as it was. A
// former block would be overwritten without being freed, so call this only on an empty buffer, as
// allocateSample does by testing isFree first.
bool CWiiSampleBuffer::allocate(CSampleFormat* format, int size) {
    ProfileScope profile(theBufferAllocateTag);
    const char* function = "CWiiSampleBuffer::allocate";
    if (size < 1) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Can not allocate a zero length buffer\n");
        return false;
    }
    if (format->mType != kSampleFormatDSPADPCM) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Unsupported audio data format\n");
        return false;
    }
    if (format->mSampleRate != 32000) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "All samples must be converted to 32000 hz\n");
        return false;
    }
    unsigned address = CWiiSoundDevice::sampleHeap.allocMemory(size);
    if (!address) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not allocate %d bytes from sample heap\n", size);
        return false;
    }
    mData = wordToPointer<uint8_t>(address);
    mFormat = *format;
    mSize = size;
    // Neither loading nor loaded: the memory exists but holds no sample data until one of the
    // loads fills it.
    mState = 0;
    readAdpcmHeader(mFormat.mHeader, mAdpcm);
    return true;
}

// Gives the nibble range of the whole buffer for a negative index, or of one streaming piece
// otherwise. Unadjusted, the end lies one past the last nibble. Either output may be null. The
// index is not checked against the buffer's size.
void CWiiSampleBuffer::getNibbles(uint32_t* start, uint32_t* end, bool adjust, int index) const {
    const uint32_t base = nibbleAddress(mData);
    uint32_t s, e;
    if (index < 0) {
        s = base;
        e = base + 2 * uint32_t(mSize);
    } else {
        s = base + 2 * uint32_t(kStreamingBufferSize * index);
        e = s + 2 * uint32_t(kStreamingBufferSize);
    }
    // A DSP ADPCM frame opens with a header byte, so the first playable nibble is two further on,
    // and the end becomes the last nibble itself. With base 0x2000 and 0x100 bytes, the range
    // 0x2000 to 0x2200 turns into 0x2002 to 0x21FF.
    if (adjust) {
        s += 2;
        e -= 1;
    }
    if (start) {
        *start = s;
    }
    if (end) {
        *end = e;
    }
}

// Has two modes. With info, it queues an asynchronous read and returns Started; loadComplete
// finishes the work later. Without info, it reads the file before returning and answers Loaded.
// Both modes return Failed for a range outside the buffer.
int CWiiSampleBuffer::beginSampleLoad(const SFileInfo* file, int fileOffset, int size, int destOffset,
                                      SSampleAsyncLoadInfo* info) {
    ProfileScope profile(theBufferLoadTag);
    const char* function = "CWiiSampleBuffer::beginSampleLoad";
    if (info) {
        // The buffer has a single request, id and load info, so a second read would overwrite
        // those of the first while it is still running.
        if (mRequestId) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                          "Could not begin loading sample '%s', asynchronous read already in progress\n", file->name);
            return eSampleLoad_Failed;
        }
        // Subtracting from mSize instead of adding offset and size keeps the test free of integer
        // overflow. With 100 bytes and a size of 60, offset 40 fits and 41 is refused.
        if (!mData || destOffset < 0 || size < 1 || destOffset > mSize - size) {
            // Outside the buffer: no read lands in memory it does not own.
            debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                          "Could not load sample '%s', %d bytes at %d do not fit the buffer\n", file->name, size,
                          destOffset);
            return eSampleLoad_Failed;
        }
        // Copied because loadComplete uses the callback and context after this call has returned.
        mLoadInfo = *info;
        uint8_t* dest = mData + destOffset;
        // Until the read arrives, a voice that gets here finds zeros and not the previous
        // contents. The flush pushes them to main memory, which the DSP reads without going
        // through the processor cache, and leaves no dirty cache lines to be written over the new
        // data later.
        std::memset(dest, 0, size_t(size));
        DCFlushRange(dest, uint32_t(size));
        mRequest = SAsyncLoadRequest();
        mRequest.mBuffer = dest;
        mRequest.mFileName = file->name;
        mRequest.mOffset = fileOffset;
        mRequest.mLength = size;
        mRequest.mCallback = loadComplete;
        // The buffer's own address travels with the request; loadComplete turns it back into a
        // pointer. The buffer must therefore stay in place while the read is pending, which the
        // static sample table ensures.
        mRequest.mUserData = int(addressToWord(this));
        int handle = gAsyncLoadManager->request(mRequest);
        // Handles start at 1. On failure mRequestId stays 0, so the load can be tried again, but
        // the destination has already been zeroed.
        if (handle < 1) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                          "Could not begin loading sample '%s', error '%d' requesting asynchronous read\n", file->name,
                          handle);
            return eSampleLoad_Failed;
        }
        mRequestId = handle;
        // The last piece of a stream tells its voice where to stop. Interrupts are off so that the
        // audio interrupt cannot see the final buffer index without the matching end address.
        if (mVoice && info->mFinal) {
            OSInterruptGuard off;
            uint32_t first;
            getNibbles(&first, nullptr, false, -1);
            // The last nibble of the data, inclusive. With the buffer at nibble 0x2000, offset
            // 0x100 and size 0x40, this is 2 * 0x140 + 0x2000 - 1 = 0x227F.
            const uint32_t end = 2 * uint32_t(destOffset + size) + first - 1;
            if (mSize <= kStreamingBufferSize) {
                // A ring of one buffer: the voice is already in the buffer that holds the end
                // and never moves into it, so the end is set now.
                mVoice->endAt(end);
            } else {
                mVoice->mFinalBuffer = destOffset / kStreamingBufferSize;
                mVoice->mFinalEnd = end;
            }
        }
        // Added to the state, not assigned: a streaming buffer keeps its loaded flag from earlier
        // pieces while the next one is on its way.
        mState |= kSampleBufferLoading;
        return eSampleLoad_Started;
    }
    if (!mData) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not load sample '%s', buffer not allocated\n", file->name);
        return eSampleLoad_Failed;
    }
    // Guards only the blocking path, which would hold up the caller for the length of a disc
    // access; asynchronous requests return before this test.
    if (gShouldNotHitTheDisk) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                      "Could not load sample '%s', synchronous disk access not currently allowed\n", file->name);
        return eSampleLoad_Failed;
    }
    // Unlike the asynchronous path, a size of 0 is accepted here.
    if (destOffset < 0 || size < 0 || destOffset > mSize - size) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                      "Could not load sample '%s', %d bytes at %d do not fit the buffer\n", file->name, size,
                      destOffset);
        return eSampleLoad_Failed;
    }
    CInStreamFile in;
    if (!in.open(*file, eFileModeBinary)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not open file '%s'\n", file->name);
        return eSampleLoad_Failed;
    }
    if (in.seek(fileOffset, 0) != 1) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Error seeking while loading sample\n");
        in.close();
        return eSampleLoad_Failed;
    }
    // A short read counts as a failure. The state flags are left alone then, although part of the
    // buffer may already have been overwritten.
    if (in.read(mData + destOffset, size) != size) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Error reading file while loading sample\n");
        in.close();
        return eSampleLoad_Failed;
    }
    in.close();
    mState = (mState & ~kSampleBufferLoading) | kSampleBufferLoaded;
    return eSampleLoad_Loaded;
}

// Fills the buffer from its start with the next bytes of an open stream, for data that is embedded
// in a larger file. It blocks and runs no callback.
int CWiiSampleBuffer::beginSampleLoad(CInStream& stream, int size) {
    ProfileScope profile(theBufferLoadTag);
    const char* function = "CWiiSampleBuffer::beginSampleLoad";
    if (!mData) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not load sample from stream, buffer not allocated\n");
        return eSampleLoad_Failed;
    }
    // The size tests come first, so the read is never attempted with more bytes than the buffer
    // holds.
    if (size < 0 || size > mSize || stream.read(mData, size) != size) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Error reading file while loading sample\n");
        return eSampleLoad_Failed;
    }
    mState = (mState & ~kSampleBufferLoading) | kSampleBufferLoaded;
    return eSampleLoad_Loaded;
}

// Completion callback of the asynchronous read. It updates the buffer, hands the new piece to the
// attached voice and only then tells the owner of the load.
void CWiiSampleBuffer::loadComplete(SActiveLoadRequest* request) {
    CWiiSampleBuffer* buffer = wordToPointer<CWiiSampleBuffer>(uint32_t(request->mUserData));
    if (!buffer) {
        return;
    }
    // Cleared before the owner's callback runs, so that the callback may start the next read on
    // this buffer; beginSampleLoad refuses while an id is set.
    buffer->mRequestId = 0;
    buffer->mState = kSampleBufferLoaded;
    if (buffer->mVoice) {
        buffer->mVoice->submitSampleBuffer(request->mBuffer, request->mLength, false, nullptr, nullptr);
    }
    // Needs both a function and a context; a load started without a context finishes silently.
    if (buffer->mLoadInfo.mLoadedCallback && buffer->mLoadInfo.mContext) {
        buffer->mLoadInfo.mLoadedCallback(buffer->mLoadInfo.mContext);
    }
}

// ---- The device ----------------------------------------------------------------------------------

CWiiSampleBuffer CWiiSoundDevice::samples[kMaxSamples];
// Voices and sample buffers are fixed static tables. A slot is reused, never destroyed, so
// pointers handed out stay valid as addresses but may later denote another sound.
CWiiVoice CWiiSoundDevice::voices[kMaxVoices];
CRemoteHeap CWiiSoundDevice::sampleHeap;
void* CWiiSoundDevice::sampleHeapPtr = nullptr;
void* CWiiSoundDevice::axMemoryPtr = nullptr;
int CWiiSoundDevice::axMemorySize = 0;
// Written by exceedCallback and shown by renderDebug. init does not reset them, so the maximum
// covers every start of the device since the program began.
uint32_t CWiiSoundDevice::lastExceedCycles = 0;
uint32_t CWiiSoundDevice::maxExceedCycles = 0;

CWiiSoundDevice wiiSoundDevice;
CSoundDevice* gSoundDevice = &wiiSoundDevice;

CWiiSoundDevice::CWiiSoundDevice() : mListenerCount(1), mListenerChanged(false) {
    for (SSoundListener& l : mListeners) {
        l.reset(false);
    }
}

// Brings the device up in dependency order: empty slots, memory, audio libraries, output mode,
// listeners, callbacks. Memory shortage is fatal and not reported, so a return is always true.
bool CWiiSoundDevice::init() {
    for (CWiiSampleBuffer& b : samples) {
        b.clear();
    }
    {
        // The audio frame callback runs from an interrupt and works on voices, so none may be
        // released halfway through while it runs.
        OSInterruptGuard off;
        for (CWiiVoice& v : voices) {
            v.release();
        }
    }
    // Both memory blocks are kept if they already exist, so a repeated init without kill does not
    // allocate twice. kill nulls the pointers, which makes the next init allocate afresh.
    if (!sampleHeapPtr) {
        sampleHeapPtr = ourMemAlign2(32, kSampleHeapSize);
        if (!sampleHeapPtr) {
            GTFO("[CWiiSoundDevice::init] Unable to allocate sample heap.");
        }
        sampleHeap.init(addressToWord(sampleHeapPtr), kSampleHeapSize, 32, 512);
    }
    if (!axMemoryPtr) {
        axMemoryPtr = ourMemAlign(32, kAXMemorySize);
        if (!axMemoryPtr) {
            GTFO("[CWiiSoundDevice::init] Unable to allocate AX library memory.");
        }
        axMemorySize = kAXMemorySize;
    }
    AIInit(nullptr);
    AXInitSpecifyMem(kMaxVoices, axMemoryPtr);
    MIXInit();
    AXARTInit();
    // Mono still runs AX in stereo and leaves the folding to MIX. An unknown mode leaves both
    // libraries with their own defaults.
    switch (SCGetSoundMode()) {
    case SC_SOUND_MODE_MONO:
        AXSetMode(AX_MODE_STEREO);
        MIXSetSoundMode(MIX_SOUND_MODE_MONO);
        break;
    case SC_SOUND_MODE_STEREO:
        AXSetMode(AX_MODE_STEREO);
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        break;
    case SC_SOUND_MODE_SURROUND:
        AXSetMode(AX_MODE_SURROUND);
        MIXSetSoundMode(MIX_SOUND_MODE_SURROUND);
        break;
    default:
        break;
    }
    for (SSoundListener& l : mListeners) {
        l.reset(false);
    }
    mListenerCount = 1;
    mListeners[0].mEnabled = true;
    mListenerChanged = false;
    AXARTSet3DDopplerScale(1.0f);
    AXARTSet3DDistanceScale(0.0625f);
    // Registered once the libraries are ready, because the frame callback calls into AXART and MIX
    // from its first run.
    AXRegisterCallback(audioFrameCallback);
    AXRegisterExceedCallback(exceedCallback);
    if (!speakerAlarmIsEnabled) {
        startSpeakerAlarm();
    }
    return true;
}

// The order matters: voices go before the buffers they play from, buffers before the heap that
// clear frees into, and the AX memory only after AXQuit has stopped using it.
void CWiiSoundDevice::kill() {
    if (speakerAlarmIsEnabled) {
        stopSpeakerAlarm();
    }
    {
        OSInterruptGuard off;
        for (CWiiVoice& v : voices) {
            v.release();
        }
    }
    for (CWiiSampleBuffer& b : samples) {
        b.clear();
    }
    if (sampleHeapPtr) {
        sampleHeap.kill();
        ourFree(sampleHeapPtr);
        sampleHeapPtr = nullptr;
    }
    AXQuit();
    AIReset();
    AXARTQuit();
    MIXQuit();
    if (axMemoryPtr) {
        ourFree(axMemoryPtr);
    }
    axMemoryPtr = nullptr;
    axMemorySize = 0;
}

// Runs every voice that holds a hardware voice and gathers the remote speaker channels in use,
// then brings the speaker alarm and the speakers into line with them.
void CWiiSoundDevice::process(float dt) {
    ProfileScope profile(theDeviceProcessTag);
    uint32_t mask = 0;
    for (CWiiVoice& v : voices) {
        if (!v.mVpb) {
            continue;
        }
        // A paused voice is still processed but claims no remote speaker, so a speaker used by
        // paused voices alone is switched off.
        if (!(v.mStateFlags & kVoicePaused)) {
            mask |= v.mModeFlags & kVoiceModeRemoteMask;
        }
        v.process(dt);
    }
    // The alarm changes only between no channels and some. From mask 0 to 1 it starts, unless init
    // has already started it; from 1 to 3 it keeps running and only switchSpeakers is called; from
    // 3 to 0 it stops.
    if (lastRemoteChannels && !mask) {
        stopSpeakerAlarm();
    } else if (!lastRemoteChannels && mask && !speakerAlarmIsEnabled) {
        startSpeakerAlarm();
    }
    if (mask != lastRemoteChannels) {
        switchSpeakers(mask);
    }
    // Cleared after the voices have run, so a listener change made between two calls stays visible
    // for one whole pass.
    mListenerChanged = false;
}

// Accepts 0 to kMaxListeners and ignores other counts. The listeners in use are reset, so their
// positions must be set again; with 0, setListener ignores every index.
void CWiiSoundDevice::setListenerCount(int count) {
    if (count > kMaxListeners || count < 0) {
        return;
    }
    mListenerCount = count;
    for (int i = 0; i < count; ++i) {
        mListeners[i].reset(true);
    }
}

void CWiiSoundDevice::setListenerEnabled(bool, int index) {
    // The flag is not consulted: the call always enables.
    if (index >= 0 && index < mListenerCount) {
        mListeners[index].mEnabled = true;
    }
}

// A null argument keeps the value from the previous call, so position, velocity and orientation
// can be updated separately. The change flag is raised even if all three are null.
void CWiiSoundDevice::setListener(const CVector* position, const CVector* velocity, const CMatrix* orientation,
                                  int index) {
    if (index < 0 || index >= mListenerCount) {
        return;
    }
    SSoundListener& l = mListeners[index];
    if (position) {
        l.mPosition = *position;
    }
    if (velocity) {
        l.mVelocity = *velocity;
    }
    if (orientation) {
        l.mOrientation = *orientation;
    }
    mListenerChanged = true;
}

CSampleBuffer* CWiiSoundDevice::allocateSample(CSampleFormat* format, int size, bool) {
    ProfileScope profile(theAllocateSampleTag);
    for (CWiiSampleBuffer& b : samples) {
        if (!b.isFree()) {
            continue;
        }
        // A refusal ends the search, since the causes (format, rate, size or a full heap) would be
        // the same for any other slot.
        if (!b.allocate(format, size)) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, "CWiiSoundDevice::allocateSample",
                          "Could not allocate sample, error acquiring hardware resources\n");
            return nullptr;
        }
        return &b;
    }
    debugTextFunc(DEBUG_CHANNEL_SOUND, "CWiiSoundDevice::allocateSample", "Could not allocate sample, no free slots\n");
    return nullptr;
}

void CWiiSoundDevice::releaseSample(CSampleBuffer* buffer) {
    ProfileScope profile(theReleaseSampleTag);
    if (buffer) {
        static_cast<CWiiSampleBuffer*>(buffer)->clear();
    }
}

CVoice* CWiiSoundDevice::allocateVoice(CSampleBuffer* sampleBuffer, bool stream, bool) {
    ProfileScope profile(theAllocateVoiceTag);
    const char* function = "CWiiSoundDevice::allocateVoice";
    CWiiSampleBuffer* buffer = static_cast<CWiiSampleBuffer*>(sampleBuffer);
    // Only memory is required, not loaded data, so a voice can be attached while its first read is
    // still pending.
    if (!buffer || !buffer->mData) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not allocate voice, sample buffer not allocated\n");
        return nullptr;
    }
    for (CWiiVoice& v : voices) {
        if (v.mStateFlags != 0) {
            continue;
        }
        if (!v.allocate(buffer, stream)) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, function,
                          "Could not allocate voice, error acquiring hardware resources\n");
            // Undoes a half-finished setup, so that the slot's state flags are 0 again and the
            // next search can find it.
            v.reset();
            return nullptr;
        }
        return &v;
    }
    debugTextFunc(DEBUG_CHANNEL_SOUND, function, "Could not allocate voice, no free slots\n");
    return nullptr;
}

void CWiiSoundDevice::releaseVoice(CVoice* voice) {
    ProfileScope profile(theReleaseVoiceTag);
    if (voice) {
        static_cast<CWiiVoice*>(voice)->release();
    }
}

// Each output is optional and the last two are left untouched. The constant byte counts are fixed
// figures that do not follow a change to the tables.
void CWiiSoundDevice::getMemoryUsage(int* voiceBytes, int* bufferBytes, int* heapUsed, int* heapSize, int*, int*) {
    if (voiceBytes) {
        *voiceBytes = 24960 + axMemorySize;
    }
    if (bufferBytes) {
        *bufferBytes = 74752;
    }
    // Without a heap block the free count means nothing, so the use is reported as 0.
    if (heapUsed) {
        *heapUsed = sampleHeapPtr ? kSampleHeapSize - sampleHeap.mFreeBytes : 0;
    }
    if (heapSize) {
        *heapSize = kSampleHeapSize;
    }
}

void CWiiSoundDevice::renderDebug(CDisplayList* list) {
    const int x = kSafeAreaBorderX;
    int y = kSafeAreaBorderY;
    // Row height falls back to 16 when no debug font is loaded.
    const int line = gDebugFont ? gDebugFont->lineHeight : 16;
    const unsigned white = 0xFFFFFFFFu, heading = 0xFF2040F0u, flags = 0xFF000000u;
    int voicesUsed = 0, samplesUsed = 0;
    for (CWiiVoice& v : voices) {
        voicesUsed += v.mVpb ? 1 : 0;
    }
    for (CWiiSampleBuffer& b : samples) {
        samplesUsed += b.mData ? 1 : 0;
    }
    renderText(list, x, y, gDebugFont, heading, flags, "Device");
    y += line;
    renderText(list, x, y, gDebugFont, white, flags, "Allocated voices");
    renderText(list, x + 300, y, gDebugFont, white, flags, "%d (of %d)", voicesUsed, kMaxVoices);
    y += line;
    renderText(list, x, y, gDebugFont, white, flags, "Allocated samples");
    renderText(list, x + 300, y, gDebugFont, white, flags, "%d (of %d)", samplesUsed, kMaxSamples);
    y += line;
    renderText(list, x, y, gDebugFont, heading, flags, "DSP");
    y += line;
    const uint32_t maxCycles = AXGetMaxDspCycles();
    const uint32_t cycles = AXGetDspCycles();
    renderText(list, x, y, gDebugFont, white, flags, "Max Cycles");
    renderText(list, x + 300, y, gDebugFont, white, flags, "%d", int(maxCycles));
    y += line;
    renderText(list, x, y, gDebugFont, white, flags, "Cycles");
    // The number changes colour once the current load is above the DSP's limit.
    renderText(list, x + 300, y, gDebugFont, cycles > maxCycles ? 0xFFF02020u : white, flags, "%d", int(cycles));
    y += line;
    renderText(list, x, y, gDebugFont, white, flags, "Exceeded Last");
    renderText(list, x + 300, y, gDebugFont, white, flags, "%d", int(lastExceedCycles));
    y += line;
    renderText(list, x, y, gDebugFont, white, flags, "Exceeded Max");
    renderText(list, x + 300, y, gDebugFont, white, flags, "%d", int(maxExceedCycles));
}

// AX calls this once per audio frame from its interrupt, so it must stay short and must not block.
void CWiiSoundDevice::audioFrameCallback() {
    ProfileScope profile(theAudioFrameTag);
    AXARTServiceSounds();
    MIXUpdateSettings();
}

// Keeps the latest overrun and the largest: 500 followed by 300 leaves 300 as the last and 500 as
// the maximum.
void CWiiSoundDevice::exceedCallback(uint32_t cycles) {
    lastExceedCycles = cycles;
    if (cycles > maxExceedCycles) {
        maxExceedCycles = cycles;
    }
}
