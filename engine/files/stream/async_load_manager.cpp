// The asynchronous load manager (see async_load_manager.h).
#include "engine/files/stream/async_load_manager.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/codec.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <climits>
#include <cstdint>
#include <cstring>

static ProfileTag profileTag_CAsyncLoadManager_process("CAsyncLoadManager_process");
static ProfileTag profileTag_CAsyncLoadManager_processActiveRequest("CAsyncLoadManager_processActiveRequest");
static ProfileTag profileTag_CAsyncLoadManager_beginActiveRequest("CAsyncLoadManager_beginActiveRequest");

namespace {

CAsyncLoadManager theAsyncLoadManager;

// One 32-byte aligned block split into a 128-byte buffer per slot, for disc reads that are too
// small, or too close to the end of the caller's buffer, to land there.
alignas(32) unsigned char bigTmpBuf[kAsyncLoadTmpBufSize * kAsyncLoadActiveSlots];

unsigned char* tmpBuf(int slot) {
    return bigTmpBuf + slot * kAsyncLoadTmpBufSize;
}

constexpr int kDiscBlock = 32;

int alignDown(int value) {
    return value & ~(kDiscBlock - 1);
}
int alignUp(int value) {
    return int((int64_t(value) + kDiscBlock - 1) & ~int64_t(kDiscBlock - 1));
}

// Requests live in the queue's storage, which the container moves as bytes; the queue moves
// them the same way, so no string is copied.
void swapRequests(SAsyncLoadRequest& a, SAsyncLoadRequest& b) {
    alignas(SAsyncLoadRequest) unsigned char tmp[sizeof(SAsyncLoadRequest)];
    std::memcpy(tmp, static_cast<void*>(&a), sizeof(tmp));
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(tmp));
    std::memcpy(static_cast<void*>(&b), tmp, sizeof(tmp));
}

bool lookUp(const String& name, SFileInfo& info) {
    info = SFileInfo();
    info.setName(nullptr, name);
    return getFileInfo(&info);
}

} // namespace

CAsyncLoadManager* gAsyncLoadManager = &theAsyncLoadManager;

SActiveLoadRequest::SActiveLoadRequest() {
    mFileName = FastString();
}

SActiveLoadRequest::~SActiveLoadRequest() {
    mFileName.empty();
}

CAsyncLoadManager::CAsyncLoadManager() = default;

CAsyncLoadManager::~CAsyncLoadManager() {
    kill();
}

// ---- The queue ------------------------------------------------------------------------------

int CAsyncLoadManager::siftUp(int index) {
    while (index > 0) {
        int parent = (index - 1) / 2;
        if (mPending[parent].mPriority >= mPending[index].mPriority) {
            break;
        }
        swapRequests(mPending[parent], mPending[index]);
        index = parent;
    }
    return index;
}

int CAsyncLoadManager::bubbleDown(int index) {
    int count = mPending.mCount;
    for (;;) {
        int child = 2 * index + 1;
        if (child >= count) {
            break;
        }
        if (child + 1 < count && mPending[child + 1].mPriority > mPending[child].mPriority) {
            ++child;
        }
        if (mPending[index].mPriority >= mPending[child].mPriority) {
            break;
        }
        swapRequests(mPending[index], mPending[child]);
        index = child;
    }
    return index;
}

void CAsyncLoadManager::insert(const SAsyncLoadRequest& request) {
    int index = mPending.add(request);
    if (mPending[index].mPriority > kAsyncLoadPriorityMax) {
        mPending[index].mPriority = kAsyncLoadPriorityMax;
    }
    siftUp(index);
}

void CAsyncLoadManager::popRoot() {
    int count = mPending.mCount;
    if (count <= 1) {
        mPending.freeMemory();
        return;
    }
    swapRequests(mPending[0], mPending[count - 1]);
    mPending.n(count - 1);
    bubbleDown(0);
    if (mPending.mCount * 2 < mPending.mAllocated && mPending.mAllocated >= 33) {
        mPending.allocate(mPending.mCount);
    }
}

int CAsyncLoadManager::findPending(int handle) const {
    for (int i = 0; i < mPending.mCount; ++i) {
        if (mPending[i].mHandle == handle) {
            return i;
        }
    }
    return -1;
}

void CAsyncLoadManager::removePending(int index) {
    // The one priority no request can hold carries it to the root, where popping is cheap.
    mPending[index].mPriority = INT_MAX;
    if (siftUp(index) != 0) {
        GTFO("Apparently 0x7fffffff isn't the largest signed integer around.");
    }
    popRoot();
}

