// The fast string heap and the low-level string operations over it (see string_heap.h).
#include "engine/ground/strings/string_heap.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/kstring.h"
#include "platform/os/os.h"
#include "platform/os/os_thread.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <sched.h>

// Stops of the strings report the source name "kvstring".
#define KVSTRING_GTFO(...) (gtfoSourceFile = "kvstring", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

alignas(8) char String::fastMemoryPool[String::kFastMemoryPoolSize];
char* const String::fastEmptyString = String::fastMemoryPool;
char String::dynamicEmptyString[1];

bool heapInitialized = false;
// Kept beside the heap's own bookkeeping so that a pointer can be told from the characters of a
// live block without walking the heap.
uint8_t gFastStringLiveBlocks[String::kFastMemoryPoolSize / kFastHeapAlignment / 8];
uint16_t gFastStringLengths[String::kFastMemoryPoolSize / kFastHeapAlignment];

namespace {

// The string lock. Strings are main-thread work, so the lock is biased to its owner, the first
// thread that takes it: while no other thread has ever taken it, the owner passes with no more
// than a depth count that other threads read, and no atomic instruction. The first time another
// thread takes it, that thread marks the lock shared, makes every thread pass a memory barrier
// (after which the owner either sees the mark or has published its depth), waits for the
// owner's depth to fall to zero, and from then on every thread uses the mutex, as without the
// bias. Without the host's barrier there is no bias. Zero-filled until first use, so strings
// made by other files' static initialisers find it ready whatever the order of initialisation.
thread_local bool tStringLockOwner = false;  // this thread owns the lock and it is biased
thread_local bool tStringLockJoined = false; // this thread may use the mutex: it is not the owner
                                             // and has done its handshake, or the lock is unbiased

struct SStringLock {
    bool mCreated;
    bool mHeld; // true while locked
    OSMutex mMutex;
    std::atomic<int> mClaim;      // 0 unclaimed, 1 being set up, 2 set up
    bool mBiased;                 // the owner may pass without the mutex
    std::atomic<bool> mShared;    // another thread has taken the lock: the bias is over
    std::atomic<int> mOwnerDepth; // the owner's passes without the mutex now open
    int mOwnerMutexDepth;         // the owner's nested takings of the mutex now open

