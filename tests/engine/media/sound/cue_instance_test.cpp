// Cue instances: which sample plays, random volume and pitch, the instance volume and its
// clamp, fades, key-off with its release, the crossfade into the next sound, 3D positions,
// speaker routing, demand samples, and failed plays that leave nothing behind.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/wii_sound_device.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"
#include "tests/support/report_capture.h"

#include <cmath>

namespace {

class CueInstanceTest : public SoundEngineFixture {
  protected:
    void SetUp() override {
        SoundEngineFixture::SetUp();
        mSavedSeed = gRandomNumber;
        gRandomNumber = 12345;
    }
    void TearDown() override {
        gRandomNumber = mSavedSeed;
        SoundEngineFixture::TearDown();
    }
    static CWiiVoice* voice(CSoundCueInstance* instance, int slot) {
        return static_cast<CWiiVoice*>(instance->mVoices[slot].mVoice);
    }
    static int allocatedVoices() {
        int n = 0;
        for (const CWiiVoice& v : CWiiSoundDevice::voices) {
            n += v.mStateFlags != 0 ? 1 : 0;
        }
        return n;
    }
    unsigned mSavedSeed = 0;
};

// The next draws of the engine generator, as the instance makes them.
float nextUnit(unsigned& seed) {
    seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return float(int(seed)) * (1.0f / 2147483648.0f);
}

TEST_F(CueInstanceTest, SamplesNeverRepeatTwiceRunningAndAFilterChooses) {
    for (const char* name : {"s1", "s2", "s3", "only"}) {
        addTone(name);
    }
    SSoundDefinitionDesc desc;
    desc.cues = {cue("three", {"s1", "s2", "s3"}), cue("single", {"only"})};
    ASSERT_TRUE(start(desc));
    HSound three = cached("three");
    HSound single = cached("single");
    int last = -1;
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 30; ++i) {
        HSoundInstance h = three.start(nullptr, nullptr, 0, false);
        ASSERT_TRUE(h);
        const int chosen = h.dereference()->mVoices[0].mSampleIndex;
        EXPECT_NE(chosen, last) << i;
        ++seen[chosen];
        last = chosen;
        h.stop(true);
    }
    EXPECT_GT(seen[0] * seen[1] * seen[2], 0) << "every sample plays";
    for (int i = 0; i < 5; ++i) {
        HSoundInstance h = three.start(nullptr, "S2", 0, false);
        EXPECT_EQ(h.dereference()->mVoices[0].mSampleIndex, 1);
        h.stop(true);
        h = single.start(nullptr, nullptr, 0, false);
        EXPECT_EQ(h.dereference()->mVoices[0].mSampleIndex, 0);
        h.stop(true);
    }
    CReportCapture report;
    EXPECT_FALSE(three.start(nullptr, "nothing", 0, false));
    EXPECT_NE(report.text().find("Can not select sample from sound '0' for cue 'three'"), std::string::npos);
}

// The volume is drawn before the pitch, one generator step each: the volume factor in
// (1 - range, 1], the pitch factor between 2^-octaves and 2^octaves.
TEST_F(CueInstanceTest, RandomVolumeAndPitchAreDrawnInOrder) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("random", {"t"})};
    desc.cues[0].randomVolume = 0.5f;
    desc.cues[0].randomPitch = 1.0f;
    ASSERT_TRUE(start(desc));
    HSound random = cached("random");
    unsigned seed = gRandomNumber;
    const float volume = 1.0f - nextUnit(seed) * 0.5f;
    const float pitch = 0.5f + 1.5f * nextUnit(seed);
    HSoundInstance h = random.start(nullptr, nullptr, 0, false);
    CSoundCueInstance* instance = h.dereference();
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->mRandomVolume, volume);
    EXPECT_FLOAT_EQ(instance->mRandomPitch, pitch);
    EXPECT_EQ(voice(instance, 0)->mPitchArt.cents >> 16, int(1200.0f * std::log10(pitch) / std::log10(2.0f)));
}

