// The evolving music: which layer each percentage brings up, that it never goes back, and the
// fade that lands exactly on its target. No cue plays until the sound engine caches cues, so the
// tests read the music's own volumes and give the fade step the layers whose sound plays.
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/strlist.h"
#include "game/core/evolving_music.h"

#include <gtest/gtest.h>

namespace {

using Music = VelbinEvolvingBackgroundMusic;

// Layers 0 and 2 and the base have sounds; 1 and 3 are empty.
void initWithTwoEmptyLayers(Music& music) {
    String error;
    CStrList warnings;
    HSound layers[Music::kLayerCount];
    layers[0].cache("music/layer0", error, warnings, true);
    layers[2].cache("music/layer2", error, warnings, true);
    HSound base;
    base.cache("music/base", error, warnings, true);
    ASSERT_TRUE(music.init(layers, base));
}

void expectTargets(const Music& music, float base, float l0, float l1, float l2, float l3) {
    EXPECT_FLOAT_EQ(music.mBase.mTarget, base);
    const float layers[] = {l0, l1, l2, l3};
    for (int i = 0; i < Music::kLayerCount; ++i) {
        EXPECT_FLOAT_EQ(music.mLayers[i].mTarget, layers[i]) << "layer " << i;
    }
}

TEST(EvolvingMusic, ConstructionIsSilentAndInitAppliesZeroPercent) {
    Music music;
    EXPECT_FALSE(music.mHasBase);
    EXPECT_EQ(music.mEvolvedPercentage, 0);
    expectTargets(music, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    initWithTwoEmptyLayers(music);
    EXPECT_TRUE(music.mHasBase);
    expectTargets(music, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int i : {0, 2}) {
        EXPECT_EQ(music.mLayers[i].mCurrent, 0.0f);
        EXPECT_EQ(music.mLayers[i].mRate, 1.0f);
    }

    Music noBase;
    HSound layers[Music::kLayerCount];
    ASSERT_TRUE(noBase.init(layers, HSound()));
    EXPECT_FALSE(noBase.mHasBase);
}

TEST(EvolvingMusic, EachStageBringsUpOneLayerAndTheMusicNeverGoesBack) {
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
}

TEST(EvolvingMusic, OnlyLayersWithSoundFadeAndALongFrameLandsOnTheTarget) {
    Music music;
    initWithTwoEmptyLayers(music);
    music.setEvolvedPercentage(10);
    // Layers 1 and 3 have no sound: their volumes stay whatever they are told.
    music.mLayers[1].mTarget = 1.0f;
    const bool live[] = {true, false, true, false, true};
    music.fadeLiveVolumes(0.25f, live);
    EXPECT_FLOAT_EQ(music.mLayers[0].mCurrent, 0.125f); // 0 * 0.75 + 0.5 * 0.25
    EXPECT_FLOAT_EQ(music.mBase.mCurrent, 0.175f);
    EXPECT_EQ(music.mLayers[1].mCurrent, 0.0f);
    EXPECT_EQ(music.mLayers[2].mCurrent, 0.0f) << "at its target already";

    music.setEvolvedPercentage(100);
    music.mLayers[2].mCurrent = 0.6f;
    music.fadeLiveVolumes(2.0f, live); // k = 2: past every target, so exactly on it
    EXPECT_EQ(music.mLayers[0].mCurrent, 0.0f);
    EXPECT_EQ(music.mLayers[2].mCurrent, 0.0f);
    EXPECT_EQ(music.mBase.mCurrent, 0.0f);
    EXPECT_EQ(music.mLayers[1].mCurrent, 0.0f);

    Music rising;
    initWithTwoEmptyLayers(rising);
    rising.setEvolvedPercentage(40);
    rising.fadeLiveVolumes(2.0f, live);
    EXPECT_EQ(rising.mLayers[2].mCurrent, 1.0f);
    // Without the base flag the base's volume is left alone even when its instance plays.
    rising.mHasBase = false;
    rising.mBase.mTarget = 1.0f;
    rising.fadeLiveVolumes(0.5f, live);
    EXPECT_EQ(rising.mBase.mCurrent, 0.0f);
}

TEST(EvolvingMusic, NothingFadesWhileNoSoundPlays) {
    Music music;
    initWithTwoEmptyLayers(music);
    music.setEvolvedPercentage(50);
    music.update(2.0f);
    for (const auto& layer : music.mLayers) {
        EXPECT_EQ(layer.mCurrent, 0.0f);
    }
    EXPECT_EQ(music.mBase.mCurrent, 0.0f);
    music.kill();
}

} // namespace
