// The console sound device, its sample buffers and voices: what buffers accept, the pools'
// limits, loads, listeners, the voices' volume, pitch, distances, routing and spatialisation,
// and a cached sample heard at its frequency on the main output.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/string_heap.h"
#include "engine/media/sound/sound_engine.h"
#include "platform/dvd/dvd.h"
#include "tests/engine/media/sound/sound_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/wav_measures.h"
#include "tools/content/sample_writer.h"

#include <cmath>
#include <cstring>

namespace {

// With no arguments this is a format the device accepts: mono DSP ADPCM, four bits a sample, 32000
// Hz. Tests of refusals change just the rate or the type, so one wrong field is the reason for the
// refusal. reset() goes first so that it can't undo the fields set below it.
CSampleFormat adpcmFormat(int rate = 32000, int type = kSampleFormatDSPADPCM) {
    CSampleFormat f;
    f.reset();
    f.mType = type;
    f.mChannels = 1;
    f.mBitsPerSample = 4;
    f.mSampleRate = rate;
    return f;
}

// The helpers split an asynchronous load in two so that a test can act while the read is still
// under way. beginDataLoad starts the asynchronous file system, and a test that uses it ends with
// gAsyncLoadManager->kill() and then killAsyncIO().
class SoundDeviceTest : public SoundFixture {
  protected:
    // The disc's 4096-byte "sound/data.bin" and a buffer for it; its asynchronous load begun.
    CWiiSampleBuffer* beginDataLoad(SFileInfo& file, SSampleAsyncLoadInfo& info) {
        mDisc->add("sound/data.bin", CTempDisc::pattern(4096));
        mDisc->mount();
        initAsyncIO();
        CSampleFormat f = adpcmFormat();
        auto* buffer = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, 4096, false));
        // ASSERT macros need a function that returns void, so a failed allocation is passed on as
        // null and the caller asserts on it.
        if (!buffer) {
            return nullptr;
        }
        // The load is given pointers to the caller's file and info, not to locals of this helper,
        // because it goes on after the return. Both callers keep them in scope until finishLoad is
        // done.
        file.setName("sound", "data.bin");
        EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 4096, 0, &info), eSampleLoad_Started);
        return buffer;
    }
    // The load manager's turns until the buffer is loaded.
    static void finishLoad(CWiiSampleBuffer* buffer) {
        // The limit of 100 turns makes a load that gets stuck fail the expectation below instead
        // of hanging the run. The state is compared whole, so a loading bit left beside the loaded
        // one would fail as well.
        for (int i = 0; i < 100 && buffer->getState() != kSampleBufferLoaded; ++i) {
            gAsyncLoadManager->process();
            DVDHostWaitIdle();
        }
        EXPECT_EQ(buffer->getState(), kSampleBufferLoaded);
    }
};

TEST_F(SoundDeviceTest, BuffersTakeOnlyDspAdpcmAt32kHzOfSomeLength) {
    // Each row breaks one rule, and its own message must come before the general one about
    // hardware resources is checked. The last row asks for 32 bytes more than the heap holds:
    // 4194304 + 32 = 4194336.
    struct {
        int rate;
        int type;
        int size;
        const char* message;
    } cases[] = {
        {22050, kSampleFormatDSPADPCM, 64, "All samples must be converted to 32000 hz\n"},
        {32000, 5, 64, "Unsupported audio data format\n"},
        {32000, kSampleFormatDSPADPCM, 0, "Can not allocate a zero length buffer\n"},
        {32000, kSampleFormatDSPADPCM, kSampleHeapSize + 32, "Could not allocate 4194336 bytes from sample heap\n"},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps the messages of an earlier row from satisfying this
        // one.
        CReportCapture capture;
        CSampleFormat f = adpcmFormat(c.rate, c.type);
        EXPECT_EQ(wiiSoundDevice.allocateSample(&f, c.size, false), nullptr);
        EXPECT_NE(capture.text().find(c.message), std::string::npos) << capture.text();
        EXPECT_NE(capture.text().find("Could not allocate sample, error acquiring hardware resources\n"),
                  std::string::npos);
    }
}

