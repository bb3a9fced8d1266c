// Humans' navigation animation: the walk/run blend and its limits, the movement heading, the
// strafe quadrants with their hysteresis, the heading-to-blend mapping, and the animation
// choice: stand to move, turns that last, forward to back at the mirrored phase, the weapon
// carry-over, and the hero's immediate stand/turn changes.
#include "engine/characters/human.h"
#include "engine/characters/main_character.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/support/human_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kNavDeg = 0.0174532925f;

class HumanNavigationTest : public HumanTest {
  protected:
    void TearDown() override {
        gCharacterAllowTrot = mSavedAllowTrot;
        sGVarBackwardsWalkRunClamp = mSavedClamp;
        HumanTest::TearDown();
    }
    // Holds the request and filters the blend for `seconds` in frames of `dt`.
    static void hold(CHuman& h, const CVector& input, float seconds, float dt = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            h.mMoveInput = input;
            h.filterWalkRunPct(dt);
        }
    }
    // Puts the request and its lagged copy at a heading, full length.
    static void aim(CHuman& h, float degrees) {
        const CVector v(std::sin(degrees * kNavDeg), 0.0f, std::cos(degrees * kNavDeg));
        h.mMoveInput = v;
        h.mLaggedMoveInput = v;
    }
    const CBlendChannel& channel0(const CHuman& h) const { return h.modelInstance.mChannels[0]; }

    bool mSavedAllowTrot = gCharacterAllowTrot;
    float mSavedClamp = sGVarBackwardsWalkRunClamp;
};

TEST_F(HumanNavigationTest, WalkRunBlendLimits) {
    struct SCase {
        const char* what;
        const char* model;
        CVector input;
        bool walk;
        bool trot;
        bool trotAllowed;
        float settles;
    };
    const float diagonal = 0.7071068f;
    const float sidewaysBackLimit = 0.6f + (1.0f - diagonal) * 0.4f;
    const SCase cases[] = {
        {"running forward", kHumanModel, CVector(0, 0, 1), false, false, true, 1.0f},
        {"trotting", kHumanModel, CVector(0, 0, 1), false, true, true, 0.5f},
        {"trot not allowed", kHumanModel, CVector(0, 0, 1), false, true, false, 1.0f},
        {"walking", kHumanModel, CVector(0, 0, 1), true, false, true, 0.0f},
        {"straight back", kHumanModel, CVector(0, 0, -1), false, false, true, 0.6f},
        {"sideways back", kHumanModel, CVector(diagonal, 0, -diagonal), false, false, true, sidewaysBackLimit},
        {"straight back, main model", kMainModel, CVector(0, 0, -1), false, false, true, 1.0f},
        {"half stick", kHumanModel, CVector(0, 0, 0.5f), false, false, true, std::pow(0.5f, 1.5f)},
    };
    int n = 0;
    for (const SCase& c : cases) {
        char name[24];
        std::snprintf(name, sizeof(name), "runner%d", n++);
        CTestHuman* h = makeHuman(name, CVector(10.0f + 8.0f * n, 0, 50), c.model);
        ASSERT_NE(h, nullptr) << mError;
        gCharacterAllowTrot = c.trotAllowed;
        h->mTrotMode = c.trot;
        h->mControlFlags = c.walk ? 0x2 : 0;
        h->mWalkRunPct = c.walk ? 1.0f : 0.0f;
        if (c.walk) {
            // Falls at 4 per second whatever the input.
            hold(*h, c.input, 0.1f);
            EXPECT_NEAR(h->mWalkRunPct, 0.6f, 1e-5f) << c.what;
        }
        // It never passes its limit on the way (while walking: never rises again).
        float highest = h->mWalkRunPct;
        for (int i = 0; i < 60; ++i) {
            hold(*h, c.input, 0.05f);
            EXPECT_LE(h->mWalkRunPct, (c.walk ? highest : c.settles) + 1e-5f) << c.what << " frame " << i;
            highest = std::fmax(highest, h->mWalkRunPct);
        }
        EXPECT_NEAR(h->mWalkRunPct, c.settles, 1e-5f) << c.what;
    }
    EXPECT_GT(sidewaysBackLimit, 0.6f);
}

