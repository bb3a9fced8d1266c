// The evolving music on real looping cues: which layer each percentage brings up, that it never
// goes back, and the fade that each frame's update hands to the layers whose sound plays,
// landing exactly on its target. The sound engine runs on the virtual clock, stepped with the
// music as a game frame does.
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/sound_engine.h"
#include "game/core/evolving_music.h"
#include "platform/os/os.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Music = VelbinEvolvingBackgroundMusic;

constexpr int kMusicChannel = 2;

class EvolvingMusic : public ::testing::Test {
  protected:
    // The clock is virtual before the sound device comes up, so that the mixer plays only as
    // far as the test steps it.
    void SetUp() override {
        mWasVirtual = OSIsVirtualTime();
        OSSetVirtualTime(true);
        mCues = std::make_unique<CSoundCueSetup>(
            std::vector<std::string>{}, 64, std::vector<std::string>{"music/base", "music/layer0", "music/layer2"});
    }
    void TearDown() override {
        mCues.reset();
        OSSetVirtualTime(mWasVirtual);
    }

    // Layers 0 and 2 and the base have looping sounds; 1 and 3 are empty.
    static void initWithTwoEmptyLayers(Music& music) {
        HSound layers[Music::kLayerCount];
        ASSERT_TRUE(layers[0].cache("music/layer0", true));
        ASSERT_TRUE(layers[2].cache("music/layer2", true));
        HSound base;
        ASSERT_TRUE(base.cache("music/base", true));
        ASSERT_TRUE(music.init(layers, base));
    }
    // One game frame: the mixer plays dt, the sound engine steps, then the music.
    static void frame(Music& music, float dt) {
        OSAdvanceVirtualTime(OSTime(double(dt) * double(OS_TIMER_CLOCK)));
        gSound->process(dt);
        music.update(dt);
    }
    // The volume the instance was last handed.
    static float volumeOf(const HSoundInstance& instance) {
        const CSoundCueInstance* live = instance.dereference();
        EXPECT_NE(live, nullptr);
        return live ? live->mVolume : -1.0f;
    }

    std::unique_ptr<CSoundCueSetup> mCues;
    bool mWasVirtual = false;
};

void expectTargets(const Music& music, float base, float l0, float l1, float l2, float l3) {
    EXPECT_FLOAT_EQ(music.mBase.mTarget, base);
    const float layers[] = {l0, l1, l2, l3};
    for (int i = 0; i < Music::kLayerCount; ++i) {
        EXPECT_FLOAT_EQ(music.mLayers[i].mTarget, layers[i]) << "layer " << i;
    }
}

TEST_F(EvolvingMusic, ConstructionIsSilentAndInitAppliesZeroPercent) {
    Music music;
    EXPECT_FALSE(music.mHasBase);
    EXPECT_EQ(music.mEvolvedPercentage, 0);
    expectTargets(music, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    initWithTwoEmptyLayers(music);
    EXPECT_TRUE(music.mHasBase);
    expectTargets(music, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Every given sound plays from the start, silent, on the music channel.
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(music.mLayers[i].mCurrent, 0.0f);
        EXPECT_EQ(music.mLayers[i].mRate, 1.0f);
        ASSERT_TRUE(music.mLayerInstances[i].isActive());
        EXPECT_EQ(volumeOf(music.mLayerInstances[i]), 0.0f);
        EXPECT_EQ(music.mLayerInstances[i].dereference()->mChannel, kMusicChannel);
    }
    EXPECT_EQ(music.mBase.mRate, 1.0f);
    ASSERT_TRUE(music.mBaseInstance.isActive());
    EXPECT_EQ(volumeOf(music.mBaseInstance), 0.0f);
    EXPECT_EQ(music.mBaseInstance.dereference()->mChannel, kMusicChannel);
    for (int i : {1, 3}) {
        EXPECT_FALSE(bool(music.mLayerInstances[i])) << "no sound, no instance";
    }
    // A new init stops what plays before it starts the sounds again.
    const HSoundInstance first = music.mLayerInstances[0];
    initWithTwoEmptyLayers(music);
    EXPECT_FALSE(bool(first));
    EXPECT_TRUE(music.mLayerInstances[0].isActive());
    HSound layer0;
    ASSERT_TRUE(layer0.find("music/layer0"));
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(layer0), 1);
    music.kill();
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(layer0), 0) << "kill stops at once";
    EXPECT_FALSE(music.mBaseInstance.isActive());

    Music noBase;
    HSound layers[Music::kLayerCount];
    ASSERT_TRUE(noBase.init(layers, HSound()));
    EXPECT_FALSE(noBase.mHasBase);
}

