// Where the shapes of a stack are drawn, state by state, and which model each shape shows: the
// landing squash, the chute's slide out to the slot, the freeze creeping down, a twirling stack
// turned over, and the column angle of a ring position.
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/plain_textures.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Wraps getShapePosandOrient so that a test can ask for the position or the rotation alone. Each
// helper starts its output at a value no test expects from a real pose.
class StackPosesTest : public CTowerPlayFixture {
  protected:
    CVector posesShapePos(int s, int b) {
        // This start value survives when the manager writes nothing, which is how the test of free
        // records recognises an untouched output.
        CVector pos(99.0f, 99.0f, 99.0f);
        CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
        stacks().getShapePosandOrient(s, b, pos, rot);
        return pos;
    }
    CQuat posesShapeRot(int s, int b) {
        CVector pos(0.0f, 0.0f, 0.0f);
        // A unit quaternion of 120 degrees about the diagonal, so an unwritten rotation is not
        // mistaken for the identity.
        CQuat rot(0.5f, 0.5f, 0.5f, 0.5f);
        stacks().getShapePosandOrient(s, b, pos, rot);
        return rot;
    }
};

// Compares each axis by itself, so a failure shows which one is off.
void posesExpectNear(const CVector& a, const CVector& b, const char* what, float tol = 1.0e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Equal rotations (q and -q are the same rotation).
void posesExpectSameRotation(const CQuat& a, const CQuat& b, const char* what) {
    // For unit quaternions this is the cosine of half the angle between them, 1 or -1 when they
    // match. The tolerance of 1e-5 lets through a difference of about half a degree.
    const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1.0e-5f) << what;
}

constexpr float kPosesShapeH = 1.04f; // the normal set's shape height

TEST_F(StackPosesTest, ALandedStackSquashesAndSettlesWithinAFifthOfASecond) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const int s = landedStack(1, 2, 1, 3);
    stack(s).mHeight = 0.0f;
    const VelbinPlatform* p = platform(1);
    const CVector slot = p->getCurPlatformSlotPos(PlatformSlot(2));
    const struct {
        float time;
        float squash;
        int model;
    } cases[] = {
        {0.0f, 1.0f, 0}, {0.06f, 0.854f, 1}, {0.1f, 0.75f, 2}, {0.16f, 0.904f, 1}, {0.2f, 1.0f, 0}, {1.5f, 1.0f, 0},
    };
    for (const auto& c : cases) {
        stack(s).mStateTime = c.time;
        EXPECT_NEAR(stacks().getSquash(s), c.squash, 1.0e-4f) << c.time;
        EXPECT_EQ(stacks().getSquashType(s), c.model) << c.time;
        for (int b = 0; b < 3; ++b) {
            // Shape centres sit at half, one and a half and two and a half shape heights above the
            // slot. At a squash of 0.75 that is 0.39, 1.17 and 1.95 instead of 0.52, 1.56 and 2.6.
            const CVector want = slot + p->mCurUp * (c.squash * kPosesShapeH * (float(b) + 0.5f));
            posesExpectNear(posesShapePos(s, b), want, "shapes follow the squashed height");
        }
    }
    // Only a landed stack squashes.
    stack(s).mState = VelbinStack::eStackSinking;
    // At this time a landed stack would be at its lowest, 0.75 with model 2, so a result of 1 and
    // 0 can only come from the state.
    stack(s).mStateTime = 0.1f;
    EXPECT_FLOAT_EQ(stacks().getSquash(s), 1.0f);
    EXPECT_EQ(stacks().getSquashType(s), 0);
}

// The height of the bottom shape's centre decides where the whole stack stands. Above 3.725 it
// comes down the platform's centre line, from there to 0 it moves outward in proportion, and below
// 0 it stays at the slot.
TEST_F(StackPosesTest, AChuteStackSlidesFromThePlatformCentreOutToItsSlot) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const VelbinPlatform* chute = platform(0);
    const CVector centre = chute->pos;
    const CVector up = chute->mInitialUp;
    // Chute poses are measured from the platform's initial up and initial slot, where the landed
    // test uses the current ones.
    const CVector slot = chute->getInitialPlatformSlotPos(PlatformSlot(1));
    const int s = newStack(VelbinStack::eStackInChute, 0, 1, 0, 2, VelbinStack::eSpeedNormal);
    const float half = 0.5f * kPosesShapeH;
    const struct {
        float centreHeight; // of the bottom shape
        CVector anchor;
        const char* what;
    } cases[] = {
        {3.725f + 2.0f, centre + up * 2.0f, "above the slide: straight up the centre"},
        {3.725f, centre, "at 3.725: the centre"},
        {3.725f * 0.5f, centre + (slot - centre) * 0.5f, "halfway"},
        {0.0f, slot, "at 0: the slot"},
        {-2.0f, slot, "below: still the slot"},
    };
    for (const auto& c : cases) {
        // mHeight is the underside of the stack while the table gives the centre of its bottom
        // shape, half a shape higher: 3.725 becomes a height of 3.205.
        stack(s).mHeight = c.centreHeight - half;
        posesExpectNear(posesShapePos(s, 0), c.anchor + up * half, c.what);
        // The second shape shares the anchor of the first and only sits one shape height further
        // up, so the stack slides out as one piece and does not bend.
        posesExpectNear(posesShapePos(s, 1), c.anchor + up * (3.0f * half), c.what);
    }
}

