// Asynchronous slot reads, the blocking read and the disc-error dialog flow, over a scratch
// disc with the drive's troubles injected.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_disc.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Polls a slot the way the loaders do, until it settles.
int waitForSlot(int slot) {
    for (;;) {
        // The disc-error dialog runs during this polling, so a test has to set its script of drive
        // states before it waits.
        int status = asyncLoadGetStatus(slot);
        if (status != eAsyncLoadReading && status != eAsyncLoadInProgress) {
            return status;
        }
        // There is no time limit: a test that holds reads or leaves the drive in a waiting state
        // must arrange for that to change, or this loop never ends.
        std::this_thread::yield();
    }
}

// The dialog as a test sees it: every text shown, and a script of drive states to move to,
// one per presented frame.
struct SDialogScript {
    std::vector<std::string> shown;
    std::vector<int> nextStates;
    int frames = 0;
    int begins = 0;
    int ends = 0;
};
// The hooks are plain functions with no context argument, so they reach the current test's script
// through this pointer. It is valid from SetUp to TearDown.
SDialogScript* theScript = nullptr;

const char* scriptText(int kind) {
    // The kind is used as an index without a check, so the order matters: 0 is the read error, 1
    // the missing disc, 2 the fatal error. The %s takes the product title.
    static const char* const kTexts[] = {"read error", "insert the %s disc", "fatal"};
    return kTexts[kind];
}
const char* scriptTitle() {
    return "Velbin";
}
void scriptBegin(const char* message) {
    theScript->shown.push_back(message);
    ++theScript->begins;
}
void scriptFrame(const char*) {
    int frame = theScript->frames++;
    // Frame 0 applies nextStates[0], and so on. Once the list is used up the drive keeps its last
    // state, so a script ends with the state meant to close the dialog.
    if (frame < int(theScript->nextStates.size())) {
        DVDHostSetDriveStatus(theScript->nextStates[size_t(frame)]);
    }
}
void scriptEnd() {
    ++theScript->ends;
}

class AsyncDiscTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disc.add("data/file.bin", CTempDisc::pattern(3000));
        disc.add("small.bin", CTempDisc::pattern(100, 3));
        disc.mount();
        initAsyncIO();
        theScript = &script;
        SDiscErrorDialogHooks hooks;
        hooks.errorMessage = scriptText;
        hooks.productTitle = scriptTitle;
        hooks.begin = scriptBegin;
        hooks.frame = scriptFrame;
        hooks.end = scriptEnd;
        setDiscErrorDialogHooks(hooks);
    }
    void TearDown() override {
        // Asynchronous reading stops before the hooks are replaced, and the pointer is cleared
        // last because the hooks dereference it.
        killAsyncIO();
        setDiscErrorDialogHooks(SDiscErrorDialogHooks());
        theScript = nullptr;
    }
    SFileInfo info(const char* name, int recordOffset = 0) {
        SFileInfo fi;
        fi.setName(nullptr, name);
        EXPECT_TRUE(getFileInfo(&fi));
        // This stands for data that begins inside a larger file: asyncLoadBegin adds the caller's
        // offset to it, so 1000 here and 40 there read from byte 1040.
        fi.offset = recordOffset;
        return fi;
    }
    CTempDisc disc;
    SDialogScript script;
};

