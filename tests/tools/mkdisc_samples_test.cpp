// The disc tool's sample sources: a WAV recording or a described sound becomes the ".smp" the
// sound engine caches, and a score's layers the looping samples of its music; the bank's cues
// play them, and the written disc loads through the program's check. Faulty recordings, sounds
// and scores fail with one line and leave no disc.
#include "tests/support/temp_disc.h"
#include "tests/support/wav_measures.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/music_score.h"
#include "tools/content/sample_writer.h"
#include "tools/content/synth_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Appends the low bytes of a value, lowest first, as WAV fields are stored: 32000 (0x7D00) in 4
// bytes goes out as 00 7D 00 00. The count may be at most 4, since a shift by 32 or more of a
// 32-bit value is undefined.
void samplesPut(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(char(value >> (8 * i) & 0xFF));
    }
}

// A WAV file as a recorder writes it: the format chunk (1 PCM, 3 float) and the data chunk.
std::string samplesWav(int format, int channels, uint32_t rate, int bits, const std::string& data) {
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk with its
    // header and 8 for the data chunk's header make 36. No pad byte is written, so the data should
    // have an even length.
    samplesPut(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    samplesPut(out, 16, 4);
    samplesPut(out, uint32_t(format), 2);
    samplesPut(out, uint32_t(channels), 2);
    samplesPut(out, rate, 4);
    // Bytes a second, then bytes a frame: one channel of 16 bits at 32000 Hz gives 64000 and 2.
    samplesPut(out, rate * uint32_t(channels * bits / 8), 4);
    samplesPut(out, uint32_t(channels * bits / 8), 2);
    samplesPut(out, uint32_t(bits), 2);
    out += "data";
    samplesPut(out, uint32_t(data.size()), 4);
    return out + data;
}

// Packs samples as little-endian two's complement, so -2 becomes FE FF. The result is bare data
// that samplesWav can wrap in any header, even one that misdescribes it.
std::string samplesPcm16(const std::vector<int16_t>& pcm) {
    std::string data;
    for (int16_t s : pcm) {
        samplesPut(data, uint16_t(s), 2);
    }
    return data;
}

// At tempo 120 the bar's four beats last 2 seconds. Each voice fills them, with two half notes or
// with a rest and three quarter notes. The layers' order matters: the test renders MusicLow as
// layer 0 and MusicBoth as layer 1.
const char* const kScore = R"(# two layers of one bar
tempo 120
beats 4
instrument bass triangle release 0.1 volume 0.3
instrument bell bell decay 0.5 sustain 0 volume 0.2
voice low bass
  | A2/2 E2/2 |
voice high bell
  | r/4 A5/4 C6/4 E6/4 |
layer MusicLow low
layer MusicBoth low high
)";

