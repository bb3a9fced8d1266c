// The level's flocks and the flock manipulator, placed in a written tower level: set-up from the
// level properties, the shape kind from the model name, the frame, a hammer that a level flock
// stops, the net's score, and the manipulator's pull on the flocks its handles name.
#include "game/bosses/velbin_flock.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_event_log.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/game/bosses/squid_level.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/tower_level_writer.h"
#include "tools/content/effect_writer.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test adds its files to mLevelFiles, builds a tower level through playWith() and fetches
// actors by name. Statistics and the nettable pool are global, so both are brought back to a known
// state around each test.
class VelbinFlockTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        SModelDesc box;
        // The first -1 is the material index, as this model has no materials; the corners are (-1,
        // -1) and (1, 1). The diagonal is the length of (2, 2, 0), about 2.83, which makes the
        // boid radius about 1.41.
        box.parts = {quadPart("side", -1, -1, -1, 1, 1, 0)};
        // A 2-foot square: the boid radius is half its diagonal.
        for (const char* name : {"models/bat.smb", "models/ShapeStarFish.smb", "models/blueshapestar.smb"}) {
            // The disc holds .smb files while the levels below name the same models with .smf.
            mLevelFiles.push_back({name, writeModelFile(box)});
        }
        // A whole copy, which also serves as the baseline: the scoring tests compare against it by
        // difference, so they do not depend on what the statistics held before.
        mSavedStats = gVelbinStats;
        gNettableObjectPool.clear();
    }
    void TearDown() override {
        // Emptied before the base class takes the level down, so no entry made by a flock outlives
        // that flock.
        gNettableObjectPool.clear();
        gVelbinStats = mSavedStats;
        CBossLevelFixture::TearDown();
        mEffects.reset(); // after the level, whose flocks give their effects back
    }
    // A tower level with these actors after the tower and its platforms; the tower.
    VelbinTower* playWith(const std::vector<STowerActorDesc>& actors) {
        STowerLevelDesc desc =
            level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, {{"mTDS", "1"}}}});
        // The list replaces whatever actors the description held, so a test gets just the ones it
        // names.
        desc.actors = actors;
        return play(desc);
    }
    // The cast is unchecked, so the name must belong to a VelbinFlock. A name that is not found
    // stays null through the cast.
    VelbinFlock* flock(const char* name) const { return static_cast<VelbinFlock*>(mGame->findActorByName(name)); }
    VelbinStats mSavedStats;
    // Null except in the test that needs live effects, which creates it before its level is
    // played.
    std::unique_ptr<CFlarionRun> mEffects;
};

// The level asks for 200 boids, more than the table can hold, so the count must stop at
// Flock::kMaxBoids instead of running past the array.
TEST_F(VelbinFlockTest, SetUpReadsTheLevelAndSpawnsAtMostTheTable) {
    VelbinTower* t = playWith({{"Bats",
                                "VelbinFlock",
                                {{"pos", "0, 40, 0"},
                                 {"mInitFlockSize", "200"},
                                 {"mModel", "bat.smf"},
                                 {"mFlock.mBoundingVol", "20, 4, 8"},
                                 {"mFlock.mBoidsAreHammerable", "1"}}},
                               {"Plain", "VelbinFlock", {}}});
    ASSERT_NE(t, nullptr);
    VelbinFlock* f = flock("Bats");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->mSetupDone);
    EXPECT_EQ(f->getVelbinActorType(), 6);
    EXPECT_EQ(f->actorFlags, 0x10Bu);
    EXPECT_EQ(f->mFlock.getNumAliveBoids(), Flock::kMaxBoids);
    EXPECT_EQ(f->mFlock.mTower, t);
    EXPECT_EQ(f->mFlock.mOwner, f);
    EXPECT_NEAR(f->mFlock.mBoidRadius, 0.5f * CVector(2, 2, 0).length(), 1e-4f);
    EXPECT_TRUE(f->mFlock.mPos == CVector(0, 40, 0));
    EXPECT_EQ(f->mStatToInc, eStatBatsCaught);
    EXPECT_EQ(f->mFlock.mShapeType, 5);
    // The volume in the level is a full size, and the box is half of it to each side: 20, 4, 8
    // gives -10 to 10, -2 to 2 and -4 to 4. The box is relative to the actor, so the height of 40
    // does not appear in it.
    const CBoundingBox3D& box = f->getBoundingBox();
    EXPECT_TRUE(box.min == CVector(-10, -2, -4));
    EXPECT_TRUE(box.max == CVector(10, 2, 4));
    // Defaults: ten boids of the placeholder model, no statistic.
    VelbinFlock* plain = flock("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mFlock.getNumAliveBoids(), 10);
    EXPECT_STREQ(plain->mModel.getModelName(), "placeholder.smf");
    // One past the last statistic stands for none, so this value must not be used as an index.
    EXPECT_EQ(plain->mStatToInc, EVelbinStat(kVelbinStatCount));
    EXPECT_FLOAT_EQ(plain->mFlock.mRotVel, 30.0f);
}

