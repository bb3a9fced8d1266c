// The host disc drive: entry table, opens, prioritised asynchronous reads on the worker,
// zero fill past the end, drive and command states, the waiting queue and injected troubles;
// links and ".." names that must not reach outside the disc, files too long for the drive, the
// log of names not found, and a forked child's reads that only poll their state.
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> gLastResult{0};
std::atomic<int> gCallbacks{0};
std::vector<int> gOrder; // entry numbers in completion order (written by the worker only)

void recordCallback(long result, DVDFileInfo* fi) {
    gLastResult = result;
    gOrder.push_back(fi->cb.entrynum);
    ++gCallbacks;
}

class DvdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gLastResult = 0;
        gCallbacks = 0;
        gOrder.clear();
        disc.add("a.bin", CTempDisc::pattern(100));
        disc.add("Sub/Dir/B.TXT", "hello");
        disc.add("c.bin", CTempDisc::pattern(64, 7));
        disc.mount();
    }
    CTempDisc disc;
};

TEST_F(DvdTest, PathsResolveWithoutRegardToCaseOrSlashKind) {
    int32_t a = DVDConvertPathToEntrynum("a.bin");
    int32_t b = DVDConvertPathToEntrynum("sub/dir/b.txt");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(DVDConvertPathToEntrynum("SUB\\DIR\\b.txt"), b);
    EXPECT_EQ(DVDConvertPathToEntrynum("/a.bin"), a);
    EXPECT_EQ(DVDConvertPathToEntrynum("sub/dir"), -1); // directories have no entry
    EXPECT_EQ(DVDConvertPathToEntrynum("missing.bin"), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum("sub/dir/../../a.bin"), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum(nullptr), -1);

    DVDFileInfo fi;
    EXPECT_TRUE(DVDOpen("Sub/Dir/B.TXT", &fi));
    EXPECT_EQ(DVDGetLength(&fi), 5u);
    EXPECT_TRUE(DVDClose(&fi));
    EXPECT_FALSE(DVDFastOpen(0, &fi));
    EXPECT_FALSE(DVDFastOpen(99, &fi));
    EXPECT_FALSE(DVDOpen("nothing", &fi));
}

// Every file the program tries to open and does not find is logged once per scan, however it is
// spelt; bare lookups (probes for optional files) and names on the disc are not.
TEST_F(DvdTest, MissingFilesAreLoggedOncePerScan) {
    CReportCapture capture;
    DVDFileInfo fi;
    EXPECT_FALSE(DVDOpen("data\\Missing.tex", &fi));
    EXPECT_FALSE(DVDOpen("DATA/missing.TEX", &fi));
    DVDHostNoteMissingFile("data/missing.tex");
    DVDHostNoteMissingFile("sound\\Bank.snb");
    EXPECT_EQ(DVDConvertPathToEntrynum("probe.yes"), -1);
    ASSERT_TRUE(DVDOpen("a.bin", &fi));
    DVDClose(&fi);
    EXPECT_EQ(capture.text(), "DVD: no file data\\Missing.tex on the disc\nDVD: no file sound\\Bank.snb on the disc\n");
    capture.clear();
    disc.mount();
    EXPECT_FALSE(DVDOpen("data/missing.tex", &fi));
    EXPECT_EQ(capture.text(), "DVD: no file data/missing.tex on the disc\n") << "a new scan logs its own";
}

TEST_F(DvdTest, ReadCompletesThroughTheCallbackThenEnds) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDFastOpen(DVDConvertPathToEntrynum("a.bin"), &fi));
    alignas(32) unsigned char buf[64];
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 64, recordCallback, 2));
    DVDHostWaitIdle();
    EXPECT_EQ(gCallbacks.load(), 1);
    EXPECT_EQ(gLastResult.load(), 64);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);
    std::string expect = CTempDisc::pattern(100).substr(64);
    EXPECT_EQ(std::memcmp(buf, expect.data(), expect.size()), 0);
    // Past the file's 100 bytes, up to its rounded 128, the drive gives zeros.
    for (size_t i = expect.size(); i < 64; ++i) {
        EXPECT_EQ(buf[i], 0) << i;
    }
    DVDClose(&fi);
}

