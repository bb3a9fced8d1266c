// The capsule set: its default table, posing from a skinned model's tags, the sphere test and the
// bounce of thrown hammers.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/bosses/velbin_yeti_bvh.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/support/capsule_model.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

void expectNearVector(const CVector& got, const CVector& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A set whose capsules are all far away, unturned and without offsets; the cases place the ones
// they use.
VelbinYetiBVH farSet() {
    VelbinYetiBVH set;
    for (int i = 0; i < VelbinYetiBVH::eColPosCount; ++i) {
        VelbinYetiBVH::ColCap& cap = set.getColCap(i);
        cap.mOrient = CEulerAngles(0, 0, 0);
        cap.mOffset = CVector(0, 0, 0);
        cap.mPosedPos = CVector(1000.0f + 100.0f * float(i), 0, 0);
        cap.mPosedOrient = CEulerAngles(0, 0, 0);
        cap.mRadius = 1.0f;
        cap.mMedialAxisLength = 0.0f;
    }
    return set;
}

TEST(YetiCapsulesTest, TheDefaultTableAndOutOfRangeCapsules) {
    VelbinYetiBVH set;
    const VelbinYetiBVH::ColCap& body = set.getColCap(8);
    EXPECT_EQ(&body, &set.mBody);
    EXPECT_TRUE(body.mOffset == CVector(0, -37, 8));
    EXPECT_EQ(body.mRadius, 34.0f);
    EXPECT_EQ(body.mMedialAxisLength, 15.0f);
    EXPECT_EQ(body.mOrient.heading, 1.570796f);
    const VelbinYetiBVH::ColCap& chest = set.getColCap(1);
    EXPECT_EQ(chest.mRadius, 22.5f);
    EXPECT_EQ(chest.mOrient.pitch, 1.570796f);
    EXPECT_TRUE(set.getColCap(7).mOffset == CVector(6, -6, -3));
    EXPECT_EQ(set.getColCap(5).mOrient.heading, -0.523599f);
    EXPECT_EQ(&set.getColCap(9), &set.mHead);
    EXPECT_EQ(&set.getColCap(-1), &set.mHead);
    EXPECT_EQ(&set.getColCap(4), &set.mUpperArmR);
    // A reset puts back the table, the base and the posed places.
    set.mBody.mRadius = 2.0f;
    set.mBody.mPosedPos = CVector(1, 2, 3);
    set.mBody.mVisible = true;
    set.mBasePos = CVector(5, 5, 5);
    set.resetVars();
    EXPECT_EQ(set.mBody.mRadius, 34.0f);
    EXPECT_TRUE(set.mBody.mPosedPos == CVector(0, 0, 0));
    EXPECT_FALSE(set.mBody.mVisible);
    EXPECT_TRUE(set.mBasePos == CVector(0, 0, 0));
}

TEST(YetiCapsulesTest, SphereCases) {
    struct Case {
        const char* what;
        CVector centre;
        float radius;
        bool hit;
        CVector normal;  // in the set's frame
        CVector contact; // in the world
    };
    // Capsule 2 lies along z from (0, 0, -5) to (0, 0, 5), radius 2; capsule 5 is a ball of
    // radius 3 at (0, 4, 0) (half-length 0). The set sits at (100, 0, 0), unturned.
    const Case cases[] = {
        {"beside the core", {103, 0, 1}, 0.5f, false, {1, 0, 0}, {103, 0, 1}},
        {"touching the side", {102.5f, 0, 1}, 0.5f, true, {1, 0, 0}, {102.5f, 0, 1}},
        {"past the end clamps to the end", {100, 0, 7}, 1.0f, true, {0, 0, 1}, {100, 0, 8}},
        {"both touched: the lower index wins", {100, 1.5f, 0}, 1.0f, true, {0, 1, 0}, {100, 3, 0}},
        {"the ball alone, as a sphere", {100, 7.5f, 0}, 1.0f, true, {0, 1, 0}, {100, 8, 0}},
        {"just past the ball", {100, 8.01f, 0}, 1.0f, false, {0, 1, 0}, {100, 8.01f, 0}},
        {"centre on the core: zero normal", {100, 0, -3}, 1.0f, true, {0, 0, 0}, {100, 0, -3}},
    };
    VelbinYetiBVH set = farSet();
    set.mBasePos = CVector(100, 0, 0);
    set.mShoulderR.mPosedPos = CVector(0, 0, 0);
    set.mShoulderR.mRadius = 2.0f;
    set.mShoulderR.mMedialAxisLength = 5.0f;
    set.mUpperArmL.mPosedPos = CVector(0, 4, 0);
    set.mUpperArmL.mRadius = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVector normal(9, 9, 9), contact(9, 9, 9);
        EXPECT_EQ(set.sphereIntersection(c.centre, c.radius, normal, contact), c.hit);
        expectNearVector(contact, c.contact);
        if (c.hit) {
            expectNearVector(normal, c.normal);
        }
    }
}

