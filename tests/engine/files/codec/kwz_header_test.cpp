// The compressed-file header: checks and messages, and the ".kwz" variant lookup.
#include "engine/files/codec/kwz_header.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/kwz_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks how a compressed-file header is read and how a plain name is resolved to its ".kwz"
// variant. The first test feeds headers from memory to readKWZHeader and compares the result, the
// reported text and the stream position. The second goes through getKWZFileInfo on a scratch disc,
// with getLocalFileInfo as the underlying lookup, and reuses one SFileInfo to show what a failed
// lookup leaves behind.
TEST(KWZHeaderTest, ChecksEveryField) {
    // The "short" case keeps 11 of the 12 header bytes. The "size" case is 2147483648, one more
    // than a 32-bit int can hold.
    struct {
        const char* what;
        std::string bytes;
        const char* message; // null: accepted
    } const cases[] = {
        {"good", writeKWZ(4, 4096, "data"), nullptr},
        {"short", writeKWZ(4, 4096, "").substr(0, 11), "Error reading KWZ header from f!\n"},
        {"magic", writeKWZ(4, 4096, "", 0, "kwy"), "First four bytes of KWZ header from f weren't \"kwz\"!\n"},
        {"no NUL", writeKWZ(4, 4096, "", 0, "kwzz"), "First four bytes of KWZ header from f weren't \"kwz\"!\n"},
        {"version", writeKWZ(4, 4096, "", 1), "KWZ header version for f was 1 (expected 0)!\n"},
        {"codec", writeKWZ(11, 4096, ""), "Error reading KWZ header from f!\n"},
        {"size", writeKWZ(4, 0x80000000u, ""), "Error reading KWZ header from f!\n"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the messages apart; an accepted header must report
        // nothing at all.
        CReportCapture capture;
        CInStreamMemory stream(c.bytes.data(), int(c.bytes.size()));
        SKWZHeader header;
        EXPECT_EQ(readKWZHeader(stream, "f", &header), c.message == nullptr) << c.what;
        EXPECT_EQ(capture.text(), c.message ? c.message : "") << c.what;
        if (!c.message) {
            EXPECT_EQ(header.compression, 4);
            EXPECT_EQ(header.unpackedSize, 4096u);
            EXPECT_EQ(stream.tell(), kKWZHeaderSize);
        }
    }
}

TEST(KWZHeaderTest, VariantLookupDescribesTheDataAfterTheHeader) {
    CFileSystemReset reset;
    CTempDisc disc;
    disc.add("m.bin.kwz", writeKWZ(2, 300, std::string(40, 'c')));
    disc.add("bad.bin.kwz", writeKWZ(2, 300, "", 0, "KWZ"));
    disc.mount();

    SFileInfo info;
    info.setName(nullptr, "m.bin");
    ASSERT_TRUE(getKWZFileInfo(&info, getLocalFileInfo));
    EXPECT_STREQ(info.name, "m.bin");
    EXPECT_STREQ(info.physicalName, "m.bin.kwz");
    EXPECT_EQ(info.offset, 12);
    EXPECT_EQ(info.size, 40);
    EXPECT_EQ(info.unpackedSize, 300);
    EXPECT_EQ(info.compression, eCompressionRLE);

    info.setName(nullptr, "bad.bin");
    // The suffix must be taken off again on failure, so that a later lookup with the same record
    // still sees the plain name.
    EXPECT_FALSE(getKWZFileInfo(&info, getLocalFileInfo));
    EXPECT_STREQ(info.name, "bad.bin");
    info.setName(nullptr, "missing.bin");
    EXPECT_FALSE(getKWZFileInfo(&info, getLocalFileInfo));
    EXPECT_STREQ(info.name, "missing.bin");

    // The capture starts after the bad.bin lookup, so the message about that header is not part of
    // the text compared below.
    CReportCapture capture;
    // 252 characters and the four of ".kwz" make 256, or 257 with the closing NUL. The name must
    // come back whole, not cut.
    std::string longName(252, 'n');
    info.setName(nullptr, longName.c_str());
    EXPECT_FALSE(getKWZFileInfo(&info, getLocalFileInfo));
    EXPECT_EQ(capture.text(),
              "Filename " + longName + " is too long to append '.kwz' - skipping compressed version.\n");
    EXPECT_EQ(std::string(info.name), longName);
}

} // namespace
