// Figures the memory reports read: the largest free blocks of both banks measured when the
// program started (set by the entry point) and the size of the stack-trace store.
#pragma once

extern int gLargestAvailableMemoryBlockAtProgramStartup;     // MEM1, bytes
extern int gLargestAvailableMemoryBlockAtProgramStartupMem2; // MEM2, bytes
extern int gStackTraceSizeInBytes;                           // no stack traces are recorded on this host: 0
