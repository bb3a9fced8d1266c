// The game view: where its eye goes (game type, cinematic camera, the game's camera shaker,
// or nowhere new), the two shakers, the impact kick with its blur, the view mode, the script
// natives, and the damage record the same source defines.
#include "engine/actors/actor.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/scene/game_view.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr float kTwoPi = 6.28318530718f;

// An actor that answers a local player index of its own.
class CPlayerActor : public CActor {
  public:
    explicit CPlayerActor(int index) : mIndex(index) {}
    int getLocalPlayerIndex() const override { return mIndex; }
    int mIndex;
};

// The title's cameras as a test stands them in: one actor is the game type.
class CTestCameras : public CGameViewCameras {
  public:
    bool attachGameType(CActor* actor, CGameView* view) override {
        if (actor != gameType) {
            return false;
        }
        attachedTo = view;
        return true;
    }
    bool getGameTypeView(CActor* actor, CVector* pos, CEulerAngles* orient) override {
        if (actor != gameType) {
            return false;
        }
        *pos = gameTypePos;
        *orient = CEulerAngles(0.0f, 1.0f, 0.0f);
        return true;
    }
    void getCineCamView(VelbinCineCam*, CVector* pos, CEulerAngles* orient) override {
        *pos = CVector(-7.0f, 0.0f, 0.0f);
        *orient = CEulerAngles(0.0f, -1.0f, 0.0f);
    }
    bool updateCameraShaker(float, CVector* posOffset, CVector* targetOffset) override {
        if (!shaker) {
            return false;
        }
        *posOffset = shakerPos;
        *targetOffset = shakerTarget;
        return true;
    }

    CActor* gameType = nullptr;
    CGameView* attachedTo = nullptr;
    CVector gameTypePos{10.0f, 20.0f, 30.0f};
    bool shaker = false;
    CVector shakerPos{0.0f, 0.0f, 0.0f};
    CVector shakerTarget{0.0f, 0.0f, 0.0f};
};

class GameViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedCameras = gGameViewCameras;
        gGameViewCameras = &mCameras;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    void TearDown() override {
        gGameViewCameras = mSavedCameras;
        CPostProcessFx::setBlurAmount(0.0f);
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    // One frame with the eye put back at the origin first, so that the offsets show alone.
    void frameFromOrigin(float dt) {
        mView.mPos = CVector(0.0f, 0.0f, 0.0f);
        mView.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        mView.process(dt);
    }

    CTestCameras mCameras;
    CGameViewCameras* mSavedCameras = nullptr;
    CGameView mView;
    alignas(4) static inline uint8_t block[64];
};

TEST_F(GameViewTest, AResetViewHasTheStandardCameraAndNoMotion) {
    mView.mFocalLength = 50.0f;
    mView.impactCamera(CVector(1, 1, 1), 1.0f, 1.0f);
    mView.kelvo_shakeCamera(1.0f, 1.0f, 0.0f, 0.0f, 3.0f);
    CPostProcessFx::setBlurAmount(2.0f);
    mView.reset();
    EXPECT_EQ(mView.mFocalLength, 23.0f);
    EXPECT_EQ(int(mView.mViewMode), 2);
    EXPECT_EQ(mView.mLookDistance, sGVarStandard_Dist);
    EXPECT_EQ(mView.mImpactTimeLeft, 0.0f);
    EXPECT_EQ(mView.mScriptShaker.mTimeLeft, 0.0f);
    EXPECT_EQ(mView.mScriptShaker.mSpeed, 1.0f);
    EXPECT_EQ(CPostProcessFx::blurAmount, 0.0f);
    EXPECT_EQ(mView.mTarget, nullptr);
}

