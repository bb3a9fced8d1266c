// The sound engine: starts refused by a full table or a cue's limit (nothing cut), the slot a
// start takes, the priority mix with its fades, pause, stop, music, the listener and reverb,
// reloading, live tuning with its bounds, and the overlay and memory report.
#include "engine/files/stream/stream_memory.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <string>

namespace {

class SoundEngineTest : public SoundEngineFixture {
  protected:
    // Looping cues a, b and c (limits as given), music "m1" and "m2", on a looping tone.
    void startLoops(int limit = 8, float fadeOut = 0.0f) {
        addTone("loop", 32000, true);
        SSoundDefinitionDesc desc;
        for (const char* name : {"a", "b", "c", "m1", "m2"}) {
            SSoundCueDesc c = cue(name, {});
            c.limit = limit;
            c.fadeOut = fadeOut;
            c.sounds = {soundOfSamples({"loop"}, true)};
            desc.cues.push_back(c);
        }
        ASSERT_TRUE(start(desc));
    }
    // Fills all 256 slots with instances of a cue that outlives its voices (the device has 96):
    // starts in batches, letting each batch's short one-shots end.
    std::vector<HSoundInstance> fillTable() {
        addTone("blip", 1400);
        SSoundDefinitionDesc desc;
        desc.cues = {cue("quiet", {"blip"}, 300)};
        desc.cues[0].stopWhenSilent = false;
        EXPECT_TRUE(start(desc));
        mQuiet = cached("quiet");
        std::vector<HSoundInstance> started;
        while (started.size() < size_t(kMaxSoundInstances)) {
            for (int i = 0; i < 64 && started.size() < size_t(kMaxSoundInstances); ++i) {
                started.push_back(mQuiet.start(nullptr, nullptr, 0, false));
                EXPECT_TRUE(started.back());
            }
            runFrames(6);
        }
        return started;
    }
    static std::string textOf(const CDisplayList& list) {
        std::string all;
        for (int i = 0; i < list.numNodes2D; ++i) {
            const auto* prim = static_cast<const CDisplayListPrim_Text2D*>(list.nodes2D[i].userData);
            if (prim->mKind == CDisplayListPrim_Text2D::kKind) {
                all += std::string(prim->mText) + "|";
            }
        }
        return all;
    }
    HSound mQuiet;
    // Sends one live-tuning message of words; the status line.
    static std::string tune(std::vector<uint32_t> words) {
        gSound->receiveMessage(words.data(), int(words.size() * 4));
        return debugMessageStatus;
    }
    static uint32_t word(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }
};

TEST_F(SoundEngineTest, AFullTableRefusesTheNextStartAndCutsNothing) {
    const std::vector<HSoundInstance> started = fillTable();
    EXPECT_FALSE(mQuiet.start(nullptr, nullptr, 0, false));
    int handles[kMaxSoundInstances + 1];
    EXPECT_EQ(gSound->getActiveInstances(handles, kMaxSoundInstances + 1), kMaxSoundInstances);
    for (const HSoundInstance& h : started) {
        EXPECT_TRUE(h.isActive());
    }
    EXPECT_EQ(gSound->getActiveInstances(handles, 3), 3);
    EXPECT_EQ(uint32_t(handles[0]), gSound->instance(0).mHandle);
}

// At its limit a cue refuses a start; a keyed-off instance no longer counts while it fades.
TEST_F(SoundEngineTest, ACueAtItsLimitRefusesUntilOneIsKeyedOff) {
    startLoops(2, 1.0f);
    HSound a = cached("a");
    HSoundInstance first = a.start(nullptr, nullptr, 0, false);
    HSoundInstance second = a.start(nullptr, nullptr, 0, false);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(a.start(nullptr, nullptr, 0, false));
    HSound b = cached("b");
    EXPECT_TRUE(b.start(nullptr, nullptr, 0, false)) << "the limit is the cue's own";
    first.keyOff();
    ASSERT_TRUE(first) << "fading out";
    EXPECT_TRUE(a.start(nullptr, nullptr, 0, false));
    EXPECT_TRUE(first);
}

TEST_F(SoundEngineTest, AStartTakesTheLastFreeSlot) {
    const std::vector<HSoundInstance> started = fillTable();
    gSound->instance(10).stop(true);
    gSound->instance(200).stop(true);
    EXPECT_EQ(mQuiet.start(nullptr, nullptr, 0, false).mHandle & 0xFFF, 200u);
    EXPECT_EQ(mQuiet.start(nullptr, nullptr, 0, false).mHandle & 0xFFF, 10u);
}

// A priority's target is 1 minus the duck amount at the position of its effective rank (its
// rank less the inactive priorities before it); its level moves there at the fade time per 1.0.
TEST_F(SoundEngineTest, PrioritiesDuckByEffectiveRankAndFade) {
    addTone("loop", 32000, true);
    struct {
        float ducks[3];
        std::vector<int> live;
        float target2;
    } cases[] = {
        {{0.0f, 0.5f, 0.8f}, {2}, 1.0f},
        {{0.0f, 0.5f, 0.8f}, {0, 2}, 0.5f},
        {{0.0f, 0.3f, 0.6f}, {1, 2}, 0.7f},
    };
    for (const auto& c : cases) {
        SSoundDefinitionDesc desc;
        desc.priorityFadeTime = 0.5f;
        desc.priorities.clear();
        for (int p = 0; p < 3; ++p) {
            desc.priorities.push_back({p, "p" + std::to_string(p), c.ducks[p]});
            SSoundCueDesc q = cue("q" + std::to_string(p), {});
            q.priority = p;
            q.sounds = {soundOfSamples({"loop"}, true)};
            desc.cues.push_back(q);
        }
        ASSERT_TRUE(start(desc));
        std::vector<HSound> cues;
        for (int p : c.live) {
            cues.push_back(cached(("q" + std::to_string(p)).c_str()));
            ASSERT_TRUE(cues.back().start(nullptr, nullptr, 0, false));
        }
        gSound->process(0.0f);
        const CSoundPriority& p2 = gSound->mPriorities[2];
        EXPECT_FLOAT_EQ(p2.mTargetVolume, c.target2) << c.target2;
        const float from = 1.0f - c.ducks[2];
        EXPECT_FLOAT_EQ(p2.mFadeTime, std::fabs(c.target2 - from) * 0.5f);
        EXPECT_FLOAT_EQ(p2.mCurrentVolume, from);
        gSound->process(p2.mFadeTime / 2.0f);
        EXPECT_NEAR(p2.mCurrentVolume, (from + c.target2) / 2.0f, 1e-5f);
        gSound->process(p2.mFadeTime);
        EXPECT_FLOAT_EQ(p2.mCurrentVolume, c.target2);
        gSound->kill();
    }
    // Without a fade time a change of target applies in the same call.
    SSoundDefinitionDesc desc;
    desc.priorities = {{0, "p0", 0.0f}, {1, "p1", 0.5f}};
    desc.cues = {cue("q0", {})};
    desc.cues[0].sounds = {soundOfSamples({"loop"}, true)};
    ASSERT_TRUE(start(desc));
    HSound q0 = cached("q0");
    q0.start(nullptr, nullptr, 0, false);
    gSound->process(0.0f);
    EXPECT_FLOAT_EQ(gSound->mPriorities[1].mCurrentVolume, 0.5f);
    gSound->stop();
    gSound->process(0.0f);
    EXPECT_FLOAT_EQ(gSound->mPriorities[1].mCurrentVolume, 1.0f) << "effective rank 0 once p0 is quiet";
}

// A rank is valid at load, yet an effective rank can fall below the table: that priority
// keeps its target; an instance's priority outside the table ducks nothing and is not ducked.
TEST_F(SoundEngineTest, MixIndicesOutsideTheTableAreSkipped) {
    addTone("loop", 32000, true);
    SSoundDefinitionDesc desc;
    desc.priorities = {{1, "p0", 0.2f}, {0, "p1", 0.4f}};
    desc.cues = {cue("wild", {})};
    desc.cues[0].priority = 5;
    desc.cues[0].sounds = {soundOfSamples({"loop"}, true)};
    ASSERT_TRUE(start(desc));
    HSound wild = cached("wild");
    HSoundInstance h = wild.start(nullptr, nullptr, 0, false);
    gSound->process(0.0f); // p1: rank 0 less one inactive before it: -1
    EXPECT_EQ(gSound->mPriorities[1].mEffectiveRank, -1);
    EXPECT_FLOAT_EQ(gSound->mPriorities[1].mTargetVolume, 0.6f);
    EXPECT_FALSE(gSound->mPriorities[0].mActive);
    EXPECT_EQ(gSound->priorityFactor(5), 1.0f);
    EXPECT_EQ(gSound->channelFactor(-1), 0.0f);
}

// Pausing reaches the voices at once and only the instances that exist.
TEST_F(SoundEngineTest, PauseTouchesOnlyTheInstancesThatExist) {
    startLoops();
    HSound a = cached("a");
    HSoundInstance before = a.start(nullptr, nullptr, 0, false);
    runFrames(1);
    gSound->pause(true, true);
    EXPECT_TRUE(before.dereference()->mFlags & kCueInstancePaused);
    EXPECT_TRUE(before.dereference()->mVoices[0].mVoice->getState() & kVoicePaused);
    HSoundInstance after = a.start(nullptr, nullptr, 0, false);
    runFrames(1);
    EXPECT_FALSE(after.dereference()->mFlags & kCueInstancePaused);
    EXPECT_FALSE(after.dereference()->mVoices[0].mVoice->getState() & kVoicePaused);
    gSound->pause(false, true);
    EXPECT_FALSE(before.dereference()->mVoices[0].mVoice->getState() & kVoicePaused);
    EXPECT_FALSE(before.dereference()->mFlags & kCueInstancePaused);
}

TEST_F(SoundEngineTest, MusicPlaysOnForItsOwnNameAndFadesOutForAnother) {
    startLoops(8, 1.0f);
    gSound->setMusic("m1");
    HSoundInstance first = gSound->mMusicInstance;
    ASSERT_TRUE(first);
    gSound->setMusic("M1");
    EXPECT_EQ(gSound->mMusicInstance.mHandle, first.mHandle) << "the same music keeps playing";
    gSound->setMusic("m2");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.dereference()->mFlags & kCueInstanceFadingOut);
    HSoundInstance second = gSound->mMusicInstance;
    EXPECT_NE(second.mHandle, first.mHandle);
    EXPECT_STREQ(gSound->mMusic.dereference()->mName, "m2");