// V = priority level x channel (mix x user) x random x cue volume x instance volume; the
// instance volume is kept in [0, 4].
TEST_F(CueInstanceTest, TheInstanceVolumeMultipliesItsFactorsAndIsClamped) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("v", {"t"})};
    desc.cues[0].volume = 0.8f;
    ASSERT_TRUE(start(desc));
    HSound v = cached("v");
    gSound->setChannelVolume(0, 0.5f);
    HSoundInstance h = v.start(nullptr, nullptr, 0, false);
    h.setVolume(0.5f);
    EXPECT_EQ(voice(h.dereference(), 0)->mVolumeArt.attenuation >> 16, int(100.0f * std::log10(0.2f)));
    for (auto [set, stored] : {std::pair{10.0f, 4.0f}, {-1.0f, 0.0f}, {2.5f, 2.5f}}) {
        h.setVolume(set);
        EXPECT_EQ(h.dereference()->mVolume, stored) << set;
    }
    gSound->setChannelVolume(0, 1.0f);
}

// A fade-out of one second lowers the volume linearly and frees the slot about a second later;
// without a fade-out the stop is at once.
TEST_F(CueInstanceTest, AFadeOutFreesTheSlotAfterItsTime) {
    addTone("loop", 32000, true);
    SSoundDefinitionDesc desc;
    desc.cues = {cue("fading", {}), cue("abrupt", {})};
    desc.cues[0].sounds = {soundOfSamples({"loop"}, true)};
    desc.cues[0].fadeOut = 1.0f;
    desc.cues[1].sounds = {soundOfSamples({"loop"}, true)};
    ASSERT_TRUE(start(desc));
    HSound fading = cached("fading");
    HSound abrupt = cached("abrupt");
    HSoundInstance h = abrupt.start(nullptr, nullptr, 0, false);
    h.stop(false);
    EXPECT_FALSE(h);

    h = fading.start(nullptr, nullptr, 0, false);
    runFrames(10);
    h.stop(false);
    EXPECT_TRUE(h.dereference()->mFlags & kCueInstanceFadingOut);
    h.stop(false); // a running fade-out goes on
    runFrames(30);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.dereference()->mVolume, 0.5f, 0.02f);
    runFrames(29);
    ASSERT_TRUE(h) << "still fading after 59 frames";
    EXPECT_LT(h.dereference()->mVolume, 0.05f);
    runFrames(3);
    EXPECT_FALSE(h);
    EXPECT_EQ(allocatedVoices(), 0);
}

// Key-off on a three-sound cue fades what plays over at most half a second and starts the
// release (the last sound) fading in alike; a one-sound cue just stops.
TEST_F(CueInstanceTest, KeyOffFadesOutAndStartsTheRelease) {
    addTone("long", 64000);
    addTone("mid");
    addTone("rel", 16000);
    SSoundDefinitionDesc desc;
    desc.cues = {cue("three", {}), cue("one", {"mid"})};
    desc.cues[0].sounds = {soundOfSamples({"long"}), soundOfSamples({"mid"}), soundOfSamples({"rel"})};
    ASSERT_TRUE(start(desc));
    HSound three = cached("three");
    HSound one = cached("one");

    HSoundInstance h = three.start(nullptr, nullptr, 0, false);
    runFrames(2);
    h.keyOff();
    CSoundCueInstance* instance = h.dereference();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->mFlags & kCueInstanceKeyedOff);
    EXPECT_EQ(instance->mVoices[0].mFadeTime, 0.5f);
    EXPECT_EQ(instance->mVoices[0].mFadeOutTime, 0.0f);
    ASSERT_TRUE(instance->mVoices[2].occupied());
    EXPECT_EQ(instance->mVoices[2].mFadeTime, 0.5f);
    EXPECT_EQ(instance->mVoices[2].mFadeInTime, 0.0f);
    EXPECT_FALSE(instance->mVoices[1].occupied());
    h.keyOff(); // keyed off already: nothing
    EXPECT_EQ(instance->mVoices[0].mFadeOutTime, 0.0f);
    runFrames(33);
    EXPECT_FALSE(instance->mVoices[0].occupied()) << "faded out";
    EXPECT_EQ(instance->mVoices[2].mLevel, 1.0f);

    // While the release plays there is no new release.
    h.stop(true);
    h = three.start(nullptr, nullptr, 0, false);
    ASSERT_TRUE(h.dereference()->playSample(2));
    CReportCapture report;
    h.keyOff();
    EXPECT_EQ(report.text().find("already active"), std::string::npos) << report.text();

    HSoundInstance o = one.start(nullptr, nullptr, 0, false);
    o.keyOff();
    EXPECT_FALSE(o) << "no fade-out: the stop is at once";
}

