// The ape boss: set-up from the level, the planes' capsule check, scoring by distance band,
// crashing planes (slots, timing, touches and chain kills), the boss camera and the win.
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/bosses/velbin_ravo_devi.h"
#include "game/core/asset_names.h"
#include "game/core/velbin_stats.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/support/capsule_model.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/effect_writer.h"
#include "tools/content/model_writer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr int kApeEnvironment = 7;
const char* const kApeEffectNames[6] = {
    "RavoDeviPlaneSmokeAndFire", "RavoDeviPlaneDeathExplosion", "RavoDeviPlaneHitExplosion",
    "RavoDeviPointEffectFar",    "RavoDeviPointEffectMiddle",   "RavoDeviPointEffectNear",
};

class RavoDeviTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        gRandomNumber = 12345; // a fixed seed; the world scope puts the old one back
        VelbinCineCam::initClass(&gActorClassRegistry);
        mEffects = std::make_unique<CFlarionRun>();
        const auto env = Velbin::EEnvironmentType(kApeEnvironment);
        mLevelFiles = capsuleModelFiles(
            EnvironmentAsset::AnimatedModel::GetFileName(env, EnvironmentAsset::AnimatedModel::Boss7));
        SModelDesc plane;
        // A 2-foot square: the plane's sphere radius is half its diagonal, sqrt(2).
        plane.parts = {quadPart("wing", -1, -1, -1, 1, 1, 0)};
        mLevelFiles.push_back({std::string("models/") +
                                   EnvironmentAsset::Model::GetFileName(env, EnvironmentAsset::Model::BossProp1) +
                                   ".smb",
                               writeModelFile(plane)});
        for (const char* name : kApeEffectNames) {
            mLevelFiles.push_back({effectFilePath(name), writeEffectFile(SEffectFileDesc())});
        }
        mSavedStats = gVelbinStats;
    }
    void TearDown() override {
        gVelbinStats = mSavedStats;
        CBossLevelFixture::TearDown();
        mEffects.reset();
    }
    // The ape at (0, -30, 140) with its flock 30 feet up (centre (0, 0, 140)), a 36 x 0 x 48 box
    // (a distance band of 10 feet) and, unless left out, the camera at the origin.
    VelbinRavoDevi* playApe(bool withCamera = true, const CLevelFileWriter::Pairs& extra = {}) {
        STowerLevelDesc desc = level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}, {},
                                     {{3, {{"mTDS", "1"}}}});
        desc.environment = kApeEnvironment;
        if (withCamera) {
            desc.actors.push_back({"RavoDeviCam", "VelbinCineCam", {{"pos", "0, 0, 0"}}});
        }
        CLevelFileWriter::Pairs rows = {
            {"pos", "0, -30, 140"}, {"mFlockOffset", "0, 30, 0"}, {"mFlock.mBoundingVol", "36, 0, 48"}};
        rows.insert(rows.end(), extra.begin(), extra.end());
        desc.actors.push_back({"RavoDevi0", "VelbinRavoDevi", rows});
        mTower = play(desc);
        return static_cast<VelbinRavoDevi*>(mGame->findActorByName("RavoDevi0"));
    }
    // Moves every capsule out of the planes' way.
    static void parkCapsules(VelbinRavoDevi* ape) { ape->mBVH.mBasePos = CVector(100000, 0, 0); }

    VelbinTower* mTower = nullptr;
    VelbinStats mSavedStats;
    std::unique_ptr<CFlarionRun> mEffects;
};