TEST_F(HumanNavigationTest, MovementHeadingFromStandstillAndWhileMoving) {
    CTestHuman* h = makeHuman("turner", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // From exactly 0 the heading is taken at once.
    aim(*h, 90.0f);
    h->mWalkRunPct = 0.0f;
    h->mMovementHeading = 0.0f;
    h->filterWalkRunPct(0.1f);
    EXPECT_NEAR(h->mMovementHeading, kHalfPi, 1e-5f);
    // While moving it turns at π per second, the short way round.
    aim(*h, 90.0f);
    h->mWalkRunPct = 0.5f;
    h->mMovementHeading = 0.0f;
    h->filterWalkRunPct(0.1f);
    EXPECT_NEAR(h->mMovementHeading, 0.1f * kPi, 1e-5f);
    aim(*h, -170.0f);
    h->mWalkRunPct = 0.5f;
    h->mMovementHeading = 170.0f * kNavDeg;
    h->filterWalkRunPct(0.01f);
    EXPECT_NEAR(h->mMovementHeading, 170.0f * kNavDeg + 0.01f * kPi, 1e-4f) << "across ±π, not back through 0";
}

TEST_F(HumanNavigationTest, StrafeQuadrantsHoldTheLastOne) {
    CTestHuman* h = makeHuman("strafer", CVector(50, 0, 50));
    CTestHuman* main = makeHuman("hero", CVector(40, 0, 50), kMainModel);
    ASSERT_NE(h, nullptr) << mError;
    ASSERT_NE(main, nullptr) << mError;
    struct SCase {
        CTestHuman* who;
        int from;
        float degrees;
        int to;
    };
    const SCase cases[] = {
        {h, 4, 100.0f, 4},    {h, 4, 120.0f, 6},    {h, 6, 80.0f, 6},      {h, 6, 60.0f, 4},
        {h, 4, -100.0f, 8},   {h, 8, -100.0f, 8},   {h, 8, -75.0f, 8},     {h, 8, -60.0f, 10},
        {h, 10, -80.0f, 10},  {h, 10, -100.0f, 10}, {h, 10, -120.0f, 8},   {h, 4, 179.0f, 6},
        {main, 4, 120.0f, 4}, {main, 4, 140.0f, 6}, {main, 6, -60.0f, 10}, {main, 6, -70.0f, 8},
    };
    for (const SCase& c : cases) {
        c.who->mStrafeHistory = c.from;
        c.who->mPrevStrafeHistory = 0;
        aim(*c.who, c.degrees);
        c.who->filterStrafeHistory(0.05f);
        EXPECT_EQ(c.who->mStrafeHistory, c.to) << c.from << " at " << c.degrees << (c.who == main ? " (main)" : "");
        EXPECT_EQ(c.who->mPrevStrafeHistory, c.to == c.from ? 0 : c.from) << c.from << " at " << c.degrees;
    }
    // Standing still with no tween running goes back to forward-right.
    h->mStrafeHistory = 8;
    h->mMoveInput = CVector(0, 0, 0);
    h->mLaggedMoveInput = CVector(0, 0, 0);
    play(*h, eHumanStand);
    h->filterStrafeHistory(0.05f);
    EXPECT_EQ(h->mStrafeHistory, 4);
    EXPECT_EQ(h->mPrevStrafeHistory, 4);
    // The lag follows at 10 per second per axis.
    h->mMoveInput = CVector(1, 0.5f, -1);
    h->filterStrafeHistory(0.05f);
    EXPECT_NEAR(h->mLaggedMoveInput.x, 0.5f, 1e-6f);
    EXPECT_EQ(h->mLaggedMoveInput.y, 0.0f);
    EXPECT_NEAR(h->mLaggedMoveInput.z, -0.5f, 1e-6f);
}

TEST_F(HumanNavigationTest, HeadingForTheAnimationBlend) {
    CTestHuman* h = makeHuman("plain", CVector(50, 0, 50));
    CTestHuman* main = makeHuman("hero", CVector(40, 0, 50), kMainModel);
    ASSERT_NE(h, nullptr) << mError;
    ASSERT_NE(main, nullptr) << mError;
    const struct {
        float degrees;
        float blend;
    } mainCases[] = {
        {-65.0f, 0.0f},        {0.0f, 1.0f / 3.0f},   {90.0f, 2.0f / 3.0f},   {135.0f, 1.0f},
        {-90.0f, 1.0f / 3.0f}, {180.0f, 2.0f / 3.0f}, {-180.0f, 2.0f / 3.0f}, {45.0f, 0.5f},
    };
    for (const auto& c : mainCases) {
        EXPECT_NEAR(main->interpretHeadingForAniBlend(c.degrees * kNavDeg), c.blend, 1e-4f) << c.degrees;
    }
    const struct {
        float degrees;
        float folded;
    } plainCases[] = {{150.0f, 30.0f}, {-150.0f, -30.0f}, {45.0f, 45.0f}, {-90.0f, -90.0f}, {180.0f, 0.0f}};
    for (const auto& c : plainCases) {
        EXPECT_NEAR(h->interpretHeadingForAniBlend(c.degrees * kNavDeg), c.folded * kNavDeg, 1e-5f) << c.degrees;
    }
    // Headings of vectors on the axes, including the zero vector and a negative zero.
    EXPECT_EQ(CHuman::headingOf(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(CHuman::headingOf(-0.0f, -1.0f), kPi);
    EXPECT_EQ(CHuman::headingOf(-2.0f, 0.0f), -kHalfPi);
    EXPECT_EQ(CHuman::headingOf(2.0f, -0.0f), kHalfPi);
}

TEST_F(HumanNavigationTest, StandToMoveTweensAndSkipsTheLag) {
    for (const char* model : {kHumanModel, kMainModel}) {
        CTestHuman* h = makeHuman(model == kMainModel ? "hero" : "plain", CVector(50, 0, 50), model);
        ASSERT_NE(h, nullptr) << mError;
        play(*h, eHumanStand);
        h->mLaggedMoveInput = CVector(0, 0, 1);
        h->mMoveInput = CVector(0.5f, 0, 0.5f);
        h->mMovementHeading = 0.0f;
        h->applyNavAnimation();
        EXPECT_EQ(channel0(*h).mAnimation, int(eHumanForward)) << model;
        EXPECT_EQ(channel0(*h).mFrame, model == kMainModel ? 34.0f : 0.0f) << model;
        EXPECT_NEAR(channel0(*h).mTweenRate, 1.0f / 0.2f, 1e-4f) << model;
        EXPECT_EQ(h->mLaggedMoveInput, h->mMoveInput) << model;
        EXPECT_NEAR(h->mMovementHeading, 0.25f * kPi, 1e-6f) << model;
        // Already playing it: nothing changes.
        h->mMoveInput = CVector(0, 0, 1);
        h->mLaggedMoveInput = CVector(0, 0, 1);
        h->applyNavAnimation();
        EXPECT_EQ(channel0(*h).mFrame, model == kMainModel ? 34.0f : 0.0f) << model;
        EXPECT_NEAR(h->mMovementHeading, 0.25f * kPi, 1e-6f) << "not applied: " << model;
    }
}

TEST_F(HumanNavigationTest, TurnAnimationsLastAtLeastTheirTime) {
    CTestHuman* h = makeHuman("spinner", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    play(*h, eHumanStand);
    h->mMoveInput = CVector(0, 0, 0);
    h->mLaggedMoveInput = CVector(0, 0, 0);
    h->mDeltaHeading = 4.0f * kNavDeg; // not enough
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanStand));

    h->mDeltaHeading = 10.0f * kNavDeg;
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanTurnRight));
    EXPECT_NEAR(channel0(*h).mTweenRate, 1.0f / 0.25f, 1e-4f) << "the animation's own tween";
    EXPECT_FLOAT_EQ(h->mTurnTimer, 0.15f);
    // The turn is done, but its animation stays for 0.15 s.
    h->mDeltaHeading = 0.0f;
    for (int frame = 0; frame < 2; ++frame) {
        h->applyNavAnimation();
        EXPECT_EQ(channel0(*h).mAnimation, int(eHumanTurnRight)) << frame;
        h->updateTimers(0.07f);
    }
    h->updateTimers(0.02f);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanStand));

    // Turning the other way while a turn plays does not restart the timer.
    h->mDeltaHeading = -10.0f * kNavDeg;
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanTurnLeft));
    h->mTurnTimer = 0.0f;
    h->applyNavAnimation();
    EXPECT_EQ(h->mTurnTimer, 0.0f);

    // A hero changes between stand and turn at once, either way.
    makeHero(h);
    play(*h, eHumanStand);
    h->mDeltaHeading = 10.0f * kNavDeg;
    h->mTurnTimer = 0.0f;
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanTurnRight));
    EXPECT_EQ(channel0(*h).mTweenWeight, 0.0f);
    h->mDeltaHeading = 0.0f;
    h->mTurnTimer = 0.0f;
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanStand));
    EXPECT_EQ(channel0(*h).mTweenWeight, 0.0f);
}