// The crossfade to the next sound starts in the frame whose play time passes the crossfade
// point, once, and both sounds fade over the rest of the first sample.
TEST_F(CueInstanceTest, TheCrossfadeStartsInTheFramePassingItsPoint) {
    addTone("ten", 320000);
    addTone("next", 96000);
    SSoundDefinitionDesc desc;
    SSoundNodeDesc first = soundOfSamples({"ten"});
    first.crossfade = true;
    first.crossfadeTime = 8.0f;
    desc.cues = {cue("cross", {})};
    desc.cues[0].sounds = {first, soundOfSamples({"next"})};
    ASSERT_TRUE(start(desc));
    HSound cross = cached("cross");
    HSoundInstance h = cross.start(nullptr, nullptr, 0, false);
    CSoundCueInstance* instance = h.dereference();
    CReportCapture report;
    int frame = 0;
    while (!instance->mVoices[1].occupied() && frame < 600) {
        runFrames(1);
        ++frame;
    }
    ASSERT_TRUE(instance->mVoices[1].occupied());
    const float at = float(instance->mVoices[0].mPlaybackPosition) / 32000.0f;
    EXPECT_LT(at, 8.0f);
    EXPECT_GE(at, 8.0f - 1.0f / 60.0f - 14.0f / 32000.0f) << "the next frame passes 8 s";
    // Both fades began in that frame, and its curve step took them one frame in.
    EXPECT_FLOAT_EQ(instance->mVoices[0].mFadeTime, 2.0f);
    EXPECT_FLOAT_EQ(instance->mVoices[0].mFadeOutTime, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(instance->mVoices[1].mFadeTime, 2.0f);
    EXPECT_FLOAT_EQ(instance->mVoices[1].mFadeInTime, 1.0f / 60.0f);
    runFrames(60);
    EXPECT_NEAR(instance->mVoices[0].mLevel, 0.5f, 0.02f);
    EXPECT_NEAR(instance->mVoices[1].mLevel, 0.5f, 0.02f);
    EXPECT_EQ(report.text().find("Can not play"), std::string::npos) << "it starts once";
}

TEST_F(CueInstanceTest, OnlyA3DInstanceTakesPositions) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("flat", {"t"}), cue("placed", {"t"})};
    desc.cues[1].spatial = true;
    desc.cues[1].minDist = 1.0f;
    desc.cues[1].maxDist = 100.0f;
    ASSERT_TRUE(start(desc));
    HSound flat = cached("flat");
    HSound placed = cached("placed");
    CSoundCueInstance* f = flat.start(nullptr, nullptr, 0, false).dereference();
    const CVector where(3.0f, 4.0f, 5.0f);
    EXPECT_FALSE(f->setPosition(where));
    EXPECT_FALSE(f->setPosition(&where));
    EXPECT_EQ(f->mPosition, CVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(f->mTrackedPosition, nullptr);

    HSoundInstance p = placed.start(where, nullptr, nullptr, 0);
    EXPECT_EQ(voice(p.dereference(), 0)->mPosition, where);
    EXPECT_EQ(voice(p.dereference(), 0)->mMaxDist, 100.0f);
    CVector moving(1.0f, 0.0f, 0.0f);
    HSoundInstance t = placed.start(&moving, nullptr, nullptr, 0);
    moving = CVector(7.0f, 0.0f, 0.0f);
    runFrames(1);
    EXPECT_EQ(voice(t.dereference(), 0)->mPosition, moving) << "a followed position is read each frame";
}

