// Characters' animation and rag-doll: ranges and selection, sound events by chance, signals
// (physics modes, camera shakes, footsteps), syncing a slave to its master, the control source,
// the rag-doll's start, contacts and get-up, and the cloth's fidelities.
#include "engine/characters/character.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/walker_fixture.h"
#include "tools/content/skeletal_sim_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The fixture adds one rag-doll file to WalkerTest's disc, so tests can make plain walkers with
// make and soft-bodied ones with ragdoll. Both return null on failure with the reason in mError,
// so each test checks the pointer before using it.
class CharacterAnimTest : public WalkerTest {
  protected:
    void addFiles() override {
        // Two bones are enough here: the tests reach into the simulation only through
        // mSimBones[0].
        mDisc.add("skeletal/props/figure.sbs", writeRagdollFile(ragdollDescOf({"root", "spine"})));
    }
    // The flag is set in the callback handed to make, not on the walker it returns; tests then
    // find mSoftBodySim filled without any further setup call.
    CWalker* ragdoll(const char* name, const CVector& at) {
        return make(name, at, [](CWalker& w) { w.softBody = true; });
    }
};

// A signal event with user-data floats.
struct SSignal {
    SAnimationEvent event;
    // The floats are not set directly: they are written as a binary block in memory and read back
    // through loadBinary. Strength and duration together give a count of 2 and 2 + 2 * 3 = 8
    // words, 32 bytes. With no floats the count is 0, and the handler has to fall back on its
    // defaults.
    SSignal(int code, std::initializer_list<std::pair<const char*, float>> floats = {}) {
        event.mType = kAnimEventSignal;
        // A signal carries its code in mInt, while the sound events further down carry a pointer
        // in mPointer.
        event.mData.mInt = code;
        std::string block;
        // Appends the word's four bytes as they lie in memory, so the block has the machine's own
        // byte order.
        auto word = [&block](uint32_t w) { block.append(reinterpret_cast<const char*>(&w), 4); };
        word(1);
        word(uint32_t(floats.size()));
        for (const auto& f : floats) {
            // Only the hash of the name is stored, taken without regard to case, so the text
            // itself cannot be read back from the block.
            word(uint32_t(computeStringHashIgnoreCase(f.first, 0)));
            word(2);
            uint32_t bits;
            // Copies the float's bit pattern; a plain conversion to uint32_t would turn 2.5 into
            // 2.
            std::memcpy(&bits, &f.second, 4);
            word(bits);
        }
        CInStreamMemory in(block.data(), int(block.size()));
        event.mUserData.loadBinary(in);
    }
};

// The main view, put back afterwards.
struct SViewStage {
    CGameView view;
    // This initialiser and the next run before the constructor's body, so they keep the old entry
    // and count before the body overwrites them.
    CGameView* saved = gGameViewList[0];
    int savedCount = gGameViewCount;
    SViewStage() {
        gGameViewList[0] = &view;
        gGameViewCount = 1;
    }
    // The body of the destructor runs before the members are destroyed, so the global list stops
    // pointing at view while view still exists.
    ~SViewStage() {
        gGameViewList[0] = saved;
        gGameViewCount = savedCount;
    }
};

