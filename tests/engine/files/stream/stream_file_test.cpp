// Disc and host file streams over a scratch disc: ranges, refills, handle and buffer limits,
// text mode, output files, the debug log stream and the in-play disc guard.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_file.h"
#include "platform/dvd/dvd.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Opened as binary so that a CR LF on the host reaches the comparison as two bytes. A file that
// can't be opened gives an empty string, not an error.
std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own scratch disc, mounted before the body runs. The text file is six bytes
// long and holds both a CR LF and a lone CR, so the two cases can be told apart.
class StreamFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disc.add("data/range.bin", CTempDisc::pattern(300));
        disc.add("data/big.bin", CTempDisc::pattern(300000, 5));
        disc.add("text/lines.txt", std::string("a\r\nb\rc"));
        disc.mount();
    }
    // The flag is global, so a test that ends early with it set would otherwise change the tests
    // that run after it.
    void TearDown() override { gShouldNotHitTheDisk = false; }
    // Uses EXPECT because ASSERT returns without a value and so can't be used in a function that
    // returns one. After a failed lookup the caller still gets the struct.
    SFileInfo info(const char* name) {
        SFileInfo fi;
        fi.setName(nullptr, name);
        EXPECT_TRUE(getFileInfo(&fi));
        return fi;
    }
    CTempDisc disc;
};

// The name keeps the case it was given and is joined with a backslash, while the physical name
// uses a forward slash. The entry number must equal that of the lower-case path, so the lookup
// ignores case.
TEST_F(StreamFileTest, LookupResolvesLooseDiscFiles) {
    SFileInfo fi;
    fi.setName("Data", "Range.bin");
    EXPECT_STREQ(fi.name, "Data\\Range.bin");
    ASSERT_TRUE(getFileInfo(&fi));
    EXPECT_STREQ(fi.physicalName, "Data/Range.bin");
    EXPECT_EQ(fi.size, 300);
    EXPECT_EQ(fi.unpackedSize, 300);
    EXPECT_EQ(fi.offset, 0);
    EXPECT_EQ(fi.physicalFile.entryNum, DVDConvertPathToEntrynum("data/range.bin"));
    fi.setName(nullptr, "data\\missing.bin");
    EXPECT_FALSE(getFileInfo(&fi));
}

// Narrows the lookup result to bytes 37 to 136 of the file. Positions count from the start of that
// range: position 99 is file byte 37 + 99 = 136, and position 100 is the end even though the file
// goes on to 300 bytes.
TEST_F(StreamFileTest, RawRangeAtAnOddBaseOffset) {
    SFileInfo fi = info("data/range.bin");
    fi.offset = 37;
    fi.size = 100;
    CInStreamRawFile raw;
    ASSERT_TRUE(raw.open(fi));
    std::string all = CTempDisc::pattern(300);
    EXPECT_EQ(raw.getChar(), (unsigned char)all[37]);
    EXPECT_EQ(raw.getCharAt(99), (unsigned char)all[136]);
    EXPECT_EQ(raw.getCharAt(100), -1);
    char buf[128];
    // Only the first getChar moved the position, as getCharAt leaves it alone. So 99 of the 100
    // bytes remain, and the short count comes back before the -1 for the end.
    EXPECT_EQ(raw.read(buf, 128), 99);
    EXPECT_EQ(std::string(buf, 99), all.substr(38, 99));
    EXPECT_EQ(raw.read(buf, 1), -1);
    EXPECT_NE(raw.eof(), 0);
    // Whence 2 counts from the end of the range, not of the file: 100 - 100 = 0, which is file
    // byte 37 again.
    EXPECT_EQ(raw.seek(-100, 2), 1);
    EXPECT_EQ(raw.peek(), (unsigned char)all[37]);
    EXPECT_EQ(raw.seek(101, 0), 0);
    EXPECT_EQ(raw.close(), 1);
    // After close a read answers -2, apart from the -1 for the end, while seek answers 0 just as
    // it does for a refused position.
    EXPECT_EQ(raw.getChar(), -2);
    EXPECT_EQ(raw.seek(0, 0), 0);
}

