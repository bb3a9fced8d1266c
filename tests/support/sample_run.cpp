// Runs of the built game on the sample disc (see sample_run.h).
#include "tests/support/sample_run.h"

#include "tests/support/command_run.h"
#include "tests/support/temp_disc.h"
#include "tests/support/wav_measures.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

SSampleRun runSampleGame(const std::string& name, const std::string& input, int frames, int frameEvery,
                         const std::string& extraSettings) {
    return runSampleGameFromSave(name, {}, input, frames, frameEvery, extraSettings);
}

SSampleRun runSampleGameFromSave(const std::string& name, const std::map<std::string, std::string>& saveFiles,
                                 const std::string& input, int frames, int frameEvery,
                                 const std::string& extraSettings) {
    SSampleRun run;
    run.dir = makeScratchDirectory(("sample_" + name + "_").c_str());
    run.frames = run.dir / "frames";
    run.audio = run.dir / "audio.wav";
    std::filesystem::create_directories(run.frames);
    std::filesystem::create_directories(run.dir / "nand");
    for (const auto& [file, bytes] : saveFiles) {
        std::ofstream(run.dir / "nand" / file, std::ios::binary) << bytes;
    }
    const std::filesystem::path inputFile = run.dir / "input.txt";
    std::ofstream(inputFile, std::ios::binary) << input;
    // A run that never ends is stopped (status 124) rather than holding the test up for good; the
    // sanitizer build runs the same frames several times slower.
    const std::string command = std::string("timeout 900 " VELBIN_BINARY_DIR "/app/velbin_noe --disc=" VELBIN_BINARY_DIR
                                            "/disc --time=virtual --video=none --audio=none --nand=") +
                                (run.dir / "nand").string() + " --input=" + inputFile.string() +
                                " --frames=" + std::to_string(frames) + " --frame-images=" + run.frames.string() +
                                " --frame-every=" + std::to_string(frameEvery) + " --audio-out=" + run.audio.string() +
                                " " + extraSettings;
    const SCommandRun result = runCommand(command);
    run.log = result.output;
    run.status = result.status;
    return run;
}

int sampleDiscLevelIndex(const std::string& fileName) {
    // The table's count byte, then rows of 179 bytes, each starting with the level's file name
    // NUL-padded to 48 bytes (tools/content/level_table_writer.h).
    std::ifstream in(VELBIN_BINARY_DIR "/disc/data/levelprops.dat", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kRow = 179, kFileField = 48;
    const int count = table.empty() ? 0 : int(static_cast<unsigned char>(table[0]));
    for (int row = 0; row < count && 1 + (size_t(row) + 1) * kRow <= table.size(); ++row) {
        const std::string field = table.substr(1 + size_t(row) * kRow, kFileField);
        if (field.substr(0, field.find('\0')) == fileName) {
            return row;
        }
    }
    return -1;
}

std::filesystem::path sampleDiscDirectory() {
    return VELBIN_BINARY_DIR "/disc";
}

std::filesystem::path frameImage(const SSampleRun& run, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return run.frames / name;
}

std::vector<int16_t> runAudio(const SSampleRun& run, int first, int last) {
    const SWavData wav = readWav(run.audio.string());
    if (!wav.ok || wav.channels != 2 || last < first) {
        return {};
    }
    // Stereo words from the frame's start: a frame is a sixtieth of the rate's samples.
    const size_t from = size_t(first) * wav.rate / 60 * 2, to = size_t(last) * wav.rate / 60 * 2;
    std::vector<int16_t> left;
    for (size_t i = from; i < to && i < wav.samples.size(); i += 2) {
        left.push_back(wav.samples[i]);
    }
    return left;
}

void expectHeard(const SSampleRun& run, int first, int last, double hertz, const std::string& what) {
    const std::vector<int16_t> heard = runAudio(run, first, last);
    ASSERT_FALSE(heard.empty()) << what << ": no sound from frame " << first << " to " << last << " in " << run.audio;
    // The quietest music of the sample disc peaks at 8 % of full scale: an RMS of some 1900.
    EXPECT_GT(measureRms(heard), 300.0) << what << ": silence from frame " << first << " to " << last;
    const int pitch = dominantFrequency(heard, 32000, int(hertz / 2.0), int(hertz * 2.0));
    EXPECT_NEAR(pitch, hertz, hertz * 0.02) << what << " from frame " << first << " to " << last;
}

void expectInOrder(const std::string& log, std::initializer_list<std::string> lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        if (found == std::string::npos) {
            // The log's tail shows where the run went instead.
            const size_t tail = log.size() > 6000 ? log.size() - 6000 : 0;
            ADD_FAILURE() << "missing after offset " << at << ": " << line << "\n...\n" << log.substr(tail);
            return;
        }
        at = found + 1;
    }
}

void expectNoMissingFile(const std::string& log) {
    size_t at = log.find("DVD: no file");
    if (at != std::string::npos) {
        ADD_FAILURE() << "the run missed a file: " << log.substr(at, log.find('\n', at) - at);
    }
}