// A child forked with a read queued has no reader: polling the command, as the engine's loads
// do, must start one, or end the read in the drive's error when the host gives no thread. A
// read that waited for ever would run into the child's alarm.
TEST_F(DvdTest, AReadPolledInAForkedChildEndsWithOrWithoutAReader) {
    struct SCase {
        const char* what;
        bool refuseReader;
        int32_t endState;
        int32_t driveState;
        int callbacks;
    } cases[] = {
        {"a reader of its own", false, DVD_STATE_END, DVD_STATE_END, 1},
        {"no thread for a reader", true, DVD_STATE_FATAL_ERROR, DVD_STATE_FATAL_ERROR, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        DVDFileInfo fi;
        ASSERT_TRUE(DVDOpen("a.bin", &fi));
        alignas(32) unsigned char buf[128] = {};
        DVDHostHoldReads(true);
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 96, 0, recordCallback, 2));
        gCallbacks = 0;
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            DVDHostRefuseReader(c.refuseReader);
            DVDHostHoldReads(false);
            int32_t state = DVDGetCommandBlockStatus(&fi.cb);
            while (state == DVD_STATE_WAITING || state == DVD_STATE_BUSY) {
                std::this_thread::yield();
                state = DVDGetCommandBlockStatus(&fi.cb);
            }
            const bool read = std::memcmp(buf, CTempDisc::pattern(100).data(), 96) == 0;
            const bool ok = state == c.endState && DVDGetDriveStatus() == c.driveState &&
                            gCallbacks.load() == c.callbacks && read == (c.endState == DVD_STATE_END);
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The parent's drive is untouched by the child's: its reader reads the held command.
        DVDHostHoldReads(false);
        DVDHostWaitIdle();
        EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);
        EXPECT_EQ(gCallbacks.load(), 1);
        DVDClose(&fi);
    }
}

TEST_F(DvdTest, BadRangesAreRefused) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("a.bin", &fi));
    alignas(32) unsigned char buf[256];
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, 160, 0, recordCallback, 2)); // beyond 128
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, 32, -32, recordCallback, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, -1, 0, recordCallback, 2));
    DVDClose(&fi);
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, 32, 0, recordCallback, 2)); // closed
    EXPECT_EQ(gCallbacks.load(), 0);
}

TEST_F(DvdTest, QueuedReadsRunByPriorityAndTheQueueCanBeDropped) {
    DVDFileInfo low, high, mid;
    ASSERT_TRUE(DVDOpen("a.bin", &low));
    ASSERT_TRUE(DVDOpen("sub/dir/b.txt", &high));
    ASSERT_TRUE(DVDOpen("c.bin", &mid));
    alignas(32) unsigned char b1[32], b2[32], b3[32];
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&low, b1, 32, 0, recordCallback, 3));
    ASSERT_TRUE(DVDReadAsyncPrio(&mid, b3, 32, 0, recordCallback, 2));
    ASSERT_TRUE(DVDReadAsyncPrio(&high, b2, 32, 0, recordCallback, 0));
    EXPECT_FALSE(DVDReadAsyncPrio(&high, b2, 32, 0, recordCallback, 0)); // one command per record
    EXPECT_EQ(DVDGetCommandBlockStatus(&low.cb), DVD_STATE_WAITING);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
    DVDHostHoldReads(false);
    DVDHostWaitIdle();
    ASSERT_EQ(gOrder.size(), 3u);
    EXPECT_EQ(gOrder[0], high.cb.entrynum);
    EXPECT_EQ(gOrder[1], mid.cb.entrynum);
    EXPECT_EQ(gOrder[2], low.cb.entrynum);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);

    gOrder.clear();
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&low, b1, 32, 0, recordCallback, 2));
    DVDDumpWaitingQueue();
    EXPECT_EQ(DVDGetCommandBlockStatus(&low.cb), DVD_STATE_CANCELED);
    DVDHostHoldReads(false);
    DVDHostWaitIdle();
    EXPECT_TRUE(gOrder.empty());
    DVDClose(&low);
    DVDClose(&high);
    DVDClose(&mid);
}

TEST_F(DvdTest, InjectedDriveStateHoldsTheHeadCommandUntilCleared) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("c.bin", &fi));
    alignas(32) unsigned char buf[64];
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, recordCallback, 2));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_NO_DISK);
    EXPECT_EQ(gCallbacks.load(), 0);
    DVDHostSetDriveStatus(DVD_STATE_END);
    DVDHostWaitIdle();
    EXPECT_EQ(gLastResult.load(), 64);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);

    // Closing a record whose read is stuck behind a trouble drops the read.
    DVDHostSetDriveStatus(DVD_STATE_WRONG_DISK);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, recordCallback, 2));
    EXPECT_TRUE(DVDClose(&fi));
    DVDHostSetDriveStatus(DVD_STATE_END);
    DVDHostWaitIdle();
    EXPECT_EQ(gCallbacks.load(), 1);
}

