// Runs of the built game on the sample disc the build writes, for the tests that play it from
// power-on: each run has a scratch directory of its own (its input file, its save memory, its
// frame images), so runs never see each other's profiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct SSampleRun {
    std::string log;              // standard output and error together
    int status = -1;              // exit status (124 when the run was stopped for running too long)
    std::filesystem::path dir;    // the run's scratch directory
    std::filesystem::path frames; // dir/frames: frame_NNNNNN.png
};

// Runs velbin_noe on build/disc on the virtual clock, headless and silent, with `input` as the
// input file's text, for `frames` frames, writing every `frameEvery`-th frame image (and the
// last) into dir/frames. `extraSettings` are more program settings ("--language=2").
SSampleRun runSampleGame(const std::string& name, const std::string& input, int frames, int frameEvery,
                         const std::string& extraSettings = "");

// The same, on a console that has been played before: `saveFiles` (file name to bytes) lie in the
// save memory's home directory at power-on. `program` is the game program of build/app that
// runs: another revision's ("velbin_noa_early", "velbin_noe_interim") plays its own road.
SSampleRun runSampleGameFromSave(const std::string& name, const std::map<std::string, std::string>& saveFiles,
                                 const std::string& input, int frames, int frameEvery,
                                 const std::string& extraSettings = "", const std::string& program = "velbin_noe");

// The lines of an input file's text stamped before `frame` (a road without its later clicks).
std::string inputBefore(const std::string& input, int frame);

// The Nunchuk stick lines, every 6 frames from `fromFrame` to `toFrame`, that steer a sky dive
// down the sample sky dive's shape chains, its first ring passing at `firstRingFrame`.
std::string skyDiveSteering(int firstRingFrame, int fromFrame, int toFrame);

// The row of the built sample disc's level table that plays the level file `fileName`; -1 when
// none does (or the table does not read).
int sampleDiscLevelIndex(const std::string& fileName);

// The sample disc the build writes (build/disc), for tests that run on a changed copy of it.
std::filesystem::path sampleDiscDirectory();

// The frame image a run wrote at `frame`.
std::filesystem::path frameImage(const SSampleRun& run, int frame);

// Fails unless the lines appear in the log in this order.
void expectInOrder(const std::string& log, std::initializer_list<std::string> lines);

// Fails on any "DVD: no file" line: the run asked for a file the sample disc does not hold.
void expectNoMissingFile(const std::string& log);
// Fails on each line that tells of a fault no sample run may meet: a missing file, a fatal stop,
// memory that ran out ("Out of memory", "Unable to allocate").
void expectNoFaultLines(const std::string& log);

// The value columns the results screens logged for the row of that label ("Score"), one list per
// results screen in the order they came.
std::vector<std::vector<int>> resultsRows(const std::string& log, const std::string& label);

// A profile's record (the first one's unless said) of a level in the save file the run left:
// done, the two record flags (within par, the level's own mark: all collected or full
// accuracy), its low (a time) and high (a score) values.
struct SSavedLevel {
    bool done = false;
    bool flagA = false;
    bool flagB = false;
    int32_t low = 0;
    uint32_t high = 0;
};
SSavedLevel savedLevel(const SSampleRun& run, int level, int profile = 0);