    gSound->stopMusic();
    EXPECT_TRUE(second.dereference()->mFlags & kCueInstanceFadingOut);
    runFrames(70);
    EXPECT_FALSE(second);
    gSound->startMusic();
    EXPECT_TRUE(gSound->mMusicInstance) << "the cue stays set and plays again";

    gSound->setMusic(nullptr);
    EXPECT_FALSE(gSound->mMusic) << "released";
    gSound->setAmbience("a");
    ASSERT_TRUE(gSound->mAmbienceInstance);
    gSound->stop();
    EXPECT_FALSE(gSound->mAmbience);
    int handles[4];
    EXPECT_EQ(gSound->getActiveInstances(handles, 4), 0) << "stop ends everything at once";
}

TEST_F(SoundEngineTest, ListenerAndReverbReachTheDevice) {
    startLoops();
    const CVector at(1.0f, 2.0f, 3.0f);
    const CEulerAngles turned(0.0f, 1.0f, 0.0f);
    gSound->setListener(&at, nullptr, &turned, 0);
    EXPECT_EQ(wiiSoundDevice.mListeners[0].mPosition, at);
    CMatrix expected;
    expected.genMatrix(turned);
    EXPECT_EQ(wiiSoundDevice.mListeners[0].mOrientation.getBodyZAxisInInertialSpace(),
              expected.getBodyZAxisInInertialSpace());
    gSound->setMasterReverb(eReverbType_Lobby);
    EXPECT_EQ(gSound->mReverbType, eReverbType_Lobby);
}