int CAsyncLoadManager::request(const SAsyncLoadRequest& request) {
    if (mPending.mCount >= kAsyncLoadMaxPending) {
        return 0;
    }
    if (request.mFileName.isEmpty()) {
        debugPrintf("[CAsyncLoadManager::request] Invalid fileName %s\n", static_cast<const char*>(request.mFileName));
        return 0;
    }
    if (!request.mBuffer) {
        debugPrintf("[CAsyncLoadManager::request] NULL buffer, fileName %s\n",
                    static_cast<const char*>(request.mFileName));
        return 0;
    }
    if (request.mLength < 1) {
        debugPrintf("[CAsyncLoadManager::request] Invalid length %d, fileName %s\n", request.mLength,
                    static_cast<const char*>(request.mFileName));
        return 0;
    }
    int handle = mNextHandle;
    mNextHandle = mNextHandle == INT_MAX ? 1 : mNextHandle + 1;
    SAsyncLoadRequest queued = request;
    queued.mHandle = handle;
    insert(queued);
    return handle;
}

int CAsyncLoadManager::cancel(int handle) {
    if (cancelPending(handle)) {
        return 1;
    }
    for (int slot = 0; slot < kAsyncLoadActiveSlots; ++slot) {
        SActiveLoadRequest& active = mActive[slot];
        if (handle != 0 && active.mHandle == handle && !active.mFileName.isEmpty()) {
            active.mCallback = nullptr;
            // Nothing is decoded for a cancelled request any more, so its decoder goes back to
            // the code heap now rather than when the slot's read runs out: a level that stops
            // its streams as it unloads must not hold the pool the next one's streams start in.
            releaseCodec(slot);
            return -1;
        }
    }
    return 0;
}

int CAsyncLoadManager::cancelPending(int handle) {
    int index = findPending(handle);
    if (index < 0) {
        return 0;
    }
    removePending(index);
    return 1;
}

void CAsyncLoadManager::increasePriority(int handle, int amount, bool absolute) {
    int index = findPending(handle);
    if (index < 0) {
        return;
    }
    int old = mPending[index].mPriority;
    int64_t wanted = absolute ? int64_t(amount) : int64_t(old) + amount;
    if (wanted > kAsyncLoadPriorityMax) {
        wanted = kAsyncLoadPriorityMax;
    } else if (wanted < INT_MIN) {
        wanted = INT_MIN;
    }
    int priority = int(wanted);
    mPending[index].mPriority = priority;
    if (priority > old) {
        index = siftUp(index);
    } else if (priority < old) {
        index = bubbleDown(index);
    }
    if (mPending[index].mPriority != priority) {
        GTFO("Hell froze.");
    }
}

// ---- Serving the slots -----------------------------------------------------------------------

void CAsyncLoadManager::process() {
    profileBegin(profileTag_CAsyncLoadManager_process);
    // The manager's own lookups are what play is allowed to do.
    bool savedShouldNotHitTheDisk = gShouldNotHitTheDisk;
    gShouldNotHitTheDisk = false;
    if (!mBusy) {
        mBusy = true;
        int slot = mNextSlot;
        if (processActiveRequest(slot)) {
            beginActiveRequest(slot);
        }
        mBusy = false;
        mNextSlot = (slot + 1) % kAsyncLoadActiveSlots;
    }
    gShouldNotHitTheDisk = savedShouldNotHitTheDisk;
    profileEnd(profileTag_CAsyncLoadManager_process);
}

void CAsyncLoadManager::releaseSlot(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    if (active.mReadHandle) {
        asyncLoadClose(active.mReadHandle);
    }
    releaseCodec(slot);
    active.mFileName.empty();
    active.mCallback = nullptr;
    active.mHandle = 0;
    active.mReadHandle = 0;
    active.mInputCount = 0;
    active.mInput = nullptr;
    active.mInputPosition = 0;
    active.mOutputPosition = 0;
    active.mStoredSize = 0;
    active.mCodecEnding = false;
}

void CAsyncLoadManager::complete(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    releaseCodec(slot);
    if (active.mCallback) {
        active.mCallback(&active);
    }
    releaseSlot(slot);
}

