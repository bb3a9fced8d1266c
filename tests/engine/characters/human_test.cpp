// Humans: registration and natives, set-up (channels, tables, failures), who drives the body
// each frame, getting up among other characters, death into a pending rag-doll, animation
// signals, the lying capsule, gun poise, self-inflicted hits and the one-entry inventory.
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/network.h"
#include "engine/characters/human.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/human_fixture.h"
#include "tools/content/skeletal_sim_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The proxies are declared at global scope, ahead of the unnamed namespace. Declared inside it
// they would be new functions with internal linkage, and the calls below would no longer reach the
// engine's natives.
void CHuman_blockGetUp_proxy(void*);
void CHuman_enableTrotMode_proxy(void*);
void CHuman_isEquipped_proxy(void*);

namespace {

constexpr float kHumanDt = 0.1f;

// Adds three things to the shared human set-up: a rag-doll file for the figure model, resetting of
// the global state these tests touch, and helpers that lay out argument blocks for calling script
// natives directly.
class HumanLifeTest : public HumanTest {
  protected:
    void addFiles() override {
        HumanTest::addFiles();
        // The figure has a rag-doll too, so that a human on it gets as far as its bones.
        mDisc.add("skeletal/props/figure.sbs", writeRagdollFile(ragdollDescOf({"root"})));
    }
    // The region handed over with -1 in the natives test is taken back here, and the global
    // multiplayer flag is cleared even when a test stopped at a failed assertion. Both happen
    // before the base tear-down, while the base set-up still stands.
    void TearDown() override {
        kelvoTakeBackRegions(-1);
        gMultiplayer = false;
        HumanTest::TearDown();
    }
    // Script blocks hold pointers as 32-bit words, so the address goes through addressToWord first
    // and then takes four bytes whatever the size of a host pointer. The offset is in bytes: word
    // 1 is offset 4.
    static void putWord(unsigned char* block, int offset, const void* p) {
        const uint32_t w = addressToWord(p);
        std::memcpy(block + offset, &w, 4);
    }
    static void putInt(unsigned char* block, int offset, int32_t v) { std::memcpy(block + offset, &v, 4); }
};

// An animation signal event of a code.
struct SHumanSignal {
    SAnimationEvent event;
    explicit SHumanSignal(int code) {
        event.mType = kAnimEventSignal;
        event.mData.mInt = code;
    }
};

TEST_F(HumanLifeTest, RegistersAbstractWithItsNatives) {
    EXPECT_STREQ(CHuman::registryEntry.className, "CHuman");
    EXPECT_EQ(CHuman::registryEntry.latestVersion, 5);
    EXPECT_EQ(CHuman::registryEntry.baseType, &CCharacter::registryEntry);
    // With no create function the registry cannot build a bare CHuman, so creating it by name
    // gives null.
    EXPECT_EQ(CHuman::registryEntry.createFunc, nullptr);
    String error;
    EXPECT_EQ(gActorClassRegistry.createByClassName("CHuman", error), nullptr);

    const struct {
        const char* symbol;
        const char* method;
        KelvoNativeFunction proxy;
    } natives[] = {
        {"void CHuman::blockGetUp{@CHuman}(bool)", "blockGetUp", CHuman_blockGetUp_proxy},
        {"void CHuman::enableTrotMode{@CHuman}(bool)", "enableTrotMode", CHuman_enableTrotMode_proxy},
        {"bool CHuman::isEquipped{@CHuman}(EInventoryItem)", "isEquipped", CHuman_isEquipped_proxy},
    };
    for (const auto& n : natives) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(n.symbol);
        ASSERT_NE(e, nullptr) << n.symbol;
        EXPECT_EQ(uint32_t(e->value), kelvoNativeAddress(n.proxy)) << n.symbol;
        // An all-zero block makes the receiver null wherever a proxy reads it: word 0 for the two
        // void natives, word 1 for isEquipped, whose result comes first.
        alignas(4) unsigned char block[16] = {};
        // Cleared on each pass, so that the code left by the previous proxy cannot satisfy the
        // check for this one.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        n.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << n.method;
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("CHuman::") + n.method + " - called on NULL object");
    }
    // The calls on a live human below must leave this at zero, which is checked at the end of the
    // test.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;

    CTestHuman* h = makeHuman("scripted", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    kelvoHandRegion(h, 0, -1);
    // The void natives take the receiver in word 0 and the bool in word 1, so one filled block
    // serves both calls.
    alignas(4) unsigned char block[12] = {};
    putWord(block, 0, h);
    putInt(block, 4, 1);
    CHuman_blockGetUp_proxy(block);
    EXPECT_TRUE(h->mBlockGetUp);
    CHuman_enableTrotMode_proxy(block);
    EXPECT_TRUE(h->mTrotMode);
    // isEquipped: the result in word 0, the receiver in word 1, the item in word 2.
    h->mInventory[0].mEquipState = 2;
    // The table has one entry, item 0, which is equipped here. Items 1 and -1 lie just past either
    // end and must give false.
    for (int item : {0, 1, -1}) {
        // The result word starts out non-zero, so the false expected for items 1 and -1 has to be
        // written by the proxy. The fill also wipes the receiver and the item, which is why both
        // are put back on every pass.
        std::memset(block, 0xAA, sizeof(block));
        putWord(block, 4, h);
        putInt(block, 8, item);
        CHuman_isEquipped_proxy(block);
        EXPECT_EQ(kelvoArgBool(block, 0), item == 0) << item;
    }
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

TEST_F(HumanLifeTest, SetUpBuildsChannelsTablesAndTheSet) {
    CTestHuman* h = makeHuman("plain", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    EXPECT_FALSE(h->mIsMainCharacterModel);
    EXPECT_STREQ(h->modelInstance.mChannels[h->mHurtChannel].mName, "Upper Body");
    // This stops the test on a negative index, because the next lines use it to index the channel
    // array.
    ASSERT_GE(h->mReactionChannel, 0);
    EXPECT_STREQ(h->modelInstance.mChannels[h->mReactionChannel].mName, "Reaction");
    EXPECT_EQ(h->modelInstance.mChannels[h->mReactionChannel].mType, eChannelType_Difference);
    EXPECT_GT(h->modelInstance.mChannels[h->mReactionChannel].mPriority,
              h->modelInstance.mChannels[h->mHurtChannel].mPriority);
    EXPECT_EQ(h->modelInstance.mChannels[0].mAnimation, 1);
    EXPECT_TRUE(h->mSoftBodySim != nullptr);

    // The order is forward, back, right, left, two entries without an animation, turn right, turn
    // left. A -1 means the model has nothing for that entry.
    const int nav[CHuman::kNavAnimCount] = {eHumanForward,   eHumanBack,    eHumanRight, eHumanLeft, -1, -1,
                                            eHumanTurnRight, eHumanTurnLeft};
    for (int i = 0; i < CHuman::kNavAnimCount; ++i) {
        EXPECT_EQ(h->mNavAnims[i], nav[i]) << i;
    }
    EXPECT_EQ(h->mStandAnims[0], eHumanStand);
    EXPECT_EQ(h->mBigHurtAnims[0], eHumanHurtBigFront);
    EXPECT_EQ(h->mBigHurtAnims[3], -1);
    EXPECT_EQ(h->mLightHurtAnims[1], -1);
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eStand), eHumanStand);
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eMoveLeft), eHumanLeft);
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eTurnRight), eHumanTurnRight);
    EXPECT_EQ(h->mAnimSet.get(CAnimSet::eTurnLeft), eHumanTurnLeft);
    // The loop steps through the enum by number, so it relies on the get-up entries lying next to
    // each other from eGetUpBack to eGetUpLeftIdle. This model fills none of them, which is why
    // the getting-up test below expects animation 1.
    for (int e = CAnimSet::eGetUpBack; e <= CAnimSet::eGetUpLeftIdle; ++e) {
        EXPECT_EQ(h->mAnimSet.get(CAnimSet::EEntry(e)), -1) << e;
    }
    EXPECT_EQ(h->mWaitingToGetUpRange, 3);
    // The ball geom: 3 ft, the character's material, on its body, switched off.
    ASSERT_NE(h->mBallGeom, nullptr);
    EXPECT_EQ(GeomSphereGetRadius(h->mBallGeom), 3.0f);
    EXPECT_EQ(GeomGetMaterial(h->mBallGeom), eGeomMaterialCharacter);
    EXPECT_EQ(GeomGetCollideBits(h->mBallGeom), 0x1u);
    EXPECT_EQ(GeomGetBody(h->mBallGeom), h->mBody);
    EXPECT_EQ(GeomGetActor(h->mBallGeom), h);
    // The getting-up test switches this geom on by hand and checks that standing up switches it
    // off again.
    EXPECT_FALSE(GeomIsEnabled(h->mBallGeom));
    EXPECT_EQ(h->mSlamGunToHandRange, -1);
    // The eyes are the head bone's.
    const CVector eye = h->getEyeWPos();
    // The bone origin is in body space, so it is turned into world axes by the body matrix before
    // the position is added. Only the height is compared below.
    const CVector head = h->pos + h->bodyMatrix.xformB2I(h->modelInstance.getBoneOrgInBodySpace(eHumanHead));
    EXPECT_FLOAT_EQ(eye.y, head.y);

    CTestHuman* main = makeHuman("hero", CVector(40, 0, 50), kMainModel);
    ASSERT_NE(main, nullptr) << mError;
    EXPECT_TRUE(main->mIsMainCharacterModel);
}

