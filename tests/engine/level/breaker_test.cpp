// Breakers and the set's debris chunks: damage levels, hits, crumbling, the part states pushed
// to the rooms, the chunk ring and the two kinds of chunk.
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/breaker.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/set_chunks.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/still_game.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/level_set_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// One room of ten render parts and two collision parts put straight into the set.
class BreakerTest : public ::testing::Test {
  protected:
    // Starts from an unloaded set, so that nothing of an earlier test's rooms or chunks is mixed
    // in. The room is allocated here and handed to the set without a delete in the test, and the
    // unload in TearDown takes it away.
    void SetUp() override {
        gPortalSet->unload();
        CRoom* room = new CRoom;
        room->allocGeometryMemory(10, 2);
        for (int i = 0; i < 10; ++i) {
            // Part i fills x from i to i + 1. With the parts in a row, a hit point's x decides
            // which parts are nearest, which the crumbling test depends on.
            room->mRenderParts[i].mWorldBox = CBoundingBox3D(CVector(float(i), 0, 0), CVector(float(i) + 1, 1, 1));
        }
        gPortalSet->mRooms[0] = room;
        gPortalSet->mNumRooms = 1;
    }
    void TearDown() override { gPortalSet->unload(); }

    // Gives the breaker one piece for each kind in the list and ties piece i to render part i of
    // room 0, so shown(i) tells whether piece i is visible. No more than ten kinds fit, since the
    // room has ten render parts.
    static void pieces(CBreaker& b, std::initializer_list<int> kinds, std::initializer_list<int> levels = {}) {
        b.allocPartLists(int(kinds.size()), int(kinds.size()));
        int i = 0;
        auto level = levels.begin();
        for (int kind : kinds) {
            b.logicalParts[i].kind = kind;
            // The list of levels may be shorter than the list of kinds or left out, and the
            // remaining pieces then get level 0.
            b.logicalParts[i].level = level != levels.end() ? *level++ : 0;
            b.logicalParts[i].size = CVector(1, 1, 1);
            b.logicalParts[i].pos = CVector(float(i), 5, 0);
            b.partLinks[i] = {int16_t(i), 0, int16_t(i)};
            ++i;
        }
        // The order matters: the level count and the level of the remains are worked out from the
        // kinds and levels filled in above, and resetState then pushes the starting states to the
        // room's parts using those results.
        b.slamDamageLevelStuff();
        b.resetState();
    }
    // Makes a fresh record for one attack. The strength is written after reset, which would
    // otherwise wipe it.
    static SDamageInfo hit(float strength) {
        SDamageInfo d;
        d.reset();
        d.strength = strength;
        return d;
    }
    static bool shown(int part) { return !(gPortalSet->mRooms[0]->mRenderParts[part].mFlags & kPartFlagHidden); }
};

TEST_F(BreakerTest, OneAttackHurtsOnceAndTheThresholdIsInclusive) {
    CBreaker b;
    b.properties.damageThreshold = 10.0f;
    pieces(b, {1});
    SDamageInfo d = hit(10.0f);
    EXPECT_TRUE(b.getHurt(d));
    // Handing in the same record again counts as the same attack and adds nothing. A test that
    // wants a second hit therefore has to make a new record, as the weak hit below does.
    EXPECT_FALSE(b.getHurt(d));
    EXPECT_FLOAT_EQ(b.currentDamage, 10.0f);
    SDamageInfo weak = hit(9.99f);
    EXPECT_FALSE(b.getHurt(weak));
    EXPECT_FLOAT_EQ(b.currentDamage, 10.0f);
}

TEST_F(BreakerTest, DamageLevelsShowTheirPiecesAndTheRemainsAtTheBreak) {
    CBreaker b;
    pieces(b, {2, 2, 2, 3}, {0, 1, 2, 0});
    // The highest level used by the kind 2 pieces is 2, which makes 3 levels. The kind 3 piece was
    // given 0 but is moved to 3 + 1 = 4, past the levels reached before the break.
    EXPECT_EQ(b.damageLevelCount, 3);
    EXPECT_EQ(b.logicalParts[3].level, 4);
    b.setCurrentDamage(50.0f);
    EXPECT_EQ(b.damageLevel, 2);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(3));
    // The damage goes from 50 to 110, which breaks it. The level jumps straight to 4, so the piece
    // of level 2 disappears in the same step that reveals the remains.
    SDamageInfo d = hit(60.0f);
    EXPECT_TRUE(b.getHurt(d));
    EXPECT_TRUE(b.broken);
    EXPECT_EQ(b.damageLevel, 4);
    EXPECT_FALSE(shown(2));
    EXPECT_TRUE(shown(3));
    // Once broken it takes no further damage, so even a fresh record is refused.
    SDamageInfo more = hit(1.0f);
    EXPECT_FALSE(b.getHurt(more));
}

