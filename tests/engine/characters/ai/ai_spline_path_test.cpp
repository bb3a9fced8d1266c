// AI spline paths: durations re-timed to segment lengths after the path set-up (which the key
// times keep until the next one), and the occupancy question.
#include "engine/characters/ai/ai_spline_path.h"
#include "engine/ground/strings/strlist.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/entity_text.h"
#include "tests/support/spline_path_fixture.h"
#include "tools/content/level_file_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Builds AI paths from level text and checks what set-up leaves in their keys, then calls the
// occupancy native on a hand-made argument block. Each test gets its path from one helper, which
// writes the text, reads it into a new actor and sets it up. Set-up has therefore already run once
// when a test first looks at the path, and a further setupPath call is a second pass over
// durations the first one changed.
class AiSplinePathTest : public PathActorTest {
  protected:
    // A path read from level text with the keys and set up.
    static CAiSplinePath* placePath(const std::vector<CLevelFileWriter::Pairs>& keys) {
        // Null comes back only when the actor cannot be made. Reading and set-up faults are
        // recorded as test failures, but the path is still returned.
        auto* path = static_cast<CAiSplinePath*>(newPathActor("CAiSplinePath"));
        if (!path) {
            return nullptr;
        }
        CLevelFileWriter writer;
        writer.block(CLevelFileWriter::SBlock{"actor", {{"pos", "2, 0, 2"}}, {splinePathKeys(keys)}, {}});
        EXPECT_EQ(readEntityText(*path, writer.text()), "");
        String error;
        CStrList warnings;
        EXPECT_TRUE(path->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return path;
    }
};

TEST_F(AiSplinePathTest, DurationsBecomeLengthsAndTheTotalFollowsAtTheNextSetUp) {
    CAiSplinePath* path = placePath({{{"Position", "0, 0, 0"}, {"duration", "1.0"}, {"tangentMode", "3"}},
                                     {{"Position", "10, 0, 0"}, {"duration", "1.0"}, {"tangentMode", "3"}}});
    ASSERT_NE(path, nullptr);
    // The keys lie 10 ft apart, so the first duration goes from the file's 1.0 to 10; the last key
    // has no segment after it and gets 0.
    EXPECT_NEAR(path->getKey(0)->duration, 10.0f, 1e-3f);
    EXPECT_EQ(path->getKey(1)->duration, 0.0f);
    EXPECT_EQ(path->getTotalTime(), 1.0f) << "the last key's start time is still the file's";
    EXPECT_EQ(path->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate), 0u);
    // The second pass builds the start times from the new durations, so the total moves from 1 to
    // 10.
    path->setupPath();
    EXPECT_NEAR(path->getTotalTime(), 10.0f, 1e-3f);
    // Key positions are relative to the actor, which stands at x = 2: after 4 seconds the path is
    // 4 ft along, at 2 + 4 = 6.
    EXPECT_NEAR(path->getWPosForTime(4.0f).x, 6.0f, 1e-3f) << "a foot a second";

    // A single key keeps its one key, of no duration.
    CAiSplinePath* single = placePath({{{"Position", "3, 0, 0"}, {"duration", "4.0"}}});
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->getKeyCount(), 1);
    EXPECT_EQ(single->getKey(0)->duration, 0.0f);
}

TEST_F(AiSplinePathTest, NoPathIsEverOccupied) {
    CAiSplinePath* path = placePath({{{"Position", "0, 0, 0"}}, {{"Position", "0, 0, 5"}}});
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->isOccupied());
    alignas(4) unsigned char block[8] = {};
    // The result slot starts at 7, so a 0 read afterwards must have been written by the native.
    kelvoSetInt(block, 0, 7);
    kelvoSetPointer(block, 4, path);
    aisplinepath_isOccupied_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 0);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
    // Set to 7 again, since the first call left a 0 that would hide a missing write.
    kelvoSetInt(block, 0, 7);
    // A zero word in the object slot is a null object: the native still answers 0, but also raises
    // the exception.
    kelvoSetInt(block, 4, 0);
    aisplinepath_isOccupied_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 0);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException));
    EXPECT_STREQ(KelvoVirtualMachine::nativeFunctionExceptionMessage,
                 "CAiSplinePath::isOccupied - called on a NULL object");
    // The class adds no properties of its own to those of the spline path.
    EXPECT_EQ(CAiSplinePath::registryEntry.numProperties, CSplinePath::registryEntry.numProperties);
}

} // namespace
