// The bone-simulation definition cache: entries from the disc and from package chunks, names
// without regard to case, the full table, the chunk header and emptying.
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/package_writer.h"
#include "tools/content/skeletal_sim_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Exercises the static table behind CSkeletalSimFileCache by both ways in: cache, which looks a
// name up and reads the disc when it is new, and the package handlers, which fill entries from
// chunks. text drains a returned stream so that its content can be compared, and chunk calls the
// "_jug" handler directly, without a package around it. Since the table outlives a test, TearDown
// empties it.
class SimCacheTest : public SkeletalTest {
  protected:
    void TearDown() override {
        CSkeletalSimFileCache::reset();
        SkeletalTest::TearDown();
    }
    static std::string text(CInStreamMemory& stream) {
        std::string out;
        for (int c = stream.getChar(); c >= 0; c = stream.getChar()) {
            out += char(c);
        }
        return out;
    }
    static void chunk(const char* name, const std::string& data) {
        CInStreamMemory stream(data.data(), int(data.size()));
        String refusal;
        CSkeletalSimFileCache::packageHandler__jug(0, name, stream, refusal);
    }
};
using SimCacheDeathTest = SimCacheTest;

TEST_F(SimCacheTest, DiscFilesAreReadOnceUnderAnyCase) {
    mDisc.add("skeletal/Cloth.JUG", "first text");
    mDisc.mount();
    CInStreamMemory a, b;
    String error;
    // ASSERT, because the later checks mean nothing if this first read did not fill the entry.
    ASSERT_TRUE(CSkeletalSimFileCache::cache("Cloth.JUG", a, error)) << (const char*)error;
    ASSERT_TRUE(CSkeletalSimFileCache::cache("cloth.jug", b, error)) << (const char*)error;
    EXPECT_EQ(CSkeletalSimFileCache::cacheUsedCount, 1);
    EXPECT_EQ(text(b), "first text");
    // The second answer came from memory: the disc's new text is not seen until a reset.
    mDisc.add("skeletal/Cloth.JUG", "second text");
    // The disc is mounted again so that the new text could be found; otherwise the old answer
    // would prove nothing about the cache.
    mDisc.mount();
    CInStreamMemory c;
    ASSERT_TRUE(CSkeletalSimFileCache::cache("CLOTH.jug", c, error));
    EXPECT_EQ(text(c), "first text");
    CSkeletalSimFileCache::reset();
    EXPECT_EQ(CSkeletalSimFileCache::cacheUsedCount, 0);
    CInStreamMemory d;
    ASSERT_TRUE(CSkeletalSimFileCache::cache("cloth.jug", d, error));
    EXPECT_EQ(text(d), "second text");
}

TEST_F(SimCacheTest, MissingFileFailsAndLeavesTheTableAlone) {
    mDisc.mount();
    CInStreamMemory stream;
    String error;
    EXPECT_FALSE(CSkeletalSimFileCache::cache("nothing.sbs", stream, error));
    EXPECT_STREQ((const char*)error, "Can't find file nothing.sbs");
    // The failed name must not take up an entry, or repeated misses would fill the table.
    EXPECT_EQ(CSkeletalSimFileCache::cacheUsedCount, 0);
}

TEST_F(SimCacheTest, PackageChunksOfBothTagsFillTheCache) {
    // The handler list is shared by the whole program, so it is emptied first; the count and the
    // two indices below rely on that.
    clearPackageLoadHandlers();
    CSkeletalSimFileCache::addPackageLoadHandlers();
    ASSERT_EQ(getPackageLoadHandlerCount(), 2);
    EXPECT_STREQ(getPackageLoadHandlerTag(0), "_sbs");
    EXPECT_STREQ(getPackageLoadHandlerTag(1), "_jug");
    CPackageWriter package;
    package.addChunk("_jug", "plant.jug", writeSkeletalSimChunk("cloth text"));
    package.addChunk("_sbs", "plant.sbs", writeSkeletalSimChunk("rag-doll text"));
    package.addChunk("_sbs", "PLANT.SBS", writeSkeletalSimChunk("a second copy"));
    package.addEnd();
    CInStreamMemory in(package.bytes().data(), int(package.bytes().size()));
    char error[kPackageErrorSize];
    CReportCapture report;
    const bool loaded = loadPackage(in, error);
    // Cleared before the ASSERT below, so that a failed load does not leave the handlers
    // registered for later tests.
    clearPackageLoadHandlers();
    ASSERT_TRUE(loaded) << error;
    EXPECT_NE(report.text().find("CSkeletalSimFileCache: PLANT.SBS already cached\n"), std::string::npos);
    // Three chunks make two entries: "PLANT.SBS" matches "plant.sbs" without regard to case. The
    // duplicate is reported but does not fail the load, and the first text is kept.
    EXPECT_EQ(CSkeletalSimFileCache::cacheUsedCount, 2);
    mDisc.mount(); // nothing on the disc: both answers come from the chunks
    CInStreamMemory jug, sbs;
    String message;
    ASSERT_TRUE(CSkeletalSimFileCache::cache("Plant.jug", jug, message));
    ASSERT_TRUE(CSkeletalSimFileCache::cache("plant.sbs", sbs, message));
    EXPECT_EQ(text(jug), "cloth text");
    EXPECT_EQ(text(sbs), "rag-doll text");
}

TEST_F(SimCacheDeathTest, BadChunksAndAFullTableStop) {
    EXPECT_DEATH(chunk("a.jug", writeSkeletalSimChunk("text", 2)),
                 "Incorrect skeletal sim file package header version 2 should be 1");
    // The header claims 100 bytes while only the 4 of "text" follow.
    EXPECT_DEATH(chunk("a.jug", writeSkeletalSimChunk("text", 1, 100)), "Error reading file");
    // A size no chunk of this length holds is the same short read, found before it is allocated.
    EXPECT_DEATH(chunk("a.jug", writeSkeletalSimChunk("text", 1, 0x7FFFFFF0)), "Msg: Error reading file");
    // The statement runs in a child process, so the entries it adds do not reach this one's table.
    EXPECT_DEATH(
        {
            for (int i = 0; i < kSkeletalSimCacheSize; ++i) {
                // Fills the table to the last entry, "def63.jug"; "def64.jug" is then the first
                // name without room.
                chunk(("def" + std::to_string(i) + ".jug").c_str(), writeSkeletalSimChunk("x"));
            }
            // A name already in the full table is still answered; a new one is not.
            CInStreamMemory stream;
            String error;
            if (CSkeletalSimFileCache::cache("DEF63.JUG", stream, error)) {
                CSkeletalSimFileCache::cache("def64.jug", stream, error);
            }
        },
        "CSkeletalSimFileCache - FULL");
}

} // namespace
