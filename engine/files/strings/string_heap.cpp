// The fast string heap and the low-level string operations over it (see string_heap.h).
#include "engine/files/strings/string_heap.h"

#include "engine/files/strings/kstring.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/memory/address_word.h"
#include "engine/runtime/memory/heap.h"
#include "engine/runtime/memory/remote_heap.h"
#include "platform/os/os.h"

#include <cstdint>
#include <new>

// Stops of the strings report the source name "kvstring".
#define KVSTRING_GTFO(...) (gtfoSourceFile = "kvstring", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

alignas(8) char String::fastMemoryPool[String::kFastMemoryPoolSize];
char* const String::fastEmptyString = String::fastMemoryPool;
char String::dynamicEmptyString[1];

bool heapInitialized = false;
// Kept beside the heap's own bookkeeping so that a pointer can be told from the characters of a
// live block without walking the heap.
uint8_t gFastStringLiveBlocks[String::kFastMemoryPoolSize / kFastHeapAlignment / 8];

namespace {

// Zero-filled until first use, so strings made by other files' static initialisers find it
// ready whatever the order of initialisation.
struct SStringLock {
    bool mCreated;
    bool mHeld; // true while locked
    OSMutex mMutex;

    void lock() {
        if (!mCreated) {
            OSInitMutex(&mMutex);
            mCreated = true;
        }
        OSLockMutex(&mMutex);
        mHeld = true;
    }
    void unlock() {
        mHeld = false;
        OSUnlockMutex(&mMutex);
    }
};
SStringLock stringLock;

// Built in place on first use and never destroyed: strings in static objects are released
// after any ordinary static heap would already be gone.
alignas(CRemoteHeap) unsigned char ourFastHeapStorage[sizeof(CRemoteHeap)];
CRemoteHeap* ourFastHeap = nullptr;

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