TEST_F(StreamFileTest, RawFileRefillsAcrossItsBuffer) {
    CInStreamRawFile raw;
    ASSERT_TRUE(raw.open("data\\big.bin"));
    std::string all = CTempDisc::pattern(300000, 5);
    std::string got(300000, '\0');
    // One call has to deliver the full length, however many refills that takes.
    EXPECT_EQ(raw.read(got.data(), 300000), 300000);
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print two strings of 300000 bytes.
    EXPECT_TRUE(got == all);
    // Jumping back and forth refills around the position asked for.
    EXPECT_EQ(raw.getCharAt(131072), (unsigned char)all[131072]);
    EXPECT_EQ(raw.getCharAt(5), (unsigned char)all[5]);
    EXPECT_EQ(raw.getCharAt(299999), (unsigned char)all[299999]);
}

// One refill makes up to five attempts. Four failures are absorbed, and five use them up. The 0
// expected from the first stream is the first data byte, since error codes are negative.
TEST_F(StreamFileTest, RefillRetriesAreBounded) {
    CInStreamRawFile raw;
    ASSERT_TRUE(raw.open("data/range.bin"));
    DVDHostFailNextReads(4);
    EXPECT_EQ(raw.getChar(), 0); // the fifth attempt reads
    CInStreamRawFile other;
    ASSERT_TRUE(other.open("data/range.bin"));
    DVDHostFailNextReads(5);
    EXPECT_EQ(other.getChar(), -2); // an unreadable disc is an error, not a hang
    char buf[4];
    // The five failures asked for are used up by now, and the failed getChar did not close the
    // stream, so this read succeeds.
    EXPECT_EQ(other.read(buf, 4), 4); // and the next attempt goes to the disc again
}

// The threadsafe style runs the test again in a fresh process for the fatal part, so the handles
// taken there don't count against the ones opened below.
TEST_F(StreamFileTest, FourthRawStreamIsAFatalStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The array keeps its streams open together. The fourth open ends the process, so the results
    // in the loop are not checked.
    auto openFour = [] {
        CInStreamRawFile streams[4];
        for (CInStreamRawFile& s : streams) {
            s.open("data/range.bin");
        }
    };
    EXPECT_EXIT(openFour(), ::testing::ExitedWithCode(1), "Too many files open, can't open data/range.bin");
    // Three at once are fine, and closing gives a handle back.
    CInStreamRawFile a, b, c;
    EXPECT_TRUE(a.open("data/range.bin"));
    EXPECT_TRUE(b.open("data/range.bin"));
    EXPECT_TRUE(c.open("data/range.bin"));
    c.close();
    CInStreamRawFile d;
    EXPECT_TRUE(d.open("data/range.bin"));
}

// The guard has two levels. A lookup while the flag is set logs two warnings and still succeeds,
// but opening a file ends the process with code 1.
TEST_F(StreamFileTest, InPlayDiscAccessWarnsThenStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        CReportCapture capture;
        gShouldNotHitTheDisk = true;
        SFileInfo fi;
        fi.setName(nullptr, "data/range.bin");
        EXPECT_TRUE(getFileInfo(&fi));
        gShouldNotHitTheDisk = false;
        EXPECT_NE(capture.text().find("**WARNING** You are hitting the disk syncronously\n"), std::string::npos);
        EXPECT_NE(capture.text().find("**WARNING** Querying for file info for data/range.bin\n"), std::string::npos);
    }
    // Looked up with the flag clear. The flag is then set inside the death statement, which
    // changes it in the child process and leaves this one as it was.
    SFileInfo fi = info("data/range.bin");
    EXPECT_EXIT(
        {
            gShouldNotHitTheDisk = true;
            CInStreamRawFile raw;
            raw.open(fi);
        },
        ::testing::ExitedWithCode(1), "Opening file data/range.bin synchronously!");
}