TEST_F(BreakerTest, CrumblingPiecesNearestTheHitFlyFirst) {
    CBreaker b;
    pieces(b, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    SDamageInfo d = hit(35.0f);
    // The point lies in the box of the last part. Piece positions and part boxes both run along x,
    // so pieces 9, 8 and 7 are the nearest, in that order.
    d.collisionPoint = CVector(9.5f, 0.5f, 0.5f);
    ASSERT_TRUE(b.getHurt(d));
    // floor(0.5 + 10 × 0.65) = 7 stay: the three at the hit end fly.
    for (int i = 0; i < 10; ++i) {
        // State 2 marks a piece flying as a chunk, and state 1 one still in its place.
        EXPECT_EQ(b.logicalParts[i].state, i >= 7 ? 2 : 1) << i;
        EXPECT_TRUE(shown(i)) << i; // flying pieces are drawn where their chunks are
    }
    EXPECT_EQ(setChunkActiveCount(), 3);
}

TEST_F(BreakerTest, BreakingPlaysItsSoundAndEffectAndCrumblingItsSoundOnceAHit) {
    CSoundCueSetup cues({"smash", "crumble"});
    CTempDisc disc;
    disc.add(effectFilePath("fx_crate_break"), writeEffectFile(SEffectFileDesc{}));
    disc.mount();
    CFlarionRun effects;
    struct SCase {
        const char* effect;
        int effectsStarted;
    } cases[] = {{"", 0}, {"fx_crate_break", 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.effect);
        CBreaker b;
        String error;
        CStrList warnings;
        ASSERT_TRUE(b.properties.breakSound.cache("smash", error, warnings, true));
        ASSERT_TRUE(b.properties.crumbleSound.cache("crumble", error, warnings, true));
        // The name goes into a fixed buffer, and snprintf cuts it to fit and ends it with a zero.
        // It is filled in before cache is called below.
        std::snprintf(b.properties.breakEffectName, sizeof(b.properties.breakEffectName), "%s", c.effect);
        pieces(b, {1, 3});
        // The middle of these bounds is (0 + 2) / 2, (4 + 6) / 2, (-1 + 1) / 2 = (1, 5, 0), the
        // point where the effect is expected further down.
        b.bounds = CBoundingBox3D(CVector(0, 4, -1), CVector(2, 6, 1));
        b.cache();
        // Counted just before the hits, so that the check sees just what this breaker starts and
        // not what was already running.
        const int effectsBefore = CFlarionRun::liveInstances();
        // 40 damage hurts without breaking, so the break sound has to stay silent here. The next
        // hit brings the total to 140.
        SDamageInfo small = hit(40.0f);
        ASSERT_TRUE(b.getHurt(small));
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.breakSound), 0);
        SDamageInfo d = hit(100.0f);
        ASSERT_TRUE(b.getHurt(d));
        ASSERT_TRUE(b.broken);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.breakSound), 1);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.crumbleSound), 0);
        EXPECT_EQ(CFlarionRun::liveInstances() - effectsBefore, c.effectsStarted);
        if (c.effectsStarted) {
            const CEffectInstance* started = effectInstances.getFirst();
            EXPECT_STREQ(started->mEffect->mEffectName, c.effect);
            EXPECT_EQ(started->mPosition, CVector(1, 5, 0)) << "at the middle of the breaker";
        }
        // Both rounds use the same cue, so sounds left running would be added to the count of the
        // next round.
        CSoundCueSetup::stopAll();
    }

    // Crumbling: one sound for a hit that knocks three pieces off, none for a hit that knocks
    // none off, one more for the next that does.
    CBreaker b;
    String error;
    CStrList warnings;
    ASSERT_TRUE(b.properties.crumbleSound.cache("crumble", error, warnings, true));
    pieces(b, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    SDamageInfo d = hit(35.0f);
    ASSERT_TRUE(b.getHurt(d));
    EXPECT_EQ(setChunkActiveCount(), 3);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.crumbleSound), 1);
    SDamageInfo tap = hit(1.0f);
    ASSERT_TRUE(b.getHurt(tap)); // floor(0.5 + 10 × 0.64) = 6: one more
    EXPECT_EQ(setChunkActiveCount(), 4);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.crumbleSound), 2);
    // The total becomes 36.01, and floor(0.5 + 10 × 0.6399) = 6 is the same as before. The hit is
    // accepted, but no piece comes loose and so no sound starts.
    SDamageInfo tiny = hit(0.01f);
    ASSERT_TRUE(b.getHurt(tiny)); // still 6 stay
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b.properties.crumbleSound), 2);
}

