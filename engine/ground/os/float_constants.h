// The float unit: the bias constants of square-root approximations that work on a float's bit
// pattern, set by the unit's static initialiser before the entry point runs, and its start and
// stop with the low-level systems (nothing to do on this console).
#pragma once

extern int OneAsInteger; // the bit pattern of 1.0f (0x3F800000)
extern int kSqrShift;    // OneAsInteger >> 1 (0x1FC00000): bias of the square-root approximation
extern int kInvShift;    // OneAsInteger + kSqrShift (0x5F400000): bias of the inverse square root

void initFloat();
void killFloat();
