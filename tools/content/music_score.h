// Music from a score: a small text of instruments (timbres of synth_writer.h), voices of notes
// in bars, and layers, each a mix of some of the voices that becomes one looping sample. A
// piece's layers are as long as each other, so the game can play them together in step and
// bring one in after another.
//
//   # a comment runs from a # that begins a word to the end of its line
//   tempo 112                  quarter notes a minute, 30 to 300
//   beats 4                    quarter notes a bar, 1 to 16
//   instrument lead square duty 0.25 attack 0.01 decay 0.2 sustain 0.5 release 0.1 volume 0.2
//   voice tune lead            the lines that follow, up to the next keyword, are its notes
//     | E5/4 G5/8 A5/8 B5/2 | C6/4. B5/8 A5/4 r/4 |
//   layer MusicTower tune      a sample made of these voices
//
// An instrument names its wave (kSynthWaveNames) and any timbre keys with their values, and its
// "volume", the peak of one note as a share of full scale. A note is a pitch (C4 is middle C,
// A4 440 Hz; # and b raise and lower it a semitone), several joined by + for a chord, or r for a
// rest, then / and its length: 1 a whole note, 2, 4, 8 and 16 the half to the sixteenth, 3, 6
// and 12 the triplets; a dot after it adds half again. Each | closes a bar, which must hold
// exactly the bar's beats, and a voice is whole bars. The piece is as long as its longest voice;
// a shorter voice plays again from its start, so it must go into that length a whole number of
// times. A note sounds for its length, then its instrument's release; the piece loops, so a note
// still sounding at the end is heard again over the start.
#pragma once

#include "tools/content/synth_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Note lengths count 96ths of a whole note (a quarter note is 24).
constexpr int kScoreWhole = 96;

struct SScoreNote {
    int start = 0;  // 96ths from the voice's start
    int length = 0; // 96ths
    std::vector<double> hertz;
};

struct SScoreInstrument {
    std::string name;
    STimbre timbre;
    float volume = 0.0f;
};

struct SScoreVoice {
    std::string name;
    int instrument = 0;
    int length = 0; // 96ths, whole bars
    std::vector<SScoreNote> notes;
};

struct SScoreLayer {
    std::string sample;
    std::vector<int> voices;
    int line = 0; // where the score names it, for messages about it
};

struct SMusicScore {
    float tempo = 120.0f;
    int beats = 4;
    int length = 0; // 96ths: the longest voice
    std::vector<SScoreInstrument> instruments;
    std::vector<SScoreVoice> voices;
    std::vector<SScoreLayer> layers;
};

struct SScoreFault {
    int line = 0; // 0 for the score as a whole
    std::string expected;
};

// Reads a score; false with the first fault found.
bool readMusicScore(const std::string& text, SMusicScore& score, SScoreFault& fault);
// Samples a loop of the piece takes at `rate`: its length rounded to whole ADPCM frames of 14
// samples, so a stream of it runs on into its start with nothing between.
uint32_t scoreLoopSamples(const SMusicScore& score, uint32_t rate);
// One layer's loop (full scale 1).
std::vector<float> renderScoreLayer(const SMusicScore& score, size_t layer, uint32_t rate);
