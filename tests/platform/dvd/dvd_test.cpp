// The host disc drive: entry table, opens, prioritised asynchronous reads on the worker,
// zero fill past the end, drive and command states, the waiting queue and injected troubles.
#include "platform/dvd/dvd.h"
#include "tests/support/temp_disc.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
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

} // namespace