TEST_F(RavoDeviTest, SetUpBuildsTheSwarmAndReadsTheCapsuleRows) {
    VelbinRavoDevi* ape = playApe(true, {{"mBVH.mBody.mRadius", "20"}, {"mBVH.mHead.mOffset", "1, 2, 3"}});
    ASSERT_NE(ape, nullptr);
    EXPECT_EQ(ape->mTower, mTower);
    EXPECT_EQ(ape->actorFlags, 9u);
    EXPECT_EQ(ape->mFlock.getNumAliveBoids(), 35);
    EXPECT_EQ(ape->mFlock.mOwner, ape);
    EXPECT_TRUE(ape->mFlock.mBoidsAreHammerable);
    EXPECT_FALSE(ape->mFlock.mBoidsAreNettable);
    EXPECT_TRUE(ape->mFlock.mUseReorientVec);
    EXPECT_EQ(ape->mCamTimer, 0.1f);
    EXPECT_EQ(ape->mBVH.mBody.mRadius, 20.0f);
    EXPECT_TRUE(ape->mBVH.mHead.mOffset == CVector(1, 2, 3));
    EXPECT_EQ(ape->mBVH.mChest.mRadius, 22.5f);
    // The ape holds the current platform still.
    ape->process(1.0f / 60.0f);
    ASSERT_NE(mTower->curPlatform(), nullptr);
    EXPECT_TRUE(mTower->curPlatform()->mTwistLock);
    // The capsules stand where the ape's tags put them.
    EXPECT_TRUE(ape->mBVH.mBasePos == CVector(0, -30, 140));
    EXPECT_NEAR(ape->mBVH.mChest.mPosedPos.y, 40.0f, 1e-4f);
}

TEST_F(RavoDeviTest, PointsByDistanceBandFromTheCamera) {
    struct Band {
        const char* what;
        float distance; // from the camera, along +z
        int points;
    };
    // Camera to flock centre 140; band 10: near = 140 - 16 = 124, far = 1.2 x (124 + 10).
    const Band bands[] = {
        {"exactly near", 124.0f, 100},        {"nearer", 100.0f, 100},   {"between", 140.0f, 250},
        {"exactly far", 1.2f * 134.0f, 1000}, {"farther", 170.0f, 1000},
    };
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    int boid = 0;
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        const int before = gVelbinStats.getStat(eStatSkyPoints, 1);
        ape->mFlock.mBoids[boid].mPos = CVector(0, 0, b.distance - 140.0f);
        CReportCapture report;
        ape->mFlock.killBoid(boid, 1);
        EXPECT_NE(report.text().find("(" + std::to_string(b.points) + ") Points!\n"), std::string::npos)
            << report.text();
        EXPECT_EQ(gVelbinStats.getStat(eStatSkyPoints, 1) - before, b.points);
        ++boid;
    }
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDowned, 1), 5);
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDownedAllPlayers, -1), 5);
    EXPECT_EQ(ape->mFlock.getNumAliveBoids(), 30);
}

TEST_F(RavoDeviTest, WithoutTheCameraPlanesScoreNothingAndTheSwitchIsSkippedWithOneLine) {
    VelbinRavoDevi* ape = playApe(false);
    ASSERT_NE(ape, nullptr);
    {
        CReportCapture report;
        ape->process(0.2f);
        EXPECT_NE(report.text().find("no camera named RavoDeviCam"), std::string::npos);
    }
    EXPECT_LT(ape->mCamTimer, 0.0f);
    CReportCapture report;
    ape->process(0.2f);
    ape->mFlock.killBoid(0, 0);
    ape->mFlock.killBoid(1, 0);
    EXPECT_EQ(report.text().find("Points!"), std::string::npos);
    const std::string text = report.text();
    EXPECT_EQ(text.find("no camera"), text.rfind("no camera"));
    EXPECT_EQ(gVelbinStats.getStat(eStatSkyPoints, 0), 0);
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDownedAllPlayers, -1), 2);
    EXPECT_TRUE(ape->mPlanes[1].mActive);
}

TEST_F(RavoDeviTest, TheCameraTakesTheViewAfterATenthOfASecond) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    auto* cam = static_cast<VelbinCineCam*>(mGame->findActorByName("RavoDeviCam"));
    ASSERT_NE(cam, nullptr);
    ape->process(0.05f);
    EXPECT_EQ(cam->mMode, eCineCamIdle);
    ape->process(0.06f);
    // The tower starts the camera's glide from the current view.
    EXPECT_EQ(cam->mMode, eCineCamLerpFrom);
    EXPECT_LT(ape->mCamTimer, 0.0f);
}

