// The model emitter: its set-up checks, the spawn budget and timer, the continuous stream's
// replacement, motion under gravity in the emitter's frame and toward the attractor, the end of
// a particle's life, and the scoring of hammered and netted particles.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/flarion.h"
#include "engine/physics/physics.h"
#include "game/actors/model_emitter.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/entity_text.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Drives real emitters through set-up and hand-timed process calls, then reads their particle
// lists, timers, statistics and live effect counts. The fixture builds a small disc of models and
// effects for each test. Its emitter helper places an actor from level-text pairs, and a test then
// steps time with frame lengths chosen so that ages and positions can be worked out by hand. Most
// cases start from the motionless kStillBats settings and override a few pairs, so a changed
// result comes from the overridden property. The last test stands outside the fixture because it
// must begin with no physics world.
constexpr float kEmitterTolerance = 1e-3f;

// Still particles at the emitter (no box, no velocity, no gravity) that live 100 s, one spawn
// every 0.01 s, with the bat model and the three effects named.
const CLevelFileWriter::Pairs kStillBats = {
    {"mStaticModelInstance", "bat.smf"},
    {"mSize", "0, 0, 0"},
    {"mMinInitialVelocity", "0, 0, 0"},
    {"mMaxInitialVelocity", "0, 0, 0"},
    {"mGravity", "0, 0, 0"},
    {"mMinLifetimeInSeconds", "100"},
    {"mMaxLifetimeInSeconds", "100"},
    {"mMinSpawnTimeInSeconds", "0.01"},
    {"mMaxSpawnTimeInSeconds", "0.01"},
    {"mDeathEffectName", "Death"},
    {"mHammeredEffectName", "Smash"},
    {"mNettedEffectName", "Netted"},
};

// Appends the extra pairs after the base, so a repeated key appears twice and the later value has
// to win when the properties are read. The mSize override depends on this: kStillBats gives 0, 0,
// 0 first and the test's 4, 2, 6 comes last.
CLevelFileWriter::Pairs with(CLevelFileWriter::Pairs base, const CLevelFileWriter::Pairs& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Gives each test its own world, actor scope, disc and effect runner. The physics scene is
// declared first, so it is built before the other members and destroyed after them, and an emitter
// made in a test body finds a world to read its gravity from.
class ModelEmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Files are added first, the disc is mounted next and the effect runner starts last, so
        // that everything an emitter may load during its set-up is already in place.
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc bat;
        bat.parts = {quadPart("wing", -1, -1, -1, 1, 1, 0)};
        mDisc->add("models/bat.smb", writeModelFile(bat));
        // The scratch memory is a global that outlives one test, so it is created by the first
        // test that finds it absent and reused by the rest.
        if (!gScratchMemory) {
            initScratchMemory(); // skinned models pose in it
        }
        SCrowdModelDesc skinned;
        skinned.bones = 3;
        skinned.parts = 4;
        skinned.animations = 2;
        for (const auto& f : writeCrowdModelFiles(skinned)) {
            mDisc->add(f.first, f.second);
        }
        // These names match the death, hammered and netted effects in kStillBats; the tests that
        // count live instances need them to load.
        for (const char* effect : {"Death", "Smash", "Netted"}) {
            mDisc->add(effectFilePath(effect), writeEffectFile(SEffectFileDesc{}));
        }
        mDisc->mount();
        mEffects = std::make_unique<CFlarionRun>();
    }
    void TearDown() override {
        // Asks for the first actor again after every deletion instead of stepping along a list
        // that the deletion changes. The loop ends only because deleteActor takes the actor out of
        // the game's list.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mEffects.reset();
        // The caches give up only what is unused, so this has to follow the deletion of the actors
        // whose particles hold models and animations. The disc goes last, after everything loaded
        // from it.
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        mDisc.reset();
    }
    // An emitter with the level text's properties; set up unless asked not to (the set-up's
    // answer and message are then the caller's).
    VelbinModelEmitter* emitter(const CLevelFileWriter::Pairs& properties, bool setUp = true) {
        // The downcast holds because the class name passed to placeWith is the emitter's own; the
        // two must change together.
        auto* e =
            static_cast<VelbinModelEmitter*>(CLevelActorScope::placeWith("VelbinModelEmitter", "Emitter0", properties));
        // The message is local and is printed only when set-up fails here. A test that wants to
        // compare the message passes false and calls setUp itself.
        String error;
        if (setUp) {
            EXPECT_TRUE(CLevelActorScope::setUp(e, &error)) << static_cast<const char*>(error);
        }
        return e;
    }
    CPhysicsScene mPhysics; // the world whose gravity is the default
    CLevelActorScope mScope;
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CFlarionRun> mEffects;
};