// The top shape freezes at once and each one below it 0.2 seconds later. In a stack of four, shape
// b turns at (3 - b) * 0.2 seconds, so the bottom one follows at 0.6.
TEST_F(StackPosesTest, AFreezeCreepsDownFromTheTopShapeByShape) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const int s = landedStack(1, 0, 2, 4);
    // Well past the landing squash, so the expected models can all use squish type 0.
    stack(s).mStateTime = 5.0f;
    stack(s).mDeathType = Velbin::eShapeDeathFrozen;
    const int F = Velbin::eShapeDeathFrozen;
    const int N = Velbin::eShapeDeathNormal;
    const struct {
        float time;
        int looks[4]; // bottom first
    } cases[] = {
        {0.0f, {N, N, N, F}},  {0.19f, {N, N, N, F}}, {0.21f, {N, N, F, F}},
        {0.41f, {N, F, F, F}}, {0.61f, {F, F, F, F}}, {3.0f, {F, F, F, F}},
    };
    for (const auto& c : cases) {
        stack(s).mDeathTypeTime = c.time;
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(stacks().getShapeDeathType(s, b), c.looks[b]) << c.time << " shape " << b;
            // The model has to follow the look of the single shape and not that of the stack, or a
            // half-frozen stack would be drawn in one look.
            EXPECT_EQ(stacks().getModelForStack(s, b),
                      GetShapeModel(Velbin::eShapeSquare, Velbin::EShapeSet(mTower->mShapeSet),
                                    Velbin::EShapeSquishType(0), Velbin::EShapeDeathType(c.looks[b])));
        }
    }
    // Other looks cover the whole stack at once.
    stack(s).mDeathType = Velbin::eShapeDeathBurnt;
    // At time 0 a freeze would have reached the top shape only, so four burnt shapes show that
    // this look does not wait for the clock.
    stack(s).mDeathTypeTime = 0.0f;
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(stacks().getShapeDeathType(s, b), Velbin::eShapeDeathBurnt);
    }
}

// Compares a twirling stack with itself: poses at angle 0 are recorded and must come back in
// opposite order at 180 degrees.
TEST_F(StackPosesTest, ATwirlingStackTurnedHalfwayListsItsShapesInReverse) {
    // The last argument sets properties by platform index, here on the twirl's start at 2 and its
    // end at 3.
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, eTowerPlatTerminal},
              {}, {{2, {{"mTDS", "4"}, {"mTwirlDir", "1"}}}, {3, {{"mTDS", "0"}, {"mNumTwirlsRequired", "1"}}}});
    const int s = fallingStack(3, 1, 0, 4, 6.0f);
    stack(s).mTwirling = true;
    stack(s).mTwirlBaseCount = 4;
    // The pivot of 2 is the middle of the four shapes, so a half turn puts shape b exactly where
    // shape 3 - b was. With an off-centre pivot the positions would not pair up.
    stack(s).mTwirlPivotCount = 2;
    stack(s).mTwirlAngle = 0.0f;
    CVector upright[4];
    for (int b = 0; b < 4; ++b) {
        upright[b] = posesShapePos(s, b);
    }
    // Guards the comparison below, which would also pass if all four shapes lay on one spot. On a
    // straight path the ends are 3 * 1.04 = 3.12 apart; the limit of 2.6 leaves room for a curve.
    EXPECT_GT((upright[3] - upright[0]).length(), 2.5f * kPosesShapeH) << "the shapes spread along the path";
    stack(s).mTwirlAngle = 180.0f;
    for (int b = 0; b < 4; ++b) {
        posesExpectNear(posesShapePos(s, b), upright[3 - b], "turned over", 1.0e-3f);
    }
    // Not twirling: the shapes follow the path again.
    stack(s).mTwirling = false;
    CVector pathPos;
    CVector pathUp;
    // The angle is still 180 but no longer counts. The path is asked at the centre of the bottom
    // shape: 6 + 0.52 = 6.52.
    platform(3)->getShapePathPosAndUp(RadialPos(1), 6.0f + 0.5f * kPosesShapeH, pathPos, pathUp);
    posesExpectNear(posesShapePos(s, 0), pathPos, "on the path");
}