TEST_F(RavoDeviTest, EighteenthCrashTakesSlotZeroAndStopsItsSmoke) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    for (int i = 0; i < 17; ++i) {
        ape->mFlock.mBoids[i].mPos = CVector(float(i) * 5.0f - 40.0f, 0, 0);
        ape->mFlock.killBoid(i, 0);
    }
    for (const VelbinRavoDevi::CrashingPlane& plane : ape->mPlanes) {
        EXPECT_TRUE(plane.mActive);
    }
    const int oldSmoke = ape->mPlanes[0].mSmokeFX;
    ASSERT_TRUE(gFlarion->isEffectActive(oldSmoke));
    ape->mPlanes[0].mTimer = 1.0f;
    ape->mFlock.mBoids[20].mPos = CVector(5, 5, 5);
    ape->mFlock.killBoid(20, 2);
    EXPECT_FALSE(gFlarion->isEffectActive(oldSmoke));
    EXPECT_TRUE(gFlarion->isEffectActive(ape->mPlanes[0].mSmokeFX));
    EXPECT_EQ(ape->mPlanes[0].mTimer, 0.0f);
    EXPECT_EQ(ape->mPlanes[0].mPlayer, 2);
    EXPECT_TRUE(ape->mPlanes[0].mPos == CVector(5, 35, 5));
}

TEST_F(RavoDeviTest, ACrashExplodesAtTwoAndAHalfAndEndsAtTwoPointNine) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    ape->mFlock.mBoids[0].mPos = CVector(0, 0, 0);
    ape->mFlock.mBoids[0].mVel = CVector(0, 0, 0);
    ape->mFlock.mBoids[0].mHitVel = CVector(0, 100, 0);
    ape->mFlock.killBoid(0, 0);
    for (int i = 1; i < 35; ++i) {
        ape->mFlock.mBoids[i].mAlive = false; // nothing to chain into
    }
    parkCapsules(ape);
    VelbinRavoDevi::CrashingPlane& plane = ape->mPlanes[0];
    ASSERT_TRUE(plane.mActive);
    EXPECT_TRUE(plane.mVel == CVector(0, 100, 0));
    const int smoke = plane.mSmokeFX;
    plane.update(ape, 0.5f);
    // The fall: (0, -40, 0) a second on top of the hammer's push.
    EXPECT_NEAR(plane.mVel.y, 100.0f - 20.0f, 1e-4f);
    plane.mTimer = 2.45f;
    plane.update(ape, 0.04f);
    EXPECT_FALSE(plane.mExploded);
    plane.update(ape, 0.02f);
    EXPECT_TRUE(plane.mExploded);
    EXPECT_TRUE(plane.mActive);
    EXPECT_TRUE(gFlarion->isEffectActive(smoke));
    plane.mTimer = 2.89f;
    plane.update(ape, 0.005f);
    EXPECT_TRUE(plane.mActive);
    plane.update(ape, 0.01f);
    EXPECT_FALSE(plane.mActive);
    EXPECT_EQ(plane.mTimer, 0.0f);
    EXPECT_FALSE(gFlarion->isEffectActive(smoke));
}

