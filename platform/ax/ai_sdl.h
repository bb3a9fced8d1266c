// The audio output's SDL2 device (see ai.h): a queue the audio frames fill and SDL's own thread
// drains, silence when it runs dry on the real clock; opened on the virtual clock, SDL's thread
// waits for the frames instead. Used by ai.cpp only.
#pragma once

#include <cstdint>

// Opens the default device at `rate`, 16-bit stereo; without one, says so once and stays silent.
bool aiSdlOpen(uint32_t rate);
bool aiSdlIsOpen();
// Queues samples; those that do not fit (a quarter of a second is kept) are dropped.
void aiSdlWrite(const int16_t* stereo, uint32_t samples);
// With `drain`, waits until the device has taken everything queued: at most a second on the
// real clock; opened on the virtual clock, whose device waits for the samples, until it has.
void aiSdlClose(bool drain);
uint64_t aiSdlDropped();
uint64_t aiSdlQueued();
// Samples queued that the device has not taken yet.
uint32_t aiSdlPending();
