// The staging directory: platform and common directories, the lookup cache (names verified on
// a hit), compressed variants and the cache's wrap-around.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/staging.h"
#include "engine/files/codec/kwz_header.h"
#include "engine/ground/strings/string_utils.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/kwz_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// GoogleTest builds a new fixture object for each test, so mReset is constructed before the test
// body and destroyed after it. Tests that expect absolute cache positions, such as 2 after two
// successful lookups, depend on starting with an empty cache.
class StagingTest : public ::testing::Test {
  protected:
    CFileSystemReset mReset;
};

// info is both request and answer: the name goes in, and a successful lookup fills in the physical
// name, offset, sizes and compression.
bool stagedLookup(const char* name, SFileInfo& info) {
    info.setName(nullptr, name);
    return getStagingAreaFileInfo(&info);
}

// Two different file names with one hash (found once by a birthday search).
std::pair<std::string, std::string> collidingNames() {
    // The pair collides only under the present hash function. The test that uses it asserts the
    // equality first, so a changed hash fails there and calls for a new pair.
    return {"r6zra0f0.txt", "2leiysky.txt"};
}

TEST_F(StagingTest, PlatformDirectoryFirstThenCommonDirectory) {
    CTempDisc disc;
    disc.add("editdata/staging/wii/world/a.txt", "platform");
    disc.add("editdata/staging/common/world/a.txt", "common, hidden by the platform file");
    disc.add("editdata/staging/common/world/b.txt", "common!");
    disc.mount();

    SFileInfo info;
    ASSERT_TRUE(stagedLookup("World\\A.txt", info));
    EXPECT_STREQ(info.name, "World\\A.txt") << "the logical name is put back";
    EXPECT_STREQ(info.physicalName, "editdata/staging/wii/world/a.txt");
    // 8 is the length of "platform"; the hidden common file is longer, so the size also tells
    // which of the two was found.
    EXPECT_EQ(info.size, 8);

    ASSERT_TRUE(stagedLookup("World\\B.txt", info));
    EXPECT_STREQ(info.physicalName, "editdata/staging/common/world/b.txt");
    const SStagingFileEntry* entries = stagingFileEntries();
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(nextFreeStagingFileEntry(), 2);
    // Entries are filled in lookup order, and directory records where the file was found: 0 for
    // the platform directory, 1 for the common one.
    EXPECT_EQ(entries[0].directory, 0);
    EXPECT_EQ(entries[1].directory, 1);
    // The hash is taken from the logical name with its backslash, not from the physical path.
    EXPECT_EQ(entries[1].nameHash, int32_t(computeStringHashIgnoreCase("World\\B.txt", 0)));
    EXPECT_EQ(entries[1].size, 7);

    // A miss must not use up an entry, so the next free index stays at 2.
    EXPECT_FALSE(stagedLookup("world\\missing.txt", info));
    EXPECT_EQ(nextFreeStagingFileEntry(), 2);
}

TEST_F(StagingTest, CachedCommonFileResolvesToTheLowerCasedCommonPath) {
    CTempDisc disc;
    disc.add("editdata/staging/common/World/B.txt", "common!");
    disc.mount();
    SFileInfo info;
    ASSERT_TRUE(stagedLookup("World\\B.txt", info));

    // Gone from the disc: only the cache can answer now.
    CTempDisc empty;
    // The spelling differs from the cached one in case only, which the case-insensitive hash and
    // the name check must both accept.
    ASSERT_TRUE(stagedLookup("WORLD\\b.TXT", info));
    // An answer from the cache carries the lower-cased name, while a name found on the disc keeps
    // the caller's spelling.
    EXPECT_STREQ(info.name, "world\\b.txt");
    EXPECT_STREQ(info.physicalName, "editdata/staging/common/world/b.txt");
    EXPECT_EQ(info.size, 7);
    EXPECT_EQ(info.unpackedSize, 7);
    EXPECT_EQ(info.compression, eCompressionNone);
    EXPECT_EQ(info.offset, 0);
}

TEST_F(StagingTest, NamesWithOneHashNeverAnswerForEachOther) {
    auto [first, second] = collidingNames();
    ASSERT_EQ(computeStringHashIgnoreCase(first.c_str(), 0), computeStringHashIgnoreCase(second.c_str(), 0));
    CTempDisc disc;
    disc.add("editdata/staging/wii/" + first, std::string(10, 'a'));
    disc.mount();
    SFileInfo info;
    ASSERT_TRUE(stagedLookup(first.c_str(), info));
    // The second file is not on the disc yet, so a true result here could only come from the first
    // file's entry.
    EXPECT_FALSE(stagedLookup(second.c_str(), info)) << "same hash, other name: not the cached file";

    disc.add("editdata/staging/wii/" + second, std::string(20, 'b'));
    disc.mount();
    ASSERT_TRUE(stagedLookup(second.c_str(), info));
    EXPECT_EQ(info.size, 20);
    // Sizes 10 and 20 identify the files: asking for the first again shows that finding the second
    // did not replace its answer.
    ASSERT_TRUE(stagedLookup(first.c_str(), info));
    EXPECT_EQ(info.size, 10);
}

