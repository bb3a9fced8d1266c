// Scratch memory and the memory fragmentation report: the scratch stack that the low-level
// systems start and stop, and the probe for the largest block the MEM1 heap could serve. The
// scratch stack is not built yet: its start and stop do nothing.
#pragma once

void initScratchMemory();
void killScratchMemory();

// The largest block ourMalloc could serve now (MEM1), to 1 KB, searching upwards from
// `minimum`; 0 when not even that fits.
int getLargestAvailableMemoryBlock(int minimum);