// A 3D instance is heard where it stands from the listener: the listener-space direction's
// heading pans it with the constant-power law and its distance attenuates it, on the main
// output's two channels. Each case plays a loop for a while; the channels are measured after
// the first frames' ramps.
TEST_F(CueInstanceTest, A3DInstanceIsPannedByItsHeadingFromTheListenerAndAttenuatedByItsDistance) {
    addTone("t", 3200, true);
    SSoundDefinitionDesc desc;
    desc.cues = {cue("placed", {"t"})};
    desc.cues[0].spatial = true;
    desc.cues[0].minDist = 1.0f;
    desc.cues[0].maxDist = 100.0f;
    desc.cues[0].sounds = {soundOfSamples({"t"}, true)};
    ASSERT_TRUE(start(desc));
    HSound placed = cached("placed");
    const float kRight = 1.5707964f;
    struct SCase {
        const char* what;
        float listenerHeading;
        CVector at;
        float heading; // of the source seen from the listener
    } cases[] = {
        {"to the right", 0.0f, CVector(20.0f, 0.0f, 0.0f), kRight},
        {"to the left", 0.0f, CVector(-20.0f, 0.0f, 0.0f), -kRight},
        {"ahead", 0.0f, CVector(0.0f, 0.0f, 20.0f), 0.0f},
        {"ahead and right", 0.0f, CVector(20.0f, 0.0f, 20.0f), kRight / 2.0f},
        {"far to the left, above", 0.0f, CVector(-60.0f, 30.0f, 0.0f), -kRight},
        {"ahead of a listener facing +x", kRight, CVector(20.0f, 0.0f, 0.0f), 0.0f},
        {"left of a listener facing +x", kRight, CVector(0.0f, 0.0f, 20.0f), -kRight},
    };
    constexpr int kFrames = 20, kSettle = 4;
    const CVector origin(0.0f, 0.0f, 0.0f);
    for (const SCase& c : cases) {
        const CEulerAngles facing(0.0f, c.listenerHeading, 0.0f);
        gSound->setListener(&origin, nullptr, &facing, 0);
        HSoundInstance h = placed.start(c.at, nullptr, nullptr, 0);
        ASSERT_TRUE(h) << c.what;
        runFrames(kFrames);
        h.stop(true);
        runFrames(2);
    }
    const std::vector<int16_t> left = output(0), right = output(1);
    const double frame = 32000.0 / 60.0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        // The mixer's laws: pan = (sin h + 1)/2 × 127, θ = pan/127 × π/2 (left cos θ, right sin θ);
        // the distance term t² (t from the cue's 1 to 100) attenuates by 1/(1 + t²/0.0625) in
        // whole tenths of a dB; +6 dB is the instance volume 1.0; the tone's RMS is 8000/√2.
        const double pan = std::lround((std::sin(double(c.heading)) + 1.0) * 0.5 * 127.0);
        const double theta = pan / 127.0 * M_PI / 2.0;
        const double t = (std::sqrt(double(c.at.lengthSq())) - 1.0) / 99.0;
        const double tenths = std::lround(200.0 * std::log10(1.0 / (1.0 + t * t / 0.0625)));
        const double level = 8000.0 / std::sqrt(2.0) * std::pow(10.0, 0.3) * std::pow(10.0, tenths / 200.0);
        const size_t from = size_t((double(i) * (kFrames + 2) + kSettle) * frame);
        const size_t to = size_t((double(i) * (kFrames + 2) + kFrames) * frame);
        ASSERT_LE(to, left.size());
        const std::vector<int16_t> l(left.begin() + from, left.begin() + to),
            r(right.begin() + from, right.begin() + to);
        EXPECT_NEAR(measureRms(l), level * std::cos(theta), level * 0.03 + 20.0) << c.what << ": left";
        EXPECT_NEAR(measureRms(r), level * std::sin(theta), level * 0.03 + 20.0) << c.what << ": right";
    }
}

