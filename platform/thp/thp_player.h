// The simple movie player. Only its audio output exists so far: with no movie player built
// there is no movie sound, and the call produces no samples.
#pragma once

#include <cstdint>

// Mixes up to `sampleCount` stereo 16-bit samples of the playing movie into `buffer` at
// `volume` (0 .. 127); returns the number of samples written.
int32_t THPSimpleAudioOutput(int16_t* buffer, int32_t sampleCount, int32_t volume);