TEST_F(DvdTest, InjectedFailuresAndEndStates) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("c.bin", &fi));
    alignas(32) unsigned char buf[64];
    DVDHostFailNextReads(1);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, recordCallback, 2));
    DVDHostWaitIdle();
    EXPECT_EQ(gLastResult.load(), DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);

    DVDHostEndNextReadIn(DVD_STATE_CANCELED);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, recordCallback, 2));
    DVDHostWaitIdle();
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_CANCELED);
    EXPECT_EQ(gCallbacks.load(), 1); // the cancelled read never called back

    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, recordCallback, 2));
    DVDHostWaitIdle();
    EXPECT_EQ(gLastResult.load(), 64);
    DVDClose(&fi);
}

// Reads a whole disc file synchronously; the completion result in *result.
std::string readEntry(int32_t entry, long* result) {
    DVDFileInfo fi;
    *result = DVD_RESULT_FATAL_ERROR;
    if (!DVDFastOpen(entry, &fi)) {
        return {};
    }
    uint32_t length = DVDGetLength(&fi);
    std::string bytes(size_t((length + 31) & ~31u), '\0');
    gLastResult = 0;
    if (DVDReadAsyncPrio(&fi, bytes.data(), int32_t(bytes.size()), 0, recordCallback, 2)) {
        DVDHostWaitIdle();
        *result = gLastResult.load();
    }
    DVDClose(&fi);
    return bytes;
}

class DvdLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        mOutside = makeScratchDirectory("outside_");
        std::string outsideName = fs::path(mOutside).filename().string();
        writeHostFile(mOutside + "/secret.txt", kSecret);
        writeHostFile(mOutside + "/inner.bin", kSecret);
        disc.add("real.bin", CTempDisc::pattern(40));
        disc.add("sub/inner.bin", CTempDisc::pattern(20, 3));
        fs::create_symlink(mOutside + "/secret.txt", disc.hostPath("absolute.txt"));
        fs::create_symlink("../" + outsideName + "/secret.txt", disc.hostPath("relative.txt"));
        fs::create_directory_symlink(mOutside, disc.hostPath("outdir"));
        fs::create_symlink("real.bin", disc.hostPath("alias.bin"));     // stays inside
        fs::create_directory_symlink("sub", disc.hostPath("subalias")); // stays inside
        mOutsideName = outsideName;
        disc.mount();
    }
    void TearDown() override { std::filesystem::remove_all(mOutside); }

    static void writeHostFile(const std::string& path, const std::string& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    static constexpr const char* kSecret = "outside the disc: must never be read";
    CTempDisc disc;
    std::string mOutside;
    std::string mOutsideName;
};

TEST_F(DvdLinkTest, LinksAndDotDotNamesOpenNothingOutside) {
    const std::string up = "../" + mOutsideName + "/secret.txt";
    const std::string names[] = {
        "absolute.txt",
        "relative.txt",
        "outdir/secret.txt",
        up,
        "sub/../" + up,
        "./" + up,
        "..\\" + mOutsideName + "\\secret.txt",
        "/" + up,
        "sub/../real.bin",
        "./real.bin",
        // Links that stay inside are refused as well: the disc is the directory's own files.
        "alias.bin",
        "subalias/inner.bin",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(DVDConvertPathToEntrynum(name.c_str()), -1) << name;
        DVDFileInfo fi;
        EXPECT_FALSE(DVDOpen(name.c_str(), &fi)) << name;
    }
    // The disc holds exactly its two regular files, and no entry reads the outside file.
    EXPECT_GT(DVDConvertPathToEntrynum("real.bin"), 0);
    EXPECT_GT(DVDConvertPathToEntrynum("sub/inner.bin"), 0);
    DVDFileInfo fi;
    EXPECT_TRUE(DVDFastOpen(2, &fi));
    DVDClose(&fi);
    EXPECT_FALSE(DVDFastOpen(3, &fi));
    for (int32_t entry = 1; entry <= 2; ++entry) {
        long result = 0;
        std::string bytes = readEntry(entry, &result);
        EXPECT_GT(result, 0) << entry;
        EXPECT_EQ(bytes.find("outside"), std::string::npos) << entry;
    }
}