bool CAsyncLoadManager::beginActiveRequest(int slot) {
    if (mPending.mCount == 0) {
        return false;
    }
    profileBegin(profileTag_CAsyncLoadManager_beginActiveRequest);
    SActiveLoadRequest& active = mActive[slot];
    static_cast<SAsyncLoadRequest&>(active) = mPending[0];
    SFileInfo info;
    if (!lookUp(active.mFileName, info)) {
        GTFO("Couldn't get file info for %s", static_cast<const char*>(active.mFileName));
    }
    // A range outside the file would be refused by the drive for ever and hold up the queue.
    if (active.mOffset < 0 || int64_t(active.mOffset) + active.mLength > info.unpackedSize) {
        GTFO("Async load of %s wants %d bytes from %d of %d", static_cast<const char*>(active.mFileName),
             active.mLength, active.mOffset, info.unpackedSize);
    }
    active.mStoredSize = info.size;
    active.mInputCount = 0;
    active.mOutputPosition = 0;

    SInputRead read;
    bool ready = info.compression == eCompressionNone ? beginStored(slot, read) : beginCompressed(slot, info, read);
    if (ready) {
        ready = startRead(slot, info, read);
        if (!ready) {
            debugPrintf("Failed to start asynchronous load!\n");
        }
    }
    if (!ready) {
        // The request stays at the root and is tried again on a later turn.
        releaseSlot(slot);
    } else {
        popRoot();
    }
    profileEnd(profileTag_CAsyncLoadManager_beginActiveRequest);
    return ready;
}

bool CAsyncLoadManager::startRead(int slot, const SFileInfo& info, const SInputRead& read) {
    SActiveLoadRequest& active = mActive[slot];
    active.mReadHandle = asyncLoadBegin(info, read.start, read.length, read.dest);
    if (!active.mReadHandle) {
        active.mInput = nullptr;
        active.mInputCount = 0;
        return false;
    }
    // The bytes before the input position only made the read start on a disc block.
    active.mInput = read.dest + read.lead;
    active.mInputCount = read.length - read.lead;
    return true;
}

bool CAsyncLoadManager::beginStored(int slot, SInputRead& read) {
    SActiveLoadRequest& active = mActive[slot];
    active.mInputPosition = alignDown(active.mOffset);
    read.start = active.mInputPosition;
    read.lead = 0;
    read.length = alignDown(active.mLength);
    read.dest = static_cast<unsigned char*>(active.mBuffer);
    if (read.length <= kAsyncLoadTmpBufSize) {
        read.dest = tmpBuf(slot);
        int span = alignUp(active.mOffset + active.mLength) - active.mInputPosition;
        if (span <= kAsyncLoadTmpBufSize) {
            read.length = span;
        }
    }
    return true;
}

bool CAsyncLoadManager::processActiveRequest(int slot) {
    profileBegin(profileTag_CAsyncLoadManager_processActiveRequest);
    SActiveLoadRequest& active = mActive[slot];
    bool free = false;
    if (active.mReadHandle) {
        int status = asyncLoadGetStatus(active.mReadHandle);
        switch (status) {
        case eAsyncLoadReading:
        case eAsyncLoadInProgress:
            break;
        case eAsyncLoadFinished:
            asyncLoadClose(active.mReadHandle);
            active.mReadHandle = 0;
            if (!active.mCallback) {
                releaseSlot(slot);
                free = true;
            } else if (!active.mCodec) {
                free = finishStoredRead(slot);
            }
            // Compressed input is decoded on the slot's next turn.
            break;
        case eAsyncLoadFailed:
            debugPrintf("!!WARNING!! Asynchronous load error on %s (%d bytes from %d)\n",
                        static_cast<const char*>(active.mFileName), active.mLength, active.mOffset);
            asyncLoadClose(active.mReadHandle);
            active.mReadHandle = 0;
            // Tried again from the start through the queue, under the handle its owner knows.
            if (active.mCallback) {
                insert(active);
            }
            releaseSlot(slot);
            free = true;
            break;
        case eAsyncLoadFree:
            GTFO("Why is the async load we requested inactive? That makes no sense.");
        default:
            GTFO("Invalid async IO status %d", status);
        }
    } else if (active.mFileName.isEmpty()) {
        free = true;
    } else if (!active.mCallback) {
        releaseSlot(slot);
        free = true;
    } else if (active.mCodec) {
        free = decodeStep(slot);
    } else {
        // A stored request whose last read could not start: ask again.
        free = readStoredRest(slot);
    }
    profileEnd(profileTag_CAsyncLoadManager_processActiveRequest);
    return free;
}