TEST_F(SoundDeviceTest, The257thBufferFindsNoSlotWhileTheHeapHasRoom) {
    CSampleFormat f = adpcmFormat();
    // Buffers of 32 bytes use up the slots long before the heap of 4194304 bytes, so the refusal
    // below can't come from a lack of memory.
    for (int i = 0; i < kMaxSamples; ++i) {
        ASSERT_NE(wiiSoundDevice.allocateSample(&f, 32, false), nullptr) << i;
    }
    CReportCapture capture;
    EXPECT_EQ(wiiSoundDevice.allocateSample(&f, 32, false), nullptr);
    EXPECT_NE(capture.text().find("Could not allocate sample, no free slots\n"), std::string::npos);
    int used = 0, size = 0;
    // Null is passed for the figures not wanted here. Usage of exactly kMaxSamples * 32 shows that
    // the refused call kept no heap memory.
    wiiSoundDevice.getMemoryUsage(nullptr, nullptr, &used, &size, nullptr, nullptr);
    EXPECT_EQ(used, kMaxSamples * 32);
    EXPECT_EQ(size, kSampleHeapSize);
}

TEST_F(SoundDeviceTest, ASecondAsynchronousLoadIsRefusedAndTheFirstRunsOn) {
    SFileInfo file;
    SSampleAsyncLoadInfo info;
    CWiiSampleBuffer* buffer = beginDataLoad(file, info);
    ASSERT_NE(buffer, nullptr);
    {
        CReportCapture capture;
        // The arguments are the ones that succeeded a moment ago, so the load in progress is what
        // causes the refusal. The checks that follow show that it neither clears the loading bit
        // nor spoils the first load's data.
        EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 4096, 0, &info), eSampleLoad_Failed);
        EXPECT_NE(capture.text().find("asynchronous read already in progress"), std::string::npos);
    }
    EXPECT_EQ(buffer->getState() & kSampleBufferLoading, kSampleBufferLoading);
    finishLoad(buffer);
    EXPECT_EQ(std::memcmp(buffer->mData, CTempDisc::pattern(4096).data(), 4096), 0);
    gAsyncLoadManager->kill();
    killAsyncIO();
}

// A buffer given back keeps nothing of its last load: its request's file name would hold a fast
// string for as long as the slot stays unused, one for each slot a level's streams went through.
TEST_F(SoundDeviceTest, ABufferGivenBackKeepsNothingOfItsLastLoad) {
    String::initFastHeap();
    // The baseline is taken before any name is set, so the comparison at the end counts the
    // strings of both the file and the request.
    const int freeStrings = getFastStringHeap().mFreeBytes;
    CWiiSampleBuffer* buffer = nullptr;
    {
        SFileInfo file; // its name is a fast string too
        SSampleAsyncLoadInfo info;
        buffer = beginDataLoad(file, info);
        ASSERT_NE(buffer, nullptr);
        finishLoad(buffer);
    }
    // The block above has ended, so the file's own name is already back in the heap. Bytes still
    // missing after this call would belong to the request kept in the buffer's slot. The slot
    // belongs to the device, which is why the buffer can still be looked at after its release.
    wiiSoundDevice.releaseSample(buffer);
    EXPECT_TRUE(buffer->mRequest.mFileName.isEmpty());
    EXPECT_EQ(buffer->mRequest.mBuffer, nullptr);
    EXPECT_EQ(getFastStringHeap().mFreeBytes, freeStrings);
    gAsyncLoadManager->kill();
    killAsyncIO();
}

