// The sample tower's frames in the built game, played on the sample disc by the front end's road
// and held at its retraces (bench/sample_game/): each iteration is one frame of the level as the
// game runs it. With --level=village, the sample village's, on a console played up to it: its
// people walking the navigation mesh, the crowd on its path, the rag-doll, the cinematics and the
// hero walked near the runner, who flees. With --level=harbour, the sample harbour's instead, from a
// console played up to it (tests/support/sample_harbour.h): its script's tour of the sea, the glass,
// the lamps, the yard and the quayside, then the tower behind its gate. With --level=sky_course,
// sky_zeppelin, sky_airplane or sky_prince, one of the sky levels, played as its sample run plays it
// (tests/support/sky_run_input.h) from its tutorial let go to its results, each frame timed both
// ways at once. With --level=vampire or --level=ape, a boss level's, from a console played up to
// it, through its fight as its sample run plays it (tests/sample/input/): the vampire's waking, his
// first bats, a hit and his bats again; the ape's planes downed by the hammers.
// - The simulation step (CGame::simulate, timed by the engine's own profile events): the time
//   of every tower frame over a minute of play from the level's start, the busiest of them as a
//   counter. Goal: the busiest under 1 ms, beside the console's 16.7-ms frame.
// - The whole frame with drawing through the host GPU (headless, on llvmpipe where Mesa is the
//   renderer) in the game's 480-line NTSC mode (640 x 448 after its overscan): from one retrace
//   to the next, in wall time and in the process's CPU time. Goal: under 16.7 ms. Its frames'
//   simulation steps are reported beside (sim_busiest_ms): the harbour measures the whole frame
//   first, over its tour (1200 frames by default), then the simulation step over the tower's play
//   after it.
//   On the virtual clock each step is one frame of work; LP_NUM_THREADS=0 draws on the game's
//   thread, as the tests do (about the same wall time, half the CPU of llvmpipe's threads).
// The peer is the console's frame budget: the counters give each time's share of it.
// With --level=yeti the same frames are those of the yeti boss's level, entered from the map on a
// console played up to it, from the throw of its platform on: the breath on the falling stacks,
// its sway in front of the tower and the blocker's tests, the busiest of its fight.
// With --level=race the whole frames of the sample race played by the two that join of four
// remotes (tests/support/sample_race.h), from its game screen through the two towers' play, each
// one's attack on the other and the win to the results: two towers, their stacks and bars, and
// each half of the screen drawn for its player. Its simulation steps are those of the same frames
// (sim_busiest_ms), the race being too short for a second pass.
// With --profile=off a level's whole frames run without the engine's profile events, as the game
// runs them (the simulation step, which they time, is then not reported): a second run of the
// same frames, the way to read the whole frame apart from the cost of measuring the step.
//
//   build/bench/sample_frame_bench [--level=tower|harbour|yeti|village|race|vampire|ape|sky_course|sky_zeppelin|
//                                  sky_airplane|sky_prince] [--frames=N] [--disc=DIR] [--log=FILE]
//                                  [--frame-times=FILE] [--profile=off] [benchmark flags]
#include "bench/sample_game/sample_game_run.h"
#include "engine/ground/diagnostics/profile.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "platform/gx/gx.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sample_harbour.h"
#include "tests/support/sample_race.h"
#include "tests/support/sample_road.h"
#include "tests/support/sky_run_input.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
// The road's last press is at this retrace; the level loads soon after.
constexpr uint32_t kRoadDone = 1630;
constexpr uint32_t kVillageRoadDone = 1882;
constexpr uint32_t kRoadGivesUp = 3600;
// The road into a boss level ends with its last intro prompt; the yeti throws its platform at
// about this retrace of the road into its level (tests/sample/sample_yeti_run_test.cpp).
constexpr uint32_t kBossRoadDone = 1842;
constexpr uint32_t kYetiThrown = 7400;
// The race road's last press (the race list's Play). The race is won some 650 retraces later;
// the frames measured end before its results' Levels (clicked at retrace 2434).
constexpr uint32_t kRaceRoadDone = 1566;
constexpr int kRaceFrames = 700;

