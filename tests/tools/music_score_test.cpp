// The synthesiser and the scores the disc's music is written in: a note sounds at its pitch and
// for its length under its envelope, a glide lands on its note, a loop joins without a seam, a
// piece loops whole (a note ringing past its end is heard over its start, a short voice plays
// again), its layers mix their own voices, and the same score always gives the same samples.
#include "tests/support/wav_measures.h"
#include "tools/content/music_score.h"
#include "tools/content/synth_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The literal sample counts in the tests below are worked out from this rate: 320 samples are 10
// ms, 1600 are 50 ms and 3200 are 0.1 s. Another rate would move those windows off the moments
// they are meant to measure.
constexpr uint32_t kRate = 32000;

// The level over the samples from `from` up to but not including `to`. Nothing is checked here:
// `to` must be greater than `from`, as the sum is divided by their difference, and no greater than
// the size.
double rmsOf(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(to - from));
}

// The greatest step between neighbours from `from` to `to`, the pair (to - 1, to % size) too.
double largestStep(const std::vector<float>& samples, size_t from, size_t to) {
    double step = 0.0;
    for (size_t i = from; i < to; ++i) {
        step = std::max(step, double(std::fabs(samples[(i + 1) % samples.size()] - samples[i])));
    }
    return step;
}

// A fault is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The caller then goes on with whatever was read before the fault.
SMusicScore readScore(const std::string& text) {
    SMusicScore score;
    SScoreFault fault;
    EXPECT_TRUE(readMusicScore(text, score, fault)) << "line " << fault.line << ": " << fault.expected;
    return score;
}

TEST(SynthTest, EachWaveSoundsAtItsNotesPitch) {
    // The count is a literal, so a wave added to the enumeration is not tried until this bound is
    // raised.
    for (int wave = 0; wave < 7; ++wave) {
        if (wave == eSynthNoise) {
            continue; // noise has a colour, not a pitch
        }
        for (double hertz : {110.0, 440.0, 1397.0}) {
            STimbre timbre;
            timbre.wave = ESynthWave(wave);
            const std::vector<int16_t> pcm = synthPcm16(synthNote(timbre, hertz, 0.25, kRate, 1), 0.5f);
            // The search spans an octave either side of the note, which keeps the third harmonic
            // and those above it out. The tolerance grows with the pitch: 2.1 Hz at 110 Hz, about
            // 15 Hz at 1397 Hz.
            const int heard = dominantFrequency(pcm, kRate, int(hertz / 2.0), int(hertz * 2.0));
            EXPECT_NEAR(heard, hertz, hertz * 0.01 + 1.0) << kSynthWaveNames[wave] << " at " << hertz;
        }
    }
}

TEST(SynthTest, TheEnvelopeRisesFallsToItsSustainAndReleasesAfterTheNote) {
    STimbre timbre;
    timbre.wave = eSynthSquare;
    timbre.attack = 0.05f;
    timbre.decay = 0.1f;
    timbre.sustain = 0.25f;
    timbre.release = 0.1f;
    const std::vector<float> note = synthNote(timbre, 500.0, 0.5, kRate, 1);
    // 0.5 s held and 0.1 s of release make 19200 samples. A shorter note must stop the test here,
    // as the last window below reads right up to that length.
    ASSERT_EQ(note.size(), size_t(0.6 * kRate)) << "held for its length, then its release";
    // A square's RMS is its level: each window of ten cycles against the level at its middle.
    auto rmsAt = [&](double seconds) {
        // The 320 samples are a whole number of the 500 Hz square's 64-sample cycles, so it does
        // not matter where in a cycle a window starts.
        const size_t at = size_t(seconds * kRate);
        return rmsOf(note, at, at + 320);
    };
    // Each level is worked out 5 ms after `at`, the middle of its window. The second is 0.005 s
    // into the decay: 0.25 + 0.75 × e^-0.25, about 0.83. The last is at 0.55 s, half way through
    // the release that starts at 0.5 s, so half of the 0.25 sustain.
    struct {
        const char* what;
        double at;
        double level;
    } points[] = {
        {"rising", 0.02, 0.025 / 0.05},
        {"at the top, falling", 0.05, 0.25 + 0.75 * std::exp(-5.0 * 0.005 / 0.1)},
        {"falling", 0.1, 0.25 + 0.75 * std::exp(-5.0 * 0.055 / 0.1)},
        {"the sustain", 0.3, 0.25},
        {"half way through the release", 0.545, 0.125},
    };
    for (const auto& p : points) {
        EXPECT_NEAR(rmsAt(p.at), p.level, 0.03) << p.what;
    }
    EXPECT_LT(rmsAt(0.6 - 0.01), 0.02) << "silent at its end";
}

