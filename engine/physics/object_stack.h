// Arena stacks for joint groups: objects are carved from 16 KB arenas in order, the whole stack
// is reset at once, and the objects can be walked again in allocation order.
#pragma once

struct dxArena {
    dxArena* next;
    int used; // bytes from the arena's start, header included
    int size;
};

struct dxObjectStack {
    dxArena* first;
    dxArena* current;
    dxArena* iterArena;
    int iterOffset;

    // Null, after the message, when n exceeds kMaxObject: never writes past an arena.
    void* alloc(int n);
    // A first arena of `size` bytes (stops the program when memory runs out).
    void preAlloc(int size);
    // Back to the first arena; memory is kept for reuse.
    void reset();
    void freeAll();
    // Allocation order: rewind gives the first object, next steps over one of `size` bytes.
    // The walk ends with the current arena, whose successors hold only what an earlier fill
    // left behind.
    void* rewind();
    void* next(int size);
    void* settle();
};

constexpr int kArenaSize = 16384;
constexpr int kArenaHeader = (sizeof(dxArena) + 15) & ~15; // where objects start
constexpr int kMaxObject = kArenaSize - int(sizeof(dxArena)) - 15;