TEST_F(RavoDeviTest, TouchingTheApeCutsTheCrashShortAndPassingAPlaneDownsIt) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    parkCapsules(ape);
    ape->mFlock.mBoids[0].mPos = CVector(0, 0, 0);
    ape->mFlock.killBoid(0, 3);
    VelbinRavoDevi::CrashingPlane& plane = ape->mPlanes[0];
    // One capsule right where the plane is (world (0, 0, 140)).
    ape->mBVH.mBasePos = CVector(0, 0, 140);
    for (int i = 0; i < VelbinYetiBVH::eColPosCount; ++i) {
        VelbinYetiBVH::ColCap& cap = ape->mBVH.getColCap(i);
        cap.mPosedPos = CVector(0, 0, 1000);
        cap.mOffset = CVector(0, 0, 0);
    }
    ape->mBVH.mHead.mPosedPos = CVector(0, -1, 0);
    ape->mBVH.mHead.mRadius = 1.0f;
    // And a flying plane a foot away.
    ape->mFlock.mBoids[1].mPos = CVector(1, 0, 0);
    for (int i = 2; i < 35; ++i) {
        ape->mFlock.mBoids[i].mAlive = false;
    }
    plane.update(ape, 0.01f);
    EXPECT_EQ(plane.mTimer, 2.25f);
    EXPECT_FALSE(ape->mFlock.mBoids[1].mAlive);
    EXPECT_TRUE(ape->mPlanes[1].mActive);
    EXPECT_EQ(ape->mPlanes[1].mPlayer, 3);
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDowned, 3), 2);
}

TEST_F(RavoDeviTest, ThirtyFivePlanesDownWinEveryFrame) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    gVelbinStats.setStat(eStatPlanesDownedAllPlayers, 34, -1);
    ape->process(1.0f / 60.0f);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateNone);
    gVelbinStats.setStat(eStatPlanesDownedAllPlayers, 35, -1);
    ape->process(1.0f / 60.0f);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_EQ(mTower->mAlternateResultDelay, 0.1f);
    // Asked again the next frame; a pending result is kept as it is.
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
    ape->process(1.0f / 60.0f);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
}

TEST_F(RavoDeviTest, AHammerThatDownsAPlaneKeepsFlying) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    parkCapsules(ape);
    for (int i = 0; i < 35; ++i) {
        ape->mFlock.mBoids[i].mPos = CVector(float(i) * 20.0f - 300.0f, 0, 0);
        ape->mFlock.mBoids[i].mVel = CVector(0, 0, 0);
    }
    VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
    h = VelbinTower::ThrowingHammer();
    h.mPos = ape->mFlock.localToWS(ape->mFlock.mBoids[15].mPos);
    h.mVel = CVector(0, 0, 5);
    ape->mFlock.update(1.0f / 60.0f);
    EXPECT_FALSE(ape->mFlock.mBoids[15].mAlive);
    EXPECT_FALSE(mTower->mThrownHammers[0].mDestroyed);
    EXPECT_TRUE(ape->mPlanes[0].mActive);
}

TEST_F(RavoDeviTest, OnePlaneAFrameIsPushedOutOfTheCapsulesAndHumsFollowLivePlanes) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    // One ball of radius 5 at the flock's centre, in the set's frame (the ape is unturned).
    ape->mBVH.mBasePos = ape->pos;
    for (int i = 0; i < VelbinYetiBVH::eColPosCount; ++i) {
        ape->mBVH.getColCap(i).mPosedPos = CVector(0, 0, 5000);
    }
    VelbinYetiBVH::ColCap& ball = ape->mBVH.mHead;
    ball.mPosedPos = CVector(0, 30, 0);
    ball.mOffset = CVector(0, 0, 0);
    ball.mRadius = 5.0f;
    ball.mMedialAxisLength = 0.0f;
    for (int i = 0; i < 35; ++i) {
        ape->mFlock.mBoids[i].mAlive = i == 3 || i == 7;
    }
    Flock::Boid& inside = ape->mFlock.mBoids[3];
    ape->mNextBVHBoid = 0;
    ape->mFlock.mMaxVel = 0.0f;
    ape->mFlock.mMinVel = 0.0f;
    inside.mPos = CVector(0, 1, 0);
    inside.mVel = CVector(0, 0, 0);
    ape->updateFlock(1.0f / 60.0f);
    EXPECT_EQ(ape->mNextBVHBoid, 4);
    // Pushed to the surface plus its own radius, straight up.
    EXPECT_GT(inside.mPos.y, 5.0f);
    EXPECT_NEAR(inside.mPos.x, 0.0f, 0.5f);
    ape->updateFlock(1.0f / 60.0f);
    EXPECT_EQ(ape->mNextBVHBoid, 8);
    // Past the last live plane the search wraps round to the first.
    ape->updateFlock(1.0f / 60.0f);
    EXPECT_EQ(ape->mNextBVHBoid, 4);
    // The hums: each empty slot takes the next live plane from the last one taken, so slots share
    // planes; a plane that dies frees its slots, and one stays empty where the search, started
    // just past the only live plane, finds none.
    ape->updateIdleSounds(1.0f / 60.0f);
    const int first[5] = {3, 7, 3, 7, 3};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(ape->mIdleSoundBoids[s], first[s]) << s;
    }
    ape->mFlock.mBoids[3].mAlive = false;
    ape->updateIdleSounds(1.0f / 60.0f);
    const int after[5] = {7, 7, -1, 7, 7};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(ape->mIdleSoundBoids[s], after[s]) << s;
    }
    // One plane left: the search from just past it skips it, so every other frame's check falls
    // on boid 0, dead, and the next starts from 1 and finds the plane again.
    const int checked[4] = {8, 1, 8, 1};
    for (int f = 0; f < 4; ++f) {
        ape->updateFlock(1.0f / 60.0f);
        EXPECT_EQ(ape->mNextBVHBoid, checked[f]) << f;
    }
}

