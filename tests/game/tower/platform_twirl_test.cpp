// Twirling platforms on written tower levels: the twirling End in play hands the pointer's angle
// to the stack falling onto it, the stack turns toward it and counts a twirl at every pass of
// 180 degrees, and it lands on the End only once it has its required twirls.
#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int kChuteTw = eTowerPlatChute;
constexpr int kStartTw = eTowerPlatTwirlingStart;
constexpr int kEndTw = eTowerPlatTwirlingEnd;
constexpr int kTermTw = eTowerPlatTerminal;
constexpr float kTwDt = 1.0f / 30.0f;
constexpr float kTwPi = 3.14159265f;

// The game's developer values, reached through pointers to its members.
struct STwirlDebugValues : CGame {
    static int& count() { return gGame->*(&STwirlDebugValues::mDebugValueCount); }
    static const SDebugValue& value(int k) { return (gGame->*(&STwirlDebugValues::mDebugValues))[k]; }
};

class PlatformTwirlTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedCursorX = gVelbinInput->mCursorX[0];
        mSavedCursorY = gVelbinInput->mCursorY[0];
        mSavedDebugValues = STwirlDebugValues::count();
    }
    void TearDown() override {
        gVelbinInput->mCursorX[0] = mSavedCursorX;
        gVelbinInput->mCursorY[0] = mSavedCursorY;
        STwirlDebugValues::count() = mSavedDebugValues;
        CTowerPlayFixture::TearDown();
    }
    // Chute, twirling Start (TDS 4), twirling End needing `twirls` 15 feet under the Start,
    // terminal. A stack turned about its pivot must be clear of the Start by three shapes to land,
    // so the End's column is longer than the others.
    VelbinTower* playTwirl(int twirls) {
        CLevelFileWriter::Pairs start = twirlStartRows(1);
        start.push_back({"mTDS", "4"});
        CLevelFileWriter::Pairs end = twirlEndRows(twirls);
        end.insert(end.end(), {{"pos", "0, -25, 0"}, {"mCamPos", "0, -25, -20"}});
        const CLevelFileWriter::Pairs terminal = {{"pos", "0, -35, 0"}, {"mCamPos", "0, -35, -20"}};
        return playTypes({kChuteTw, kStartTw, kEndTw, kTermTw}, {}, {{1, start}, {2, end}, {3, terminal}});
    }
    // The local player's pointer at `degrees` clockwise from straight up around the screen's centre.
    static void pointAt(float degrees) {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        CMini3D::getWindow(&left, &top, &right, &bottom);
        const float a = degrees * kTwPi / 180.0f;
        gVelbinInput->mCursorX[0] = 0.5f * (right - left) + 100.0f * std::sin(a);
        gVelbinInput->mCursorY[0] = 0.5f * (bottom - top) - 100.0f * std::cos(a);
    }
    // The named debug value published last, or NaN.
    static float debugValue(const char* name) {
        for (int k = STwirlDebugValues::count() - 1; k >= 0; --k) {
            if (std::strcmp(STwirlDebugValues::value(k).mName, name) == 0) {
                return STwirlDebugValues::value(k).mValue;
            }
        }
        return NAN;
    }

    float mSavedCursorX = 0.0f;
    float mSavedCursorY = 0.0f;
    int mSavedDebugValues = 0;
};