TEST_F(ModelEmitterTest, SetUpRefusesCrossedRanges) {
    struct Case {
        CLevelFileWriter::Pairs properties;
        const char* error;
    };
    // A range is crossed when any single axis is, so the first three cases cross x, y and z in
    // turn (2 against 1) while the other two axes stay in order.
    const char* velocity =
        "Min initial velocity element is greater than the corresponding Max initial velocity element.";
    const char* lifetime = "Min lifetime (seconds) is greater than max lifetime (seconds).";
    const Case cases[] = {
        {{{"mMinInitialVelocity", "2, 0, 0"}, {"mMaxInitialVelocity", "1, 1, 1"}}, velocity},
        {{{"mMinInitialVelocity", "0, 2, 0"}, {"mMaxInitialVelocity", "1, 1, 1"}}, velocity},
        {{{"mMinInitialVelocity", "0, 0, 2"}, {"mMaxInitialVelocity", "1, 1, 1"}}, velocity},
        {{{"mMinLifetimeInSeconds", "3"}, {"mMaxLifetimeInSeconds", "2"}}, lifetime},
        {{{"mMinSpawnTimeInSeconds", "3"}, {"mMaxSpawnTimeInSeconds", "2"}}, ""}, // accepted
        {{{"mMinInitialVelocity", "1, 1, 1"}, {"mMaxInitialVelocity", "1, 1, 1"}}, ""},
    };
    for (const Case& c : cases) {
        // Placed without set-up so that the refusal and its message can be checked below. The
        // model is supplied in every case, which leaves the ranges as the only reason to refuse.
        VelbinModelEmitter* e = emitter(with(c.properties, {{"mStaticModelInstance", "bat.smf"}}), false);
        String error;
        // An empty expected message stands for acceptance, so one comparison covers both outcomes.
        // Equal limits, 1 against 1 on each axis, are accepted.
        EXPECT_EQ(CLevelActorScope::setUp(e, &error), c.error[0] == '\0') << c.error;
        if (c.error[0] != '\0') {
            EXPECT_STREQ(static_cast<const char*>(error), c.error);
        }
        deleteActor(e);
    }
    // Sound ranges do not help an emitter whose model cannot be found: its set-up fails as well.
    VelbinModelEmitter* missing = emitter({{"mStaticModelInstance", "missing.smf"}}, false);
    EXPECT_FALSE(CLevelActorScope::setUp(missing));
}

TEST_F(ModelEmitterTest, SetUpTakesTheBoxTheStatisticAndTheShapeKindFromTheModel) {
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mSize", "4, 2, 6"}, {"mIsNettable", "1"}}));
    EXPECT_EQ(e->actorFlags, 0x109u);
    // The box reaches half of mSize on each side of the emitter, so a z size of 6 gives a maximum
    // of 3.
    EXPECT_FLOAT_EQ(e->getBoundingBox().max.z, 3.0f);
    EXPECT_EQ(e->mHitStat, eStatBatsCaught);
    EXPECT_EQ(e->mShapeType, 5);
    // Set-up leaves a wait on the timer, so the first particle comes from a later process call and
    // not from set-up itself.
    EXPECT_GT(e->mSpawnTimer, 0.0f);
    // Changed after the first emitter was built. The second one names no mGravity, so it must show
    // the value the world holds when it is constructed.
    gPhysics->setGravity(CVector(0.0f, -7.0f, 0.0f));
    VelbinModelEmitter* fresh = emitter({{"mStaticModelInstance", "bat.smf"}});
    EXPECT_FLOAT_EQ(fresh->mGravity.y, -7.0f); // the world's at construction
}

