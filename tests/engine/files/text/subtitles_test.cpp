// Subtitle sets: timing lookups, the shared reference-counted cache with its limit and
// clean-up, package chunks, files on the disc, and damaged data.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/subtitles.h"
#include "engine/ground/strings/strlist.h"
#include "tests/support/report_capture.h"
#include "tests/support/subtitle_writer.h"
#include "tests/support/temp_disc.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// The cache is static and shared by the whole process, so it is set up and torn down around each
// test. chunk() fills it as a package would, makeSubtitleFile() supplies the bytes, and
// CSubtitleSetInstance is the user that takes and gives back references.
class SubtitlesTest : public ::testing::Test {
  protected:
    void SetUp() override { CSubtitleCache::init(); }
    void TearDown() override { CSubtitleCache::kill(); }

    // Hands a chunk to the package handler.
    static void chunk(const char* name, const std::string& data) {
        // The refusal text isn't looked at, because damaged data ends the program in the handler,
        // as the death test shows.
        CInStreamMemory in(data.data(), int(data.size()));
        String refusal;
        CSubtitleCache::packageHandler__sub(int(data.size()), name, in, refusal);
    }
    // "A" and "B" meet at frame 60, which lets the tests check which of the two owns the shared
    // frame. At 30 frames a second they last 2 and 1 seconds.
    static std::string twoLines() { return makeSubtitleFile({{"A", 0, 60}, {"B", 60, 90}}); }
};

using SubtitlesDeathTest = SubtitlesTest;

TEST_F(SubtitlesTest, UpdateSelectsTheLineOfTheFrame) {
    chunk("intro", twoLines());
    CSubtitleSetInstance instance;
    String err;
    CStrList errors;
    float duration = -1;
    EXPECT_EQ(instance.getCurrentDbTag(&duration), nullptr);
    EXPECT_EQ(duration, -1.0f); // no set: nothing written
    ASSERT_TRUE(instance.cache("INTRO", err, errors));

    // update() returns whether the current line changed, not whether there is one: it is true on
    // the step from none to "A", and false when frame 59 is given again.
    EXPECT_TRUE(instance.update(59));
    EXPECT_STREQ(instance.getCurrentDbTag(&duration), "A");
    EXPECT_FLOAT_EQ(duration, 2.0f);
    EXPECT_FALSE(instance.update(59));
    // A line runs from its start up to but not including its end, so frame 60 belongs to "B" and
    // frame 90 to no line.
    EXPECT_TRUE(instance.update(60));
    EXPECT_STREQ(instance.getCurrentDbTag(&duration), "B");
    EXPECT_FLOAT_EQ(duration, 1.0f);
    EXPECT_TRUE(instance.update(90));
    EXPECT_EQ(instance.getCurrentDbTag(&duration), nullptr);
    // With a set but no current line the duration is written as 0, unlike the case above, where no
    // set was held and the variable kept its -1.
    EXPECT_EQ(duration, 0.0f);
    // Before the first line there is no line either, so coming from frame 90 nothing has changed.
    EXPECT_FALSE(instance.update(-5));
    // The duration pointer may be null.
    EXPECT_EQ(instance.getCurrentDbTag(nullptr), nullptr);
}

