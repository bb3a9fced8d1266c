// The level switch: the blade's swing and its caps, clicks by pointer and action release, the
// robot's switch-on request, the script events' view of the state, and a switch in a written
// tower level marking the pointer over it for the input and the tower.
#include "engine/ground/math/bbox.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/bosses/velbin_switch.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/game/bosses/switch_clicks.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Runs switches frame by frame with a fixed step and checks blade angle, on/off state, script
// calls and pointer marks after each step. Most tests use a bare recording switch that stands in
// no level, with CSwitchClicks supplying rays and button states; the last two use the boss level
// fixture, one playing a written tower and one placing a single actor. A pad keeps the state a
// test gives it, so a release has to be followed by idle or a hold before a frame that should see
// no click. Within a frame the blade moves first and the flip comes after, which is why angles lag
// a flip by one frame.
constexpr float kSwitchFrame = 0.1f;

// A switch that records each script event it calls with the state the event saw.
class CRecordingSwitch : public VelbinSwitch {
  public:
    // One event call: which event it was, and mIsOff as it stood during the call, before the flip
    // is stored.
    struct Call {
        bool on;
        int isOff;
    };
    // The box gives the switch a bounding sphere with a real radius, without which the pointer
    // tests would have nothing to hit.
    CRecordingSwitch() { setBoundingBox(CBoundingBox3D(CVector(-1.0f, -1.0f, -1.0f), CVector(1.0f, 1.0f, 1.0f))); }
    // Takes the place of the script call, so no script is needed. The event is told by its
    // address: anything other than mSwitchOnEvent is recorded as off.
    bool callEventCommandPassingThis(const CEventCommand& command) override {
        mCalls.push_back({&command == &mSwitchOnEvent, mIsOff});
        return true;
    }
    std::vector<Call> mCalls;
};

class SwitchTest : public ::testing::Test {
  protected:
    // Declared before the switch so that it is built first and destroyed last: both rays already
    // point away and the pads are reset when the switch appears.
    CSwitchClicks mClicks;
    CRecordingSwitch mSwitch;
};

TEST_F(SwitchTest, BladeSwingsAt65DegreesPerSecondAndReversesFromWhereItIs) {
    // Off at the start: the blade rests at 180 and the first frame keeps it there.
    mSwitch.process(kSwitchFrame);
    EXPECT_FLOAT_EQ(mSwitch.mBladeAngle, 180.0f);
    mSwitch.mRequestSwitchOn = true;
    mSwitch.process(kSwitchFrame); // the blade steps before the flip
    EXPECT_EQ(mSwitch.mIsOff, 0);
    // At 65 degrees per second a 0.1 second frame moves the blade 6.5 degrees, so ten frames take
    // it from 180 to 115. The flip frame before them added nothing, as the blade was still held at
    // the off angle.
    for (int i = 0; i < 10; ++i) {
        mSwitch.process(kSwitchFrame);
    }
    EXPECT_NEAR(mSwitch.mBladeAngle, 180.0f - 65.0f, 0.01f);
    // Clicked mid-swing: it heads back from 115 at once.
    CSwitchClicks::aimAt(0, mSwitch.pos);
    CSwitchClicks::release(0, true);
    mSwitch.process(kSwitchFrame);
    // Without this the next frame would read the same release as a second click and turn the
    // switch back on.
    CSwitchClicks::idle(0);
    EXPECT_EQ(mSwitch.mIsOff, 1);
    // The click frame still takes one step towards on, to 108.5, before the flip. The next frame
    // is the first to go back up, to 115.
    EXPECT_NEAR(mSwitch.mBladeAngle, 115.0f - 6.5f, 0.01f);
    mSwitch.process(kSwitchFrame);
    EXPECT_NEAR(mSwitch.mBladeAngle, 115.0f - 6.5f + 6.5f, 0.01f);
    // Ten frames cover the 65 degrees back to 180; the other twenty push against the cap.
    for (int i = 0; i < 30; ++i) {
        mSwitch.process(kSwitchFrame);
    }
    EXPECT_FLOAT_EQ(mSwitch.mBladeAngle, 180.0f); // capped at the off angle
}

// Moving to off adds degrees and caps from above at the off angle; moving to on subtracts and caps
// from below at the on angle. With the angles the wrong way round the cap is passed at once: 180 +
// 6.5 becomes -30, and later -30 - 6.5 becomes 20.
TEST_F(SwitchTest, OffAngleBelowOnAngleJumpsToTheCap) {
    mSwitch.mOffAngle = -30.0f;
    mSwitch.mOnAngle = 20.0f;
    mSwitch.process(kSwitchFrame);
    EXPECT_FLOAT_EQ(mSwitch.mBladeAngle, -30.0f);
    mSwitch.mRequestSwitchOn = true;
    // This frame only flips the switch, with the blade still capped at -30; the next one moves it.
    mSwitch.process(kSwitchFrame);
    mSwitch.process(kSwitchFrame);
    EXPECT_FLOAT_EQ(mSwitch.mBladeAngle, 20.0f);
}