TEST_F(AsyncDiscTest, UnalignedReadGoesThroughATemporaryBuffer) {
    CReportCapture capture;
    SFileInfo fi = info("data/file.bin", 1000);
    alignas(32) unsigned char dest[64];
    // The fill value shows any byte written beyond the requested 33, which matters because the
    // drive reads more than was asked for.
    std::memset(dest, 0xee, sizeof(dest));
    int slot = asyncLoadBegin(fi, 40, 33, dest);
    ASSERT_GE(slot, 1);
    const SAsyncLoad& s = loadList[slot];
    // The read begins at 1000 + 40 = 1040, which is 16 past the 32-byte boundary at 1024. Those 16
    // bytes and the 33 wanted make 49, rounded up to 64.
    EXPECT_EQ(s.misalignment, 16);
    EXPECT_EQ(s.readOffset, 1024);
    EXPECT_EQ(s.readSize, 64);
    EXPECT_NE(s.readBuffer, static_cast<void*>(dest));
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
    std::string expect = CTempDisc::pattern(3000).substr(1040, 33);
    EXPECT_EQ(std::memcmp(dest, expect.data(), 33), 0);
    EXPECT_EQ(dest[33], 0xee); // nothing past the 33 bytes
    asyncLoadClose(slot);
    EXPECT_EQ(asyncLoadGetStatus(slot), eAsyncLoadFree);
    EXPECT_NE(capture.text().find("DVD: Warning - unaligned async DVD read requested! (33 bytes)"), std::string::npos);
}

TEST_F(AsyncDiscTest, AlignedReadGoesStraightIntoTheDestination) {
    SFileInfo fi = info("data/file.bin");
    alignas(32) unsigned char dest[96];
    int slot = asyncLoadBegin(fi, 64, 96, dest);
    ASSERT_GE(slot, 1);
    // Address, file offset 64 and length 96 are all multiples of 32, so no temporary buffer is
    // needed.
    EXPECT_EQ(loadList[slot].readBuffer, static_cast<void*>(dest));
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
    EXPECT_EQ(std::memcmp(dest, CTempDisc::pattern(3000).data() + 64, 96), 0);
    asyncLoadClose(slot);

    // The same sizes into an address off by one need the temporary buffer.
    alignas(32) unsigned char raw[160];
    slot = asyncLoadBegin(fi, 64, 96, raw + 1);
    ASSERT_GE(slot, 1);
    EXPECT_NE(loadList[slot].readBuffer, static_cast<void*>(raw + 1));
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
    EXPECT_EQ(std::memcmp(raw + 1, CTempDisc::pattern(3000).data() + 64, 96), 0);
    asyncLoadClose(slot);
}

TEST_F(AsyncDiscTest, FifteenSlotsThenRefusal) {
    SFileInfo fi = info("small.bin");
    // Each row is 32 bytes, so aligning the array aligns every row. The sixteenth row is for the
    // request that must be refused.
    alignas(32) static unsigned char dest[16][32];
    // Held reads cannot finish, so the slots stay taken while the loop fills them.
    DVDHostHoldReads(true);
    std::vector<int> slots;
    for (int i = 0; i < 15; ++i) {
        int slot = asyncLoadBegin(fi, 0, 32, dest[i]);
        // Slots are handed out from 1 upwards, which leaves 0 free to mean that no read was
        // started.
        ASSERT_EQ(slot, i + 1);
        slots.push_back(slot);
    }
    EXPECT_EQ(asyncLoadBegin(fi, 0, 32, dest[15]), 0);
    EXPECT_EQ(asyncLoadGetStatus(slots[0]), eAsyncLoadInProgress);
    DVDHostHoldReads(false);
    for (int slot : slots) {
        EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
        asyncLoadClose(slot);
    }
    EXPECT_EQ(asyncLoadBegin(fi, 0, 32, dest[15]), 1); // free again
}

TEST_F(AsyncDiscTest, ReadsThatCannotStartLeaveNoSlotInUse) {
    SFileInfo fi = info("small.bin");
    alignas(32) unsigned char dest[256];
    SFileInfo none = fi;
    none.physicalFile.entryNum = -1;
    EXPECT_EQ(asyncLoadBegin(none, 0, 32, dest), 0);
    // small.bin has 100 bytes, which round up to 128 in 32-byte units, so 256 is too long. The
    // next call starts before the file.
    EXPECT_EQ(asyncLoadBegin(fi, 0, 256, dest), 0); // past the file's rounded length
    EXPECT_EQ(asyncLoadBegin(fi, -32, 32, dest), 0);
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        EXPECT_EQ(loadList[i].status.load(), eAsyncLoadFree);
        // A refused read must not keep a temporary buffer either, or the slot would still refer to
        // it.
        EXPECT_EQ(loadList[i].readBuffer, nullptr);
    }
}