// The second name contains the same letters in lower case after "blue". It must get 5, the kind
// the bat gets, which shows that a match further along the name does not count.
TEST_F(VelbinFlockTest, TheShapeKindComesFromTheStartOfTheModelName) {
    playWith({{"Stars", "VelbinFlock", {{"mModel", "ShapeStarFish.smf"}, {"mFlock.mBoidsAreNettable", "1"}}},
              {"NotStars", "VelbinFlock", {{"mModel", "blueshapestar.smf"}}}});
    ASSERT_NE(flock("Stars"), nullptr);
    EXPECT_EQ(flock("Stars")->mFlock.mShapeType, 0);
    EXPECT_EQ(flock("Stars")->mStatToInc, eStatFishCaught);
    EXPECT_EQ(flock("NotStars")->mFlock.mShapeType, 5);
}

TEST_F(VelbinFlockTest, AMissingModelFailsTheSetUp) {
    // The level holds no flock of its own. The one under test is placed by hand so that the result
    // of setup() can be read directly.
    load(level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, {{"mTDS", "1"}}}}));
    VelbinFlock* f = static_cast<VelbinFlock*>(CBossClassesScope::place("VelbinFlock", "Lost"));
    ASSERT_TRUE(f->mModel.setModelName("nowhere.smf"));
    String error;
    CStrList warnings;
    EXPECT_FALSE(f->setup(error, warnings));
    EXPECT_FALSE(f->mSetupDone);
    // A flock whose set-up failed can still be given frames, so process() has to do nothing
    // harmful while mSetupDone is false.
    f->process(0.1f); // never spawned, never stepped
    EXPECT_EQ(f->mFlock.getNumAliveBoids(), 0);
}

TEST_F(VelbinFlockTest, TheFrameClearsTheSpheresPlacesTheFlockAndSteps) {
    playWith({{"Bats", "VelbinFlock", {{"mModel", "bat.smf"}, {"mInitFlockSize", "3"}}}});
    VelbinFlock* f = flock("Bats");
    // Collision spheres last for one frame: process() empties the list, so whoever adds them must
    // do so again each frame.
    f->mFlock.addCollisionSphere(CVector(0, 0, 0), 1.0f);
    const CVector there(5, 6, 7);
    f->setPos(&there, nullptr);
    // A copy, not a reference, or the last check would compare the boid with itself.
    const CVector before = f->mFlock.mBoids[0].mPos;
    f->process(0.5f);
    EXPECT_EQ(f->mFlock.mNumColSpheres, 0);
    // Moving the actor does not move the flock at once; process() carries the actor's position
    // over to mFlock.
    EXPECT_TRUE(f->mFlock.mPos == there);
    EXPECT_FLOAT_EQ(f->mTime, 0.5f);
    EXPECT_FALSE(f->mFlock.mBoids[0].mPos == before);
}