TEST_F(CharacterAnimTest, RangesAndSelection) {
    CWalker* w = make("dancer", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // A fresh walker has no range filled in, and the three queries below have to answer false in
    // that state.
    for (int r : w->mAniRanges) {
        EXPECT_EQ(r, -1);
    }
    EXPECT_FALSE(w->isJumping());
    EXPECT_FALSE(w->isPlayingHurtAni());
    EXPECT_FALSE(w->isPlayingWeaponHandlingAni());
    // A negative index is not stored as it stands: channel 0 ends up with animation 1.
    w->setAnimation(-5, 0.0f, 0.0f, 0);
    EXPECT_EQ(w->modelInstance.mChannels[0].mAnimation, 1);
    // Frame 5 marks the running animation. Selecting the same animation again must leave the frame
    // alone, while selecting another one starts it at frame 0.
    w->setAnimation(kAnimDance, 5.0f, 0.0f, 0);
    w->selectAnimation(kAnimDance, 0);
    EXPECT_EQ(w->modelInstance.mChannels[0].mFrame, 5.0f);
    w->selectAnimation(kAnimBow, 0);
    EXPECT_EQ(w->modelInstance.mChannels[0].mAnimation, kAnimBow);
    EXPECT_EQ(w->modelInstance.mChannels[0].mFrame, 0.0f);
}

// Chances of 0 and 1 are the two whose outcome is certain, so 20 events must leave exactly 0 or 20
// live instances and the test does not depend on random numbers.
TEST_F(CharacterAnimTest, SoundEventsPlayByTheirChance) {
    CWalker* w = make("noisy", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CSoundCueSetup cues({"clank"});
    SAnimationSoundEventData data{};
    std::strcpy(data.mCueName, "clank");
    data.mBone = kFigureHead;
    ASSERT_TRUE(data.mSound.cache("clank", true));
    SAnimationEvent event;
    event.mType = kAnimEventSound;
    // The event holds only the address of data, so the chance changed inside the loop reaches the
    // handler without rebuilding the event. It also means data has to outlive each call.
    event.mData.mPointer = &data;
    for (float chance : {0.0f, 1.0f}) {
        // Instances started for one chance would otherwise be counted again for the next.
        CSoundCueSetup::stopAll();
        data.mProbability = chance;
        for (int i = 0; i < 20; ++i) {
            w->animationEventHandler(&event);
        }
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(data.mSound), chance == 0.0f ? 0 : 20) << chance;
    }
    // Gives back what cache took, while the cue setup is still in place.
    data.mSound.release();
}

TEST_F(CharacterAnimTest, SignalsSwitchModesAndShakeTheViews) {
    CWalker* w = make("signalled", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    const struct {
        int code;
        CCharacter::EPhysicsMode mode;
    } modes[] = {{250, CCharacter::ePhysicsModeLocked},
                 {252, CCharacter::ePhysicsModeFree},
                 {251, CCharacter::ePhysicsModeSimulated}};
    // The table puts the free mode between locked and simulated, so each pass after the first has
    // to change the mode and cannot succeed on one left over.
    for (const auto& m : modes) {
        SSignal s(m.code);
        w->animationEventHandler(&s.event);
        EXPECT_EQ(w->mPhysicsMode, m.mode) << m.code;
    }
    // The stage is needed from here on, because the shake signal acts on the views in the global
    // list.
    SViewStage stage;
    // Without user data the shake takes its defaults: strength 0.1 for 1 second, no ramp up, and a
    // ramp down lasting the whole duration.
    SSignal plain(903);
    w->animationEventHandler(&plain.event);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mStrength, 0.1f);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mDuration, 1.0f);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mRampUpTime, 0.0f);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mRampDownTime, 1.0f);
    // The strength of 3 is cut to 1, while the duration of 2.5 is taken as given and the ramp down
    // follows it. The new values replace those of the shake before.
    SSignal strong(903, {{"strength", 3.0f}, {"duration", 2.5f}});
    w->animationEventHandler(&strong.event);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mStrength, 1.0f);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mDuration, 2.5f);
    EXPECT_FLOAT_EQ(stage.view.mShaker.mRampDownTime, 2.5f);
}

