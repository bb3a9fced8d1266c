// Runs of the built game on the sample disc (see sample_run.h).
#include "tests/support/sample_run.h"

#include "tests/support/command_run.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

SSampleRun runSampleGame(const std::string& name, const std::string& input, int frames, int frameEvery,
                         const std::string& extraSettings) {
    SSampleRun run;
    run.dir = makeScratchDirectory(("sample_" + name + "_").c_str());
    run.frames = run.dir / "frames";
    std::filesystem::create_directories(run.frames);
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