// The angle is a full turn less one slot's share for each ring position: with 5 slots, position 1
// gives 360 - 72 = 288 degrees. Position 0 gives 360, the same rotation as none.
TEST_F(StackPosesTest, TheColumnAngleOfARingPositionDependsOnTheSlotCount) {
    const struct {
        int slots;
        int radialPos;
        float degrees;
    } cases[] = {{5, 1, 288.0f}, {3, 1, 240.0f}, {4, 1, 270.0f}, {5, 0, 360.0f}};
    for (const auto& c : cases) {
        // The slot count belongs to the stage, so every case loads its tower anew.
        playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal},
                  {{"mStage.mNumSlots", std::to_string(c.slots)}});
        // Makes sure the setting was taken up; otherwise the angles would be checked against the
        // wrong number of slots.
        ASSERT_EQ(mTower->numSlots(), c.slots);
        const VelbinPlatform* p = platform(1);
        const int s = landedStack(1, c.radialPos, 0, 1);
        stack(s).mStateTime = 1.0f;
        // The column turn is combined with the platform's current orientation, so the shapes turn
        // along with their platform.
        const CQuat want = quatRotAxis(c.degrees * 0.017453292f, kUnitVectorY) * p->mCurOrientation;
        posesExpectSameRotation(posesShapeRot(s, 0), want, std::to_string(c.slots).c_str());
        // A chute stack turns about its platform's up by the same angle.
        const int chute = newStack(VelbinStack::eStackInChute, 0, c.radialPos, 0, 1, VelbinStack::eSpeedNormal);
        const CVector up = platform(0)->mInitialUp;
        // The chute's up need not be the world's Y, so the expected rotation first relates Y to
        // that up and turns about the up itself.
        posesExpectSameRotation(posesShapeRot(chute, 0),
                                quatRotVectorIntoVector(kUnitVectorY, up) * quatRotAxis(c.degrees * 0.017453292f, up),
                                "chute");
    }
}

// One record is pushed through the special cases by overwriting its fields: free, placeholder,
// missing platform, and back to an ordinary stack.
TEST_F(StackPosesTest, RecordsNotInUseAndPlaceholdersKeepTheirPose) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const int s = landedStack(1, 0, 0, 2);
    stack(s).mInUse = false;
    posesExpectNear(posesShapePos(s, 0), CVector(99.0f, 99.0f, 99.0f), "a free record leaves the outputs");
    stack(s).mInUse = true;
    stack(s).mState = VelbinStack::eStackDeathShape;
    stack(s).mLastBasePos = CVector(1.0f, 2.0f, 3.0f);
    stack(s).mLastBaseOrient = CEulerAngles(0.0f, 0.5f, 0.0f);
    // Shape 1 is asked for, yet the stored base pose comes back without a shape height added: a
    // placeholder has one pose whatever the index.
    posesExpectNear(posesShapePos(s, 1), CVector(1.0f, 2.0f, 3.0f), "the placeholder's last pose");
    posesExpectSameRotation(posesShapeRot(s, 1), euler2quat_L2P(CEulerAngles(0.0f, 0.5f, 0.0f)), "its orientation");
    // A stack whose platform is gone sits at the origin.
    stack(s).mState = VelbinStack::eStackLanded;
    // The tower has three platforms, so index 17 matches none of them.
    stack(s).mPlatform = 17;
    posesExpectNear(posesShapePos(s, 0), CVector(0.0f, 0.0f, 0.0f), "no platform");
    // The camera's middle of a stack is the pose of its middle shape.
    stack(s).mPlatform = 1;
    // Both counts are set together to keep them in agreement. The middle shape of three is index
    // 1.
    stack(s).mCount = stack(s).mDisplayedCount = 3;
    posesExpectNear(stacks().getMiddleOfStack(s), posesShapePos(s, 1), "middle");
}