TEST_F(CharacterAnimTest, Footsteps) {
    CWalker* w = make("walker", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
    CSoundCueSetup cues({"step_plain", "step_two", "step_five"});
    // Only slots 0, 2 and 5 get a sound, so a step that picks another slot stays silent and the
    // counts below tell which slot was used.
    ASSERT_TRUE(w->mFootstepSounds[0].cache("step_plain", true));
    ASSERT_TRUE(w->mFootstepSounds[2].cache("step_two", true));
    ASSERT_TRUE(w->mFootstepSounds[5].cache("step_five", true));
    // Probes once so that the floor cache belongs to this spot; the cases then overwrite the
    // height and ground type by hand.
    w->getFloorHeight();
    struct SCase {
        // The ground goes into mGroundType and the lift is the walker's height over a floor at 0.
        int ground;
        float lift;
        // Expected live instances of slots 0, 2 and 5 after one step.
        int plain, two, five;
    };
    // Ground 0 plays slot 2, not slot 0, and ground 5 plays slot 5. Ground 1 stays silent although
    // slot 0 has a sound, so slot 0 is no fallback. The height limit excludes its own value: a
    // lift of 0.24 still plays and 0.25 does not.
    const SCase cases[] = {
        {0, 0.0f, 0, 1, 0},  {1, 0.0f, 0, 0, 0},  {5, 0.0f, 0, 0, 1},
        {5, 0.24f, 0, 0, 1}, {5, 0.25f, 0, 0, 0}, {31, 0.0f, 0, 0, 0}, // no entry of the table: nothing plays
    };
    CReportCapture report;
    for (const SCase& c : cases) {
        CSoundCueSetup::stopAll();
        const CVector at(50, c.lift, 50);
        w->setPos(&at, nullptr);
        // Set after setPos, because a move can drop the cached floor; the lift is then exactly the
        // height above it.
        w->mFloorHeight = 0.0f;
        w->mGroundType = c.ground;
        SSignal left(1);
        w->animationEventHandler(&left.event);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(w->mFootstepSounds[0]), c.plain) << c.ground << " " << c.lift;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(w->mFootstepSounds[2]), c.two) << c.ground << " " << c.lift;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(w->mFootstepSounds[5]), c.five) << c.ground << " " << c.lift;
    }
    // The character's foot bones are unset: bone 0 stands in, with a line.
    EXPECT_NE(report.text().find("CCharacter::playFootstep - Bad bone index -1"), std::string::npos);
    // Clears the lines about bone -1, so the next search can match only what the direct call
    // reports.
    report.clear();
    // The last case left ground 31, which plays nothing; ground 5 has a sound again.
    w->mGroundType = 5;
    // A bone index out of range is reported but does not cancel the step: the call still returns
    // true.
    EXPECT_TRUE(w->playFootstep(7, 150));
    EXPECT_NE(report.text().find("CCharacter::playFootstep - Bad bone index 150"), std::string::npos);
    // Covers the whole array, so slots that were never cached are released too and release has to
    // accept them.
    for (HSound& s : w->mFootstepSounds) {
        s.release();
    }
}

