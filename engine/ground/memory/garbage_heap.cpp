// The compacting heap (see garbage_heap.h): a sorted block table, best-fit allocation,
// merging frees and the sliding compaction.
#include "engine/ground/memory/garbage_heap.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cstring>
#include <new>

namespace {

// Manages a range of movable blocks through a separate table in which neighbouring entries touch,
// so each block ends where the next begins. Allocation splits a free entry, freeing merges it
// back, and compaction rewrites addresses and moves the bytes. They all rely on the table staying
// sorted by address and on no two free entries being adjacent. init must run before allocation can
// succeed, since a constructed or killed heap has size 0 and refuses each request.
constexpr int32_t kFreeBit = int32_t(0x80000000u);

ProfileTag profileTag_CGarbageHeap_allocMemory("CGarbageHeap_allocMemory");
ProfileTag profileTag_CGarbageHeap_freeMemory("CGarbageHeap_freeMemory");

// The free flag shares the word with the size, so sizes must be read through this mask. A free
// block of 64 bytes is stored as 0x80000040, which is negative as a plain int.
int32_t blockSize(const SGarbageHeapBlock& b) {
    return b.size & 0x7FFFFFFF;
}
bool isFree(const SGarbageHeapBlock& b) {
    return (b.size & kFreeBit) != 0;
}

} // namespace

CGarbageHeap::CGarbageHeap() : mAlignment(1), mMaxBlocks(0), mBlockCount(0), mBase(0), mSize(0), mBlocks(nullptr) {}

CGarbageHeap::~CGarbageHeap() {
    kill();
}

void CGarbageHeap::kill() {
    delete[] mBlocks;
    mBlocks = nullptr;
    mAlignment = 1;
    mMaxBlocks = 0;
    mBlockCount = 0;
    mBase = 0;
    mSize = 0;
}

void CGarbageHeap::init(uintptr_t base, int size, int alignment, int maxBlocks) {
    kill();
    // Entry 0 always exists, and a zero alignment would divide by zero on every request.
    if (maxBlocks < 1 || alignment < 1) {
        GTFO("CGarbageHeap::init - %d blocks, alignment %d", maxBlocks, alignment);
    }
    mMaxBlocks = maxBlocks;
    mBlocks = new (std::nothrow) SGarbageHeapBlock[size_t(maxBlocks)];
    if (!mBlocks) {
        gtfoSourceFile = "garbage";
        gtfoSourceLine = 70;
        reallyGTFO("out of memory");
    }
    // A negative size becomes an empty range: its single free entry has size 0 and no request can
    // fit.
    mSize = size < 0 ? 0 : size;
    mAlignment = alignment;
    mBase = base;
    mBlocks[0].address = base;
    mBlocks[0].size = mSize | kFreeBit;
    mBlockCount = 1;
}

// Opens a hole at `index` (entries from there move up one place).
void CGarbageHeap::insertEntry(int index) {
    std::memmove(&mBlocks[index + 1], &mBlocks[index], size_t(mBlockCount - index) * sizeof(SGarbageHeapBlock));
    ++mBlockCount;
}

void CGarbageHeap::removeEntry(int index) {
    std::memmove(&mBlocks[index], &mBlocks[index + 1], size_t(mBlockCount - index - 1) * sizeof(SGarbageHeapBlock));
    --mBlockCount;
}

uintptr_t CGarbageHeap::allocMemory(int size) {
    ProfileScope profile(profileTag_CGarbageHeap_allocMemory);
    if (size < 1 || size > mSize) {
        return 0;
    }
    // Rounds up to the alignment: with alignment 16, a request for 20 has remainder 4 and becomes
    // 32. Only sizes are rounded, so block addresses are multiples of the alignment only if the
    // base is.
    int remainder = size % mAlignment;
    if (remainder > 0) {
        size += mAlignment - remainder;
    }
    int best = -1;
    int bestSize = 0;
    for (int i = 0; i < mBlockCount; ++i) {
        const SGarbageHeapBlock& b = mBlocks[i];
        if (!isFree(b) || blockSize(b) < size) {
            continue;
        }
        // The strict comparison keeps the lowest address among equally good fits.
        if (best < 0 || blockSize(b) < bestSize) {
            best = i;
            bestSize = blockSize(b);
            if (bestSize == size) {
                break;
            }
        }
    }
    if (best < 0) {
        return 0;
    }
    if (bestSize > size) {
        // A split needs one more entry. With a full table the request fails here before anything
        // changes, even though enough bytes are free; an exact fit would still succeed.
        if (mBlockCount >= mMaxBlocks) {
            debugPrintf("CGarbageHeap::allocMemory - out of blocks\n");
            return 0;
        }
        // Neighbours of a free entry are never free, so the remainder borders no free entry.
        insertEntry(best + 1);
        mBlocks[best + 1].address = mBlocks[best].address + uintptr_t(size);
        mBlocks[best + 1].size = (bestSize - size) | kFreeBit;
    }
    // Storing the plain size clears the free bit, which marks the block as used.
    mBlocks[best].size = size;
    return mBlocks[best].address;
}

