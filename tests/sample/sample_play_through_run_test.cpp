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

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The round the input plays from the title's first click, and its second time after the last line.
constexpr int kPlayThroughRoundStart = 1140;
constexpr int kPlayThroughRoundGap = 200;
constexpr int kPlayThroughTail = 300; // the last return's report and the title after it

// The levels each round leaves, in order, by the level file that names them in the log.
const std::vector<std::string> kPlayThroughRound = {"SampleSky",   "SampleYeti", "SampleVillage",
                                                    "SampleWorld", "SampleRace", "SampleCoop"};

// Four profiles, all last played at the harbour (the map opens on the first page): the first has
// finished every level before it, with the handheld unlocked (the sky dive is the grass level it
// unlocks), and carries the story; the others join the race and the co-op tower.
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

// How far a heap's figures may fall below those at the second return. What the front end keeps
// between two returns differs only in the asset sets of the last level's game type and
// environment, kept while levels of the same ones follow (the sample disc's largest pair, the
// tower's with the ice's, takes some 1.9 MB of MEM1 and 0.2 MB of MEM2 beside the others), and in
// the demand-loaded samples of the cues those sets hold, which stay loaded while the sets do (at
// most the sample disc's two chimes, 11 KB, and the hole below them in the sample heap: what a
// level's own samples took, at most 240 KB). The fast strings hold the sets' names and the caches'
// (a few hundred bytes). Everything else a level takes goes with it: decoders, effects, skinned
// vertices, cinematic streams, streamed geometry, script memory, the remotes' heap and the
// scratch stack come back whole.
int keptBound(const std::string& heap, bool largest) {
    static const std::map<std::string, std::pair<int, int>> bounds = {{"MEM1", {2048 * 1024, 3072 * 1024}},
                                                                      {"MEM2", {512 * 1024, 512 * 1024}},
                                                                      {"sound samples", {64 * 1024, 320 * 1024}},
                                                                      {"strings", {1024, 4096}}};
    const auto found = bounds.find(heap);
    return found == bounds.end() ? 0 : largest ? found->second.second : found->second.first;
}

// The second round may differ from the first only by the order in which the banks' blocks came
// back (the front end's screens were built after other levels): a slow leak of a level shows here.
int roundBound(const std::string& heap, bool largest) {
    if (heap == "MEM1" || heap == "MEM2") {
        return largest ? 1024 * 1024 : 64 * 1024;
    }
    return keptBound(heap, largest) / 4;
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

TEST(SamplePlayThroughRun, TwoRoundsOfTheDiscsLevelsLeaveEveryHeapAsTheFrontEndKeepsIt) {
    const std::string round = sampleRunInput("play_through");
    ASSERT_FALSE(round.empty());
    const std::string input = inputRepeated(round, kPlayThroughRoundStart, kPlayThroughRoundGap);
    const int frames = std::stoi(input.substr(input.rfind('\n', input.size() - 2) + 1)) + kPlayThroughTail;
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