TEST_F(HumanNavigationTest, ForwardToBackWaitsForTheQuadrantThenMirrorsThePhase) {
    CTestHuman* h = makeHuman("reverser", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    play(*h, eHumanForward, 10.0f);
    h->mLaggedMoveInput = CVector(1, 0, 1);
    h->mStrafeHistory = 4;
    h->mWalkRunPct = 0.5f;
    const float dt = 0.04f; // the lagged z goes 0.6, 0.2, -0.2, -0.6
    const float lagged[] = {0.6f, 0.2f, -0.2f};
    for (float z : lagged) {
        h->mMoveInput = CVector(1, 0, -1);
        h->mControlFlags = 0x8; // strafing: no sideways turn codes
        h->filterWalkRunPct(dt);
        ASSERT_NEAR(h->mLaggedMoveInput.z, z, 1e-5f);
        h->applyNavAnimation();
        // At -0.2 the request is backward but the quadrant is still forward (101°).
        EXPECT_EQ(h->mStrafeHistory, 4) << z;
        EXPECT_EQ(channel0(*h).mAnimation, int(eHumanForward)) << z;
        EXPECT_EQ(channel0(*h).mFrame, 10.0f) << z;
    }
    h->mMoveInput = CVector(1, 0, -1);
    h->mControlFlags = 0x8;
    h->filterWalkRunPct(dt);
    EXPECT_EQ(h->mStrafeHistory, 6);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanBack));
    // Frame 10 of 41 is a quarter through; the back cycle (21 frames) starts three quarters in.
    EXPECT_NEAR(channel0(*h).mFrame, 15.0f, 1e-4f);
    EXPECT_NEAR(channel0(*h).mTweenRate, 1.0f / 0.3f, 1e-4f);
    EXPECT_EQ(h->mLaggedMoveInput, CVector(1, 0, -1));

    // A one-frame cycle has no phase to mirror: the new one starts from its far end.
    h->mAnimSet.set(CAnimSet::eMoveForward, eHumanIdle);
    play(*h, eHumanIdle);
    h->mStrafeHistory = 6;
    h->mLaggedMoveInput = CVector(0, 0, -1);
    h->mMoveInput = CVector(0, 0, -1);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanBack));
    EXPECT_EQ(channel0(*h).mFrame, 20.0f);

    // On the main character's model the same change tweens over 0.15 s.
    CTestHuman* main = makeHuman("hero", CVector(40, 0, 50), kMainModel);
    ASSERT_NE(main, nullptr) << mError;
    play(*main, eHumanBack, 5.0f);
    main->mStrafeHistory = 4;
    main->mLaggedMoveInput = CVector(0, 0, 1);
    main->mMoveInput = CVector(0, 0, 1);
    main->mControlFlags = 0x8;
    main->applyNavAnimation();
    EXPECT_EQ(channel0(*main).mAnimation, int(eHumanForward));
    EXPECT_NEAR(channel0(*main).mFrame, 0.75f * 40.0f, 1e-4f);
    EXPECT_NEAR(channel0(*main).mTweenRate, 1.0f / 0.15f, 1e-3f);
}