// The voice starts at the instance volume; the 0.8 build started it at a new voice's full volume
// and set the instance's only after the start, which a paused instance skips.
TEST_F(CueInstanceTest, AVoiceStartsAtTheInstanceVolumeInTheReleaseOnly) {
    addTone("a");
    addTone("b");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("two", {})};
    desc.cues[0].sounds = {soundOfSamples({"a"}), soundOfSamples({"b"})};
    ASSERT_TRUE(start(desc));
    HSoundInstance h = cached("two").start(nullptr, nullptr, 0, false);
    CSoundCueInstance* instance = h.dereference();
    ASSERT_NE(instance, nullptr);
    h.setVolume(0.25f);
    const int quiet = int(100.0f * std::log10(0.25f));
    ASSERT_EQ(voice(instance, 0)->mVolumeArt.attenuation >> 16, quiet);
    struct SRow {
        ERevision revision;
        int startedAt; // the second voice's attenuation while the instance is paused
    } const rows[] = {{ERevision::Release, quiet}, {ERevision::Interim, quiet}, {ERevision::Early, kVoiceFullVolume}};
    for (const SRow& row : rows) {
        if (row.revision != gBuildRevision) {
            continue;
        }
        ASSERT_TRUE(instance->pause(true));
        ASSERT_TRUE(instance->playSample(1));
        EXPECT_EQ(voice(instance, 1)->mVolumeArt.attenuation >> 16, row.startedAt);
    }
    HSoundInstance running = cached("two").start(nullptr, nullptr, 0, false);
    running.setVolume(0.25f);
    ASSERT_TRUE(running.dereference()->playSample(1));
    EXPECT_EQ(voice(running.dereference(), 1)->mVolumeArt.attenuation >> 16, quiet) << "the same playSample sets it";
}

// Controllers 1 to 4 hear the sound by their bits, the television unless "only".
TEST_F(CueInstanceTest, ControllerSpeakerBitsRouteTheVoice) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("c", {"t"})};
    ASSERT_TRUE(start(desc));
    HSound c = cached("c");
    struct {
        int bits;
        float volumes[5];
    } cases[] = {
        {0, {0, 0, 0, 0, 1}},
        {eControllerSpeaker_1 | eControllerSpeaker_Only, {1, 0, 0, 0, 0}},
        {eControllerSpeaker_2 | eControllerSpeaker_4, {0, 1, 0, 1, 1}},
    };
    for (const auto& k : cases) {
        HSoundInstance h = c.start(nullptr, nullptr, k.bits, false);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(voice(h.dereference(), 0)->mSpeakerVolumes[i], k.volumes[i]) << k.bits << " " << i;
        }
        h.stop(true);
    }
}

// A demand sample is loaded the first time it plays; its voice starts once the data is in.
TEST_F(CueInstanceTest, ADemandSampleStartsWhenItsDataHasCome) {
    addTone("demand", 16000);
    SSoundDefinitionDesc desc;
    desc.cues = {cue("d", {})};
    desc.cues[0].sounds = {soundOfSamples({"demand"}, false, eSampleCacheControl_Demand)};
    ASSERT_TRUE(start(desc));
    HSound d = cached("d");
    HSoundInstance h = d.start(nullptr, nullptr, 0, false);
    ASSERT_TRUE(h);
    EXPECT_TRUE(voice(h.dereference(), 0)->getState() & kVoiceStartPending);
    runFrames(2);
    EXPECT_TRUE(voice(h.dereference(), 0)->getState() & kVoiceStarted);
    runFrames(40);
    EXPECT_FALSE(h) << "a one-shot ends and the instance with it";
    std::vector<int16_t> left = trimSilence(output(0));
    EXPECT_NEAR(measureFrequency(left, 32000), 1000.0, 5.0);
    EXPECT_NEAR(double(left.size()), 16000.0, 2.0 * 96);
}

