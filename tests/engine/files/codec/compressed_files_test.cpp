// Compressed files end to end: archive members stored and compressed with every compression
// type, and ".kwz" staging files, read through CInStreamFile by their logical names exactly
// like stored files, seeks included.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/archive/staging.h"
#include "engine/files/stream/stream_file.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"
#include "tests/support/temp_disc.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CompressedFilesTest : public ::testing::Test {
  protected:
    CFileSystemReset mReset;
};

std::string toString(const ByteVector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Larger than the pipe's 2 KB buffer and than the block codecs' 8 KB blocks, so reads and seeks
// cross refills and blocks; different kinds of content per member. Whole 4-byte elements, as
// the 16- and 32-bit run-length types require.
std::string memberContent(int index) {
    switch (index % 3) {
    case 0:
        return toString(makeTextCorpus(20000 + 4 * index, uint32_t(index + 1)));
    case 1:
        return toString(makeAssetBuffer(17000 + 4 * index, uint32_t(index + 1)));
    default:
        return toString(makeRandomBytes(9000 + 4 * index, uint32_t(index + 1)));
    }
}

struct SMember {
    std::string name;
    ECompressionType compression;
    std::string content;
};

// One member per compression type (POD3 has stored members only), plus an empty and a
// one-byte compressed member.
std::vector<SMember> membersFor(int version) {
    std::vector<SMember> members;
    int last = version == 300 ? 0 : eCompressionTypeCount - 1;
    for (int type = 0; type <= last; ++type) {
        members.push_back(
            {"Data\\Member" + std::to_string(type) + ".bin", ECompressionType(type), memberContent(type)});
    }
    if (version != 300) {
        members.push_back({"data\\empty.bin", eCompressionLZW, ""});
        members.push_back({"data\\one.bin", eCompressionRleBwtMtfRleHuffman, "x"});
    }
    return members;
}

std::string podWith(const std::vector<SMember>& members, int version) {
    std::vector<SPodWriterEntry> entries;
    for (const SMember& m : members) {
        std::string stored = m.content;
        if (m.compression != eCompressionNone) {
            stored = toString(compressWithType(m.compression, ByteVector(m.content.begin(), m.content.end())));
        }
        entries.push_back({m.name, stored, m.compression, int(m.content.size())});
    }
    SPodWriterOptions options;
    options.version = version;
    return writePod(entries, options);
}

// Reads the whole stream in uneven pieces.
std::string readAllCompressed(CInStreamFile& in) {
    std::string out;
    char piece[777];
    for (;;) {
        int got = in.read(piece, sizeof(piece));
        if (got <= 0) {
            EXPECT_EQ(got, -1) << "the end of the data, not an error";
            break;
        }
        out.append(piece, size_t(got));
    }
    return out;
}

// Every way a reader moves in a file, checked against the original bytes.
void checkReadsLikeStored(CInStreamFile& in, const std::string& want, const std::string& what) {
    SCOPED_TRACE(what);
    const int size = int(want.size());
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.tell(), 0);
    EXPECT_TRUE(readAllCompressed(in) == want) << "content differs";
    EXPECT_EQ(in.tell(), size);
    EXPECT_EQ(in.getChar(), -1);
    EXPECT_TRUE(in.eof());
    if (size == 0) {
        return;
    }

    // Back to the start, byte by byte for a stretch.
    ASSERT_TRUE(in.seek(0, 0));
    EXPECT_EQ(in.tell(), 0);
    for (int i = 0; i < size && i < 3000; ++i) {
        ASSERT_EQ(in.getChar(), (unsigned char)want[size_t(i)]) << "byte " << i;
    }
    // Forward, backward and from the end; each lands on the right byte.
    for (int target : {size / 2, size - 1, size > 1 ? 1 : 0, (size / 3 + 5) % size, 0, size - 1}) {
        ASSERT_TRUE(in.seek(target, 0)) << "seek to " << target;
        EXPECT_EQ(in.tell(), target);
        EXPECT_EQ(in.peek(), (unsigned char)want[size_t(target)]) << "at " << target;
    }
    ASSERT_TRUE(in.seek(-1, 2));
    EXPECT_EQ(in.getChar(), (unsigned char)want.back());
    ASSERT_TRUE(in.seek(0, 2));
    EXPECT_EQ(in.getChar(), -1);
    if (size > 10) {
        ASSERT_TRUE(in.seek(size / 4, 0));
        ASSERT_TRUE(in.seek(7, 1));
        char buf[4];
        ASSERT_EQ(in.read(buf, 4), 4);
        EXPECT_EQ(std::string(buf, 4), want.substr(size_t(size / 4 + 7), 4));
        EXPECT_EQ(in.getCharAt(3), (unsigned char)want[3]);
        EXPECT_EQ(in.tell(), size / 4 + 11) << "getCharAt leaves the position alone";
    }
    EXPECT_FALSE(in.seek(size + 1, 0)) << "past the end";
}