// The events record the words they were handed, and the strength the record held.
uint32_t theHurtWords[2];
float theHurtStrength = 0.0f;
// The callbacks are registered as plain function pointers and cannot capture a test's locals, so
// what they see is passed back through these globals.
uint32_t theBrokenWord = 0;
// The argument block holds one 32-bit word for each parameter in declared order: the breaker
// first, then the damage record. The strength is read during the call because a copy made for the
// event need not outlive it.
void recordHurt(void* block) {
    std::memcpy(theHurtWords, block, sizeof(theHurtWords));
    theHurtStrength = wordToPointer<SDamageInfo>(theHurtWords[1])->strength;
}
void recordBroken(void* block) {
    std::memcpy(&theBrokenWord, block, sizeof(theBrokenWord));
}

// The script's events get the breaker and the damage as 32-bit words: the record itself when it
// lies in engine memory, a copy of one on the caller's stack (here the test's).
TEST_F(BreakerTest, ItsEventsGetTheBreakerAndTheDamageAsWords) {
    // The machine has to be running before natives are exported, and the natives have to be there
    // before setup looks them up by signature further down. It is shut down again at the end of
    // the test.
    KelvoVirtualMachine::init();
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void mastHurt(@CBreaker b, @SDamageInfo d)", recordHurt);
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void mastBroken(@CBreaker b)", recordBroken);
    // The breaker is allocated with new so that it lies in engine memory, like the first damage
    // record. Its word can then be compared directly with its own address.
    std::unique_ptr<CBreaker> b(new CBreaker);
    b->properties.onGetHurt.setData("void mastHurt(@CBreaker,@SDamageInfo)");
    b->properties.onBroken.setData("void mastBroken(@CBreaker)");
    String error;
    ASSERT_TRUE(b->properties.onGetHurt.setup(error)) << static_cast<const char*>(error);
    ASSERT_TRUE(b->properties.onBroken.setup(error)) << static_cast<const char*>(error);
    pieces(*b, {1, 3});
    std::unique_ptr<SDamageInfo> inEngine(new SDamageInfo);
    inEngine->reset();
    inEngine->strength = 40.0f;
    ASSERT_TRUE(b->getHurt(*inEngine));
    EXPECT_EQ(theHurtWords[0], addressToWord(b.get()));
    EXPECT_EQ(theHurtWords[1], addressToWord(inEngine.get()));
    EXPECT_EQ(theHurtStrength, 40.0f);
    SDamageInfo onStack = hit(70.0f);
    // Cleared so that a non-zero word below proves the second event ran. The exact value is not
    // compared, as the address of the copy is not known here.
    theHurtWords[1] = 0;
    // 40 + 70 = 110 breaks it, so this one hit raises the hurt event and the broken event.
    ASSERT_TRUE(b->getHurt(onStack));
    EXPECT_NE(theHurtWords[1], 0u);
    EXPECT_EQ(theHurtStrength, 70.0f);
    EXPECT_TRUE(b->broken);
    EXPECT_EQ(theBrokenWord, addressToWord(b.get()));
    KelvoVirtualMachine::kill();
}