bool CAsyncLoadManager::finishStoredRead(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    int skip = active.mOffset + active.mOutputPosition - active.mInputPosition;
    if (skip < 0 || skip >= active.mInputCount) {
        GTFO("Tried to skip our entire buffer for alignment issues? Should be impossible.");
    }
    int count = active.mInputCount - skip;
    if (count > active.mLength - active.mOutputPosition) {
        count = active.mLength - active.mOutputPosition;
    }
    // The first read may have landed at the start of the caller's buffer itself: a block move.
    std::memmove(static_cast<unsigned char*>(active.mBuffer) + active.mOutputPosition, active.mInput + skip,
                 size_t(count));
    active.mInputPosition += active.mInputCount;
    active.mOutputPosition += count;
    active.mInputCount = 0;
    if (active.mOutputPosition < active.mLength) {
        return readStoredRest(slot);
    }
    complete(slot);
    return true;
}

bool CAsyncLoadManager::readStoredRest(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    int readLength = alignUp(active.mLength - active.mOutputPosition);
    if (readLength > kAsyncLoadTmpBufSize) {
        GTFO("That's unpossible!");
    }
    SFileInfo info;
    if (!lookUp(active.mFileName, info)) {
        GTFO("Couldn't get file info for %s", static_cast<const char*>(active.mFileName));
    }
    if (!startRead(slot, info, SInputRead{tmpBuf(slot), active.mInputPosition, readLength, 0})) {
        debugPrintf("Failed to start asynchronous load!\n");
    }
    return false;
}

// ---- Compressed files ------------------------------------------------------------------------
//
// A compressed file is decoded in place: its stored bytes are read into the back of the
// caller's buffer (or into the slot's small buffer) and decoded into the front, so no second
// full-size buffer exists. Output never reaches the input still unconsumed, and no read goes past
// the file's stored bytes (an archive member's neighbours are not input).

bool CAsyncLoadManager::beginCompressed(int slot, const SFileInfo& info, SInputRead& read) {
    SActiveLoadRequest& active = mActive[slot];
    active.mCodec = getCompressor(info.compression, false);
    if (!active.mCodec) {
        debugPrintf("[CAsyncLoadManager::beginActiveRequest] Out of memory allocating decompressor type %d for "
                    "request %d",
                    int(info.compression), slot);
        return false;
    }
    active.mCodec->start();
    active.mCodecEnding = false;
    active.mInputPosition = 0;
    active.mOutputPosition = 0;
    planCompressedRead(slot, read);
    return true;
}

int CAsyncLoadManager::producedBytes(int slot) const {
    const SActiveLoadRequest& active = mActive[slot];
    return active.mOutputPosition > active.mOffset ? active.mOutputPosition - active.mOffset : 0;
}

bool CAsyncLoadManager::inputInCallerBuffer(int slot) const {
    const SActiveLoadRequest& active = mActive[slot];
    auto* buffer = static_cast<unsigned char*>(active.mBuffer);
    return active.mInput && active.mInput >= buffer && active.mInput <= buffer + active.mLength;
}

void CAsyncLoadManager::planCompressedRead(int slot, SInputRead& read) {
    SActiveLoadRequest& active = mActive[slot];
    const int wantedOutput = active.mOffset + active.mLength - active.mOutputPosition;
    read.start = alignDown(active.mInputPosition);
    read.lead = active.mInputPosition - read.start;
    int length = alignUp(wantedOutput) + read.lead;
    if (length > active.mStoredSize - read.start) {
        length = active.mStoredSize - read.start;
    }
    // The back of the caller's buffer from the first block boundary after the output so far.
    const int tail = active.mLength - alignUp(producedBytes(slot));
    if (length > tail) {
        length = tail;
    }
    if (length < kAsyncLoadTmpBufSize + 32) {
        read.dest = tmpBuf(slot);
        length = active.mStoredSize - read.start;
        if (length > kAsyncLoadTmpBufSize) {
            length = kAsyncLoadTmpBufSize;
        }
    } else {
        read.dest = static_cast<unsigned char*>(active.mBuffer) + alignDown(active.mLength - length);
    }
    read.length = length;
}

void CAsyncLoadManager::consumeInput(int slot, int consumed) {
    SActiveLoadRequest& active = mActive[slot];
    active.mInput += consumed;
    active.mInputCount -= consumed;
    active.mInputPosition += consumed;
}