TEST_F(ModelEmitterTest, OneSpawnAFrameDropsTheBacklog) {
    VelbinModelEmitter* e = emitter(kStillBats);
    for (int frame = 1; frame <= 3; ++frame) {
        // If the backlog were kept, the timer would stay below zero and the emitter would go on
        // owing spawns from earlier frames.
        e->process(0.1f); // ten gaps a frame, one allowed
        EXPECT_EQ(e->mParticles.mCount, frame);
        EXPECT_GT(e->mSpawnTimer, 0.0f) << "the missed spawns are dropped";
    }
    // A deactivated emitter spawns nothing but keeps the particles it has; with lives of 100 s
    // none of the three can expire meanwhile. Activating it again brings one spawn on the next
    // frame, not the ones missed.
    e->deactivate();
    e->process(0.1f);
    EXPECT_EQ(e->mParticles.mCount, 3);
    e->activate();
    e->process(0.1f);
    EXPECT_EQ(e->mParticles.mCount, 4);
}

TEST_F(ModelEmitterTest, AFullContinuousStreamReplacesTheOldestWithItsDeathEffect) {
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mIsContinuousStream", "1"}}));
    // No limit is named here, so ten frames at one spawn each fill the emitter to its default of
    // ten.
    for (int frame = 0; frame < 10; ++frame) {
        e->process(0.1f);
    }
    ASSERT_EQ(e->mParticles.mCount, 10);
    const int effects = CFlarionRun::liveInstances();
    e->process(0.1f);
    // The replaced particle is only marked and stays in the list for this frame, so the count is
    // 10 + 1 = 11 for the moment. Code that walks the list has to expect destroyed entries.
    EXPECT_EQ(e->mParticles.mCount, 11);
    EXPECT_TRUE(e->mParticles[0]->mIsDestroyed);
    EXPECT_FALSE(e->mParticles[1]->mIsDestroyed);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1) << "the death effect at once";
    e->process(0.1f); // a frame starts replacing from the oldest again
    // The particle marked last frame has left the list and the others have moved down one place.
    // The new victim is therefore at index 0, and index 1 is still alive.
    EXPECT_FALSE(e->mParticles[1]->mIsDestroyed);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 2);
    // Without a stream a full emitter waits.
    VelbinModelEmitter* waiting = emitter(with(kStillBats, {{"mMaxNumberOfModels", "2"}}));
    // Four frames could give four spawns, but the limit of 2 is reached after two, and lives of
    // 100 s free no place for the others.
    for (int frame = 0; frame < 4; ++frame) {
        waiting->process(0.1f);
    }
    EXPECT_EQ(waiting->mParticles.mCount, 2);
    EXPECT_FALSE(waiting->mParticles[0]->mIsDestroyed);
}

TEST_F(ModelEmitterTest, SkinnedParticlesEachCarryTheirOwnAnimatedCopy) {
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mAnimatedModelInstance", "npc\\crowd\\medium_male.dfm"},
                                                      {"mUseAnimatedModel", "1"},
                                                      {"mMaxNumberOfModels", "2"},
                                                      {"mIsNettable", "1"}}));
    // kStillBats still names the bat as the static model, so this also shows that the statistic
    // follows the animated model's name once mUseAnimatedModel is set. The count itself serves as
    // the value for no statistic.
    EXPECT_EQ(e->mHitStat, EVelbinStat(kVelbinStatCount)); // the crowd's name names no statistic
    for (int frame = 0; frame < 3; ++frame) {
        e->process(0.1f);
    }
    ASSERT_EQ(e->mParticles.mCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(e->mParticles[i]->mParticleModel.isModelLoaded()) << i;
    }
    EXPECT_NE(&e->mParticles[0]->mParticleModel, &e->mParticles[1]->mParticleModel);
}