TEST_F(EvolvingMusic, EachStageBringsUpOneLayerAndTheMusicNeverGoesBack) {
    struct SCase {
        int percent;
        float base, l0, l1, l2, l3;
    } cases[] = {
        {10, 0.7f, 0.5f, 0.0f, 0.0f, 0.0f}, // layer 0 swells under the base
        {19, 0.7f, 0.95f, 0.0f, 0.0f, 0.0f}, {20, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}, {40, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {59, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},  {60, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {100, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.percent);
        Music music;
        initWithTwoEmptyLayers(music);
        music.setEvolvedPercentage(c.percent);
        EXPECT_EQ(music.mEvolvedPercentage, c.percent);
        expectTargets(music, c.base, c.l0, c.l1, c.l2, c.l3);
        music.kill();
    }

    Music music;
    initWithTwoEmptyLayers(music);
    music.setEvolvedPercentage(80);
    for (int lower : {45, 80, 0}) {
        music.setEvolvedPercentage(lower);
        EXPECT_EQ(music.mEvolvedPercentage, 80);
        expectTargets(music, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    // A new init starts again from 0.
    initWithTwoEmptyLayers(music);
    music.setEvolvedPercentage(30);
    expectTargets(music, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    music.kill();
}

TEST_F(EvolvingMusic, OnlyLayersWithSoundFadeAndALongFrameLandsOnTheTarget) {
    Music music;
    initWithTwoEmptyLayers(music);
    music.setEvolvedPercentage(10);
    // Layers 1 and 3 have no sound: their volumes stay whatever they are told.
    music.mLayers[1].mTarget = 1.0f;
    frame(music, 0.25f);
    ASSERT_TRUE(music.mLayerInstances[0].isActive()) << "the music loops on";
    EXPECT_FLOAT_EQ(music.mLayers[0].mCurrent, 0.125f); // 0 * 0.75 + 0.5 * 0.25
    EXPECT_FLOAT_EQ(volumeOf(music.mLayerInstances[0]), 0.125f) << "handed to the instance";
    EXPECT_FLOAT_EQ(music.mBase.mCurrent, 0.175f);
    EXPECT_FLOAT_EQ(volumeOf(music.mBaseInstance), 0.175f);
    EXPECT_EQ(music.mLayers[1].mCurrent, 0.0f);
    EXPECT_EQ(music.mLayers[2].mCurrent, 0.0f) << "at its target already";
    EXPECT_EQ(volumeOf(music.mLayerInstances[2]), 0.0f);

    // A layer whose sound has ended is left as it is; the others still fade.
    music.mLayerInstances[0].stop(true);
    music.setEvolvedPercentage(100);
    music.mLayers[2].mCurrent = 0.6f;
    music.mLayerInstances[2].setVolume(0.6f);
    frame(music, 2.0f); // k = 2: past every target, so exactly on it
    EXPECT_FLOAT_EQ(music.mLayers[0].mCurrent, 0.125f);
    EXPECT_EQ(music.mLayers[2].mCurrent, 0.0f);
    EXPECT_EQ(volumeOf(music.mLayerInstances[2]), 0.0f);
    EXPECT_EQ(music.mBase.mCurrent, 0.0f);
    EXPECT_EQ(volumeOf(music.mBaseInstance), 0.0f);
    EXPECT_EQ(music.mLayers[1].mCurrent, 0.0f);
    music.kill();

    Music rising;
    initWithTwoEmptyLayers(rising);
    rising.setEvolvedPercentage(40);
    frame(rising, 2.0f);
    EXPECT_EQ(rising.mLayers[2].mCurrent, 1.0f);
    EXPECT_EQ(volumeOf(rising.mLayerInstances[2]), 1.0f);
    // Without the base flag the base's volume is left alone even when its instance plays.
    rising.mHasBase = false;
    rising.mBase.mTarget = 1.0f;
    frame(rising, 0.5f);
    ASSERT_TRUE(rising.mBaseInstance.isActive());
    EXPECT_EQ(rising.mBase.mCurrent, 0.0f);
    EXPECT_EQ(volumeOf(rising.mBaseInstance), 0.0f);
    rising.kill();
}

TEST_F(EvolvingMusic, NothingFadesWhileNoSoundPlays) {
    // Sounds that all ended, and no sounds at all.
    for (bool given : {true, false}) {
        SCOPED_TRACE(given);
        Music music;
        if (given) {
            initWithTwoEmptyLayers(music);
            CSoundCueSetup::stopAll();
        } else {
            HSound layers[Music::kLayerCount];
            ASSERT_TRUE(music.init(layers, HSound()));
            music.mHasBase = true; // even so
        }
        music.setEvolvedPercentage(50);
        music.mBase.mTarget = 0.7f;
        frame(music, 2.0f);
        for (const auto& layer : music.mLayers) {
            EXPECT_EQ(layer.mCurrent, 0.0f);
        }
        EXPECT_EQ(music.mBase.mCurrent, 0.0f);
        music.kill();
    }
}

} // namespace