TEST_F(SubtitlesTest, InstancesShareOneSetAndTheLastReleaseDeletesIt) {
    chunk("scene", twoLines());
    chunk("SCENE", makeSubtitleFile({{"other", 0, 1}})); // already cached: skipped
    ASSERT_EQ(CSubtitleCache::getUsedCount(), 1);
    // Two lines and not one: the first chunk's set stayed, and the second, equal but for case, was
    // passed over.
    EXPECT_EQ(CSubtitleCache::getSet(0)->subtitles.mCount, 2);
    // A chunk loads a set without using it, so it sits in the cache with no references until an
    // instance asks for it.
    EXPECT_EQ(CSubtitleCache::getSet(0)->referenceCount, 0);

    String err;
    CStrList errors;
    {
        CSubtitleSetInstance a, b;
        ASSERT_TRUE(a.cache("scene", err, errors));
        ASSERT_TRUE(b.cache("Scene", err, errors));
        EXPECT_EQ(a.getSet(), b.getSet());
        EXPECT_EQ(a.getSet()->referenceCount, 2);
        // Releasing "a" leaves the set alone because "b" still holds it. The last reference goes
        // when "b" is destroyed at the end of the block, and the set leaves the cache at that
        // moment.
        a.freeMemory();
        EXPECT_EQ(b.getSet()->referenceCount, 1);
        EXPECT_EQ(CSubtitleCache::getUsedCount(), 1);
    }
    EXPECT_EQ(CSubtitleCache::getUsedCount(), 0);
    EXPECT_EQ(CSubtitleCache::getSet(0), nullptr);
}

TEST_F(SubtitlesTest, ReleasingFillsTheHoleWithTheLastSlot) {
    String err;
    CStrList errors;
    chunk("a", twoLines());
    chunk("b", twoLines());
    chunk("c", twoLines());
    CSubtitleSetInstance a, c;
    ASSERT_TRUE(a.cache("a", err, errors));
    ASSERT_TRUE(c.cache("c", err, errors));
    // The sets hold slots 0, 1 and 2. Releasing "a" empties slot 0, and "c" moves there from slot
    // 2, so the used slots stay without gaps. Its cacheIndex must change with it, or a later
    // release of "c" would clear the wrong slot.
    a.freeMemory();
    ASSERT_EQ(CSubtitleCache::getUsedCount(), 2);
    EXPECT_EQ(CSubtitleCache::getSet(0), c.getSet());
    EXPECT_EQ(c.getSet()->cacheIndex, 0);
    // "b" has no user either, but it stays: a release removes the set released and doesn't sweep
    // the others.
    EXPECT_STREQ(CSubtitleCache::getSet(1)->name, "b");
    EXPECT_EQ(CSubtitleCache::getSet(1)->cacheIndex, 1);
}

TEST_F(SubtitlesTest, CacheLimitAndRemoveUnused) {
    String err;
    CStrList errors;
    CSubtitleSetInstance instances[kSubtitleCacheSize];
    for (int i = 0; i < kSubtitleCacheSize; i++) {
        std::string name = "set" + std::to_string(i);
        chunk(name.c_str(), twoLines());
        // Each set is held by an instance before the next chunk is loaded, so none is unused and a
        // clean-up can't free a slot.
        ASSERT_TRUE(instances[i].cache(name.c_str(), err, errors));
    }
    // With all the slots in use the allocation returns null and explains itself in err; the
    // program goes on.
    EXPECT_EQ(CSubtitleCache::allocFromCache(err), nullptr);
    EXPECT_STREQ(err, "Subtitle cache full. The cache can store a maximum of 32 files.");

    // A set falls out of use (and leaves at once); a package chunk takes its slot with no
    // user, so the next allocation's clean-up makes room.
    instances[3].freeMemory();
    chunk("spare", twoLines());
    EXPECT_EQ(CSubtitleCache::getUsedCount(), kSubtitleCacheSize);
    CReportCapture report;
    CSubtitleSet* set = CSubtitleCache::allocFromCache(err);
    ASSERT_NE(set, nullptr);
    // The count is unchanged because one set went out and one came in: "spare" had no references
    // and was dropped, while the 31 held sets stayed.
    EXPECT_EQ(CSubtitleCache::getUsedCount(), kSubtitleCacheSize);
    EXPECT_EQ(CSubtitleCache::find("spare"), nullptr);
    EXPECT_NE(report.text().find("SUBTITLE: 31 subtitles still in use, left in cache\n"), std::string::npos);
}