TEST_F(ModelEmitterTest, AStreamOfNoModelsSpawnsNothing) {
    // A stream that is full makes room by destroying its oldest particle. With a limit of 0 it is
    // full while empty, so there is no oldest to take, and it must neither spawn nor reach into
    // the empty list.
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mIsContinuousStream", "1"}, {"mMaxNumberOfModels", "0"}}));
    for (int frame = 0; frame < 3; ++frame) {
        e->process(0.1f);
    }
    EXPECT_EQ(e->mParticles.mCount, 0);
}

TEST_F(ModelEmitterTest, AParticleDiesWithItsEffectAndLeavesTheListAFrameLater) {
    VelbinModelEmitter* e = emitter(
        with(kStillBats,
             {{"mMinLifetimeInSeconds", "0.15"}, {"mMaxLifetimeInSeconds", "0.15"}, {"mMaxNumberOfModels", "1"}}));
    // The frame that spawns a particle does not age it. Its age is 0 after this call, 0.1 after
    // the second, still under 0.15, and 0.2 after the third, when it dies.
    e->process(0.1f);
    ASSERT_EQ(e->mParticles.mCount, 1);
    e->process(0.1f);
    EXPECT_FALSE(e->mParticles[0]->mIsDestroyed);
    const int effects = CFlarionRun::liveInstances();
    e->process(0.1f);
    EXPECT_TRUE(e->mParticles[0]->mIsDestroyed);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1);
    // Stops new spawns, since the place freed by the dead particle could otherwise be filled in
    // the same frame and the count would not show the removal.
    e->deactivate();
    e->process(0.1f);
    EXPECT_EQ(e->mParticles.mCount, 0);
}

