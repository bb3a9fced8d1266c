// The audio interface's DMA: the movie player's sound goes out through it. A queued buffer of
// 16-bit stereo samples plays for its length at 32 kHz on the clock; when it ends its samples
// go to the WAV file of the setting "audio-out" (when given), the registered callback runs (the
// way the console's DMA interrupt calls it) and the buffer queued then starts. With no new buffer
// queued the last one plays again, as the console's address registers hold it; with no
// callback registered the DMA stops when its buffer ends.
//
// The DMA advances when the clock is looked at: after every sleep (a time hook) and on
// AIHostPoll. Its state is guarded by one lock, which the callback runs under, so a buffer
// queued from the callback and one queued from the main thread never interleave.
#pragma once

#include <cstdint>

typedef void (*AIDCallback)();

constexpr uint32_t kAIDMASampleRate = 32000;

AIDCallback AIRegisterDMACallback(AIDCallback callback); // returns the previous callback
// Queues a buffer (length in bytes, a multiple of 4: one stereo sample) for the next start.
void AIInitDMA(void* start, uint32_t length);
// Starts playing the queued buffer now; nothing happens without one.
void AIStartDMA();
void AIStopDMA();
bool AIIsDMARunning();

// ---- Host side ----------------------------------------------------------------------------
// Plays every buffer that has ended by the clock now.
void AIHostPoll();
// Stereo samples played to their end since the program started.
uint64_t AIHostSamplesPlayed();
// Writes samples to the WAV output (opened on first use from "audio-out"; nothing without it).
void AIHostWriteOutput(const int16_t* stereo, uint32_t samples);
// Finishes and closes the WAV file, so that it can be read; the next samples open it afresh.
void AIHostCloseOutput();