TEST_F(RavoDeviTest, HammersDownThePlanesOneByOneUntilTheLevelIsWon) {
    VelbinRavoDevi* ape = playApe();
    ASSERT_NE(ape, nullptr);
    const float dt = 1.0f / 30.0f;
    int frames = 0;
    for (; frames < 3000 && mTower->mAlternateResult == VelbinTower::eAlternateNone; ++frames) {
        // One hammer in the air, aimed each frame at the next plane still flying.
        const int next = ape->mFlock.getNextAliveBoid(0);
        if (next >= 0) {
            if (mTower->mThrownHammers.mCount == 0) {
                VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
                h = VelbinTower::ThrowingHammer();
                h.mPlayer = 0;
            }
            VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
            const Flock::Boid& b = ape->mFlock.mBoids[next];
            h.mPos = ape->mFlock.localToWS(b.mPos + b.mVel * dt);
            h.mVel = CVector(0, 0, 10);
        }
        ape->process(dt);
    }
    EXPECT_EQ(ape->mFlock.getNumAliveBoids(), 0);
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDownedAllPlayers, -1), 35);
    EXPECT_EQ(gVelbinStats.getStat(eStatPlanesDowned, 0), 35);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_FALSE(mTower->mThrownHammers[0].mDestroyed);
    EXPECT_GE(gVelbinStats.getStat(eStatSkyPoints, 0), 35 * 100);
}

TEST_F(RavoDeviTest, AMissingEffectFailsTheSetUpWithItsLine) {
    // The level's disc lacks the hit explosion: the third effect cached.
    mLevelFiles.erase(std::remove_if(mLevelFiles.begin(), mLevelFiles.end(),
                                     [](const std::pair<std::string, std::string>& f) {
                                         return f.first == effectFilePath("RavoDeviPlaneHitExplosion");
                                     }),
                      mLevelFiles.end());
    STowerLevelDesc desc = level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, {{"mTDS", "1"}}}});
    desc.environment = kApeEnvironment;
    ASSERT_NE(play(desc), nullptr);
    auto* other = static_cast<VelbinRavoDevi*>(CBossClassesScope::place("VelbinRavoDevi", "RavoDevi1"));
    ASSERT_NE(other, nullptr);
    String error;
    CStrList warnings;
    CReportCapture report;
    EXPECT_FALSE(other->setup(error, warnings));
    EXPECT_NE(report.text().find("Failed To Load Hit Explosion Effect!\n"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("Failed To Load Plane Smoke Effect!"), std::string::npos);
}

} // namespace