// With no name, start-up reads the file loaded last again; a reload asked by live tuning
// happens in the next frame step.
TEST_F(SoundEngineTest, AStartWithoutANameReloadsTheLastFile) {
    SSoundDefinitionDesc desc;
    desc.cues = {cue("one", {"x"})};
    ASSERT_TRUE(start(desc));
    desc.cues.push_back(cue("two", {"x"}));
    mDisc->add("sound/test.snb", soundDefinitionBytes(desc));
    mDisc->mount();
    ASSERT_TRUE(gSound->init(nullptr, false));
    EXPECT_EQ(gSoundCache->getCount(), 2);
    EXPECT_STREQ(gSound->mFileName, "sound\\test.snb");
    desc.cues.push_back(cue("three", {"x"}));
    mDisc->add("sound/test.snb", soundDefinitionBytes(desc));
    mDisc->mount();
    EXPECT_EQ(tune({1}), "ReloadSounds");
    EXPECT_TRUE(gSound->mReloadPending);
    gSound->process(0.0f);
    EXPECT_FALSE(gSound->mReloadPending);
    EXPECT_EQ(gSoundCache->getCount(), 3);
}

// Live tuning applies to the cue and its live instances; indices outside the tables are
// refused with a status instead of being used.
TEST_F(SoundEngineTest, LiveTuningAppliesAndBoundsItsIndices) {
    startLoops();
    HSound a = cached("a");
    HSoundInstance h = a.start(nullptr, nullptr, 0, false);
    const int cueA = a.mIndex;
    EXPECT_EQ(tune({7, uint32_t(cueA), word(0.25f)}), "[SetCueVolume] a: 0.25");
    EXPECT_EQ(a.dereference()->mVolume, 0.25f);
    EXPECT_EQ(h.dereference()->mCueVolume, 0.25f);
    EXPECT_EQ(tune({4, 2, word(0.5f)}), "[SetChannelMixVolume] Music: 0.50");
    EXPECT_EQ(tune({6, uint32_t(cueA), 2}), "[SetCueChannel] a: Music");
    EXPECT_EQ(h.dereference()->mChannel, 2);
    EXPECT_EQ(tune({15, uint32_t(cueA), word(2.0f), word(20.0f)}), "[SetCueMinMaxDist] a: 2.00, 20.00");
    EXPECT_EQ(tune({14, uint32_t(cueA), 0}), "[SetCueLimiterType] a: fail");

    const struct {
        std::vector<uint32_t> message;
        const char* status;
    } refused[] = {
        {{7, 999, word(1.0f)}, "[SetCueVolume] no cue 999"},
        {{5, uint32_t(-1), 0}, "[SetCuePriority] no cue -1"},
        {{5, uint32_t(cueA), 8}, "[SetCuePriority] a: no priority 8"},
        {{6, uint32_t(cueA), 4}, "[SetCueChannel] a: no channel 4"},
        {{3, 9, word(1.0f)}, "[SetPriorityVolume] no priority 9"},
        {{4, uint32_t(-1), word(1.0f)}, "[SetChannelMixVolume] no channel -1"},
        {{14, uint32_t(cueA), 1}, "[SetCueLimiterType] a: no limiter type 1"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(tune(r.message), r.status);
    }
    EXPECT_EQ(h.dereference()->mChannel, 2);
    EXPECT_EQ(a.dereference()->mPriority, 0);
    EXPECT_EQ(tune({17}), "[SetCueLimiterType] a: no limiter type 1") << "ids outside 1 to 16 are ignored";
}

TEST_F(SoundEngineTest, TheOverlayAndTheMemoryReport) {
    startLoops();
    HSound a = cached("a");
    a.start(nullptr, nullptr, 0, false);
    CDisplayList list;
    gSound->addDebugToDisplayList(list);
    EXPECT_EQ(list.numNodes2D, 0) << "mode 0 shows nothing";
    gSound->mDebugMode = 3;
    gSound->addDebugToDisplayList(list);
    std::string text = textOf(list);
    EXPECT_NE(text.find("Instances|name|state|mode|ch|vol|a|ACT |2d|0|1.00|"), std::string::npos) << text;
    CDisplayList summary;
    gSound->mDebugMode = 1;
    gSound->addDebugToDisplayList(summary);
    text = textOf(summary);
    EXPECT_NE(text.find("CPU|process|"), std::string::npos) << text;
    EXPECT_NE(text.find("Channels|name|mv|uv|dv|Effects|1.00|1.00|1.00|"), std::string::npos) << text;

    COutStreamMemory out;
    gSound->memoryUsageReport(out, false);
    const std::string report(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    EXPECT_NE(report.find("Total for    1 sample (.smp) files"), std::string::npos) << report;
}

} // namespace