TEST_F(SoundDeviceTest, ASynchronousLoadWhileTheDiskIsForbiddenFailsWithoutReading) {
    mDisc->add("sound/data.bin", CTempDisc::pattern(256));
    mDisc->mount();
    CSampleFormat f = adpcmFormat();
    auto* buffer = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, 256, false));
    // The fill differs from the file's contents, so a read that went ahead despite the ban would
    // show in the first byte.
    std::memset(buffer->mData, 0xAB, 256);
    SFileInfo file;
    file.setName("sound", "data.bin");
    // The file is looked up before the ban begins, which leaves the read itself as the thing to be
    // refused.
    ASSERT_TRUE(getFileInfo(&file));
    gShouldNotHitTheDisk = true;
    CReportCapture capture;
    // A null load info asks for a synchronous load, which answers Loaded at once where an
    // asynchronous one answers Started. A refusal must leave the state at 0, so that the same call
    // can succeed later.
    EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 256, 0, nullptr), eSampleLoad_Failed);
    gShouldNotHitTheDisk = false;
    EXPECT_NE(capture.text().find("synchronous disk access not currently allowed"), std::string::npos);
    EXPECT_EQ(buffer->mData[0], 0xAB);
    EXPECT_EQ(buffer->getState(), 0u);
    // Allowed again, the same call reads.
    EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 256, 0, nullptr), eSampleLoad_Loaded);
    EXPECT_EQ(buffer->mData[1], 1);
}

TEST_F(SoundDeviceTest, LoadsThatWouldLandOutsideTheBufferAreRefused) {
    mDisc->add("sound/data.bin", CTempDisc::pattern(512));
    mDisc->mount();
    CSampleFormat f = adpcmFormat();
    auto* buffer = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, 256, false));
    SFileInfo file;
    file.setName("sound", "data.bin");
    ASSERT_TRUE(getFileInfo(&file));
    SSampleAsyncLoadInfo info;
    CReportCapture capture;
    // The file has 512 bytes, enough for each request, so the 256-byte buffer is what sets the
    // limit. Here 256 bytes placed at 32 would end at 288; the next two calls ask for 512.
    // Together they cover the asynchronous, the synchronous and the stream path, and a request id
    // of 0 shows that no read was issued.
    EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 256, 32, &info), eSampleLoad_Failed);
    EXPECT_EQ(buffer->beginSampleLoad(&file, 0, 512, 0, nullptr), eSampleLoad_Failed);
    EXPECT_EQ(buffer->mRequestId, 0);
    std::string chunk = CTempDisc::pattern(512);
    CInStreamMemory stream(chunk.data(), int(chunk.size()));
    EXPECT_EQ(buffer->beginSampleLoad(stream, 512), eSampleLoad_Failed);
    EXPECT_NE(capture.text().find("do not fit the buffer"), std::string::npos);
}

TEST(NibbleAddressDeathTest, MemoryWhoseDoubledAddressDoesNotFitStops) {
    // A byte holds two nibbles, so the address doubles: 0x30000010 becomes 0x60000020. Doubling
    // 0x90000000 gives 0x120000000, which needs 33 bits, and the call must stop rather than return
    // a truncated address.
    EXPECT_EQ(nibbleAddress(reinterpret_cast<void*>(uintptr_t(0x30000010))), 0x60000020u);
    EXPECT_DEATH(nibbleAddress(reinterpret_cast<void*>(uintptr_t(0x90000000))), "has no nibble address");
}

TEST_F(SoundDeviceTest, ListenerCountsUpToEight) {
    wiiSoundDevice.setListenerCount(3);
    EXPECT_EQ(wiiSoundDevice.mListenerCount, 3);
    for (int i = 0; i < kMaxListeners; ++i) {
        EXPECT_EQ(wiiSoundDevice.mListeners[i].mEnabled, i < 3) << i;
    }
    // A count above kMaxListeners is ignored, not clamped: the 3 set before stays.
    wiiSoundDevice.setListenerCount(9);
    EXPECT_EQ(wiiSoundDevice.mListenerCount, 3);
    CMatrix turned;
    turned.identity();
    // A new matrix alone is enough to raise the changed flag. process() clears it even when no
    // time has passed.
    wiiSoundDevice.setListener(nullptr, nullptr, &turned, 1);
    EXPECT_TRUE(wiiSoundDevice.mListenerChanged);
    wiiSoundDevice.process(0.0f);
    EXPECT_FALSE(wiiSoundDevice.mListenerChanged);
}