TEST_F(GameViewTest, AShakeOfNoDurationNeverMovesTheEye) {
    mView.mPos = CVector(1.0f, 2.0f, 3.0f);
    mView.shakeCamera(5.0f, 0.0f, 0.0f, 0.0f);
    mView.kelvo_shakeCamera(5.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    for (int i = 0; i < 10; ++i) {
        mView.process(1.0f / 60.0f);
    }
    EXPECT_EQ(mView.mPos.x, 1.0f);
    EXPECT_EQ(mView.mPos.y, 2.0f);
    EXPECT_EQ(mView.mPos.z, 3.0f);
}

TEST_F(GameViewTest, ScriptShakesRampAtTheirSpeedAndEndAtZero) {
    CReportCapture report;
    mView.kelvo_shakeCamera(1.0f, 1.0f, 0.5f, 0.5f, 3.0f);
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(mView.mScriptShaker.mSpeed, 3.0f);
    // Sampled where neither the sine nor the cosine of the phase is near zero, so that every
    // offset shows the amplitude of its ramp.
    struct SStep {
        float dt;
        float timeLeft, amplitude; // amplitude after the ramps
    } steps[] = {
        {0.23f, 0.77f, 0.46f}, // on the ramp up
        {0.26f, 0.51f, 0.98f}, // near its top
        {0.14f, 0.37f, 0.74f}, // on the ramp down
        {0.26f, 0.11f, 0.22f}, // near its end
    };
    for (const SStep& s : steps) {
        frameFromOrigin(s.dt);
        const CVector& o = mView.mScriptShaker.mOffset;
        const float sine = std::sin(kTwoPi * s.timeLeft * 30.0f * 3.0f);
        const float cosine = std::cos(kTwoPi * s.timeLeft * 37.0f * 3.0f);
        ASSERT_GT(std::fabs(sine), 0.2f) << s.timeLeft;
        ASSERT_GT(std::fabs(cosine), 0.2f) << s.timeLeft;
        EXPECT_NEAR(mView.mScriptShaker.mTimeLeft, s.timeLeft, 1e-5f);
        EXPECT_NEAR(o.x, s.amplitude * sine, 1e-3f) << s.timeLeft;
        EXPECT_NEAR(o.y, s.amplitude * cosine, 1e-3f) << s.timeLeft;
        // The eye moves by a fifth of the offset, along the camera's right and up axes.
        EXPECT_NEAR(mView.mPos.x, 0.2f * o.x, 1e-5f);
        EXPECT_NEAR(mView.mPos.y, 0.2f * o.y, 1e-5f);
    }
    frameFromOrigin(0.25f); // past the end: cleared
    EXPECT_EQ(mView.mScriptShaker.mOffset.x, 0.0f);
    EXPECT_EQ(mView.mScriptShaker.mOffset.y, 0.0f);
    EXPECT_EQ(mView.mScriptShaker.mTimeLeft, 0.0f);
    EXPECT_EQ(mView.mPos.x, 0.0f);

    // Ramps longer than the shake: a warning, no ramps and speed 1.
    mView.kelvo_shakeCamera(1.0f, 1.0f, 0.6f, 0.6f, 3.0f);
    debugPrintf("\n"); // the warning ends no line: this sends it on
    EXPECT_EQ(report.text(), "WARNING: CGameView::shakeCamera - total of ramp times exceeds specified duration.\n");
    EXPECT_EQ(mView.mScriptShaker.mSpeed, 1.0f);
    EXPECT_EQ(mView.mScriptShaker.mRampUpTime, 0.0f);
    EXPECT_EQ(mView.mScriptShaker.mDuration, 1.0f);
    // The code shake keeps speed 1 whatever it is asked.
    mView.shakeCamera(1.0f, 2.0f, 0.1f, 0.1f);
    EXPECT_EQ(mView.mShaker.mSpeed, 1.0f);
}

TEST_F(GameViewTest, AnImpactWithoutHitTimeStartsFullAndFallsWithItsBlur) {
    kelvoSetPointer(block, 0, &mView);
    const float dir[3] = {0.0f, 2.0f, 0.0f};
    kelvoSetVector(block, 4, dir);
    kelvoSetFloat(block, 16, 0.0f);
    kelvoSetFloat(block, 20, 1.0f);
    CGameView_impactCamera_proxy(block);
    EXPECT_EQ(mView.mImpactTimeLeft, 1.0f);
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float f : expected) {
        frameFromOrigin(0.25f);
        EXPECT_NEAR(mView.mPos.y, 2.0f * f, 1e-5f);
        EXPECT_NEAR(mView.mOrient.pitch, -f * 0.0872665f, 1e-6f);
        EXPECT_NEAR(CPostProcessFx::blurAmount, 5.0f * f, 1e-5f);
    }
    CPostProcessFx::setBlurAmount(1.0f);
    frameFromOrigin(0.25f); // no impact runs: the blur goes
    EXPECT_EQ(CPostProcessFx::blurAmount, 0.0f);

    // With a hit time the kick rises first, then steps down to recovery / total.
    mView.impactCamera(CVector(0.0f, 2.0f, 0.0f), 0.5f, 1.5f);
    frameFromOrigin(0.25f);
    EXPECT_NEAR(mView.mPos.y, 2.0f * 0.5f, 1e-5f);
    frameFromOrigin(0.5f);
    EXPECT_NEAR(mView.mPos.y, 2.0f * (1.0f - 0.75f / 2.0f), 1e-5f);
}

