// The built game run inside a benchmark program, on the sample disc, as velbin_noe runs it: on
// the program's main thread (the host's allocations the engine keeps in 32-bit words come from
// that thread's low heap), on the virtual clock, with a scripted input file, but held at every
// retrace. A driver on a thread of its own lets it on frame by frame (or to a chosen frame) and
// looks at it while it is held: its heaps, its profile events, the wall time a frame took.
// Nothing of the game is changed; a held game is simply a game waiting for its next retrace.
// A step is one retrace: usually one frame, but a frame that waits on the disc by sleeping on
// the virtual clock spans several retraces and is held at each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SSampleGameSettings {
    std::string disc;              // empty: the sample disc the build writes
    std::string input;             // the input file's text
    std::string video = "none";    // "none" still draws through the host GPU, headless
    std::vector<std::string> more; // further program settings ("--frame-images=DIR")
    // Files of the save memory's home directory at power-on (name to bytes): a console played
    // before; none for a new one.
    std::map<std::string, std::string> saveFiles;
};

class CSampleGameRun {
  public:
    // Writes the input file and the save memory (empty unless the settings give files) into a
    // scratch directory, sends the game's own output to `logFile` and plays the game on this
    // thread; `driver` runs on its own from the game's first retrace, and the process ends with
    // status 0 when it returns (1 when the settings are refused or the game ends first).
    [[noreturn]] static void play(const SSampleGameSettings& settings, const std::string& logFile,
                                  std::function<void(CSampleGameRun&)> driver);
    // Lets the game on until its retrace count is at least `frame`, and holds it there.
    void runTo(uint32_t frame);
    // One frame: from this retrace to the next. The wall seconds it took; the CPU seconds the
    // process spent on it (the game's thread, the host GPU's threads, the disc's worker) go to
    // `cpuSeconds` when it is given: a measure that a crowded machine's waits do not inflate.
    double step(double* cpuSeconds = nullptr);
    // The CPU time the process has used so far, in seconds.
    static double processCpuSeconds();
    // The retrace the game is held at.
    uint32_t frame() const;
    // Runs `action` on the game's thread at the retrace it is held at, before it goes on (for a
    // transition the game itself would make there, such as a menu's choice).
    void onGameThread(std::function<void()> action);
    // Where the game writes its output (standard output and the debug log).
    const std::string& logFile() const { return mLogFile; }
    // What standard output was before the game took it: the program's results go here.
    static std::FILE* results() { return theResults; }
    // The game cannot be stopped from outside but by its power button, which ends the process:
    // the results are flushed first, then the process ends with `status`.
    [[noreturn]] static void finish(int status);

  private:
    bool prepare(const SSampleGameSettings& settings, const std::string& logFile);

    static std::FILE* theResults;
    std::string mLogFile;
    std::string mScratch;
};

// The directory the build writes the sample disc to.
std::string sampleDiscDir();