TEST_F(HumanNavigationTest, WeaponHandlingCarriesTheCycleOver) {
    CTestHuman* h = makeHuman("gunner", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->mLaggedMoveInput = CVector(0, 0, 1);
    h->mMoveInput = CVector(0, 0, 1);
    // The previous set walked forward with the weapon animation.
    h->mPrevAnimSet.set(CAnimSet::eMoveForward, eHumanWeapon);
    play(*h, eHumanWeapon, 7.0f);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanForward));
    EXPECT_EQ(channel0(*h).mFrame, 7.0f);
    EXPECT_NEAR(channel0(*h).mTweenRate, 1.0f / 0.1f, 1e-3f);

    // Not a weapon-handling animation: an ordinary selection from the start.
    h->mPrevAnimSet.set(CAnimSet::eMoveForward, eHumanNoLook);
    play(*h, eHumanNoLook, 7.0f);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanForward));
    EXPECT_EQ(channel0(*h).mFrame, 0.0f);
    EXPECT_NEAR(channel0(*h).mTweenRate, 1.0f / 0.25f, 1e-4f);

    // Script control of the animation leaves it alone.
    play(*h, eHumanStand);
    h->setScriptAnimationControl(true);
    h->applyNavAnimation();
    EXPECT_EQ(channel0(*h).mAnimation, int(eHumanStand));
}