TEST(SynthTest, AGlideLandsOnItsNoteAndATremoloDipsTheLevel) {
    STimbre glide;
    glide.glide = 2.0f;
    glide.glideTime = 0.2f;
    const std::vector<int16_t> pcm = synthPcm16(synthNote(glide, 400.0, 0.6, kRate, 1), 0.5f);
    // The first 50 ms and the last 0.2 s. The pitch falls evenly in octaves, so the start is
    // compared at its middle, 25 ms in: an eighth of the glide is done and 800 Hz has become about
    // 734 Hz.
    const std::vector<int16_t> start(pcm.begin(), pcm.begin() + 1600), end(pcm.end() - 6400, pcm.end());
    EXPECT_NEAR(measureFrequency(start, kRate), 800.0 * std::pow(2.0, -0.025 / 0.2), 15.0) << "an octave up";
    EXPECT_NEAR(measureFrequency(end, kRate), 400.0, 2.0) << "on its note";

    STimbre tremolo;
    tremolo.tremolo = 0.8f;
    tremolo.tremoloRate = 2.0f;
    const std::vector<float> note = synthNote(tremolo, 1000.0, 1.0, kRate, 1);
    // At 2 Hz the tremolo is lowest at 0.25 s, sample 8000, and back at full at 0.5 s, sample
    // 16000. Each window is 640 samples centred on one of these, and a depth of 0.8 leaves 0.2 of
    // the level at the trough.
    EXPECT_NEAR(rmsOf(note, 7680, 8320), 0.2 * rmsOf(note, 15680, 16320), 0.02) << "the trough at a quarter second";
}

TEST(SynthTest, ALoopJoinsItsEndToItsStartWithoutASeam) {
    struct {
        const char* what;
        ESynthWave wave;
        float vibrato;
        float tremolo;
        float noise;
        float lowpass;
    } cases[] = {
        {"a hum not of whole cycles", eSynthSaw, 0.0f, 0.0f, 0.0f, 800.0f},
        {"a wobbling tone", eSynthSquare, 40.0f, 0.5f, 0.2f, 2000.0f},
        {"filtered noise", eSynthNoise, 0.0f, 0.6f, 0.0f, 900.0f},
    };
    for (const auto& c : cases) {
        STimbre timbre;
        timbre.wave = c.wave;
        timbre.vibrato = c.vibrato;
        timbre.vibratoRate = 3.3f;
        timbre.tremolo = c.tremolo;
        timbre.tremoloRate = 1.7f;
        timbre.noise = c.noise;
        timbre.lowpass = c.lowpass;
        ASSERT_TRUE(steadyTimbre(timbre)) << c.what;
        // At 123.4 Hz this length holds about 61.7 cycles, and neither the vibrato nor the tremolo
        // fits it a whole number of times. A plain cut of the sound would therefore not meet
        // itself at the join.
        const uint32_t samples = 16011;
        const std::vector<float> loop = synthLoop(timbre, 123.4, samples, kRate, 7);
        ASSERT_EQ(loop.size(), samples);
        // The step over the join is no greater than the sound's own steps around it.
        const double inside = largestStep(loop, samples / 2, samples / 2 + 2000);
        EXPECT_LE(largestStep(loop, samples - 50, samples + 50 - samples), inside * 1.5 + 1e-4) << c.what;
        // The jump from the last sample back to the first, held to one and a half times the
        // greatest step found in 2000 samples from the loop's middle.
        EXPECT_LE(std::fabs(loop.back() - loop.front()), inside * 1.5 + 1e-4) << c.what;
        // Samples can meet at the join while the loudness jumps, as when a tremolo is cut part
        // way, so the 25 ms on either side are compared as well.
        const double before = rmsOf(loop, samples - 800, samples);
        EXPECT_NEAR(rmsOf(loop, 0, 800), before, 0.3 * before) << c.what << ": as loud after the join as before it";
    }
    // A steady level below full, a sustain nothing decays to, is the loop's level.
    STimbre half;
    half.wave = eSynthSaw;
    half.sustain = 0.5f;
    const std::vector<float> full = synthLoop(STimbre{eSynthSaw}, 220.0, 8000, kRate, 1);
    EXPECT_NEAR(rmsOf(synthLoop(half, 220.0, 8000, kRate, 1), 0, 8000), 0.5 * rmsOf(full, 0, 8000), 1e-3);
    STimbre plucked;
    plucked.wave = eSynthPluck;
    EXPECT_FALSE(steadyTimbre(plucked)) << "a pluck dies away";
    STimbre released;
    released.release = 0.1f;
    // A release belongs to the end of a note, and a loop has no end.
    EXPECT_FALSE(steadyTimbre(released));
}