TEST_F(DvdLinkTest, AFileSwappedForALinkAfterTheScanIsNotRead) {
    int32_t entry = DVDConvertPathToEntrynum("real.bin");
    ASSERT_GT(entry, 0);
    std::filesystem::remove(disc.hostPath("real.bin"));
    std::filesystem::create_symlink(mOutside + "/secret.txt", disc.hostPath("real.bin"));
    long result = 0;
    std::string bytes = readEntry(entry, &result);
    EXPECT_EQ(result, DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(bytes.find("outside"), std::string::npos);

    // A directory swapped for a link to an outside one holding a file of the same name.
    entry = DVDConvertPathToEntrynum("sub/inner.bin");
    ASSERT_GT(entry, 0);
    std::filesystem::remove_all(disc.hostPath("sub"));
    std::filesystem::create_directory_symlink(mOutside, disc.hostPath("sub"));
    bytes = readEntry(entry, &result);
    EXPECT_EQ(result, DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(bytes.find("outside"), std::string::npos);
}

// Sparse files: their length costs no disc space.
void makeSparseFile(const std::string& path, off_t length) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, length), 0) << path;
    ::close(fd);
}

TEST(DvdLargeFileTest, AFileBeyondTheReadRangeIsLeftOffAndNamedOnce) {
    CTempDisc disc;
    disc.add("small.bin", "abc");
    std::filesystem::create_directories(disc.hostPath("movies"));
    makeSparseFile(disc.hostPath("movies/Huge.thp"), off_t(0x80000000LL));
    makeSparseFile(disc.hostPath("largest.bin"), off_t(0x7fffffe0));
    CReportCapture capture;
    disc.mount();
    const std::string& text = capture.text();
    size_t first = text.find("movies/Huge.thp");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("movies/Huge.thp", first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("largest.bin"), std::string::npos) << text;
    EXPECT_EQ(DVDConvertPathToEntrynum("movies/huge.thp"), -1);
    EXPECT_GT(DVDConvertPathToEntrynum("small.bin"), 0);

    // The longest file the drive can read is on the disc and reads to its last byte.
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("largest.bin", &fi));
    EXPECT_EQ(DVDGetLength(&fi), 0x7fffffe0u);
    alignas(32) unsigned char buf[32];
    std::memset(buf, 0xee, sizeof(buf));
    gLastResult = 0;
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0x7fffffe0 - 32, recordCallback, 2));
    DVDHostWaitIdle();
    EXPECT_EQ(gLastResult.load(), 32);
    EXPECT_EQ(buf[31], 0);
    DVDClose(&fi);
}

} // namespace

// On the virtual clock a read asked for before the clock moves is done when it has moved, however
// slow the host: a run's frames never follow the host's speed. Held reads and drive trouble do not
// hold the clock.
TEST_F(DvdTest, TheVirtualClockMovesOnlyOnceTheDriveIsDone) {
    const bool wasVirtual = OSIsVirtualTime();
    OSSetVirtualTime(true);
    // Large enough that the worker is still copying it when an advance that did not wait returns.
    const int size = 24 << 20;
    disc.add("big.bin", std::string(size_t(size), 'x'));
    disc.mount();
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("big.bin", &fi));
    std::vector<unsigned char> buf(size_t(size) + 32);
    unsigned char* aligned = buf.data() + (32 - reinterpret_cast<uintptr_t>(buf.data()) % 32) % 32;
    for (int round = 0; round < 3; ++round) {
        gCallbacks = 0;
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, aligned, size, 0, recordCallback, 2));
        OSAdvanceVirtualTime(1);
        EXPECT_EQ(gCallbacks.load(), 1) << round;
        EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END) << round;
    }

    DVDHostHoldReads(true);
    gCallbacks = 0;
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, aligned, 64, 0, recordCallback, 2));
    OSAdvanceVirtualTime(1); // returns: a held drive waits for the test, not the clock
    EXPECT_EQ(gCallbacks.load(), 0);
    DVDHostHoldReads(false);
    DVDHostWaitIdle();
    EXPECT_EQ(gCallbacks.load(), 1);
    DVDClose(&fi);
    OSSetVirtualTime(wasVirtual);
}