CSampleGameRun* theGame = nullptr;
// Where the frames' times go one a line (--frame-times=FILE; each benchmark that runs writes the
// file anew). The simulation steps' benchmark: the retrace and the step's milliseconds, to set a
// step that changes something beside its neighbours. The whole frames' benchmark: to find the
// busiest frames of a run and set them beside a profile taken on the same monotonic clock. Each
// line: the retrace, the frame's start in seconds, its wall and process CPU time and the game
// thread's CPU time in milliseconds, the primitives GX drew and the GL draws they took, the shader
// programs it built and the texture levels it uploaded, and the simulation step's milliseconds
// (negative for none).
std::string theFrameTimesFile;
// Whether the whole frames are profiled (--profile=off: not). A busy frame logs some 30,000
// profile events, a measure's cost the game never pays; without them the simulation step goes
// unmeasured, and the whole frames are the game's own.
bool theProfiled = true;

// The game runs on the process's first thread (the driver steps it from another): the CPU time
// it has run, llvmpipe's threads and the driver's waits left out.
double gameThreadCpuSeconds() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(getpid()));
    unsigned long long ns = 0;
    if (std::FILE* f = std::fopen(path, "r")) {
        if (std::fscanf(f, "%llu", &ns) != 1) {
            ns = 0;
        }
        std::fclose(f);
    }
    return double(ns) * 1e-9;
}

// The profile's clock for the measured frames: the processor's time-stamp counter where it runs
// at one rate whatever the core's speed or sleep. A busy frame logs some 30,000 profile events,
// and reading the host's monotonic clock for each (about 27 ns here, against 11) made the profile
// a tenth of the game thread's time in them: a cost of measuring, not of the game.
#if defined(__x86_64__)
uint64_t timeStampCounter() {
    return __rdtsc();
}

bool steadyTimeStampCounter() {
    std::ifstream cpu("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpu, line)) {
        if (line.compare(0, 5, "flags") == 0) {
            return line.find(" constant_tsc") != std::string::npos && line.find(" nonstop_tsc") != std::string::npos;
        }
    }
    return false;
}

// Ticks a second, against the monotonic clock over 50 ms.
uint64_t timeStampRate() {
    const auto begin = std::chrono::steady_clock::now();
    const uint64_t first = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t last = __rdtsc();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return uint64_t(double(last - first) / seconds);
}
#endif

void useCheapProfileClock() {
#if defined(__x86_64__)
    if (steadyTimeStampCounter()) {
        setProfileClockSource(timeStampCounter, timeStampRate());
    }
#endif
}

// A tower level's game screen, or the race's.
bool levelPlaying() {
    const VelbinBaseScreen* screen = gVelbinScreenMgr->getCurrentScreen();
    return screen && (screen->getType() == eScrTowerGame || screen->getType() == eScrLMPRGame);
}
int theFrames = 3600;
// The harbour's tour, from its game screen to the tower's play after it.
constexpr int kHarbourTourFrames = 1200;

struct SBossLevel {
    const char* name;
    const char* wholeFrame;
    const char* simulation;
    const char* levelFile;
    const char* area;
    const char* fight;
    int frames;
};
const SBossLevel kBossLevels[] = {{"vampire", "BM_SampleVampireWholeFrame", "BM_SampleVampireSimulationStep",
                                   "SampleVampire.lvl", kSampleMapCavernArea, "vampire_fights", 1500},
                                  {"ape", "BM_SampleApeWholeFrame", "BM_SampleApeSimulationStep", "SampleApe.lvl",
                                   kSampleMapCityArea, "ape_fight", 480}};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int tagId(const char* name) {
    for (ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext) {
        if (std::strcmp(tag->mName, name) == 0) {
            return tag->mId;
        }
    }
    return -1;
}

// How many begin events of the tag the frame recorded.
int taggedBegins(int id) {
    int n = 0;
    for (int i = 0; i < bufferInfo; ++i) {
        n += int(eventBuf[i].mCode) == (id | kProfileBeginEvent) ? 1 : 0;
    }
    return n;
}

// The seconds between the tag's first begin event and its first end event after it; negative
// when the frame recorded no such pair.
double taggedSeconds(int id) {
    uint64_t begin = 0;
    bool begun = false;
    for (int i = 0; i < bufferInfo; ++i) {
        const uint64_t time = uint64_t(eventBuf[i].mTimeHigh) << 32 | eventBuf[i].mTimeLow;
        if (int(eventBuf[i].mCode) == (id | kProfileBeginEvent) && !begun) {
            begin = time;
            begun = true;
        } else if (int(eventBuf[i].mCode) == (id | kProfileEndEvent) && begun) {
            return double(time - begin) / double(profileClockRate());
        }
    }
    return -1.0;
}

