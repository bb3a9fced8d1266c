// The 0.8 main menu's sound-caching tester over real cues: how far one trigger caches, that cues
// which keep failing end the trigger after one pass over the table, the removal of the oldest,
// the starts of every held cue and the automatic alternation.
#include "engine/game/game.h"
#include "engine/media/sound/sound_classes.h"
#include "game/screens/sound_caching_tester.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Drives the tester over small tables of cue names, where "a" to "d" exist in the fixture and "x"
// to "z" do not. One test calls the load step directly and checks counts, next index and logged
// failures; the others go through update, by trigger or automatically, and follow which cues are
// held. Tables and the fixture's cues are set up before the tester that uses them.
class SoundCachingTesterTest : public ::testing::Test {
  protected:
    SoundCachingTesterTest() : mCues({"a", "b", "c", "d"}) {}
    static int live(const char* name) {
        HSound cue;
        // A name that cannot be found counts as 0 instances, the same as a cue that is not
        // playing.
        return cue.find(name) ? CSoundCueSetup::liveInstancesOf(cue) : 0;
    }
    CSoundCueSetup mCues;
};

TEST_F(SoundCachingTesterTest, ATriggerCachesUntilThreeAreHeldAndFailuresEndAfterOnePass) {
    struct SCase {
        const char* name;
        std::vector<const char*> table;
        // In "misses between", x fails, a loads, y fails, then b and c load: 3 held, next index 5,
        // 2 failures.
        int loaded;      // after the first trigger
        int index;       // the next index then
        size_t failures; // messages logged
    } const cases[] = {
        {"three found in a row", {"a", "b", "c", "d"}, 3, 3, 0},
        {"misses between", {"x", "a", "y", "b", "c", "d"}, 3, 5, 2},
        {"too few to find", {"x", "a", "y"}, 1, 0, 2},
        {"none to find", {"x", "y", "z"}, 0, 0, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelbinSoundCachingTester tester(c.table.data(), int(c.table.size()));
        CReportCapture log;
        tester.loadStep();
        EXPECT_EQ(tester.numberOfAssetsLoaded, c.loaded);
        EXPECT_EQ(tester.currentAssetIndex, c.index);
        // Each failed cue logs one line, so counting newlines counts the tries.
        size_t lines = 0;
        for (char ch : log.text()) {
            lines += ch == '\n' ? 1 : 0;
        }
        EXPECT_EQ(lines, c.failures) << "one try for each missing cue: " << log.text();
        int held = 0;
        for (int i = 0; i < int(c.table.size()); ++i) {
            held += tester.loadedOk[i];
            // Names from 'x' on are the missing ones, so a slot marked loaded must have a name
            // below 'x'.
            EXPECT_TRUE(!tester.loadedOk[i] || c.table[size_t(i)][0] < 'x') << i;
        }
        EXPECT_EQ(held, c.loaded);
    }
}

TEST_F(SoundCachingTesterTest, LaterTriggersAddOneRemovalsTakeTheOldestAndHeldCuesStart) {
    const char* table[] = {"a", "b", "c", "d"};
    VelbinSoundCachingTester tester(table, 4);
    tester.update(true, false);
    EXPECT_EQ(tester.numberOfAssetsLoaded, 3);
    EXPECT_EQ(live("a") + live("b") + live("c"), 3) << "each held cue starts";
    EXPECT_EQ(live("d"), 0);
    tester.update(true, false);
    EXPECT_EQ(tester.numberOfAssetsLoaded, 4) << "one more per trigger";
    // Loading d at index 3 reached the end of the table, so the index wraps to 0.
    EXPECT_EQ(tester.currentAssetIndex, 0);
    tester.update(false, true);
    EXPECT_EQ(tester.numberOfAssetsLoaded, 3);
    EXPECT_EQ(tester.loadedOk[0], 0);
    // Despite its name this is the next index to remove: a at 0 went, so it now stands at 1.
    EXPECT_EQ(tester.lastAssetRemoved, 1);
    EXPECT_EQ(tester.frame, 3);
    tester.update(true, false);
    EXPECT_EQ(tester.numberOfAssetsLoaded, 4) << "the freed one again";
    EXPECT_EQ(tester.loadedOk[0], 1);
}

// Automatic, even frames load and odd frames remove.
TEST_F(SoundCachingTesterTest, AutomaticStepsAlternate) {
    const char* table[] = {"a", "b", "c", "d"};
    VelbinSoundCachingTester tester(table, 4);
    tester.autoLoading = true;
    // Frame 0 loads a, b and c, frame 1 drops a, frame 2 adds d and frame 3 drops b, which leaves
    // the removal index at 2.
    const int held[] = {3, 2, 3, 2};
    for (int expected : held) {
        tester.update(false, false);
        EXPECT_EQ(tester.numberOfAssetsLoaded, expected) << tester.frame;
    }
    EXPECT_EQ(tester.lastAssetRemoved, 2);
}

} // namespace