// A recording keeps its samples; a sound is its timbre's note (a plain sine when it names none),
// looping when it says so; a score's layers become looping samples beside it; the bank's cues
// play them all, and the disc loads whole through the program's check.
TEST(MkdiscSamplesTest, RecordingsSoundsAndScoresBecomeTheSamplesTheBankPlays) {
    const std::vector<int16_t> recording = sineTone(441.0, 12000.0, 3200);
    const fs::path scratch = makeScratchDirectory("mkdisc_samples_");
    writeSourceFile(scratch / "src" / "sound" / "Click.smp.wav", samplesWav(1, 1, 32000, 16, samplesPcm16(recording)));
    // Half a second at 32000 Hz is 16000 samples, and 110 Hz makes exactly 55 cycles in it, so the
    // end meets the start without bending the pitch.
    writeSourceFile(scratch / "src" / "sound" / "fx" / "Hum.smp.json",
                    R"({"frequency": 110, "seconds": 0.5, "amplitude": 0.25, "loop": true})");
    writeSourceFile(scratch / "src" / "sound" / "Zap.smp.json",
                    R"({"frequency": 300, "seconds": 0.2, "amplitude": 0.4, "wave": "square", "duty": 0.25,
                        "glide": 3, "glideTime": 0.1, "decay": 0.1, "sustain": 0.2, "release": 0.05})");
    writeSourceFile(scratch / "src" / "sound" / "Tune.score", kScore);
    // The bank names samples relative to sound/ and without ".smp". Inside the raw string the
    // doubled backslash is JSON's escape for one, so that cue plays the file written as
    // sound/fx/Hum.smp.
    writeSourceFile(scratch / "src" / "sound" / "Bank.snb.json",
                    R"({"cues": [{"name": "Click", "sounds": [{"samples": [{"name": "Click"}]}]},
                                  {"name": "Hum", "sounds": [{"samples": [{"name": "fx\\Hum", "loop": true}]}]},
                                  {"name": "Zap", "sounds": [{"samples": [{"name": "Zap"}]}]},
                                  {"name": "Low", "sounds": [{"samples": [{"name": "MusicLow", "loop": true,
                                                                           "cache": "stream"}]}]},
                                  {"name": "Both", "sounds": [{"samples": [{"name": "MusicBoth", "loop": true,
                                                                            "cache": "stream"}]}]}]})");
    // The program reads a disc with this marker from its folders, as the check does.
    writeSourceFile(scratch / "src" / "staging.yes", "");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    const std::map<std::string, std::string> written = discTreeOf(scratch / "disc");
    SSampleFileOptions looping;
    looping.loop = true;
    // Five samples, the bank and the marker. The exact count also catches a stray file that none
    // of the lookups below would notice.
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written.at("sound/Click.smp"), sampleFileBytes(recording));
    // The expected bytes come from the same synth and writer functions, so this comparison proves
    // that the tool passes on the right settings. The frequency and level measured below judge the
    // sound itself.
    const std::vector<int16_t> hum = synthPcm16(synthLoop(STimbre(), 110.0, 16000, 32000, 1), 0.25f);
    EXPECT_EQ(written.at("sound/fx/Hum.smp"), sampleFileBytes(hum, looping));
    // A plain sound is still the sine it names, its level kept across the loop's join.
    EXPECT_NEAR(measureFrequency(hum, 32000), 110.0, 0.1);
    // 1600 samples hold 5.5 cycles of 110 Hz. A sine's RMS over whole half cycles doesn't depend
    // on where it starts, so the expected level is 0.25 * 32767 / sqrt(2), about 5792, and 60
    // allows roughly 1 percent.
    EXPECT_NEAR(measureRms(std::vector<int16_t>(hum.begin(), hum.begin() + 1600)), 0.25 * 32767.0 / std::sqrt(2.0),
                60.0);
    // These values repeat the keys of Zap.smp.json and must change together with them, or the byte
    // comparison fails.
    STimbre zap;
    zap.wave = eSynthSquare;
    zap.duty = 0.25f;
    zap.glide = 3.0f;
    zap.glideTime = 0.1f;
    zap.decay = 0.1f;
    zap.sustain = 0.2f;
    zap.release = 0.05f;
    // The JSON's seconds cover the whole sound, release included, while synthNote takes the time
    // the note is held: 0.2 - 0.05 = 0.15.
    EXPECT_EQ(written.at("sound/Zap.smp"), sampleFileBytes(synthPcm16(synthNote(zap, 300.0, 0.15, 32000, 1), 0.4f)));
    SMusicScore score;
    SScoreFault fault;
    ASSERT_TRUE(readMusicScore(kScore, score, fault));
    // No peak is passed here, unlike for the described sounds: a layer's level comes from its
    // instruments' volumes. Both layers carry the loop flag though the score has no word for it.
    EXPECT_EQ(written.at("sound/MusicLow.smp"),
              sampleFileBytes(synthPcm16(renderScoreLayer(score, 0, 32000)), looping));
    EXPECT_EQ(written.at("sound/MusicBoth.smp"),
              sampleFileBytes(synthPcm16(renderScoreLayer(score, 1, 32000)), looping));
    EXPECT_EQ(written.count("sound/Tune"), 0u) << "a score makes its layers only";

    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    // Writing the same sources into a fresh folder must give the same bytes, so nothing in the
    // output may depend on the time, the folder or the order of a directory listing.
    ASSERT_EQ(runMkdisc((scratch / "src").string() + " " + (scratch / "again").string()).status, 0);
    EXPECT_EQ(discTreeOf(scratch / "again"), written) << "a second writing differs";
    fs::remove_all(scratch);
}