TEST_F(BreakerTest, MemoryUsageCountsPiecesAndTotalAlsoLinks) {
    CBreaker b;
    // Three pieces and five links, different numbers on purpose of the check: a size that mixed
    // the two up would not match. The return value covers the breaker and its pieces, and the
    // total adds the links.
    b.allocPartLists(3, 5);
    int total = -1;
    const int own = b.getMemoryUsage(&total);
    EXPECT_EQ(own, int(sizeof(CBreaker) + 3 * sizeof(SBreakerLogicalPart)));
    EXPECT_EQ(total, own + int(5 * sizeof(SBreakerPartLink)));
    CBreaker empty;
    EXPECT_EQ(empty.getMemoryUsage(&total), int(sizeof(CBreaker)));
    EXPECT_EQ(total, int(sizeof(CBreaker)));
}

TEST_F(BreakerTest, DisablingHidesEveryPartAndEnablingRestoresThem) {
    CBreaker b;
    pieces(b, {6, 6});
    // The high bit of a part reference selects the collision parts, and the low bits hold the
    // index. The link is changed after the setup, so the switch now acts on render part 0 and
    // collision part 1.
    b.partLinks[1].partRef = int16_t(0x8000 | 1); // collision part 1
    b.setMasterEnableSwitch(false);
    EXPECT_FALSE(shown(0));
    EXPECT_NE(gPortalSet->mRooms[0]->mCollisionParts[1].mFlags & kPartFlagHidden, 0);
    b.setMasterEnableSwitch(true);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(gPortalSet->mRooms[0]->mCollisionParts[1].mFlags & kPartFlagHidden, 0);
}

TEST_F(BreakerTest, TheRingReusesSlotZeroAndItsPieceVanishes) {
    CBreaker b;
    // The ring has 512 slots, so 513 pieces are just enough to make one launch land on a slot that
    // is still in use.
    b.allocPartLists(513, 0);
    for (int i = 0; i < 513; ++i) {
        b.logicalParts[i].kind = 4;
        b.logicalParts[i].size = CVector(0.5f, 0.5f, 0.5f);
        b.logicalParts[i].pos = CVector(0, 100, 0);
    }
    // Damaged but not broken: crumbling pieces keep the states their launches give them.
    b.currentDamage = 50.0f;
    gPortalSet->resetChunks();
    SDamageInfo d = hit(1.0f);
    for (int i = 0; i < 512; ++i) {
        gPortalSet->createChunkFromBreaker(&b, i, d);
    }
    EXPECT_EQ(b.logicalParts[0].state, 2);
    // Launches 0 to 511 filled slots 0 to 511, and the next slot has wrapped back to 0 while every
    // chunk is still flying.
    EXPECT_EQ(setChunkNextSlot(), 0);
    gPortalSet->createChunkFromBreaker(&b, 512, d);
    // Taking over slot 0 sets the piece that was flying there to state 0. If it kept state 2, it
    // would count as flying with no chunk left to draw it.
    EXPECT_EQ(b.logicalParts[0].state, 0);
    EXPECT_EQ(b.logicalParts[512].state, 2);
    EXPECT_EQ(setChunkSlot(0)->pieceIndex, 512);
    // The slots still refer to pieces of this local breaker, so they are emptied before it goes
    // out of scope.
    gPortalSet->resetChunks();
}

TEST_F(BreakerTest, LongThinPiecesFlyAsBodiesAndSmallOnesAsParticles) {
    // A chunk that flies as a rigid body needs the physics to be running when it is created.
    gPhysics->init();
    CBreaker b;
    b.allocPartLists(2, 0);
    // At 3 by 0.2 by 0.2 the first piece is long and thin and gets a body, while the unit cube
    // after it becomes a particle.
    b.logicalParts[0].size = CVector(3, 0.2f, 0.2f);
    b.logicalParts[1].size = CVector(1, 1, 1);
    gPortalSet->resetChunks();
    SDamageInfo d = hit(1.0f);
    gPortalSet->createChunkFromBreaker(&b, 0, d);
    gPortalSet->createChunkFromBreaker(&b, 1, d);
    CChunkable* body = setChunkSlot(0);
    ASSERT_NE(body->body, nullptr);
    float sides[3];
    GeomBoxGetLengths(body->geom, sides);
    EXPECT_FLOAT_EQ(sides[0], 3.0f);
    // The collision box is not as thin as the piece: both 0.2 sides are widened to between 0.5 and
    // 0.6, and the long side keeps its 3.
    for (int k = 1; k < 3; ++k) {
        EXPECT_GE(sides[k], 0.5f);
        EXPECT_LE(sides[k], 0.6f);
    }
    CChunkable* particle = setChunkSlot(1);
    EXPECT_EQ(particle->body, nullptr);
    EXPECT_FLOAT_EQ(particle->life, 10.0f);
    // The particle has nothing to hit: no predicted impact.
    EXPECT_FLOAT_EQ(particle->impactTime, 999.9f);
    // The chunks go first, because slot 0 holds a body and a geom that belong to the physics about
    // to be shut down.
    gPortalSet->resetChunks();
    gPhysics->kill();
}

