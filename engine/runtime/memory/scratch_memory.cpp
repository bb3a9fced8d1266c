// Scratch memory and the largest-block probe (see scratch_memory.h).
#include "engine/runtime/memory/scratch_memory.h"

#include "engine/runtime/memory/heap.h"

void initScratchMemory() {}
void killScratchMemory() {}

int getLargestAvailableMemoryBlock(int minimum) {
    // The upper bound (512 MB) lies beyond any real heap.
    return probeLargestBlock(ourMalloc, minimum, 0x20000000);
}
