// The sample disc played through from power-on in one process, level after level as a player
// reaches them (tests/sample/input/play_through.txt): the sky dive, the yeti, the village and the
// harbour in the story's map, the race from the title's race item, the co-op tower in party play;
// each left through the pause menu's Levels and its list's Back, and the whole round played twice.
// Each time the map or the race list comes back, the game logs every engine heap's free bytes and
// largest free block: nothing a level takes may outlive it, so from the second return on no heap
// may fall by more than what the front end keeps between levels, and the second round's figures
// after each level stand where the first round's did.
#include "tests/support/sample_run.h"
#include "tools/content/save_file_writer.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The round the input plays from the title's first click, and its second time after the last line.
constexpr int kPlayThroughRoundStart = 1140;
constexpr int kPlayThroughRoundGap = 200;
// The run ends this many frames after the second round's last Back to the map, once the map has
// come up and logged the heaps; the walk back to the title after it is left unplayed.
constexpr int kLastReturnTail = 150;

// The levels each round leaves, in order, by the level file that names them in the log.
const std::vector<std::string> kPlayThroughRound = {"SampleSky",   "SampleYeti", "SampleVillage",
                                                    "SampleWorld", "SampleRace", "SampleCoop"};

// Four profiles, all last played at the harbour (the map opens on the first page): the first has
// finished every level before it, the handheld levels among them unlocked, and carries the story; the others join the
// race and the co-op tower.
std::string playThroughSave() {
    const int harbour = sampleDiscLevelIndex("SampleWorld.lvl");
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    payload.handheldUnlocked = 1;
    for (int k = 0; k < 4; ++k) {
        payload.profiles[k].icon = uint8_t(k + 1);
        payload.profiles[k].lastLevel = harbour;
    }
    for (int done = 0; done < harbour; ++done) {
        payload.profiles[0].levelsDone.push_back(done);
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return makeSaveFile(header, makeSavePayload(payload));
}

// How far a heap's free bytes and its largest free block may fall below their figures at the
// second return: what the front end keeps between levels, by heap. Everything else a level takes
// goes with it: decoders, effects, skinned vertices, cinematic streams, streamed geometry, script
// data, the remotes' heap and the scratch stack come back whole (no entry: no fall at all).
struct SKeptBetweenLevels {
    int freeBytes;
    int largestFreeBlock;
};
const std::map<std::string, SKeptBetweenLevels> kKeptBetweenLevels = {
    // The last level's game-type and environment sets, kept while levels of the same follow (the
    // disc's largest pair, the tower's with the ice's: some 1.9 MB of MEM1, 0.2 MB of MEM2).
    {"MEM1", {2048 * 1024, 3072 * 1024}},
    {"MEM2", {512 * 1024, 512 * 1024}},
    // Those sets' demand-loaded samples (the two chimes, 11 KB) and the hole below them that the
    // level's own samples left (at most 240 KB).
    {"sound samples", {64 * 1024, 320 * 1024}},
    // The sets' and the caches' names as fast strings (a few hundred bytes).
    {"strings", {1024, 4096}},
    // The global program, loaded with the first level and kept (the disc's: one instruction and
    // its guard word, 4 bytes).
    {"script code", {16, 16}},
};

int keptBound(const std::string& heap, bool largest) {
    const auto found = kKeptBetweenLevels.find(heap);
    return found == kKeptBetweenLevels.end() ? 0 : largest ? found->second.largestFreeBlock : found->second.freeBytes;
}

// The second round may differ from the first in its free bytes only by the order in which the
// banks' blocks came back (the front end's screens were built after other levels): a slow leak of
// a level shows here. A largest block may differ by as much as the first round's bound: the sets
// and chimes the front end keeps land above or below a level's hole as the levels before them came,
// and as the loading and sound threads happened to finish (the figures differ from run to run).
int roundBound(const std::string& heap, bool largest) {
    if (largest) {
        return keptBound(heap, true);
    }
    if (heap == "MEM1" || heap == "MEM2") {
        return 64 * 1024;
    }
    return keptBound(heap, false) / 4;
}

void expectNotBelow(const SHeapReport& later, const SHeapReport& base, int (*bound)(const std::string&, bool),
                    const std::string& what) {
    for (const auto& [heap, figures] : base.heaps) {
        const auto it = later.heaps.find(heap);
        ASSERT_NE(it, later.heaps.end()) << heap << " missing " << what;
        EXPECT_GE(it->second.freeBytes, figures.freeBytes - bound(heap, false))
            << heap << "'s free bytes " << what << " (" << figures.freeBytes << " before)";
        EXPECT_GE(it->second.largestFreeBlock, figures.largestFreeBlock - bound(heap, true))
            << heap << "'s largest free block " << what << " (" << figures.largestFreeBlock << " before)";
    }
}

// The figures at the first and the last return side by side, for whoever reads the run's output.
void printFirstAndLast(const SHeapReport& first, const SHeapReport& last) {
    std::printf("%-18s %12s %12s %12s %12s\n", "heap", "free first", "largest", "free last", "largest");
    for (const auto& [heap, figures] : first.heaps) {
        const auto it = last.heaps.find(heap);
        const SHeapFigures end = it == last.heaps.end() ? SHeapFigures{} : it->second;
        std::printf("%-18s %12d %12d %12d %12d\n", heap.c_str(), figures.freeBytes, figures.largestFreeBlock,
                    end.freeBytes, end.largestFreeBlock);
    }
}

// The frame of the text's last stamped line.
int lastStamp(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    const size_t line = text.rfind('\n', end);
    return std::stoi(text.substr(line == std::string::npos ? 0 : line + 1));
}

// The frame of the round's last Back to the map: the line before its closing walk to the title.
int lastReturnClick(const std::string& round) {
    return lastStamp(round.substr(0, round.rfind("\n# Back to the title")));
}

TEST(SamplePlayThroughRun, TwoRoundsOfTheDiscsLevelsLeaveEveryHeapAsTheFrontEndKeepsIt) {
    const std::string round = sampleRunInput("play_through");
    ASSERT_FALSE(round.empty());
    const std::string input = inputRepeated(round, kPlayThroughRoundStart, kPlayThroughRoundGap);
    const int secondRound = lastStamp(round) + kPlayThroughRoundGap - kPlayThroughRoundStart;
    const int frames = lastReturnClick(round) + secondRound + kLastReturnTail;
    const SSampleRun run =
        runSampleGameFromSave("play_through", {{"Velbin", playThroughSave()}}, input, frames, frames + 1);
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);
    EXPECT_EQ(run.log.find("Unable to get ready"), std::string::npos);

    // Every return to the map or the race list after a level, in the order played.
    std::vector<SHeapReport> left;
    std::vector<std::string> order;
    for (const SHeapReport& report : heapReports(run.log)) {
        if (!report.levelLeft.empty()) {
            left.push_back(report);
            order.push_back(report.levelLeft);
        }
    }
    std::vector<std::string> expected = kPlayThroughRound;
    expected.insert(expected.end(), kPlayThroughRound.begin(), kPlayThroughRound.end());
    ASSERT_EQ(order, expected) << "the levels left, as the heap reports after them name them";

    printFirstAndLast(left.front(), left.back());

    for (size_t k = 2; k < left.size(); ++k) {
        expectNotBelow(left[k], left[1], keptBound,
                       "after " + left[k].levelLeft + " (return " + std::to_string(k + 1) +
                           ") against the second return");
    }
    const size_t n = kPlayThroughRound.size();
    for (size_t k = 1; k < n; ++k) {
        expectNotBelow(left[n + k], left[k], roundBound, "after " + left[k].levelLeft + " in the second round");
    }
}

} // namespace