TEST_F(StreamFileTest, TextModeTurnsCarriageReturnsIntoLineFeeds) {
    CInStreamFile text;
    ASSERT_TRUE(text.open("text/lines.txt", eFileModeText));
    std::string got;
    // Stops at any negative code, so the check after the loop is needed to show that it was the
    // end (-1) and not an error (-2).
    for (int c = text.getChar(); c >= 0; c = text.getChar()) {
        got += char(c);
    }
    EXPECT_EQ(got, "a\nb\nc");
    EXPECT_EQ(text.getChar(), -1);

    // Putting a line feed back that came from CR LF steps back over both bytes.
    ASSERT_TRUE(text.open("text", "lines.txt", eFileModeText));
    EXPECT_EQ(text.getChar(), 'a');
    // Peek gives the translated byte too: the CR shows up as a line feed.
    EXPECT_EQ(text.peek(), '\n');
    EXPECT_EQ(text.getChar(), '\n');
    // Positions count bytes of the file, not characters delivered: 'a' is one byte and CR LF two,
    // so 3. Putting the line feed back returns to 1.
    EXPECT_EQ(text.tell(), 3);
    EXPECT_EQ(text.ungetChar('\n'), 1);
    EXPECT_EQ(text.tell(), 1);

    CInStreamFile binary("text/lines.txt", eFileModeBinary);
    char buf[8];
    // Binary mode delivers the six bytes untouched, both CRs included.
    EXPECT_EQ(binary.read(buf, 8), 6);
    EXPECT_EQ(std::string(buf, 6), "a\r\nb\rc");
    EXPECT_EQ(binary.close(), 1);
    EXPECT_EQ(binary.getChar(), -2);
    EXPECT_EQ(binary.tell(), -2);
    // A closed stream answers -1 here, which is also non-zero, so a plain truth test of eof()
    // can't tell closed from ended.
    EXPECT_EQ(binary.eof(), -1);
}

// The two ways to open differ on a missing file: open() returns false and the caller goes on,
// while the constructor ends the process.
TEST_F(StreamFileTest, FileStreamOpenFailures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CInStreamFile in;
    EXPECT_FALSE(in.open("nothing.txt", eFileModeBinary));
    EXPECT_FALSE(in.ok());
    // Three raw streams are the most that can be open at once, so these opens would fail if the
    // failed one had kept a handle.
    CInStreamRawFile a, b, c;
    EXPECT_TRUE(a.open("data/range.bin")); // every handle came back
    EXPECT_TRUE(b.open("data/range.bin"));
    EXPECT_TRUE(c.open("data/range.bin"));
    EXPECT_EXIT(CInStreamFile("nothing.txt", eFileModeText), ::testing::ExitedWithCode(1),
                "Can't open 'nothing.txt' for reading");
}

// ---- Output files ---------------------------------------------------------------------------

TEST_F(StreamFileTest, OutputFileBuffersSeeksAndWritesLargeBlocks) {
    std::string path = disc.hostPath("out.bin");
    {
        COutStreamFile out;
        ASSERT_TRUE(out.open(path.c_str(), "wb"));
        EXPECT_TRUE(out.isOpen());
        EXPECT_EQ(out.write("hello", 5), 5);
        EXPECT_EQ(out.putChar('!'), 0);
        // Moves back over data already written, and the next byte replaces the 'e'.
        EXPECT_EQ(out.seek(1, 0), 1);
        EXPECT_EQ(out.putChar('E'), 0);
        // Seeking from the end is refused here, and the position stays at 2.
        EXPECT_EQ(out.seek(0, 2), 0);
        // Goes from 2 to 7, one past the six bytes written. The skipped byte 6 reads back as zero.
        EXPECT_EQ(out.seek(5, 1), 1);
        EXPECT_EQ(out.tell(), 7);
        std::string big = CTempDisc::pattern(2000);
        EXPECT_EQ(out.write(big.data(), 2000), 2000);
        EXPECT_EQ(out.printf("%d", 42), 2);
        EXPECT_EQ(out.close(), 1);
        EXPECT_EQ(out.putChar('x'), -2);
    }
    // The zero byte is built by count because a string literal converted to std::string would end
    // at it.
    std::string expect = "hEllo!" + std::string(1, '\0') + CTempDisc::pattern(2000) + "42";
    EXPECT_TRUE(readHostFile(path) == expect);
}

