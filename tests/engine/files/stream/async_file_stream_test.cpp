// The read-ahead file stream over a scratch disc: which reads it issues and when, the bytes it
// hands out, seeks into held data, the poll slack repair and the fatal stops. Reads are held
// in the drive's queue while a test looks at them, then let through; completion is seen only
// through the stream's own poll.
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_file_stream.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBig = 100 * 1024;

// The disc reads in flight, as (offset, size) pairs.
std::vector<std::pair<int, int>> readsInFlight() {
    std::vector<std::pair<int, int>> reads;
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        if (loadList[i].status != eAsyncLoadFree) {
            reads.emplace_back(loadList[i].offset, loadList[i].size);
        }
    }
    return reads;
}

using Reads = std::vector<std::pair<int, int>>;

class AsyncFileStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        disc.add("data/big.bin", CTempDisc::pattern(kBig));
        disc.add("data/small.bin", CTempDisc::pattern(1000, 7));
        disc.mount();
        initAsyncIO();
    }
    void TearDown() override {
        stream.close();
        killAsyncIO();
    }
    static SFileInfo info(const char* name) {
        SFileInfo fi;
        fi.setName(nullptr, name);
        EXPECT_TRUE(getFileInfo(&fi));
        return fi;
    }
    // Lets the held reads through and waits for the drive to finish them; the stream only
    // learns of it at its next poll.
    static void release() {
        DVDHostHoldReads(false);
        DVDHostWaitIdle();
        DVDHostHoldReads(true);
    }

    int byteAt(int i) const { return static_cast<unsigned char>(big[size_t(i)]); }

    CTempDisc disc;
    CInStreamFileAsync stream;
    const std::string big = CTempDisc::pattern(kBig);
};

TEST_F(AsyncFileStreamTest, ReadsAheadHalfABufferAtATime) {
    DVDHostHoldReads(true);
    stream.open(info("data\\big.bin"), 65536, nullptr, 0);
    EXPECT_EQ(readsInFlight(), Reads{});

    // The first peek asks for the first half and has nothing yet.
    EXPECT_EQ(stream.peek(), -1);
    EXPECT_EQ(readsInFlight(), (Reads{{0, 32768}}));
    stream.poll();
    EXPECT_EQ(stream.peek(), -1);
    release();
    stream.poll();
    EXPECT_EQ(stream.getLookAhead(), 32768);
    EXPECT_EQ(readsInFlight(), Reads{});

    // A full half ahead: nothing more until the reader takes a byte and the owner polls.
    stream.poll();
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(stream.getChar(), 0);
    EXPECT_EQ(readsInFlight(), Reads{});
    stream.poll();
    EXPECT_EQ(readsInFlight(), (Reads{{32768, 32768}}));
    release();
    stream.poll();
    EXPECT_EQ(stream.getLookAhead(), 65535);

    // Reaching 32 KB exactly leaves a full half ahead; passing it refills the first half.
    std::string got(size_t(kBig), '\0');
    got[0] = char(0);
    EXPECT_EQ(stream.read(&got[1], 32767), 32767);
    stream.poll();
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(stream.read(&got[32768], 1), 1);
    EXPECT_EQ(readsInFlight(), Reads{});
    stream.poll();
    EXPECT_EQ(readsInFlight(), (Reads{{65536, 32768}}));

    // The reader outruns the data: a short count, then the rest after the read lands.
    EXPECT_EQ(stream.read(&got[32769], 40000), 32767);
    EXPECT_EQ(stream.tell(), 65536);
    release();
    stream.poll();
    EXPECT_EQ(stream.read(&got[65536], 1), 1);
    stream.poll();
    EXPECT_EQ(readsInFlight(), (Reads{{98304, 4096}})); // the last read is what is left
    EXPECT_EQ(stream.read(&got[65537], kBig), 32767);
    release();
    EXPECT_EQ(stream.read(&got[98304], kBig), 4096);
    EXPECT_EQ(stream.eof(), 1);
    EXPECT_EQ(stream.read(&got[0], 1), -1);
    EXPECT_EQ(stream.peek(), -1);
    EXPECT_TRUE(got == big);
    EXPECT_EQ(readsInFlight(), Reads{});
}

TEST_F(AsyncFileStreamTest, SmallFileIsOneReadOfItsSize) {
    DVDHostHoldReads(true);
    alignas(32) static unsigned char buffer[8192];
    stream.open(info("data\\small.bin"), sizeof(buffer), buffer, 100);
    EXPECT_EQ(stream.peek(), -1);
    EXPECT_EQ(readsInFlight(), (Reads{{0, 1000}}));
    release();
    std::string got(1000, '\0');
    EXPECT_EQ(stream.read(&got[0], 5000), 1000);
    EXPECT_TRUE(got == CTempDisc::pattern(1000, 7));
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(buffer[0], 7); // the caller's buffer was used
    EXPECT_EQ(stream.eof(), 1);
}

