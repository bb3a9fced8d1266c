// Figures the memory reports read: the largest free blocks of both banks measured when the
// program started (set by the entry point) and the size of the stack-trace store; and the
// one-line-a-heap log of what every engine heap has free.
#pragma once

extern int gLargestAvailableMemoryBlockAtProgramStartup;     // MEM1, bytes
extern int gLargestAvailableMemoryBlockAtProgramStartupMem2; // MEM2, bytes
extern int gStackTraceSizeInBytes;                           // no stack traces are recorded on this host: 0

// Logs "Engine heaps:" and then, for each of the engine's heaps (the two banks, the codec pool,
// the fast strings, the script machine's code and data, the sound samples, the skinned-vertex
// cache, the streamed cinematics' buffers, the effects, the streamed geometry while a set has
// it, the remotes' heap and the scratch stack), "Heap '<name>': <n> bytes free, largest free
// block <n> bytes". Reads the heaps without allocating from them or moving a block.
void logEngineHeapFigures();
