// The tower's gameplay camera on written tower levels: the rail distance's ease and snap, where
// each rail switch puts the camera (and the return switch it refuses), the walk along the
// segments with its snap at t = 0, the views of every rail and the bonus poses, the targets that
// follow play, the look at a twirling stack, the shape camera, and the game view following it.
// The levels' platforms stand 10 feet apart with their cameras 20 feet in front of them, so
// every standard segment is a straight 10 feet.
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/scene/game_view.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kCamChute = eTowerPlatChute;
constexpr int kCamStd = eTowerPlatStandard;
constexpr int kCamTerm = eTowerPlatTerminal;
constexpr float kCamFrame = 1.0f / 30.0f;

using Rail = VelbinTower::ECamRailType;

CVector cameraForward(const CEulerAngles& orient) {
    return orient2Delta(orient);
}

void expectSameDirection(const CVector& a, const CVector& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

void expectNearPoint(const CVector& a, const CVector& b, const char* what, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

CVector unitOf(CVector v) {
    v.normalize();
    return v;
}

class TowerCameraTest : public CTowerPlayFixture {
  protected:
    void TearDown() override {
        setShapeCam(mSavedShapeCamFlag);
        CTowerPlayFixture::TearDown();
    }
    static void setShapeCam(bool on) {
        if (gGame->isDebugFlagSet(eDebugFlagUseShapeCam) != on) {
            gGame->toggleDebugFlag(eDebugFlagUseShapeCam);
        }
    }
    // Five platforms: the chute, three standard ones and the terminal. Every camera looks a
    // little to its own side, so that the platforms' orientations tell apart.
    // The butterfly cameras stand 8 feet to the side of the gameplay ones.
    void playColumn(const CLevelFileWriter::Pairs& towerRows = {}) {
        std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back({i, {{"mButterflyCamPos", "8, " + std::to_string(-10 * i) + ", -15"}}});
        }
        playTypes({kCamChute, kCamStd, kCamStd, kCamStd, kCamTerm}, towerRows, rows);
        for (int i = 0; i < mTower->numPlatforms(); ++i) {
            platform(i)->mCamOrient = CEulerAngles(0.0f, 0.1f * float(i), 0.0f);
            platform(i)->mButterflyCamOrient = CEulerAngles(0.2f, -0.1f * float(i), 0.0f);
            platform(i)->mBonusCamPos = CVector(0.0f, 40.0f, -40.0f);
            platform(i)->mBonusCamOrient = CEulerAngles(0.5f, 0.0f, 0.0f);
        }
    }
    void onRail(int rail, int railPlatform, float pos) {
        mTower->mCamRailType = rail;
        mTower->mCamRailPlatform = railPlatform;
        mTower->mCamRailPos = pos;
    }
    CVector camOf(int i) const { return platform(i)->mCamPos; }

    bool mSavedShapeCamFlag = gGame->isDebugFlagSet(eDebugFlagUseShapeCam);
};

// "mCamSpeed" 3.0 at 1/30 s closes a tenth of the gap each frame, then lands exactly on the
// target once within 0.01 of it; the view then sits at platform 1's camera.
TEST_F(TowerCameraTest, TheRailDistanceClosesATenthOfTheGapEachFrameThenSnaps) {
    playColumn({{"mCamSpeed", "3.0"}});
    mTower->pauseGameplay(); // the states stand still; the camera goes on
    onRail(VelbinTower::eStandardRail, 1, 0.0f);
    const float target = 10.0f;
    ASSERT_FLOAT_EQ(mTower->getCurRailTargetPos(), target);
    float gap = target;
    bool snapped = false;
    for (int frame = 0; frame < 80 && !snapped; ++frame) {
        const bool within = gap < 0.01f;
        mTower->update(kCamFrame);
        const float now = target - mTower->mCamRailPos;
        if (within) {
            EXPECT_EQ(mTower->mCamRailPos, target) << frame;
            snapped = true;
        } else {
            EXPECT_NEAR(now, 0.9f * gap, 1e-4f + 1e-4f * gap) << frame;
            EXPECT_GT(now, 0.0f) << "the ease alone never reaches the target, frame " << frame;
        }
        gap = now;
    }
    EXPECT_TRUE(snapped);
    expectNearPoint(mTower->getViewPos(), camOf(1), "the view at platform 1's camera");
}

// Returning to the chute, the camera rides the return segment back to platform 1's camera and,
// once within 0.1 of its start, goes back onto the standard rail there.
TEST_F(TowerCameraTest, TheReturnRailHandsTheCameraBackToTheStandardRail) {
    playColumn();
    mTower->pauseGameplay();
    mTower->setState(VelbinTower::eReturningToChute);
    mTower->switchCamRail(VelbinTower::eReturnFromButterflyRail, 3);
    float before = mTower->mCamRailPos;
    ASSERT_GT(before, 10.0f);
    int frame = 0;
    for (; frame < 200 && mTower->mCamRailType != VelbinTower::eStandardRail; ++frame) {
        before = mTower->mCamRailPos;
        mTower->update(kCamFrame);
    }
    ASSERT_EQ(mTower->mCamRailType, VelbinTower::eStandardRail);
    EXPECT_LT(before, 0.1f) << "switched only once within 0.1 of the start";
    EXPECT_GE(before * (1.0f / 0.9f), 0.1f - 1e-4f) << "and at the first such frame";
    EXPECT_EQ(mTower->mCamRailPlatform, 1);
    EXPECT_FLOAT_EQ(mTower->mCamRailPos, 10.0f);
    expectNearPoint(mTower->getViewPos(), camOf(1), "at platform 1's camera");
}

// A switch puts the camera where its rail starts for the platform; going back to the chute is
// refused while the camera is still above platform 1 on the standard rail.
TEST_F(TowerCameraTest, ASwitchPlacesTheCameraAndAnEarlyReturnIsRefused) {
    playColumn();
    const float lRet2 = platform(2)->mCamRailFromFirst.getLength();
    const float lRet3 = platform(3)->mCamRailFromFirst.getLength();
    const float lRfb3 = platform(3)->mButterflyCamRailFromFirst.getLength();
    ASSERT_FLOAT_EQ(lRet2, 10.0f);
    const struct {
        const char* what;
        int fromRail;
        float fromPos;
        Rail to;
        int platform;
        int rail; // afterwards
        int railPlatform;
        float pos;
    } cases[] = {
        {"return above platform 1", VelbinTower::eStandardRail, 5.0f, VelbinTower::eReturnRail, 2,
         VelbinTower::eStandardRail, 0, 5.0f},
        {"return at platform 1", VelbinTower::eStandardRail, 10.0f, VelbinTower::eReturnRail, 2,
         VelbinTower::eReturnRail, 2, lRet2},
        {"return from the butterflies' rail", VelbinTower::eButterflyRail, 0.0f, VelbinTower::eReturnRail, 3,
         VelbinTower::eReturnRail, 3, lRet3},
        {"standard, whatever the platform", VelbinTower::eReturnRail, 3.0f, VelbinTower::eStandardRail, 3,
         VelbinTower::eStandardRail, 3, 10.0f},
        {"switch to rising", VelbinTower::eStandardRail, 12.0f, VelbinTower::eSwitchToRisingRail, 2,
         VelbinTower::eSwitchToRisingRail, 2, 0.0f},
        {"return from the butterflies", VelbinTower::eStandardRail, 12.0f, VelbinTower::eReturnFromButterflyRail, 3,
         VelbinTower::eReturnFromButterflyRail, 3, lRfb3},
        {"no rail", VelbinTower::eStandardRail, 12.0f, VelbinTower::eWhatsAllThisNow, 2, VelbinTower::eWhatsAllThisNow,
         2, 12.0f},
    };
    for (const auto& c : cases) {
        onRail(c.fromRail, 0, c.fromPos);
        mTower->switchCamRail(c.to, c.platform);
        EXPECT_EQ(mTower->mCamRailType, c.rail) << c.what;
        EXPECT_EQ(mTower->mCamRailPlatform, c.railPlatform) << c.what;
        EXPECT_FLOAT_EQ(mTower->mCamRailPos, c.pos) << c.what;
    }
}

// The standard rail's distance walks the platforms' segments; a parameter within 0.001 of 0
// counts as 0 in the view, so the camera sits exactly at the camera above.
TEST_F(TowerCameraTest, TheStandardRailWalksTheSegmentsAndSnapsTinyParameters) {
    playColumn();
    ASSERT_FLOAT_EQ(mTower->mTotalPlatformSplineLength, 40.0f);
    const struct {
        float pos;
        int platform;
        float t;
    } cases[] = {
        {-4.0f, 1, 0.0f}, {0.0005f, 1, 0.00005f}, {10.0f, 2, 0.0f},
        {15.0f, 2, 0.5f}, {37.5f, 4, 0.75f},      {55.0f, 4, 0.999f}, // held inside the last segment
    };
    for (const auto& c : cases) {
        onRail(VelbinTower::eStandardRail, 0, c.pos);
        int k = -1;
        float t = -1.0f;
        mTower->getCurRailPlatformandSegT(k, t);
        EXPECT_EQ(k, c.platform) << c.pos;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.pos;
    }

    CVector pos;
    CEulerAngles orient;
    onRail(VelbinTower::eStandardRail, 0, 0.0005f);
    mTower->getCurRailView(pos, orient);
    EXPECT_EQ(pos.y, camOf(0).y) << "t 0.00005 is taken as 0";
    expectSameDirection(cameraForward(orient), cameraForward(platform(0)->mCamOrient), "platform 0's look");
    onRail(VelbinTower::eStandardRail, 0, 0.02f);
    mTower->getCurRailView(pos, orient);
    EXPECT_NEAR(pos.y, camOf(0).y - 0.02f, 1e-4f) << "t 0.002 is not";
    onRail(VelbinTower::eStandardRail, 0, 15.0f);
    mTower->getCurRailView(pos, orient);
    expectNearPoint(pos, (camOf(1) + camOf(2)) * 0.5f, "half way down platform 2's segment");
    expectSameDirection(cameraForward(orient), cameraForward(CEulerAngles(0.0f, 0.15f, 0.0f)),
                        "half way between the two looks");
}

// The views of the other rails: back to platform 1 along the return segments, up to the
// platform above's butterfly camera, along the butterflies' rail, and the bonus poses that come
// before any rail.
TEST_F(TowerCameraTest, EachRailHasItsView) {
    playColumn();
    CVector pos;
    CEulerAngles orient;
    const auto view = [&](int rail, int railPlatform, float railPos) {
        onRail(rail, railPlatform, railPos);
        pos = CVector(99.0f, 99.0f, 99.0f);
        orient = CEulerAngles(0.0f, 0.0f, 0.0f);
        mTower->getCurRailView(pos, orient);
    };

    view(VelbinTower::eReturnRail, 3, platform(3)->mCamRailFromFirst.getLength());
    expectNearPoint(pos, camOf(3), "return rail, its far end");
    expectSameDirection(cameraForward(orient), cameraForward(platform(3)->mCamOrient), "platform 3's look");
    view(VelbinTower::eReturnRail, 3, 0.0f);
    expectNearPoint(pos, camOf(1), "return rail, its start");
    expectSameDirection(cameraForward(orient), cameraForward(platform(1)->mCamOrient), "platform 1's look");
    view(VelbinTower::eReturnRail, 1, 0.0f); // platform 1's return segment has no length
    EXPECT_EQ(pos, camOf(1));
    EXPECT_TRUE(std::isfinite(orient.pitch) && std::isfinite(orient.heading) && std::isfinite(orient.bank));
    expectSameDirection(cameraForward(orient), cameraForward(platform(1)->mCamOrient), "a point segment's look");

    const float rise = (camOf(2) - platform(2)->mButterflyCamPos).length();
    view(VelbinTower::eSwitchToRisingRail, 2, rise);
    expectNearPoint(pos, platform(1)->mButterflyCamPos, "switch to rising: the butterfly camera above");
    expectSameDirection(cameraForward(orient), cameraForward(platform(1)->mButterflyCamOrient), "its look");
    view(VelbinTower::eSwitchToRisingRail, 2, 0.0f);
    expectNearPoint(pos, camOf(2), "switch to rising: its start");

    view(VelbinTower::eReturnFromButterflyRail, 3, 0.0f);
    expectNearPoint(pos, camOf(1), "return from the butterflies: its start");
    expectSameDirection(cameraForward(orient), unitOf(platform(1)->getCamTargetPos() - camOf(1)),
                        "looking at platform 1's camera target");

    view(VelbinTower::eButterflyRail, 3, 0.0f); // no butterfly path: the end of the return segment
    expectNearPoint(pos, platform(3)->mButterflyCamPos, "butterfly rail off a path");
    expectSameDirection(cameraForward(orient), cameraForward(platform(3)->mButterflyCamOrient), "its look");

    view(VelbinTower::eWhatsAllThisNow, 3, 4.0f);
    EXPECT_EQ(pos.x, 99.0f) << "no rail leaves the view";

    const VelbinPlatform* terminal = platform(4);
    mTower->setState(VelbinTower::eBonusRising);
    mTower->mStateTimer = 0.5f * platform(1)->getRiseDelay();
    view(VelbinTower::eStandardRail, 0, 15.0f);
    expectNearPoint(pos, (terminal->mCamPos + terminal->mBonusCamPos) * 0.5f, "bonus rise, half way");
    for (auto state : {VelbinTower::eBonusPlaying, VelbinTower::eBonusResults}) {
        mTower->setState(state);
        view(VelbinTower::eStandardRail, 0, 15.0f);
        EXPECT_EQ(pos, terminal->mBonusCamPos) << state;
        EXPECT_EQ(orient.pitch, terminal->mBonusCamOrient.pitch) << state;
    }
    mTower->setState(VelbinTower::eBonusIntro); // rides the rails
    view(VelbinTower::eStandardRail, 0, 15.0f);
    expectNearPoint(pos, (camOf(1) + camOf(2)) * 0.5f, "bonus intro on the standard rail");
}

// The target follows the platform in play: its camera on the standard rail (the next one's when
// the cameras pass it by), the start of the return rails, the butterfly camera when rising.
TEST_F(TowerCameraTest, TheTargetFollowsThePlatformInPlay) {
    playColumn();
    mTower->mCurPlatformIdx = 2;
    const float rise = (camOf(3) - platform(3)->mButterflyCamPos).length();
    const struct {
        const char* what;
        int rail;
        int railPlatform;
        bool invisibleToCameras;
        float target;
    } cases[] = {
        {"standard", VelbinTower::eStandardRail, 0, false, 20.0f},
        {"standard, passed by the cameras", VelbinTower::eStandardRail, 0, true, 30.0f},
        {"butterflies, off a path", VelbinTower::eButterflyRail, 2, false, 0.0f},
        {"return", VelbinTower::eReturnRail, 3, false, 0.0f},
        {"return from the butterflies", VelbinTower::eReturnFromButterflyRail, 3, false, 0.0f},
        {"switch to rising", VelbinTower::eSwitchToRisingRail, 3, false, rise},
        {"no rail", VelbinTower::eWhatsAllThisNow, 3, false, 0.0f},
    };
    for (const auto& c : cases) {
        platform(2)->mIsInvisibleToCameras = c.invisibleToCameras;
        onRail(c.rail, c.railPlatform, 7.0f);
        EXPECT_FLOAT_EQ(mTower->getCurRailTargetPos(), c.target) << c.what;
    }
}

// On a butterfly path the butterflies' rail counts from the top of the path: platform k's camera
// sits at the summed butterfly segments from there down to k.
TEST_F(TowerCameraTest, TheButterflyRailCountsFromTheTopOfItsPath) {
    playTypes({kCamChute, kCamStd, eTowerPlatTrampolineStop, kCamStd, eTowerPlatTrampolineStart, kCamTerm}, {},
              {{1, {{"mButterflyCamPos", "6, -10, -16"}}},
               {2, {{"mButterflyCamPos", "6, -20, -16"}}},
               {3, {{"mButterflyCamPos", "6, -30, -16"}}},
               {4, {{"mButterflyCamPos", "6, -40, -16"}}}});
    const float l2 = platform(2)->mButterflyCamRail.getLength();
    const float l3 = platform(3)->mButterflyCamRail.getLength();
    const float l4 = platform(4)->mButterflyCamRail.getLength();
    ASSERT_FLOAT_EQ(l3, 10.0f);
    EXPECT_FLOAT_EQ(mTower->getRailPosForPlatformCam(VelbinTower::eButterflyRail, 4), l2 + l3 + l4);
    EXPECT_FLOAT_EQ(mTower->getRailPosForPlatformCam(VelbinTower::eButterflyRail, 3), l2 + l3);
    EXPECT_FLOAT_EQ(mTower->getRailPosForPlatformCam(VelbinTower::eButterflyRail, 1), 0.0f) << "off the path";

    mTower->switchCamRail(VelbinTower::eButterflyRail, 4);
    EXPECT_FLOAT_EQ(mTower->mCamRailPos, l2 + l3 + l4);
    onRail(VelbinTower::eButterflyRail, 4, l2 + 0.5f * l3);
    int k = -1;
    float t = -1.0f;
    mTower->getCurRailPlatformandSegT(k, t);
    EXPECT_EQ(k, 3);
    EXPECT_NEAR(t, 0.5f, 1e-4f);
    CVector pos;
    CEulerAngles orient;
    mTower->getCurRailView(pos, orient);
    expectNearPoint(pos, CVector(6.0f, -25.0f, -16.0f), "half way between the butterfly cameras of 2 and 3");
}

// On a twirling platform the camera turns to the twirling stack in the middle of the segment and
// not at its ends; the target follows the stack, or without one the platform above's camera.
TEST_F(TowerCameraTest, OnATwirlingPlatformTheCameraLooksAtTheStack) {
    playTypes({kCamChute, kCamStd, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, kCamTerm}, {},
              {{2, {{"mTDS", "4"}, {"mTwirlDir", "1"}}}, {3, {{"mTDS", "0"}, {"mNumTwirlsRequired", "1"}}}});
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        platform(i)->mCamOrient = CEulerAngles(0.0f, 0.1f * float(i), 0.0f);
    }
    mTower->mCurPlatformIdx = 3;
    VelbinPlatform* twirler = platform(3);

    onRail(VelbinTower::eStandardRail, 0, 0.0f);
    EXPECT_FLOAT_EQ(mTower->getCurRailTargetPos(), 20.0f) << "no stack: the camera above";
    const int landed = landedStack(3, 0, 0, 1);
    EXPECT_FLOAT_EQ(mTower->getCurRailTargetPos(), 30.0f) << "a landed stack: its own camera";
    twirler->mLandedStacks[0] = -1;
    stack(landed).mInUse = false;

    const int s = fallingStack(3, 1, 0, 1, 2.0f);
    stack(s).mTwirling = true;
    twirler->scanForClosestStacks();
    ASSERT_EQ(twirler->mClosestStack.mStack, s);
    ASSERT_TRUE(stacks().stackIsReadyForTwirling(s));
    CVector aim;
    CVector up;
    twirler->getShapePathPosAndUp(RadialPos(1), stacks().getPivotY(s), aim, up);

    CVector pos;
    CEulerAngles orient;
    onRail(VelbinTower::eStandardRail, 0, 20.0f + 10.0f * 3.0f / 7.0f); // the graph at its top
    mTower->getCurRailView(pos, orient);
    expectSameDirection(cameraForward(orient), unitOf(aim - pos), "looking straight at the pivot");
    onRail(VelbinTower::eStandardRail, 0, 20.0f + 10.0f * 6.5f / 7.0f); // the graph at 0 again
    mTower->getCurRailView(pos, orient);
    const float t = 6.5f / 7.0f;
    expectSameDirection(cameraForward(orient),
                        cameraForward(quat2euler_L2P(slerp(euler2quat_L2P(twirler->mCamOrient),
                                                           euler2quat_L2P(platform(2)->mCamOrient), 1.0f - t))),
                        "the rail's own look near the segment's end");
}

