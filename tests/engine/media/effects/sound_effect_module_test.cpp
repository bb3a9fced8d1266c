// The sound-effect module: read from written effect files, a one-shot cue played once per
// instance however long it lives, a looping cue that follows its instance and is keyed off at
// the release or the kill, a kill before the first step, and a module without a cue.
#include "engine/media/effects/sound_effect_module.h"
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/sound_engine.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>

namespace {

class SoundEffectModuleTest : public ::testing::Test {
  protected:
    // A written effect whose one module plays the cue.
    static std::unique_ptr<CEffect> soundEffect(const std::string& cue) {
        SEffectFileDesc file;
        file.modules = {soundEffectModule(SModuleBaseDesc(), cue)};
        file.effect.children = {0};
        std::string error;
        std::unique_ptr<CEffect> effect = loadEffect(file, &error);
        EXPECT_NE(effect, nullptr) << error;
        return effect;
    }
    // The sound instances of a cue that live and are not keyed off.
    static int playing(const char* cue) {
        HSound sound;
        sound.find(cue);
        int n = 0;
        for (int slot = 0; slot < kMaxSoundInstances; ++slot) {
            const CSoundCueInstance& i = gSound->instance(slot);
            n += i.mHandle != 0 && i.mCue == sound && !(i.mFlags & kCueInstanceKeyedOff) ? 1 : 0;
        }
        return n;
    }

    CSoundCueSetup mCues{{"blip"}, 64, {"hum"}};
    CFlarionRun mRun;
};

TEST_F(SoundEffectModuleTest, TheModuleIsReadFromTheEffectFile) {
    std::unique_ptr<CEffect> effect = soundEffect("ambient/hum");
    ASSERT_EQ(effect->mModuleCount, 1);
    CFlarionModule* module = effect->mModules[0];
    ASSERT_EQ(module->getType(), eFlarionModule_SoundEffect);
    EXPECT_STREQ(static_cast<CFlarionSoundEffect*>(module)->mSoundName, "ambient/hum");
    EXPECT_EQ(module->getMemorySizeInBytes(), int(sizeof(CFlarionSoundEffect)));
}

TEST_F(SoundEffectModuleTest, AOneShotCuePlaysOncePerInstance) {
    adoptEffect(soundEffect("blip"), "blips");
    const int first = gFlarion->startEffect("blips", 0, true);
    const int second = gFlarion->startEffect("blips", 0, true);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    for (int frame = 0; frame < 10; ++frame) {
        gFlarion->process(1.0f / 30.0f, 0);
    }
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(
                  static_cast<CFlarionSoundEffect*>(gFlarion->getEffectInstanceFromHandle(first)->mEffect->mModules[0])
                      ->mSound),
              2);
    gFlarion->killEffect(first);
    EXPECT_EQ(playing("blip"), 2) << "a one-shot is not keyed off";
}

// A looping cue starts at the first step, follows its instance, and is keyed off when the
// instance is released; killing keys it off in any state.
TEST_F(SoundEffectModuleTest, ALoopingCueFollowsAndIsKeyedOffAtTheRelease) {
    std::unique_ptr<CEffect> effect = soundEffect("hum");
    effect->cache();
    auto* module = static_cast<CFlarionSoundEffect*>(effect->mModules[0]);
    ASSERT_TRUE(module->mSound);
    CEffectInstance instance;
    instance.mUseEffectHeap = false;
    ASSERT_TRUE(module->setupInstance(&instance));
    EXPECT_EQ(module->getInstanceMemoryUsed(&instance), int(sizeof(CFlarionSoundEffect::SInstanceData)));
    instance.mPosition = CVector(1.0f, 2.0f, 3.0f);
    module->process(1.0f / 30.0f, &instance);
    const auto* data = static_cast<const CFlarionSoundEffect::SInstanceData*>(instance.mModuleData[0]);
    ASSERT_TRUE(data->mSound);
    EXPECT_EQ(data->mState, CFlarionSoundEffect::SInstanceData::eStarted);
    instance.mPosition = CVector(4.0f, 5.0f, 6.0f);
    module->process(1.0f / 30.0f, &instance);
    EXPECT_EQ(data->mSound.dereference()->mPosition, CVector(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(playing("hum"), 1);

    instance.mState = eEffectReleased;
    module->process(1.0f / 30.0f, &instance);
    EXPECT_EQ(data->mState, CFlarionSoundEffect::SInstanceData::eKeyedOff);
    EXPECT_EQ(playing("hum"), 0);

    // A kill keys off what plays, and frees the record.
    instance.mState = eEffectActive;
    CEffectInstance other;
    other.mUseEffectHeap = false;
    ASSERT_TRUE(module->setupInstance(&other));
    module->process(1.0f / 30.0f, &other);
    EXPECT_EQ(playing("hum"), 1);
    module->killInstance(&other);
    EXPECT_EQ(playing("hum"), 0);
    EXPECT_EQ(other.mModuleData[0], nullptr);
    module->killInstance(&instance);
}

// Through the manager: a released looping effect without particles dies at the next step, and
// its kill keys the sound off.
TEST_F(SoundEffectModuleTest, ReleasingALoopingEffectKeysItsSoundOff) {
    adoptEffect(soundEffect("hum"), "hums");
    const int h = gFlarion->startEffect("hums", CVector(0.0f, 0.0f, 5.0f));
    ASSERT_NE(h, 0);
    gFlarion->process(1.0f / 30.0f, 0);
    EXPECT_EQ(playing("hum"), 1);
    ASSERT_TRUE(gFlarion->releaseEffect(h));
    gFlarion->process(1.0f / 30.0f, 0);
    gFlarion->process(1.0f / 30.0f, 0);
    EXPECT_EQ(gFlarion->getEffectInstanceFromHandle(h), nullptr);
    EXPECT_EQ(playing("hum"), 0);
}

TEST_F(SoundEffectModuleTest, AKillBeforeTheFirstStepAndAModuleWithoutACuePlayNothing) {
    for (const char* cue : {"hum", ""}) {
        std::unique_ptr<CEffect> effect = soundEffect(cue);
        effect->cache();
        auto* module = static_cast<CFlarionSoundEffect*>(effect->mModules[0]);
        EXPECT_EQ(bool(module->mSound), *cue != 0) << cue;
        CEffectInstance instance;
        instance.mUseEffectHeap = false;
        ASSERT_TRUE(module->setupInstance(&instance));
        if (!*cue) {
            module->process(1.0f / 30.0f, &instance);
        }
        module->killInstance(&instance);
        int handles[4];
        EXPECT_EQ(gSound->getActiveInstances(handles, 4), 0) << cue;
    }
}

} // namespace
