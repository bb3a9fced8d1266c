// The audio interface: start-up and reset, the DMA through which the movie player's sound goes
// out, and the program's audio output.
//
// The DMA: a queued buffer of 16-bit stereo samples plays for its length at 32 kHz; when it ends
// the registered callback runs (at interrupt level, as the console's DMA interrupt calls it) and
// the buffer queued then starts. With no new buffer queued the last one plays again, as the
// console's address registers hold it; with no callback registered the DMA stops when its buffer
// ends. While the audio library runs (ax.h), its frames take the DMA's samples 96 at a time and
// mix them into the main output; otherwise the DMA keeps time by the clock itself (after every
// sleep through a time hook, and on AIHostPoll) and its ended buffers go to the output directly.
//
// The output: 16-bit stereo at 32 kHz, to nothing, to the WAV file of the setting "audio-out"
// (header kept valid, so a killed run leaves a playable file) and, with the setting "audio=sdl",
// to SDL2's default audio device (silence when it runs dry on the real clock; on the virtual
// clock the device waits for the samples instead, so it plays exactly what the WAV file gets;
// one message and silence when there is no device).
//
// Every call disables interrupts while it works; the DMA callback runs with them disabled.
#pragma once

#include <cstdint>

typedef void (*AIDCallback)();

constexpr uint32_t kAIDMASampleRate = 32000;

// Brings the interface up (the console's stack argument is not needed); AIReset stops the DMA,
// forgets its callback and brings it down. The output stays open across both.
void AIInit(void* stack);
void AIReset();
bool AICheckInit();

AIDCallback AIRegisterDMACallback(AIDCallback callback); // returns the previous callback
// Queues a buffer (length in bytes, a multiple of 4: one stereo sample) for the next start.
void AIInitDMA(void* start, uint32_t length);
// Starts playing the queued buffer now; nothing happens without one.
void AIStartDMA();
void AIStopDMA();
bool AIIsDMARunning();

// ---- Host side ----------------------------------------------------------------------------
// Plays every buffer that has ended by the clock now (nothing while the audio library pulls).
void AIHostPoll();
// Stereo samples played to their end since the program started.
uint64_t AIHostSamplesPlayed();
// The audio library takes over the DMA's timing (true) or gives it back (false).
void AIHostSetDMAPulled(bool pulled);
// The DMA's next `samples` stereo samples, silence where it is not running (the audio frame).
void AIHostPullDMA(int16_t* stereo, uint32_t samples);
// Writes samples to the outputs (the WAV file is opened on first use; nothing without it).
void AIHostWriteOutput(const int16_t* stereo, uint32_t samples);
// Finishes the outputs: the WAV file is closed (the next samples open it afresh) and the SDL
// device plays out what it was given (at most a second's wait on the real clock) and closes.
void AIHostCloseOutput();
// Samples the SDL device's queue had to drop because it was full (a virtual clock running
// ahead of the device), and the samples it took.
uint64_t AIHostSdlDropped();
uint64_t AIHostSdlQueued();
// Samples the SDL device has yet to take from its queue.
uint32_t AIHostSdlPending();
