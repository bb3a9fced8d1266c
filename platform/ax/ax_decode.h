// The mixer's decoding (README.md): ADPCM and 16-bit PCM samples from a voice's cursor on,
// following its end and loop, one voice at a time or up to sixteen ADPCM voices at once in vector
// lanes, which give the same samples and leave the voices as decoding each alone would. Used by
// ax_render.cpp only.
#pragma once

#include "platform/ax/ax.h"

// Decodes up to `count` samples from the voice's current address on, following its end and
// loop; returns how many (fewer when the voice stopped at its end).
int axDecode(AXPB& pb, int16_t* out, int count);

constexpr int kAXDecodeLanes = 16;
constexpr int kAXLaneSamples = 512; // a lane's samples in one call at most

// Whether the lanes decode the voice's next `count` samples: a processor with the lanes (and
// lanes not turned off), an ADPCM voice, 1 to kAXLaneSamples samples, and coefficients small
// enough for every sum to be exact in 32 bits.
bool axLaneDecodable(const AXPB& pb, int count);
// Decodes voices[i]'s counts[i] samples into lane i for i < n (at most kAXDecodeLanes voices,
// each lane-decodable); got[i] receives how many, as axDecode returns. They stay there until
// the next call.
void axDecodeLanes(AXPB* const* voices, const int* counts, int* got, int n);
// Lane l's input: element j × kAXLaneStride is sample j, where element 0 is the caller's (the
// sample before the decoded ones, which come from element 1 on), and there is room for one more
// after the most samples a call decodes.
constexpr int kAXLaneStride = 2 * kAXDecodeLanes;
int16_t* axLaneInput(int lane);
