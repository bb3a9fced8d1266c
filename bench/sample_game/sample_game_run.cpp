// The built game held at its retraces (see sample_game_run.h).
#include "bench/sample_game/sample_game_run.h"

#include "engine/game/program_entry.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex theHoldLock;
std::condition_variable theHoldChange;
std::thread::id theGameThread;
uint32_t theHeldAt = 0;    // the retrace the game waits at (valid while theHolding)
uint32_t theAllowedTo = 0; // the game is held at the first retrace at or past this one
bool theHolding = false;
std::function<void()> theAction; // run by the game at its held retrace
thread_local bool theInHook = false;

std::vector<std::string> theArgs;
std::vector<char*> theArgv;

// A time hook of the platform: on the game's thread, once the retraces reach the allowed one,
// the game waits here until the driver lets it on. The hook runs wherever the game sleeps on
// the virtual clock: at its retrace wait, but also inside a frame that polls for the disc.
void holdAtRetrace() {
    if (theInHook || std::this_thread::get_id() != theGameThread) {
        return;
    }
    theInHook = true;
    const uint32_t count = VIGetRetraceCount(); // brings the retraces up to the clock first
    std::unique_lock<std::mutex> lock(theHoldLock);
    if (count >= theAllowedTo) {
        theHeldAt = count;
        theHolding = true;
        theHoldChange.notify_all();
        for (;;) {
            theHoldChange.wait(lock, [] { return theAllowedTo > theHeldAt || theAction; });
            if (!theAction) {
                break;
            }
            theAction(); // under the lock: the main thread only waits meanwhile
            theAction = nullptr;
            theHoldChange.notify_all();
        }
        theHolding = false;
    }
    theInHook = false;
}

} // namespace

std::string sampleDiscDir() {
    return VELBIN_BINARY_DIR "/disc";
}

void CSampleGameRun::play(const SSampleGameSettings& settings, const std::string& logFile,
                          std::function<void(CSampleGameRun&)> driver) {
    CSampleGameRun run;
    if (!run.prepare(settings, logFile)) {
        finish(1);
    }
    theGameThread = std::this_thread::get_id();
    OSHostAddTimeHook(holdAtRetrace);
    std::thread([&run, driver] {
        {
            std::unique_lock<std::mutex> lock(theHoldLock);
            theHoldChange.wait(lock, [] { return theHolding; });
        }
        driver(run);
        finish(0);
    }).detach();
    programMain(int(theArgv.size()) - 1, theArgv.data());
    std::fprintf(stderr, "the game ended before its driver\n");
    finish(1);
}

bool CSampleGameRun::prepare(const SSampleGameSettings& settings, const std::string& logFile) {
    char scratch[] = "/tmp/velbin_sample_game_XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return false;
    }
    mScratch = scratch;
    const std::string input = mScratch + "/input.txt";
    std::ofstream(input, std::ios::binary) << settings.input;
    // The save memory must exist: without it the profile's first save fails.
    const std::string nand = mScratch + "/nand";
    ::mkdir(nand.c_str(), 0755);
    for (const auto& [name, bytes] : settings.saveFiles) {
        std::ofstream(nand + "/" + name, std::ios::binary) << bytes;
    }
    theArgs = {"velbin_noe",      "--disc=" + (settings.disc.empty() ? sampleDiscDir() : settings.disc),
               "--time=virtual",  "--video=" + settings.video,
               "--audio=none",    "--nand=" + nand,
               "--input=" + input};
    theArgs.insert(theArgs.end(), settings.more.begin(), settings.more.end());
    theArgv.clear();
    for (std::string& arg : theArgs) {
        theArgv.push_back(arg.data());
    }
    theArgv.push_back(nullptr);
    char error[512];
    if (!PlatformParseSettings(int(theArgv.size()) - 1, theArgv.data(), error, sizeof(error))) {
        std::fprintf(stderr, "the game's settings: %s\n", error);
        return false;
    }
    // The clock was chosen before main, from this program's own command line, by the game's
    // static objects (they read the time): without this the game ran on the real clock, its
    // frames paced by real retraces and its inputs landing wherever the host's speed put them.
    OSSetVirtualTime(PlatformSettingIs("time", "virtual"));
    // The game's output goes to the log; the program's own stays where standard output was.
    std::fflush(stdout);
    mLogFile = logFile;
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int keep = ::dup(1);
    if (log < 0 || keep < 0) {
        std::perror(logFile.c_str());
        return false;
    }
    theResults = fdopen(keep, "w");
    std::setvbuf(theResults, nullptr, _IOLBF, 0); // a watcher of the results sees each line
    ::dup2(log, 1);
    ::close(log);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // the log keeps up with the game, as a terminal would
    PlatformInputStart();
    return true;
}

void CSampleGameRun::runTo(uint32_t frame) {
    std::unique_lock<std::mutex> lock(theHoldLock);
    if (theHolding && theHeldAt >= frame) {
        return;
    }
    theAllowedTo = frame;
    theHoldChange.notify_all();
    // Careful: the game must first leave its held retrace before a new hold counts.
    theHoldChange.wait(lock, [&] { return theHolding && theHeldAt >= frame; });
}

double CSampleGameRun::step(double* cpuSeconds) {
    const double cpu = processCpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    runTo(frame() + 1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (cpuSeconds) {
        *cpuSeconds = processCpuSeconds() - cpu;
    }
    return wall;
}

double CSampleGameRun::processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint32_t CSampleGameRun::frame() const {
    std::lock_guard<std::mutex> lock(theHoldLock);
    return theHeldAt;
}

void CSampleGameRun::onGameThread(std::function<void()> action) {
    std::unique_lock<std::mutex> lock(theHoldLock);
    theAction = std::move(action);
    theHoldChange.notify_all();
    theHoldChange.wait(lock, [] { return !theAction; });
}

std::FILE* CSampleGameRun::theResults = nullptr;

void CSampleGameRun::finish(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