    void lock() {
        if (tStringLockOwner) {
            const int depth = mOwnerDepth.load(std::memory_order_relaxed);
            if (mOwnerMutexDepth == 0) {
                mOwnerDepth.store(depth + 1, std::memory_order_relaxed);
                // Only the compiler must keep the order: another thread's barrier does the rest.
                std::atomic_signal_fence(std::memory_order_seq_cst);
                if (!mShared.load(std::memory_order_relaxed)) {
                    mHeld = true;
                    return;
                }
                mOwnerDepth.store(depth, std::memory_order_release);
            }
            ++mOwnerMutexDepth;
        } else if (!tStringLockJoined) {
            claimOrJoin();
            if (tStringLockOwner) {
                lock();
                return;
            }
        }
        OSLockMutex(&mMutex);
        mHeld = true;
    }
    void unlock() {
        mHeld = false;
        if (tStringLockOwner) {
            if (mOwnerMutexDepth == 0) {
                std::atomic_signal_fence(std::memory_order_seq_cst);
                mOwnerDepth.store(mOwnerDepth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
                return;
            }
            --mOwnerMutexDepth;
        }
        OSUnlockMutex(&mMutex);
    }

  private:
    // A thread's first taking: the first thread ever becomes the owner and sets the lock up;
    // any other waits for the set-up and ends the bias.
    __attribute__((noinline)) void claimOrJoin() {
        int expected = 0;
        if (mClaim.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            OSInitMutex(&mMutex);
            mCreated = true;
            mBiased = OSHostCanFenceThreads();
            tStringLockOwner = mBiased;
            tStringLockJoined = !mBiased;
            mClaim.store(2, std::memory_order_release);
            return;
        }
        while (mClaim.load(std::memory_order_acquire) != 2) {
            sched_yield();
        }
        if (mBiased) {
            mShared.store(true, std::memory_order_seq_cst);
            OSHostFenceThreads();
            while (mOwnerDepth.load(std::memory_order_acquire) != 0) {
                sched_yield();
            }
        }
        tStringLockJoined = true;
    }
};
SStringLock stringLock;

// Built in place on first use and never destroyed: strings in static objects are released
// after any ordinary static heap would already be gone.
alignas(CRemoteHeap) unsigned char ourFastHeapStorage[sizeof(CRemoteHeap)];
CRemoteHeap* ourFastHeap = nullptr;
// The heap finds its used blocks through this table instead of its address tree.
int16_t ourFastHeapIndex[(String::kFastMemoryPoolSize - 4 + kFastHeapAlignment - 1) / kFastHeapAlignment];

ProfileTag profileTag_String_allocFast("String_allocFast");
ProfileTag profileTag_String_allocDynamic("String_allocDynamic");
ProfileTag profileTag_String_freeFast("String_freeFast");
ProfileTag profileTag_String_freeDynamic("String_freeDynamic");
ProfileTag profileTag_String_empty("String_empty");

CRemoteHeap& fastHeap() {
    if (!ourFastHeap) {
        ourFastHeap = new (ourFastHeapStorage) CRemoteHeap();
    }
    return *ourFastHeap;
}

int32_t* countOf(char* p) {
    return reinterpret_cast<int32_t*>(p - 4);
}

inline void markBlock(const char* block, bool live) {
    const uintptr_t offset = uintptr_t(block) - uintptr_t(String::fastMemoryPool);
    if (offset >= uintptr_t(String::kFastMemoryPoolSize)) {
        return; // not a block of the pool: the heap ignores it too
    }
    const uint32_t i = uint32_t(offset) / kFastHeapAlignment;
    if (live) {
        gFastStringLengths[i] = 0; // not known until the writer records it
        gFastStringLiveBlocks[i >> 3] |= uint8_t(1u << (i & 7));
    } else {
        gFastStringLiveBlocks[i >> 3] &= uint8_t(~(1u << (i & 7)));
    }
}

} // namespace

const CRemoteHeap& getFastStringHeap() {
    return fastHeap();
}

int getFastRefCount(const char* p) {
    return *countOf(const_cast<char*>(p));
}

void String::initFastHeap() {
    if (heapInitialized) {
        return;
    }
    stringLock.lock();
    fastHeap().init(addressToWord(fastMemoryPool + 4), kFastMemoryPoolSize - 4, kFastHeapAlignment, kFastHeapMaxBlocks);
    fastHeap().indexUsedBlocks(ourFastHeapIndex);
    heapInitialized = true;
    stringLock.unlock();
}

char* String::allocFast(int len) {
    profileBegin(profileTag_String_allocFast);
    if (!heapInitialized) {
        initFastHeap();
    }
    if (len > kFastAllocWarningLength) {
        debugPrintf("**WARNING** Long fast string allocation (%d).  Suspect string is garbage\n", len);
    }
    // Sizes the pool can never hold (or that do not fit an int) fail like a full heap.
    int64_t blockSize = int64_t(len) + 5;
    uint32_t address = 0;
    if (len >= 0 && blockSize <= kFastMemoryPoolSize) {
        stringLock.lock();
        address = fastHeap().allocMemory(int(blockSize));
        stringLock.unlock();
    }
    if (address == 0) {
        KVSTRING_GTFO("Unable to allocate %d bytes.  String heap full",
                      int(blockSize > 0x7FFFFFFF ? 0x7FFFFFFF : blockSize));
    }
    char* block = wordToPointer<char>(address);
    *reinterpret_cast<int32_t*>(block) = 1;
    markBlock(block, true);
    profileEnd(profileTag_String_allocFast);
    return block + 4;
}

void String::addFastRef(char* p) {
    if (p != fastEmptyString) {
        ++*countOf(p);
    }
}

void String::decFastRef(char* p) {
    int32_t* count = countOf(p);
    if (*count >= 2) {
        --*count;
        return;
    }
    profileBegin(profileTag_String_freeFast);
    stringLock.lock();
    markBlock(reinterpret_cast<char*>(count), false);
    fastHeap().freeMemory(addressToWord(count));
    stringLock.unlock();
    profileEnd(profileTag_String_freeFast);
}

void String::decRef(char* p) {
    if (p == fastEmptyString || p == dynamicEmptyString) {
        return;
    }
    if (isFastPointer(p)) {
        decFastRef(p);
        return;
    }
    profileBegin(profileTag_String_freeDynamic);
    ourFree(p);
    profileEnd(profileTag_String_freeDynamic);
}

char* String::allocDynamic(int bytes) {
    profileBegin(profileTag_String_allocDynamic);
    char* p = bytes > 0 ? static_cast<char*>(ourMalloc(bytes)) : nullptr;
    profileEnd(profileTag_String_allocDynamic);
    if (!p) {
        KVSTRING_GTFO("String::allocDynamic - out of memory for %d bytes", bytes);
    }
    return p;
}

void String::empty() {
    if (mString == fastEmptyString || mString == dynamicEmptyString) {
        return;
    }
    profileBegin(profileTag_String_empty);
    bool fast = isFast();
    decRef(mString);
    mString = fast ? fastEmptyString : dynamicEmptyString;
    profileEnd(profileTag_String_empty);
}
