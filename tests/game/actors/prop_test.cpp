// Props, the environment's backdrop and clouds: a prop smashed by the first thrown hammer that
// touches it or caught by the net (once), what it does to its blocking volumes and its effect
// when disabled and enabled again; the backdrop only in a tower level; the clouds' placement,
// drift and wrap.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/flarion.h"
#include "game/actors/environment_prop.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/velbin_clouds.h"
#include "game/actors/velbin_prop.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/entity_text.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A blocking volume as the class registry sees one (the volume itself is built with the tower's
// obstacles).
class CTestBlockingVolume : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CTestBlockingVolume; }
    static CEntityClassType registryEntry;
};
// The registry parent is the blocking volume's entry, while the C++ base is only `VelbinActor`.
// Checks that go by registry class take it for a volume, but a cast to `VelbinBlockingVolume`
// would not be valid.
CEntityClassType CTestBlockingVolume::registryEntry("CTestBlockingVolume", CTestBlockingVolume::create, nullptr, 1,
                                                    &VelbinBlockingVolume::registryEntry, sizeof(CTestBlockingVolume));

int theDiedCalls = 0;
void countDied(void*) {
    ++theDiedCalls;
}

class PropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be registered before a test places "CTestBlockingVolume" by name.
        registerDerivedEntityClass(&gActorClassRegistry, &CTestBlockingVolume::registryEntry);
        theDiedCalls = 0;
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc box;
        box.parts = {quadPart("side", -1, -1, -1, 1, 1, 0)};
        mDisc->add("models/bat.smb", writeModelFile(box));
        mDisc->add("models/cloud.smb", writeModelFile(box));
        mDisc->add(effectFilePath("Poof"), writeEffectFile(SEffectFileDesc{}));
        // The scratch memory is global and stays after the test, so only the first test to need it
        // creates it.
        if (!gScratchMemory) {
            initScratchMemory(); // skinned models pose in it
        }
        SCrowdModelDesc skinned;
        skinned.bones = 3;
        skinned.parts = 4;
        skinned.animations = 2;
        for (const auto& f : writeCrowdModelFiles(skinned)) {
            mDisc->add(f.first, f.second);
        }
        mDisc->mount();
        // Started once the disc is mounted, and ended in `TearDown` before the disc goes, so
        // "Poof" can be read for as long as effects run.
        mEffects = std::make_unique<CFlarionRun>();
    }
    void TearDown() override {
        // The order counts: actors first, since they hold models and effects, then the effects,
        // then the caches, which give up only what is no longer used, and the disc last.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mEffects.reset();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        mDisc.reset();
        theDiedCalls = 0;
    }
    template <class T> T* actor(const char* className, const char* name, const CLevelFileWriter::Pairs& properties) {
        // The actor is placed but not set up, so a test can choose when set-up runs and whether it
        // should succeed. The cast is unchecked, so the class name and `T` must agree.
        return static_cast<T*>(CLevelActorScope::placeWith(className, name, properties));
    }
    static bool setUp(CActor* a) {
        String error;
        // Expects success and prints the error text if there is none. Tests that want set-up to
        // fail call the scope's version directly, as this one would mark them failed.
        const bool ok = CLevelActorScope::setUp(a, &error);
        EXPECT_TRUE(ok) << static_cast<const char*>(error);
        return ok;
    }
    // A bat prop that hammers and the net can take, with the "Poof" effect and its died event
    // counted.
    VelbinProp* batProp() {
        auto* p = actor<VelbinProp>("VelbinProp", "Prop0",
                                    {{"mStaticModel", "bat.smf"},
                                     {"mCanBeHammered", "1"},
                                     {"mCanBeNetted", "1"},
                                     {"mDestroyedEffectName", "Poof"}});
        setUp(p);
        // Hooked after set-up, so only a death in the test itself is counted.
        p->mDiedEvent.setFunctionAddress(addressToWord(reinterpret_cast<const void*>(countDied)));
        return p;
    }
    CLevelActorScope mScope;
    CFileSystemReset mFileSystem;
    // The effects are declared after the disc, so they would be destroyed before it even if
    // `TearDown` had not already reset both.
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CFlarionRun> mEffects;
};