void reportBusiest(benchmark::State& state, double total, double busiest, uint32_t busiestFrame, int frames) {
    state.counters["mean_ms"] = total / frames * 1e3;
    state.counters["busiest_ms"] = busiest * 1e3;
    state.counters["busiest_frame"] = busiestFrame;
    state.counters["busiest_of_budget"] = busiest / kConsoleFrameSeconds;
}

// The value below which the given share of the sorted times lie.
double sampleFrameQuantile(std::vector<double> times, double share) {
    if (times.empty()) {
        return 0.0;
    }
    std::sort(times.begin(), times.end());
    return times[size_t(share * double(times.size() - 1) + 0.5)];
}

void BM_SampleLevelSimulationStep(benchmark::State& state) {
    const int simulate = tagId("CGame_simulate");
    if (simulate < 0) {
        state.SkipWithError("no CGame_simulate profile tag");
        return;
    }
    double total = 0.0, busiest = 0.0;
    uint32_t busiestFrame = 0;
    const uint32_t firstRetrace = theGame->frame();
    int frames = 0;
    std::FILE* stepTimes = theFrameTimesFile.empty() ? nullptr : std::fopen(theFrameTimesFile.c_str(), "w");
    for (auto _ : state) {
        profileReset();
        profileStart();
        theGame->step();
        profileStop();
        const double seconds = taggedSeconds(simulate);
        if (seconds < 0.0) {
            state.SkipWithError("a frame did not simulate: the level is not playing");
            if (stepTimes) {
                std::fclose(stepTimes);
            }
            return;
        }
        if (stepTimes) {
            std::fprintf(stepTimes, "%u %.3f\n", theGame->frame(), seconds * 1e3);
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++frames;
        if (seconds > busiest) {
            busiest = seconds;
            busiestFrame = theGame->frame();
        }
    }
    if (stepTimes) {
        std::fclose(stepTimes);
    }
    reportBusiest(state, total, busiest, busiestFrame, frames);
    state.counters["goal_ratio"] = busiest / 1e-3; // the busiest step against its 1-ms goal
    state.counters["retraces"] = theGame->frame() - firstRetrace;
}

void BM_SampleLevelWholeFrame(benchmark::State& state) {
    // Each game frame starts with its frame time: the tag counts the game's own frames.
    const int frameStart = tagId("CGameBase_computeFrameTime");
    const int simulate = tagId("CGame_simulate");
    if (frameStart < 0 || simulate < 0) {
        state.SkipWithError("no CGameBase_computeFrameTime or CGame_simulate profile tag");
        return;
    }
    double simTotal = 0.0, simBusiest = 0.0;
    uint32_t simBusiestFrame = 0;
    int simFrames = 0;
    double total = 0.0, busiest = 0.0, totalCpu = 0.0;
    uint32_t busiestFrame = 0;
    const uint32_t firstRetrace = theGame->frame();
    int frames = 0, gameFrames = 0, heldLonger = 0;
    std::vector<double> oneFrameSteps; // the steps of one game frame over one retrace
    oneFrameSteps.reserve(size_t(theFrames));
    std::FILE* frameTimes = theFrameTimesFile.empty() ? nullptr : std::fopen(theFrameTimesFile.c_str(), "w");
    double lastGameCpu = frameTimes ? gameThreadCpuSeconds() : 0.0;
    SHostGXCounts lastCounts = GXHostCounts();
    for (auto _ : state) {
        double cpu = 0.0;
        const uint32_t before = theGame->frame();
        const auto begin = std::chrono::steady_clock::now();
        if (theProfiled) {
            profileReset();
            profileStart();
        }
        const double seconds = theGame->step(&cpu);
        profileStop();
        if (frameTimes) {
            const double gameCpu = gameThreadCpuSeconds();
            const SHostGXCounts counts = GXHostCounts();
            std::fprintf(frameTimes, "%u %.6f %.3f %.3f %.3f %ld %ld %ld %ld %.3f\n", theGame->frame(),
                         std::chrono::duration<double>(begin.time_since_epoch()).count(), seconds * 1e3, cpu * 1e3,
                         (gameCpu - lastGameCpu) * 1e3, counts.draws - lastCounts.draws,
                         counts.glDraws - lastCounts.glDraws, counts.programs - lastCounts.programs,
                         counts.textureUploads - lastCounts.textureUploads,
                         theProfiled ? taggedSeconds(simulate) * 1e3 : -1.0);
            lastGameCpu = gameCpu;
            lastCounts = counts;
        }
        // Unprofiled, a step that moved one retrace on is taken for one game frame.
        const int begun = theProfiled ? taggedBegins(frameStart) : 1;
        gameFrames += begun;
        const double simulated = theProfiled ? taggedSeconds(simulate) : -1.0;
        if (simulated >= 0.0) {
            simTotal += simulated;
            ++simFrames;
            if (simulated > simBusiest) {
                simBusiest = simulated;
                simBusiestFrame = theGame->frame();
            }
        }
        if (begun == 1 && theGame->frame() == before + 1) {
            oneFrameSteps.push_back(seconds);
        } else {
            ++heldLonger;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        totalCpu += cpu;
        ++frames;
        if (seconds > busiest) {
            busiest = seconds;
            busiestFrame = theGame->frame();
        }
    }
    if (frameTimes) {
        std::fclose(frameTimes);
    }
    reportBusiest(state, total, busiest, busiestFrame, frames);
    state.counters["mean_of_budget"] = total / frames / kConsoleFrameSeconds;
    // The process's CPU time: the frame's work, llvmpipe's threads included, without the waits
    // of a crowded machine (it may exceed the wall time where llvmpipe draws on many cores).
    state.counters["cpu_ms"] = totalCpu / frames * 1e3;
    state.counters["cpu_of_budget"] = totalCpu / frames / kConsoleFrameSeconds;
    // A step is one retrace of the game; these show how many game frames and retraces the
    // steps held (a frame that waits on the disc spans several retraces).
    state.counters["game_frames"] = gameFrames;
    state.counters["retraces"] = theGame->frame() - firstRetrace;
    // A mean over the steps mixes in the few that held several frames or retraces (a frame
    // waiting on the disc, the game catching up): the steps of one frame each, apart.
    state.counters["frame_median_ms"] = sampleFrameQuantile(oneFrameSteps, 0.5) * 1e3;
    state.counters["frame_p90_ms"] = sampleFrameQuantile(oneFrameSteps, 0.9) * 1e3;
    state.counters["other_steps"] = heldLonger;
    // The simulation steps of the same frames.
    state.counters["sim_mean_ms"] = simFrames ? simTotal / simFrames * 1e3 : 0.0;
    state.counters["sim_busiest_ms"] = simBusiest * 1e3;
    state.counters["sim_busiest_frame"] = simBusiestFrame;
}

// A sky level as its sample run plays it, and how long its play lasts after the tutorial is let
// go (to just before the course ends and the results come up).
struct SSkyBenchLevel {
    const char* name;
    const SSkyLevelPlay* play;
    int playFrames;
};
const SSkyBenchLevel kSkyBenchLevels[] = {{"sky_course", &kSkyCoursePlay, 1480},
                                          {"sky_zeppelin", &kSkyZeppelinPlay, 980},
                                          {"sky_airplane", &kSkyAirplanePlay, 900},
                                          {"sky_prince", &kSkyPrincePlay, 990}};

// Every frame of the sky level's play: the simulation step by the engine's profile events and
// the whole frame by the wall and CPU time of its retrace, the busiest of each as counters.
void BM_SampleSkyLevelFrames(benchmark::State& state) {
    const int simulate = tagId("CGame_simulate");
    if (simulate < 0) {
        state.SkipWithError("no CGame_simulate profile tag");
        return;
    }
    double simTotal = 0.0, simBusiest = 0.0, frameTotal = 0.0, frameBusiest = 0.0, cpuTotal = 0.0, cpuBusiest = 0.0;
    uint32_t simBusiestFrame = 0, frameBusiestFrame = 0, cpuBusiestFrame = 0;
    int frames = 0, simulated = 0;
    std::vector<double> frameTimes;
    for (auto _ : state) {
        double cpu = 0.0;
        profileReset();
        profileStart();
        const double seconds = theGame->step(&cpu);
        profileStop();
        const double sim = taggedSeconds(simulate);
        state.SetIterationTime(seconds);
        ++frames;
        frameTotal += seconds;
        cpuTotal += cpu;
        frameTimes.push_back(seconds);
        if (seconds > frameBusiest) {
            frameBusiest = seconds;
            frameBusiestFrame = theGame->frame();
        }
        // The process's CPU time of the frame: its work without the waits of a crowded machine.
        if (cpu > cpuBusiest) {
            cpuBusiest = cpu;
            cpuBusiestFrame = theGame->frame();
        }
        if (sim >= 0.0) {
            ++simulated;
            simTotal += sim;
            if (sim > simBusiest) {
                simBusiest = sim;
                simBusiestFrame = theGame->frame();
            }
        }
    }
    state.counters["sim_mean_ms"] = simulated ? simTotal / simulated * 1e3 : 0.0;
    state.counters["sim_busiest_ms"] = simBusiest * 1e3;
    state.counters["sim_busiest_frame"] = simBusiestFrame;
    state.counters["frame_mean_ms"] = frameTotal / frames * 1e3;
    state.counters["frame_p90_ms"] = sampleFrameQuantile(frameTimes, 0.9) * 1e3;
    state.counters["frame_busiest_ms"] = frameBusiest * 1e3;
    state.counters["frame_busiest_frame"] = frameBusiestFrame;
    state.counters["cpu_ms"] = cpuTotal / frames * 1e3;
    state.counters["cpu_busiest_ms"] = cpuBusiest * 1e3;
    state.counters["cpu_busiest_frame"] = cpuBusiestFrame;
    state.counters["simulated_frames"] = simulated;
}

void runBenchmarks() {
    // The game owns standard output; the results go where it was.
    static __gnu_cxx::stdio_filebuf<char> buffer(CSampleGameRun::results(), std::ios::out);
    static std::ostream results(&buffer);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&results);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    results.flush();
}

} // namespace