TEST_F(CharacterAnimTest, NavigationCodesAndControlSources) {
    CWalker* w = make("steered", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    struct SCase {
        // The set is a plain int cast to the enumeration at the call, which lets the table hold 7,
        // a set that answers 0 even for a full input.
        int set;
        bool strafe;
        CVector input;
        int code;
    };
    // The same input reads differently with the strafe flag: in set 3, (0.99, 0, 0.1) gives 2
    // without it and 5 with it. A zero input gives 0. Diagonals have codes of their own, such as 8
    // for (-1, 0, -1) in set 3.
    const SCase cases[] = {
        {3, false, CVector(0, 0, 0), 0},   {3, false, CVector(0.99f, 0, 0.1f), 2},
        {3, false, CVector(-1, 0, 0), 1},  {3, true, CVector(0.99f, 0, 0.1f), 5},
        {3, true, CVector(0, 0, 1), 3},    {3, true, CVector(-1, 0, -1), 8},
        {0, false, CVector(0, 0, -1), 3},  {1, false, CVector(0.2f, 0, -1), 7},
        {2, true, CVector(1, 0, 0.5f), 5}, {2, true, CVector(-1, 0, 0.5f), 9},
        {2, true, CVector(0.3f, 0, 1), 3}, {7, false, CVector(0, 0, 1), 0},
    };
    for (const SCase& c : cases) {
        // Assigns the whole word, so nothing from the case before survives beside the strafe bit.
        w->mControlFlags = c.strafe ? 0x8 : 0;
        EXPECT_EQ(w->animationForControls(ENavigationAnimationSet(c.set), c.input), c.code)
            << c.set << " " << c.input.x << "," << c.input.z;
    }
    // The result names the source in control: 0 with no player, 1 for a local player, 3 for a
    // script animation and 4 for a cinematic.
    EXPECT_EQ(w->processControlOverride(0.0f), 0);
    w->setLocalPlayerIndex(0);
    EXPECT_EQ(w->processControlOverride(0.0f), 1);
    // The player index stays set, so the 4 shows that a cinematic outranks the player, and the 3
    // below shows the same for a script animation.
    w->beginCinematControl();
    EXPECT_EQ(w->processControlOverride(0.0f), 4);
    w->endCinematControl();
    // A script animation holds while channel 0 plays it, then ends without a skeleton exit.
    w->mScriptAnimation = kAnimDance;
    w->setAnimation(kAnimDance, 0.0f, 0.0f, 0);
    EXPECT_EQ(w->processControlOverride(0.0f), 3);
    // Channel 0 no longer plays the script animation, so the call itself clears mScriptAnimation
    // and hands control back to the player. Asking for the source therefore changes state.
    w->setAnimation(kAnimBow, 0.0f, 0.0f, 0);
    EXPECT_EQ(w->processControlOverride(0.0f), 1);
    EXPECT_EQ(w->mScriptAnimation, -1);
}

TEST_F(CharacterAnimTest, ScriptAnimations) {
    CWalker* w = make("scripted", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CReportCapture report;
    // A name the model lacks is reported and leaves the script animation at -1, so control does
    // not pass to a script that has nothing to play.
    w->setAnimation("waltz", true);
    EXPECT_EQ(w->mScriptAnimation, -1);
    EXPECT_NE(report.text().find("Model props\\figure.dfm does not have animation waltz"), std::string::npos)
        << report.text();
    // The second argument ends up in mScriptAnimationUseSkelExit, which decides below what happens
    // when channel 0 moves on.
    w->setAnimation("dance", true);
    EXPECT_EQ(w->mScriptAnimation, kAnimDance);
    EXPECT_TRUE(w->mScriptAnimationUseSkelExit);
    EXPECT_EQ(w->modelInstance.mChannels[0].mAnimation, kAnimDance);
    // With the skeleton exit, what channel 0 moves on to stays the script animation.
    w->setAnimation(kAnimBow, 0.0f, 0.0f, 0);
    EXPECT_EQ(w->processControlOverride(0.0f), 3);
    EXPECT_EQ(w->mScriptAnimation, kAnimBow);
    // Clears both the animation and the exit flag; a flag left set would change how the next
    // script animation ends.
    w->setDefaultAnimation();
    EXPECT_EQ(w->mScriptAnimation, -1);
    EXPECT_FALSE(w->mScriptAnimationUseSkelExit);
    EXPECT_FLOAT_EQ(w->getAnimationLength("stand"), 31.0f / 30.0f);
    // An unknown name gives a length of 0.
    EXPECT_EQ(w->getAnimationLength("waltz"), 0.0f);
    // Turning the simulation off means the locked mode, and turning it on means the simulated
    // mode, not the free one.
    w->setSimEnable(false);
    EXPECT_EQ(w->mPhysicsMode, CCharacter::ePhysicsModeLocked);
    w->setSimEnable(true);
    EXPECT_EQ(w->mPhysicsMode, CCharacter::ePhysicsModeSimulated);
}

TEST_F(CharacterAnimTest, SyncingASlaveToItsMaster) {
    CWalker* master = make("master", CVector(50, 0, 50));
    CWalker* slave = make("slave", CVector(60, 0, 50));
    CWalker* late = make("late", CVector(70, 0, 50));
    ASSERT_TRUE(master && slave && late) << mError;
    String err;
    // The failing calls come first and have to leave both characters unlinked, because the same
    // pair is synced successfully right after.
    EXPECT_FALSE(CCharacter::startSyncingAnimation(nullptr, slave, "dance", err));
    EXPECT_STREQ(err, "CCharacter::startSyncingAnimation called with NULL 'master' ptr");
    EXPECT_FALSE(CCharacter::startSyncingAnimation(master, nullptr, "dance", err));
    EXPECT_STREQ(err, "CCharacter::startSyncingAnimation called with NULL 'slave' ptr");
    EXPECT_FALSE(CCharacter::startSyncingAnimation(master, slave, "waltz", err));
    EXPECT_STREQ(err, "Syncing error - 'master' can't find/resolve animation 'waltz'");

    // A priority of 100 makes the rule visible: the slave gets its master's value plus one, 101,
    // whatever it had before.
    master->processPriority = 100;
    ASSERT_TRUE(CCharacter::startSyncingAnimation(master, slave, "dance", err)) << static_cast<const char*>(err);
    EXPECT_EQ(master->mSyncSlave, slave);
    EXPECT_EQ(slave->mSyncMaster, master);
    EXPECT_EQ(slave->processPriority, 101);
    // While synced the slave is placed by its master, so its body and geom are switched off along
    // with the simulated mode.
    EXPECT_EQ(slave->mPhysicsMode, CCharacter::ePhysicsModeLocked);
    EXPECT_FALSE(BodyIsEnabled(slave->mBody));
    EXPECT_FALSE(GeomIsEnabled(slave->mGeom));
    EXPECT_EQ(master->modelInstance.mChannels[0].mAnimation, kAnimDance);
    EXPECT_FALSE(slave->okToSyncMe());

    // A busy master refuses another slave and releases it.
    const int latePriority = late->processPriority;
    // Emptied so that the text compared below comes from this call.
    err = "";
    EXPECT_FALSE(CCharacter::startSyncingAnimation(master, late, "dance", err));
    EXPECT_STREQ(err, "'master' can't start new sync - already involved in syncing with someone else");
    EXPECT_EQ(late->mSyncMaster, nullptr);
    EXPECT_EQ(late->processPriority, latePriority);
    EXPECT_EQ(late->mPhysicsMode, CCharacter::ePhysicsModeSimulated);
    EXPECT_EQ(master->mSyncSlave, slave);

    // The slave stands at the master's "sync" tag, 3 ft ahead of it, at the master's frame.
    master->modelInstance.setAnimation(kAnimDance, 4.0f, 0.0f, 0);
    // The slave comes from x = 60 to the master's x = 50, and to z = 50 + 3 = 53. Its frame is
    // copied from the master, so the time step passed in does not push it past 4.
    slave->syncAnimation(1.0f / 30.0f);
    EXPECT_NEAR(slave->pos.z, 53.0f, 1e-3f);
    EXPECT_NEAR(slave->pos.x, 50.0f, 1e-3f);
    EXPECT_EQ(slave->modelInstance.mChannels[0].mFrame, 4.0f);
    // Without the tag it keeps its place.
    CReportCapture report;
    // The stand animation is the case without the tag: the slave reports it and does not move at
    // all, hence the exact comparison.
    master->modelInstance.setAnimation(kAnimStand, 6.0f, 0.0f, 0);
    const CVector placed = slave->pos;
    slave->syncAnimation(1.0f / 30.0f);
    EXPECT_EQ(slave->pos, placed);
    EXPECT_NE(report.text().find("Sync slave 'slave' can't find sync master's sync tag"), std::string::npos);
    // A hit while syncing is refused.
    SDamageInfo hit;
    hit.reset();
    // The hit comes from a third character, outside the pair.
    hit.whoFired = late;
    EXPECT_FALSE(master->getHurt(hit));

    // Undoes the whole link in one call: both pointers, the slave's mode and its geom, after which
    // it can be synced again.
    CCharacter::stopSyncingAnimation(master, slave);
    EXPECT_EQ(master->mSyncSlave, nullptr);
    EXPECT_EQ(slave->mSyncMaster, nullptr);
    EXPECT_EQ(slave->mPhysicsMode, CCharacter::ePhysicsModeSimulated);
    EXPECT_TRUE(GeomIsEnabled(slave->mGeom));
    EXPECT_TRUE(slave->okToSyncMe());
}

TEST_F(CharacterAnimTest, TheRagdollStartsAndIgnoresEarlyContacts) {
    CWalker* w = ragdoll("limp", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    ASSERT_NE(w->mSoftBodySim, nullptr);
    // A zero impulse performs only the second start: one attack id drawn.
    for (bool impulse : {false, true}) {
        // The second pass would otherwise begin with the simulation still running from the first.
        w->mSoftBodySim->stopSBS();
        // Drawing an id here gives the baseline: the next one drawn is before + 1, so one start
        // ends at +1 and two starts at +2.
        const int before = SDamageInfo::getNextAttackId();
        w->mSoftBodyStartPending = true;
        w->mSoftBodyStartImpulse = impulse ? CVector(0, 5, 0) : CVector(0, 0, 0);
        // The start is only requested through the flag and impulse above; the autonomy step
        // carries it out and clears the flag.
        w->processAutonomy(1.0f / 30.0f);
        EXPECT_TRUE(w->isSoftBodyActive());
        EXPECT_EQ(w->mSoftBodyAttackId, before + (impulse ? 2 : 1)) << impulse;
        EXPECT_FALSE(w->mSoftBodyStartPending);
        EXPECT_EQ(w->mPhysicsMode, CCharacter::ePhysicsModeLocked);
        EXPECT_FLOAT_EQ(w->mSoftBodyContactCooldown, 0.25f - 1.0f / 30.0f); // the timers ran after the start
        EXPECT_FALSE(GeomIsEnabled(w->mGeom));                              // the capsule stands aside
    }
    dxGeom* bone = w->mSoftBodySim->mSimBones[0]->mGeom;
    dxGeom* wall = CreateBox(gPhysics->mSpace, 1, 1, 1);
    // The bone moves down at 3 against a contact normal pointing up, so the contact is a real
    // impact.
    BodySetLinearVel(w->mSoftBodySim->mSimBones[0]->mBody, 0, -3, 0);
    struct SBlock {
        // Room for the group's header and exactly one contact behind it, zeroed so that fields not
        // set below hold no stray values.
        alignas(16) unsigned char bytes[sizeof(dxJointContactGroup) + sizeof(dxJointContact)] = {};
    } block;
    auto* group = reinterpret_cast<dxJointContactGroup*>(block.bytes);
    group->geom1 = bone;
    group->geom2 = wall;
    group->count = 1;
    group->contacts()[0].contact.geom.normal[1] = 1.0f;
    w->processSoftBodyCollisionCallBack(group);
    EXPECT_FALSE(w->mSoftBodyHitPending); // within the cool-down
    // About 0.217 seconds of the cool-down were left, so 0.25 uses it up and the same contact now
    // counts.
    w->updateTimers(0.25f);
    w->processSoftBodyCollisionCallBack(group);
    EXPECT_TRUE(w->mSoftBodyHitPending);
    // The autonomy step takes up the pending hit and starts the cool-down anew.
    w->processAutonomy(1.0f / 30.0f);
    EXPECT_FALSE(w->mSoftBodyHitPending);
    EXPECT_GT(w->mSoftBodyContactCooldown, 0.2f);
    GeomDestroy(wall);
}

TEST_F(CharacterAnimTest, GettingUpFromTheRagdoll) {
    struct SCase {
        CVector at;
        bool ground;
    };
    // The first spot has a floor a foot below, the second lies outside the level with nothing
    // beneath it.
    const SCase cases[] = {{CVector(50, 1.0f, 50), true}, {CVector(500, 50, 500), false}};
    for (const SCase& c : cases) {
        CWalker* w = ragdoll("riser", c.at);
        ASSERT_NE(w, nullptr) << mError;
        w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
        CVector zero(0, 0, 0);
        w->startSoftBodySim(&zero, nullptr, -1);
        ASSERT_TRUE(w->isSoftBodyActive());
        w->mContactTime = 1.5f; // on a moving platform for more than a second: up it gets
        const CVector before = w->pos;
        w->processSoftBodySim(1.0f / 30.0f);
        EXPECT_EQ(w->mPhysicsMode, CCharacter::ePhysicsModeSimulated) << c.at.x;
        EXPECT_TRUE(w->mSoftBodySim->isTweeningActive()) << c.at.x;
        // With a floor the character is set down on it, from y = 1 to about 0. Without one there
        // is no height to take, and the position stays exactly as it was.
        if (c.ground) {
            EXPECT_NEAR(w->pos.y, 0.0f, 0.05f);
        } else {
            EXPECT_EQ(w->pos, before);
        }
        // The next pass makes another walker with the same name, so this one goes first.
        deleteActor(w);
    }
    // A dead character stays limp and keeps its look-at suppressed.
    CWalker* dead = ragdoll("dead", CVector(50, 1.0f, 50));
    ASSERT_NE(dead, nullptr);
    CVector zero(0, 0, 0);
    dead->startSoftBodySim(&zero, nullptr, -1);
    dead->mDeadState = 2;
    // The same 1.5 seconds that stood the living character up, so only the dead state can keep
    // this one down.
    dead->mContactTime = 1.5f;
    dead->processSoftBodySim(1.0f / 30.0f);
    EXPECT_EQ(dead->mSuppressLookAt, 1);
    EXPECT_FALSE(dead->mSoftBodySim->isTweeningActive());
}

// The get-up faces the way the body lies: resting face up (the root's forward axis pointing up)
// the character stands turned half a turn from the heading the tween gives; face down it keeps it.
TEST_F(CharacterAnimTest, OnlyAFaceUpBodyGetsUpTurnedHalfATurn) {
    // Neither 0 nor a half turn, so a heading that is lost or reversed shows in the result.
    const float heading = 0.7f;
    for (float pitch : {-1.0f, 1.0f}) {
        CWalker* w = ragdoll("riser", CVector(50, 1.0f, 50));
        ASSERT_NE(w, nullptr) << mError;
        w->setPhysicsMode(CCharacter::ePhysicsModeLocked);
        CVector zero(0, 0, 0);
        w->startSoftBodySim(&zero, nullptr, -1);
        ASSERT_TRUE(w->isSoftBodyActive());
        // The root body at rest tilted a radian up or down from the heading.
        const CMatrix lying = GenMatrix(CEulerAngles(pitch, heading, 0.0f));
        float rotation[12];
        matrixToRotation(lying, rotation);
        // The turn is given to the physics body and not to the model's bone, since the get-up has
        // to read how the simulated body lies.
        BodySetRotation(w->mSoftBodySim->mSimBones[0]->mBody, rotation);
        // Read from the matrix itself, so the test does not depend on which sign of pitch points
        // up.
        const bool faceUp = lying.getBodyZAxisInInertialSpace().y > 0.0f;
        w->mContactTime = 1.5f;
        w->processSoftBodySim(1.0f / 30.0f);
        ASSERT_TRUE(w->mSoftBodySim->isTweeningActive()) << pitch;
        const float expected = lying.extractPBH().heading + (faceUp ? kPi : 0.0f);
        // The difference is wrapped, so headings a full turn apart count as equal: 0.7 plus half a
        // turn is about 3.84, the same direction as -2.44.
        EXPECT_NEAR(wrapPi(w->orient.heading - expected), 0.0f, 1e-4f) << (faceUp ? "face up" : "face down");
        deleteActor(w);
    }
}

TEST_F(CharacterAnimTest, FaceUpGetsUpTheOtherWay) {
    CWalker* w = make("lying", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    w->modelInstance.setBoneOrientInParentBoneSpace(0, CQuat(1, 0, 0, 0));
    EXPECT_EQ(w->getGetupFromSoftbodyDir(), 0);
    // The cosine and sine of 45 degrees; a quaternion holds half the angle, so these make quarter
    // turns about x.
    const float s = std::sqrt(0.5f);
    w->modelInstance.setBoneOrientInParentBoneSpace(0, CQuat(s, -s, 0, 0)); // +z turned to +y
    EXPECT_EQ(w->getGetupFromSoftbodyDir(), 1);
    w->modelInstance.setBoneOrientInParentBoneSpace(0, CQuat(s, s, 0, 0)); // face down
    EXPECT_EQ(w->getGetupFromSoftbodyDir(), 0);
}

using CharacterAnimDeathTest = CharacterAnimTest;

// EXPECT_DEATH runs its statement in a child process, so the stop does not end the test run.
TEST_F(CharacterAnimDeathTest, AnUnknownClothFidelityStops) {
    CWalker* w = make("cloaked", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // Fidelity 0 has to return normally, which shows that the stop below comes from the value 4
    // and not from the call itself.
    w->clothFidelity = 0;
    w->processClothSim(1.0f / 30.0f); // no cloth step at all
    w->clothFidelity = 4;
    EXPECT_DEATH(w->processClothSim(1.0f / 30.0f), "CCharacter::processClothSim - Don't know how to handle cloth sim");
}

} // namespace