TEST_F(HumanLifeTest, SetUpFailsWithoutPartsOrBones) {
    // The lambda changes the human before its set-up runs. A failed set-up gives a null pointer
    // and leaves the reason in mError.
    EXPECT_EQ(makeHuman("partless", CVector(50, 0, 50), kHumanModel, [](CTestHuman& h) { h.partsFound = false; }),
              nullptr);
    EXPECT_NE(mError.find("no parts"), std::string::npos) << mError;
    // Cleared so that the second check reads only the message of the second failure.
    mError.clear();
    EXPECT_EQ(makeHuman("boneless", CVector(50, 0, 50), kFigureModel), nullptr);
    EXPECT_NE(mError.find("missing bone bone_Pelvis"), std::string::npos) << mError;
}

TEST_F(HumanLifeTest, SpawnWithoutPartsStops) {
    CTestHuman* h = makeHuman("guard", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // The parts are taken away only after set-up has succeeded, so the failure comes from spawn
    // itself.
    h->partsFound = false;
    // The expected text is a regular expression, hence the escaped full stop. The call runs in a
    // child process, so stopping there does not end the test run.
    EXPECT_DEATH(h->spawn(CVector(0, 0, 0), CEulerAngles(0, 0, 0)), "Can't spawn guard\\.  no parts");
}

// The counters in the controller and in the human are never reset, so each expectation is a
// running total. A number that stays the same means that step was skipped in that frame.
TEST_F(HumanLifeTest, ControlStepDispatchesByOverride) {
    CTestHuman* h = makeHuman("driven", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // The controller lives on the stack, so the human's pointer to it is cleared further down,
    // before this function returns and destroys it.
    CCountingController ai(h);
    h->mOwnedAiController = &ai;

    // AI control, free: timers, then the controller's step and the AI controls.
    h->mSuppressLookAt = 1;
    h->processControls(kHumanDt);
    EXPECT_TRUE(h->mAiControlled);
    EXPECT_EQ(h->mSuppressLookAt, 0);
    EXPECT_EQ(ai.timerUpdates, 1);
    EXPECT_EQ(ai.processes, 1);
    EXPECT_EQ(h->aiControls, 1);
    EXPECT_EQ(h->aiAims, 0);

    // AI control, busy (dead): timers and aim only.
    h->mDeadState = 1;
    h->processControls(kHumanDt);
    EXPECT_EQ(ai.timerUpdates, 2);
    EXPECT_EQ(ai.processes, 1);
    EXPECT_EQ(h->aiControls, 1);
    EXPECT_EQ(h->aiAims, 1);
    h->mDeadState = 0;

    // Player control: the controls, then only the controller's timers (none in multiplayer).
    h->setLocalPlayerIndex(0);
    h->processControls(kHumanDt);
    EXPECT_FALSE(h->mAiControlled);
    EXPECT_EQ(h->playerControls, 1);
    EXPECT_TRUE(h->lastAllowAction);
    EXPECT_EQ(ai.timerUpdates, 3);
    EXPECT_EQ(ai.processes, 1);
    // The flag is on for a single control step. That step still runs the player controls, raising
    // them to 2, but the timer count stays at 3.
    gMultiplayer = true;
    h->processControls(kHumanDt);
    gMultiplayer = false;
    EXPECT_EQ(ai.timerUpdates, 3);
    EXPECT_EQ(h->playerControls, 2);
    h->setLocalPlayerIndex(-1);

    // Cinematic: AI-controlled unless a hero.
    h->actorFlags |= kActorFlag_CinematControl;
    // Set to false first, so that the true expected next must come from the cinematic branch.
    h->mAiControlled = false;
    h->processControls(kHumanDt);
    EXPECT_TRUE(h->mAiControlled);
    makeHero(h);
    h->processControls(kHumanDt);
    EXPECT_FALSE(h->mAiControlled);
    // Neither cinematic step, as an ordinary human or as a hero, touched the controller's timers.
    EXPECT_EQ(ai.timerUpdates, 3);
    h->actorFlags &= ~kActorFlag_CinematControl;
    // The hero list is global, so the entry is removed by hand before the next steps, which need
    // an ordinary human again.
    gHeroList[0] = nullptr;
    gHeroCount = 0;

    // A human without a controller runs its own steps and no controller's.
    h->mOwnedAiController = nullptr;
    h->processControls(kHumanDt);
    EXPECT_EQ(h->aiControls, 2);
    h->setLocalPlayerIndex(0);
    h->processControls(kHumanDt);
    EXPECT_EQ(h->playerControls, 3);
    EXPECT_EQ(ai.timerUpdates, 3);
    EXPECT_EQ(ai.processes, 1);
}

// Place in the character list breaks the tie. When two humans lie close together, the earlier one
// ignores a later one that is getting up, while the later one waits for the earlier. So one of
// them rises first, and they neither block each other for good nor rise into each other.
TEST_F(HumanLifeTest, GettingUpWaitsForOthersNearby) {
    CTestHuman* first = makeHuman("first", CVector(50, 0, 50));
    CTestHuman* second = makeHuman("second", CVector(30, 0, 70));
    ASSERT_NE(first, nullptr) << mError;
    ASSERT_NE(second, nullptr) << mError;
    gGameBase->buildSetActorList();
    ASSERT_GE(gGameBase->getCharacterCount(), 2);
    // The cases below call a human earlier or later by its list index, so the test is meaningless
    // unless the list has this order.
    ASSERT_EQ(gGameBase->getCharacter(0), first);
    ASSERT_EQ(gGameBase->getCharacter(1), second);

    struct SCase {
        const char* what;
        bool subjectIsSecond;
        // Distance along x in feet. A standing human blocks at 1.5 and no longer at 2.5, so the
        // limit lies between the two.
        float distance;
        bool otherDead;
        bool otherGettingUp;
        bool block;
        bool getsUp;
    };
    const SCase cases[] = {
        {"an earlier one close by", true, 1.5f, false, false, false, false},
        {"an earlier one getting up itself", true, 1.5f, false, true, false, false},
        {"an earlier dead one", true, 1.5f, true, false, false, true},
        {"a later one standing", false, 1.5f, false, false, false, false},
        {"a later one getting up", false, 1.5f, false, true, false, true},
        {"a later one at 2.5 ft", false, 2.5f, false, false, false, true},
        {"nobody near, but blocked", false, 10.0f, false, false, true, false},
    };
    for (const SCase& c : cases) {
        CTestHuman* subject = c.subjectIsSecond ? second : first;
        CTestHuman* other = c.subjectIsSecond ? first : second;
        const CVector at(50, 0, 50);
        const CVector there = at + CVector(c.distance, 0, 0);
        subject->setPos(&at, nullptr);
        other->setPos(&there, nullptr);
        other->mDeadState = c.otherDead ? 1 : 0;
        // Both humans are used again in every case, so dead state, position, animation and block
        // are all set afresh on each pass.
        subject->mDeadState = 0;
        play(*other, c.otherGettingUp ? eHumanLying : eHumanStand, 0.0f);
        play(*subject, eHumanLying, 15.0f); // inside "waitingToGetUp"
        subject->blockGetUp(c.block);
        subject->mSuppressLookAt = 0;
        // Switched on before the step, so that finding it off afterwards proves the human got up.
        // A human still waiting keeps it on.
        if (subject->mBallGeom) {
            GeomEnable(subject->mBallGeom);
        }
        // The result is true whether or not the human gets up: lying keeps it busy either way, and
        // only the animation and the ball geom tell the two outcomes apart.
        EXPECT_TRUE(subject->processCurrentAction(kHumanDt)) << c.what;
        EXPECT_EQ(subject->mSuppressLookAt, 1) << c.what;
        // Without get-up entries the stand-up is animation 1.
        EXPECT_EQ(subject->modelInstance.mChannels[0].mAnimation, c.getsUp ? 1 : int(eHumanLying)) << c.what;
        ASSERT_NE(subject->mBallGeom, nullptr);
        EXPECT_EQ(GeomIsEnabled(subject->mBallGeom) != 0, !c.getsUp) << c.what;
        subject->blockGetUp(false);
    }
    // Before the waiting range the get-up animation keeps it busy without getting up.
    play(*first, eHumanLying, 5.0f);
    // The other human is moved far off, so only the animation frame, 5 instead of 15, can be
    // holding this one down.
    const CVector far(10, 0, 10);
    second->setPos(&far, nullptr);
    EXPECT_TRUE(first->processCurrentAction(kHumanDt));
    EXPECT_EQ(first->modelInstance.mChannels[0].mAnimation, int(eHumanLying));
    play(*first, eHumanStand);
    EXPECT_FALSE(first->processCurrentAction(kHumanDt));
}

TEST_F(HumanLifeTest, DeathPendsTheRagdollFromAnUpperArm) {
    CTestHuman* h = makeHuman("victim", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    bool sawLeft = false;
    bool sawRight = false;
    // Eight fixed seeds make the random choice of arm repeatable while still reaching both
    // outcomes.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        gRandomNumber = seed;
        // This makes the draw that dieNow is expected to make, scaled to between 0 and 1, with
        // values below a half meaning the left arm. The seed is then put back so that dieNow draws
        // the same number. An extra draw in dieNow before this choice would break the prediction.
        const bool left = float(inlineRand()) / 2147483648.0f < 0.5f;
        gRandomNumber = seed;
        // A pending start is not replaced, so without this reset only the first seed would record
        // a new point.
        h->mSoftBodyStartPending = false;
        // Puts the gun poise in stage 2 with time left, so the zeros below show that dying cancels
        // it.
        h->setGunPoiseStage(2, 1.0f);
        h->dieNow();
        EXPECT_EQ(h->mGunPoiseStage, 0);
        EXPECT_EQ(h->mGunPoiseTimer, 0.0f);
        EXPECT_TRUE(h->mSoftBodyStartPending);
        EXPECT_EQ(h->mSoftBodyStartVelocity, CVector(0, 0, 5.0f));
        EXPECT_EQ(h->mSoftBodyStartImpulse, CVector(0, 0, 5.0f));
        const CVector arm = h->modelInstance.getBoneOrgInBodySpace(left ? eHumanLeftArm : eHumanRightArm);
        EXPECT_EQ(h->mSoftBodyStartPoint, arm) << seed;
        (left ? sawLeft : sawRight) = true;
    }
    EXPECT_TRUE(sawLeft && sawRight) << "the seeds should reach both arms";
    // If the two arms shared a position, the start point could not show which one was picked.
    EXPECT_NE(h->modelInstance.getBoneOrgInBodySpace(eHumanLeftArm),
              h->modelInstance.getBoneOrgInBodySpace(eHumanRightArm));

    // A start already pending stays as it was.
    h->mSoftBodyStartVelocity = CVector(1, 2, 3);
    h->mSoftBodyStartImpulse = CVector(0, 0, 0);
    h->dieNow();
    EXPECT_EQ(h->mSoftBodyStartVelocity, CVector(1, 2, 3));
    EXPECT_EQ(h->mSoftBodyStartImpulse, CVector(0, 0, 0));

    // The next frame starts it.
    h->mDeadState = 1;
    // dieNow only records the start. This step uses the record to start the rag-doll and clears
    // the pending flag.
    h->processAutonomy(kHumanDt);
    EXPECT_TRUE(h->isSoftBodyActive());
    EXPECT_FALSE(h->mSoftBodyStartPending);
}

// A human already dead when processing starts goes limp at once, with no dieNow call and no
// pending start to wait for.
TEST_F(HumanLifeTest, DeadHumansGoLimpWhenTheyStartProcessing) {
    CTestHuman* alive = makeHuman("alive", CVector(40, 0, 50));
    CTestHuman* dead = makeHuman("dead", CVector(60, 0, 50));
    ASSERT_NE(alive, nullptr) << mError;
    ASSERT_NE(dead, nullptr) << mError;
    dead->mDeadState = 1;
    alive->startProcessing();
    dead->startProcessing();
    EXPECT_FALSE(alive->isSoftBodyActive());
    EXPECT_TRUE(dead->isSoftBodyActive());
}

TEST_F(HumanLifeTest, LyingDirectionPicksTheGetUp) {
    CTestHuman* h = makeHuman("faller", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // The two entries get different animations so that the one returned reveals the direction
    // used: lying for 0, on the back, and jump for 1, on the front.
    h->mAnimSet.set(CAnimSet::eGetUpBackIdle, eHumanLying);
    h->mAnimSet.set(CAnimSet::eGetUpFrontIdle, eHumanJump);
    // This is both the sine and the cosine of 45°. A quaternion holds half the angle, so w = s
    // with x or y = ±s is a quarter turn about that axis.
    const float s = std::sqrt(0.5f);
    struct SCase {
        const char* what;
        CQuat root;
    };
    // Nose up or down beyond 45° is front or back; otherwise right or left by the side x leans.
    const SCase steep[] = {{"pitched +90", CQuat(s, s, 0, 0)}, {"pitched -90", CQuat(s, -s, 0, 0)}};
    const SCase flat[] = {{"turned +90", CQuat(s, 0, s, 0)}, {"turned -90", CQuat(s, 0, -s, 0)}};
    int seen[4] = {};
    for (const SCase& c : steep) {
        h->modelInstance.setBoneOrientInParentBoneSpace(0, c.root);
        const int dir = h->getGetupFromSoftbodyDir();
        EXPECT_TRUE(dir == 0 || dir == 1) << c.what << " " << dir;
        // The mask keeps the index inside the array even if the direction is wrong, since the
        // failed expectation above does not stop the test.
        ++seen[dir & 3];
        // Starts at -1, so the 0 expected below must have been written by the call.
        float frame = -1.0f;
        EXPECT_EQ(h->getGetupFromSoftbodyAni(frame), dir == 1 ? int(eHumanJump) : int(eHumanLying)) << c.what;
        EXPECT_EQ(frame, 0.0f);
    }
    for (const SCase& c : flat) {
        h->modelInstance.setBoneOrientInParentBoneSpace(0, c.root);
        const int dir = h->getGetupFromSoftbodyDir();
        EXPECT_TRUE(dir == 2 || dir == 3) << c.what << " " << dir;
        ++seen[dir & 3];
    }
    // The loops do not say which sign gives which direction. Exactly one hit each proves that
    // opposite poses never share one.
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(seen[d], 1) << "direction " << d;
    }
}

TEST_F(HumanLifeTest, LookAtIsSuppressedUnderCinematicsAndInItsRange) {
    CTestHuman* h = makeHuman("looker", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    play(*h, eHumanNoLook, 2.0f);
    h->mSuppressLookAt = 0;
    h->processPresentationPostPose(kHumanDt);
    EXPECT_EQ(h->mSuppressLookAt, 1);
    // Outside that range and without cinematics, the look-at step must leave the value alone.
    play(*h, eHumanStand);
    h->mSuppressLookAt = 0;
    h->processLookAt(kHumanDt);
    EXPECT_EQ(h->mSuppressLookAt, 0);
    h->actorFlags |= kActorFlag_CinematControl;
    h->processLookAt(kHumanDt);
    EXPECT_EQ(h->mSuppressLookAt, 1);
    // Heroes are left alone.
    h->mSuppressLookAt = 0;
    makeHero(h);
    h->processLookAt(kHumanDt);
    EXPECT_EQ(h->mSuppressLookAt, 0);
    h->actorFlags &= ~kActorFlag_CinematControl;
}

TEST_F(HumanLifeTest, MultiplayerFiltersTheStrafeHistoryInProcess) {
    CTestHuman* h = makeHuman("remote", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    EXPECT_TRUE(h->shouldUpdateSimFromLastFrame());
    h->mMoveInput = CVector(0, 0, 1);
    h->process(kHumanDt);
    EXPECT_EQ(h->mLaggedMoveInput, CVector(0, 0, 0));
    gMultiplayer = true;
    EXPECT_FALSE(h->shouldUpdateSimFromLastFrame());
    // The input is set again so that the second run starts from the same value, whatever the first
    // did with it. In single player the lagged input stayed at zero; in multiplayer one 0.1 frame
    // brings it up to the full input.
    h->mMoveInput = CVector(0, 0, 1);
    h->process(kHumanDt);
    gMultiplayer = false;
    EXPECT_NEAR(h->mLaggedMoveInput.z, 1.0f, 1e-6f);
}

TEST_F(HumanLifeTest, CinematicsClearTheBlendChannels) {
    CTestHuman* h = makeHuman("actor", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    h->modelInstance.setAnimation(eHumanWeapon, 0.0f, 0.0f, h->mHurtChannel);
    ASSERT_EQ(h->modelInstance.mChannels[h->mHurtChannel].mAnimation, int(eHumanWeapon));
    h->beginCinematControl();
    EXPECT_NE(h->actorFlags & kActorFlag_CinematControl, 0u);
    // Only the absence of the weapon animation is checked, not what the channel holds instead.
    EXPECT_NE(h->modelInstance.mChannels[h->mHurtChannel].mAnimation, int(eHumanWeapon));
    // Put back because the start of the cinematic cleared it. The end must clear the channel by
    // itself.
    h->modelInstance.setAnimation(eHumanWeapon, 0.0f, 0.0f, h->mHurtChannel);
    h->endCinematControl();
    EXPECT_EQ(h->actorFlags & kActorFlag_CinematControl, 0u);
    EXPECT_NE(h->modelInstance.mChannels[h->mHurtChannel].mAnimation, int(eHumanWeapon));
}

TEST_F(HumanLifeTest, AnimationSignals) {
    CTestHuman* h = makeHuman("signaller", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    struct SCase {
        int code;
        CVector rootMotion;
        bool pending;
        CVector impulse;
    };
    // Code 200 pends a start with four times the frame's displacement: (3, 0, 4) gives (12, 0,
    // 16), and no displacement gives zero. Code 210 also pends, but with a zero impulse. The other
    // codes leave both the flag and the impulse as they were.
    const SCase cases[] = {
        {200, CVector(0, 0, 0), true, CVector(0, 0, 0)},  {200, CVector(3, 0, 4), true, CVector(12, 0, 16)},
        {210, CVector(3, 0, 4), true, CVector(0, 0, 0)},  {800, CVector(3, 0, 4), false, CVector(7, 7, 7)},
        {400, CVector(0, 0, 0), false, CVector(7, 7, 7)}, // no node: nothing
        {410, CVector(0, 0, 0), false, CVector(7, 7, 7)},
    };
    for (const SCase& c : cases) {
        h->mSoftBodyStartPending = false;
        // No case produces this value, so finding it again means the signal did not write the
        // impulse.
        h->mSoftBodyStartImpulse = CVector(7, 7, 7);
        h->mBodyDisplacement = c.rootMotion;
        SHumanSignal signal(c.code);
        h->processAnimationSignal(&signal.event);
        EXPECT_EQ(h->mSoftBodyStartPending, c.pending) << c.code;
        EXPECT_NEAR(h->mSoftBodyStartImpulse.x, c.impulse.x, 1e-5f) << c.code;
        EXPECT_NEAR(h->mSoftBodyStartImpulse.y, c.impulse.y, 1e-5f) << c.code;
        EXPECT_NEAR(h->mSoftBodyStartImpulse.z, c.impulse.z, 1e-5f) << c.code;
    }
    // Other codes are the character's: 250 locks the body.
    SHumanSignal lock(250);
    h->processAnimationSignal(&lock.event);
    EXPECT_EQ(h->mPhysicsMode, CCharacter::ePhysicsModeLocked);
    // Events of other kinds and no event do nothing.
    SHumanSignal sound(200);
    sound.event.mType = kAnimEventEffect;
    sound.event.mData.mPointer = nullptr;
    h->mSoftBodyStartPending = false;
    h->processAnimationSignal(&sound.event);
    h->processAnimationSignal(nullptr);
    EXPECT_FALSE(h->mSoftBodyStartPending);
}

TEST_F(HumanLifeTest, PostureAndTheLyingCapsule) {
    CTestHuman* h = makeHuman("sleeper", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    const CVector at(50, 0, 50);
    const CEulerAngles east(0.0f, 1.5707963f, 0.0f); // forward is +x
    // Turned a quarter so that the lying capsule must run along x. Facing +z, one that ignored the
    // heading could pass as well.
    h->setPosEulerAngles(&at, &east);
    CVector a, b;
    float r = 0.0f;

    play(*h, eHumanStand);
    EXPECT_EQ(h->getPosture(), 2);
    h->getCapsule(&a, &b, &r);
    // The end points are the centres of the capsule's round ends. With height 6 and radius 1.2
    // they stand at 1.2 and 6 - 1.2 = 4.8.
    EXPECT_NEAR(a.y, 1.2f, 1e-4f);
    EXPECT_NEAR(b.y, 4.8f, 1e-4f);
    EXPECT_NEAR(a.x, 50.0f, 1e-4f);

    play(*h, eHumanLying, 2.0f);
    EXPECT_EQ(h->getPosture(), 0);
    h->getCapsule(&a, &b, &r);
    EXPECT_FLOAT_EQ(r, 1.2f);
    // Along forward at r + 0.2: half length h/2 - r = 1.8 either side.
    EXPECT_NEAR(a.x, 51.8f, 1e-4f);
    EXPECT_NEAR(b.x, 48.2f, 1e-4f);
    EXPECT_NEAR(a.y, 1.4f, 1e-4f);
    EXPECT_NEAR(b.y, 1.4f, 1e-4f);
    EXPECT_NEAR(a.z, 50.0f, 1e-4f);
    EXPECT_NEAR(b.z, 50.0f, 1e-4f);

    // Airborne: gravity is off and the floor is looked up every frame.
    play(*h, eHumanJump, 2.0f);
    EXPECT_EQ(h->getPosture(), 3);
    // A known height is set first, so that the return to kFloorUnknown can be seen.
    h->mFloorHeight = 0.0f;
    h->processAutonomy(kHumanDt);
    EXPECT_EQ(h->mGravitySuspended, 1);
    EXPECT_EQ(h->mFloorHeight, CCharacter::kFloorUnknown);
}

TEST_F(HumanLifeTest, GunPoiseStagesRunOut) {
    CTestHuman* h = makeHuman("gunner", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    const float kPoiseDt = 0.125f; // exact in binary, so the stages end on whole frames
    // The ordinary pass comes first because the human stays a hero once made one.
    for (bool hero : {false, true}) {
        if (hero) {
            makeHero(h);
        }
        h->mGunPoise = 0.0f;
        h->setGunPoiseStage(2, 0.5f);
        // One frame as processAutonomy orders it: timers, then the stage.
        auto frame = [h, kPoiseDt] {
            h->updateTimers(kPoiseDt);
            h->processGunPoiseStage(kPoiseDt);
        };
        frame();
        EXPECT_EQ(h->mGunPoiseStage, 2);
        // An ordinary human raises the gun at 3 per second, so one frame gives 0.125 * 3 = 0.375.
        // A hero has it fully up after a single frame.
        EXPECT_NEAR(h->mGunPoise, hero ? 1.0f : 0.375f, 1e-5f) << hero;
        // One frame has already run, so the count starts there. The stage should end after four
        // frames, 4 * 0.125 = 0.5; the limit of 10 only keeps a stage that never ends from hanging
        // the test.
        float t = kPoiseDt;
        while (h->mGunPoiseStage == 2 && t < 10.0f) {
            frame();
            t += kPoiseDt;
        }
        EXPECT_NEAR(t, 0.5f, 1e-4f) << hero;
        EXPECT_EQ(h->mGunPoiseStage, 1);
        // Stage 1 holds for 1 second for a hero and 2 for others, which is 8 or 16 frames.
        const float hold = hero ? 1.0f : 2.0f;
        EXPECT_NEAR(h->mGunPoiseTimer, hold, 1e-5f) << hero;
        float held = 0.0f;
        while (h->mGunPoiseStage == 1 && held < 10.0f) {
            frame();
            held += kPoiseDt;
        }
        EXPECT_NEAR(held, hold, 1e-4f) << hero;
        EXPECT_EQ(h->mGunPoiseStage, 0);
        // Lowering runs at 3 per second for everybody.
        const float before = h->mGunPoise;
        // Starting from fully raised gives both passes the same answer: 1 - 3 * 0.125 = 0.625.
        h->mGunPoise = 1.0f;
        frame();
        EXPECT_NEAR(h->mGunPoise, 0.625f, 1e-5f) << hero << " " << before;
    }
}

TEST_F(HumanLifeTest, HumansCannotHurtThemselves) {
    CTestHuman* h = makeHuman("clumsy", CVector(50, 0, 50));
    CTestHuman* other = makeHuman("other", CVector(30, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    ASSERT_NE(other, nullptr) << mError;
    SDamageInfo self;
    self.reset();
    self.whoFired = h;
    self.strength = 10.0f;
    EXPECT_FALSE(h->getHurt(self));
    EXPECT_FALSE(self.hitTaken);
    EXPECT_EQ(h->mDamageTaken, 0.0f);

    SDamageInfo hit;
    hit.reset();
    hit.whoFired = other;
    hit.strength = 10.0f;
    // The strength is the same as before, so the shooter is the only difference that can decide
    // whether the hit is taken.
    h->getHurt(hit);
    EXPECT_TRUE(hit.hitTaken);
}

TEST_F(HumanLifeTest, TheInventoryHoldsOneEntry) {
    CTestHuman* h = makeHuman("carrier", CVector(50, 0, 50));
    ASSERT_NE(h, nullptr) << mError;
    // Neither value is the default, so the checks after initInventory show that it really resets
    // the entry.
    h->mInventory[0].mEquipState = 2;
    h->mInventory[0].mUnusedIndex = 5;
    String error;
    CStrList warnings;
    EXPECT_TRUE(h->initInventory(error, warnings));
    EXPECT_EQ(h->mInventory[0].mEquipState, 0);
    EXPECT_EQ(h->mInventory[0].mUnusedIndex, -1);
    EXPECT_FALSE(h->isEquipped(eInventoryNothing));
    EXPECT_FALSE(h->isAnythingEquipped());
    EXPECT_EQ(h->getEquippedItem(), 0);
    // With nothing equipped, the last equipped item is reported instead. Once entry 0 is equipped
    // below, it takes precedence and the answer is 0 although this still holds 3.
    h->mLastEquippedItem = 3;
    EXPECT_EQ(h->getEquippedItem(), 3);

    // Equip state 2 counts as equipped, while the 0 left by initInventory does not.
    h->mInventory[0].mEquipState = 2;
    EXPECT_TRUE(h->isEquipped(eInventoryNothing));
    EXPECT_TRUE(h->isAnythingEquipped());
    EXPECT_EQ(h->getEquippedItem(), 0);
    // Items outside the one-entry table are never equipped.
    for (int item : {1, 2, -1, 1000}) {
        EXPECT_FALSE(h->isEquipped(EInventoryItem(item))) << item;
    }
    EXPECT_STREQ(h->getTagNameForAiming(eInventoryNothing), "R_hand");
}

} // namespace