TEST_F(SwitchTest, ClicksAndRequestsFlipAtMostOnceAFrame) {
    struct Case {
        const char* what;
        bool startOn;
        bool click0;
        bool click1;
        bool request;
        int isOffAfter;
        int calls;
    };
    // Two clicks in one frame count as one flip instead of cancelling out. The request only turns
    // a switch on, so on a switch that is already on it makes no call, and it does not undo a
    // click that turns the switch off in the same frame.
    const Case cases[] = {
        {"nothing", false, false, false, false, 1, 0},
        {"one click turns it on", false, true, false, false, 0, 1},
        {"one click turns it off", true, true, false, false, 1, 1},
        {"two players in one frame", false, true, true, false, 0, 1},
        {"a click with the request", false, true, false, true, 0, 1},
        {"the request alone", false, false, false, true, 0, 1},
        {"the request on an on switch", true, false, false, true, 0, 0},
        {"a click and the request on an on switch", true, true, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<CRecordingSwitch>(); // actors live where handles reach them
        CRecordingSwitch& s = *owned;
        if (c.startOn) {
            s.mRequestSwitchOn = true;
            s.process(kSwitchFrame);
            // Drops the call made while turning the switch on, so the count covers just the frame
            // under test.
            s.mCalls.clear();
        }
        for (int p = 0; p < 2; ++p) {
            const bool click = p == 0 ? c.click0 : c.click1;
            CSwitchClicks::aimAt(p, s.pos);
            // Both rays are on the switch in all cases, so the button alone decides who clicks;
            // false means held, not idle.
            CSwitchClicks::release(p, click);
        }
        s.mRequestSwitchOn = c.request;
        s.process(kSwitchFrame);
        EXPECT_EQ(s.mIsOff, c.isOffAfter);
        EXPECT_EQ(int(s.mCalls.size()), c.calls);
        // The request is used up even when it had no effect, so it cannot fire in a later frame.
        EXPECT_FALSE(s.mRequestSwitchOn);
        // The rays stay where they are, so a release left over here could click the next case's
        // switch during its set-up frame.
        CSwitchClicks::idle(0);
        CSwitchClicks::idle(1);
    }
}

TEST_F(SwitchTest, ScriptEventsSeeTheOldState) {
    CSwitchClicks::aimAt(0, mSwitch.pos);
    for (int i = 0; i < 2; ++i) {
        CSwitchClicks::release(0, true);
        mSwitch.process(kSwitchFrame);
        CSwitchClicks::release(0, false);
        mSwitch.process(kSwitchFrame); // held: no click
    }
    // Stops the test before the indexing below if a call is missing.
    ASSERT_EQ(mSwitch.mCalls.size(), 2u);
    EXPECT_TRUE(mSwitch.mCalls[0].on);
    EXPECT_EQ(mSwitch.mCalls[0].isOff, 1);
    EXPECT_FALSE(mSwitch.mCalls[1].on);
    EXPECT_EQ(mSwitch.mCalls[1].isOff, 0);
    EXPECT_EQ(mSwitch.mBladeTarget, 1);
}

TEST_F(SwitchTest, PointerReachesTheSphereGrownByFourTenths) {
    const float r = mSwitch.boundingSphereRadius;
    // With a zero radius the three offsets below would all be the same ray and prove nothing.
    ASSERT_GT(r, 0.0f);
    struct Case {
        float offset; // of the ray from the centre, in sphere radii
        bool flips;
    };
    // The reach is 1.4 radii, so 1.35 and 1.45 lie just on either side of it. The ray runs along
    // z, which makes the x offset its exact distance from the centre.
    for (const Case& c : {Case{0.0f, true}, Case{1.35f, true}, Case{1.45f, false}}) {
        auto owned = std::make_unique<CRecordingSwitch>();
        CRecordingSwitch& s = *owned;
        CSwitchClicks::aimAt(0, s.wBoundsCenter + CVector(c.offset * r, 0.0f, 0.0f));
        CSwitchClicks::release(0, true);
        // Cleared first, so a true value afterwards can only have been set during this frame.
        gVelbinInput->mOpenHand[0] = false;
        s.process(kSwitchFrame);
        EXPECT_EQ(s.mIsOff == 0, c.flips) << c.offset;
        EXPECT_EQ(gVelbinInput->mOpenHand[0], c.flips) << c.offset;
    }
    // Over it without a release: marked, not flipped.
    CSwitchClicks::aimAt(1, mSwitch.pos);
    CSwitchClicks::release(1, false);
    gVelbinInput->mOpenHand[1] = false;
    mSwitch.process(kSwitchFrame);
    EXPECT_TRUE(gVelbinInput->mOpenHand[1]);
    EXPECT_EQ(mSwitch.mIsOff, 1);
}

TEST_F(SwitchTest, ReticleShrinksOnAnOnSwitchOnScreenExceptInLevel113) {
    CMini3DCameraGuard camera; // at the origin looking down +z
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setViewPosition(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::setViewOrientation(kMatrixIdentity);
    CReportCapture quiet; // the reticle's images are not on the test disc
    const int savedLevel = gGame->getCurrentLevelIndex();
    const int savedRows = Velbin::LevelProperties.mCount;
    // Copied before the table is cut to one row, since the rows are overwritten below.
    std::vector<Velbin::LevelProperty> rows(Velbin::LevelProperties.mData, Velbin::LevelProperties.mData + savedRows);
    Velbin::LevelProperties.n(1);
    Velbin::LevelProperties[0] = Velbin::LevelProperty();
    gGame->setCurrentLevelIndex(0);
    struct Case {
        int nameId;
        bool on;
        bool shrinks;
    };
    // The first and last cases differ only in the level's name id, and the first two only in the
    // switch state, so each condition is tested by itself.
    for (const Case& c : {Case{7, true, true}, Case{7, false, false}, Case{113, true, false}}) {
        auto owned = std::make_unique<CRecordingSwitch>();
        CRecordingSwitch& s = *owned;
        s.pos = CVector(0.0f, 0.0f, 50.0f);
        Velbin::LevelProperties[0].mNameStringID = c.nameId;
        s.mReticle.initAndResizeBig(64, 64, 32, 32);
        // Set directly rather than by a request, so no flip or event takes part.
        s.mIsOff = c.on ? 0 : 1;
        const float big = s.mReticle.mOuter.mCurScale;
        for (int i = 0; i < 5; ++i) {
            s.process(kSwitchFrame);
        }
        EXPECT_EQ(s.mReticle.mOuter.mCurScale < big, c.shrinks) << c.nameId << " " << c.on;
    }
    // Reached even when a case fails, because the loop uses EXPECT and not ASSERT; an early return
    // would leave later tests with a one-row table. The rows come back before the level index that
    // refers to them.
    Velbin::LevelProperties.n(savedRows);
    for (int i = 0; i < savedRows; ++i) {
        Velbin::LevelProperties[i] = rows[size_t(i)];
    }
    gGame->setCurrentLevelIndex(savedLevel);
}

class SwitchLevelTest : public CBossLevelFixture {};

TEST_F(SwitchLevelTest, LevelSwitchClaimsTheTowersPointerAndFlips) {
    CSwitchClicks clicks;
    STowerLevelDesc desc = level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                                  eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    desc.platforms.back().properties.push_back({"mTDS", "1"}); // a tower that can be won
    desc.actors.push_back({"Switch0", "VelbinSwitch", {{"pos", "40, 5, 0"}, {"mOffAngle", "90"}, {"mOnAngle", "10"}}});
    VelbinTower* t = play(desc);
    ASSERT_NE(t, nullptr);
    auto* s = static_cast<VelbinSwitch*>(mGame->findActorByName("Switch0"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getVelbinActorType(), 1);
    EXPECT_FLOAT_EQ(s->mOffAngle, 90.0f);
    EXPECT_FLOAT_EQ(s->mOnAngle, 10.0f);
    // Cleared by hand so that the frame with the ray pointing away shows the switch making no
    // claim, and the later frame shows that it does.
    t->mPointerClaimed = false;
    s->process(kSwitchFrame);
    EXPECT_FALSE(t->mPointerClaimed);
    EXPECT_FALSE(ArePointerActionsBlocked());
    EXPECT_FLOAT_EQ(s->mBladeAngle, 90.0f); // 180 capped to the off angle at once
    CSwitchClicks::aimAt(0, s->wBoundsCenter);
    CSwitchClicks::release(0, true);
    s->process(kSwitchFrame);
    EXPECT_TRUE(t->mPointerClaimed);
    EXPECT_TRUE(ArePointerActionsBlocked()) << "beside the tower's claim";
    EXPECT_EQ(s->mIsOff, 0);
}

TEST_F(SwitchLevelTest, RefusedScriptFunctionFailsSetup) {
    CActor* a = CBossClassesScope::place("VelbinSwitch", "Switch1");
    ASSERT_NE(a, nullptr);
    auto* s = static_cast<VelbinSwitch*>(a);
    // An event command refuses a constant for its function.
    s->mSwitchOffEvent.setData("true");
    String error;
    CStrList warnings;
    // One bad event is enough to fail: the on event is left as placed, and setup still returns
    // false.
    EXPECT_FALSE(s->setup(error, warnings));
}

} // namespace
