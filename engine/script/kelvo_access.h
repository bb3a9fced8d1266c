// Where script words may point. Script words hold 32-bit machine addresses that a program can
// set to anything, so every address that comes from a word passes through here before it is
// used: memory only when the machine owns it (its data storage, the thread stacks, the time
// slices gTimeSlice shows) or was handed it (globals the engine exported, objects natives
// returned, while their blocks live); code only at instruction starts the verifier marked;
// natives only where one was exported.
#pragma once

#include <cstdint>

// ---- Memory -------------------------------------------------------------------------------

// The address of `size` bytes at `word` when a script may read and write all of them, else
// null. Null for the word 0.
uint8_t* kelvoAccess(uint32_t word, int size);
// An engine object handed to scripts: the exact start of a handed region (also one whose size
// the machine does not know), or `size` bytes inside one. Null otherwise.
void* kelvoHandedObject(uint32_t word, int size);
// Whether `size` bytes at `word` lie inside one handed region of known size.
bool kelvoInHandedRegion(uint32_t word, int size);

// Hands `size` bytes at `p` to scripts (0: the size is unknown, only the address is handed).
// `owner` is the index of the program whose unloading takes the region back; -1 keeps it until
// its block is freed or the machine stops.
void kelvoHandRegion(const void* p, int size, int owner);
// A pointer a native hands to scripts as its result: the whole engine block when `p` starts
// one (an object of a derived class is larger than its declared type), else `size` bytes.
// Memory the machine owns and null are not recorded.
void kelvoHandResult(const void* p, int size);
// Takes back every region owned by the program with index `owner`.
void kelvoTakeBackRegions(int owner);
int kelvoHandedRegionCount();

// ---- Code ---------------------------------------------------------------------------------

// One byte per code word (a byte, not a bit: one load decides): 1 at the start of every
// instruction of a verified program.
extern uint8_t gKelvoInstructionStarts[];

inline bool kelvoIsInstructionStart(uint32_t address) {
    return address < 65536u && gKelvoInstructionStarts[address];
}
void kelvoMarkInstructionStart(int address);
void kelvoClearInstructionStarts(int first, int count);

// ---- Natives ------------------------------------------------------------------------------

// Records an exported native and the bytes of its argument block.
void kelvoRecordNative(uint32_t address, int blockBytes);
// The argument block bytes of the native at `address`; -1 when no native was exported there.
int kelvoNativeBlockBytes(uint32_t address);

// Forgets every region, instruction start and native: the machine starts or stops.
void kelvoResetAccess();