TEST_F(PlatformTwirlTest, OnlyTheTwirlingPlatformInPlayHandsOnThePointerAngle) {
    ASSERT_NE(playTwirl(2), nullptr);
    const struct {
        const char* what;
        int platform; // whose stack and update
        int current;  // the platform in play
        bool handsOn;
    } cases[] = {
        {"the End in play", 2, 2, true},
        {"a twirling Start in play", 1, 1, false},
        {"the End while another is in play", 2, 3, false},
        {"a terminal in play", 3, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int s = fallingStack(c.platform, 1, Velbin::eShapeTriangle, 4, 2.0f);
        stack(s).mTwirling = true;
        stack(s).mTwirlAngle = 30.0f;
        stack(s).mDesiredTwirlAngle = 5.0f;
        stack(s).mTwirlCount = 3;
        stack(s).mTwirlUnlocked = true;
        mTower->mCurPlatformIdx = c.current;
        pointAt(100.0f);
        ASSERT_NEAR(gVelbinInput->getPointerAngle(0), 100.0f, 1e-3f);
        STwirlDebugValues::count() = 0;
        VelbinPlatform* p = platform(c.platform);
        p->scanForClosestStacks();
        p->updateTwirling(kTwDt);
        if (!c.handsOn) {
            EXPECT_EQ(stack(s).mDesiredTwirlAngle, 5.0f);
            EXPECT_EQ(STwirlDebugValues::count(), 0);
        } else {
            EXPECT_NEAR(stack(s).mDesiredTwirlAngle, 260.0f, 1e-3f) << "the negated pointer angle";
            EXPECT_EQ(STwirlDebugValues::count(), 3);
            // 100 against -30 (330): the short way is +130.
            EXPECT_NEAR(debugValue("Delta"), 130.0f, 1e-3f);
            EXPECT_EQ(debugValue("Count "), 3.0f);
            EXPECT_EQ(debugValue("Unlocked"), 1.0f);
        }
        p->disappearMidAirStack(s);
        frame(kTwDt);
    }
}

TEST_F(PlatformTwirlTest, TheStackTurnsTheShortWayAndCountsEveryPassOf180) {
    ASSERT_NE(playTwirl(2), nullptr);
    mTower->mCurPlatformIdx = 2;
    const int s = fallingStack(2, 1, Velbin::eShapeTriangle, 2, 2.0f);
    const int other = fallingStack(3, 1, Velbin::eShapeTriangle, 2, 2.0f); // not over an End
    for (int i : {s, other}) {
        stack(i).mTwirling = true;
    }
    const struct {
        float desired;
        int frames; // of 1/30 s: 24 degrees each at most
        float angle;
        int count;
        bool unlocked;
    } steps[] = {
        {90.0f, 1, 24.0f, 0, false},
        {90.0f, 10, 90.0f, 0, false},
        {170.0f, 10, 170.0f, 0, false},
        {190.0f, 1, 190.0f, 1, false},
        {170.0f, 1, 170.0f, 2, true},
        {180.0f, 1, 180.0f, 3, true},
        {200.0f, 1, 200.0f, 3, true},
        {350.0f, 10, 350.0f, 3, true},
        {10.0f, 1, 10.0f, 3, true},
        // From 10 to 200 the short way runs back through 0: no pass of 180.
        {200.0f, 10, 200.0f, 3, true},
    };
    for (const auto& step : steps) {
        for (int i : {s, other}) {
            stack(i).mDesiredTwirlAngle = step.desired;
            for (int f = 0; f < step.frames; ++f) {
                stacks().turnTwirlingStack(i, kTwDt);
            }
            EXPECT_NEAR(stack(i).mTwirlAngle, step.angle, 1e-3f) << step.desired;
            EXPECT_EQ(stack(i).mTwirlCount, step.count) << step.desired;
        }
        EXPECT_EQ(stack(s).mTwirlUnlocked, step.unlocked) << step.desired;
        EXPECT_FALSE(stack(other).mTwirlUnlocked) << "only an End unlocks";
    }
}

TEST_F(PlatformTwirlTest, AStackLandsOnTheEndOnlyAfterItsRequiredTwirls) {
    for (bool twirled : {false, true}) {
        SCOPED_TRACE(twirled ? "twirled twice" : "not twirled");
        CTowerEventLog log;
        ASSERT_NE(playTwirl(2), nullptr);
        mTower->mCurPlatformIdx = 2;
        mTower->mStage.mFallSpeed = -1.0f;
        // Four stars landed on the Start's star slot drop through its trapdoor onto the End.
        const int s = landedStack(1, Velbin::eShapeStar, Velbin::eShapeStar, 4);
        const VelbinEvent open = {eVelbinEventOpenTrapdoor, 0, 1, Velbin::eShapeStar, 0, 3};
        gVelbinEvents.triggerEvent(open, true);
        ASSERT_EQ(stack(s).mPlatform, 2);
        ASSERT_EQ(stack(s).mTwirlBaseCount, 4);
        float twirlTime = -1.0f;
        int mostTwirls = 0;
        pointAt(0.0f);
        for (int f = 0; f < 30 * 60 && stack(s).mInUse && stack(s).mState == VelbinStack::eStackFalling; ++f) {
            if (twirled && stack(s).mTwirling) {
                twirlTime = twirlTime < 0.0f ? 0.0f : twirlTime + kTwDt;
                // Two whole turns of the pointer, one a second, then it points up again.
                pointAt(twirlTime < 2.0f ? 360.0f * twirlTime : 0.0f);
            }
            frame(kTwDt);
            mostTwirls = stack(s).mTwirlCount > mostTwirls ? stack(s).mTwirlCount : mostTwirls;
        }
        bool landedOnEnd = false;
        for (const VelbinEvent& ev : log.mEvents) {
            landedOnEnd = landedOnEnd || (ev.type == eVelbinEventStackLanded && ev.p0 == s && ev.p1 == 2);
        }
        if (twirled) {
            EXPECT_GE(mostTwirls, 2);
            EXPECT_TRUE(landedOnEnd);
            EXPECT_EQ(platform(2)->mLandedStacks[Velbin::eShapeStar], s);
            EXPECT_EQ(stack(s).mCount, 4) << "no shape lost on the way";
        } else {
            EXPECT_EQ(mostTwirls, 0);
            EXPECT_FALSE(landedOnEnd);
            EXPECT_GT(log.count(eVelbinEventStackLosesLowestShape), 0) << "the End turned it away";
            EXPECT_EQ(platform(2)->mLandedStacks[Velbin::eShapeStar], -1);
        }
        mGame->unloadLevel();
    }
}

} // namespace