TEST_F(StagingTest, CompressedVariantFirstAndItsHeaderChecked) {
    CTempDisc disc;
    disc.add("editdata/staging/wii/t.tex", "plain bytes");
    // The last argument gives this header version 1, which the lookup reports and rejects;
    // u.tex.kwz leaves it out and is accepted.
    disc.add("editdata/staging/wii/t.tex.kwz", writeKWZ(3, 1000, std::string(20, 'z'), 1));
    disc.add("editdata/staging/wii/u.tex.kwz", writeKWZ(3, 1000, std::string(20, 'z')));
    disc.mount();
    gCompressedStagingArea = true;

    CReportCapture capture;
    SFileInfo info;
    ASSERT_TRUE(stagedLookup("t.tex", info));
    EXPECT_NE(capture.text().find("KWZ header version for editdata\\staging\\wii\\t.tex.kwz was 1 (expected 0)!\n"),
              std::string::npos);
    EXPECT_STREQ(info.physicalName, "editdata/staging/wii/t.tex") << "the plain file is used";
    EXPECT_EQ(info.compression, eCompressionNone);
    EXPECT_EQ(info.size, 11);

    ASSERT_TRUE(stagedLookup("u.tex", info));
    EXPECT_STREQ(info.name, "u.tex");
    EXPECT_STREQ(info.physicalName, "editdata/staging/wii/u.tex.kwz");
    EXPECT_EQ(info.offset, kKWZHeaderSize);
    // The size counts the 20 stored bytes without the header, and 1000 comes from the header's
    // unpacked size.
    EXPECT_EQ(info.size, 20);
    EXPECT_EQ(info.unpackedSize, 1000);
    EXPECT_EQ(info.compression, eCompressionDBC);

    // From the cache, a compressed file still names the variant and starts after its header.
    CTempDisc empty;
    // A fresh object is used so that no value left by the earlier lookup can satisfy the checks.
    SFileInfo cached;
    ASSERT_TRUE(stagedLookup("u.tex", cached));
    EXPECT_STREQ(cached.physicalName, "editdata/staging/wii/u.tex.kwz");
    EXPECT_EQ(cached.offset, kKWZHeaderSize);
    EXPECT_EQ(cached.size, 20);
    EXPECT_EQ(cached.unpackedSize, 1000);
    EXPECT_EQ(cached.compression, eCompressionDBC);
}

TEST_F(StagingTest, EmptyFilesAreNotCachedAndUnsafeNamesNotStaged) {
    CTempDisc disc;
    disc.add("editdata/staging/wii/empty.txt", "");
    disc.add("editdata/staging/secret.txt", "not a staged file");
    disc.mount();
    SFileInfo info;
    ASSERT_TRUE(stagedLookup("empty.txt", info));
    EXPECT_EQ(nextFreeStagingFileEntry(), 0);
    // The parent step would lead from the platform directory to editdata/staging/secret.txt, which
    // exists, so the refusal must come from the name itself.
    EXPECT_FALSE(stagedLookup("..\\secret.txt", info));
    EXPECT_FALSE(stagedLookup(std::string(250, 'x').c_str(), info)) << "a join that does not fit is not looked up";
}

TEST_F(StagingTest, TheCacheWrapsAfterItsLastEntry) {
    CTempDisc disc;
    char name[64];
    // The inclusive bound makes one file more than the cache has entries, so the last lookup has
    // to reuse entry 0.
    for (int i = 0; i <= kStagingCacheEntries; ++i) {
        std::snprintf(name, sizeof(name), "editdata/staging/wii/f%d", i);
        disc.add(name, "x");
    }
    disc.mount();
    CReportCapture capture;
    SFileInfo info;
    for (int i = 0; i <= kStagingCacheEntries; ++i) {
        std::snprintf(name, sizeof(name), "f%d", i);
        ASSERT_TRUE(stagedLookup(name, info)) << name;
    }
    EXPECT_NE(capture.text().find("Staging area entry cache wrapped\n"), std::string::npos);
    EXPECT_EQ(nextFreeStagingFileEntry(), 1);
    // name still holds the last name looked up, so this proves that entry 0 now belongs to the
    // newest file and no longer to f0.
    EXPECT_EQ(stagingFileEntries()[0].nameHash, int32_t(computeStringHashIgnoreCase(name, 0)));
    // After this call the accessor returns null, so code that indexes the entries has to check the
    // pointer first.
    killFileInfoCache();
    EXPECT_EQ(stagingFileEntries(), nullptr);
}

} // namespace
