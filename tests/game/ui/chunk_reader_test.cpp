// The UI library's chunk container from written files: the header's failures each with its
// one message, sizes that lie refused before anything is allocated, and the walk that ends at a
// zero id and never leaves the buffer.
#include "engine/ground/diagnostics/debug_print.h"
#include "game/ui/chunk_reader.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class ChunkReaderTest : public ::testing::Test {
  protected:
    // Writes the file and loads it with a fresh reader; the log is captured.
    bool load(const std::string& bytes) {
        mDisc.add("data/test.lsm", bytes);
        mDisc.mount();
        mReport.clear();
        mReader = std::make_unique<ChunkReader>();
        return mReader->load("data", "test.lsm");
    }
    std::vector<Chunk> walk() {
        std::vector<Chunk> chunks;
        uint32_t cursor = 0;
        Chunk c;
        while (mReader->nextChunk(cursor, c)) {
            chunks.push_back(c);
        }
        return chunks;
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CReportCapture mReport;
    std::unique_ptr<ChunkReader> mReader;
};

TEST_F(ChunkReaderTest, HeaderFailuresEachLogTheirOneMessage) {
    const std::string wrongOs =
        "Wrong operating system specified, or the file is corrupt, empty, or has wrong extension.\n";
    const std::string noVersion =
        "Couldn't read the version of the file. The file is corrupt, or has wrong extension.\n";
    const std::string noSize =
        "Could not read the total file size from the file. The file is corrupt, or has wrong extension.\n";
    const std::string tooLarge = "Invalid chunk detected trying to allocate over 4000000000 bytes.\n";
    const std::string headerOnly = "No chunks found in the file, only the header\n";
    const std::string corrupt = "The file is corrupt\n";
    const std::string oneChunk = makeChunkFile({{1, 0, "ab"}});
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", wrongOs},
        {"platform only", std::string(1, char(206)), noVersion},
        {"half a size", makeChunkFileHeader(206, 1, 100).substr(0, 4), noSize},
        {"total 6", makeChunkFileHeader(206, 1, 6), headerOnly},
        {"total 0", makeChunkFileHeader(206, 1, 0) + "abcdefgh", tooLarge},
        {"total 4", makeChunkFileHeader(206, 1, 4) + "abcdefgh", tooLarge},
        {"total 5: no room for the end byte", makeChunkFileHeader(206, 1, 5) + "abcdefgh", corrupt},
        {"total one past the file", makeChunkFile({{1, 0, "ab"}}, {206, 1, int64_t(oneChunk.size() + 1)}), corrupt},
        // Near 4 GB but within the limit: refused for the file's length, not allocated.
        {"total 3,999,999,999", makeChunkFile({{1, 0, "ab"}}, {206, 1, 3999999999}), corrupt},
        {"total wraps", makeChunkFileHeader(206, 1, 0xFFFFFFF0u) + "abcdefgh", tooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.bytes)) << c.what;
        EXPECT_EQ(mReport.text(), c.message) << c.what;
    }

    EXPECT_FALSE(load(makeChunkFile({{1, 0, "ab"}}, {205, 1, -1})));
    debugPrintf("\n"); // the message has no line break of its own: the log holds it until one comes
    EXPECT_EQ(mReport.text(), "Failed loading test.lsm because it is for a different platform.\n");
    EXPECT_EQ(mReader->mVersion, 255) << "nothing after the platform byte is read";

    mReport.clear();
    ChunkReader missing;
    EXPECT_FALSE(missing.load("data", "none.lsm"));
    EXPECT_EQ(mReport.text(), "DVD: no file data\\none.lsm on the disc\nFile does not exist\n");
    EXPECT_EQ(missing.mPlatform, 255);
    EXPECT_EQ(missing.mTotalSize, 0u);
    EXPECT_EQ(missing.mData, nullptr);
}

TEST_F(ChunkReaderTest, AnyVersionLoadsAndTheChunksWalkInOrder) {
    for (int version : {0, 1, 47, 255}) {
        const std::string bytes =
            makeChunkFile({{1, 9, "ab"}, {2, 0, ""}, {7, 0, "cdef"}}, {206, uint8_t(version), -1});
        ASSERT_TRUE(load(bytes)) << version << mReport.text();
        EXPECT_EQ(mReader->mVersion, version);
        EXPECT_EQ(mReader->mPlatform, 206);
        EXPECT_EQ(mReader->mTotalSize, bytes.size());
        std::vector<Chunk> chunks = walk();
        ASSERT_EQ(chunks.size(), 3u) << "the last chunk ends exactly at the total size";
        EXPECT_EQ(chunks[0].id, 1);
        EXPECT_EQ(chunks[0].reserved, 9);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunks[0].data), chunks[0].length), "ab");
        EXPECT_EQ(chunks[1].length, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunks[2].data), chunks[2].length), "cdef");
        EXPECT_FALSE(mReader->corrupt());
    }
    // A file longer than its total size: the rest is not read.
    ASSERT_TRUE(load(makeChunkFile({{1, 0, "ab"}}) + "garbage"));
    EXPECT_EQ(walk().size(), 1u);
}

TEST_F(ChunkReaderTest, AZeroIdEndsTheWalkAndAChunkPastTheBufferIsCorrupt) {
    // A zero id in the middle: the rest is ignored.
    std::string zeroMid = makeChunkFile({{1, 0, "ab"}, {0, 0, "xy"}, {2, 0, "cd"}});
    ASSERT_TRUE(load(zeroMid));
    std::vector<Chunk> chunks = walk();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].id, 1);
    EXPECT_FALSE(mReader->corrupt());

    struct Case {
        const char* what;
        std::string bytes;
        size_t whole;
    } cases[] = {
        {"length one past the end", makeChunkFile({{1, 0, "ab"}, {2, 0, "cd", 3}}), 1},
        {"length near 4 GB", makeChunkFile({{1, 0, "ab", 0xFFFFFFFEu}}), 0},
        {"header cut short", makeChunkFile({{1, 0, "ab"}}) + std::string("\x02\x00\x00", 3), 1},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        // The stored total covers the whole file, so the loader reads it all.
        const std::string header = makeChunkFileHeader(206, 1, uint32_t(bytes.size()));
        bytes.replace(0, 6, header);
        ASSERT_TRUE(load(bytes)) << c.what << mReport.text();
        EXPECT_EQ(walk().size(), c.whole) << c.what;
        EXPECT_TRUE(mReader->corrupt()) << c.what;
    }
}

} // namespace
