// The sample tower's frames in the built game, played on the sample disc by the front end's road
// and held at its retraces (bench/sample_game/): each iteration is one frame of the level as the
// game runs it. With --level=village the frames are the sample village's instead, on a console
// whose profile has finished every level before it: its people walking the navigation mesh, the
// crowd on its path, the rag-doll, the cinematics and the hero walked near the runner, who flees.
// - The simulation step (CGame::simulate, timed by the engine's own profile events): the time
//   of every tower frame over a minute of play from the level's start, the busiest of them as a
//   counter. Goal: the busiest under 1 ms, beside the console's 16.7-ms frame.
// - The whole frame with drawing through the host GPU (headless, on llvmpipe where Mesa is the
//   renderer) in the game's 480-line NTSC mode (640 x 448 after its overscan): from one retrace
//   to the next, in wall time and in the process's CPU time. Goal: under 16.7 ms.
//   On the virtual clock each step is one frame of work; LP_NUM_THREADS=0 draws on the game's
//   thread, as the tests do (about the same wall time, half the CPU of llvmpipe's threads).
// The peer is the console's frame budget: the counters give each time's share of it.
//
//   build/bench/sample_frame_bench [--frames=3600] [--level=village] [--disc=DIR] [--log=FILE]
//                                  [benchmark flags]
#include "bench/sample_game/sample_game_run.h"
#include "engine/runtime/diagnostics/profile.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
// The road's last press is at this retrace; the level loads soon after.
constexpr uint32_t kRoadDone = 1630;
constexpr uint32_t kVillageRoadDone = 1882;
constexpr uint32_t kRoadGivesUp = 3600;

const char* const kRoadToTheTower = kSampleRoadToTheTower;
// As the village's sample run plays it: the hero walked toward the runner once play is on.
const std::string kRoadToTheVillage = std::string(kSampleRoadToTheMap) + kSampleRoadIntoTheVillage +
                                      "2140 remote 0 stick 0 1\n"
                                      "2260 remote 0 stick 0 0\n";

CSampleGameRun* theGame = nullptr;

bool towerPlaying() {
    const VelbinBaseScreen* screen = gVelbinScreenMgr->getCurrentScreen();
    return screen && screen->getType() == eScrTowerGame;
}
int theFrames = 3600;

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

void BM_SampleTowerSimulationStep(benchmark::State& state) {
    const int simulate = tagId("CGame_simulate");
    if (simulate < 0) {
        state.SkipWithError("no CGame_simulate profile tag");
        return;
    }
    double total = 0.0, busiest = 0.0;
    uint32_t busiestFrame = 0;
    const uint32_t firstRetrace = theGame->frame();
    int frames = 0;
    for (auto _ : state) {
        profileReset();
        profileStart();
        theGame->step();
        profileStop();
        const double seconds = taggedSeconds(simulate);
        if (seconds < 0.0) {
            state.SkipWithError("a frame did not simulate: the level is not playing");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++frames;
        if (seconds > busiest) {
            busiest = seconds;
            busiestFrame = theGame->frame();
        }
    }
    reportBusiest(state, total, busiest, busiestFrame, frames);
    state.counters["goal_ratio"] = busiest / 1e-3; // the busiest step against its 1-ms goal
    state.counters["retraces"] = theGame->frame() - firstRetrace;
}

void BM_SampleTowerWholeFrame(benchmark::State& state) {
    // Each game frame starts with its frame time: the tag counts the game's own frames.
    const int frameStart = tagId("CGameBase_computeFrameTime");
    if (frameStart < 0) {
        state.SkipWithError("no CGameBase_computeFrameTime profile tag");
        return;
    }
    double total = 0.0, busiest = 0.0, totalCpu = 0.0;
    uint32_t busiestFrame = 0;
    const uint32_t firstRetrace = theGame->frame();
    int frames = 0, gameFrames = 0, heldLonger = 0;
    std::vector<double> oneFrameSteps; // the steps of one game frame over one retrace
    oneFrameSteps.reserve(size_t(theFrames));
    for (auto _ : state) {
        double cpu = 0.0;
        const uint32_t before = theGame->frame();
        profileReset();
        profileStart();
        const double seconds = theGame->step(&cpu);
        profileStop();
        const int begun = taggedBegins(frameStart);
        gameFrames += begun;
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
}

} // namespace

int main(int argc, char** argv) {
    std::string log = "sample_frame_game.log";
    std::string disc; // a copy keeps the run apart from a build that writes the disc again
    bool village = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            theFrames = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--log=", 6) == 0) {
            log = argv[i] + 6;
        } else if (std::strcmp(argv[i], "--level=village") == 0) {
            village = true;
        } else if (std::strncmp(argv[i], "--disc=", 7) == 0) {
            disc = argv[i] + 7;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    // The frames of a level come one after the other: a fixed count, each timed by hand.
    benchmark::RegisterBenchmark("BM_SampleTowerSimulationStep", BM_SampleTowerSimulationStep)
        ->Iterations(theFrames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SampleTowerWholeFrame", BM_SampleTowerWholeFrame)
        ->Iterations(theFrames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    SSampleGameSettings settings;
    settings.input = kRoadToTheTower;
    settings.disc = disc;
    if (village) {
        const int level = sampleDiscLevelIndex("SampleVillage.lvl");
        if (level < 1) {
            std::fprintf(stderr, "the sample disc's level table has no village\n");
            return 1;
        }
        settings.input = kRoadToTheVillage;
        settings.saveFiles = {{"Velbin", savedUpToLevel(level)}};
    }
    CSampleGameRun::play(settings, log, [village](CSampleGameRun& game) {
        theGame = &game;
        game.runTo(village ? kVillageRoadDone : kRoadDone);
        while (!towerPlaying() && game.frame() < kRoadGivesUp) {
            game.step();
        }
        if (!towerPlaying()) {
            std::fprintf(CSampleGameRun::results(), "the road did not reach the tower by retrace %u\n", kRoadGivesUp);
            CSampleGameRun::finish(1);
        }
        std::fprintf(CSampleGameRun::results(), "the tower's game screen is up at retrace %u\n", game.frame());
        // The game owns standard output; the results go where it was.
        static __gnu_cxx::stdio_filebuf<char> buffer(CSampleGameRun::results(), std::ios::out);
        static std::ostream results(&buffer);
        benchmark::ConsoleReporter reporter;
        reporter.SetOutputStream(&results);
        reporter.SetErrorStream(&std::cerr);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        results.flush();
    });
}
