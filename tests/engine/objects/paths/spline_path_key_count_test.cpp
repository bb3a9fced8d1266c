// A spline path's "KeyCount" against the key blocks its "Keys" block holds: a count above the
// blocks present leaves the missing keys at their defaults and names an out-of-range block, however
// short the text; only a count past the paths' limit is refused, at once.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "tests/support/entity_text.h"
#include "tests/support/spline_path_fixture.h"
#include "tools/content/level_file_writer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

class SplinePathKeyCountTest : public PathActorTest {
  protected:
    static CCameraPathActor* newPath() { return static_cast<CCameraPathActor*>(newPathActor("CCameraPathActor")); }
    // Reads a "Keys" block given as the whole text, as the level reader hands it on; "" when read.
    static std::string readKeys(CSplinePath& path, const std::string& text) {
        CInStreamMemory in(text.data(), int(text.size()));
        CReader reader(in);
        String error;
        return path.readBlockText("Keys", reader, error) ? "" : static_cast<const char*>(error);
    }
};

TEST_F(SplinePathKeyCountTest, AShortTextNamesItsOutOfRangeKeyBlock) {
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"a block past a count of 5", "<Keys>\nKeyCount = 5\n<Key_7>\n</Key_7>\n</Keys>\n",
         "Invalid key block 'Key_7'"},
        {"a block past a count of 9", "<Keys>\nKeyCount = 9\n<Key_9>\n</Key_9>\n</Keys>\n",
         "Invalid key block 'Key_9'"},
        {"the last block of a count of 9", "<Keys>\nKeyCount = 9\n<Key_8>\n</Key_8>\n</Keys>\n", ""},
    };
    for (const auto& c : cases) {
        CCameraPathActor* path = newPath();
        EXPECT_EQ(readKeys(*path, c.text), c.error) << c.what;
    }
}

TEST_F(SplinePathKeyCountTest, KeysTheTextLeavesOutKeepTheirDefaults) {
    // Forty keys named in a text far shorter than forty key blocks: two of them given.
    CLevelFileWriter writer;
    writer.block(CLevelFileWriter::SBlock{
        "actor",
        {},
        {{"Keys",
          {{"KeyCount", "40"}},
          {{"Key_0", {{"Position", "1, 2, 3"}}, {}, {}}, {"Key_33", {{"keyName", "far"}, {"duration", "4"}}, {}, {}}},
          {}}},
        {}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_LT(writer.text().size(), 400u);
    CCameraPathActor* path = newPath();
    ASSERT_EQ(readEntityText(*path, writer.text()), "");
    ASSERT_EQ(path->getKeyCount(), 40);
    EXPECT_EQ(path->getKey(0)->position, CVector(1, 2, 3));
    EXPECT_STREQ(path->getKey(33)->keyName, "far");
    EXPECT_EQ(path->getKey(33)->duration, 4.0f);
    for (int i : {1, 17, 32, 39}) {
        const auto* key = static_cast<const CameraPathSKey*>(path->getKey(i));
        EXPECT_EQ(key->position, CVector(0, 0, 0)) << i;
        EXPECT_EQ(key->duration, 1.0f) << i;
        EXPECT_EQ(key->tangentMode, 2) << i;
        EXPECT_STREQ(key->keyName, "") << i;
        EXPECT_EQ(key->focalLength, 28.0f) << i;
    }
}

TEST_F(SplinePathKeyCountTest, OnlyACountPastThePathsLimitIsRefusedAndAtOnce) {
    const struct {
        const char* count;
        const char* error;
        int keys;
    } cases[] = {
        {"4096", "", 4096},
        {"4097", "Invalid key count 4097", 0},
        {"-1", "Invalid key count -1", 0},
        // Keys that would fill the memory banks one record at a time.
        {"20000000", "Invalid key count 20000000", 0},
        {"2147483647", "Invalid key count 2147483647", 0},
    };
    for (const auto& c : cases) {
        CCameraPathActor* path = newPath();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readKeys(*path, std::string("<Keys>\nKeyCount = ") + c.count + "\n</Keys>\n"), c.error) << c.count;
        EXPECT_EQ(path->getKeyCount(), c.keys) << c.count;
        if (c.keys > 0) {
            CStrList warnings;
            String error;
            EXPECT_TRUE(path->setupGracefully(error, warnings)) << static_cast<const char*>(error);
            EXPECT_EQ(path->getKeyForTime(1e9f), float(c.keys - 1));
        }
        const auto took = std::chrono::steady_clock::now() - start;
        // Read and set up; generous for a loaded machine: what the limit keeps out takes seconds
        // and more.
        EXPECT_LT(took, std::chrono::milliseconds(500)) << c.count;
    }
}

} // namespace