TEST_F(VelbinFlockTest, AHammerThatHitsALevelFlockIsDestroyedAndScores) {
    VelbinTower* t =
        playWith({{"Bats",
                   "VelbinFlock",
                   {{"mModel", "bat.smf"}, {"mInitFlockSize", "1"}, {"mFlock.mBoidsAreHammerable", "1"}}}});
    VelbinFlock* f = flock("Bats");
    // Boid positions are kept in the flock's frame and hammers in the world, so the boid's place
    // is converted before the hammer is put exactly on it.
    const CVector boid = f->mFlock.localToWS(f->mFlock.mBoids[0].mPos);
    VelbinTower::ThrowingHammer& h = t->mThrownHammers.add();
    // The element returned by add() is overwritten with a default hammer so that no field keeps an
    // earlier value; only then are position and player set.
    h = VelbinTower::ThrowingHammer();
    h.mPos = boid;
    h.mPlayer = 1;
    f->mFlock.handleHammerBoidIntersection();
    EXPECT_FALSE(f->mFlock.mBoids[0].mAlive);
    EXPECT_TRUE(t->mThrownHammers[0].mDestroyed);
    // The three counts use different second arguments. With the hammer's player at 1, the score
    // goes under 0, the bats caught under 2, one above the player, and the boids hammered under 1.
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, 0), mSavedStats.getStat(eStatScore, 0) + 50);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, 2), mSavedStats.getStat(eStatBatsCaught, 2) + 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatBoidsHammered, 1), mSavedStats.getStat(eStatBoidsHammered, 1) + 1);
}

TEST_F(VelbinFlockTest, ANetCatchOfALevelFlockScoresForTheTowersPlayer) {
    playWith(
        {{"Bats", "VelbinFlock", {{"mModel", "bat.smf"}, {"mInitFlockSize", "2"}, {"mFlock.mBoidsAreNettable", "1"}}}});
    VelbinFlock* f = flock("Bats");
    // The pool is emptied and refilled by one frame of zero length, so it holds just this flock's
    // two boids and the ids match the current entries.
    gNettableObjectPool.clear();
    f->process(0.0f);
    ASSERT_EQ(gNettableObjectPool.count(), 2);
    EXPECT_TRUE(gNettableObjectPool[0].mPlayEffect);
    // The boid is identified by its mNetId, not by its index in the table. The second field is the
    // player, 2 here, which puts the bats caught under 3 and the boids netted under 2.
    const VelbinEvent caught = {eVelbinEventNetCaught, 2, f->mFlock.mBoids[1].mNetId, 0, 0, 2};
    gVelbinEvents.triggerEvent(caught, false);
    EXPECT_FALSE(f->mFlock.mBoids[1].mAlive);
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, 0), mSavedStats.getStat(eStatScore, 0) + 50);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, 3), mSavedStats.getStat(eStatBatsCaught, 3) + 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatBoidsNetted, 2), mSavedStats.getStat(eStatBoidsNetted, 2) + 1);
}