TEST(BreakerLoad, BreakersAreReadAndPointedAtFromTheirCollisionParts) {
    CSoundCueSetup cues({"smash"});
    CTempDisc disc;
    SLevelSetDesc d = generatedLevel(1, 1, 10.0f, 0, 1);
    SSetBreaker b;
    b.name = "Crate";
    b.onGetHurt = "crate_hurt";
    b.breakSound = "smash";
    b.pieces = {SSetBreakerPiece(), SSetBreakerPiece()};
    b.pieces[1].kind = 3;
    // The link joins piece 0 to collision part 1 of room 0. That is why part 1 ends up pointing at
    // breaker 0 below, while part 0 keeps -1 for no breaker.
    b.links = {{0, 0, 0x8000 | 1}};
    d.breakers.push_back(b);
    disc.add("sets/crate.bst", writeLevelSet(d));
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("crate", error, messages)) << static_cast<const char*>(error);
    ASSERT_EQ(gPortalSet->mNumBreakers, 1);
    const CBreaker& loaded = gPortalSet->mBreakers[0];
    // The lookup ignores case and returns the index of the breaker, so 0 means found.
    EXPECT_EQ(gPortalSet->findBreakerByName("CRATE"), 0);
    EXPECT_STREQ(loaded.properties.onGetHurt.getName(), "crate_hurt");
    EXPECT_STREQ(loaded.properties.breakSoundName, "smash");
    EXPECT_TRUE(loaded.properties.breakSound); // cached at load
    EXPECT_FALSE(loaded.properties.crumbleSound);
    EXPECT_EQ(loaded.damageLevelCount, 0);
    // With no damage levels the remains sit at 0 + 1 = 1, by the same rule that gives 4 for three
    // levels.
    EXPECT_EQ(loaded.logicalParts[1].level, 1);
    EXPECT_EQ(gPortalSet->mRooms[0]->mCollisionParts[1].mBreaker, 0);
    EXPECT_EQ(gPortalSet->mRooms[0]->mCollisionParts[0].mBreaker, -1);
    // A link to a part the room does not have fails the load.
    d.breakers[0].links[0].partRef = 0x8000 | 5;
    // The changed set is written under the same name and the disc mounted again, so the second
    // load reads the bad link. The room has two collision parts, so index 5 is out of range.
    disc.add("sets/crate.bst", writeLevelSet(d));
    disc.mount();
    EXPECT_FALSE(gPortalSet->load("crate", error, messages));
    EXPECT_NE(std::string(error).find("names collision part 5 of 2"), std::string::npos)
        << static_cast<const char*>(error);
    gPortalSet->unload();
}

// One room of 20 ft with its floor at y = 0.
void loadFloor(CTempDisc& disc) {
    disc.add("sets/floor.bst", writeLevelSet(generatedLevel(1, 1, 20.0f, 0, 1)));
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("floor", error, messages)) << static_cast<const char*>(error);
}

