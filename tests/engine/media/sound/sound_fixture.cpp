// The sound tests' common set-up (see sound_fixture.h).
#include "tests/engine/media/sound/sound_fixture.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_memory.h"
#include "platform/ax/ai.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "tests/support/wav_measures.h"
#include "tools/content/sample_writer.h"

// Puts the sound code on a virtual clock, a scratch disc and a scratch WAV file, all in place
// before startSound runs. startSound, stopSound and step are virtual, so a derived fixture can
// swap what runs while SetUp, TearDown and runFrames keep their order. TearDown stops the sound
// first, then resets the shared state and drops the disc last.
void SoundFixture::SetUp() {
    OSSetVirtualTime(true);
    mDisc = std::make_unique<CTempDisc>();
    mWav = makeScratchDirectory("sound_") + "/out.wav";
    PlatformOverrideSetting("audio-out", mWav.c_str());
    startSound();
}

void SoundFixture::startSound() {
    // A failure returns before the cache is started, and as a fatal failure during SetUp it keeps
    // the test body from running.
    ASSERT_TRUE(wiiSoundDevice.init());
    gSampleCache->init();
}

void SoundFixture::stopSound() {
    gSampleCache->kill();
    wiiSoundDevice.kill();
}

void SoundFixture::step(float dt) {
    wiiSoundDevice.process(dt);
}

void SoundFixture::TearDown() {
    stopSound();
    CWiiSoundDevice::lastRemoteChannels = 0;
    AIHostCloseOutput();
    PlatformOverrideSetting("audio-out", nullptr);
    PlatformWPADResetSpeakers();
    PlatformInputClear();
    gShouldNotHitTheDisk = false;
    mDisc.reset();
}

int SoundFixture::cacheTone(const char* name, const std::vector<int16_t>& pcm, bool loop) {
    SSampleFileOptions options;
    options.loop = loop;
    std::string chunk = sampleChunkBytes(pcm, options);
    CInStreamMemory stream(chunk.data(), int(chunk.size()));
    return gSampleCache->cache(stream, name, eSampleCacheControl_Static, mError, mErrors);
}

CWiiVoice* SoundFixture::voiceFor(int slot, const float* speakerVolumes) {
    CSample& sample = gSampleCache->mSamples[slot];
    CWiiVoice* voice = static_cast<CWiiVoice*>(wiiSoundDevice.allocateVoice(sample.mBuffer, false, false));
    if (voice) {
        // Without given volumes only the fifth entry sounds, at full level.
        const float mainOnly[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        voice->setSpeakerVolumes(speakerVolumes ? speakerVolumes : mainOnly, 5);
        // Looping follows the sample's own header, so the voice matches the loop option given to
        // cacheTone.
        bool loop = sample.mFormat.mHeader[12] != 0;
        voice->setLoopMode(loop);
    }
    return voice;
}

void SoundFixture::runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        // The clock moves before the step, so the step sees the new time; 60 frames make about one
        // second.
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        step(1.0f / 60.0f);
    }
}

std::vector<int16_t> SoundFixture::output(int channel) {
    // Closing comes first so that the WAV is complete when read.
    AIHostCloseOutput();
    SWavData wav = readWav(mWav);
    EXPECT_TRUE(wav.ok);
    return channelOf(wav.samples, 2, channel);
}
