// The movie sound's DMA: a double buffer the console services fill from the movie reader at each
// audio interrupt, and the callback the movie player installs for it. The console services
// define these (engine/console/console_services.cpp); the movie player on a floor below
// them reaches them here.
#pragma once

#include <cstdint>

constexpr int kSoundBufferHalfSize = 960; // bytes: 240 stereo 16-bit samples
constexpr int kSoundBufferSamples = 240;

extern uint8_t soundBuffer[2][kSoundBufferHalfSize]; // movie-sound double buffer for the DMA
extern int soundBufferNumber;                        // half being filled: 0 or 1
extern float videoVolume;                            // movie-sound volume factor, 1.0

void AudioCallback(); // audio DMA completion during movie playback