// Where the output may go: from the end of the output so far up to the unconsumed input (or the
// end of the buffer). Frees room by moving the input when there is none.
unsigned char* CAsyncLoadManager::outputLimit(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    auto* buffer = static_cast<unsigned char*>(active.mBuffer);
    unsigned char* out = buffer + producedBytes(slot);
    if (inputInCallerBuffer(slot) && active.mInputCount <= kAsyncLoadTmpBufSize) {
        std::memmove(tmpBuf(slot), active.mInput, size_t(active.mInputCount));
        active.mInput = tmpBuf(slot);
    }
    if (!inputInCallerBuffer(slot)) {
        return buffer + active.mLength;
    }
    if (active.mInput > out) {
        return active.mInput;
    }
    // No room: keep the first three quarters of the input (the input position counts consumed
    // bytes only, so the rest is read again later), as far back as the buffer goes.
    int keep = active.mInputCount * 3 / 4;
    if (keep > kAsyncLoadTmpBufSize) {
        unsigned char* to = buffer + active.mLength - keep;
        std::memmove(to, active.mInput, size_t(keep));
        active.mInput = to;
        active.mInputCount = keep;
        return to;
    }
    std::memmove(tmpBuf(slot), active.mInput, size_t(kAsyncLoadTmpBufSize));
    active.mInput = tmpBuf(slot);
    active.mInputCount = kAsyncLoadTmpBufSize;
    return buffer + active.mLength;
}

// Feeds the input to the codec: output before the wanted range is decoded and thrown away, the
// rest lands in the caller's buffer. Answers the output produced; needsInput is set when the codec
// has used what it can of the input (it may leave a few bytes it cannot use yet: they are read
// again with the next input, since the input position counts consumed bytes only).
int CAsyncLoadManager::feedCodec(int slot, int budget, bool& needsInput) {
    SActiveLoadRequest& active = mActive[slot];
    int produced;
    if (active.mOutputPosition < active.mOffset) {
        int count = active.mOffset - active.mOutputPosition;
        if (count > budget) {
            count = budget;
        }
        CInStreamMemory in(active.mInput ? active.mInput : tmpBuf(slot), active.mInputCount);
        produced = active.mCodec->skipData(in, count, false);
        if (produced < 0) {
            GTFO("Decompression error in asynchronous load manager");
        }
        needsInput = produced < count;
        consumeInput(slot, in.tell());
    } else {
        auto* buffer = static_cast<unsigned char*>(active.mBuffer);
        unsigned char* out = buffer + producedBytes(slot);
        unsigned char* limit = outputLimit(slot);
        if (limit <= out) {
            GTFO("No output space, even when using the temp buffer!");
        }
        if (limit - out > budget) {
            limit = out + budget;
        }
        CInStreamMemory in(active.mInput ? active.mInput : tmpBuf(slot), active.mInputCount);
        unsigned char* end = out;
        int result = active.mCodec->convertDataToMemory(in, end, limit);
        if (result == kCodecFailed) {
            GTFO("Decompression error in asynchronous load manager");
        }
        produced = int(end - out);
        needsInput = result == kCodecDone;
        consumeInput(slot, in.tell());
    }
    active.mOutputPosition += produced;
    return produced;
}

// With every stored byte consumed, flushes what the codec still holds. The input is gone, so
// the caller's buffer beyond the output is free (before the wanted range it serves as scratch).
int CAsyncLoadManager::endCodec(int slot, int budget) {
    SActiveLoadRequest& active = mActive[slot];
    auto* buffer = static_cast<unsigned char*>(active.mBuffer);
    unsigned char* out = buffer + producedBytes(slot);
    unsigned char* limit = buffer + active.mLength;
    if (active.mOutputPosition < active.mOffset && active.mOffset - active.mOutputPosition < limit - out) {
        limit = out + (active.mOffset - active.mOutputPosition);
    }
    if (limit - out > budget) {
        limit = out + budget;
    }
    if (limit <= out) {
        GTFO("Don't have enough output space, even with all input gone!");
    }
    unsigned char* end = out;
    int result = active.mCodec->endToMemory(end, limit);
    if (result == kCodecFailed) {
        GTFO("Decompression error in asynchronous load manager");
    }
    active.mOutputPosition += int(end - out);
    if (result == kCodecDone && active.mOutputPosition < active.mOffset + active.mLength) {
        GTFO("Out of physical file input without reaching desired output length.");
    }
    return int(end - out);
}

