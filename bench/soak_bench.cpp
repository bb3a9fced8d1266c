// The soak run (a program of its own, not run by CI): the built game on the sample disc for 30
// minutes of virtual time, looping: the front end left idle on the first level list for a
// minute (the title's attract screen draws nothing, so the idle front end stands for it), then
// the sample tower played for two, then back to the level list by the road the pause menu's
// quit takes. Every virtual minute both engine heaps' own statistics are sampled (the summary
// of dumpHeapStats, and a full validation of each heap), and at the end the table is printed
// with two verdicts that compare each minute with the same minute of the first loop after
// start-up: a leak (used bytes or blocks that stay higher: the last third of the loops above
// all of the first third) and a fragmentation trend (the largest free block falling or the free
// blocks growing from loop to loop).
//
//   build/bench/soak_bench [--minutes=30] [--disc=DIR] [--log=FILE]
#include "bench/sample_game/sample_game_run.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/heap.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "tests/support/sample_road.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerMinute = 3600;
constexpr int kLoopMinutes = 3;
// Frames after a loop's start: the tower is left at 0, Play is pressed again here.
constexpr int kPlayAgainAt = kFramesPerMinute + 60;

// The front end's road to the tower (the level loads at about frame 1630), the pointer left on
// the level list's Play.
const char* const kRoad = kSampleRoadToTheTower;

std::string soakInput(int minutes) {
    std::string input = kRoad;
    char line[160];
    for (int loop = 1; loop * kLoopMinutes < minutes; ++loop) {
        const int at = loop * kLoopMinutes * kFramesPerMinute + kPlayAgainAt;
        std::snprintf(line, sizeof line,
                      "%d remote 0 pointer 0.5938 0.7125\n%d remote 0 press a\n%d remote 0 release a\n", at - 4, at,
                      at + 2);
        input += line;
    }
    return input;
}

struct SHeapSample {
    int usedBlocks = 0, usedBytes = 0, freeBlocks = 0, freeBytes = 0, largestFree = 0, overhead = 0;
    bool valid = false;
};

// The engine's own summary of a heap, read back from its four lines.
SHeapSample sampleHeap(SHeap* heap) {
    static char text[1024]; // a fixed buffer: the sample must not allocate from the heap it reads
    std::memset(text, 0, sizeof text);
    COutStreamMemory out(text, int(sizeof text) - 1);
    dumpHeapStats(heap, 1, &out);
    SHeapSample s;
    const char* used = std::strstr(text, "USED:");
    const char* free = std::strstr(text, "FREE:");
    const char* over = std::strstr(text, "OVER:");
    if (!used || !free || !over || std::sscanf(used, "USED: %d blocks, %d bytes", &s.usedBlocks, &s.usedBytes) != 2 ||
        std::sscanf(free, "FREE: %d blocks, %d bytes, largest block is %d bytes", &s.freeBlocks, &s.freeBytes,
                    &s.largestFree) != 3 ||
        std::sscanf(over, "OVER: %d bytes overhead", &s.overhead) != 1) {
        std::fprintf(stderr, "the heap summary did not read back:\n%s\n", text);
        CSampleGameRun::finish(1);
    }
    const char* problem = nullptr;
    s.valid = heapValidate(heap, &problem);
    if (!s.valid) {
        std::fprintf(CSampleGameRun::results(), "heap invalid: %s\n", problem ? problem : "?");
    }
    return s;
}

struct SMinute {
    int minute = 0;
    const char* phase = "";
    int screen = -1; // the screen manager's current screen type
    SHeapSample mem1, mem2;
};

const char* phaseOf(int minute) {
    if (minute <= kLoopMinutes) {
        return "first"; // start-up, the road and the first tower
    }
    return (minute - 1) % kLoopMinutes == 0 ? "front end" : "tower";
}

void printTable(std::FILE* out, const std::vector<SMinute>& rows) {
    std::fprintf(out, "\n%4s %-9s %6s | %9s %11s %9s %11s | %9s %11s %9s %11s | %s\n", "min", "phase", "screen",
                 "MEM1 used", "bytes", "free blks", "largest", "MEM2 used", "bytes", "free blks", "largest", "valid");
    for (const SMinute& r : rows) {
        std::fprintf(out, "%4d %-9s %6d | %9d %11d %9d %11d | %9d %11d %9d %11d | %s\n", r.minute, r.phase, r.screen,
                     r.mem1.usedBlocks, r.mem1.usedBytes, r.mem1.freeBlocks, r.mem1.largestFree, r.mem2.usedBlocks,
                     r.mem2.usedBytes, r.mem2.freeBlocks, r.mem2.largestFree,
                     r.mem1.valid && r.mem2.valid ? "yes" : "NO");
    }
}