TEST_F(ModelEmitterTest, ParticlesFlyUnderGravityInTheEmittersFrame) {
    struct Case {
        const char* what;
        const char* relative;
        CVector expected; // world position after 1 s of two half-second frames
    };
    // The emitter is turned a quarter about y: its forward axis is world +x.
    const Case cases[] = {
        {"world gravity", "0", CVector(2.0f, 0.0f, 2.0f)},
        {"relative gravity along its forward axis", "1", CVector(3.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Set-up is held back so that gravity and the turn are in place before it runs. Assigning
        // mGravity directly replaces the zero vector that came from kStillBats.
        VelbinModelEmitter* e = emitter(with(kStillBats, {{"mMinInitialVelocity", "0, 0, 2"},
                                                          {"mMaxInitialVelocity", "0, 0, 2"},
                                                          {"mIsGravityRelative", c.relative},
                                                          {"mMaxNumberOfModels", "1"}}),
                                        false);
        // With world gravity the particle goes 2 · 1 = 2 along x from its velocity and ½ · 4 · 1²
        // = 2 along z. With relative gravity both act along the forward axis: 2 + ½ · 2 · 1² = 3
        // along x.
        e->mGravity = std::string(c.relative) == "1" ? CVector(0.0f, 0.0f, 2.0f) : CVector(0.0f, 0.0f, 4.0f);
        const CVector origin(0, 0, 0);
        const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
        e->setPosEulerAngles(&origin, &turned);
        ASSERT_TRUE(CLevelActorScope::setUp(e));
        // A timer at zero is due, so a frame of no length spawns the particle without moving it,
        // and the flight starts exactly at the origin.
        e->mSpawnTimer = 0.0f;
        e->process(0.0f); // spawned at the emitter with velocity 2 forward
        ASSERT_EQ(e->mParticles.mCount, 1);
        // Two steps check that the ½ a t² term is applied in each frame. For relative gravity the
        // steps are 1 + 0.25 and 1.5 + 0.25, together 3; moving by the new velocity alone would
        // give 1.5 + 2 = 3.5.
        e->process(0.5f);
        e->process(0.5f);
        // Particles are stored in the emitter's frame, so the position is converted before it is
        // compared with world coordinates.
        const CVector w = e->worldPosition(*e->mParticles[0]);
        EXPECT_NEAR(w.x, c.expected.x, kEmitterTolerance) << c.what;
        EXPECT_NEAR(w.y, c.expected.y, kEmitterTolerance) << c.what;
        EXPECT_NEAR(w.z, c.expected.z, kEmitterTolerance) << c.what;
        deleteActor(e);
    }
}

TEST_F(ModelEmitterTest, AParticleAtItsAttractorDiesAndOneAwayIsPulledByTheInverseSquare) {
    // Placed before the emitter, which refers to it by the name Magnet. Neither is given a
    // position, so the particle appears right on the attractor, where an inverse square has no
    // finite value; the particle dies instead of being pulled.
    CActor* attractor = CLevelActorScope::place("VelbinTower", "Magnet");
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mAttractor", "Magnet"}, {"mMaxNumberOfModels", "1"}}));
    e->process(0.1f);
    ASSERT_EQ(e->mParticles.mCount, 1);
    const int effects = CFlarionRun::liveInstances();
    e->process(0.1f);
    EXPECT_TRUE(e->mParticles[0]->mIsDestroyed);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1);
    deleteActor(e);

    const CVector away(2, 0, 0);
    attractor->setPosEulerAngles(&away, nullptr);
    VelbinModelEmitter* pulled =
        emitter(with(kStillBats, {{"mAttractor", "Magnet"}, {"mAttractorStrength", "8"}, {"mMaxNumberOfModels", "1"}}));
    // This frame only spawns the particle, at rest and 2 units from the attractor; the next one is
    // the whole pull.
    pulled->process(0.1f);
    pulled->process(0.5f);
    // 8 / 2² = 2 toward the attractor: ½ a t² = 0.25.
    EXPECT_NEAR(pulled->mParticles[0]->mPosition.x, 0.25f, kEmitterTolerance);
    // The pull is taken at the distance where the frame began and held for all of it, so the speed
    // is 2 · 0.5 = 1.
    EXPECT_NEAR(pulled->mParticles[0]->mVelocity.x, 1.0f, kEmitterTolerance);
}

TEST_F(ModelEmitterTest, NettingABatScoresForTheLocalPlayerAndCountsBatsForEveryone) {
    CLevelActorScope::towerInPlay();
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mIsNettable", "1"}, {"mMaxNumberOfModels", "2"}}));
    e->process(0.1f);
    e->process(0.1f);
    ASSERT_EQ(e->mParticles.mCount, 2);
    // The pool's ids of this frame, as the net would hand them back.
    e->mParticles[0]->mNettableId = 4;
    e->mParticles[1]->mNettableId = 7;
    const int effects = CFlarionRun::liveInstances();
    // The third value is the id of the netted particle. 7 belongs to the second one, so the first,
    // with id 4, must stay.
    VelbinEvent caught = {75, 0, 7, 0, 0, 2};
    gVelbinEvents.triggerEvent(caught, false);
    EXPECT_TRUE(e->mParticles[1]->mIsDestroyed);
    EXPECT_FALSE(e->mParticles[0]->mIsDestroyed);
    EXPECT_EQ(CFlarionRun::liveInstances(), effects + 1);
    // Player 1 is the local player here and alone gets the 50 points, while the bat count rises by
    // one for all four.
    for (int player = 0; player < 4; ++player) {
        EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, player), 1) << player;
        EXPECT_EQ(gVelbinStats.getStat(eStatScore, player), player == 1 ? 50 : 0) << player;
    }
    // The id matches the remaining particle, but the event is of another kind, 74 and not 75, so a
    // matching id alone must not destroy it.
    VelbinEvent other = {74, 0, 4, 0, 0, 2};
    gVelbinEvents.triggerEvent(other, false);
    EXPECT_FALSE(e->mParticles[0]->mIsDestroyed);
}