TEST_F(PropTest, OnlyTheFirstOfTwoHammersIsTakenAndADeadPropIsNotTestedAgain) {
    VelbinTower* tower = CLevelActorScope::towerInPlay();
    VelbinProp* p = batProp();
    EXPECT_EQ(p->actorFlags, 9u);
    // No property names a statistic: the prop has this one after set-up.
    EXPECT_EQ(p->mHitStat, eStatBatsCaught);
    tower->mThrownHammers.add().mPos = CVector(0, 0, 2.0f); // beyond the box
    // This hammer and the next both touch the box. The search ends at the first hit, so only this
    // one is used up and the next flies on.
    tower->mThrownHammers.add().mPos = CVector(0.5f, 0, 0.3f);
    tower->mThrownHammers.add().mPos = CVector(0, 0.2f, 0);
    // Taken before the hit, so the check below counts only the effect that the prop's death
    // starts.
    const int effects = CFlarionRun::liveInstances();
    p->process(0.1f);
    EXPECT_FALSE(tower->mThrownHammers[0].mDestroyed);
    EXPECT_TRUE(tower->mThrownHammers[1].mDestroyed);
    EXPECT_FALSE(tower->mThrownHammers[2].mDestroyed);
    EXPECT_TRUE(p->mIsDead);
    EXPECT_FALSE(p->isEnabled());
    // −1 takes the prop out of the net's reach, so a prop already smashed can't be caught as well.
    EXPECT_EQ(p->mNettableId, -1);
    EXPECT_EQ(theDiedCalls, 1);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1);
    EXPECT_NE(p->mDestroyedEffect, 0);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, 3), 1);
    // The third hammer still lies on the prop. It stays whole because a dead prop no longer looks
    // at hammers, and the died event is not sent again.
    p->process(0.1f);
    EXPECT_FALSE(tower->mThrownHammers[2].mDestroyed);
    EXPECT_EQ(theDiedCalls, 1);
}

TEST_F(PropTest, ThePropsTurnDecidesWhichHammersTouchIt) {
    VelbinTower* tower = CLevelActorScope::towerInPlay();
    VelbinProp* p = batProp();
    // The box is flat in its own z: turned a quarter about y, it is flat in world x.
    const CVector origin(0, 0, 0);
    const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
    p->setPosEulerAngles(&origin, &turned);
    // The hammer is 0.9 off to the side. Unturned, the box reaches 1 that way; turned, it is thin
    // along x and wide along z, so this one misses and the one at z = 0.9 hits. A test in world
    // axes would give the opposite result for both.
    tower->mThrownHammers.add().mPos = CVector(0.9f, 0, 0); // would touch it unturned
    p->process(0.1f);
    EXPECT_FALSE(p->mIsDead);
    tower->mThrownHammers.add().mPos = CVector(0, 0, 0.9f);
    p->process(0.1f);
    EXPECT_TRUE(p->mIsDead);
}

TEST_F(PropTest, ACatchKillsThePropOnceAndHammersNeedATowerInPlay) {
    VelbinTower* tower = CLevelActorScope::towerInPlay();
    // The tower still exists and holds a hammer right on the prop, but it is no longer the current
    // game type, and that is where the prop looks for its hammers.
    CurrentGameTypeActor = nullptr;
    VelbinProp* p = batProp();
    tower->mThrownHammers.add().mPos = CVector(0, 0, 0);
    p->process(0.1f);
    EXPECT_FALSE(p->mIsDead) << "no tower in play: no hammers";
    p->mNettableId = 6; // the id the net would have handed out this frame
    // The third field, 6, is the id of the thing caught and must match the prop's. The net works
    // even with no tower in play.
    VelbinEvent caught = {75, 0, 6, 0, 0, 2};
    gVelbinEvents.triggerEvent(caught, false);
    EXPECT_TRUE(p->mIsDead);
    EXPECT_EQ(p->mNettableId, -1);
    // The same catch again: the id is −1 by now and the prop is dead, so neither the event nor the
    // statistic counts a second time.
    gVelbinEvents.triggerEvent(caught, false);
    EXPECT_EQ(theDiedCalls, 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, 0), 1);
}