// One turn of decoding, at most kAsyncDecodeStep bytes of output (skipped output included), so
// that no frame stalls. True when the request is complete and the slot free.
bool CAsyncLoadManager::decodeStep(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    const int wantedEnd = active.mOffset + active.mLength;
    int budget = kAsyncDecodeStep;
    while (active.mOutputPosition < wantedEnd && budget > 0) {
        if (active.mCodecEnding) {
            budget -= endCodec(slot, budget);
            continue;
        }
        const bool lastInput = active.mInputPosition + active.mInputCount >= active.mStoredSize;
        if (active.mInputCount == 0 && !lastInput) {
            break;
        }
        bool needsInput = false;
        budget -= feedCodec(slot, budget, needsInput);
        if (needsInput) {
            if (lastInput) {
                // The codec has had every stored byte (what it left is padding): flush it.
                active.mCodecEnding = true;
            } else {
                active.mInput = nullptr;
                active.mInputCount = 0;
            }
        }
    }
    if (active.mOutputPosition >= wantedEnd) {
        complete(slot);
        return true;
    }
    if (active.mInputCount == 0 && active.mInputPosition < active.mStoredSize && !active.mCodecEnding) {
        requestCompressedInput(slot);
    }
    return false;
}

void CAsyncLoadManager::requestCompressedInput(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    SFileInfo info;
    if (!lookUp(active.mFileName, info)) {
        GTFO("Couldn't get file info for %s", static_cast<const char*>(active.mFileName));
    }
    SInputRead read;
    planCompressedRead(slot, read);
    if (!startRead(slot, info, read)) {
        debugPrintf("Async load manager failed call to asyncLoadBegin");
    }
}

void CAsyncLoadManager::releaseCodec(int slot) {
    if (mActive[slot].mCodec) {
        ::releaseCodec(mActive[slot].mCodec);
        mActive[slot].mCodec = nullptr;
    }
}

void CAsyncLoadManager::kill() {
    for (int slot = 0; slot < kAsyncLoadActiveSlots; ++slot) {
        releaseSlot(slot);
    }
    mPending.freeMemory();
}

// ---- Checks ---------------------------------------------------------------------------------

namespace {
// In place decoding keeps the unconsumed input behind the output in the caller's buffer, or in
// the slot's own small buffer.
bool compressedInputInBounds(const SActiveLoadRequest& active) {
    auto* buffer = static_cast<unsigned char*>(active.mBuffer);
    const unsigned char* end = active.mInput + active.mInputCount;
    int produced = active.mOutputPosition > active.mOffset ? active.mOutputPosition - active.mOffset : 0;
    if (active.mInput >= buffer && active.mInput <= buffer + active.mLength) {
        return active.mInput >= buffer + produced && end <= buffer + active.mLength;
    }
    return active.mInput >= bigTmpBuf && end <= bigTmpBuf + sizeof(bigTmpBuf);
}
} // namespace

bool CAsyncLoadManager::validate(const char** problem) const {
    const char* broken = nullptr;
    for (int i = 0; i < mPending.mCount && !broken; ++i) {
        const SAsyncLoadRequest& r = mPending[i];
        if (i > 0 && mPending[(i - 1) / 2].mPriority < r.mPriority) {
            broken = "a request outranks its parent";
        } else if (r.mPriority > kAsyncLoadPriorityMax) {
            broken = "a priority above the maximum";
        } else if (r.mHandle < 1) {
            broken = "a pending request without a handle";
        } else if (r.mFileName.isEmpty() || !r.mBuffer || r.mLength < 1) {
            broken = "a pending request that should have been refused";
        }
        for (int j = i + 1; j < mPending.mCount && !broken; ++j) {
            if (mPending[j].mHandle == r.mHandle) {
                broken = "two pending requests share a handle";
            }
        }
    }
    if (mPending.mCount > mPending.mAllocated) {
        broken = "more requests than storage";
    }
    for (const SActiveLoadRequest& active : mActive) {
        if (broken) {
            break;
        }
        if (active.mFileName.isEmpty() && (active.mReadHandle || active.mCodec)) {
            broken = "a free slot holds a read or a codec";
        } else if (active.mOutputPosition < 0 || (!active.mFileName.isEmpty() && !active.mCodec && active.mCallback &&
                                                  active.mOutputPosition > active.mLength)) {
            // (A cancelled compressed request has given its codec back: its output position still
            // counts from the content's start.)
            broken = "a slot produced more than was wanted";
        } else if (active.mCodec && active.mInputCount > 0 && !compressedInputInBounds(active)) {
            broken = "compressed input outside its buffers or under the output";
        }
    }
    if (mNextSlot < 0 || mNextSlot >= kAsyncLoadActiveSlots) {
        broken = "the next slot is out of range";
    }
    if (problem) {
        *problem = broken;
    }
    return broken == nullptr;
}