TEST_F(GameViewTest, TheEyeFollowsOnlyAGameTypeWithALocalPlayer) {
    auto gameType = std::make_unique<CPlayerActor>(0);
    auto remote = std::make_unique<CPlayerActor>(-1);
    auto other = std::make_unique<CPlayerActor>(0);
    mCameras.gameType = gameType.get();
    struct SCase {
        CActor* target;
        bool gameTypeCamera; // false: the eye stays where it was
    } cases[] = {{nullptr, false}, {other.get(), false}, {gameType.get(), true}};
    for (const SCase& c : cases) {
        mView.reset(c.target);
        mView.mPos = CVector(1.0f, 1.0f, 1.0f);
        mView.process(1.0f / 60.0f);
        EXPECT_EQ(mView.mPos.x, c.gameTypeCamera ? 10.0f : 1.0f);
        EXPECT_EQ(mView.mVisPos.x, mView.mPos.x);
    }
    EXPECT_EQ(mCameras.attachedTo, &mView);
    mCameras.gameType = remote.get(); // a game type without a local player
    mView.reset(remote.get());
    mView.mPos = CVector(1.0f, 1.0f, 1.0f);
    mView.process(1.0f / 60.0f);
    EXPECT_EQ(mView.mPos.x, 1.0f);

    // A cinematic camera takes over until the gameplay camera is back.
    mCameras.gameType = gameType.get();
    mView.reset(gameType.get());
    mView.switchToCineCam(reinterpret_cast<VelbinCineCam*>(gameType.get()));
    mView.process(1.0f / 60.0f);
    EXPECT_EQ(mView.mPos.x, -7.0f);
    EXPECT_EQ(mView.mOrient.heading, -1.0f);
    mView.switchToGameplayCam();
    mView.process(1.0f / 60.0f);
    EXPECT_EQ(mView.mPos.x, 10.0f);
}

TEST_F(GameViewTest, AStreamedCinematicHoldingTheViewKeepsItsEyeOverTheGameTypes) {
    auto gameType = std::make_unique<CPlayerActor>(0);
    mCameras.gameType = gameType.get();
    struct SCase {
        bool sceneActive;
        bool override;
        bool cineCam;
        float eyeX; // after the scene's placement at x = 5 and the frame's process
    } cases[] = {
        {true, false, false, 5.0f},   // the scene's camera is what the frame shows
        {true, false, true, 5.0f},    // over a cinematic camera too
        {true, true, false, 10.0f},   // the script's override: the game type's eye
        {false, false, false, 10.0f}, // no scene: the game type's eye
        {false, false, true, -7.0f},  // no scene: the cinematic camera's eye
    };
    for (const SCase& c : cases) {
        mView.reset(gameType.get());
        if (c.cineCam) {
            mView.switchToCineCam(reinterpret_cast<VelbinCineCam*>(gameType.get()));
        }
        mView.mCinematControlOverride = c.override;
        mView.mStreamingCinematActive = c.sceneActive;
        mView.applyStreamingCinemat(CVector(5, 6, 7), CEulerAngles(0.5f, 0.25f, 0.0f));
        mView.process(1.0f / 60.0f);
        EXPECT_EQ(mView.mPos.x, c.eyeX) << c.sceneActive << c.override << c.cineCam;
        EXPECT_EQ(mView.mVisPos.x, c.eyeX);
        if (c.eyeX == 5.0f) {
            EXPECT_EQ(mView.mOrient.pitch, 0.5f);
            EXPECT_EQ(mView.mOrient.heading, 0.25f);
        }
    }
}

