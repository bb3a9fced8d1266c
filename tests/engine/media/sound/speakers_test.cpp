// The remote controllers' speakers: routing switches exactly the routed speakers on and off,
// pausing and resuming switch them with a first packet, and the packets carry the tone.
#include "platform/ax/ax.h"
#include "platform/ax/wenc.h"
#include "platform/pad/input.h"
#include "platform/pad/wpad.h"
#include "tests/engine/media/sound/sound_fixture.h"
#include "tests/support/wav_measures.h"
#include "tools/content/sample_writer.h"

namespace {

// Drives voices through the sound device with four connected remotes and reads back what reached
// each speaker: switch commands, enabled state and packets. A test caches a tone, starts a voice
// with a routing array whose entries 0 to 3 stand for remotes 0 to 3, then steps the device
// directly or through runFrames. Switching happens in that step, so the counts are read after it.
class SpeakerTest : public SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        char error[256];
        const char* script = "0 remote 0 connect\n0 remote 1 connect\n0 remote 2 connect\n0 remote 3 connect\n";
        ASSERT_TRUE(PlatformInputLoadText(script, "remotes", error, sizeof error)) << error;
    }
    static int ons(int remote) { return PlatformWPADSpeakerCommandCount(remote, WPAD_SPEAKER_ON); }
    static int offs(int remote) { return PlatformWPADSpeakerCommandCount(remote, WPAD_SPEAKER_OFF); }
};

TEST_F(SpeakerTest, AVoiceRoutedToTwoRemotesSwitchesOnExactlyThose) {
    int slot = cacheTone("tone", sineTone(500.0, 8000.0, 3200));
    const float zeroAndTwo[5] = {1.0f, 0.0f, 0.5f, 0.0f, 1.0f};
    CWiiVoice* voice = voiceFor(slot, zeroAndTwo);
    ASSERT_TRUE(voice->start());
    wiiSoundDevice.process(0.0f);
    // Remote n has bit 27 + n here: remotes 0 and 2 give bits 27 and 29.
    EXPECT_EQ(CWiiSoundDevice::lastRemoteChannels, (1u << 27) | (1u << 29));
    for (int n = 0; n < 4; ++n) {
        // The entry 0.5 switches remote 2 on just as 1.0 does remote 0; the zero entries leave
        // their speakers off.
        EXPECT_EQ(ons(n), (n == 0 || n == 2) ? 1 : 0) << n;
        EXPECT_EQ(WPADIsSpeakerEnabled(n), n == 0 || n == 2) << n;
    }
    EXPECT_EQ(PlatformWPADSpeakerCommandCount(0, WPAD_SPEAKER_PLAY), 1) << "the on callback starts playback";

    voice->stop();
    wiiSoundDevice.releaseVoice(voice);
    wiiSoundDevice.process(0.0f);
    EXPECT_EQ(offs(0), 1);
    EXPECT_EQ(offs(2), 1);
    EXPECT_EQ(offs(1) + offs(3), 0);
    EXPECT_FALSE(CWiiSoundDevice::speakerAlarmIsEnabled) << "the last routed voice went";
}

TEST_F(SpeakerTest, PauseSwitchesOffAtTheNextStepAndResumeOnWithAFirstPacket) {
    int slot = cacheTone("tone", sineTone(500.0, 8000.0, 3200));
    const float one[5] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    CWiiVoice* voice = voiceFor(slot, one);
    voice->start();
    // These frames use up the first-packet mark, so the 1 expected after the resume can only come
    // from switching on again.
    runFrames(3);
    EXPECT_GT(PlatformWPADSpeakerPacketCount(1), 0);
    EXPECT_EQ(CWiiSoundDevice::speakerInfo[1].firstPacket, 0u) << "the first packet went";

    voice->pause(true);
    EXPECT_EQ(offs(1), 0) << "not before the frame step";
    wiiSoundDevice.process(0.0f);
    EXPECT_EQ(offs(1), 1);
    EXPECT_FALSE(WPADIsSpeakerEnabled(1));

    voice->pause(false);
    wiiSoundDevice.process(0.0f);
    // Counts run over the whole test: one switch on from the start, one from the resume.
    EXPECT_EQ(ons(1), 2);
    EXPECT_EQ(CWiiSoundDevice::speakerInfo[1].firstPacket, 1u);
    EXPECT_TRUE(WPADCanSendStreamData(1));
}

TEST_F(SpeakerTest, TheDecodedPacketsOfARouted500HzToneMeasure500Hz) {
    int slot = cacheTone("tone", sineTone(500.0, 10000.0, 3200));
    const float three[5] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    CWiiVoice* voice = voiceFor(slot, three);
    voice->start();
    runFrames(30);
    int packets = PlatformWPADSpeakerPacketCount(3);
    // Half a second at 6 kHz is 75 packets; the alarm keeps pace with the remote output.
    EXPECT_NEAR(packets, 75, 2);
    EXPECT_EQ(PlatformWPADSpeakerPacketCount(0), 0);
    std::vector<int16_t> decoded(size_t(packets) * 40);
    WENCInfo state;
    for (int i = 0; i < packets; ++i) {
        // The decoder carries its state from packet to packet: the first call starts it and the
        // later ones continue, so packets must be decoded in sending order.
        WENCHostDecode(&state, i ? WENC_FLAG_CONT : WENC_FLAG_FIRST, PlatformWPADSpeakerPacket(3, i), 40,
                       &decoded[size_t(i) * 40]);
    }
    // Drops the first 200 samples, five packets, so the tone's start does not weigh on the
    // measurements.
    std::vector<int16_t> tone(decoded.begin() + 200, decoded.end());
    EXPECT_NEAR(measureFrequency(tone, 6000), 500.0, 3.0);
    EXPECT_GT(measureRms(tone), 5000.0);
}

TEST_F(SpeakerTest, APeriodWithFewerThanFortySamplesSendsAndConsumesNothing) {
    int slot = cacheTone("tone", sineTone(500.0, 8000.0, 3200));
    const float zero[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    voiceFor(slot, zero)->start();
    wiiSoundDevice.process(0.0f);
    // Drains what is left so the counts below start from zero.
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    AXHostRunFrame(nullptr); // 18 remote samples
    ASSERT_EQ(AXRmtGetSamplesLeft(), 18u);
    // Called directly, so the test decides when a period ends; 18 is below a packet's 40 and must
    // stay for the next period.
    CWiiSoundDevice::updateRemoteSpeakers(nullptr, nullptr);
    EXPECT_EQ(AXRmtGetSamplesLeft(), 18u);
    EXPECT_EQ(PlatformWPADSpeakerPacketCount(0), 0);
    AXHostRunFrame(nullptr);
    AXHostRunFrame(nullptr); // 54
    CWiiSoundDevice::updateRemoteSpeakers(nullptr, nullptr);
    // 54 - 40 = 14: one packet's samples are consumed and the rest wait.
    EXPECT_EQ(AXRmtGetSamplesLeft(), 14u);
    EXPECT_EQ(PlatformWPADSpeakerPacketCount(0), 1);
}

} // namespace
