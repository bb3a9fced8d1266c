// Where script words may point (see kelvo_access.h), and the argument-block helpers of natives
// that read addresses from script words (see kelvo_native.h).
#include "engine/script/kelvo_access.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"

#include <atomic>
#include <cstddef>
#include <cstring>

uint8_t gKelvoInstructionStarts[KELVO_CODE_WORDS];

namespace {

// ---- Handed regions -------------------------------------------------------------------------
// Sorted by start. Regions may nest (an entry exported on its own inside an array a native
// returned whole), so each entry also keeps the greatest end of itself and all before it: a
// search walks back from the last start at or below the address only while that end reaches.
// The heap's free observer prunes them from any thread, so every use takes the lock; nothing
// here allocates.

struct SRegion {
    uint32_t start;
    uint32_t size; // 0: the size is unknown, only the start is handed
    int owner;     // program index, or -1
};

constexpr int kMaxRegions = 4096;
SRegion ourRegions[kMaxRegions];
uint64_t ourMaxEnd[kMaxRegions];
std::atomic<int> ourRegionCount{0};
std::atomic_flag ourRegionLock = ATOMIC_FLAG_INIT;
bool ourWarnedFull = false;

class CRegionLock {
  public:
    CRegionLock() {
        while (ourRegionLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~CRegionLock() { ourRegionLock.clear(std::memory_order_release); }
    CRegionLock(const CRegionLock&) = delete;
    CRegionLock& operator=(const CRegionLock&) = delete;
};

uint64_t endOf(const SRegion& r) {
    return uint64_t(r.start) + (r.size ? r.size : 1);
}

void rebuildMaxEnd(int from) {
    const int count = ourRegionCount.load(std::memory_order_relaxed);
    for (int i = from; i < count; ++i) {
        const uint64_t end = endOf(ourRegions[i]);
        ourMaxEnd[i] = (i > 0 && ourMaxEnd[i - 1] > end) ? ourMaxEnd[i - 1] : end;
    }
}

// Index of the last region starting at or below `word`, or -1. Under the lock.
int lastStartingAtOrBelow(uint32_t word) {
    int low = 0;
    int high = ourRegionCount.load(std::memory_order_relaxed);
    while (low < high) {
        const int mid = (low + high) / 2;
        if (ourRegions[mid].start <= word) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low - 1;
}

void insertRegion(uint32_t start, uint32_t size, int owner) {
    CRegionLock lock;
    const int count = ourRegionCount.load(std::memory_order_relaxed);
    if (count >= kMaxRegions) {
        if (!ourWarnedFull) {
            debugPrintf("Kelvo: too many handed regions; %08X is not handed to scripts\n", unsigned(start));
            ourWarnedFull = true;
        }
        return;
    }
    const int at = lastStartingAtOrBelow(start) + 1;
    std::memmove(&ourRegions[at + 1], &ourRegions[at], sizeof(SRegion) * size_t(count - at));
    ourRegions[at] = {start, size, owner};
    ourRegionCount.store(count + 1, std::memory_order_relaxed);
    rebuildMaxEnd(at);
}

// Removes the regions `drop` selects.
template <class F> void removeRegions(F drop) {
    const int count = ourRegionCount.load(std::memory_order_relaxed);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!drop(ourRegions[i])) {
            ourRegions[kept++] = ourRegions[i];
        }
    }
    ourRegionCount.store(kept, std::memory_order_relaxed);
    rebuildMaxEnd(0);
}

// A freed engine block takes every region inside it out of the scripts' reach.
void regionsFreed(const void* p, int size) {
    if (ourRegionCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    const uint64_t first = uintptr_t(p);
    const uint64_t end = first + uint64_t(size > 0 ? size : 1);
    CRegionLock lock;
    removeRegions([&](const SRegion& r) { return r.start < end && endOf(r) > first; });
}

// A region holding [word, word + size); with `exactStart`, also one of unknown size that
// starts at `word`.
bool findRegion(uint32_t word, int size, bool exactStart) {
    const uint64_t end = uint64_t(word) + uint64_t(size > 0 ? size : 1);
    CRegionLock lock;
    for (int i = lastStartingAtOrBelow(word); i >= 0 && ourMaxEnd[i] >= end; --i) {
        const SRegion& r = ourRegions[i];
        if (r.size ? (r.start <= word && end <= uint64_t(r.start) + r.size) : (exactStart && r.start == word)) {
            return true;
        }
    }
    return false;
}

// The extent to hand for `size` bytes at `p`: the whole block when `p` starts an engine block,
// what is left of the block for an interior pointer, `size` outside the heaps; -1 for memory
// the heaps hold but that is no live block.
int handedExtent(const void* p, int size) {
    const void* start = nullptr;
    int blockSize = 0;
    if (ourFindUsedBlock(p, &start, &blockSize)) {
        if (start == p) {
            return blockSize;
        }
        const int left = int(static_cast<const char*>(start) + blockSize - static_cast<const char*>(p));
        return size < left ? size : left;
    }
    return ourHeapHolds(p) ? -1 : size;
}

// Memory the machine itself owns: its data storage, the thread stacks and the time slices.
uint8_t* ownedMemory(uint32_t word, uint32_t size) {
    uint8_t* const p = wordToPointer<uint8_t>(word);
    if (uint8_t* data = KelvoVirtualMachine::data) {
        // An object larger than the storage is never inside it (the difference would wrap).
        if (size <= uint32_t(KELVO_DATA_BYTES) && word - addressToWord(data) <= uint32_t(KELVO_DATA_BYTES) - size) {
            return p;
        }
    }
    if (KelvoThread* threads = KelvoVirtualMachine::threadList) {
        const uint32_t offset = word - addressToWord(threads);
        if (offset < uint32_t(sizeof(KelvoThread) * KELVO_MAX_THREADS)) {
            const uint32_t inThread = offset % uint32_t(sizeof(KelvoThread));
            const uint32_t inStack = inThread - uint32_t(offsetof(KelvoThread, stack));
            if (size <= uint32_t(KELVO_STACK_SIZE) && inStack <= uint32_t(KELVO_STACK_SIZE) - size) {
                return p;
            }
            return inThread == offsetof(KelvoThread, timeSlice) && size <= 4 ? p : nullptr;
        }
    }
    if (p == reinterpret_cast<uint8_t*>(&gKelvoZeroTimeSlice) && size <= 4) {
        return p;
    }
    return nullptr;
}

// ---- Natives ------------------------------------------------------------------------------

struct SNative {
    uint32_t address;
    int blockBytes;
};
SNative ourNatives[KELVO_MAX_EXPORTS];
int ourNativeCount = 0;

int nativeIndex(uint32_t address) {
    int low = 0;
    int high = ourNativeCount;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (ourNatives[mid].address < address) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

void raiseInvalidArgument(const char* what, uint32_t word) {
    String message;
    message.printf("Invalid %s %08X passed to a native function", what, unsigned(word));
    KelvoVirtualMachine::nativeFunctionException(message, eKelvoInvalidPointer);
}

} // namespace

uint8_t* kelvoAccess(uint32_t word, int size) {
    if (word == 0 || size < 0 || size > KELVO_STACK_SIZE) {
        return nullptr;
    }
    const uint32_t need = size > 0 ? uint32_t(size) : 1;
    if (uint8_t* p = ownedMemory(word, need)) {
        return p;
    }
    return findRegion(word, int(need), false) ? wordToPointer<uint8_t>(word) : nullptr;
}

void* kelvoHandedObject(uint32_t word, int size) {
    return word != 0 && findRegion(word, size, true) ? wordToAddress(word) : nullptr;
}

bool kelvoInHandedRegion(uint32_t word, int size) {
    return word != 0 && findRegion(word, size, false);
}

void kelvoHandRegion(const void* p, int size, int owner) {
    if (!p || size < 0) {
        return;
    }
    const int extent = handedExtent(p, size);
    if (extent >= 0) {
        insertRegion(addressToWord(p), uint32_t(extent), owner);
    }
}

void kelvoHandResult(const void* p, int size) {
    if (!p) {
        return;
    }
    const uint32_t word = addressToWord(p);
    if (ownedMemory(word, size > 0 ? uint32_t(size) : 1)) {
        return;
    }
    {
        // Natives hand the same objects again and again: once is enough.
        CRegionLock lock;
        for (int i = lastStartingAtOrBelow(word); i >= 0 && ourRegions[i].start == word; --i) {
            if (ourRegions[i].owner < 0) {
                return;
            }
        }
    }
    kelvoHandRegion(p, size, -1);
}

void kelvoTakeBackRegions(int owner) {
    CRegionLock lock;
    removeRegions([owner](const SRegion& r) { return r.owner == owner; });
}

int kelvoHandedRegionCount() {
    return ourRegionCount.load(std::memory_order_relaxed);
}

void kelvoMarkInstructionStart(int address) {
    if (address >= 0 && address < KELVO_CODE_WORDS) {
        gKelvoInstructionStarts[address] = 1;
    }
}

void kelvoClearInstructionStarts(int first, int count) {
    for (int a = first; a < first + count; ++a) {
        if (a >= 0 && a < KELVO_CODE_WORDS) {
            gKelvoInstructionStarts[a] = 0;
        }
    }
}

void kelvoRecordNative(uint32_t address, int blockBytes) {
    const int at = nativeIndex(address);
    if (at < ourNativeCount && ourNatives[at].address == address) {
        // One proxy under two declarations: its block is the larger of the two.
        if (blockBytes > ourNatives[at].blockBytes) {
            ourNatives[at].blockBytes = blockBytes;
        }
        return;
    }
    if (ourNativeCount >= KELVO_MAX_EXPORTS) {
        return; // the export table refuses it first
    }
    std::memmove(&ourNatives[at + 1], &ourNatives[at], sizeof(SNative) * size_t(ourNativeCount - at));
    ourNatives[at] = {address, blockBytes};
    ++ourNativeCount;
}

int kelvoNativeBlockBytes(uint32_t address) {
    const int at = nativeIndex(address);
    return at < ourNativeCount && ourNatives[at].address == address ? ourNatives[at].blockBytes : -1;
}

void kelvoResetAccess() {
    {
        CRegionLock lock;
        ourRegionCount.store(0, std::memory_order_relaxed);
        ourWarnedFull = false;
    }
    setHeapFreeObserver(regionsFreed);
    std::memset(gKelvoInstructionStarts, 0, sizeof(gKelvoInstructionStarts));
    ourNativeCount = 0;
}

// ---- Argument blocks ----------------------------------------------------------------------

const char* kelvoArgString(void* block, int offset) {
    const uint32_t word = kelvoStringWord(kelvoSlot(block, offset));
    if (!kelvoIsStringWord(word)) {
        raiseInvalidArgument("String", word);
        return "";
    }
    return kelvoStringChars(word);
}

namespace {

// A pointer parameter that `reach` accepts; null for the word 0.
void* reachableArg(void* block, int offset, int size, void* (*reach)(uint32_t word, int size)) {
    const uint32_t word = uint32_t(kelvoArgInt(block, offset));
    if (word == 0) {
        return nullptr;
    }
    void* p = reach(word, size);
    if (!p) {
        raiseInvalidArgument("pointer", word);
    }
    return p;
}

} // namespace

void* kelvoArgObject(void* block, int offset, int size) {
    return reachableArg(block, offset, size, kelvoHandedObject);
}

void* kelvoArgVariable(void* block, int offset, int size) {
    return reachableArg(block, offset, size,
                        [](uint32_t word, int bytes) -> void* { return kelvoAccess(word, bytes); });
}

void kelvoSetPointerSized(void* block, int offset, const void* p, int size) {
    kelvoHandResult(p, size);
    kelvoSetInt(block, offset, int32_t(addressToWord(p)));
}

void kelvoSetString(void* block, int offset, const char* text) {
    uint8_t* slot = kelvoSlot(block, offset);
    if (!kelvoIsStringWord(kelvoStringWord(slot))) {
        raiseInvalidArgument("String result", kelvoStringWord(slot));
        return;
    }
    kelvoStringSetText(slot, text);
}

void kelvoRaiseNullReceiver(const char* className, const char* method) {
    String error;
    error.printf("%s::%s - called on NULL object", className, method);
    KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
}

void* kelvoArgReceiver(void* block, int offset, int size, const char* className, const char* method) {
    void* self = kelvoArgObject(block, offset, size);
    if (!self) {
        kelvoRaiseNullReceiver(className, method);
    }
    return self;
}

void kelvoExportNatives(const char* className, const SKelvoNativeEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        KelvoVirtualMachine::exportNativeFunction(className, entries[i].declaration, entries[i].proxy);
    }
}