TEST_F(SoundDeviceTest, ThePlayingRingOfAOneBufferStreamIsThatBuffer) {
    CSampleFormat f = adpcmFormat();
    auto* one = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, kStreamingBufferSize, true));
    auto* two = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, 2 * kStreamingBufferSize, true));
    uint32_t start, end;
    // An index of -1 asks for the whole ring, here one buffer of two nibbles a byte.
    one->getNibbles(&start, &end, false, -1);
    EXPECT_EQ(end - start, 2u * kStreamingBufferSize) << "no nibble past the buffer's own";
    EXPECT_EQ(start, nibbleAddress(one->mData));
    // With true the start skips two nibbles, the header byte that opens an ADPCM frame, and the
    // end is the ring's last nibble: two buffers of 2 * kStreamingBufferSize nibbles each, less
    // one. An index of 1 below starts at the second buffer instead, one buffer's nibbles further
    // on.
    two->getNibbles(&start, &end, true, -1);
    EXPECT_EQ(start, nibbleAddress(two->mData) + 2);
    EXPECT_EQ(end, nibbleAddress(two->mData) + 4u * kStreamingBufferSize - 1);
    two->getNibbles(&start, &end, true, 1);
    EXPECT_EQ(start, nibbleAddress(two->mData) + 2u * kStreamingBufferSize + 2);
}

TEST_F(SoundDeviceTest, VolumeAndPitchBecomeDecibelsAndCents) {
    int slot = cacheTone("tone", sineTone(1000.0, 8000.0, 3200));
    CWiiVoice* voice = voiceFor(slot);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->mVolumeArt.attenuation >> 16, kVoiceFullVolume) << "a new voice is at setVolume(1.0)";
    // The attenuation is 16.16 fixed point in tenths of a decibel. Below 1.0 the values follow 10
    // * log10(volume): 0.1 gives -10 dB, or -100, and 0.5 about -3 dB, or -30. From 1.0 up the
    // result stays at +6 dB, and zero or less gives the floor of -90.4 dB.
    struct {
        float volume;
        int tenths;
    } volumes[] = {{0.1f, -100}, {1.0f, 60}, {2.0f, 60}, {0.5f, -30}, {0.0f, -904}, {-1.0f, -904}};
    for (const auto& v : volumes) {
        voice->setVolume(v.volume);
        EXPECT_EQ(voice->mVolumeArt.attenuation >> 16, v.tenths) << v.volume;
    }
    // Cents are 1200 * log2(frequency), also in 16.16, so 4.0 is two octaves or 2400. The range
    // ends at six octaves either way: 0.01 and 100.0 would give about -7973 and 7973 and are held
    // at -7200 and 7200.
    struct {
        float frequency;
        int cents;
    } pitches[] = {{4.0f, 2400}, {2.0f, 1200}, {1.0f, 0}, {0.01f, -7200}, {100.0f, 7200}};
    for (const auto& p : pitches) {
        voice->setFrequency(p.frequency);
        EXPECT_EQ(voice->mPitchArt.cents >> 16, p.cents) << p.frequency;
    }
}

