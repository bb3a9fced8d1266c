// Sounds made from a timbre, for the disc's effects and its music's notes: one wave (or noise)
// shaped by an envelope, a glide into its pitch, vibrato, tremolo and a tone control. Every
// sound is worked out in floats at the sample rate, its noise from a seed, so the same timbre,
// pitch and seed always give the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ESynthWave {
    eSynthSine,
    eSynthTriangle,
    eSynthSquare,
    eSynthSaw,
    eSynthNoise, // white noise through a low-pass at the note's pitch: a higher note hisses brighter
    eSynthPluck, // eight harmonics whose upper ones die away first, like a plucked string
    eSynthBell,  // four inharmonic partials of a struck bar, the higher dying first
};
// The waves by their names in the sources, in the enumeration's order.
extern const char* const kSynthWaveNames[7];

struct STimbre {
    ESynthWave wave = eSynthSine;
    float duty = 0.5f;        // square: the share of each cycle spent high
    float noise = 0.0f;       // share of white noise mixed into the wave, 0 to 1
    float attack = 0.0f;      // seconds from silence to full level (a straight rise)
    float decay = 0.0f;       // seconds from full level down to the sustain level (a falling curve)
    float sustain = 1.0f;     // level held while the note lasts, 0 to 1
    float release = 0.0f;     // seconds from the note's end to silence (a straight fall)
    float glide = 1.0f;       // pitch at the start as a ratio of the note's own, evenly in pitch to it
    float glideTime = 0.0f;   // seconds the glide takes
    float vibrato = 0.0f;     // depth of the pitch's wobble in cents either way
    float vibratoRate = 5.0f; // Hz
    float tremolo = 0.0f;     // depth of the level's wobble, 0 to 1 (its trough is 1 - depth)
    float tremoloRate = 4.0f; // Hz
    float lowpass = 0.0f;     // cutoff in Hz of a two-pole tone control; 0 leaves the sound alone
};

// The timbre's numbers as the sources name them, with the range each takes.
struct STimbreKey {
    const char* name;
    float STimbre::*member;
    float min, max;
    const char* what; // for a fault's message
};
const std::vector<STimbreKey>& timbreKeys();
// The message for a value outside its key's range: "a number from MIN to MAX (what)".
std::string timbreKeyRange(const STimbreKey& key);

// One note of `hertz` held for `heldSeconds` and then released: heldSeconds plus the release,
// at `rate`, peaking near 1 (noise can pass it). `seed` picks the noise.
std::vector<float> synthNote(const STimbre& timbre, double hertz, double heldSeconds, uint32_t rate, uint32_t seed);
// A steady sound `samples` long that loops without a seam: its end runs on into its start under
// a short cross-fade. The timbre's envelope and glide must be left neutral (`steadyTimbre`).
std::vector<float> synthLoop(const STimbre& timbre, double hertz, uint32_t samples, uint32_t rate, uint32_t seed);
// Whether the level and pitch stay put (no attack, decay below full sustain, release or glide):
// what a loop needs to join without a pulse.
bool steadyTimbre(const STimbre& timbre);

// The largest magnitude of the samples.
float synthPeak(const std::vector<float>& samples);
// Scaled by `peak` (a share of full scale) into 16 bits, rounded and clamped.
std::vector<int16_t> synthPcm16(const std::vector<float>& samples, float peak = 1.0f);