TEST_F(SubtitlesTest, RemoveUnusedReports) {
    CReportCapture report;
    chunk("kept", twoLines());
    chunk("dropped", twoLines());
    String err;
    CStrList errors;
    CSubtitleSetInstance kept;
    ASSERT_TRUE(kept.cache("kept", err, errors));
    // "dropped" has no references and goes, "kept" has one and stays. The listing gives the name
    // and reference count of each set left, here "kept   (x 1)".
    CSubtitleCache::removeUnused(true);
    EXPECT_EQ(CSubtitleCache::getUsedCount(), 1);
    EXPECT_NE(report.text().find("SUBTITLE: Removing unused models from the cache...\n"), std::string::npos);
    EXPECT_NE(report.text().find("SUBTITLE: 1 subtitles still in use, left in cache\n"), std::string::npos);
    EXPECT_NE(report.text().find("kept   (x 1)\n"), std::string::npos);
    // Giving back the last reference already empties the cache, so the next removeUnused() has
    // nothing to remove and says so.
    kept.freeMemory();
    CSubtitleCache::removeUnused(false);
    EXPECT_NE(report.text().find("SUBTITLE: no subtitles in use, cache is empty\n"), std::string::npos);
    // Without a cache removeUnused() reports the fact and returns. TearDown() calls kill() a
    // second time after this.
    CSubtitleCache::kill();
    CSubtitleCache::removeUnused(false);
    EXPECT_NE(report.text().find("CSubtitleCache::removeUnused called, but we're not initialized.\n"),
              std::string::npos);
}

TEST_F(SubtitlesTest, FilesOnTheDisc) {
    CTempDisc disc;
    disc.add("data/subtitle/cine/intro.subb",
             makeSubtitleFile({{"ABCDE", 5, 35}, {"tag_longer_name", 40, 100}}, 1, {"source.wav", "x"}));
    disc.mount();
    String err;
    CStrList errors;
    CSubtitleSetInstance instance;
    // The extension asked for is replaced by ".subb" to find the file, but the set keeps the name
    // as asked, and that name is what later lookups compare.
    ASSERT_TRUE(instance.cache("cine\\intro.cin", err, errors)) << static_cast<const char*>(err);
    EXPECT_STREQ(instance.getSet()->name, "cine\\intro.cin");
    // A five-character tag fills 8 bytes: the frames after it read right.
    EXPECT_STREQ(instance.getSet()->subtitles[0].dbTag, "ABCDE");
    EXPECT_EQ(instance.getSet()->subtitles[0].start, 5);
    EXPECT_EQ(instance.getSet()->subtitles[0].end, 35);
    EXPECT_EQ(instance.getSet()->subtitles[1].end, 100);

    CSubtitleSetInstance missing;
    EXPECT_FALSE(missing.cache("cine\\nothing", err, errors));
    EXPECT_STREQ(err, "CSubtitleSet - unable to open file cine\\nothing");
    // A failed load leaves the instance without a set and gives back any slot taken for it, so the
    // count at the end is still 1.
    EXPECT_EQ(missing.getSet(), nullptr);
    // A name whose ".subb" form would not fit is not opened under a cut name.
    std::string longName = "cine\\" + std::string(246, 'l') + ".cin";
    EXPECT_FALSE(missing.cache(longName.c_str(), err, errors));
    EXPECT_EQ(missing.getSet(), nullptr);
    EXPECT_EQ(CSubtitleCache::getUsedCount(), 1);
}

TEST_F(SubtitlesTest, DataEndingEarlyIsRefused) {
    std::string full = twoLines();
    std::string badCount = full;
    badCount[20] = badCount[21] = badCount[22] = badCount[23] = char(0xFF); // count after the 20-byte head
    // The three texts end at different places: two bytes before the end of the last line, at the
    // lines promised by a count of all one bits, and in the middle of the count itself, which
    // takes bytes 20 to 23.
    for (const std::string& data : {full.substr(0, full.size() - 2), badCount, full.substr(0, 22)}) {
        CSubtitleSet set;
        CInStreamMemory in(data.data(), int(data.size()));
        String err;
        EXPECT_FALSE(set.loadBinary(in, "short", err));
        EXPECT_EQ(std::string(err).find("CSubtitleSet::loadBinary - short ends before its"), 0u)
            << static_cast<const char*>(err);
        // Lines read before the data ran out are not kept: a set is loaded whole or stays empty.
        EXPECT_EQ(set.subtitles.mCount, 0);
    }
}