// In "wt" mode a line feed is written as CR LF, but printf counts the characters it was given: it
// returns 4 while the file grows by 6 bytes. Plain "a" keeps the old contents and writes its line
// feed as it is. Each block's end closes its stream before the file is used again.
TEST_F(StreamFileTest, TextOutputAndAppend) {
    std::string dir = disc.hostPath("logs");
    std::string path = disc.hostPath("logs/log.txt");
    std::filesystem::create_directories(dir);
    {
        COutStreamFile out;
        ASSERT_TRUE(out.open(dir.c_str(), "log.txt", "wt"));
        EXPECT_EQ(out.printf("a\nb\n"), 4);
    }
    {
        COutStreamFile out(path.c_str(), "a");
        EXPECT_EQ(out.write("c\n", 2), 2);
    }
    EXPECT_EQ(readHostFile(path), "a\r\nb\r\nc\n");
}

// Four output files may be open at once. The fifth open logs a message and returns false instead
// of stopping, and the same object can open once a slot is free.
TEST_F(StreamFileTest, FifthOutputFileFailsWithItsMessage) {
    std::unique_ptr<COutStreamFile> files[4];
    for (int i = 0; i < 4; ++i) {
        files[i] = std::make_unique<COutStreamFile>();
        ASSERT_TRUE(files[i]->open(disc.hostPath("f" + std::to_string(i)).c_str(), "w"));
    }
    CReportCapture capture;
    COutStreamFile fifth;
    std::string path = disc.hostPath("f4");
    EXPECT_FALSE(fifth.open(path.c_str(), "w"));
    EXPECT_FALSE(fifth.isOpen());
    EXPECT_NE(capture.text().find("FAILED TO OPEN '" + path + "'.  Too many other files open for writing\n"),
              std::string::npos);
    files[0]->close();
    EXPECT_TRUE(fifth.open(path.c_str(), "w"));
}

// A missing directory makes open() log and return false. A '+' in the mode is fatal even through
// open(), and the constructor turns a failed open into a fatal stop.
TEST_F(StreamFileTest, OutputFileOpenFailures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CReportCapture capture;
    COutStreamFile out;
    EXPECT_FALSE(out.open(disc.hostPath("no/such/dir/x").c_str(), "w"));
    EXPECT_NE(capture.text().find("COutStreamFile::open() failed\n"), std::string::npos);
    std::string path = disc.hostPath("x");
    EXPECT_EXIT(out.open(path.c_str(), "w+"), ::testing::ExitedWithCode(1),
                "COutStreamFile::open: Sorry, '\\+' mode specifier not supported");
    EXPECT_EXIT(COutStreamFile("/no/such/dir/x", "w"), ::testing::ExitedWithCode(1),
                "Can't open '/no/such/dir/x' for writing");
}

// Text is held back until a line feed arrives, so the capture stays empty after the printf. The
// stream is global, so the closing line feeds also keep leftover text out of later output.
TEST(OutStreamDebug, SendsWholeLinesToTheLog) {
    CReportCapture capture;
    EXPECT_EQ(gOutStreamDebug.printf("value %d", 7), 7);
    EXPECT_EQ(capture.text(), "");
    gOutStreamDebug.putChar('\n');
    EXPECT_EQ(capture.text(), "value 7\n");
    capture.clear();
    std::string longText(300, 'x');
    EXPECT_EQ(gOutStreamDebug.write(longText.data(), 300), 300);
    gOutStreamDebug.putChar('\n');
    EXPECT_EQ(capture.text(), longText + "\n"); // sent in two pieces, joined again by the log
    EXPECT_EQ(gOutStreamDebug.seek(0, 0), 0);
    EXPECT_EQ(gOutStreamDebug.tell(), -1);
}

} // namespace