TEST_F(AsyncFileStreamTest, SeekBackIntoHeldDataNeedsNoRead) {
    DVDHostHoldReads(true);
    stream.open(info("data\\big.bin"), 65536, nullptr, 0);
    stream.peek();
    release();
    stream.poll();
    stream.getChar();
    stream.poll();
    release();
    stream.poll(); // both halves hold 0..64 KB now
    ASSERT_EQ(stream.seek(20000, 0), 1);
    EXPECT_EQ(stream.getChar(), byteAt(20000));
    EXPECT_EQ(stream.seek(100, 0), 1);
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(stream.getChar(), byteAt(100));
    EXPECT_EQ(stream.seek(-50, 1), 1);
    EXPECT_EQ(stream.getChar(), byteAt(51));
    EXPECT_EQ(readsInFlight(), Reads{});

    // A seek outside what is held refills from there; bad targets are refused.
    EXPECT_EQ(stream.seek(-10, 2), 1);
    EXPECT_EQ(stream.tell(), kBig - 10);
    EXPECT_EQ(readsInFlight(), (Reads{{kBig - 10, 10}}));
    EXPECT_EQ(stream.seek(1, 2), 0);
    EXPECT_EQ(stream.seek(-1, 0), 0);
    EXPECT_EQ(stream.seek(0, 3), 0);
    release();
    char tail[10];
    EXPECT_EQ(stream.read(tail, 10), 10);
    EXPECT_EQ(std::string(tail, 10), big.substr(size_t(kBig - 10)));
}

TEST_F(AsyncFileStreamTest, ReadsAskForMoreOnceThePollSlackIsUsedUp) {
    // Without slack, a read that finds less than a half ahead asks for the next one itself.
    DVDHostHoldReads(true);
    std::string got(4096, '\0');
    stream.open(info("data\\big.bin"), 65536, nullptr, 0);
    stream.peek();
    release();
    EXPECT_EQ(stream.read(&got[0], 10), 10);
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(stream.read(&got[10], 10), 10);
    EXPECT_EQ(readsInFlight(), (Reads{{32768, 32768}}));

    // A slack of 1000 lets the reader use 1000 bytes more of the half before a read asks.
    stream.open(info("data\\big.bin"), 65536, nullptr, 1000);
    stream.peek();
    release();
    EXPECT_EQ(stream.read(&got[0], 10), 10);
    EXPECT_EQ(stream.read(&got[10], 10), 10);
    EXPECT_EQ(stream.read(&got[20], 1000), 1000); // 31748 ahead afterwards
    EXPECT_EQ(readsInFlight(), Reads{});
    EXPECT_EQ(stream.read(&got[1020], 1), 1);
    EXPECT_EQ(readsInFlight(), (Reads{{32768, 32768}}));
    EXPECT_EQ(got.substr(0, 1021), big.substr(0, 1021));
}

TEST_F(AsyncFileStreamTest, PollSlackOfHalfTheBufferIsRepaired) {
    CReportCapture capture;
    stream.open(info("data\\small.bin"), 4096, nullptr, 2048);
    EXPECT_NE(capture.text().find("WARNING: Fixing Async File Read Poll Slack Size\n"), std::string::npos);
    capture.clear();
    stream.open(info("data\\small.bin"), 4096, nullptr, 2047);
    EXPECT_EQ(capture.text().find("Poll Slack"), std::string::npos);
}

TEST_F(AsyncFileStreamTest, ClosedStreamAndCloseWithAReadInFlight) {
    EXPECT_FALSE(stream.ok());
    EXPECT_EQ(stream.peek(), -2);
    EXPECT_EQ(stream.getChar(), -2);
    char c;
    EXPECT_EQ(stream.read(&c, 1), -2);
    EXPECT_EQ(stream.seek(0, 0), 0);
    EXPECT_EQ(stream.eof(), -1);
    EXPECT_EQ(stream.ungetChar('a'), 0);

    DVDHostHoldReads(true);
    stream.open(info("data\\big.bin"), 65536, nullptr, 0);
    EXPECT_TRUE(stream.ok());
    EXPECT_EQ(stream.eof(), 0);
    stream.peek();
    EXPECT_EQ(readsInFlight().size(), 1u);
    EXPECT_EQ(stream.close(), 1);
    EXPECT_EQ(readsInFlight(), Reads{}); // the slot went with the stream
    EXPECT_FALSE(stream.ok());
}

using AsyncFileStreamDeathTest = AsyncFileStreamTest;

TEST_F(AsyncFileStreamDeathTest, FatalStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            stream.open(info("data\\small.bin"), 4096, nullptr, 0);
            stream.getCharAt(3);
        },
        ::testing::ExitedWithCode(1), "CInStreamFileAsync does not support getCharAt");
    EXPECT_EXIT(stream.open(info("data\\small.bin"), 1, nullptr, 0), ::testing::ExitedWithCode(1),
                "CInStreamFileAsync - Bad buffer size 1");
    EXPECT_EXIT(
        {
            DVDHostFailNextReads(1);
            stream.open(info("data\\small.bin"), 4096, nullptr, 0);
            stream.peek();
            DVDHostWaitIdle();
            stream.poll();
        },
        ::testing::ExitedWithCode(1), "Error with async read request from 'data.small.bin' in 'data/small.bin'");
    EXPECT_EXIT(
        {
            SFileInfo fi = info("data\\small.bin");
            fi.physicalFile.entryNum = -1; // a file the drive does not know
            stream.open(fi, 4096, nullptr, 0);
            stream.peek();
        },
        ::testing::ExitedWithCode(1), "Error issuing async read request from 'data.small.bin' in 'data/small.bin'");
}

} // namespace
