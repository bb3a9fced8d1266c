// The main character: creation by class name and set-up (controller, tags, key parts, bones,
// slot names, tables), its queries, the blend variables, the player's aim and heading, jumps,
// the AI's fall into the flail, hurt reactions, get-up frames, signals and the big hurt with its
// wall impact.
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/main_character.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/anim/anim_var_context.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/geom.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "tests/support/human_fixture.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kMainDeg = 0.0174532925f;
constexpr float kMainDt = 0.1f;

class MainCharacterTest : public HumanTest {
  protected:
    void SetUp() override {
        HumanTest::SetUp();
        mSavedHeroControls = gGameBase->areHeroControlsAllowed();
    }
    void TearDown() override {
        for (CMainCharacter* m : mViewed) {
            m->mView = nullptr;
        }
        sGVarJumpUseVelOverride = mSavedVelOverride;
        gGameBase->setAllowHeroControlsEnable(mSavedHeroControls);
        HumanTest::TearDown();
    }
    // A main character as the first hero, followed by a view.
    CMainCharacter* makeHeroWithView(const char* name, const CVector& at) {
        CMainCharacter* h = makeMain(name, at);
        if (h) {
            makeHero(h);
            h->mView = &mView;
            mViewed.push_back(h);
        }
        return h;
    }
    static float var(CMainCharacter& h, const SAnimationVarDef* def, int channel = 0) {
        return h.modelInstance.mChannels[channel].mVars.getValue(def);
    }

    CGameView mView;
    std::vector<CMainCharacter*> mViewed;
    bool mSavedVelOverride = sGVarJumpUseVelOverride;
    bool mSavedHeroControls = true;
};

TEST_F(MainCharacterTest, LevelFilesCreateItAndSetUpFindsItsParts) {
    EXPECT_EQ(CMainCharacter::registryEntry.latestVersion, 7);
    EXPECT_EQ(CMainCharacter::registryEntry.baseType, &CHuman::registryEntry);
    CMainCharacter* h = makeMain("hero", CVector(50, 0, 50), [](CMainCharacter& m) { makeHero(&m); });
    ASSERT_NE(h, nullptr) << mError;
    EXPECT_TRUE(h->mIsMainCharacterModel);
    ASSERT_NE(h->mOwnedAiController, nullptr);
    EXPECT_EQ(h->mAiController, h->mOwnedAiController);
    EXPECT_EQ(h->processPriority, h->getDefaultProcessPriority() - 1) << "a hero runs just before the others";
    EXPECT_FLOAT_EQ(h->processRadius, 9999.9f);
    EXPECT_GE(h->mLeftHandTag, 0);
    EXPECT_GE(h->mRightHandTag, 0);
    EXPECT_NE(h->mLeftHandTag, h->mRightHandTag);
    EXPECT_NE(h->mStandPctVar, nullptr);
    EXPECT_GE(h->mBigHurtSpeedFactor, 0.8f);
    EXPECT_LT(h->mBigHurtSpeedFactor, 1.2f);
    // Bones by the main model's names: the ankles stand for the feet.
    EXPECT_EQ(h->mRightFootBone, eHumanRightAnkle);
    EXPECT_EQ(h->mLeftFootBone, eHumanLeftAnkle);
    EXPECT_EQ(h->mHeadBone, eHumanHead);
    // Key parts and their identifiers (an unset part answers 0).
    EXPECT_EQ(h->mHandsPart, eHumanPartHands);
    EXPECT_EQ(h->mHeadPart, eHumanPartHead);
    const int ids[] = {1, 3, 4, 5};
    for (int part = 0; part < eHumanPartCount; ++part) {
        EXPECT_EQ(h->identifierForPart(part), ids[part]) << part;
    }
    EXPECT_EQ(h->identifierForPart(-1), 0);
    EXPECT_EQ(h->identifierForPart(7), 0);
    // The slot names fill the flail and the jumps; the other tables come from their formats.
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eFlail), int(eHumanFlail));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eJumpStartUp), int(eHumanJumpUpStart));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eJumpEndUp), int(eHumanJumpUpEnd));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::EEntry(CAnimSet::eJumpStartUp + 3)), int(eHumanJumpRightStart));
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::EEntry(CAnimSet::eJumpStartUp + 1)), -1);
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eMoveForward), int(eHumanForward));
    EXPECT_EQ(h->mMediumHurtAnims[1], eHumanMediumHurtMid);
    EXPECT_EQ(h->mMediumHurtAnims[0], -1);
    EXPECT_EQ(h->mAmbientAnims[9], eHumanAmbient10);
    EXPECT_EQ(h->mAmbientAnims[0], -1);
    EXPECT_EQ(h->mBigHurtAnims[0], eHumanHurtBigFront);
    EXPECT_GE(h->mJumpLandingRange, 0);
    EXPECT_GE(h->mJumpHangTimeRange, 0);
    // Queries.
    EXPECT_STREQ(h->getTagNameForAiming(eInventoryNothing), "R_Hand");
    EXPECT_STREQ(h->getFootstepBaseName(), "FIXME");
    EXPECT_EQ(h->resolveAnimationForSyncing("stand_empty_blend"), -1);
    EXPECT_TRUE(h->shouldStrafe());
    EXPECT_EQ(h->getStanceType(), 1);
    h->setGunPoiseStage(2, 1.0f);
    EXPECT_EQ(h->getStanceType(), 2);
    EXPECT_TRUE(h->canAttackMe());
    play(*h, eHumanLying);
    EXPECT_FALSE(h->canAttackMe());
}