TEST(SynthTest, NoiseFollowsItsSeed) {
    STimbre hiss;
    hiss.wave = eSynthNoise;
    EXPECT_EQ(synthNote(hiss, 3000.0, 0.1, kRate, 5), synthNote(hiss, 3000.0, 0.1, kRate, 5));
    EXPECT_NE(synthNote(hiss, 3000.0, 0.1, kRate, 5), synthNote(hiss, 3000.0, 0.1, kRate, 6));
    // A higher note is a brighter hiss: more of its power changes from sample to sample.
    auto brightness = [&](double hertz) {
        const std::vector<float> n = synthNote(hiss, hertz, 0.2, kRate, 5);
        std::vector<float> steps(n.size() - 1);
        for (size_t i = 0; i + 1 < n.size(); ++i) {
            steps[i] = n[i + 1] - n[i];
        }
        return rmsOf(steps, 0, steps.size()) / rmsOf(n, 0, n.size());
    };
    EXPECT_GT(brightness(4000.0), 2.0 * brightness(400.0));
}

// Four beats at 120 a minute make a bar of two seconds.
const char* const kTwoBars = R"(tempo 120
beats 4
instrument tone sine release 0.25 volume 0.5
instrument tick noise decay 0.02 sustain 0 volume 0.3
voice tune tone
  | A4/4 r/4 C5/4 r/8 r/16 E5/16 |
  | r/2 r/4. A5/8 |
voice ticks tick
  | C8/4 r/4 C8/4 r/4 |
layer Both tune ticks
layer Tune tune
)";

TEST(MusicScoreTest, APieceLoopsWholeItsLastNoteRingingOnOverItsStart) {
    const SMusicScore score = readScore(kTwoBars);
    // Layers are numbered in the order the score gives them: 0 is Both, 1 is Tune.
    ASSERT_EQ(score.layers.size(), 2u);
    EXPECT_EQ(score.length, 2 * kScoreWhole);
    const uint32_t loop = scoreLoopSamples(score, kRate);
    // Four seconds are 128000 samples, or 9142.86 groups of 14; rounded to 9143 groups that is
    // 128002.
    EXPECT_EQ(loop, 128002u) << "two bars of two seconds, to the nearest multiple of 14 samples";
    EXPECT_EQ(loop % 14, 0u);
    const std::vector<float> tune = renderScoreLayer(score, 1, kRate);
    ASSERT_EQ(tune.size(), loop);
    // Times are in seconds from the loop's start; a beat is 0.5 s. So C5, the third beat, sounds
    // from 1.0 to 1.5 s, and E5 from 1.875 to 2.0 s, after two rests.
    auto pitchAt = [&](double from, double to) {
        const std::vector<float> part(tune.begin() + size_t(from * kRate), tune.begin() + size_t(to * kRate));
        return dominantFrequency(synthPcm16(part), kRate, 200, 1200);
    };
    EXPECT_NEAR(pitchAt(0.05, 0.45), 440, 3) << "A4 on the first beat";
    EXPECT_NEAR(pitchAt(1.05, 1.45), 523, 3) << "C5 on the third";
    // A4 ends at 0.5 s and its release at 0.75 s, so this window lies in the silence before C5.
    EXPECT_LT(rmsOf(tune, size_t(0.8 * kRate), size_t(0.95 * kRate)), 0.01) << "a rest after A4's release";
    EXPECT_NEAR(pitchAt(1.9, 2.0), 659, 12) << "the sixteenth E5 at the bar's end";
    // A5 sounds the last eighth of the piece; its release rings on over the start, over A4.
    const std::vector<float> head(tune.begin(), tune.begin() + 3200);
    // The search starts at 600 Hz to pass over the A4 at 440 Hz sounding at the same time. A5 ends
    // with the piece, and its 0.25 s release covers the 0.1 s taken here.
    EXPECT_NEAR(dominantFrequency(synthPcm16(head), kRate, 600, 1000), 880, 6) << "A5 over the loop's start";

    // The ticks' one bar plays in both; a layer mixes its own voices and no others.
    const std::vector<float> both = renderScoreLayer(score, 0, kRate);
    ASSERT_EQ(both.size(), loop);
    // These are seconds, not beats: the one-bar voice ticks at 0 and 1 s, and its repeat in the
    // second bar at 2 and 3 s.
    for (double beat : {0.0, 1.0, 2.0, 3.0}) {
        // 100 samples in is about 3 ms, well inside the tick's 0.02 s decay.
        const size_t at = size_t(beat * kRate) + 100;
        EXPECT_GT(std::fabs(both[at] - tune[at]), 0.0f) << "a tick at " << beat << " s";
    }
    const size_t between = size_t(0.5 * kRate) + 3000;
    // Sample 19000 falls in A4's release. The exact match also means that a layer does not rescale
    // a voice for the others mixed with it.
    EXPECT_EQ(both[between], tune[between]) << "no tick sounding between";
    EXPECT_EQ(renderScoreLayer(readScore(kTwoBars), 0, kRate), both) << "the same score, the same samples";
}

