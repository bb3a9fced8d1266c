// The audio DMA on the clock: a queued buffer plays for its length at 32 kHz, its samples reach
// the WAV output when it ends, the callback queues the next, and without one the DMA stops.
#include "platform/ax/ai.h"
#include "platform/os/os.h"
#include "platform/settings/settings.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSamples = 240; // 7.5 ms at 32 kHz
const OSTime kBufferTicks = (OSTime(kSamples) * OS_TIMER_CLOCK + 31999) / 32000;

int16_t theBuffers[2][2 * kSamples];
int theNext = 0;
int theCalls = 0;

// Queues the other buffer, the way the movie player's callback does, each filled with the next
// values of a running count.
void refill() {
    ++theCalls;
    theNext ^= 1;
    AIInitDMA(theBuffers[theNext], sizeof theBuffers[0]);
}

void fill(int16_t* buffer, int first) {
    for (int i = 0; i < kSamples; ++i) {
        buffer[2 * i] = int16_t(first + i);
        buffer[2 * i + 1] = int16_t(-(first + i));
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    }
    return v;
}

class AIDMATest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        mOut = makeScratchDirectory("wav_") + "/out.wav";
        PlatformOverrideSetting("audio-out", mOut.c_str());
        theNext = 0;
        theCalls = 0;
    }
    void TearDown() override {
        AIStopDMA();
        AIRegisterDMACallback(nullptr);
        AIHostCloseOutput();
        PlatformOverrideSetting("audio-out", nullptr);
    }
    std::string mOut;
};

TEST_F(AIDMATest, BuffersPlayForTheirLengthAndReachTheFileInOrder) {
    fill(theBuffers[0], 1);
    fill(theBuffers[1], 1000);
    AIRegisterDMACallback(refill);
    AIInitDMA(theBuffers[0], sizeof theBuffers[0]);
    AIStartDMA();
    uint64_t before = AIHostSamplesPlayed();

    OSAdvanceVirtualTime(kBufferTicks - 1);
    AIHostPoll();
    EXPECT_EQ(theCalls, 0) << "a buffer ended before its length";
    OSAdvanceVirtualTime(1);
    AIHostPoll();
    EXPECT_EQ(theCalls, 1);
    // Two more buffers' time at once: both end, in order.
    OSAdvanceVirtualTime(2 * kBufferTicks);
    AIHostPoll();
    EXPECT_EQ(theCalls, 3);
    EXPECT_EQ(AIHostSamplesPlayed() - before, uint64_t(3 * kSamples));

    AIHostCloseOutput();
    std::string wav = readFile(mOut);
    ASSERT_EQ(wav.size(), 44u + 3u * kSamples * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(get32(wav, 24), 32000u);
    EXPECT_EQ(get32(wav, 40), 3u * kSamples * 4u);
    std::vector<int16_t> pcm((wav.size() - 44) / 2);
    std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
    // Buffer 0, then 1 (queued by the first callback), then 0 again.
    int firsts[3] = {1, 1000, 1};
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < kSamples; i += 60) {
            EXPECT_EQ(pcm[size_t(2 * (b * kSamples + i))], firsts[b] + i) << "buffer " << b;
            EXPECT_EQ(pcm[size_t(2 * (b * kSamples + i) + 1)], -(firsts[b] + i)) << "buffer " << b;
        }
    }
}

TEST_F(AIDMATest, ABufferIsTakenWhenItStartsNotWhenItEnds) {
    fill(theBuffers[0], 5);
    AIRegisterDMACallback(refill);
    AIInitDMA(theBuffers[0], sizeof theBuffers[0]);
    AIStartDMA();
    // Changed while it plays: the DMA already has the samples.
    fill(theBuffers[0], 700);
    OSAdvanceVirtualTime(kBufferTicks);
    AIHostPoll();
    AIHostCloseOutput();
    std::string wav = readFile(mOut);
    ASSERT_GE(wav.size(), 48u);
    int16_t first;
    std::memcpy(&first, wav.data() + 44, 2);
    EXPECT_EQ(first, 5);
}

TEST_F(AIDMATest, WithoutACallbackTheDMAStopsAtTheEndOfItsBuffer) {
    fill(theBuffers[0], 1);
    AIInitDMA(theBuffers[0], sizeof theBuffers[0]);
    AIStartDMA();
    EXPECT_TRUE(AIIsDMARunning());
    OSAdvanceVirtualTime(10 * kBufferTicks);
    AIHostPoll();
    EXPECT_FALSE(AIIsDMARunning());
    AIHostCloseOutput();
    EXPECT_EQ(readFile(mOut).size(), 44u + kSamples * 4u);
}

TEST_F(AIDMATest, NothingStartsWithoutAQueuedBufferAndNoFileWithoutTheSetting) {
    AIInitDMA(nullptr, 960);
    AIStartDMA();
    EXPECT_FALSE(AIIsDMARunning());

    PlatformOverrideSetting("audio-out", nullptr);
    fill(theBuffers[0], 1);
    AIRegisterDMACallback(refill);
    AIInitDMA(theBuffers[0], sizeof theBuffers[0]);
    AIStartDMA();
    OSAdvanceVirtualTime(kBufferTicks);
    AIHostPoll();
    EXPECT_EQ(theCalls, 1);
    EXPECT_TRUE(readFile(mOut).empty());
}

} // namespace