// Handles are resolved at set-up into a packed list: Pull fills only its second handle, yet the
// flock lands in mFlocks[0] with a count of 1. Unfilled handles and handles to other classes add
// nothing.
TEST_F(VelbinFlockTest, TheManipulatorPullsTheFlocksItsHandlesNameAndLetsGo) {
    playWith({{"Fish1", "VelbinFlock", {{"mModel", "bat.smf"}}},
              {"Fish2", "VelbinFlock", {{"mModel", "bat.smf"}, {"pos", "0, 10, 0"}}},
              {"Pull",
               "VelbinFlockManipulator",
               {{"pos", "1, 12, 3"},
                {"hParentFlock2", "Fish2"},
                {"mInfluenceRadius", "8"},
                {"mIgnoreRadius", "2"},
                {"mInfluenceStrength", "4"},
                {"mAttractorActive", "1"}}},
              {"NotAFlock", "VelbinFlockManipulator", {{"hParentFlock1", "VelbinPlatform1"}}},
              {"Idle", "VelbinFlockManipulator", {}}});
    auto* pull = static_cast<VelbinFlockManipulator*>(mGame->findActorByName("Pull"));
    auto* other = static_cast<VelbinFlockManipulator*>(mGame->findActorByName("NotAFlock"));
    auto* idle = static_cast<VelbinFlockManipulator*>(mGame->findActorByName("Idle"));
    ASSERT_NE(pull, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(pull->getVelbinActorType(), 7);
    EXPECT_EQ(pull->actorFlags, 0x10Bu);
    EXPECT_TRUE(pull->mSetupDone);
    ASSERT_EQ(pull->mNumFlocks, 1);
    EXPECT_EQ(pull->mFlocks[0], flock("Fish2"));
    EXPECT_EQ(other->mNumFlocks, 0);
    {
        // A handle naming another class is skipped with a line.
        CReportCapture report;
        String error;
        CStrList warnings;
        EXPECT_TRUE(other->setup(error, warnings));
        EXPECT_EQ(other->mNumFlocks, 0);
        EXPECT_NE(report.text().find("VelbinFlockManipulator NotAFlock: VelbinPlatform1 is no VelbinFlock\n"),
                  std::string::npos)
            << report.text();
    }
    EXPECT_EQ(idle->mNumFlocks, 0);
    // With no flocks in its list, a manipulator must pass through its frame without touching any
    // entry.
    idle->process(0.1f);
    pull->process(0.1f);
    // A reference to the live flock, so the later checks see each change. It must not be used once
    // Fish2 is deleted below.
    const Flock& pulled = flock("Fish2")->mFlock;
    EXPECT_TRUE(pulled.mSuperAttractorActive);
    // The manipulator is at (1, 12, 3) and the flock at (0, 10, 0), which leaves (1, 2, 3).
    EXPECT_TRUE(pulled.mSuperAttractorPos == CVector(1, 2, 3)); // in the flock's frame
    EXPECT_FLOAT_EQ(pulled.mSuperAttractorRadius, 8.0f);
    EXPECT_FLOAT_EQ(pulled.mSuperAttractorIgnoreRadius, 2.0f);
    EXPECT_FLOAT_EQ(pulled.mSuperAttractorStrength, 4.0f);
    EXPECT_FALSE(flock("Fish1")->mFlock.mSuperAttractorActive);
    pull->mAttractorActive = false;
    // Switching the attractor off takes effect at the next frame, which has to clear the values it
    // wrote earlier as well as the flag.
    pull->process(0.1f);
    EXPECT_FALSE(pulled.mSuperAttractorActive);
    EXPECT_TRUE(pulled.mSuperAttractorPos == CVector(0, 0, 0));
    EXPECT_FLOAT_EQ(pulled.mSuperAttractorRadius, 0.0f);
    // A pulled flock that leaves the level is forgotten before it goes.
    deleteActor(flock("Fish2"));
    // The entry is nulled as well as the count lowered, so the frame below cannot reach the
    // deleted flock.
    EXPECT_EQ(pull->mNumFlocks, 0);
    EXPECT_EQ(pull->mFlocks[0], nullptr);
    pull->process(0.1f);
}

TEST_F(VelbinFlockTest, ADeathEffectTakesThePlaceOfTheHammersBreakAndTheCatchEffect) {
    // The effects run has to exist before the level is played, because the flock's set-up caches
    // its death effect.
    mEffects = std::make_unique<CFlarionRun>();
    mLevelFiles.push_back({effectFilePath("Poof"), writeEffectFile(SEffectFileDesc())});
    VelbinTower* t = playWith({{"Bats",
                                "VelbinFlock",
                                {{"mModel", "bat.smf"},
                                 {"mInitFlockSize", "2"},
                                 {"mFlock.mBoidsAreHammerable", "1"},
                                 {"mFlock.mBoidsAreNettable", "1"},
                                 {"mBoidDeathFXName", "Poof"}}}});
    VelbinFlock* f = flock("Bats");
    ASSERT_NE(f, nullptr);
    VelbinTower::ThrowingHammer& h = t->mThrownHammers.add();
    h = VelbinTower::ThrowingHammer();
    h.mPos = f->mFlock.localToWS(f->mFlock.mBoids[0].mPos);
    // The second boid is moved 50 feet away so that the one hammer cannot reach both, which would
    // upset the count of effects.
    f->mFlock.mBoids[1].mPos = f->mFlock.mBoids[0].mPos + CVector(50, 0, 0);
    const int effects = CFlarionRun::liveInstances();
    f->mFlock.handleHammerBoidIntersection();
    EXPECT_FALSE(f->mFlock.mBoids[0].mAlive);
    EXPECT_TRUE(t->mThrownHammers[0].mDestroyed);
    // Exactly one more instance: if the hammer's break played as well, the count would rise by
    // two.
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1); // the flock's, not the hammer's break
    gNettableObjectPool.clear();
    f->mFlock.handleNetBoidIntersection();
    // Boid 0 is already dead, so only boid 1 is offered to the nets. Its mPlayEffect is off
    // because the flock plays its own death effect, where a flock without one leaves it on.
    ASSERT_EQ(gNettableObjectPool.count(), 1);
    EXPECT_FALSE(gNettableObjectPool[0].mPlayEffect);
    // An effect that cannot be cached fails the set-up.
    auto* lost = static_cast<VelbinFlock*>(CBossClassesScope::place("VelbinFlock", "Lost"));
    lost->mBoidDeathFXName = "Nowhere";
    String error;
    CStrList warnings;
    EXPECT_FALSE(lost->setup(error, warnings));
    EXPECT_FALSE(lost->mSetupDone);
}