TEST(YetiCapsulesTest, OffsetsTurnWithTheCombinedOrientationAndTheSetPlacesThem) {
    VelbinYetiBVH set = farSet();
    // Posed a quarter turn in heading, offset 10 forward: the centre is 10 along +x, the core
    // runs along x.
    set.mHead.mPosedPos = CVector(0, 20, 0);
    set.mHead.mPosedOrient = CEulerAngles(0, 1.0f, 0);
    set.mHead.mOrient = CEulerAngles(0, 0.5707963f, 0);
    set.mHead.mOffset = CVector(0, 0, 10);
    set.mHead.mMedialAxisLength = 4.0f;
    set.mHead.mRadius = 1.0f;
    CVector normal, contact;
    EXPECT_TRUE(set.sphereIntersection(CVector(13.5f, 20, 0), 0.5f, normal, contact));
    EXPECT_FALSE(set.sphereIntersection(CVector(10, 20, 2.0f), 0.5f, normal, contact));
    // The whole set turned a half turn about y and moved: the capsule's world centre is (-10, 20, 0)
    // from the base, and the push-out normal stays in the set's frame.
    set.mBasePos = CVector(0, 0, 50);
    set.mBaseOrient = CEulerAngles(0, 3.1415927f, 0);
    EXPECT_TRUE(set.sphereIntersection(CVector(-10, 21.5f, 50), 0.6f, normal, contact));
    expectNearVector(normal, CVector(0, 1, 0));
    expectNearVector(contact, CVector(-10, 21.6f, 50));
    EXPECT_TRUE(set.sphereIntersection(CVector(-10, 20, 51.5f), 0.6f, normal, contact));
    expectNearVector(normal, CVector(0, 0, -1));
    expectNearVector(contact, CVector(-10, 20, 51.6f));
}

TEST(YetiCapsulesTest, LerpOrientIsTheQuaternionHalfway) {
    const CEulerAngles a(0, 0, 0), b(0, 1.2f, 0);
    const CEulerAngles half = LerpOrient(a, b, 0.5f);
    EXPECT_NEAR(half.heading, 0.6f, 1e-5f);
    EXPECT_NEAR(half.pitch, 0.0f, 1e-5f);
    const CEulerAngles end = LerpOrient(CEulerAngles(0.3f, 0.2f, 0.1f), b, 1.0f);
    EXPECT_NEAR(end.heading, 1.2f, 1e-5f);
    EXPECT_NEAR(end.bank, 0.0f, 1e-5f);
}

class YetiCapsulesLevelTest : public CBossLevelFixture {
  protected:
    void SetUp() override {
        CBossLevelFixture::SetUp();
        mLevelFiles = capsuleModelFiles("CapsuleBeast");
        const auto without = capsuleModelFiles("NoHands", "blocklthand");
        mLevelFiles.insert(mLevelFiles.end(), without.begin(), without.end());
        mTower = play(level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}, {},
                            {{3, {{"mTDS", "1"}}}}));
        ASSERT_NE(mTower, nullptr);
    }
    void bindModel(CDeformableModelInstance& model, const char* name) {
        model.setModelName(name);
        String error;
        CStrList messages;
        ASSERT_TRUE(model.cache(error, messages)) << static_cast<const char*>(error);
    }
    // The index of a new steered hammer (the array may move as it grows).
    int hammerAt(const CVector& pos, const CVector& vel) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h = VelbinTower::ThrowingHammer();
        h.mPos = pos;
        h.mVel = vel;
        h.mSteerable = true;
        return mTower->mThrownHammers.mCount - 1;
    }
    VelbinTower* mTower = nullptr;
};

