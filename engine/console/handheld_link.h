// The handheld-console link: at start-up the console becomes the parent of a wireless
// data-sharing link announced under the game's group id; it is shut down when the main program
// returns. The exchange step exists but the game does not call it.
#pragma once

constexpr unsigned kHandheldLinkGroupId = 0x800313;

// Called by the entry point before and after the main program. Library failures at start-up
// are fatal stops with the library's result.
void initWiiDsComm();
void killWiiDsComm();

// The library's allocator: 64 KB of MEM2 behind a two-block remote heap. An allocation the
// heap cannot serve is the fatal stop "Out of memory in MPDS heap!".
void* allocMPDSHeapMemory(unsigned long size);
void freeMPDSHeapMemory(void* block);

// One exchange step (it runs on every second call); the mask of nodes whose data arrived
// (bit 0: node 1, whose 16 bytes are copied to `receiveData`).
unsigned processWiiDsComm(void* sendData, void* receiveData);
