// The disc check loads each file in a forked child of a parent that scanned the disc once: the
// drive comes across the fork with its entry table and its queue, and the child reads through a
// reader of its own, also when the parent's reader was busy or held at the fork.
#include "platform/dvd/dvd.h"
#include "tests/support/temp_disc.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> gForkReadsDone{0};

void countForkRead(long, DVDFileInfo*) {
    ++gForkReadsDone;
}

// Reads `path` whole on the drive as it stands; empty when the bytes are `expected`.
std::string readWholeAfterFork(const char* path, const std::string& expected) {
    DVDFileInfo fi;
    if (!DVDOpen(path, &fi)) {
        return "no entry";
    }
    std::vector<char> bytes(expected.size() + 32);
    if (!DVDReadAsyncPrio(&fi, bytes.data(), int32_t(expected.size()), 0, countForkRead, 2)) {
        return "the read was refused";
    }
    DVDHostWaitIdle();
    const bool same = DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_END &&
                      std::memcmp(bytes.data(), expected.data(), expected.size()) == 0;
    DVDClose(&fi);
    return same ? "" : "wrong bytes";
}

// Runs `child` in a forked child, which ends with status 0 when it returns true; a drive that
// did not come across the fork hangs the child, which its alarm ends.
template <typename Child> int statusOfForkedChild(Child child) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        _exit(child() ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

class DiscCheckForkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gForkReadsDone = 0;
        disc.add("one.bin", CTempDisc::pattern(300));
        disc.add("dir/two.bin", CTempDisc::pattern(70, 3));
        disc.mount();
    }
    CTempDisc disc;
};

TEST_F(DiscCheckForkTest, AChildReadsTheParentsScanThroughAReaderOfItsOwn) {
    // The parent's reader has run before the fork, as in a check whose parent read the disc.
    ASSERT_EQ(readWholeAfterFork("one.bin", CTempDisc::pattern(300)), "");
    // A file written after the scan is not on the child's disc: the child keeps the parent's
    // table rather than scanning again.
    disc.add("late.bin", "late");
    const int status = statusOfForkedChild([] {
        return readWholeAfterFork("dir/two.bin", CTempDisc::pattern(70, 3)).empty() &&
               readWholeAfterFork("one.bin", CTempDisc::pattern(300)).empty() &&
               DVDConvertPathToEntrynum("late.bin") == -1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The parent's drive goes on as before.
    EXPECT_EQ(readWholeAfterFork("dir/two.bin", CTempDisc::pattern(70, 3)), "");
}

TEST_F(DiscCheckForkTest, AReadHeldAtTheForkIsReadInTheChildAndInTheParent) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("one.bin", &fi));
    std::vector<char> bytes(300);
    // Held by an injected trouble, the parent's reader has taken the command and waits with it.
    DVDHostSetDriveStatus(DVD_STATE_COVER_OPEN);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, bytes.data(), 300, 0, countForkRead, 1));
    while (fi.cb.state.load() != DVD_STATE_BUSY) {
        std::this_thread::yield();
    }
    const int status = statusOfForkedChild([&] {
        DVDHostSetDriveStatus(DVD_STATE_END);
        DVDHostWaitIdle();
        return gForkReadsDone == 1 && DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_END &&
               std::memcmp(bytes.data(), CTempDisc::pattern(300).data(), 300) == 0;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    DVDHostSetDriveStatus(DVD_STATE_END);
    DVDHostWaitIdle();
    EXPECT_EQ(gForkReadsDone, 1);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);
    EXPECT_EQ(std::memcmp(bytes.data(), CTempDisc::pattern(300).data(), 300), 0);
    DVDClose(&fi);
}

} // namespace