TEST_F(SubtitlesTest, LinesWithFramesOutOfOrderAreRefused) {
    struct SCase {
        int start;
        int end;
        const char* message;
    };
    // The bad line stands between two good ones, so the message must give its index, 1, and the
    // line "A" read before it must be dropped again.
    const SCase cases[] = {
        {-1, 10, "CSubtitleSet::loadBinary - bad subtitle 1 runs from frame -1 to frame 10"},
        {10, 9, "CSubtitleSet::loadBinary - bad subtitle 1 runs from frame 10 to frame 9"},
        // end - start would overflow an int
        {INT32_MIN, INT32_MAX,
         "CSubtitleSet::loadBinary - bad subtitle 1 runs from frame -2147483648 to frame "
         "2147483647"},
        {0, INT32_MIN, "CSubtitleSet::loadBinary - bad subtitle 1 runs from frame 0 to frame -2147483648"},
    };
    for (const SCase& c : cases) {
        std::string data = makeSubtitleFile({{"A", 0, 60}, {"B", c.start, c.end}, {"C", 90, 120}});
        CSubtitleSet set;
        CInStreamMemory in(data.data(), int(data.size()));
        String err;
        EXPECT_FALSE(set.loadBinary(in, "bad", err)) << c.start << " " << c.end;
        EXPECT_STREQ(static_cast<const char*>(err), c.message);
        EXPECT_EQ(set.subtitles.mCount, 0);
    }

    // The widest line an int holds and a line of no frames are sound.
    chunk("wide", makeSubtitleFile({{"empty", 5, 5}, {"long", 0, INT32_MAX}}));
    CSubtitleSetInstance instance;
    String err;
    CStrList errors;
    ASSERT_TRUE(instance.cache("wide", err, errors)) << static_cast<const char*>(err);
    // At frame 5 both lines begin or run, but "empty" covers no frame, as its end is not included,
    // so "long" is chosen.
    EXPECT_TRUE(instance.update(5)); // the empty line never shows
    float duration = 0;
    EXPECT_STREQ(instance.getCurrentDbTag(&duration), "long");
    EXPECT_FLOAT_EQ(duration, float(INT32_MAX) / 30.0f);
}

TEST_F(SubtitlesDeathTest, BadVersionAndDamagedChunksStop) {
    // The child process starts the test from the beginning, so SetUp() creates the cache there too
    // before the chunk arrives.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(chunk("v2", makeSubtitleFile({}, 2)), ::testing::ExitedWithCode(1),
                "CSubtitleSet::loadBinary - Bad version 2 must be 1");
    // Through a package the same damage that loadBinary() merely refuses ends the program; the
    // message puts the chunk's name before the loader's text.
    std::string cut = twoLines();
    cut.resize(cut.size() - 4);
    EXPECT_EXIT(chunk("cut", cut), ::testing::ExitedWithCode(1), "Can't load cut - CSubtitleSet::loadBinary");
    EXPECT_EXIT(chunk("order", makeSubtitleFile({{"A", 60, 0}})), ::testing::ExitedWithCode(1),
                "Can't load order - CSubtitleSet::loadBinary - order subtitle 0 runs from frame 60 to frame 0");
    // The length 4 is given because the literal contains zero bytes and would otherwise end after
    // the first byte. With the 16 zeros it makes the 20-byte head, and "name" after it has no
    // terminator, so the data ends inside the list being skipped.
    EXPECT_EXIT(chunk("deps", std::string("\1\0\0\0", 4) + std::string(16, '\0') + "name"),
                ::testing::ExitedWithCode(1), "Corrupt skipping asset build dependency list");
}

} // namespace