TEST_F(AsyncDiscTest, FailedAndCancelledReadsReportFailure) {
    SFileInfo fi = info("small.bin");
    alignas(32) unsigned char dest[32];
    DVDHostFailNextReads(1);
    int slot = asyncLoadBegin(fi, 0, 32, dest);
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFailed);
    asyncLoadClose(slot);
    for (int state : {DVD_STATE_CANCELED, DVD_STATE_MOTOR_STOPPED, DVD_STATE_IGNORED}) {
        DVDHostEndNextReadIn(state);
        slot = asyncLoadBegin(fi, 0, 32, dest);
        // Waiting for the drive to go idle makes sure the read has already ended in the injected
        // state before polling starts.
        DVDHostWaitIdle();
        EXPECT_EQ(waitForSlot(slot), eAsyncLoadFailed) << state;
        asyncLoadClose(slot);
    }
}

TEST_F(AsyncDiscTest, EjectedDiscShowsInsertDialogThenTheReadFinishes) {
    SFileInfo fi = info("data/file.bin");
    alignas(32) unsigned char dest[64];
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    int slot = asyncLoadBegin(fi, 0, 64, dest);
    ASSERT_GE(slot, 1);
    script.nextStates = {DVD_STATE_NO_DISK, DVD_STATE_END}; // a disc is back on the 2nd frame
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0], "insert the Velbin disc");
    // Each dialog opened must also be closed, however many frames it was shown for.
    EXPECT_EQ(script.begins, script.ends);
    EXPECT_GE(script.frames, 2);
    EXPECT_EQ(std::memcmp(dest, CTempDisc::pattern(3000).data(), 64), 0);
    // Equal times are accepted, since the scripted dialog may open and close within one clock
    // step.
    EXPECT_LE(gLastWiiDVDDialogEntryTime, gLastWiiDVDDialogExitTime);
    asyncLoadClose(slot);
}

TEST_F(AsyncDiscTest, WrongDiscReopensAndRestartsTheRead) {
    SFileInfo fi = info("data/file.bin", 7);
    alignas(32) unsigned char dest[40];
    DVDHostSetDriveStatus(DVD_STATE_WRONG_DISK);
    int slot = asyncLoadBegin(fi, 1, 40, dest);
    ASSERT_GE(slot, 1);
    // Wrong disc, then no disc, then the right one.
    script.nextStates = {DVD_STATE_NO_DISK, DVD_STATE_END};
    EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished);
    // Going from the wrong disc to no disc shows a second text, so one read gives two. The second
    // is the one compared.
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[1], "insert the Velbin disc");
    // The record offset 7 and the read offset 1 give byte 8. The restarted read has to apply both
    // again.
    EXPECT_EQ(std::memcmp(dest, CTempDisc::pattern(3000).data() + 8, 40), 0);
    asyncLoadClose(slot);
}

TEST_F(AsyncDiscTest, PausingStatesPollWithoutADialog) {
    SFileInfo fi = info("small.bin");
    alignas(32) unsigned char dest[32];
    for (int state : {DVD_STATE_COVER_OPEN, DVD_STATE_COVER_CLOSED, DVD_STATE_PAUSING}) {
        DVDHostSetDriveStatus(state);
        int slot = asyncLoadBegin(fi, 0, 32, dest);
        // The drive holds the read: the poll keeps going until the state changes; change it
        // from another thread as the drive would.
        std::thread drive([] { DVDHostSetDriveStatus(DVD_STATE_END); });
        EXPECT_EQ(waitForSlot(slot), eAsyncLoadFinished) << state;
        // Joining here keeps this thread's state change from landing in the next round, where it
        // would undo the state just set.
        drive.join();
        asyncLoadClose(slot);
    }
    EXPECT_EQ(script.begins, 0);
}