// Drawing with the star's model on the disc: the shapes are drawn where their poses put them,
// the bottom pose is kept for the next frame, and a dying stack out of view is released.
class StackDrawTest : public StackPosesTest {
  protected:
    // The loaded game type is global, so the old value is kept here and restored in TearDown.
    void SetUp() override {
        StackPosesTest::SetUp();
        mSavedType = gGameTypeAssets.mLoadedType;
        gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    }
    void TearDown() override {
        // A negative slot means the test never borrowed a model entry, so there is no name to put
        // back.
        if (mSlot >= 0) {
            gGameTypeAssets.mModels[mSlot].setModelName(mSavedName.c_str());
        }
        gGameTypeAssets.mLoadedType = mSavedType;
        StackPosesTest::TearDown();
    }
    // The normal star of the tower's set, a flat square, cached from the level's disc.
    void drawStarModel() {
        // Borrows the global model entry that the lookup gives for a normal star and points it at
        // a small test model. The old name must be saved before setModelName replaces it.
        mSlot = GetShapeModelIndex(Velbin::eShapeStar, Velbin::EShapeSet(mTower->mShapeSet),
                                   Velbin::EShapeSquishType(0), Velbin::eShapeDeathNormal);
        ASSERT_GE(mSlot, 0);
        CModelInstance& slot = gGameTypeAssets.mModels[mSlot];
        mSavedName = slot.getModelName();
        SModelDesc model;
        model.materials = {SMaterialDesc{"", "white.tga", 0, 0}};
        model.parts = {quadPart("star", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
        // The disc holds the file with the .smb ending, while the entry is given the name ending
        // in .smf.
        mLevel->disc().add("models/drawstar.smb", writeModelFile(model));
        mLevel->disc().mount();
        ASSERT_TRUE(slot.setModelName("drawstar.smf"));
        String error;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);
        // Confirms that a lookup by kind, set, squish and look now finds the borrowed entry.
        ASSERT_NE(GetShapeModel(Velbin::eShapeStar, Velbin::EShapeSet(mTower->mShapeSet), Velbin::EShapeSquishType(0),
                                Velbin::eShapeDeathNormal),
                  nullptr);
    }

    int mSlot = -1;
    std::string mSavedName;
    Velbin::EGameType mSavedType = Velbin::EGameType(-1);
};

// Draws the same two stacks twice, first with the whole tower in view and then with a view box far
// away. The order matters, since the second pass releases the dying stack.
TEST_F(StackDrawTest, ShapesAreDrawnAtTheirPosesAndADyingStackOutOfViewIsReleased) {
    CMini3DCameraGuard camera;
    CCachedPlainTextures textures;
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawStarModel();
    const int kept = landedStack(1, 0, Velbin::eShapeStar, 3);
    stack(kept).mStateTime = 1.0f;
    const int dying = landedStack(1, 2, Velbin::eShapeStar, 2);
    // Made from a landed stack by changing its state, so platform 1 still lists it in slot 2. The
    // last check needs that entry to see it cleared.
    stack(dying).mState = VelbinStack::eStackFallingToDeath;
    stack(dying).mDying = true;

    auto seen = displayListSeeing(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    stacks().addToDisplayList(*seen);
    EXPECT_EQ(seen->numNodes, 5) << "every shape of both stacks";
    EXPECT_EQ(seen->instanceDepth, 0);
    for (int i = 0; i < seen->numNodes; ++i) {
        const CDisplayListNode& node = seen->nodes[i];
        // Nodes arrive stack by stack in record order and from the bottom up: nodes 0 to 2 are the
        // kept stack's, 3 and 4 are shapes 0 and 1 of the dying one.
        const int s = i < 3 ? kept : dying;
        const int b = i < 3 ? i : i - 3;
        posesExpectNear(node.position, posesShapePos(s, b), "drawn at its pose");
    }
    posesExpectNear(stack(kept).mLastBasePos, posesShapePos(kept, 0), "the bottom pose is kept");
    EXPECT_TRUE(stacks().isLive(dying)) << "in view: still falling";

    // Out of view: the dying stack goes, the other stays.
    auto away = displayListSeeing(CVector(5000.0f, 5000.0f, 5000.0f), CVector(5001.0f, 5001.0f, 5001.0f));
    // The release happens in this drawing call, with no update in between. Being out of view is
    // not enough: the kept stack draws nothing either and stays.
    stacks().addToDisplayList(*away);
    EXPECT_EQ(away->numNodes, 0);
    EXPECT_FALSE(stacks().isLive(dying));
    EXPECT_TRUE(stacks().isLive(kept));
    EXPECT_EQ(platform(1)->mLandedStacks[2], -1) << "the platform forgets it";
}

// The drilling effect of drilling stacks: the release gives each stack its own, ended as soon as
// that stack stops drilling; the early build shares one for the manager, placed at the last
// drilling stack drawn and ended only when some stack reaches its platform.
TEST_F(StackDrawTest, DrillingStacksShowTheirDrillingEffects) {
    CMini3DCameraGuard camera;
    CFlarionRun effects;
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const char* name = VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::DrillMetal);
    ASSERT_NE(name, nullptr);
    mLevel->disc().add(effectFilePath(name), writeEffectFile(SEffectFileDesc()));
    mLevel->disc().mount();
    String error;
    CStrList warnings;
    ASSERT_TRUE(gFlarion->cacheEffect(name, error, warnings)) << static_cast<const char*>(error);
    const int first = landedStack(1, 0, Velbin::eShapeStar, 1);
    const int last = landedStack(1, 2, Velbin::eShapeStar, 1);
    // The shared effect ends up at whichever stack is drawn last, so the check on its position
    // depends on this order.
    ASSERT_LT(first, last) << "drawn in index order";
    stack(first).mDrilling = stack(last).mDrilling = true;
    auto seen = displayListSeeing(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    const int before = CFlarionRun::liveInstances();
    stacks().addToDisplayList(*seen);
    const bool early = isEarlyRevision();
    // Both stacks are drilling, which makes two effects when each owns one and a single effect
    // when they share.
    EXPECT_EQ(CFlarionRun::liveInstances() - before, early ? 1 : 2);
    const int shared = stacks().getSharedDrillEffect();
    if (early) {
        ASSERT_GT(shared, 0);
        // A handle of 0 means no effect, so in this revision the stacks own none and the manager
        // holds the only one.
        EXPECT_EQ(stack(first).mDrillEffect, 0);
        EXPECT_EQ(stack(last).mDrillEffect, 0);
        const CEffectInstance* effect = gFlarion->getEffectInstanceFromHandle(shared);
        ASSERT_NE(effect, nullptr);
        posesExpectNear(effect->mPosition, stack(last).mLastBasePos, "at the stack drawn last");
    } else {
        EXPECT_EQ(shared, 0);
        ASSERT_GT(stack(first).mDrillEffect, 0);
        ASSERT_GT(stack(last).mDrillEffect, 0);
        EXPECT_NE(stack(first).mDrillEffect, stack(last).mDrillEffect);
        posesExpectNear(gFlarion->getEffectInstanceFromHandle(stack(first).mDrillEffect)->mPosition,
                        stack(first).mLastBasePos, "each at its own stack");
    }
    // Both stop drilling: the release's effects end, the early build's stays where it was.
    const int firstOwn = stack(first).mDrillEffect;
    // The stack's own handle is copied beforehand because it is cleared along with the effect, and
    // the copy is needed to ask whether that effect has ended.
    stack(first).mDrilling = stack(last).mDrilling = false;
    stacks().update(1.0f / 30.0f);
    stacks().addToDisplayList(*seen);
    EXPECT_EQ(stack(first).mDrillEffect, 0);
    // True for both revisions: the early handle is kept, and the release had 0 before and still
    // has it.
    EXPECT_EQ(stacks().getSharedDrillEffect(), shared);
    if (early) {
        EXPECT_TRUE(gFlarion->isEffectActive(shared)) << "kept until a stack reaches its platform";
    } else {
        EXPECT_FALSE(gFlarion->isEffectActive(firstOwn));
    }
    // A stack reaching its platform ends the shared effect.
    stacks().handleCollision(first, VelbinAirspace::eAirspacePlatform, 1);
    // Also checked in the release, where the collision must leave the handle at 0.
    EXPECT_EQ(stacks().getSharedDrillEffect(), 0);
    if (early) {
        // Let go: the next drilling stack starts a new one.
        stack(last).mDrilling = true;
        stacks().addToDisplayList(*seen);
        EXPECT_GT(stacks().getSharedDrillEffect(), 0);
        // A different handle proves that a new effect was started and the ended one was not picked
        // up again.
        EXPECT_NE(stacks().getSharedDrillEffect(), shared);
    }
    // Before its tower binds it a manager has no effect to start.
    VelbinStackMgr unbound;
    // -1 stands for not bound yet, as distinct from 0, which a bound manager reports while it has
    // no shared effect.
    EXPECT_EQ(unbound.getSharedDrillEffect(), -1);
}

} // namespace