int main(int argc, char** argv) {
    std::string log = "sample_frame_game.log";
    std::string disc; // a copy keeps the run apart from a build that writes the disc again
    std::string level = "tower";
    bool framesGiven = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0) {
            level = argv[i] + 8;
        } else if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            theFrames = std::max(1, std::atoi(argv[i] + 9));
            framesGiven = true;
        } else if (std::strncmp(argv[i], "--log=", 6) == 0) {
            log = argv[i] + 6;
        } else if (std::strcmp(argv[i], "--profile=off") == 0) {
            theProfiled = false;
        } else if (std::strncmp(argv[i], "--frame-times=", 14) == 0) {
            theFrameTimesFile = argv[i] + 14;
        } else if (std::strncmp(argv[i], "--disc=", 7) == 0) {
            disc = argv[i] + 7;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    useCheapProfileClock();
    for (const SSkyBenchLevel& sky : kSkyBenchLevels) {
        if (level != sky.name) {
            continue;
        }
        static const SSkyBenchLevel* theSky = &sky;
        benchmark::RegisterBenchmark((std::string("BM_SampleSkyLevelFrames/") + sky.name).c_str(),
                                     BM_SampleSkyLevelFrames)
            ->Iterations(sky.playFrames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        SSampleGameSettings settings;
        const std::string onDisc = disc.empty() ? sampleDiscDir() : disc;
        settings.input = skyLevelRunInput(*sky.play, discLevelListSlot(onDisc, sky.play->levelFile));
        settings.saveFiles = consolePlayedUpTo(discLevelIndex(onDisc, sky.play->levelFile));
        settings.disc = disc;
        CSampleGameRun::play(settings, log, [](CSampleGameRun& game) {
            theGame = &game;
            game.runTo(uint32_t(theSky->play->levelFrame + CSkyRunInput::kTutorialLetGo));
            std::fprintf(CSampleGameRun::results(), "%s: its play starts at retrace %u\n", theSky->name, game.frame());
            runBenchmarks();
        });
    }
    const SBossLevel* boss = nullptr;
    for (const SBossLevel& b : kBossLevels) {
        boss = level == b.name ? &b : boss;
    }
    if (level != "tower" && level != "harbour" && level != "yeti" && level != "village" && level != "race" && !boss) {
        std::fprintf(
            stderr,
            "sample_frame_bench: no level \"%s\" (tower, harbour, yeti, village, race, vampire, ape, sky_course, "
            "sky_zeppelin, sky_airplane, sky_prince)\n",
            level.c_str());
        return 2;
    }
    if (level == "harbour" && !framesGiven) {
        theFrames = kHarbourTourFrames;
    }
    if (boss && !framesGiven) {
        theFrames = boss->frames;
    }
    if (level == "race" && !framesGiven) {
        theFrames = kRaceFrames;
    }
    // The frames of a level come one after the other: a fixed count, each timed by hand.
    const auto simulation = [](const char* name) {
        benchmark::RegisterBenchmark(name, BM_SampleLevelSimulationStep)
            ->Iterations(theFrames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    const auto wholeFrame = [](const char* name) {
        benchmark::RegisterBenchmark(name, BM_SampleLevelWholeFrame)
            ->Iterations(theFrames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    SSampleGameSettings settings;
    settings.input = kSampleRoadToTheTower;
    settings.disc = disc;
    uint32_t roadDone = kRoadDone, measureFrom = 0;
    if (boss) {
        wholeFrame(boss->wholeFrame);
        simulation(boss->simulation);
        const int row = discLevelIndex(disc.empty() ? sampleDiscDir() : disc, boss->levelFile);
        const std::string fight =
            fileText(VELBIN_SOURCE_DIR "/tests/sample/input/" + std::string(boss->fight) + ".txt");
        if (row < 1 || fight.empty()) {
            std::fprintf(stderr, "the disc's level table has no %s, or its fight has no input\n", boss->levelFile);
            return 1;
        }
        settings.input = std::string(kSampleRoadToTheMap) + boss->area + kSampleRoadIntoTheBossLevel + fight;
        settings.saveFiles = consolePlayedUpTo(row);
    } else if (level == "harbour") {
        wholeFrame("BM_SampleHarbourWholeFrame");
        simulation("BM_SampleHarbourSimulationStep");
        const int row = discLevelIndex(disc.empty() ? sampleDiscDir() : disc, "SampleWorld.lvl");
        if (row < 1) {
            std::fprintf(stderr, "the disc's level table has no SampleWorld.lvl\n");
            return 1;
        }
        settings.input = kSampleRoadToTheHarbour;
        settings.saveFiles = consolePlayedUpTo(row, true);
    } else if (level == "yeti") {
        simulation("BM_SampleYetiSimulationStep");
        wholeFrame("BM_SampleYetiWholeFrame");
        const int row = discLevelIndex(disc.empty() ? sampleDiscDir() : disc, "SampleYeti.lvl");
        if (row < 1) {
            std::fprintf(stderr, "the disc's level table has no yeti level\n");
            return 1;
        }
        settings.input = std::string(kSampleRoadToTheMap) + kSampleMapIceArea + kSampleRoadIntoTheBossLevel;
        settings.saveFiles = consolePlayedUpTo(row);
        roadDone = kBossRoadDone;
        measureFrom = kYetiThrown;
    } else if (level == "village") {
        simulation("BM_SampleVillageSimulationStep");
        wholeFrame("BM_SampleVillageWholeFrame");
        const std::string onDisc = disc.empty() ? sampleDiscDir() : disc;
        const int row = discLevelIndex(onDisc, "SampleVillage.lvl");
        if (row < 1) {
            std::fprintf(stderr, "the disc's level table has no village\n");
            return 1;
        }
        // As the village's sample run plays it: the hero walked toward the runner once play is on.
        const SSkyPointer slot = CSkyRunInput::levelListSlot(discLevelListSlot(onDisc, "SampleVillage.lvl"));
        settings.input = std::string(kSampleRoadToTheMap) +
                         sampleRoadThroughSlot(kSampleRoadIntoTheVillage, slot.x, slot.y) +
                         "2140 remote 0 stick 0 1\n"
                         "2260 remote 0 stick 0 0\n";
        settings.saveFiles = consolePlayedUpTo(row);
        roadDone = kVillageRoadDone;
    } else if (level == "race") {
        wholeFrame("BM_SampleRaceWholeFrame");
        settings.input = sampleRaceInput(3, 2, 4);
        settings.saveFiles = {{"Velbin", fourNewProfiles()}};
        roadDone = kRaceRoadDone;
    } else {
        simulation("BM_SampleTowerSimulationStep");
        wholeFrame("BM_SampleTowerWholeFrame");
    }
    CSampleGameRun::play(settings, log, [roadDone, measureFrom](CSampleGameRun& game) {
        theGame = &game;
        game.runTo(roadDone);
        while (!levelPlaying() && game.frame() < roadDone + kRoadGivesUp - kRoadDone) {
            game.step();
        }
        if (!levelPlaying()) {
            std::fprintf(CSampleGameRun::results(), "the road did not reach the level by retrace %u\n",
                         roadDone + kRoadGivesUp - kRoadDone);
            CSampleGameRun::finish(1);
        }
        std::fprintf(CSampleGameRun::results(), "the level's game screen is up at retrace %u\n", game.frame());
        game.runTo(measureFrom);
        runBenchmarks();
    });
}