void CGarbageHeap::freeMemory(uintptr_t address) {
    ProfileScope profile(profileTag_CGarbageHeap_freeMemory);
    if (address == 0) {
        return;
    }
    // Binary search over the sorted addresses. Only the exact start of a block matches, so an
    // address inside a block is ignored.
    int low = 0;
    int high = mBlockCount - 1;
    int found = -1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (mBlocks[mid].address == address) {
            found = mid;
            break;
        }
        if (mBlocks[mid].address < address) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (found < 0 || isFree(mBlocks[found])) {
        return;
    }
    int size = blockSize(mBlocks[found]);
    // The following entry is merged first, because removing it leaves the index of the found entry
    // valid. Freeing 32 bytes between free blocks of 16 and 64 leaves one free entry of 112.
    if (found + 1 < mBlockCount && isFree(mBlocks[found + 1])) {
        size += blockSize(mBlocks[found + 1]);
        removeEntry(found + 1);
    }
    if (found > 0 && isFree(mBlocks[found - 1])) {
        mBlocks[found - 1].size = (blockSize(mBlocks[found - 1]) + size) | kFreeBit;
        removeEntry(found);
        return;
    }
    mBlocks[found].size = size | kFreeBit;
}

int CGarbageHeap::totalFreeBytes() const {
    int total = 0;
    for (int i = 0; i < mBlockCount; ++i) {
        if (isFree(mBlocks[i])) {
            total += blockSize(mBlocks[i]);
        }
    }
    return total;
}

int CGarbageHeap::largestFreeBlock() const {
    int largest = 0;
    for (int i = 0; i < mBlockCount; ++i) {
        if (isFree(mBlocks[i]) && blockSize(mBlocks[i]) > largest) {
            largest = blockSize(mBlocks[i]);
        }
    }
    return largest;
}

// Each pass takes the lowest free entry and shifts the used blocks above it down by its size,
// until another free entry absorbs the gap or the table ends. The outer loop stops once the only
// free entry is the last one.
void CGarbageHeap::garbageCollect(void (*moved)(uintptr_t newAddress, uintptr_t oldAddress)) {
    int i = 0;
    while (i < mBlockCount - 1) {
        if (!isFree(mBlocks[i])) {
            ++i;
            continue;
        }
        int gap = blockSize(mBlocks[i]);
        bool absorbed = false;
        for (int j = i + 1; j < mBlockCount; ++j) {
            SGarbageHeapBlock& b = mBlocks[j];
            uintptr_t oldAddress = b.address;
            b.address -= uintptr_t(gap);
            if (isFree(b)) {
                // The free entry grows downward over the gap. A gap of 16 at offset 0, used blocks
                // of 32 and 8, then 40 free become used at 0 and 32 and 56 free at 40.
                b.size = (blockSize(b) + gap) | kFreeBit;
                absorbed = true;
                break;
            }
            // The ranges overlap when the gap is smaller than the block, so memcpy would not do.
            // Going upward in address order, each block lands on space already vacated.
            std::memmove(reinterpret_cast<void*>(b.address), reinterpret_cast<void*>(oldAddress), size_t(blockSize(b)));
            moved(b.address, oldAddress);
        }
        if (!absorbed) {
            // The new entry is appended before the old gap's entry is removed, so one spare slot
            // is needed although the count ends unchanged.
            if (mBlockCount >= mMaxBlocks) {
                gtfoSourceFile = "garbage";
                gtfoSourceLine = 547;
                reallyGTFO("CGarbageHeap::garbageCollect - can't add any more blocks");
            }
            mBlocks[mBlockCount].address = mBase + uintptr_t(mSize) - uintptr_t(gap);
            mBlocks[mBlockCount].size = gap | kFreeBit;
            ++mBlockCount;
        }
        removeEntry(i);
        i = 0;
    }
}

bool CGarbageHeap::validate(const char** problem) const {
    auto fail = [problem](const char* text) {
        if (problem) {
            *problem = text;
        }
        return false;
    };
    if (!mBlocks) {
        return mBlockCount == 0 ? true : fail("entries without a table");
    }
    if (mBlockCount < 1 || mBlockCount > mMaxBlocks) {
        return fail("entry count outside 1 .. capacity");
    }
    uintptr_t expected = mBase;
    for (int i = 0; i < mBlockCount; ++i) {
        const SGarbageHeapBlock& b = mBlocks[i];
        if (b.address != expected) {
            return fail("entries leave a gap or overlap");
        }
        if (blockSize(b) <= 0 && mSize > 0) {
            return fail("an entry of no size");
        }
        // Only used blocks are held to the alignment; a free block may have an odd size when the
        // range itself is not a multiple of it.
        if (!isFree(b) && blockSize(b) % mAlignment != 0) {
            return fail("a used block off the alignment");
        }
        if (i > 0 && isFree(b) && isFree(mBlocks[i - 1])) {
            return fail("two free neighbours");
        }
        expected += uintptr_t(blockSize(b));
    }
    if (expected != mBase + uintptr_t(mSize)) {
        return fail("entries do not end at the range's end");
    }
    return true;
}