TEST_F(SoundDeviceTest, InconsistentDistancesAreRefusedAndTheOldOnesKept) {
    int slot = cacheTone("tone", sineTone(1000.0, 8000.0, 3200));
    CWiiVoice* voice = voiceFor(slot);
    // The minimum may not be negative and the maximum must lie above it. The distance falloff is
    // scaled by maximum minus minimum, which would be zero for 5 and 5. A refused pair changes
    // neither value.
    EXPECT_FALSE(voice->setMinMaxDist(-1.0f, 5.0f));
    EXPECT_FALSE(voice->setMinMaxDist(5.0f, 5.0f));
    EXPECT_EQ(voice->mMinDist, 10.0f);
    EXPECT_EQ(voice->mMaxDist, 100.0f);
    EXPECT_TRUE(voice->setMinMaxDist(1.0f, 5.0f));
    EXPECT_EQ(voice->mMaxDist, 5.0f);
}

TEST_F(SoundDeviceTest, AVoiceWithNoSpeakerVolumePlaysNowhereAudible) {
    int slot = cacheTone("tone", sineTone(1000.0, 12000.0, 3200));
    const float none[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    CWiiVoice* voice = voiceFor(slot, none);
    ASSERT_TRUE(voice->start());
    EXPECT_EQ(voice->mModeFlags & (kVoiceModeRemoteMask | kVoiceModeMain), 0u);
    bool faderInChain = false;
    // The fader's attenuation has an effect just when it is linked into the sound's articulator
    // list, so the list is walked as well as the value checked.
    for (AXART_ART* a = voice->mSound.articulators; a; a = a->next) {
        faderInChain |= a == &voice->mFaderArt.art;
    }
    EXPECT_TRUE(faderInChain);
    EXPECT_EQ(voice->mFaderArt.attenuation >> 16, -904);
    // The tone lasts 3200 / 32000 = 0.1 s and ten frames about 0.17 s, so a voice that has not
    // stopped by then is looping.
    runFrames(10);
    EXPECT_EQ(voice->getState() & kVoiceStopped, 0u) << "it plays, silently";
    EXPECT_EQ(measureRms(output(0)), 0.0);
    EXPECT_EQ(measureRms(output(1)), 0.0);
}

TEST_F(SoundDeviceTest, ACachedSampleIsHeardAtItsFrequencyAndAOneShotStops) {
    int slot = cacheTone("tone", sineTone(1000.0, 12000.0, 6400), false);
    CWiiVoice* voice = voiceFor(slot);
    ASSERT_TRUE(voice->start());
    EXPECT_EQ(voice->getState() & kVoiceStarted, kVoiceStarted);
    runFrames(30); // half a second: the 0.2 s sample ends on the way
    EXPECT_EQ(voice->getState() & kVoiceStopped, kVoiceStopped);
    // Trimming the silence before and after the tone makes the vector's size the length that was
    // played. The tolerance of 192 samples is two audio frames of 96.
    std::vector<int16_t> left = trimSilence(output(0));
    EXPECT_NEAR(measureFrequency(left, 32000), 1000.0, 5.0);
    EXPECT_NEAR(double(left.size()), 6400.0, 2.0 * 96);
    // At setVolume(1.0) (+6 dB) and the centre's -3 dB: 12000 × 1.995 × 0.707 at the peak.
    EXPECT_NEAR(measureRms(left), 12000.0 * 1.995 * 0.7071 / std::sqrt(2.0), 300.0);
    wiiSoundDevice.releaseVoice(voice);
    EXPECT_EQ(voice->getState(), 0u);
}

TEST_F(SoundDeviceTest, AStreamVoiceWaitsForItsBufferToStart) {
    CSampleFormat f = adpcmFormat();
    auto* buffer = static_cast<CWiiSampleBuffer*>(wiiSoundDevice.allocateSample(&f, kStreamingBufferSize, true));
    CWiiVoice* voice = static_cast<CWiiVoice*>(wiiSoundDevice.allocateVoice(buffer, true, false));
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->getStreamMode());
    EXPECT_EQ(buffer->mVoice, voice);
    // start() returns true although the ring has no data yet: the request is accepted and kept as
    // pending. The state bits, not the result, tell whether the voice is running.
    EXPECT_TRUE(voice->start());
    EXPECT_EQ(voice->getState() & (kVoiceStartPending | kVoiceStarted), kVoiceStartPending);
    // The first byte of an ADPCM frame holds its predictor and scale. The decoder needs that byte
    // again when the ring loops to its start, so submitting the buffer must copy it into the
    // voice's loop data.
    buffer->mData[0] = 0x37;
    voice->submitSampleBuffer(buffer->mData, buffer->mSize, false, nullptr, nullptr);
    EXPECT_EQ(voice->mAdpcmLoop.loop_pred_scale, 0x37) << "the ring's loop takes its first frame's scale";
    EXPECT_TRUE(voice->start());
    EXPECT_EQ(voice->getState() & (kVoiceStartPending | kVoiceStarted), kVoiceStarted);
}