TEST(MkdiscSamplesTest, AFaultyRecordingSoundOrScoreFailsWithOneLineAndLeavesNoDisc) {
    // 64 samples make 128 bytes, which most WAV rows reuse under a header with one wrong field.
    const std::string pcm = samplesPcm16(sineTone(100.0, 1000.0, 64));
    // The message for a sound that is too loud quotes its peak, so the expected figure is computed
    // from the same wave, frequency and length as the noise row below. That row is a fault only
    // while this peak is above 1, as its amplitude is 1.
    STimbre noise;
    noise.wave = eSynthNoise;
    char noisePeak[16];
    std::snprintf(noisePeak, sizeof noisePeak, "%.2f", double(synthPeak(synthNote(noise, 440.0, 1.0, 32000, 1))));
    // Each row is a source's path, its text and the line the tool must print. Several sit right at
    // a limit: 16000 Hz is exactly half the rate, and the rule asks for less. The 24-bit row cuts
    // its data to 96 bytes, which is 32 whole samples. In the score that is too loud, each voice
    // alone stays within full scale at volume 1, but layer L adds the two and peaks at 2.00; the
    // fault is reported at the layer's line, 6, not at an instrument's.
    const std::vector<SMkdiscFault> faults = {
        {"sound/a.smp.wav", "not a recording at all, only words",
         "sound/a.smp.wav: expected a WAV recording (Format not recognised.)"},
        {"sound/a.smp.wav", samplesWav(1, 2, 32000, 16, pcm),
         "sound/a.smp.wav: expected one channel of 16-bit PCM, not 2 of 16-bit PCM"},
        {"sound/a.smp.wav", samplesWav(1, 1, 32000, 8, pcm),
         "sound/a.smp.wav: expected one channel of 16-bit PCM, not 1 of 8-bit PCM"},
        {"sound/a.smp.wav", samplesWav(1, 1, 32000, 24, pcm.substr(0, 96)),
         "sound/a.smp.wav: expected one channel of 16-bit PCM, not 1 of 24-bit PCM"},
        {"sound/a.smp.wav", samplesWav(3, 1, 32000, 32, pcm),
         "sound/a.smp.wav: expected one channel of 16-bit PCM, not 1 of 32-bit float"},
        {"sound/a.smp.wav", samplesWav(1, 1, 22050, 16, pcm),
         "sound/a.smp.wav: expected a rate of 32000 Hz, the one the sound device plays, not 22050"},
        {"sound/a.smp.wav", samplesWav(1, 1, 32000, 16, ""), "sound/a.smp.wav: expected 1 to 16777216 samples, not 0"},
        {"sound/a.wav", samplesWav(1, 1, 32000, 16, pcm),
         std::string("sound/a.wav: expected a name ending in one of ") + kMkdiscKindSuffixes},
        {"art/a.smp.wav", samplesWav(1, 1, 32000, 16, pcm),
         "art/a.smp.wav: expected a sample under sound/, where the game reads them"},
        {"sound/a.smp.json", R"({"seconds": 1})",
         "sound/a.smp.json: key frequency: expected the tone's frequency in Hz, but the key is missing"},
        {"sound/a.smp.json", R"({"frequency": 16000, "seconds": 1})",
         "sound/a.smp.json: key frequency: expected a frequency from 20 Hz to below half the rate, 16000"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 0})",
         "sound/a.smp.json: key seconds: expected a length of 1 to 16777216 samples at the rate"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "amplitude": 1.5})",
         "sound/a.smp.json: key amplitude: expected a peak more than 0 and at most 1 (full scale)"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "shape": "square"})",
         "sound/a.smp.json: key shape: expected one of the keys frequency, seconds, amplitude, loop, wave, duty, "
         "noise, attack, decay, sustain, release, glide, glideTime, vibrato, vibratoRate, tremolo, tremoloRate, "
         "lowpass"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "wave": "hum"})",
         R"(sound/a.smp.json: key wave: expected one of "sine", "triangle", "square", "saw", "noise", "pluck", "bell")"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "tremolo": 2})",
         "sound/a.smp.json: key tremolo: expected a number from 0 to 1 (the depth of the level's wobble)"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "loop": true, "release": 0.2})",
         "sound/a.smp.json: expected a loop that stays steady: no attack, decay below full sustain, release or "
         "glide, and no pluck or bell"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 0.1, "release": 0.2})",
         "sound/a.smp.json: key release: expected a release no longer than the sound's seconds"},
        {"sound/a.smp.json", R"({"frequency": 440, "seconds": 1, "amplitude": 1, "wave": "noise"})",
         "sound/a.smp.json: key amplitude: expected an amplitude that keeps the sound within full scale, but it peaks "
         "at " +
             std::string(noisePeak) + " of it"},
        {"sound/a.score", "tempo 120\nvoice v\n", "sound/a.score: line 2: expected a voice's name and its instrument"},
        {"sound/a.score", "instrument t sine volume 1\nvoice v t\n | A4/1 |\nvoice w t\n | C5/1 |\nlayer L v w\n",
         "sound/a.score: line 6: expected layer L to stay within full scale, but it peaks at 2.00 of it: lower its "
         "instruments' volumes"},
        {"art/a.score", "instrument t sine volume 0.5\nvoice v t\n | A4/1 |\nlayer L v\n",
         "art/a.score: expected a score under sound/, where the game reads its samples"},
    };
    // The empty list means that no row needs another source beside it to reach its fault.
    expectEachFaultFails(faults, {});
}

} // namespace
