// Host arena heaps (see os_alloc.h). Used at start-up and by platform libraries only, so a
// plain first-fit list is enough; nothing here allocates.
#include "platform/os/os_alloc.h"

#include "platform/os/os.h"

#include <cstddef>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Carves caller-given address ranges into blocks whose list nodes sit in front of the memory they
// describe, and decides per thread whether an allocation belongs to the host. OSInitAlloc places
// the descriptor table that the heap calls reach through heapOf, so it has to run first. Between
// calls a cell sits on one of its heap's two lists: allocation moves it from the free list to the
// allocated list, and a free moves it back through insertFree, which merges it. The heap table is
// shared by all callers, while the host-allocation state is kept per thread.
constexpr uintptr_t kAlign = 32;

struct SOSCell {
    SOSCell* prev;
    SOSCell* next;
    uintptr_t size; // whole cell, header included
    uintptr_t pad;
};
static_assert(sizeof(SOSCell) == 32, "cell headers keep blocks 32-byte aligned");

struct SOSHeapDesc {
    bool used;
    uintptr_t start;
    uintptr_t end;
    SOSCell* free;      // address order
    SOSCell* allocated; // any order
};

SOSHeapDesc* ourHeaps = nullptr;
int ourMaxHeaps = 0;
OSHeapHandle ourCurrentHeap = -1;

// Relies on kAlign being a power of two: adding 31 and clearing the low five bits turns 33 into 64
// and leaves 64 as it is.
uintptr_t roundUp(uintptr_t v) {
    return (v + kAlign - 1) & ~(kAlign - 1);
}
uintptr_t roundDown(uintptr_t v) {
    return v & ~(kAlign - 1);
}

// Gate for caller-supplied handles: -1, an index past the table and a destroyed heap all come back
// as null, which the callers turn into their own failure result.
SOSHeapDesc* heapOf(OSHeapHandle heap) {
    if (!ourHeaps || heap < 0 || heap >= ourMaxHeaps || !ourHeaps[heap].used) {
        return nullptr;
    }
    return &ourHeaps[heap];
}

// The head is passed by reference so that one routine serves both lists. The cell keeps its old
// links, so the caller must relink it or drop it.
void unlink(SOSCell*& head, SOSCell* cell) {
    if (cell->prev) {
        cell->prev->next = cell->next;
    } else {
        head = cell->next;
    }
    if (cell->next) {
        cell->next->prev = cell->prev;
    }
}

void pushFront(SOSCell*& head, SOSCell* cell) {
    cell->prev = nullptr;
    cell->next = head;
    if (head) {
        head->prev = cell;
    }
    head = cell;
}

// Inserts in address order and merges with the neighbours it touches.
void insertFree(SOSHeapDesc& h, SOSCell* cell) {
    SOSCell* before = nullptr;
    SOSCell* after = h.free;
    while (after && after < cell) {
        before = after;
        after = after->next;
    }
    cell->prev = before;
    cell->next = after;
    if (before) {
        before->next = cell;
    } else {
        h.free = cell;
    }
    if (after) {
        after->prev = cell;
    }
    // The following neighbour is merged first, so the second merge carries the enlarged size
    // along. Freeing 64 bytes at 0x140 between 64-byte free cells at 0x100 and 0x180 gives 128
    // bytes at 0x140, then 192 at 0x100.
    if (after && uintptr_t(cell) + cell->size == uintptr_t(after)) {
        cell->size += after->size;
        unlink(h.free, after);
    }
    if (before && uintptr_t(before) + before->size == uintptr_t(cell)) {
        before->size += cell->size;
        unlink(h.free, cell);
    }
}

} // namespace

void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps) {
    uintptr_t lo = roundUp(uintptr_t(arenaStart));
    // A negative count becomes zero before the unsigned multiplication, where it would otherwise
    // turn into a huge size.
    uintptr_t tableEnd = roundUp(lo + sizeof(SOSHeapDesc) * uintptr_t(maxHeaps < 0 ? 0 : maxHeaps));
    if (maxHeaps <= 0 || tableEnd > uintptr_t(arenaEnd)) {
        ourHeaps = nullptr;
        ourMaxHeaps = 0;
        ourCurrentHeap = -1;
        return arenaStart;
    }
    ourHeaps = reinterpret_cast<SOSHeapDesc*>(lo);
    ourMaxHeaps = maxHeaps;
    for (int i = 0; i < maxHeaps; ++i) {
        ourHeaps[i] = SOSHeapDesc{false, 0, 0, nullptr, nullptr};
    }
    ourCurrentHeap = -1;
    return reinterpret_cast<void*>(tableEnd);
}

OSHeapHandle OSCreateHeap(void* start, void* end) {
    uintptr_t lo = roundUp(uintptr_t(start));
    uintptr_t hi = roundDown(uintptr_t(end));
    // The order test comes before the unsigned subtraction, which would wrap for a reversed range.
    // The least accepted size is 64 bytes, a header and one 32-byte block.
    if (!ourHeaps || hi <= lo || hi - lo < 2 * sizeof(SOSCell)) {
        return -1;
    }
    for (int i = 0; i < ourMaxHeaps; ++i) {
        SOSHeapDesc& h = ourHeaps[i];
        if (!h.used) {
            SOSCell* cell = reinterpret_cast<SOSCell*>(lo);
            cell->prev = nullptr;
            cell->next = nullptr;
            cell->size = hi - lo;
            h = SOSHeapDesc{true, lo, hi, cell, nullptr};
            return i;
        }
    }
    return -1;
}

