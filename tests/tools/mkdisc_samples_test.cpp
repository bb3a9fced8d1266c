// The disc tool's sample sources: a WAV recording or a described tone becomes the ".smp" the
// sound engine caches; the bank's cues play them, and the written disc
// loads through the program's check. Faulty recordings and tones fail with one line and leave no
// disc.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/sample_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

void samplesPut(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(char(value >> (8 * i) & 0xFF));
    }
}

// A WAV file as a recorder writes it: the format chunk (1 PCM, 3 float) and the data chunk.
std::string samplesWav(int format, int channels, uint32_t rate, int bits, const std::string& data) {
    std::string out = "RIFF";
    samplesPut(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    samplesPut(out, 16, 4);
    samplesPut(out, uint32_t(format), 2);
    samplesPut(out, uint32_t(channels), 2);
    samplesPut(out, rate, 4);
    samplesPut(out, rate * uint32_t(channels * bits / 8), 4);
    samplesPut(out, uint32_t(channels * bits / 8), 2);
    samplesPut(out, uint32_t(bits), 2);
    out += "data";
    samplesPut(out, uint32_t(data.size()), 4);
    return out + data;
}

std::string samplesPcm16(const std::vector<int16_t>& pcm) {
    std::string data;
    for (int16_t s : pcm) {
        samplesPut(data, uint16_t(s), 2);
    }
    return data;
}

// A recording keeps its samples; a tone is the sine it describes, looping when it
// says so; the bank's cues play both, and the disc loads whole through the program's check.
TEST(MkdiscSamplesTest, RecordingsAndTonesBecomeTheSamplesTheBankPlays) {
    const std::vector<int16_t> recording = sineTone(441.0, 12000.0, 3200);
    const fs::path scratch = makeScratchDirectory("mkdisc_samples_");
    writeSourceFile(scratch / "src" / "sound" / "Click.smp.wav", samplesWav(1, 1, 32000, 16, samplesPcm16(recording)));
    writeSourceFile(scratch / "src" / "sound" / "fx" / "Hum.smp.json",
                    R"({"frequency": 110, "seconds": 0.5, "amplitude": 0.25, "loop": true})");
    writeSourceFile(scratch / "src" / "sound" / "Bank.snb.json",
                    R"({"cues": [{"name": "Click", "sounds": [{"samples": [{"name": "Click"}]}]},
                                  {"name": "Hum", "sounds": [{"samples": [{"name": "fx\\Hum", "loop": true}]}]}]})");
    // The program reads a disc with this marker from its folders, as the check does.
    writeSourceFile(scratch / "src" / "staging.yes", "");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    const std::map<std::string, std::string> written = discTreeOf(scratch / "disc");
    SSampleFileOptions hum;
    hum.loop = true;
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written.at("sound/Click.smp"), sampleFileBytes(recording));
    EXPECT_EQ(written.at("sound/fx/Hum.smp"), sampleFileBytes(sineTone(110.0, 0.25 * 32767.0, 16000), hum));

    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    ASSERT_EQ(runMkdisc((scratch / "src").string() + " " + (scratch / "again").string()).status, 0);
    EXPECT_EQ(discTreeOf(scratch / "again"), written) << "a second writing differs";
    fs::remove_all(scratch);
}

TEST(MkdiscSamplesTest, AFaultyRecordingOrToneFailsWithOneLineAndLeavesNoDisc) {
    const std::string pcm = samplesPcm16(sineTone(100.0, 1000.0, 64));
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
         "sound/a.smp.json: key shape: expected one of the keys frequency, seconds, amplitude, loop"},
    };
    expectEachFaultFails(faults, {});
}

} // namespace
