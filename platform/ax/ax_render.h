// The mixer's inner loop: one voice's samples for one audio frame, decoded, resampled and
// added to the buses. Used by ax.cpp only.
#pragma once

#include "platform/ax/ax.h"

// What the mixer keeps of a voice between frames beside its parameter block.
struct SAXVoiceRender {
    bool primed;   // `last` holds the sample at the resampler's integer position
    bool reported; // the range report was given for this acquisition
    int16_t last;  // the input sample at the current integer position
    uint32_t frac; // the resampler's position past it, 16.16
    float gainL;   // the gains of the previous frame, ramped from
    float gainR;
};

// The frame's buses: main left and right, and the remote outputs at the mixing rate.
struct SAXBuses {
    float left[AX_SAMPLES_PER_FRAME];
    float right[AX_SAMPLES_PER_FRAME];
    float remote[AX_RMT_CHANNELS][AX_SAMPLES_PER_FRAME];
    bool remoteUsed[AX_RMT_CHANNELS];
};

// One running voice's frame: its main gains (master volume included) and its remote gains.
struct SAXVoiceMix {
    AXVPB* voice;
    SAXVoiceRender* render;
    float gainL, gainR;
    float remote[AX_RMT_CHANNELS];
};

// Adds the running voices to the buses, in order; a voice that runs off its end, or whose range
// leaves the memory banks, stops.
void axRenderVoices(SAXVoiceMix* voices, int count, SAXBuses& buses);