void OSDestroyHeap(OSHeapHandle heap) {
    if (SOSHeapDesc* h = heapOf(heap)) {
        // The memory itself is left alone; the slot is free for the next OSCreateHeap, which
        // rebuilds both lists.
        h->used = false;
        if (ourCurrentHeap == heap) {
            ourCurrentHeap = -1;
        }
    }
}

OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap) {
    OSHeapHandle old = ourCurrentHeap;
    // The handle is stored unchecked; a bad one shows later, when OSAlloc returns null through
    // heapOf.
    ourCurrentHeap = heap;
    return old;
}

long OSCheckHeap(OSHeapHandle heap) {
    SOSHeapDesc* h = heapOf(heap);
    if (!h) {
        return -1;
    }
    uintptr_t total = 0;
    // The first free cell may begin exactly at the heap start, which is why the touching test
    // below also asks for a previous cell.
    uintptr_t lastEnd = h->start;
    SOSCell* prev = nullptr;
    for (SOSCell* c = h->free; c; c = c->next) {
        uintptr_t at = uintptr_t(c);
        // Ascending, inside the heap, not touching the previous free cell, links consistent.
        if (c->prev != prev || at < lastEnd || (prev && at == lastEnd) || at % kAlign != 0 || c->size < kAlign ||
            c->size % kAlign != 0 || at + c->size > h->end) {
            return -1;
        }
        total += c->size - sizeof(SOSCell);
        lastEnd = at + c->size;
        prev = c;
    }
    return long(total);
}

void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size) {
    SOSHeapDesc* h = heapOf(heap);
    if (!h) {
        return nullptr;
    }
    // A request of 100 bytes needs 128 + 32 = 160. A request of zero still takes a cell, made of
    // the header alone.
    uintptr_t need = roundUp(uintptr_t(size)) + sizeof(SOSCell);
    for (SOSCell* c = h->free; c; c = c->next) {
        if (c->size < need) {
            continue;
        }
        unlink(h->free, c);
        // A remainder under 64 bytes stays with the block: 160 taken from a 192-byte cell leaves
        // 32, so the whole cell is handed out and its size field still says 192 when it is freed.
        if (c->size - need >= 2 * sizeof(SOSCell)) {
            SOSCell* rest = reinterpret_cast<SOSCell*>(uintptr_t(c) + need);
            rest->size = c->size - need;
            c->size = need;
            insertFree(*h, rest);
        }
        pushFront(h->allocated, c);
        return reinterpret_cast<void*>(uintptr_t(c) + sizeof(SOSCell));
    }
    return nullptr;
}

void OSFreeToHeap(OSHeapHandle heap, void* ptr) {
    SOSHeapDesc* h = heapOf(heap);
    uintptr_t at = uintptr_t(ptr) - sizeof(SOSCell);
    if (!h || !ptr || at < h->start || at >= h->end || at % kAlign != 0) {
        return;
    }
    SOSCell* cell = reinterpret_cast<SOSCell*>(at);
    // Only cells this heap handed out: a stray pointer must not enter the free list.
    SOSCell* c = h->allocated;
    // A block freed twice is no longer on this list, so the second call ends without effect.
    while (c && c != cell) {
        c = c->next;
    }
    if (!c) {
        return;
    }
    unlink(h->allocated, cell);
    insertFree(*h, cell);
}

void* OSAlloc(uint32_t size) {
    return OSAllocFromHeap(ourCurrentHeap, size);
}
void OSFree(void* ptr) {
    OSFreeToHeap(ourCurrentHeap, ptr);
}

// ---- Host allocations ---------------------------------------------------------------------

namespace {

enum : signed char { eThreadUnknown = 0, eThreadEngine = 1, eThreadHost = 2 };
// Plain thread-locals: no constructors, so they are usable from the first allocation.
thread_local signed char ourThreadKind = eThreadUnknown;
// A count rather than a flag, so closing an inner scope leaves the outer one in force.
thread_local int ourHostScopeDepth = 0;

} // namespace

OSHostAllocScope::OSHostAllocScope() {
    ++ourHostScopeDepth;
}
OSHostAllocScope::~OSHostAllocScope() {
    --ourHostScopeDepth;
}

bool OSHostAllocationActive() {
    // An open scope wins even on a thread marked as the engine's.
    if (ourHostScopeDepth > 0) {
        return true;
    }
    if (ourThreadKind == eThreadUnknown) {
        // The process's first thread is the program's; any other thread is the host's unless
        // the program marked it when it started it.
        ourThreadKind = long(syscall(SYS_gettid)) == long(getpid()) ? eThreadEngine : eThreadHost;
    }
    return ourThreadKind == eThreadHost;
}

void OSMarkEngineThread() {
    // Overwrites whatever OSHostAllocationActive may have worked out and stored for this thread
    // earlier.
    ourThreadKind = eThreadEngine;
}

bool OSIsBankAddress(const void* p) {
    uintptr_t at = uintptr_t(p);
    // One span from the MEM1 base to the largest possible end of MEM2, not a test of each bank.
    return at >= kMem1Base && at < kMem2Base + kBankMaxSize;
}
