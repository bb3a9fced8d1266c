// Packages: chunk walking and alignment, handler dispatch and limits, the progress callback,
// damaged packages, loading by file name and the package names.
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/texture_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/package_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds its own copies of the name and bytes, so the record stays valid after the handler returns
// and its buffer is gone.
struct SCall {
    int tag;
    std::string name;
    int position; // stream position when the handler was called
    std::string firstBytes;
};
// Handlers and the progress callback are plain functions with no object to write to, so they log
// into these globals and the tests read them afterwards.
std::vector<SCall> ourPackageCalls;
std::vector<std::string> ourProgress;

// Reads the first `n` bytes of its chunk, leaving the rest to the loader.
template <int n> bool readingHandler(int tag, const char* name, CInStream& stream, String&) {
    // The position is taken before any read, so it marks where the loader placed the start of the
    // chunk's data.
    SCall call{tag, name, stream.tell(), ""};
    // C++ has no zero-length arrays, so readingHandler<0> still gets one byte, which it never
    // reads into.
    char bytes[n > 0 ? n : 1];
    int got = n > 0 ? stream.read(bytes, n) : 0;
    // A negative read result is clamped to 0, because cast to size_t it would ask for an enormous
    // string.
    call.firstBytes.assign(bytes, size_t(got > 0 ? got : 0));
    ourPackageCalls.push_back(call);
    return true;
}

// Reads two bytes and refuses the chunk, as a handler does with a chunk of another version.
bool refusingHandler(int tag, const char* name, CInStream& stream, String& error) {
    // Logged before refusing, so refused chunks count in ourPackageCalls as well.
    ourPackageCalls.push_back(SCall{tag, name, stream.tell(), ""});
    char bytes[2];
    stream.read(bytes, 2);
    error.printf("%s is of another version", name);
    return false;
}

void progressCallback(float progress, const char* name) {
    EXPECT_EQ(progress, 0.0f);
    ourProgress.push_back(name);
}

class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The logs outlive each test, and the tests check exact call counts.
        ourPackageCalls.clear();
        ourProgress.clear();
    }
    // Tests register handlers and set gLoadCallback without undoing either. HandlerTableLimits
    // fills the table to its last slot, so it only passes if the table starts empty.
    CFileSystemReset mReset;
};

// The caller supplies the stream so that it can still ask for the final position after the load.
bool loadPackageFile(const std::string& bytes, char* error, CInStreamMemory& stream) {
    stream.open(bytes.data(), int(bytes.size()));
    return loadPackage(stream, error);
}

TEST_F(PackageTest, EndChunkOfA100ByteTextureChunkStartsAt256) {
    addPackageLoadHandler("1tex", readingHandler<0>);
    CPackageWriter writer;
    // The head takes 128 bytes and the data 100, ending at 228; rounded up to a multiple of 32
    // that gives 256, where the end chunk's own 128-byte head follows.
    writer.addChunk("1tex", "textures\\sky.tex", std::string(100, 't'));
    writer.addEnd();
    EXPECT_EQ(writer.bytes().size(), size_t(256 + 128));

    CReportCapture capture;
    CInStreamMemory stream;
    // Starting from old text shows that a successful load empties the buffer instead of leaving it
    // untouched.
    char error[kPackageErrorSize] = "stale";
    ASSERT_TRUE(loadPackageFile(writer.bytes(), error, stream)) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(stream.tell(), 256 + 128) << "the end chunk was read at 256";
    ASSERT_EQ(ourPackageCalls.size(), 1u);
    // The four tag characters packed into an int with the first in the highest byte: '1' is 0x31,
    // 't' 0x74, 'e' 0x65, 'x' 0x78.
    EXPECT_EQ(ourPackageCalls[0].tag, 0x31746578);
    EXPECT_EQ(ourPackageCalls[0].name, "textures\\sky.tex");
    EXPECT_EQ(ourPackageCalls[0].position, 128);
    // The end chunk is reported like the others, though it reaches no handler.
    EXPECT_EQ(capture.text(), "Package tag '1tex' name 'textures\\sky.tex'\nPackage tag 'NoMo' name ''\n");
}