TEST_F(YetiCapsulesLevelTest, CapsulesArePosedFromTagsAndMidways) {
    CDeformableModelInstance model;
    bindModel(model, "CapsuleBeast.dfm");
    VelbinYetiBVH set;
    CReportCapture report;
    set.updateCapsFromDM(model, CVector(1, 2, 3), CEulerAngles(0, 0.25f, 0));
    EXPECT_EQ(report.text(), "");
    EXPECT_TRUE(set.mBasePos == CVector(1, 2, 3));
    EXPECT_EQ(set.mBaseOrient.heading, 0.25f);
    expectNearVector(set.mHead.mPosedPos, CVector(0, 60, 5));
    expectNearVector(set.mChest.mPosedPos, CVector(0, 40, 0));
    expectNearVector(set.mBody.mPosedPos, CVector(0, 40, 0));
    expectNearVector(set.mShoulderL.mPosedPos, CVector(10, 50, 0));
    // Midways: upper arms between shoulder and arm, lower arms between arm and hand.
    expectNearVector(set.mUpperArmR.mPosedPos, CVector(-15, 45, 0));
    expectNearVector(set.mUpperArmL.mPosedPos, CVector(15, 45, 0));
    expectNearVector(set.mLowerArmR.mPosedPos, CVector(-25, 35, 0));
    expectNearVector(set.mLowerArmL.mPosedPos, CVector(25, 35, 0));
    // The turned hand gives the right forearm half its turn; the left one is unturned.
    EXPECT_NEAR(std::fabs(set.mLowerArmR.mPosedOrient.heading), 0.7853982f, 1e-4f);
    EXPECT_NEAR(set.mLowerArmR.mPosedOrient.pitch, 0.0f, 1e-4f);
    EXPECT_NEAR(set.mLowerArmL.mPosedOrient.heading, 0.0f, 1e-5f);
    // A value outside the table leaves its outputs alone.
    CVector pos(7, 7, 7);
    CEulerAngles orient(1, 1, 1);
    set.getPosAndOrient(model, 9, pos, orient);
    EXPECT_TRUE(pos == CVector(7, 7, 7));
    EXPECT_EQ(orient.heading, 1.0f);
}

TEST_F(YetiCapsulesLevelTest, AMissingTagLogsAndPosesAtTheOrigin) {
    CDeformableModelInstance model;
    bindModel(model, "NoHands.dfm");
    VelbinYetiBVH set;
    CReportCapture report;
    set.updateCapsFromDM(model, CVector(0, 0, 0), CEulerAngles(0, 0, 0));
    EXPECT_EQ(report.text(), "Failed finding tag blocklthand in the model NoHands.dfm\n");
    // Halfway between the left arm and the origin.
    expectNearVector(set.mLowerArmL.mPosedPos, CVector(10, 20, 0));
    expectNearVector(set.mUpperArmL.mPosedPos, CVector(15, 45, 0));
}

TEST_F(YetiCapsulesLevelTest, HammersBounceAlongTheWorldNormalAndStopOnTheCore) {
    const float r = mTower->getThrownHammerRadius();
    VelbinYetiBVH set = farSet();
    // One ball of radius 2 at the set's (0, 0, 3); the set at (50, 0, 0) turned a quarter turn:
    // the ball's world centre is (53, 0, 0).
    set.mHead.mPosedPos = CVector(0, 0, 3);
    set.mHead.mRadius = 2.0f;
    set.mBasePos = CVector(50, 0, 0);
    set.mBaseOrient = CEulerAngles(0, 1.5707963f, 0);
    const CVector ball = set.mBasePos + GenMatrix(set.mBaseOrient).xformB2I(CVector(0, 0, 3));
    expectNearVector(ball, CVector(53, 0, 0));
    const int b = hammerAt(ball + CVector(0, 0, 1.0f), CVector(0, 0, -6));
    const int s = hammerAt(ball, CVector(3, 4, 0));
    const int m = hammerAt(ball + CVector(0, 0, 2.0f + r + 0.5f), CVector(0, 0, -6));
    set.respondToHammers(mTower);
    const VelbinTower::ThrowingHammer& bounced = mTower->mThrownHammers[b];
    const VelbinTower::ThrowingHammer& stopped = mTower->mThrownHammers[s];
    const VelbinTower::ThrowingHammer& missed = mTower->mThrownHammers[m];
    // Pushed out along world +z (the set-frame normal is -x), at the same speed.
    expectNearVector(bounced.mVel, CVector(0, 0, 6));
    expectNearVector(bounced.mPos, ball + CVector(0, 0, 2.0f + r));
    EXPECT_FALSE(bounced.mSteerable);
    EXPECT_EQ(bounced.mDeathTimer, 3.0f);
    expectNearVector(stopped.mVel, CVector(0, 0, 0));
    expectNearVector(stopped.mPos, ball);
    EXPECT_EQ(stopped.mDeathTimer, 3.0f);
    EXPECT_TRUE(missed.mSteerable);
    EXPECT_EQ(missed.mDeathTimer, -1.0f);
    expectNearVector(missed.mVel, CVector(0, 0, -6));
    set.respondToHammers(nullptr);
}

} // namespace