TEST_F(HumanNavigationTest, AssigningMotionsKeepsThePreviousSet) {
    CTestHuman* h = makeHuman("dresser", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    const CAnimSet before = h->mAnimSet;
    h->mNavAnims[0] = eHumanWeapon;
    h->mStandAnims[0] = eHumanIdle;
    h->assignMotions();
    EXPECT_EQ(h->mPrevAnimSet.get(CAnimSet::eMoveForward), before.get(CAnimSet::eMoveForward));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eMoveForward), int(eHumanWeapon));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eStand), int(eHumanIdle));
    // A carry kind beyond the tables' one row still takes that row.
    h->carryKind = 1;
    h->assignMotions();
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eMoveForward), int(eHumanWeapon));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eTurnLeft), int(eHumanTurnLeft));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eStand), int(eHumanIdle));
    h->carryKind = 0;
    // A missing stand entry plays animation 0.
    h->mAnimSet.set(CAnimSet::eStand, -1);
    h->mMoveInput = CVector(0, 0, 0);
    h->mLaggedMoveInput = CVector(0, 0, 0);
    h->mDeltaHeading = 0.0f;
    EXPECT_EQ(h->getNavAnimation(), 0);
    // Without strafing ability the controller's set has no back: forward is kept.
    CCountingController ai(h);
    ai.strafe = false;
    h->mOwnedAiController = &ai;
    h->mLaggedMoveInput = CVector(0, 0, -1);
    h->mStrafeHistory = 6;
    EXPECT_EQ(h->getNavAnimation(), h->mAnimSet.get(CAnimSet::eMoveBack)) << "the quadrant turns forward into back";
    h->mStrafeHistory = 4;
    EXPECT_EQ(h->getNavAnimation(), h->mAnimSet.get(CAnimSet::eMoveForward));
    h->mOwnedAiController = nullptr;
    // CAnimSet copies every entry; assigning to itself changes nothing.
    CAnimSet copy;
    copy = h->mAnimSet;
    const CAnimSet& same = copy;
    copy = same;
    for (int e = 0; e < CAnimSet::eEntryCount; ++e) {
        EXPECT_EQ(copy.get(CAnimSet::EEntry(e)), h->mAnimSet.get(CAnimSet::EEntry(e))) << e;
    }
}

} // namespace
