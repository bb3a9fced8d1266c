// Runs of the built game on the sample disc (see sample_run.h).
#include "tests/support/sample_run.h"

#include "tests/support/command_run.h"
#include "tests/support/temp_disc.h"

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
                                " --frame-every=" + std::to_string(frameEvery) + " " + extraSettings;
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