// A demand sample from a package chunk finds its data on the disc only when it plays: a file
// too short for it, or none, fails the play with a message, and nothing is left waiting.
TEST_F(CueInstanceTest, ADemandSampleWhoseFileLacksItsDataDoesNotPlay) {
    SSoundDefinitionDesc desc;
    desc.cues = {cue("d", {})};
    desc.cues[0].sounds = {soundOfSamples({"demand"}, false, eSampleCacheControl_Demand)};
    const std::string whole = sampleFileBytes(sineTone(1000.0, 8000.0, 16000));
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "a short file" : "no file");
        ASSERT_TRUE(start(desc));
        if (present) {
            mDisc->add("sound/demand.smp", whole.substr(0, whole.size() / 2));
            mDisc->mount();
        }
        const std::string chunk = sampleChunkBytes(sineTone(1000.0, 8000.0, 16000));
        CInStreamMemory stream(chunk.data(), int(chunk.size()));
        String refusal;
        CSoundEngine::packageHandler_dsmp(int(chunk.size()), "demand", stream, refusal);
        HSound d = cached("d");
        CReportCapture capture;
        HSoundInstance h = d.start(nullptr, nullptr, 0, false);
        runFrames(4);
        EXPECT_FALSE(h);
        EXPECT_EQ(allocatedVoices(), 0);
        EXPECT_NE(capture.text().find("Can not begin demand streaming sample 'demand.smp', its data is not in file "
                                      "'sound\\demand.smp'"),
                  std::string::npos)
            << capture.text();
        d.release();
        gSound->kill();
    }
}

// A streamed one-shot shorter than a buffer plays its data once: the ring of one buffer ends
// where the data does, and the stream closes with the voice.
TEST_F(CueInstanceTest, AOneBufferStreamPlaysItsDataOnce) {
    addTone("brief", 35000); // 20,000 bytes
    SSoundDefinitionDesc desc;
    desc.cues = {cue("s", {})};
    desc.cues[0].sounds = {soundOfSamples({"brief"}, false, eSampleCacheControl_Stream)};
    ASSERT_TRUE(start(desc));
    HSound s = cached("s");
    HSoundInstance h = s.start(nullptr, nullptr, 0, false);
    ASSERT_TRUE(h);
    runFrames(150);
    EXPECT_FALSE(h);
    const std::vector<int16_t> left = trimSilence(output(0));
    EXPECT_NEAR(double(left.size()), 35000.0, 2.0 * 96) << "once, not the ring round again";
    EXPECT_NEAR(measureFrequency(left, 32000), 1000.0, 5.0);
}

// A play that fails gives back what it obtained; a sound index past the voice slots is refused.
TEST_F(CueInstanceTest, FailedPlaysLeaveNothingBehind) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("bad", {"t"}), cue("three", {}), cue("uncached", {"t"})};
    desc.cues[0].spatial = true;
    desc.cues[0].minDist = 5.0f;
    desc.cues[0].maxDist = 5.0f; // the voice refuses these distances
    desc.cues[1].sounds = {soundOfSamples({"t"}), soundOfSamples({"t"}), soundOfSamples({"t"})};
    ASSERT_TRUE(start(desc));
    HSound bad = cached("bad");
    HSound three = cached("three");
    CReportCapture report;
    EXPECT_FALSE(bad.start(nullptr, nullptr, 0, false));
    EXPECT_NE(report.text().find("Can not play sample 't.smp' for cue 'bad', could not set voice min/max dist"),
              std::string::npos)
        << report.text();
    EXPECT_EQ(allocatedVoices(), 0);
    HSoundInstance h = three.start(nullptr, nullptr, 0, false);
    EXPECT_FALSE(h.dereference()->playSample(3));
    EXPECT_NE(report.text().find("Can not play sound '3' for cue 'three', sound index out of bounds"),
              std::string::npos);
    HSound uncached;
    ASSERT_TRUE(uncached.find("uncached"));
    EXPECT_FALSE(uncached.start(nullptr, nullptr, 0, false));
    EXPECT_NE(report.text().find("Can not play sample 't' for cue 'uncached', sample is not cached"),
              std::string::npos);
}

} // namespace