// The shape camera: with no stack over the platform in play it sits 10 feet above the first
// bouncing stack looking straight down; with stacks it looks down their path from 10 feet up it;
// with neither it keeps its pose. It runs in the frame update under the debug flag.
TEST_F(TowerCameraTest, TheShapeCameraLooksAlongTheStacks) {
    playColumn();
    mTower->pauseGameplay();
    setShapeCam(true);
    mTower->mShapeCamPos = CVector(1.0f, 2.0f, 3.0f);
    mTower->mShapeCamOrient = CEulerAngles(0.0f, 0.4f, 0.0f);
    mTower->update(kCamFrame);
    EXPECT_EQ(mTower->getViewPos(), CVector(1.0f, 2.0f, 3.0f)) << "nothing to look at: the stored pose";
    EXPECT_EQ(mTower->getViewOrient().heading, 0.4f);

    const int bouncing = newStack(VelbinStack::eStackDeathShape, -1, 0, 0, 1, VelbinStack::eSpeedNormal);
    stack(bouncing).mLastBasePos = CVector(4.0f, -7.0f, 2.0f);
    mTower->update(kCamFrame);
    expectNearPoint(mTower->getViewPos(), CVector(4.0f, 3.0f, 2.0f), "10 feet above the bouncing stack");
    expectSameDirection(cameraForward(mTower->getViewOrient()), CVector(0.0f, -1.0f, 0.0f), "straight down");
    EXPECT_EQ(mTower->mShapeCamPos, mTower->getViewPos()) << "the pose is kept";

    setShapeCam(false);
    const int over = fallingStack(1, 2, 0, 1, 3.0f);
    platform(1)->scanForClosestStacks();
    mTower->updateShapeCamera(kCamFrame);
    CVector a;
    CVector up;
    platform(1)->getShapePathPosAndUp(RadialPos(2), stack(over).mHeight, a, up);
    EXPECT_NEAR((mTower->getViewPos() - a).length(), 10.0f, 1e-3f);
    expectSameDirection(cameraForward(mTower->getViewOrient()), unitOf(a - mTower->getViewPos()),
                        "looking at the stack");
    EXPECT_GT(mTower->getViewPos().y, a.y) << "from up the path";
}

// The far point behind the view, and the game view that follows the tower's camera.
TEST_F(TowerCameraTest, TheGameViewFollowsTheTowersCamera) {
    playColumn();
    mTower->mViewPos = CVector(1.0f, 2.0f, 3.0f);
    mTower->mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(mTower->theVoid(), CVector(1.0f, 2.0f, -47.0f));

    auto view = std::make_unique<CGameView>();
    view->reset(mTower);
    mTower->pauseGameplay();
    onRail(VelbinTower::eStandardRail, 0, 15.0f);
    mTower->mCurPlatformIdx = 2;
    mTower->update(kCamFrame);
    view->process(kCamFrame);
    EXPECT_EQ(view->mPos, mTower->getViewPos());
    EXPECT_EQ(view->mOrient.heading, mTower->getViewOrient().heading);
    expectNearPoint(view->mPos, camOf(1) + (camOf(2) - camOf(1)) * 0.55f, "eased a tenth of the way to 20");
    mTower->mView = nullptr;
}

} // namespace