TEST_F(MainCharacterTest, AModelWithoutHandTagsIsRefused) {
    CMainCharacter* h = makeMain("bare", CVector(50, 0, 50), [](CMainCharacter& m) {
        m.charInfoFilename = "";
        m.modelInstance.setModelName(kHumanModel);
    });
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(mError.find("Model 'props\\human.dfm' is missing tag 'L_Hand'"), std::string::npos) << mError;
}

// The skeleton's blend variables are looked up in a fixed order; the first one missing is named.
TEST_F(MainCharacterTest, AMissingBlendVariableIsNamed) {
    CDeformableModelInstance held; // keeps the skeleton in its cache between the characters
    bind(held, kMainModel);
    auto* skeleton = const_cast<CSkeleton*>(held.mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    struct SCase {
        std::vector<const char*> removed;
        const char* named;
    };
    const SCase cases[] = {
        {{"AimPitch"}, "AimPitch"},
        {{"HurtHeading"}, "HurtHeading"},
        {{"StandPct", "MovementSpeed"}, "MovementSpeed"},
        {{"StandPct"}, "StandPct"},
    };
    for (const SCase& c : cases) {
        std::vector<std::pair<SAnimationVarDef*, std::string>> renamed;
        for (const char* name : c.removed) {
            auto* def = const_cast<SAnimationVarDef*>(skeleton->getVariableDefByName(name));
            ASSERT_NE(def, nullptr) << name;
            renamed.emplace_back(def, def->mName);
            std::snprintf(def->mName, sizeof(def->mName), "gone");
        }
        mError.clear();
        CMainCharacter* h = makeMain("unblended", CVector(50, 0, 50));
        for (const auto& [def, name] : renamed) {
            std::snprintf(def->mName, sizeof(def->mName), "%s", name.c_str());
        }
        EXPECT_EQ(h, nullptr) << c.named;
        EXPECT_EQ(mError, std::string("main_character.dfm missing animation blending variable ") + c.named);
    }
}

TEST_F(MainCharacterTest, BlendVariablesFollowTheCharacter) {
    CMainCharacter* h = makeMain("blender", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->mWalkRunPct = 0.7f;
    h->mMovementHeading = 0.0f;
    h->mAimPitch = 0.5f;
    h->mAimHeading = 100.0f * kMainDeg; // the body faces 0: 100° off, beyond the 60° freedom
    h->mGunPoise = 0.4f;
    h->processAnimationVariables();
    EXPECT_NEAR(var(*h, h->mMovementSpeedVar), 0.7f, 1e-6f);
    EXPECT_NEAR(var(*h, h->mMovementHeadingVar), 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(var(*h, h->mAimPitchVar), 0.5f * 57.2958f, 1e-3f);
    EXPECT_NEAR(var(*h, h->mAimHeadingVar), -60.0f, 1e-4f);
    EXPECT_NEAR(var(*h, h->mGunPoiseAimedPctVar), 0.4f, 1e-6f);
    h->mAimHeading = 20.0f * kMainDeg;
    h->processAnimationVariables();
    EXPECT_NEAR(var(*h, h->mAimHeadingVar), -20.0f, 1e-3f);
}

TEST_F(MainCharacterTest, AStandingPlayerTurnsOnlyBeyondTheAimFreedom) {
    CMainCharacter* h = makeHeroWithView("aimer", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    struct SCase {
        int anim;
        float aimDegrees;
        float turnDegrees;
    };
    const SCase cases[] = {
        {eHumanStand, 59.0f, 0.0f},  {eHumanStand, 61.0f, 1.0f},    {eHumanStand, -61.0f, -1.0f},
        {eHumanStand, -30.0f, 0.0f}, {eHumanForward, 61.0f, 18.0f}, {eHumanForward, -5.0f, -5.0f},
    };
    for (const SCase& c : cases) {
        play(*h, c.anim);
        h->mDeltaHeading = 0.0f;
        h->mAimYawRate = 0.0f;
        h->mAimHeading = c.aimDegrees * kMainDeg;
        h->processPlayerHeading(kMainDt);
        // Moving, a hero turns at π per second (or twice its aim rate when that is more).
        EXPECT_NEAR(h->mDeltaHeading / kMainDeg, c.turnDegrees, 1e-3f) << c.anim << " at " << c.aimDegrees;
    }
}

TEST_F(MainCharacterTest, TheAimStickHasADeadZoneBrakesHardAndStopsAtZero) {
    CMainCharacter* h = makeHeroWithView("looker", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    const float heading = h->mAimHeading;
    h->mLookInput = CVector(0.004f, 0.004f, 0.0f);
    h->processPlayerAim(kMainDt);
    EXPECT_EQ(h->mAimYawRate, 0.0f);
    EXPECT_EQ(h->mAimPitchRate, 0.0f);
    EXPECT_EQ(h->mAimHeading, heading);

    // Pushing builds up at 5 per second toward 3π; letting go brakes at 20 per second.
    h->mLookInput = CVector(0.0f, 1.0f, 0.0f);
    h->processPlayerAim(0.02f);
    EXPECT_NEAR(h->mAimYawRate, 0.02f * 5.0f * 3.0f * kPi, 1e-5f);
    const float built = h->mAimYawRate;
    h->mLookInput = CVector(0.0f, 0.0f, 0.0f);
    h->processPlayerAim(0.02f);
    EXPECT_NEAR(h->mAimYawRate, built * (1.0f - 0.02f * 20.0f), 1e-5f);
    // A step that would go past zero stops there.
    h->processPlayerAim(kMainDt);
    EXPECT_EQ(h->mAimYawRate, 0.0f);

    // The pitch stays within ±60°.
    for (float push : {1.0f, -1.0f}) {
        h->mLookInput = CVector(push, 0.0f, 0.0f);
        for (int i = 0; i < 40; ++i) {
            h->processPlayerAim(kMainDt);
            ASSERT_LE(std::fabs(h->mAimPitch), 1.0472f + 1e-6f);
        }
        EXPECT_NEAR(h->mAimPitch, push * 1.0472f, 1e-5f);
    }
    // The aim direction follows: 60° down and straight along the aim heading.
    const CVector dir = h->mAimDir;
    EXPECT_NEAR(dir.length(), 1.0f, 1e-4f);
}

// Player 0 on pad port 3 with the stick, look and jump controls mapped; everything put back.
class CMainPad {
  public:
    CMainPad() : mControls(gGameBase->getControlInstance(0)), mSavedPad(gController[kPort]) {
        mSavedPort = mControls->mPort;
        for (int i = 0; i < mControls->mMappings.mCount; ++i) {
            mSavedMappings.push_back(mControls->mMappings[i]);
        }
        mControls->mPort = kPort;
        mControls->mMappings.n(0);
        for (int i = 0; i < 24; ++i) {
            mControls->mMappings.add(SControlMapping{-1, eControlUnmapped, -1});
        }
        mControls->mMappings[0] = SControlMapping{0, eControlButton, -1}; // jump (fire weapon)
        for (int axis = 0; axis < 4; ++axis) {
            mControls->mMappings[20 + axis] = SControlMapping{axis, eControlAxis, -1}; // stick X, Z, look H, P
        }
        gController[kPort].mType = 1;
        for (float& a : gController[kPort].mAxis) {
            a = 0.0f;
        }
        for (int& b : gController[kPort].mButton) {
            b = 0;
        }
    }
    ~CMainPad() {
        mControls->mPort = mSavedPort;
        mControls->mMappings.n(0);
        for (const SControlMapping& m : mSavedMappings) {
            mControls->mMappings.add(m);
        }
        gController[kPort] = mSavedPad;
    }
    static SController& pad() { return gController[kPort]; }

  private:
    static constexpr int kPort = 3;
    SControlInstance* mControls;
    SController mSavedPad;
    int mSavedPort = -1;
    std::vector<SControlMapping> mSavedMappings;
};

TEST_F(MainCharacterTest, ThePlayersStickLookAndJumpButton) {
    CMainCharacter* h = makeHeroWithView("player", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->setLocalPlayerIndex(0);
    CMainPad pad;
    CMainPad::pad().mAxis[0] = 0.5f;
    CMainPad::pad().mAxis[1] = 0.25f;
    CMainPad::pad().mAxis[2] = 0.8f;
    CMainPad::pad().mAxis[3] = -0.4f;
    h->interpretAxes(kMainDt);
    EXPECT_EQ(h->mMoveInput, CVector(0.5f, 0, -0.25f));
    EXPECT_EQ(h->mLookInput, CVector(-0.4f, 0.4f, 0));
    CMainPad::pad().mType = 5; // a remote: the look scales differ
    h->interpretAxes(kMainDt);
    EXPECT_EQ(h->mLookInput, CVector(1.25f * -0.4f, 0.25f * 0.8f, 0));

    // A free player strafes and holds the gun; with hero controls off it lowers it.
    play(*h, eHumanStand);
    h->mControlFlags = 0;
    h->processPlayerControls(kMainDt, true);
    EXPECT_NE(h->mControlFlags & 0x8, 0);
    EXPECT_EQ(h->mControlFlags & 0x10, 0);
    EXPECT_EQ(h->mGunPoiseStage, 1);
    EXPECT_EQ(h->mGunPoiseTimer, 1.0f);
    gGameBase->setAllowHeroControlsEnable(false);
    h->processPlayerControls(kMainDt, true);
    gGameBase->setAllowHeroControlsEnable(mSavedHeroControls);
    EXPECT_EQ(h->mGunPoiseStage, 0);

    // The jump button jumps, with the stick's direction (mostly right here).
    CMainPad::pad().mButton[0] = 1;
    CMainPad::pad().mAxis[1] = 0.0f;
    h->mControlFlags = 0;
    h->processPlayerControls(kMainDt, true);
    EXPECT_NE(h->mControlFlags & 0x10, 0);
    EXPECT_EQ(h->mJumpDirection, 3);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanJumpRightStart));
    h->setLocalPlayerIndex(-1);
}

TEST_F(MainCharacterTest, TheAIAimsAQuarterOfTheWayAndHeroesTurnFasterInABigHurt) {
    CMainCharacter* h = makeMain("sniper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // The controller aims straight ahead of the eyes: heading 0, level.
    h->mAimHeading = 1.0f;
    h->mAimPitch = 0.0f;
    {
        CReportCapture report;
        h->processAIAim(kMainDt);
        EXPECT_EQ(report.text().find("+++++"), std::string::npos) << "a sound rotation trips no debug check";
    }
    EXPECT_NEAR(h->mAimHeading, 0.75f, 1e-3f);
    EXPECT_NEAR(h->mAimDir.length(), 1.0f, 1e-3f);
    // The aim starts at the equipped entry's origin; an item outside the one-entry table reads
    // entry 0's, not memory beyond it.
    h->mLastEquippedItem = 5;
    h->mInventory[0].mAimOrigin = CVector(0, 50, 0);
    h->mAimHeading = 0.0f;
    h->mAimPitch = 0.0f;
    const CVector eye = h->getEyeWPos();
    const CVector target = eye + CVector(0, 0, 100);
    const float pitch = delta2Orient(target - (h->pos + CVector(0, 50, 0))).pitch;
    h->processAIAim(kMainDt);
    EXPECT_NEAR(h->mAimPitch, 0.25f * pitch, 1e-4f);
    EXPECT_GT(std::fabs(pitch), 0.1f);
    h->mLastEquippedItem = -1;
    // Heroes aim with the stick instead.
    makeHero(h);
    h->mAimHeading = 1.0f;
    h->processAIAim(kMainDt);
    EXPECT_EQ(h->mAimHeading, 1.0f);
    // In a big hurt (busy: the controller does not spend it) a hero may turn six times faster.
    for (bool hero : {true, false}) {
        gHeroList[0] = hero ? h : nullptr;
        gHeroCount = hero ? 1 : 0;
        play(*h, eHumanBigHurtFront, 1.0f);
        h->processAutonomy(kMainDt);
        EXPECT_NEAR(h->mHeadingAllowance, (hero ? 6.0f : 1.0f) * kPi * kMainDt, 1e-5f) << hero;
    }
}

TEST_F(MainCharacterTest, JumpsLeaveByTheStick) {
    CMainCharacter* h = makeMain("jumper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    struct SCase {
        CVector input;
        int direction;
        CVector velocity;
        int startAnim; // -1: no start animation, the current one stays
    };
    const SCase cases[] = {
        {CVector(0, 0, 0), 0, CVector(0, 12, 0), eHumanJumpUpStart},
        {CVector(0.8f, 0, 0.3f), 3, CVector(20, 8, 0), eHumanJumpRightStart},
        {CVector(0.3f, 0, 0.8f), 1, CVector(0, 8, 20), -1},
        {CVector(-0.9f, 0, -0.5f), 4, CVector(-20, 8, 0), -1},
        {CVector(0.2f, 0, -0.7f), 2, CVector(0, 8, -20), -1},
    };
    for (const SCase& c : cases) {
        play(*h, eHumanStand);
        h->mMoveInput = c.input;
        h->applyJumpAnimation();
        EXPECT_EQ(h->mJumpDirection, c.direction) << c.direction;
        EXPECT_EQ(h->mJumpVelocity, c.velocity) << c.direction;
        EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, c.startAnim < 0 ? int(eHumanStand) : c.startAnim)
            << c.direction;
    }
    // On the main model the jump request starts it and the animation carries it.
    play(*h, eHumanStand);
    h->mMoveInput = CVector(0, 0, 0);
    h->mControlFlags = 0x10;
    EXPECT_TRUE(h->processJumping(kMainDt));
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanJumpUpStart));
    h->mControlFlags = 0;
    play(*h, eHumanStand);
    EXPECT_FALSE(h->processJumping(kMainDt));
    play(*h, eHumanJumpUpStart, 2.0f);
    h->mBodyDisplacement = CVector(0, 1, 0);
    h->mWorldDisplacement = CVector(0, 0, 0);
    EXPECT_TRUE(h->processJumping(kMainDt));
    EXPECT_NEAR(h->mWorldDisplacement.y, 1.0f, 1e-6f);
    EXPECT_EQ(h->mBodyDisplacement, CVector(0, 0, 0));
}

TEST_F(MainCharacterTest, TheVelocityJumpFallsAndLandsInItsHangTime) {
    CMainCharacter* h = makeMain("leaper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    sGVarJumpUseVelOverride = true;
    h->mMoveInput = CVector(0.8f, 0, 0.1f);
    h->mControlFlags = 0x10;
    EXPECT_TRUE(h->processJumping(kMainDt));
    EXPECT_EQ(h->mJumpVelocity, CVector(20, 8, 0));
    h->mControlFlags = 0;
    h->mWorldDisplacement = CVector(0, 0, 0);
    EXPECT_TRUE(h->processJumping(kMainDt)); // jumping now: the velocity falls by g·dt and moves it
    const float g = gGameBase->getCharacterGravity();
    EXPECT_NEAR(h->mJumpVelocity.y, 8.0f - g * kMainDt, 1e-4f);
    EXPECT_NEAR(h->mWorldDisplacement.y, (8.0f - g * kMainDt) * kMainDt, 1e-4f);
    EXPECT_NEAR(h->mWorldDisplacement.x, 20.0f * kMainDt, 1e-4f);
    // Touching the floor in the hang time ends it (no end animation for the right: nothing plays).
    play(*h, eHumanJumpRightEnd, 2.0f);
    h->mTouchingFloor = true;
    EXPECT_TRUE(h->processJumping(kMainDt));
    EXPECT_EQ(h->mJumpVelocity, CVector(0, 0, 0));
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanJumpRightEnd));
    // Landing drops the velocity's move for the root motion: forward only, on the main model.
    for (int direction : {1, 3}) {
        play(*h, eHumanJumpRightEnd, 7.0f);
        h->mJumpDirection = direction;
        h->mJumpVelocity = CVector(0, 0, 20);
        h->mBodyDisplacement = CVector(0, 0, 0.5f);
        h->mWorldDisplacement = CVector(0, 0, 0);
        EXPECT_TRUE(h->processJumping(kMainDt));
        EXPECT_NEAR(h->mWorldDisplacement.z, direction == 1 ? 0.5f : 0.0f, 1e-5f) << direction;
        EXPECT_EQ(h->mBodyDisplacement, CVector(0, 0, 0));
    }
}

TEST_F(MainCharacterTest, AFallingAIGoesLimpAndAPlayerDoesNot) {
    struct SCase {
        const char* what;
        float height;
        bool player;
        bool limp;
    };
    const SCase cases[] = {
        {"AI at 10.1 ft", 10.1f, false, true},
        {"AI at 9.9 ft", 9.9f, false, false},
        {"player at 10.1 ft", 10.1f, true, false},
    };
    int n = 0;
    for (const SCase& c : cases) {
        char name[24];
        std::snprintf(name, sizeof(name), "faller%d", n);
        CMainCharacter* h = makeMain(name, CVector(45.0f + 4.0f * float(n++), c.height, 50));
        ASSERT_NE(h, nullptr) << mError;
        h->setLocalPlayerIndex(c.player ? 0 : -1);
        h->mMoveInput = CVector(0.5f, 0, -0.2f);
        h->mSoftBodyAnimateTime = 0.0f;
        h->processControls(kMainDt);
        EXPECT_EQ(h->isSoftBodyActive(), c.limp) << c.what;
        EXPECT_EQ(h->mSoftBodyAnimateTime, c.limp ? 3.0f : 0.0f) << c.what;
        h->setLocalPlayerIndex(-1);
    }
}

TEST_F(MainCharacterTest, HurtReactionsAndRefusals) {
    CMainCharacter* h = makeMain("target", CVector(50, 0, 50));
    CMainCharacter* shooter = makeMain("shooter", CVector(30, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    ASSERT_NE(shooter, nullptr) << mError;
    const int reaction = h->mReactionChannel;
    ASSERT_GE(reaction, 0);
    auto hit = [&](int type) {
        SDamageInfo d;
        d.reset();
        d.whoFired = shooter;
        d.damageType = type;
        d.strength = 1.0f;
        d.wSourceOfDamage = h->pos + CVector(5, 0, 0); // to the right of a body facing +z
        return d;
    };
    SDamageInfo fire = hit(eDamageFire);
    EXPECT_TRUE(h->getHurt(fire));
    EXPECT_TRUE(fire.hitTaken);
    EXPECT_NE(h->modelInstance.mChannels[reaction].mAnimation, 1) << "fire starts no reaction";

    SDamageInfo plain = hit(eDamageGeneric);
    EXPECT_TRUE(h->getHurt(plain));
    EXPECT_EQ(h->modelInstance.mChannels[reaction].mAnimation, 1);
    EXPECT_NEAR(var(*h, h->mHurtHeadingVar, reaction), 90.0f, 1e-3f);

    play(*h, eHumanDodge, 2.0f);
    SDamageInfo dodged = hit(eDamageGeneric);
    EXPECT_FALSE(h->getHurt(dodged));

    SDamageInfo own = hit(eDamageGeneric);
    own.whoFired = h;
    EXPECT_FALSE(h->getHurt(own));
    EXPECT_FALSE(own.hitTaken);
}

TEST_F(MainCharacterTest, GetUpFramesOnTheMainModel) {
    CMainCharacter* h = makeMain("sleeper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->mAnimSet.set(CAnimSet::eGetUpBack, eHumanIdle);
    h->mAnimSet.set(CAnimSet::eGetUpFront, eHumanStand);
    h->mAnimSet.set(CAnimSet::eGetUpLeft, eHumanLeft);
    h->mAnimSet.set(CAnimSet::eGetUpRight, eHumanRight);
    const float s = std::sqrt(0.5f);
    const CQuat roots[] = {CQuat(s, s, 0, 0), CQuat(s, -s, 0, 0), CQuat(s, 0, s, 0), CQuat(s, 0, -s, 0)};
    const struct {
        int anim;
        float frame;
    } byDirection[4] = {{eHumanIdle, 60.0f}, {eHumanStand, 20.0f}, {eHumanLeft, 20.0f}, {eHumanRight, 30.0f}};
    for (const CQuat& q : roots) {
        h->modelInstance.setBoneOrientInParentBoneSpace(0, q);
        const int dir = h->getGetupFromSoftbodyDir();
        ASSERT_TRUE(dir >= 0 && dir < 4);
        float frame = -1.0f;
        EXPECT_EQ(h->getGetupFromSoftbodyAni(frame), byDirection[dir].anim) << dir;
        EXPECT_EQ(frame, byDirection[dir].frame) << dir;
    }
}

// A skeleton with the get-up animations the slot list names: the main character's animation set
// takes them, so that a human lying after its rag-doll plays its idle get-up and stands up
// through the matching one.
class MainCharacterGetUpTest : public MainCharacterTest {
  protected:
    void addFiles() override {
        SHumanFileOptions options;
        options.nodeAnimations = {"GETUP_GADGET_BACK",       "GETUP_GADGET_BACK_IDLE", "GETUP_GADGET_FRONT",
                                  "GETUP_GADGET_FRONT_IDLE", "GETUP_GADGET_RIGHT",     "GETUP_GADGET_RIGHT_IDLE",
                                  "GETUP_GADGET_LEFT",       "GETUP_GADGET_LEFT_IDLE"};
        addHumanFiles(mDisc, options);
    }
};

TEST_F(MainCharacterGetUpTest, TheGetUpSlotsFillTheAnimationSet) {
    CMainCharacter* h = makeMain("sleeper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(h->mAnimSet.get(CAnimSet::EEntry(CAnimSet::eGetUpBack + i)), int(eHumanAnimCount) + i) << i;
    }
    // On another model the human's own choice: lying in direction 1 the front idle entry, in any
    // other the back idle one, from their first frames.
    h->mIsMainCharacterModel = false;
    const float s = std::sqrt(0.5f);
    const CQuat roots[] = {CQuat(s, s, 0, 0), CQuat(s, -s, 0, 0), CQuat(s, 0, s, 0), CQuat(s, 0, -s, 0)};
    bool sawFront = false;
    for (const CQuat& q : roots) {
        h->modelInstance.setBoneOrientInParentBoneSpace(0, q);
        const int dir = h->getGetupFromSoftbodyDir();
        sawFront = sawFront || dir == 1;
        float frame = -1.0f;
        EXPECT_EQ(h->getGetupFromSoftbodyAni(frame), int(eHumanAnimCount) + (dir == 1 ? 3 : 1)) << dir;
        EXPECT_EQ(frame, 0.0f);
    }
    EXPECT_TRUE(sawFront);
}

TEST_F(MainCharacterTest, SignalFourTwentyStandsTheBodyUp) {
    CMainCharacter* h = makeMain("stander", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->setPhysicsMode(CCharacter::ePhysicsModeLocked);
    play(*h, eHumanForward);
    SAnimationEvent event;
    event.mType = kAnimEventSignal;
    event.mData.mInt = 420;
    h->processAnimationSignal(&event);
    EXPECT_EQ(h->mPhysicsMode, CCharacter::ePhysicsModeSimulated);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanStand));
    // 210 is still the human's.
    event.mData.mInt = 210;
    h->mSoftBodyStartPending = false;
    h->processAnimationSignal(&event);
    EXPECT_TRUE(h->mSoftBodyStartPending);
}

TEST_F(MainCharacterTest, BigHurtsTurnAndMeetWalls) {
    // Facing +x, 1.3 ft from the high block's face at x = 60.
    CMainCharacter* h = makeMain("stumbler", CVector(57.5f, 0, 30));
    ASSERT_NE(h, nullptr) << mError;
    const CEulerAngles east(0.0f, kHalfPi, 0.0f);
    h->setPosEulerAngles(nullptr, &east);
    play(*h, eHumanBigHurtFront, 2.0f);
    ASSERT_NE(h->mBallGeom, nullptr);
    GeomDisable(h->mBallGeom);

    // Sideways along the wall: a glancing sweep changes nothing but the turn.
    h->mBigHurtHeading = kPi;
    h->mDeltaHeading = 0.0f;
    h->mBodyDisplacement = CVector(-1, 0, 0); // body -x is world +z
    EXPECT_TRUE(h->processCurrentAction(kMainDt));
    EXPECT_TRUE(GeomIsEnabled(h->mBallGeom));
    EXPECT_EQ(h->mAnimSpeedFactor, h->mBigHurtSpeedFactor);
    EXPECT_NEAR(h->mDeltaHeading, 3.0f * kPi * kMainDt, 1e-4f) << "turns toward the big-hurt heading at 3π/s";
    EXPECT_EQ(h->mBigHurtHeading, kPi);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanBigHurtFront));

    // Into it at a shallow angle (n · N = -0.25, above -0.3): a hit, but no impact.
    h->mBodyDisplacement = CVector(-7.75f, 0, 2.0f);
    h->processCurrentAction(kMainDt);
    EXPECT_EQ(h->mBigHurtHeading, kPi);
    EXPECT_NEAR(h->orient.heading, kHalfPi, 1e-6f);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanBigHurtFront));

    // Straight into it: faces along the wall's normal and hits it.
    h->mBodyDisplacement = CVector(0, 0, 2.0f);
    h->processCurrentAction(kMainDt);
    EXPECT_NEAR(h->mBigHurtHeading, kHalfPi, 1e-4f);
    EXPECT_NEAR(h->orient.heading, kHalfPi, 1e-4f);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanHitWallBack));

    // Out of the big hurt the ball geom goes off again.
    play(*h, eHumanStand);
    EXPECT_FALSE(h->processCurrentAction(kMainDt));
    EXPECT_FALSE(GeomIsEnabled(h->mBallGeom));
}

TEST_F(MainCharacterTest, WallImpactByTheAnimationPlaying) {
    CMainCharacter* h = makeMain("bumper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    play(*h, eHumanBigHurtFront, 3.0f);
    h->applyWallImpactAni();
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, int(eHumanHitWallBack));
    EXPECT_EQ(h->modelInstance.mChannels[0].mFrame, 0.0f);
    play(*h, eHumanForward, 3.0f);
    h->applyWallImpactAni();
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, 0);
}

} // namespace