TEST_F(PropTest, DisablingTakesTheBlockingVolumesAlongAndEnablingEndsTheEffect) {
    VelbinProp* p = batProp();
    CActor* volume = CLevelActorScope::place("CTestBlockingVolume", "Volume0");
    CActor* other = CLevelActorScope::place("VelbinClouds", "NotAVolume");
    p->attachActor(volume);
    // Attached in the same way, but of another class: the prop passes its enabling on to blocking
    // volumes alone, so this actor must stay as it was.
    p->attachActor(other);
    ASSERT_TRUE(volume->isEnabled());
    p->onDeath();
    EXPECT_FALSE(volume->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    ASSERT_NE(p->mDestroyedEffect, 0);
    // Kept aside because `enable` sets the prop's own handle back to 0, and the test still has to
    // ask whether that effect has ended.
    const int handle = p->mDestroyedEffect;
    EXPECT_TRUE(gFlarion->isEffectActive(handle));
    p->enable(true);
    EXPECT_TRUE(p->isEnabled());
    EXPECT_TRUE(volume->isEnabled());
    EXPECT_EQ(p->mDestroyedEffect, 0);
    EXPECT_FALSE(gFlarion->isEffectActive(handle));
    EXPECT_TRUE(p->mIsDead); // enabled again, but never hit again
}

TEST_F(PropTest, ASkinnedPropStartsAtARandomTimeOfItsFirstAnimation) {
    // A known seed, so that any draw shows as a change in the number.
    gRandomNumber = 7;
    auto* p = actor<VelbinProp>("VelbinProp", "Prop0",
                                {{"mAnimatedModel", "npc\\crowd\\medium_male.dfm"}, {"mUseAnimatedModel", "1"}});
    ASSERT_TRUE(setUp(p));
    EXPECT_NE(gRandomNumber, 7u) << "one draw for the start time";
    EXPECT_TRUE(p->mAnimatedModel.isModelLoaded());
    p->process(0.1f);
    EXPECT_FALSE(p->mIsDead);
}

TEST_F(PropTest, APropFailsWithoutItsModel) {
    auto* p = actor<VelbinProp>("VelbinProp", "Prop0", {{"mStaticModel", "missing.smf"}});
    // The disc holds no missing model, so set-up must report failure instead of leaving a prop
    // with nothing to draw.
    EXPECT_FALSE(CLevelActorScope::setUp(p));
}

TEST_F(PropTest, TheBackdropNeedsATowerLevel) {
    auto* alone = actor<VelbinEnvironmentProp>("VelbinEnvironmentProp", "Backdrop0", {});
    // Cleared so that no tower left from elsewhere can be found and the set-up has to fail.
    CurrentGameTypeActor = nullptr;
    CReportCapture report;
    EXPECT_FALSE(CLevelActorScope::setUp(alone));
    EXPECT_NE(report.text().find("***SETUP FAILURE*** No VelbinTower found!"), std::string::npos);
    CLevelActorScope::towerInPlay();
    // A second backdrop is placed instead of trying the failed one again, so the result depends on
    // the tower alone.
    auto* backdrop = actor<VelbinEnvironmentProp>("VelbinEnvironmentProp", "Backdrop1", {});
    EXPECT_TRUE(setUp(backdrop));
    EXPECT_EQ(backdrop->actorFlags, 1u);
    EXPECT_EQ(backdrop->getVelbinActorType(), 23);
}

TEST_F(PropTest, CloudsTakeFourDrawsEachTheSecondForTheHorizontalAngle) {
    gRandomNumber = 4242;
    float r[8];
    for (float& v : r) {
        v = fRand(0.0f, 1.0f);
    }
    // Set back to the same seed, so set-up draws the very numbers just stored in `r`: four for
    // each of the two clouds, cloud i starting at 4 × i.
    gRandomNumber = 4242;
    auto* clouds =
        actor<VelbinClouds>("VelbinClouds", "Clouds0", {{"mModel", "cloud.smf"}, {"mNumberOfModelInstances", "2"}});
    ASSERT_TRUE(setUp(clouds));
    ASSERT_EQ(clouds->mModelData.mCount, 2);
    for (int i = 0; i < 2; ++i) {
        const VelbinClouds::ModelData& c = clouds->mModelData[i];
        const float* d = r + 4 * i;
        // Written as the same kind of blend between two limits: a draw of 0.25 gives 250 × 0.75 +
        // 300 × 0.25 = 262.5. The angle about y comes before the one about x, so swapping the two
        // draws would change the sky for a given seed.
        EXPECT_FLOAT_EQ(c.mDistance, 250.0f * (1.0f - d[0]) + 300.0f * d[0]) << i;
        EXPECT_FLOAT_EQ(c.mYAngle, -60.0f * (1.0f - d[1]) + 60.0f * d[1]) << i;
        EXPECT_FLOAT_EQ(c.mXAngle, -15.0f * (1.0f - d[2]) + 15.0f * d[2]) << i;
        EXPECT_FLOAT_EQ(c.mYRotationSpeed, 5.0f * (1.0f - d[3]) + 10.0f * d[3]) << i;
    }
    EXPECT_EQ(clouds->actorFlags, 0x10Bu);
}

TEST_F(PropTest, NoCloudsTakeNoRandomNumbers) {
    gRandomNumber = 99;
    auto* clouds =
        actor<VelbinClouds>("VelbinClouds", "Clouds0", {{"mModel", "cloud.smf"}, {"mNumberOfModelInstances", "0"}});
    ASSERT_TRUE(setUp(clouds));
    EXPECT_EQ(clouds->mModelData.mCount, 0);
    // Drawing even one number for no clouds would shift the random sequence for whatever draws
    // next.
    EXPECT_EQ(gRandomNumber, 99u);
}

TEST_F(PropTest, ACloudDriftingPastItsLimitComesInAtTheOtherSide) {
    auto* clouds =
        actor<VelbinClouds>("VelbinClouds", "Clouds0", {{"mModel", "cloud.smf"}, {"mNumberOfModelInstances", "2"}});
    ASSERT_TRUE(setUp(clouds));
    // The fields are distance, x angle, y angle and speed, so the x angle comes first here
    // although it is drawn after the y angle. These values replace the random ones from set-up.
    clouds->mModelData[0] = {275.0f, 5.0f, 59.9f, 3.0f};
    clouds->mModelData[1] = {275.0f, 16.0f, 0.0f, -2.0f};
    clouds->process(0.1f);
    // 59.9 + 3 × 0.1 = 60.2 passes the limit of 60, and the sign is turned round. The overshoot
    // stays, so the result is −60.2 and not −60 or −59.8.
    EXPECT_NEAR(clouds->mModelData[0].mYAngle, -60.2f, 1e-4f);
    EXPECT_FLOAT_EQ(clouds->mModelData[0].mXAngle, 5.0f);
    EXPECT_NEAR(clouds->mModelData[1].mYAngle, -0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(clouds->mModelData[1].mXAngle, -16.0f); // outside the band: mirrored
}

} // namespace