// Each minute after the first loop beside the same minute of the first loop after start-up
// (loop 1: loop 0 holds the start-up and the first load of everything).
bool reportVerdicts(std::FILE* out, const std::vector<SMinute>& rows) {
    bool leak = false, fragmenting = false;
    for (const char* bank : {"MEM1", "MEM2"}) {
        const bool one = std::strcmp(bank, "MEM1") == 0;
        for (int phase = 0; phase < kLoopMinutes; ++phase) {
            // The same minute of loops 1, 2, ... on the same screen as in loop 1: a loop whose
            // screens came late or early is left out (and counted), not compared.
            std::vector<const SHeapSample*> series;
            int screen = -2, offScreen = 0;
            for (const SMinute& r : rows) {
                if ((r.minute - 1) % kLoopMinutes != phase || r.minute <= kLoopMinutes) {
                    continue;
                }
                if (screen == -2) {
                    screen = r.screen;
                }
                if (r.screen != screen) {
                    ++offScreen;
                    continue;
                }
                series.push_back(one ? &r.mem1 : &r.mem2);
            }
            if (series.size() < 2) {
                continue;
            }
            const SHeapSample& first = *series.front();
            const SHeapSample& last = *series.back();
            int grewBytes = 0, grewBlocks = 0;
            for (const SHeapSample* s : series) {
                grewBytes = std::max(grewBytes, s->usedBytes - first.usedBytes);
                grewBlocks = std::max(grewBlocks, s->usedBlocks - first.usedBlocks);
            }
            // A trend, not one dip: the last loop lower (or higher) than the first and no loop
            // in between back at the first's value.
            bool falling = last.largestFree < first.largestFree;
            bool rising = last.freeBlocks > first.freeBlocks;
            for (size_t i = 1; i < series.size(); ++i) {
                falling = falling && series[i]->largestFree <= series[i - 1]->largestFree;
                rising = rising && series[i]->freeBlocks >= series[i - 1]->freeBlocks;
            }
            std::fprintf(out,
                         "%s, minute %d of each loop (%zu loops on screen %d, %d on another left out): used bytes %+d "
                         "(most above the first loop: %d), "
                         "used blocks %+d (most: %d), free blocks %d -> %d, largest free %d -> %d%s%s\n",
                         bank, phase + 1, series.size(), screen, offScreen, last.usedBytes - first.usedBytes, grewBytes,
                         last.usedBlocks - first.usedBlocks, grewBlocks, first.freeBlocks, last.freeBlocks,
                         first.largestFree, last.largestFree, falling ? "  [largest free block falls]" : "",
                         rising ? "  [free blocks grow]" : "");
            // A leak is growth that stays: the last third of the loops all above every loop of
            // the first third (a few bytes up and down with the same blocks is a buffer's size).
            const size_t third = std::max<size_t>(1, series.size() / 3);
            int earlyBytes = INT32_MIN, earlyBlocks = INT32_MIN, lateBytes = INT32_MAX, lateBlocks = INT32_MAX;
            for (size_t i = 0; i < third; ++i) {
                earlyBytes = std::max(earlyBytes, series[i]->usedBytes);
                earlyBlocks = std::max(earlyBlocks, series[i]->usedBlocks);
                lateBytes = std::min(lateBytes, series[series.size() - 1 - i]->usedBytes);
                lateBlocks = std::min(lateBlocks, series[series.size() - 1 - i]->usedBlocks);
            }
            leak = leak || lateBytes > earlyBytes || lateBlocks > earlyBlocks;
            fragmenting = fragmenting || falling || rising;
        }
    }
    std::fprintf(out, "leak after the first loop: %s\nfragmentation trend: %s\n", leak ? "YES" : "no",
                 fragmenting ? "YES" : "no");
    return !leak && !fragmenting;
}

void soak(CSampleGameRun& game, int minutes, std::FILE* out) {
    std::vector<SMinute> rows;
    for (int minute = 1; minute <= minutes; ++minute) {
        // A loop's start: the tower is left as its pause menu's quit leaves it.
        if (minute > 1 && (minute - 1) % kLoopMinutes == 0) {
            game.runTo(uint32_t((minute - 1) * kFramesPerMinute));
            game.onGameThread([] { gVelbinScreenMgr->gotoNewScreen(eScrGameUnloading, eScrEnvironmentSelect); });
        }
        game.runTo(uint32_t(minute * kFramesPerMinute));
        SMinute row;
        row.minute = minute;
        row.phase = phaseOf(minute);
        const VelbinBaseScreen* current = gVelbinScreenMgr->getCurrentScreen();
        row.screen = current ? int(current->getType()) : -1;
        row.mem1 = sampleHeap(&gOurHeap);
        row.mem2 = sampleHeap(&gOurMem2Heap);
        rows.push_back(row);
        std::fprintf(out, "minute %d (%s): MEM1 %d bytes in %d blocks, %d free blocks, largest %d\n", minute, row.phase,
                     row.mem1.usedBytes, row.mem1.usedBlocks, row.mem1.freeBlocks, row.mem1.largestFree);
        std::fflush(out);
    }
    printTable(out, rows);
    const bool clean = reportVerdicts(out, rows);
    CSampleGameRun::finish(clean ? 0 : 1);
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 30;
    std::string log = "soak_game.log";
    std::string disc; // a copy keeps the run apart from a build that writes the disc again
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--minutes=", 10) == 0) {
            minutes = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--disc=", 7) == 0) {
            disc = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--log=", 6) == 0) {
            log = argv[i] + 6;
        } else {
            std::fprintf(stderr, "usage: %s [--minutes=30] [--disc=DIR] [--log=FILE]\n", argv[0]);
            return 2;
        }
    }
    if (minutes < 1) {
        std::fprintf(stderr, "--minutes must be at least 1\n");
        return 2;
    }
    SSampleGameSettings settings;
    settings.input = soakInput(minutes);
    settings.disc = disc;
    CSampleGameRun::play(settings, log, [minutes, log](CSampleGameRun& game) {
        std::FILE* out = CSampleGameRun::results();
        std::fprintf(out, "soak: %d minutes of virtual time, a loop of %d (front end 1, tower %d); game log in %s\n",
                     minutes, kLoopMinutes, kLoopMinutes - 1, log.c_str());
        soak(game, minutes, out);
    });
}