TEST(MusicScoreTest, FaultsNameTheirLine) {
    const std::string head = "tempo 120\nbeats 4\ninstrument t sine volume 0.5\n";
    struct {
        std::string text;
        // 0 stands for a fault of the piece as a whole, such as having no layer or voices whose
        // lengths do not fit together. A voice that stops inside a bar is reported at the line
        // that follows its notes.
        int line;
        std::string expected;
    } cases[] = {
        {"tempo 400\n", 1, "tempo and one number from 30 to 300"},
        {"beats 2.5\n", 1, "beats and one whole number from 1 to 16"},
        {"instrument t hum volume 0.5\n", 1, "a wave (sine, triangle, square, saw, noise, pluck, bell), not 'hum'"},
        {"instrument t sine decay 20 volume 0.5\n", 1, "a number from 0 to 10 (seconds down to the sustain level)"},
        {"instrument t sine colour 3 volume 0.5\n", 1, "one of the instrument keys volume, duty,"},
        {"instrument t sine attack 0.1\n", 1, "a volume for instrument t"},
        {head + "instrument t saw volume 0.5\n", 4, "an instrument name not given before, not 't'"},
        {head + "voice v flute\n", 4, "an instrument given before, not 'flute'"},
        {head + "voice v t\n  | A4/4 H4/4 A4/2 |\n", 5,
         "a note such as C4/4, F#3/8., Bb2+D3+F3/2 or r/4 (a rest), not 'H4/4'"},
        {head + "voice v t\n  | A4/5 A4/2 |\n", 5, "not 'A4/5'"},
        {head + "voice v t\n  | A4/4 A4/2 | A4/1 |\n", 5, "bars of 4 beats, but this one holds 3"},
        {head + "voice v t\n  | A4/2. A4/2 |\n", 5, "'A4/2' runs past the bar's end"},
        {head + "voice v t\n  | A4/2 A4/4\nlayer L v\n", 6,
         "voice v to end with a whole bar, but its last bar holds 3 of the 4"},
        {head + "voice v t\n", 4, "notes for voice v"},
        {head + "voice v t\n | A4/1 |\nlayer L w\n", 6, "a voice given before, not 'w'"},
        {head + "voice v t\n | A4/1 |\nlayer L\n", 6, "the voices of layer L"},
        {head + "voice v t\n | A4/1 |\nlayer L v\nlayer L v\n", 7, "a sample name no other layer has, not 'L'"},
        {head + "voice v t\n | A4/1 |\nlayer L.x v\n", 6, "a sample name of letters, digits and _"},
        {head + "voice v t\n | A4/1 |\n", 0, "at least one layer"},
        {head + "voice v t\n | A4/1 | A4/1 | A4/1 |\nvoice w t\n | A4/1 | A4/1 |\nlayer L v w\n", 0,
         "voices that go into the piece's 3 bars a whole number of times, but voice w is 2 bars long"},
        {head + "A4/4\n", 4, "tempo, beats, instrument, voice or layer, not 'A4/4'"},
        {head + "voice v t\n | A4/1 |\ntempo 90\nlayer L v\n", 6, "before the voices"},
    };
    for (const auto& c : cases) {
        SMusicScore score;
        SScoreFault fault;
        EXPECT_FALSE(readMusicScore(c.text, score, fault)) << c.text;
        EXPECT_EQ(fault.line, c.line) << c.text;
        // A part of the message is enough, so a case may give just the words that tell its fault
        // from others.
        EXPECT_NE(fault.expected.find(c.expected), std::string::npos) << c.text << "\n" << fault.expected;
    }
}

} // namespace