TEST_F(PackageTest, HandlersReadAnyPartOfTheirChunkAndTheProgressCallbackFollows) {
    addPackageLoadHandler("_aaa", readingHandler<3>);
    addPackageLoadHandler("_bbb", readingHandler<40>);
    addPackageLoadHandler("_aaa", readingHandler<1>); // a second registration is never used
    gLoadCallback = progressCallback;
    CPackageWriter writer;
    writer.addChunk("_aaa", "first", "ABCDEFGHIJ");
    writer.addChunk("_bbb", "second", std::string(40, 'b'));
    writer.addChunk("_aaa", "third", std::string(33, 'c') + "end");
    writer.addEnd();
    CInStreamMemory stream;
    char error[kPackageErrorSize];
    ASSERT_TRUE(loadPackageFile(writer.bytes(), error, stream)) << error;
    ASSERT_EQ(ourPackageCalls.size(), 3u);
    EXPECT_EQ(ourPackageCalls[0].firstBytes, "ABC");
    // The first chunk's data ends at 128 + 10 = 138, which rounds up to 160. The handler had
    // stopped at 131, so the loader works from the chunk's size and not from where the handler
    // left the stream.
    EXPECT_EQ(ourPackageCalls[1].position, 160 + 128) << "the next head is found at the aligned position";
    EXPECT_EQ(ourPackageCalls[1].firstBytes, std::string(40, 'b'));
    // The second chunk's data runs from 288 to 328, and 328 rounds up to 352.
    EXPECT_EQ(ourPackageCalls[2].position, 352 + 128);
    // Three bytes mean readingHandler<3> served this chunk; the later registration would have
    // recorded a single 'c'.
    EXPECT_EQ(ourPackageCalls[2].firstBytes, "ccc");
    // Three names for four chunks: the end chunk makes no progress call.
    EXPECT_EQ(ourProgress, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(PackageTest, UnknownTagsAndDamagedHeadsFail) {
    addPackageLoadHandler("1tex", readingHandler<0>);
    CPackageWriter unknown;
    unknown.addChunk("1tex", "ok", "x");
    unknown.addChunk("zzzz", "models\\m.smf", "y");
    unknown.addEnd();

    CPackageWriter overrun; // claims more data than the file holds
    overrun.addChunkClaiming("1tex", "big", 5000, "x");
    overrun.addEnd();

    CPackageWriter huge;
    // Read as a signed int this size is -16, so a plain sum of position and size would give 128 -
    // 16 = 112 and appear to fit inside the file.
    huge.addChunkClaiming("1tex", "huge", 0xFFFFFFF0u, "x");

    std::string badMagic = unknown.bytes();
    // Flipping one bit guarantees a changed byte, whatever value was there.
    badMagic[0] ^= 1;
    // The cuts fall at chosen places. 100 bytes end inside the first 128-byte head, while 160 is
    // exactly where the first chunk ends after padding (128 + 1, rounded up). So running out of
    // data cleanly between two chunks still counts as damage.
    struct {
        const char* what;
        std::string bytes;
        const char* error;
    } const cases[] = {
        {"unknown tag", unknown.bytes(), "Unknown tag 'zzzz', name 'models\\m.smf'"},
        {"magic", badMagic, "File is corrupt - magic value mismatch in chunk head"},
        {"empty", "", "I/O error or file is corrupt"},
        {"short head", unknown.bytes().substr(0, 100), "I/O error or file is corrupt"},
        {"no end chunk", unknown.bytes().substr(0, 160), "I/O error or file is corrupt"},
        {"data beyond the file", overrun.bytes(), "I/O error or file is corrupt"},
        {"size past 2 GB", huge.bytes(), "I/O error or file is corrupt"},
    };
    for (const auto& c : cases) {
        CInStreamMemory stream;
        char error[kPackageErrorSize] = "stale";
        EXPECT_FALSE(loadPackageFile(c.bytes, error, stream)) << c.what;
        EXPECT_STREQ(error, c.error) << c.what;
    }
    // A chunk claiming more than the package holds never reaches its handler.
    ourPackageCalls.clear();
    CInStreamMemory stream;
    char error[kPackageErrorSize];
    EXPECT_FALSE(loadPackageFile(overrun.bytes(), error, stream));
    EXPECT_TRUE(ourPackageCalls.empty());
}

TEST_F(PackageTest, AHandlerThatReadsPastItsChunkFailsTheLoad) {
    addPackageLoadHandler("_big", readingHandler<100>);
    CPackageWriter writer;
    // The file is long enough for the 100-byte read to succeed, taking the stream from 128 to 228.
    // Only a comparison with the chunk's end at 138 can tell that the handler went too far.
    writer.addChunk("_big", "greedy", std::string(10, 'g'));
    writer.addChunk("_big", "next", std::string(10, 'n'));
    writer.addEnd();
    CInStreamMemory stream;
    char error[kPackageErrorSize];
    EXPECT_FALSE(loadPackageFile(writer.bytes(), error, stream));
    EXPECT_STREQ(error, "I/O error or file is corrupt");
    // The walk stops at once, unlike after a refusal: "next" is never handed over.
    EXPECT_EQ(ourPackageCalls.size(), 1u);
}

// A refused chunk is no damage to the package: its reason is the load's error, the walk goes on
// to the chunks after it, and two refusals report the first.
TEST_F(PackageTest, ARefusedChunkIsReportedAndTheChunksAfterItStillLoad) {
    addPackageLoadHandler("_ok_", readingHandler<1>);
    addPackageLoadHandler("_old", refusingHandler);
    CPackageWriter writer;
    writer.addChunk("_ok_", "first", "A");
    writer.addChunk("_old", "scene", "0123456789");
    writer.addChunk("_ok_", "after", "B");
    writer.addChunk("_old", "again", "x");
    writer.addEnd();
    CReportCapture capture;
    CInStreamMemory stream;
    char error[kPackageErrorSize];
    EXPECT_FALSE(loadPackageFile(writer.bytes(), error, stream));
    // The second refusal leaves this text alone and shows up only in the report.
    EXPECT_STREQ(error, "scene is of another version");
    // Two accepted and two refused chunks, since the refusing handler logs its calls too.
    ASSERT_EQ(ourPackageCalls.size(), 4u);
    EXPECT_EQ(ourPackageCalls[2].name, "after");
    EXPECT_EQ(ourPackageCalls[2].firstBytes, "B") << "the refused chunk's rest was skipped";
    EXPECT_EQ(stream.tell(), int(writer.bytes().size())) << "the walk reached the end chunk";
    EXPECT_NE(capture.text().find("Package chunk '_old' name 'scene' refused: scene is of another version\n"),
              std::string::npos);
    EXPECT_NE(capture.text().find("Package chunk '_old' name 'again' refused: again is of another version\n"),
              std::string::npos);
}

TEST_F(PackageTest, NamesAreCutTo115Characters) {
    addPackageLoadHandler("1tex", readingHandler<0>);
    CPackageWriter writer;
    // One character over the limit. The load still succeeds, so an overlong name is shortened and
    // not treated as damage; the empty chunk reaches its handler as well.
    writer.addChunk("1tex", std::string(116, 'n'), "");
    writer.addEnd();
    CInStreamMemory stream;
    char error[kPackageErrorSize];
    ASSERT_TRUE(loadPackageFile(writer.bytes(), error, stream));
    ASSERT_EQ(ourPackageCalls.size(), 1u);
    EXPECT_EQ(ourPackageCalls[0].name, std::string(115, 'n'));
}

TEST_F(PackageTest, HandlerTableLimits) {
    // EXPECT_EXIT runs its statement in a child process, so these registrations never reach the
    // table that the rest of the test fills.
    EXPECT_EXIT(
        {
            char tag[5] = "t000";
            for (int i = 0; i < 26; ++i) {
                tag[3] = char('a' + i);
                addPackageLoadHandler(tag, readingHandler<0>);
            }
        },
        ::testing::ExitedWithCode(1), "addPackageLoadHandler - too many!");
    // Tags must have exactly four characters; three and five are both a fatal stop.
    EXPECT_EXIT(addPackageLoadHandler("tex", readingHandler<0>), ::testing::ExitedWithCode(1),
                "addPackageLoadHandler - Invalid tag name 'tex'");
    EXPECT_EXIT(addPackageLoadHandler("1texx", readingHandler<0>), ::testing::ExitedWithCode(1),
                "Invalid tag name '1texx'");
    // The same tag 25 times fills the table: duplicates are accepted, and each takes a slot of its
    // own.
    for (int i = 0; i < kMaxPackageLoadHandlers; ++i) {
        addPackageLoadHandler("abcd", readingHandler<0>);
    }
    EXPECT_EQ(packageLoadHandlerCount, 25);
    EXPECT_EQ(packageLoadHandlerTagList[24], 0x61626364);
}

TEST_F(PackageTest, LoadingByFileName) {
    addPackageLoadHandler("1tex", packageHandler_1tex);
    CPackageWriter good;
    good.addChunk("1tex", "t.tex", std::string(70, 'x'));
    good.addEnd();
    CPackageWriter bad;
    bad.addChunk("what", "w", "");
    bad.addEnd();
    addPackageLoadHandler("_old", refusingHandler);
    addPackageLoadHandler("_rd_", readingHandler<0>);
    CPackageWriter old;
    old.addChunk("_old", "scene", "0123");
    old.addChunk("_rd_", "later", "");
    old.addEnd();
    CTempDisc disc;
    disc.add("package/level1.pkg", good.bytes());
    disc.add("package/broken.pkg", bad.bytes());
    disc.add("package/old.pkg", old.bytes());
    // A good package placed beside the package directory, so the "..\\" load below fails because
    // of its path and not because the file is absent or damaged.
    disc.add("outside.pkg", good.bytes());
    disc.mount();

    CReportCapture capture;
    EXPECT_TRUE(loadPackage("level1.pkg"));
    EXPECT_NE(capture.text().find("Loading package 'level1.pkg' {\n"), std::string::npos);
    EXPECT_NE(capture.text().find("} Loaded package 'level1.pkg' OK\n"), std::string::npos);
    capture.clear();
    EXPECT_FALSE(loadPackage("missing.pkg"));
    EXPECT_NE(capture.text().find("} failed - no such file\n"), std::string::npos);
    EXPECT_FALSE(loadPackage("..\\outside.pkg")) << "package names stay inside the disc's package directory";
    // The disc layer names the missing file; an optional package's absence is the engine's line
    // alone, and one that is there loads the same.
    EXPECT_NE(capture.text().find("DVD: no file package\\missing.pkg on the disc"), std::string::npos);
    capture.clear();
    EXPECT_FALSE(loadOptionalPackage("absent.pkg"));
    // Compares the whole report, so an extra line from the disc layer would fail the test.
    EXPECT_EQ(capture.text(), "Loading package 'absent.pkg' {\n} failed - no such file\n");
    EXPECT_TRUE(loadOptionalPackage("level1.pkg"));
    EXPECT_NE(capture.text().find("} Loaded package 'level1.pkg' OK\n"), std::string::npos);

    // A caller that goes on without a damaged package hears of the refused chunk; the chunks after
    // it are loaded all the same.
    char error[kPackageErrorSize];
    ourPackageCalls.clear();
    // Passing an error buffer makes damage a return value. The same file loaded without one ends
    // the process, as the last checks show.
    EXPECT_FALSE(loadPackage("old.pkg", error));
    EXPECT_STREQ(error, "scene is of another version");
    ASSERT_EQ(ourPackageCalls.size(), 2u);
    EXPECT_EQ(ourPackageCalls[1].name, "later");

    // In this style the child starts the test binary afresh and runs the test again up to the
    // death check, so everything above must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child reads the disc through its worker thread
    EXPECT_EXIT(loadPackage("broken.pkg"), ::testing::ExitedWithCode(1),
                "Error loading broken.pkg: Unknown tag 'what', name 'w'");
    // The loads whose damage is a stop end at the refused chunk, with its handler's reason.
    EXPECT_EXIT(loadPackage("old.pkg"), ::testing::ExitedWithCode(1), "Msg: scene is of another version\n");
    // Optional excuses only a missing file; a package that is there but refused is still fatal.
    EXPECT_EXIT(loadOptionalPackage("old.pkg"), ::testing::ExitedWithCode(1), "Msg: scene is of another version\n");
}

TEST_F(PackageTest, PackageNames) {
    char out[256];
    getPackageName("level1", out);
    EXPECT_STREQ(out, "level1.pkg");
    getLocalizedPackageName("level1", out);
    // Built from the current language instead of a fixed code, so the test holds whichever
    // language is set.
    EXPECT_EQ(std::string(out), std::string(getLanguageCode(getCurrentLanguage())) + "_level1.pkg");
}

} // namespace