TEST_F(AsyncDiscTest, RetryStateShowsTheReadErrorText) {
    EXPECT_FALSE(checkDVDStatusCode(DVD_STATE_COVER_OPEN));
    EXPECT_FALSE(checkDVDStatusCode(DVD_STATE_END));
    DVDHostSetDriveStatus(DVD_STATE_RETRY);
    script.nextStates = {DVD_STATE_END};
    CReportCapture capture;
    // The state is passed in directly with no read under way. The dialog closes on its first
    // frame, and the result is still false.
    EXPECT_FALSE(checkDVDStatusCode(DVD_STATE_RETRY));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0], "read error");
    EXPECT_NE(capture.text().find("No thread running, why try to end???"), std::string::npos);
}

TEST_F(AsyncDiscTest, FatalDriveStateEndsTheProgram) {
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkDVDStatusCode(DVD_STATE_FATAL_ERROR), ::testing::ExitedWithCode(1), "fatal");
}

// ---- Blocking read ---------------------------------------------------------------------------

TEST_F(AsyncDiscTest, BlockingReadHandsBackExactlyTheLengthAsked) {
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("small.bin", &file));
    // 100 bytes rounded up to 32-byte units are 128, so the buffer has room for a whole aligned
    // read. The last 4 bytes wanted lie beyond the 96 that full units cover.
    alignas(32) unsigned char buf[128];
    std::memset(buf, 0xee, sizeof(buf));
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 100, 0), 100);
    EXPECT_EQ(bytesRead.load(), 100);
    EXPECT_EQ(std::memcmp(buf, CTempDisc::pattern(100, 3).data(), 100), 0); // the tail is there too
    EXPECT_EQ(buf[100], 0xee);                                              // and nothing past it
    DVDClose(&file);
}

TEST_F(AsyncDiscTest, BlockingReadFailuresReturnMinusOne) {
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("small.bin", &file));
    alignas(32) unsigned char buf[128];
    DVDHostFailNextReads(1);
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), -1);
    EXPECT_EQ(bytesRead.load(), -1);
    // A read that ends cancelled never reaches the end state: no waiting for ever.
    DVDHostEndNextReadIn(DVD_STATE_CANCELED);
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), -1);
    DVDHostEndNextReadIn(DVD_STATE_MOTOR_STOPPED);
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), -1);
    // The same open file must be readable again after three failures in a row.
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), 64);
    DVDClose(&file);
}

TEST_F(AsyncDiscTest, BlockingReadWaitsOutAMissingDiscBeforeReading) {
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("small.bin", &file));
    alignas(32) unsigned char buf[64];
    DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
    script.nextStates = {DVD_STATE_END};
    // The dialog runs before the read starts; the read then goes through.
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), 64);
    EXPECT_EQ(script.begins, 1);
    DVDClose(&file);
}

TEST_F(AsyncDiscTest, DiscLostDuringABlockingReadFailsTheRead) {
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("small.bin", &file));
    alignas(32) unsigned char buf[64];
    script.nextStates = {DVD_STATE_END};
    // The hold keeps the read queued, so it cannot finish before the other thread takes the disc
    // away.
    DVDHostHoldReads(true);
    // The drive loses the disc once the read is queued.
    std::thread drive([] {
        // The loss has to wait until the drive is busy. Taken away earlier, the disc would be
        // waited for before the read starts, and the read would then succeed.
        while (DVDGetDriveStatus() != DVD_STATE_BUSY) {
            std::this_thread::yield();
        }
        // The state changes before the hold is released; the other way round the read could
        // complete first.
        DVDHostSetDriveStatus(DVD_STATE_NO_DISK);
        DVDHostHoldReads(false);
    });
    // Unlike a slot read, which finishes once the disc is back, the blocking read returns -1 and
    // the caller has to ask again.
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), -1);
    drive.join();
    DVDHostSetDriveStatus(DVD_STATE_END);
    EXPECT_EQ(errorCheckDVDRead(&file, buf, 64, 0), 64);
    DVDClose(&file);
}

} // namespace