namespace {

// The frame of the first stamped line after `at` in the input's text.
int firstStampAfter(const std::string& text, size_t at) {
    for (size_t line = text.find('\n', at); line != std::string::npos; line = text.find('\n', line + 1)) {
        if (line + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[line + 1]))) {
            return std::stoi(text.substr(line + 1));
        }
    }
    return -1;
}

// The race alone from power-on, on the round's own road to it: of the disc's levels its leaving
// held the most of a heap (the effects it started, near half of theirs). The race list's figures
// after the race and its unload stand where they stood before it, but for what the front end
// keeps between levels.
TEST(SamplePlayThroughRun, TheRaceAloneLeavesTheRaceListsHeapsAsItFoundThem) {
    const std::string round = sampleRunInput("play_through");
    const size_t race = round.find("\n# The race:");
    ASSERT_NE(race, std::string::npos);
    const size_t walk = round.find("\n# Back to the title", race);
    ASSERT_NE(walk, std::string::npos);
    const int from = firstStampAfter(round, race);
    const int to = firstStampAfter(round, walk); // the race list is up again by then
    const std::string input =
        inputBefore(round, kPlayThroughRoundStart) + inputBetween(round, from, to, kPlayThroughRoundStart);
    const int frames = kPlayThroughRoundStart + to - from;
    const SSampleRun run =
        runSampleGameFromSave("play_through_race", {{"Velbin", playThroughSave()}}, input, frames, frames + 1);
    EXPECT_EQ(run.status, 0) << run.log;
    expectNoFaultLines(run.log);

    const std::vector<SHeapReport> reports = heapReports(run.log);
    ASSERT_EQ(reports.size(), 2u) << "the race list before the race and after it";
    EXPECT_EQ(reports[0].levelLeft, "");
    EXPECT_EQ(reports[1].levelLeft, "SampleRace");
    printFirstAndLast(reports[0], reports[1]);
    expectNotBelow(reports[1], reports[0], keptBound, "after the race against the race list before it");
}

} // namespace
