// Arena stacks (see object_stack.h).
#include "engine/physics/object_stack.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"

namespace {

// Keeps objects on 16-byte steps from the arena's start: 16 stays 16, 17 gives 32.
int roundUp16(int n) {
    return (n + 15) & ~15;
}

dxArena* newArena(int size, const char* failure) {
    dxArena* a = static_cast<dxArena*>(ourMalloc(size));
    if (!a) {
        GTFO("%s", failure);
    }
    a->next = nullptr;
    // The header lives inside the block it describes, so an empty arena already counts those bytes
    // as used.
    a->used = kArenaHeader;
    a->size = size;
    return a;
}

char* bytes(dxArena* a) {
    return reinterpret_cast<char*>(a);
}

} // namespace

void* dxObjectStack::alloc(int n) {
    if (n > kMaxObject || n < 0) {
        debugPrintf("dxObjectStack::alloc - Trying to allocate %d bytes, but max is %d bytes\n", n, kMaxObject);
        return nullptr;
    }
    if (!first) {
        first = current = newArena(kArenaSize, "dxObjectStack::alloc - Out of memory");
    } else if (current->used + n > current->size) {
        if (!current->next) {
            current->next = newArena(kArenaSize, "dxObjectStack::alloc - Out of memory");
            debugPrintf("WARNING: dxObjectStack::alloc - Growing arena by %d bytes\n", kArenaSize);
        }
        current = current->next;
        // reset() rewinds only the first arena, so a reused successor still holds its old count
        // until it becomes current here.
        current->used = kArenaHeader;
    }
    void* p = bytes(current) + current->used;
    current->used = roundUp16(current->used + n);
    return p;
}

void dxObjectStack::preAlloc(int size) {
    // The arena's own header must fit, whatever size was asked for.
    if (size < kArenaHeader) {
        size = kArenaHeader;
    }
    // Replaces first without freeing, so call it on an empty stack.
    first = current = newArena(size, "dxObjectStack::preAlloc - Out of memory");
}

void dxObjectStack::reset() {
    current = first;
    if (first) {
        first->used = kArenaHeader;
    }
}

void dxObjectStack::freeAll() {
    for (dxArena* a = first; a;) {
        // The link is read before the block holding it is freed.
        dxArena* next = a->next;
        ourFree(a);
        a = next;
    }
    first = current = iterArena = nullptr;
    iterOffset = 0;
}

void* dxObjectStack::settle() {
    // Moves past arenas with nothing left to visit, such as a first arena too small for any
    // object, and ends the walk at the current one.
    while (iterArena && iterOffset >= iterArena->used) {
        if (iterArena == current) {
            iterArena = nullptr;
            break;
        }
        iterArena = iterArena->next;
        iterOffset = kArenaHeader;
    }
    return iterArena ? bytes(iterArena) + iterOffset : nullptr;
}

void* dxObjectStack::rewind() {
    iterArena = first;
    iterOffset = kArenaHeader;
    return settle();
}

void* dxObjectStack::next(int size) {
    if (!iterArena) {
        return nullptr;
    }
    // The size must be the one given to alloc, so both round alike: from offset 16, size 20 leads
    // to 48 in each.
    iterOffset = roundUp16(iterOffset + size);
    return settle();
}
