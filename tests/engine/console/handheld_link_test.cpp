// The handheld link: start-up announces the group id and takes the library's memory through
// the engine's allocator, the exchange step runs every second call, its results and the
// length of what the peer delivered decide what is copied.
#include "engine/console/handheld_link.h"
#include "platform/mp/mp.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class HandheldLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MPTestSetStepResult(0);
        MPTestSetDelivered(1, nullptr, 0);
        initWiiDsComm();
    }
    void TearDown() override {
        killWiiDsComm();
        MPTestSetStepResult(0);
        MPTestSetDelivered(1, nullptr, 0);
    }
};

TEST(HandheldLinkLife, StartAnnouncesTheGroupAndStopLogs) {
    CReportCapture capture;
    initWiiDsComm();
    EXPECT_TRUE(MPIsStarted());
    killWiiDsComm();
    EXPECT_FALSE(MPIsStarted());
    const std::string& text = capture.text();
    size_t started = text.find("MP: handheld link started\n");
    size_t ggid = text.find("GGID 8389395\n");
    size_t stopped = text.find("MP: handheld link stopped\n");
    ASSERT_NE(started, std::string::npos) << text;
    ASSERT_NE(ggid, std::string::npos) << text;
    ASSERT_NE(stopped, std::string::npos) << text;
    EXPECT_LT(started, ggid);
    EXPECT_LT(ggid, stopped);
    // Started again after a stop: the library's memory was given back.
    initWiiDsComm();
    EXPECT_TRUE(MPIsStarted());
    killWiiDsComm();
}

TEST_F(HandheldLinkTest, TheLibraryHeapServesOneBlockAndStopsWhenItCannot) {
    // The library's own working memory already holds one of the two block records.
    EXPECT_EXIT(allocMPDSHeapMemory(0x20000), ::testing::ExitedWithCode(1), "Out of memory in MPDS heap!");
}

TEST_F(HandheldLinkTest, TheStepRunsOnEverySecondCallAndCopiesWhatNodeOneSent) {
    unsigned char peer[16];
    for (int i = 0; i < 16; ++i) {
        peer[i] = static_cast<unsigned char>(0xA0 + i);
    }
    MPTestSetDelivered(1, peer, 16);
    unsigned char send[16] = {};
    unsigned char received[17];
    std::memset(received, 0xEE, sizeof(received));
    EXPECT_EQ(processWiiDsComm(send, received), 1u);
    EXPECT_EQ(std::memcmp(received, peer, 16), 0);
    EXPECT_EQ(received[16], 0xEE); // 16 bytes, no more
    std::memset(received, 0, sizeof(received));
    EXPECT_EQ(processWiiDsComm(send, received), 0u); // the skipped call
    EXPECT_EQ(received[0], 0);
    EXPECT_EQ(processWiiDsComm(send, received), 1u);
}

TEST_F(HandheldLinkTest, AShortDeliveryIsNotCopied) {
    unsigned char peer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MPTestSetDelivered(1, peer, sizeof(peer));
    unsigned char send[16] = {};
    unsigned char received[16] = {};
    EXPECT_EQ(processWiiDsComm(send, received), 0u);
    for (unsigned char byte : received) {
        EXPECT_EQ(byte, 0);
    }
    MPTestSetDelivered(2, peer, sizeof(peer)); // another node only
    processWiiDsComm(send, received);
    EXPECT_EQ(processWiiDsComm(send, received), 0u);
}

TEST_F(HandheldLinkTest, StepResults) {
    unsigned char send[16] = {};
    unsigned char received[16] = {};
    MPTestSetStepResult(MPDS_RESULT_NOT_READY);
    EXPECT_EQ(processWiiDsComm(send, received), 0u);
    // Not ready leaves the step due: the next call steps again and fails.
    MPTestSetStepResult(-5);
    EXPECT_EXIT(processWiiDsComm(send, received), ::testing::ExitedWithCode(1), "MPDSTryStep failed: fffffffb");
}

} // namespace