// The copies let boids share a few poses without moving in step. They must keep their spacing as
// they advance, so both the starting frames and one later frame are checked.
TEST_F(VelbinFlockTest, AnimatedBoidsUseFiveCopiesAFifthOfTheLoopApart) {
    for (const auto& file : squidModelFiles(SSquidLevelDesc())) {
        mLevelFiles.push_back(file);
    }
    playWith({{"Squids", "VelbinFlock", {{"mUseAnimModel", "1"}, {"mAnimModel", "SquidArm.dfm"}}}});
    VelbinFlock* f = flock("Squids");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->mSetupDone);
    EXPECT_EQ(f->mAnimModel.mChannels[0].mAnimation, 1);
    EXPECT_FLOAT_EQ(f->mAnimModel.mChannels[0].mFrame, 0.0f);
    // Animation 1 runs 4 frames at 30 a second: 0.1 s long, a fifth of it 0.6 frames.
    for (int i = 0; i < VelbinFlock::kNumAnimCopies; ++i) {
        EXPECT_STREQ(f->mAnimCopies[i].getModelName(), "SquidArm.dfm");
        EXPECT_EQ(f->mAnimCopies[i].mChannels[0].mAnimation, 1);
        // Copy 1 starts at frame 0.6 and copy 4 at 2.4, still inside the loop, whose length of 0.1
        // s is three frame steps.
        EXPECT_NEAR(f->mAnimCopies[i].mChannels[0].mFrame, 0.6f * float(i), 1e-3f) << i;
    }
    EXPECT_GT(f->mFlock.mBoidRadius, 0.0f);
    f->process(0.01f);
    // 0.01 s at 30 frames a second is 0.3 of a frame, added to the model and to the copies alike:
    // copy 1 goes from 0.6 to 0.9.
    EXPECT_NEAR(f->mAnimModel.mChannels[0].mFrame, 0.3f, 1e-3f);
    EXPECT_NEAR(f->mAnimCopies[1].mChannels[0].mFrame, 0.9f, 1e-3f);
}

} // namespace