TEST(ChunkSettling, ASlowChunkLandingOnTheFloorComesToRestLyingFlat) {
    CTempDisc disc;
    // A failed ASSERT inside loadFloor returns from that helper alone. This wrapper makes the test
    // stop too, instead of going on without a floor.
    ASSERT_NO_FATAL_FAILURE(loadFloor(disc));
    CStillGame game;
    struct Case {
        CEulerAngles start;
        CVector size; // thinnest along y, x and z in turn
        int thin;
    } cases[] = {
        {CEulerAngles(0.5f, 0.3f, 0.9f), CVector(1.0f, 0.1f, 0.6f), 1},
        {CEulerAngles(-0.4f, 1.2f, 0.2f), CVector(0.15f, 0.7f, 0.9f), 0},
        {CEulerAngles(1.1f, -0.6f, 2.5f), CVector(0.8f, 0.6f, 0.12f), 2},
    };
    for (const Case& k : cases) {
        gPortalSet->resetChunks();
        // No model record is passed, so the chunk lives in the pool alone. It starts 1.5 feet
        // above the floor, falling at 12 feet a second, and gets there in about an eighth of a
        // second.
        gPortalSet->createChunkFromModel(nullptr, CVector(10, 1.5f, 10), k.start, CVector(0, -12, 0), k.size);
        CChunkable* c = setChunkSlot(0);
        ASSERT_LT(c->impactTime, 999.0f) << "the floor lies ahead";
        int frames = 0;
        // The cap of 400 frames keeps a chunk that does not settle from hanging the test. A life
        // of 10 seconds would run out after about 300 frames, so ending before 200 shows that
        // landing ended it.
        while (setChunkActiveCount() > 0 && frames < 400) {
            gPortalSet->processChunks(1.0f / 30.0f);
            ++frames;
        }
        EXPECT_LT(frames, 200) << k.thin << ": it ended on landing, not by running out of life";
        // The slot is no longer active here, but it still holds the last position and orientation
        // of the chunk.
        const CMatrix m = GenMatrix(c->orient);
        const CVector axis = k.thin == 0   ? m.getBodyXAxisInInertialSpace()
                             : k.thin == 1 ? m.getBodyYAxisInInertialSpace()
                                           : m.getBodyZAxisInInertialSpace();
        // The thin axis may point up or down, since the piece can lie on either of its broad
        // sides, so the sign is dropped.
        EXPECT_GT(std::fabs(axis.y), 0.999f) << k.thin << ": its thin axis stands along the floor's normal";
        EXPECT_NEAR(c->pos.y, 0.0f, 0.6f) << k.thin << ": on the floor";
    }
    gPortalSet->resetChunks();
    gPortalSet->unload();
}

TEST(ChunkSettling, AModelChunkRecordFollowsItsPieceEveryFrame) {
    CTempDisc disc;
    ASSERT_NO_FATAL_FAILURE(loadFloor(disc));
    CStillGame game;
    const CVector sizes[2] = {CVector(1, 1, 1), CVector(3, 0.2f, 0.2f)}; // particle, then body
    for (const CVector& size : sizes) {
        // The record of the previous round has gone out of scope. Emptying the pool keeps
        // processChunks from writing to it, and it also makes slot 0 the next one used.
        gPortalSet->resetChunks();
        CModelChunk record{};
        record.part = 4;
        // From 6 feet up, three frames (a tenth of a second) are too short to reach the floor, so
        // the chunk stays active for all the checks.
        gPortalSet->createChunkFromModel(&record, CVector(10, 6, 10), CEulerAngles(0.2f, 0.4f, 0.1f), CVector(6, 0, 0),
                                         size);
        CChunkable* c = setChunkSlot(0);
        for (int frame = 0; frame < 3; ++frame) {
            gPortalSet->processChunks(1.0f / 30.0f);
            ASSERT_EQ(setChunkActiveCount(), 1) << size.x;
            const CVector at = c->simToWorld.extractTrans();
            // Compared exactly and not within a tolerance, because the record is expected to hold
            // the very values taken from the chunk's matrix, for the particle and for the body.
            EXPECT_EQ(record.position, at) << size.x << " frame " << frame;
            const CEulerAngles turned = c->simToWorld.extractPBH_L2P();
            EXPECT_EQ(record.orientation.pitch, turned.pitch) << size.x;
            EXPECT_EQ(record.orientation.heading, turned.heading) << size.x;
        }
        // The record began as zeros, so this shows that the position was really written and that
        // the matches above were not between two untouched values.
        EXPECT_NE(record.position, CVector(0, 0, 0)) << size.x;
        EXPECT_EQ(record.part, 4) << size.x; // the pool's own fields are left alone
    }
    gPortalSet->resetChunks();
    gPortalSet->unload();
}

} // namespace
