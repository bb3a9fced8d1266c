// The save memory over a host directory: names are checked, writes land only at close (a
// program killed before keeps the old file), injected results replace single calls, the
// asynchronous read completes on the worker, the room check counts blocks and files.
#include "platform/nand/nand.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/temp_disc.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class NANDTest : public ::testing::Test {
  protected:
    // Writes from the start of an existing file without shortening it: bytes past the new ones
    // stay. A failed ASSERT here leaves only this helper, and the calling test goes on.
    static void writeWhole(const char* name, const std::string& bytes) {
        NANDFileInfo f;
        ASSERT_EQ(NANDOpen(name, &f, NAND_ACCESS_RW), NAND_RESULT_OK);
        ASSERT_EQ(NANDWrite(&f, bytes.data(), uint32_t(bytes.size())), int32_t(bytes.size()));
        ASSERT_EQ(NANDClose(&f), NAND_RESULT_OK);
    }
    // The framework builds a new fixture for each test, so each gets a save memory of its own.
    CScratchSaveMemory memory;
};

// Twelve characters are the most a name may have: the one ending in L passes, the one ending in M
// is refused. ".~Velbin" is short and has no slash, so its refusal is a rule of its own.
TEST_F(NANDTest, NamesAreCheckedByEveryCallThatTakesOne) {
    struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"banner.bin", true}, {"ABCDEFGHIJKL", true}, {"ABCDEFGHIJKLM", false},
        {"", false},          {"a/b", false},         {"a\\b", false},
        {"..", false},        {".", false},           {".~Velbin", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        int32_t created = NANDCreate(c.name, 0x34, 0);
        EXPECT_EQ(created == NAND_RESULT_OK, c.valid);
        if (!c.valid) {
            EXPECT_EQ(created, NAND_RESULT_INVALID);
            NANDFileInfo f;
            // No such file exists either, so the invalid result shows that the name is checked
            // before the file is looked for.
            EXPECT_EQ(NANDOpen(c.name, &f, NAND_ACCESS_READ), NAND_RESULT_INVALID);
            EXPECT_EQ(NANDDelete(c.name), NAND_RESULT_INVALID);
        }
    }
    // The loop above has already created this one.
    EXPECT_EQ(NANDCreate("banner.bin", 0x34, 0), NAND_RESULT_EXISTS);
    NANDFileInfo f;
    EXPECT_EQ(NANDOpen("missing", &f, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDDelete("missing"), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, OutsideTheHomeDirectoryNothingIsFound) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDChangeDir("/"), NAND_RESULT_OK);
    NANDFileInfo f;
    EXPECT_EQ(NANDOpen("save", &f, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    // Starts at a value the call must overwrite, so that a count left alone does not pass for
    // zero.
    uint32_t count = 99;
    EXPECT_EQ(NANDReadDir("./", nullptr, &count), NAND_RESULT_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(NANDChangeDir("/title/other"), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, AWriteReachesTheFileOnlyAtCloseAndTheTemporaryCopyIsNeverListed) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    writeWhole("save", "old data");
    NANDFileInfo f;
    ASSERT_EQ(NANDOpen("save", &f, NAND_ACCESS_RW), NAND_RESULT_OK);
    char first[3] = {};
    ASSERT_EQ(NANDRead(&f, first, 3), 3) << "the copy starts as the file";
    EXPECT_EQ(std::string(first, 3), "old");
    // The read moved the position to 3; without this seek the new bytes would land after "old".
    ASSERT_EQ(NANDSeek(&f, 0, NAND_SEEK_SET), 0);
    ASSERT_EQ(NANDWrite(&f, "NEW", 3), 3);
    EXPECT_EQ(readSaveMemoryFile("save"), "old data") << "before close the file is untouched";
    uint32_t count = 0;
    // A null list asks for the count alone. It is one although the file is open for writing and
    // its copy exists.
    ASSERT_EQ(NANDReadDir("./", nullptr, &count), NAND_RESULT_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(NANDClose(&f), NAND_RESULT_OK);
    // Three bytes replace three, and the rest of the old text stays.
    EXPECT_EQ(readSaveMemoryFile("save"), "NEW data");
}

// Seeks go from the start, the position or the end; one before the start is the library's
// invalid result (-8, not the host's -1) and leaves the position where it was.
TEST_F(NANDTest, SeeksAndASeekBeforeTheStart) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    writeWhole("save", "0123456789");
    NANDFileInfo f;
    ASSERT_EQ(NANDOpen("save", &f, NAND_ACCESS_READ), NAND_RESULT_OK);
    // In a file of ten bytes the seeks reach 4, then 4 + 2 = 6, then 10 - 3 = 7, where the refused
    // ones below start.
    EXPECT_EQ(NANDSeek(&f, 4, NAND_SEEK_SET), 4);
    EXPECT_EQ(NANDSeek(&f, 2, NAND_SEEK_CUR), 6);
    EXPECT_EQ(NANDSeek(&f, -3, NAND_SEEK_END), 7);
    struct SCase {
        int32_t offset, whence;
    } const before[] = {{-1, NAND_SEEK_SET}, {-8, NAND_SEEK_CUR}, {-11, NAND_SEEK_END}};
    for (const SCase& c : before) {
        EXPECT_EQ(NANDSeek(&f, c.offset, c.whence), NAND_RESULT_INVALID) << c.offset << " from " << c.whence;
        EXPECT_EQ(NANDSeek(&f, 0, NAND_SEEK_CUR), 7) << "the position stays";
    }
    // Reading shows that the real position, not just the reported one, is still 7.
    char c = 0;
    ASSERT_EQ(NANDRead(&f, &c, 1), 1);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
}

TEST_F(NANDTest, AProgramKilledBetweenWritingAndClosingLeavesTheOldFile) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    writeWhole("save", std::string(20000, 'A'));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child uses no test macros, since a failure recorded in its process would not reach the
    // parent.
    if (child == 0) {
        NANDFileInfo f;
        if (NANDOpen("save", &f, NAND_ACCESS_RW) == NAND_RESULT_OK) {
            std::string half(10000, 'B');
            NANDWrite(&f, half.data(), uint32_t(half.size()));
        }
        // SIGKILL cannot be caught, so no destructor or exit handler runs that could close the
        // file and put the half-written copy in place.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the child died by a signal and did not reach a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readSaveMemoryFile("save"), std::string(20000, 'A'));
    // The next writer starts from the file, not from the leftover copy.
    writeWhole("save", "fresh");
    // Five new bytes over 20000 old ones; a B here would come from the dead program's copy.
    EXPECT_EQ(readSaveMemoryFile("save"), "fresh" + std::string(20000 - 5, 'A'));
}

TEST_F(NANDTest, AnInjectedResultReplacesOneCallOfItsKind) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    // Results of one kind queue up and are used in the order given, one a call; the third open
    // below is a real one again.
    NANDHostInjectResult(eNANDCallOpen, NAND_RESULT_FATAL_ERROR);
    NANDHostInjectResult(eNANDCallOpen, NAND_RESULT_BUSY);
    NANDFileInfo f;
    EXPECT_EQ(NANDOpen("save", &f, NAND_ACCESS_READ), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(NANDOpen("save", &f, NAND_ACCESS_READ), NAND_RESULT_BUSY);
    ASSERT_EQ(NANDOpen("save", &f, NAND_ACCESS_RW), NAND_RESULT_OK);
    NANDHostInjectResult(eNANDCallWrite, 2);
    EXPECT_EQ(NANDWrite(&f, "abcdef", 6), 2) << "a short write, as the library may answer";
    EXPECT_EQ(NANDWrite(&f, "abcdef", 6), 6);
    NANDHostInjectResult(eNANDCallClose, NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDClose(&f), NAND_RESULT_ACCESS);
    // The injected failure replaced the close, so the file was still open and this call really
    // closes it.
    EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
}

// Atomic because the worker's callback writes them while the test's thread may read.
std::atomic<int> theAsyncResult{0};
std::atomic<bool> theAsyncDone{false};
void asyncDone(int32_t result, NANDCommandBlock* block) {
    theAsyncResult = result;
    *static_cast<int*>(block->userData) += 1;
    // Set last, so whoever sees it true also sees the result and the raised count.
    theAsyncDone = true;
}

TEST_F(NANDTest, TheAsynchronousReadCompletesOnTheWorkerAndCanBeGivenAResult) {
    ASSERT_EQ(NANDCreate("save", 0x34, 0), NAND_RESULT_OK);
    writeWhole("save", "0123456789");
    NANDFileInfo f;
    ASSERT_EQ(NANDOpen("save", &f, NAND_ACCESS_READ), NAND_RESULT_OK);
    ASSERT_EQ(NANDSeek(&f, 4, NAND_SEEK_SET), 4);
    // Zeroed and longer than the data, so the six bytes read end in a zero and can be compared as
    // a string.
    char buf[32] = {};
    int calls = 0;
    NANDCommandBlock block;
    // The block, the buffer and the counter live on this stack frame, so each read must be waited
    // for before the test may return.
    block.userData = &calls;
    theAsyncDone = false;
    ASSERT_EQ(NANDReadAsync(&f, buf, 32, asyncDone, &block), NAND_RESULT_OK);
    NANDHostWaitIdle();
    EXPECT_TRUE(theAsyncDone);
    // The read starts at 4 in a file of ten bytes, so 6 of the 32 asked for arrive.
    EXPECT_EQ(theAsyncResult, 6);
    EXPECT_EQ(std::string(buf), "456789");
    // Replaces what the callback is told; starting the read still succeeds, and the callback still
    // runs.
    NANDHostInjectResult(eNANDCallAsyncResult, NAND_RESULT_ECC_CRIT);
    ASSERT_EQ(NANDReadAsync(&f, buf, 32, asyncDone, &block), NAND_RESULT_OK);
    NANDHostWaitIdle();
    EXPECT_EQ(theAsyncResult, NAND_RESULT_ECC_CRIT);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(NANDClose(&f), NAND_RESULT_OK);
}

TEST_F(NANDTest, TheRoomCheckCountsBlocksAndFilesAgainstTheSettings) {
    PlatformOverrideSetting("nand-blocks", "4");
    PlatformOverrideSetting("nand-files", "2");
    ASSERT_EQ(NANDCreate("one", 0x34, 0), NAND_RESULT_OK);
    writeWhole("one", std::string(NAND_BLOCK_SIZE + 1, 'x')); // two blocks
    uint32_t answer = 99;
    // Two blocks of four and one file of two are in use. Two more blocks and one file fit exactly;
    // three blocks would make 5, and two files would make 3. The call itself succeeds each time,
    // and the verdict is in the answer.
    ASSERT_EQ(NANDCheck(2, 1, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    ASSERT_EQ(NANDCheck(3, 1, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NO_SPACE));
    ASSERT_EQ(NANDCheck(1, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NO_INODES));
    ASSERT_EQ(NANDCreate("two", 0x34, 0), NAND_RESULT_OK);
    // The file limit binds creation as well, not only the check.
    EXPECT_EQ(NANDCreate("three", 0x34, 0), NAND_RESULT_MAXFILES);
    NANDHostInjectCheckAnswer(NAND_CHECK_SYS_NO_INODES);
    ASSERT_EQ(NANDCheck(0, 0, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_SYS_NO_INODES));
}

TEST_F(NANDTest, TheBannerRecordHoldsSignatureFlagsAndBigEndianTexts) {
    static NANDBanner banner;
    // A filler that is not zero shows which bytes the call writes and which it leaves alone.
    std::memset(&banner, 0xEE, sizeof(banner));
    const uint16_t title[] = {'V', 0x00fc, 0};
    const uint16_t comment[] = {'P', 0};
    NANDInitBanner(&banner, 0x12345678, title, comment);
    const unsigned char* b = banner.bytes;
    EXPECT_EQ(std::memcmp(b, "WIBN", 4), 0);
    EXPECT_EQ(b[4], 0x12);
    EXPECT_EQ(b[7], 0x78);
    // Texts are 16-bit units, high byte first: the title starts at byte 32, so its second unit
    // 0x00fc gives 0 at 34 and 0xfc at 35. The comment's first unit is at 96 and 97.
    EXPECT_EQ(b[32], 0);
    EXPECT_EQ(b[33], 'V');
    EXPECT_EQ(b[34], 0);
    EXPECT_EQ(b[35], 0xfc);
    EXPECT_EQ(b[36], 0) << "shorter texts end in zero";
    EXPECT_EQ(b[97], 'P');
    EXPECT_EQ(b[NAND_BANNER_HEADER_SIZE], 0xEE) << "pictures are the caller's";
    EXPECT_EQ(NANDBannerSize(1), 29344);
    EXPECT_EQ(NAND_BANNER_RECORD_SIZE, 61600);
}

} // namespace