TEST_F(SoundDeviceTest, SpatialisationAveragesTheListenersInRange) {
    int slot = cacheTone("tone", sineTone(1000.0, 8000.0, 3200));
    CWiiVoice* voice = voiceFor(slot);
    voice->setSpatialMode(true);
    wiiSoundDevice.setListenerCount(3);
    // The voice keeps its default distances of 10 and 100. From (10, 0, 0) the third listener is
    // 490 away, beyond the maximum, so it must not pull the average.
    const CVector positions[3] = {CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 20.0f), CVector(500.0f, 0.0f, 0.0f)};
    for (int i = 0; i < 3; ++i) {
        wiiSoundDevice.setListener(&positions[i], nullptr, nullptr, i);
    }
    voice->setPosition(CVector(10.0f, 0.0f, 0.0f));
    voice->spatialize();
    // (10, 0, 0) and (10, 0, -20) average to (10, 0, -10); the third listener is out of range.
    EXPECT_NEAR(voice->m3DArt.hAngle, std::atan2(10.0f, -10.0f), 1e-5);
    // The averaged offset (10, 0, -10) is about 14.14 long, so t is 4.14 / 90, or 0.046, and its
    // square about 0.0021. The angle above is atan2(x, z), here 135 degrees.
    float t = (std::sqrt(200.0f) - 10.0f) / 90.0f;
    EXPECT_NEAR(voice->m3DArt.dist, t * t, 1e-6);
    EXPECT_EQ(voice->m3DArt.update, 1u);

    voice->setPosition(CVector(1.0f, 0.0f, 10.5f)); // within 10 of both near listeners' average
    voice->spatialize();
    // The offsets (1, 0, 10.5) and (1, 0, -9.5) average to (1, 0, 0.5), about 1.1 long and inside
    // the minimum of 10. The distance then becomes a small floor value, not zero.
    EXPECT_NEAR(voice->m3DArt.dist, 0.0001f, 1e-9);

    // The one listener left is still at the origin, 200 from the voice, so none is in range: the
    // distance goes to its full 1.0 and the angle to 0.
    wiiSoundDevice.setListenerCount(1);
    voice->setPosition(CVector(0.0f, 0.0f, 200.0f));
    voice->spatialize();
    EXPECT_EQ(voice->m3DArt.dist, 1.0f);
    EXPECT_EQ(voice->m3DArt.hAngle, 0.0f);
}

TEST_F(SoundDeviceTest, TheImmediateStopKillsTheDevice) {
    int slot = cacheTone("tone", sineTone(1000.0, 8000.0, 3200));
    CWiiVoice* voice = voiceFor(slot);
    voice->start();
    killSoundImmediately();
    EXPECT_FALSE(AXIsInit());
    EXPECT_EQ(voice->getState(), 0u);
    EXPECT_EQ(CWiiSoundDevice::sampleHeapPtr, nullptr);
    gSampleCache->kill(); // its buffers are gone with the device
    // The device comes back before the cache that allocates from it, so the fixture's teardown
    // finds both initialised as in the other tests.
    ASSERT_TRUE(wiiSoundDevice.init());
    gSampleCache->init();
}

} // namespace
