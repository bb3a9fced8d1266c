// The asynchronous load manager (see async_load_manager.h).
#include "engine/files/async_load_manager.h"

#include "engine/files/codec.h"
#include "engine/files/file_info.h"
#include "engine/files/stream_file.h"
#include "engine/runtime/async_disc.h"
#include "engine/runtime/debug_print.h"
#include "engine/runtime/fatal.h"
#include "engine/runtime/profile.h"

#include <climits>
#include <cstdint>
#include <cstring>

// Serves file loads in small steps: accepted requests wait in a max-heap ordered by priority, and
// each turn of process advances one slot, round robin. The slot polls its disc read, copies what
// arrived into the caller's buffer, reads a short tail if bytes are still owed, then calls back
// and is free for the request at the heap's root. An empty file name marks a free slot, and a null
// callback marks a load whose result is dropped. Nothing moves unless process is called again and
// again.
static ProfileTag profileTag_CAsyncLoadManager_process("CAsyncLoadManager_process");
static ProfileTag profileTag_CAsyncLoadManager_processActiveRequest("CAsyncLoadManager_processActiveRequest");
static ProfileTag profileTag_CAsyncLoadManager_beginActiveRequest("CAsyncLoadManager_beginActiveRequest");

namespace {

CAsyncLoadManager theAsyncLoadManager;

// One 32-byte aligned block split into a 128-byte buffer per slot, for disc reads that are too
// small, or too close to the end of the caller's buffer, to land there.
alignas(32) unsigned char bigTmpBuf[kAsyncLoadTmpBufSize * kAsyncLoadActiveSlots];

// The buffers start at multiples of 128 from an aligned block, so each keeps the 32-byte
// alignment, and slots with reads in flight together never share one.
unsigned char* tmpBuf(int slot) {
    return bigTmpBuf + slot * kAsyncLoadTmpBufSize;
}

constexpr int kDiscBlock = 32;

// Clears the low five bits: 100 becomes 96, and 96 stays 96.
int alignDown(int value) {
    return value & ~(kDiscBlock - 1);
}
// Rounds 33 up to 64 and leaves 64 alone. The sum is made in 64 bits because adding 31 to a value
// near INT_MAX would overflow an int.
int alignUp(int value) {
    return int((int64_t(value) + kDiscBlock - 1) & ~int64_t(kDiscBlock - 1));
}

// Requests live in the queue's storage, which the container moves as bytes; the queue moves
// them the same way, so no string is copied.
void swapRequests(SAsyncLoadRequest& a, SAsyncLoadRequest& b) {
    // Raw bytes, not a request object: no constructor or destructor runs on the temporary, so each
    // string still has exactly one owner after the swap.
    alignas(SAsyncLoadRequest) unsigned char tmp[sizeof(SAsyncLoadRequest)];
    std::memcpy(tmp, static_cast<void*>(&a), sizeof(tmp));
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(tmp));
    std::memcpy(static_cast<void*>(&b), tmp, sizeof(tmp));
}

// Resets info first, so no field of an earlier lookup survives into this one.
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