TEST_F(GameViewTest, TheGamesShakerMovesTheEyeAndTurnsItToTheLookPoint) {
    mCameras.shaker = true;
    mCameras.shakerPos = CVector(0.0f, 1.0f, 0.0f);
    mView.mLookDistance = 5.0f;
    frameFromOrigin(1.0f / 60.0f); // looks from (0,1,0) at (0,0,5)
    EXPECT_EQ(mView.mPos.y, 1.0f);
    const CVector forward = orient2Delta(mView.mOrient);
    const float n = std::sqrt(26.0f);
    EXPECT_NEAR(forward.y, -1.0f / n, 1e-5f);
    EXPECT_NEAR(forward.z, 5.0f / n, 1e-5f);
    EXPECT_EQ(mView.mOrient.bank, 0.0f);
    // The look point on the shifted eye: the orientation of the zero direction.
    mCameras.shakerTarget = CVector(0.0f, 1.0f, -5.0f);
    frameFromOrigin(1.0f / 60.0f);
    const CEulerAngles zero = delta2Orient(CVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mView.mOrient.pitch, zero.pitch);
    EXPECT_EQ(mView.mOrient.heading, zero.heading);
}

TEST_F(GameViewTest, ViewModeStreamedCinematicsAndNatives) {
    mView.setViewMode(EViewMode(1));
    EXPECT_EQ(int(mView.mViewMode), 2);
    mView.setViewMode(EViewMode(3));
    EXPECT_EQ(int(mView.mViewMode), 3);

    kelvoSetPointer(block, 0, &mView);
    kelvoSetInt(block, 4, 1);
    CGameView_setCinematControlOverride_proxy(block);
    EXPECT_TRUE(mView.mCinematControlOverride);
    mView.mStreamingCinematActive = true;
    mView.applyStreamingCinemat(CVector(5, 5, 5), CEulerAngles(0, 0, 0));
    EXPECT_NE(mView.mPos.x, 5.0f) << "the override keeps a streamed cinematic off";
    mView.mStreamingCinematActive = false;
    mView.applyStreamingCinemat(CVector(5, 5, 5), CEulerAngles(0, 0, 0));
    EXPECT_EQ(mView.mPos.x, 5.0f);
    EXPECT_EQ(mView.mVisPos.x, 5.0f);

    mView.mFocalLength = 40.0f;
    CGameView_setCinematCamNone_proxy(block);
    EXPECT_EQ(mView.mFocalLength, 23.0f);

    struct SNull {
        void (*proxy)(void*);
        const char* message;
    } nulls[] = {
        {CGameView_kelvo_shakeCamera_proxy, "CGameView::kelvo_shakeCamera - called on NULL object"},
        {CGameView_resetCamera_proxy, "CGameView::resetCamera - called on NULL object"},
        {CGameView_impactCamera_proxy, "CGameView::impactCamera - called on NULL object"},
        {CGameView_setCinematCamOrbit_proxy, "CGameView::setCinematCamOrbit - called on NULL object"},
        {CGameView_setCinematControlOverride_proxy, "CGameView::setCinematControlOverride - called on NULL object"},
    };
    for (const SNull& n : nulls) {
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        kelvoSetPointer(block, 0, static_cast<const CGameView*>(nullptr));
        kelvoSetFloat(block, 4, 1.0f);
        kelvoSetFloat(block, 8, 1.0f);
        n.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
        EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage), n.message);
    }
    EXPECT_EQ(mView.mScriptShaker.mTimeLeft, 0.0f);
}

TEST(DamageRecord, ANewRecordIsGenericWithNobodyBehindIt) {
    SDamageInfo a;
    a.weapon = reinterpret_cast<CActor*>(&a);
    a.whoFired = reinterpret_cast<CActor*>(&a);
    a.strength = 4.0f;
    a.damageType = eDamageFire;
    a.hitTaken = true;
    a.reset();
    EXPECT_EQ(a.damageType, eDamageGeneric);
    EXPECT_EQ(a.strength, 0.0f);
    EXPECT_EQ(a.continuousStrength, 0.0f);
    EXPECT_EQ(a.weapon, nullptr);
    EXPECT_EQ(a.whoFired, nullptr);
    EXPECT_FALSE(a.hitTaken);
    EXPECT_FALSE(a.collision.velocitiesValid);
    SDamageInfo b;
    b.reset();
    EXPECT_NE(a.attackId, 0);
    EXPECT_NE(b.attackId, a.attackId);
    SDamageInfo copy = b;
    EXPECT_EQ(copy.attackId, b.attackId);
}

} // namespace