TEST_F(ModelEmitterTest, AThrownHammerSmashesTheParticleItTouchesAndOnlyOne) {
    VelbinTower* tower = CLevelActorScope::towerInPlay();
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mIsHammerable", "1"}, {"mMaxNumberOfModels", "1"}}));
    e->process(0.1f);
    ASSERT_EQ(e->mParticles.mCount, 1);
    tower->mThrownHammers.add().mPos = CVector(0, 0, 3.0f); // beyond the box however it is turned
    // With only the distant hammer in the list, this frame shows that a miss uses up neither the
    // hammer nor the particle.
    e->process(0.1f);
    EXPECT_FALSE(tower->mThrownHammers[0].mDestroyed);
    tower->mThrownHammers.add().mPos = CVector(0, 0, 0.1f); // both on the particle
    tower->mThrownHammers.add().mPos = CVector(0, 0, 0.0f);
    e->process(0.1f);
    // Hammers are tried in list order. Index 0 misses, index 1 hits and is used up, and index 2 is
    // left alone although it lies on the same spot, because the particle is already destroyed.
    EXPECT_FALSE(tower->mThrownHammers[0].mDestroyed);
    EXPECT_TRUE(tower->mThrownHammers[1].mDestroyed);
    EXPECT_FALSE(tower->mThrownHammers[2].mDestroyed);
    EXPECT_TRUE(e->mParticles[0]->mIsDestroyed);
    // The emitter is hammerable but not nettable, yet the smash scores as netting does: 50 points
    // for player 1, and the bat counted for player 0 too.
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, 1), 50);
    EXPECT_EQ(gVelbinStats.getStat(eStatBatsCaught, 0), 1);
}

TEST_F(ModelEmitterTest, WithoutATowerInPlayHammersAreNotTested) {
    VelbinTower* tower = CLevelActorScope::towerInPlay();
    // The tower object and its hammer list stay alive; only the pointer to the current game type
    // is cleared, and that is what the emitter has to check before it looks for hammers.
    CurrentGameTypeActor = nullptr;
    VelbinModelEmitter* e = emitter(with(kStillBats, {{"mIsHammerable", "1"}, {"mMaxNumberOfModels", "1"}}));
    e->process(0.1f);
    // Right on the particle, where a hammer would hit if a tower were in play, so only the cleared
    // pointer can explain the miss.
    tower->mThrownHammers.add().mPos = CVector(0, 0, 0);
    e->process(0.1f);
    EXPECT_FALSE(e->mParticles[0]->mIsDestroyed);
    EXPECT_FALSE(tower->mThrownHammers[0].mDestroyed);
}

} // namespace

namespace {

// An emitter takes the world's gravity when it is built; built with no world (a level's actors
// may be made before it, a tool makes them without one) it takes the gravity a world starts with.
TEST(ModelEmitterGravityTest, ItTakesTheWorldsGravityOrWithoutAWorldTheStartingOne) {
    // The first case needs the world to be absent, so a world left over from another test would
    // spoil it; the assertion stops here with a clear reason.
    ASSERT_EQ(gPhysics->mWorld, nullptr) << "no test leaves a world behind";
    struct Case {
        const char* what;
        bool world;
        CVector gravity; // of the world, when there is one
        CVector expected;
    };
    const Case cases[] = {
        {"no world", false, CVector(0, 0, 0), CVector(0.0f, -32.0f, 0.0f)},
        {"a world of its own gravity", true, CVector(1.0f, -5.0f, 2.0f), CVector(1.0f, -5.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the world ends with its case. The entity is declared
        // after it and is therefore destroyed first, while the world still exists.
        std::unique_ptr<CPhysicsScene> scene;
        if (c.world) {
            scene = std::make_unique<CPhysicsScene>();
            gPhysics->setGravity(c.gravity);
        }
        std::unique_ptr<CEntity> e(VelbinModelEmitter::CreateFunc()); // read today from a null world
        ASSERT_NE(e, nullptr);
        // Compared exactly, without a tolerance, because the gravity is taken over as it stands
        // and no arithmetic is done on it.
        EXPECT_EQ(static_cast<VelbinModelEmitter*>(e.get())->mGravity, c.expected) << c.what;
    }
}

} // namespace