TEST_F(CompressedFilesTest, ArchiveMembersOfEveryVersionReadLikeStoredOnes) {
    for (int version : {300, 400, 500}) {
        for (bool hashed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "POD" << version / 100 << (hashed ? " hashed" : ""));
            std::vector<SMember> members = membersFor(version);
            CTempDisc disc;
            disc.add("TEST.POD", podWith(members, version));
            disc.mount();
            CFileSystemReset::reset();
            char error[kPodErrorSize] = "";
            ASSERT_TRUE(gPod->mountPodSet("TEST.POD", error, hashed)) << error;
            addGetFileInfoHook(getFileInfoPod);
            addGetFileInfoHook(getLocalFileInfo);

            for (const SMember& m : members) {
                SFileInfo info;
                info.setName(nullptr, m.name.c_str());
                ASSERT_TRUE(getFileInfo(&info)) << m.name;
                EXPECT_EQ(info.compression, m.compression);
                EXPECT_EQ(info.unpackedSize, int(m.content.size()));
                EXPECT_EQ(dosFileLength(nullptr, m.name.c_str()), int(m.content.size()));

                std::string lower = m.name;
                for (char& c : lower) {
                    c = char(std::tolower((unsigned char)c));
                }
                CInStreamFile in;
                ASSERT_TRUE(in.open(lower.c_str(), eFileModeBinary)) << m.name;
                checkReadsLikeStored(in, m.content, m.name);
            }
            CFileSystemReset::reset();
        }
    }
}

// The compressed text of a level reads with the same line ends as its stored copy.
TEST_F(CompressedFilesTest, TextModeOverACompressedMember) {
    const std::string text = "line one\r\nline two\rline three\n";
    CTempDisc disc;
    disc.add("TEST.POD", podWith({{"a.txt", eCompressionHuffman, text}, {"b.txt", eCompressionNone, text}}, 400));
    disc.mount();
    char error[kPodErrorSize] = "";
    ASSERT_TRUE(gPod->mountPodSet("TEST.POD", error, false)) << error;
    addGetFileInfoHook(getFileInfoPod);

    for (const char* name : {"a.txt", "b.txt"}) {
        CInStreamFile in;
        ASSERT_TRUE(in.open(name, eFileModeText));
        std::string got;
        for (int c = in.getChar(); c >= 0; c = in.getChar()) {
            got.push_back(char(c));
        }
        EXPECT_EQ(got, "line one\nline two\nline three\n") << name;
    }
}

// Staging with compressed variants: a ".kwz" file answers for its plain name, from the disc
// and again from the lookup cache, in the platform and the common directory.
TEST_F(CompressedFilesTest, KWZStagingFilesReadTransparently) {
    struct SCase {
        const char* name;
        const char* path;
        ECompressionType type;
        int content;
    } cases[] = {
        {"World\\Level1.lvl", "editdata/staging/wii/world/level1.lvl.kwz", eCompressionLZW, 0},
        {"textures\\sky.tex", "editdata/staging/wii/textures/sky.tex.kwz", eCompressionRleBwtMtfRleHuffman, 1},
        {"sound\\bank.bin", "editdata/staging/common/sound/bank.bin.kwz", eCompressionDBC, 2},
        {"data\\tiny.bin", "editdata/staging/common/data/tiny.bin.kwz", eCompressionFibonacci, -1},
    };
    CTempDisc disc;
    for (const SCase& c : cases) {
        std::string content = c.content < 0 ? "tiny" : memberContent(c.content);
        disc.add(c.path, toString(makeKWZFile(c.type, ByteVector(content.begin(), content.end()))));
    }
    disc.add("editdata/staging/wii/plain.txt", "plain");
    disc.mount();
    gCompressedStagingArea = true;
    addGetFileInfoHook(getStagingAreaFileInfo);
    addGetFileInfoHook(getLocalFileInfo);

    for (int pass = 0; pass < 2; ++pass) { // the second pass answers from the cache
        for (const SCase& c : cases) {
            std::string content = c.content < 0 ? "tiny" : memberContent(c.content);
            CInStreamFile in;
            ASSERT_TRUE(in.open(c.name, eFileModeBinary)) << c.name;
            checkReadsLikeStored(in, content, std::string(c.name) + (pass ? " cached" : ""));
        }
        CInStreamFile plain;
        ASSERT_TRUE(plain.open("plain.txt", eFileModeBinary));
        EXPECT_EQ(readAllCompressed(plain), "plain");
    }
}

} // namespace