// Moves a request away from the root while a child outranks it, and returns its final index.
int CAsyncLoadManager::bubbleDown(int index) {
    int count = mPending.mCount;
    for (;;) {
        int child = 2 * index + 1;
        if (child >= count) {
            break;
        }
        // The larger child must be the one that rises. With priorities 1, 5, 9 the root swaps with
        // 9; swapping with 5 would leave 5 above 9.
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
    // Capping before the sift keeps INT_MAX out of the queue, which removePending relies on to
    // beat every other request.
    if (mPending[index].mPriority > kAsyncLoadPriorityMax) {
        mPending[index].mPriority = kAsyncLoadPriorityMax;
    }
    siftUp(index);
}

// Requests of equal priority do not leave in order of arrival. With A, B, C all at 5, popping A
// puts C at the root, and B does not outrank it, so C is served before B.
void CAsyncLoadManager::popRoot() {
    int count = mPending.mCount;
    if (count <= 1) {
        mPending.freeMemory();
        return;
    }
    swapRequests(mPending[0], mPending[count - 1]);
    mPending.n(count - 1);
    bubbleDown(0);
    // Gives storage back once less than half is used, but leaves blocks of 32 or fewer alone so
    // that a short queue does not reallocate all the time.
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

// Returns the handle for cancel and increasePriority, or 0 when the request is refused. The
// caller's request is copied and any handle already in it is replaced.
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
    // Wraps to 1, not 0, because 0 is the refusal value and also the handle of a released slot.
    mNextHandle = mNextHandle == INT_MAX ? 1 : mNextHandle + 1;
    SAsyncLoadRequest queued = request;
    queued.mHandle = handle;
    insert(queued);
    return handle;
}

// Returns 1 when the request was still waiting and is gone, -1 when a slot already holds it, 0
// when the handle is unknown.
int CAsyncLoadManager::cancel(int handle) {
    if (cancelPending(handle)) {
        return 1;
    }
    for (SActiveLoadRequest& active : mActive) {
        if (handle != 0 && active.mHandle == handle && !active.mFileName.isEmpty()) {
            // The disc read is not stopped here and may still be writing into the caller's buffer
            // after -1 is returned. The slot is released on one of its later turns, without
            // calling back.
            active.mCallback = nullptr;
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

// Affects waiting requests only; a handle already in a slot, or unknown, is ignored. With absolute
// set, amount is the new priority, otherwise it is added to the old one.
void CAsyncLoadManager::increasePriority(int handle, int amount, bool absolute) {
    int index = findPending(handle);
    if (index < 0) {
        return;
    }
    int old = mPending[index].mPriority;
    // 64-bit arithmetic lets the limits below catch an overflow: INT_MIN + 5 lowered by 10 ends at
    // INT_MIN rather than wrapping to a high priority.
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
    // The sift returned the index where this request now sits, so a different priority there means
    // the heap moves lost track of it.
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
    // A callback may call process again. The nested call then skips the slot work, so the slot
    // being completed is not handled twice.
    if (!mBusy) {
        mBusy = true;
        int slot = mNextSlot;
        // A slot that becomes free takes the next request in the same turn.
        if (processActiveRequest(slot)) {
            beginActiveRequest(slot);
        }
        mBusy = false;
        mNextSlot = (slot + 1) % kAsyncLoadActiveSlots;
    }
    gShouldNotHitTheDisk = savedShouldNotHitTheDisk;
    profileEnd(profileTag_CAsyncLoadManager_process);
}

// Returns the slot to the free state from any stage, without calling back. Each handle or pointer
// is cleared after its release, so a second call finds nothing left to give up.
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
}

void CAsyncLoadManager::complete(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    releaseCodec(slot);
    if (active.mCallback) {
        // The slot still holds the request during the call, with all wanted bytes in the buffer.
        // It is wiped right afterwards, so the receiver must copy any field it wants to keep. A
        // request made from here only joins the queue.
        active.mCallback(&active);
    }
    releaseSlot(slot);
}

// Starts the root request in a free slot and returns whether a read is under way. The root is
// popped only after the read has started, so a failed start loses nothing.
bool CAsyncLoadManager::beginActiveRequest(int slot) {
    if (mPending.mCount == 0) {
        return false;
    }
    profileBegin(profileTag_CAsyncLoadManager_beginActiveRequest);
    SActiveLoadRequest& active = mActive[slot];
    // Assigns only the request part; the slot's own progress fields are set separately below.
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

    unsigned char* dest = nullptr;
    int readLength = 0;
    bool ready =
        info.compression == 0 ? beginStored(slot, dest, readLength) : beginCompressed(slot, info, dest, readLength);
    if (ready) {
        active.mInput = dest;
        active.mInputCount = readLength;
        active.mReadHandle = asyncLoadBegin(info, alignDown(active.mInputPosition), readLength, dest);
        if (!active.mReadHandle) {
            debugPrintf("Failed to start asynchronous load!\n");
            ready = false;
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

// Plans the first read of an uncompressed file, which must start and end on 32-byte boundaries.
bool CAsyncLoadManager::beginStored(int slot, unsigned char*& dest, int& readLength) {
    SActiveLoadRequest& active = mActive[slot];
    active.mInputPosition = alignDown(active.mOffset);
    // Rounding down keeps a direct read inside the caller's buffer: 1000 wanted bytes give a read
    // of 992, and readStoredRest fetches the rest.
    readLength = alignDown(active.mLength);
    dest = static_cast<unsigned char*>(active.mBuffer);
    if (readLength <= kAsyncLoadTmpBufSize) {
        dest = tmpBuf(slot);
        // Tries to cover the whole range in one read: 50 bytes from offset 100 span 96 to 160, so
        // 64 bytes. This also replaces the 0 that lengths under 32 round down to.
        int span = alignUp(active.mOffset + active.mLength) - active.mInputPosition;
        // When the span does not fit, the shorter length stands and a second read follows: 128
        // bytes from offset 31 span 160, so 128 are read first and 97 of them are used.
        if (span <= kAsyncLoadTmpBufSize) {
            readLength = span;
        }
    }
    return true;
}

// Polls the slot's read without waiting and returns true when the slot can take a new request.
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
            // Cancelled while the read was running: the bytes are dropped rather than copied.
            if (!active.mCallback) {
                releaseSlot(slot);
                free = true;
            } else {
                free = finishStoredRead(slot);
            }
            break;
        case eAsyncLoadFailed:
            debugPrintf("!!WARNING!! Asynchronous load error on %s (%d bytes from %d)\n",
                        static_cast<const char*>(active.mFileName), active.mLength, active.mOffset);
            asyncLoadClose(active.mReadHandle);
            active.mReadHandle = 0;
            // Tried again from the start through the queue, under the handle its owner knows.
            if (active.mCallback) {
                // Must come before releaseSlot, which clears the name and handle being queued
                // again. It goes round the limit check in request, so a full queue does not refuse
                // the retry.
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
    } else {
        // A stored request whose last read could not start: ask again.
        free = readStoredRest(slot);
    }
    profileEnd(profileTag_CAsyncLoadManager_processActiveRequest);
    return free;
}

bool CAsyncLoadManager::finishStoredRead(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    // Bytes read ahead of the next wanted one. For 1000 bytes from offset 100 the first read
    // starts at 96, so 4 are skipped and 988 of 992 kept; the second starts at 1088, skips 0 and
    // keeps 12 of 32.
    int skip = active.mOffset + active.mOutputPosition - active.mInputPosition;
    // The first skip is at most 31 and a read has at least 32 bytes; later reads begin exactly
    // where the last one ended.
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

// Reads the tail into the slot's buffer, since a whole block could run past the end of the
// caller's. Returns false because the slot stays occupied either way.
bool CAsyncLoadManager::readStoredRest(int slot) {
    SActiveLoadRequest& active = mActive[slot];
    int readLength = alignUp(active.mLength - active.mOutputPosition);
    // At most 31 bytes are lost to rounding the length down and 31 to the skip, so the tail is 62
    // bytes at most and rounds up to 64.
    if (readLength > kAsyncLoadTmpBufSize) {
        GTFO("That's unpossible!");
    }
    SFileInfo info;
    if (!lookUp(active.mFileName, info)) {
        GTFO("Couldn't get file info for %s", static_cast<const char*>(active.mFileName));
    }
    active.mInput = tmpBuf(slot);
    active.mInputCount = readLength;
    active.mReadHandle = asyncLoadBegin(info, active.mInputPosition, readLength, active.mInput);
    // With no read handle and the positions unchanged, the slot's next turn comes back here and
    // asks for the same bytes.
    if (!active.mReadHandle) {
        debugPrintf("Failed to start asynchronous load!\n");
    }
    return false;
}

// ---- Compressed files ------------------------------------------------------------------------

bool CAsyncLoadManager::beginCompressed(int slot, const SFileInfo& info, unsigned char*&, int&) {
    // Decoding in the caller's buffer comes with compressed file lookups; until then no lookup
    // yields a compressed file, and one that did must not be delivered as raw bytes.
    GTFO("Async load of %s: compressed files (type %d) are not served yet",
         static_cast<const char*>(mActive[slot].mFileName), info.compression);
}

// Clearing the pointer lets complete release the codec before the callback and releaseSlot run
// over it again.
void CAsyncLoadManager::releaseCodec(int slot) {
    if (mActive[slot].mCodec) {
        ::releaseCodec(mActive[slot].mCodec);
        mActive[slot].mCodec = nullptr;
    }
}

// Drops running and waiting requests alike; no callback is made for any of them.
void CAsyncLoadManager::kill() {
    for (int slot = 0; slot < kAsyncLoadActiveSlots; ++slot) {
        releaseSlot(slot);
    }
    mPending.freeMemory();
}

// ---- Checks ---------------------------------------------------------------------------------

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
        // Compares each pair once; handles must be unique because findPending stops at the first
        // match.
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
        // releaseSlot clears name, read and codec together, so a nameless slot that still holds
        // one was not released properly.
        if (active.mFileName.isEmpty() && (active.mReadHandle || active.mCodec)) {
            broken = "a free slot holds a read or a codec";
        } else if (active.mOutputPosition < 0 ||
                   (!active.mFileName.isEmpty() && !active.mCodec && active.mOutputPosition > active.mLength)) {
            broken = "a slot produced more than was wanted";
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
