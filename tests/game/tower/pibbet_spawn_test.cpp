// Creature spawn points and the walk: the path through the waypoints up to the first empty one,
// the slots the waypoints name, spawning (with and without attack, while paused, before the
// tower), standing at a spawn point without a path, riding on a moving actor, and the walk out
// and back with the waypoint events and the pauses scripts make.
#include "engine/ground/math/random.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"
#include "game/core/asset_names.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives creature spawn points on a small written level, frame by frame, and checks where the
// creatures stand, what they report and what they steal. Each test builds its level through
// spawnLevel, which also hooks the spawn point's events to the fixture's static call log, and then
// advances time with frames or worldFrame. Frame counts are chosen just short of and just past the
// moment a pause or a walk ends. The last tests go through the script natives, laying out their
// argument blocks by hand.
constexpr float kSpawnDt = 1.0f / 30.0f;
constexpr float kSpawnWalkSpeed = 6.0f; // feet per second

// At 6 ft a second and 30 frames a second a creature covers 0.2 ft a frame; the distance and frame
// limits in the tests follow from that.
class PibbetSpawnTest : public CCreaturesFixture {
  protected:
    // Chute, standard, terminal; the spawn point "Spawn" beside platform 1 with the rows given,
    // waypoints "Way1" .. "Way4" and an actor "Carrier" it may ride on.
    VelbinPibbetSpawn* spawnLevel(const CLevelFileWriter::Pairs& rows) {
        // The waypoints lie in a line from the spawn point, 12 ft apart in z, so a straight
        // segment takes about 60 frames to walk.
        std::vector<STowerActorDesc> actors = {
            waypoint("Way1", 20.0f, -10.0f, 12.0f, 0.0f), waypoint("Way2", 20.0f, -10.0f, 24.0f, 0.0f),
            waypoint("Way3", 20.0f, -10.0f, 36.0f, 0.0f), waypoint("Way4", 20.0f, -10.0f, 48.0f, 0.0f),
            waypoint("Carrier", 15.0f, -10.0f, 0.0f, 0.0f)};
        // The platform is what a radial position is converted against; without it the spawn point
        // has no slot to name.
        CLevelFileWriter::Pairs spawnRows = {{"pos", "20, -10, 0"}, {"mCurrentPlatform", "VelbinPlatform1"}};
        spawnRows.insert(spawnRows.end(), rows.begin(), rows.end());
        actors.push_back({"Spawn", "VelbinPibbetSpawn", spawnRows});
        if (!creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, actors))) {
            return nullptr;
        }
        // The lookup by name can find an actor of another class, so the cast checks the class. A
        // function that returns a value can't use ASSERT, hence the EXPECT and the null test.
        auto* spawn = static_cast<VelbinPibbetSpawn*>(
            CEntity::cast(mGame->findActorByName("Spawn"), VelbinPibbetSpawn::registryEntry.nameHash));
        EXPECT_NE(spawn, nullptr);
        if (spawn) {
            // Bound before the test can spawn anything, so the first spawned event is logged too.
            bindSpawnEvents(spawn);
        }
        return spawn;
    }
    // Callers read through the result at once, so the name must be one that spawnLevel places.
    CActor* actor(const char* name) const { return mGame->findActorByName(name); }
    // The waypoint events seen so far (spawned events left out).
    static std::vector<int> waypointsHit() {
        // Event 0 is the spawned event and waypoints count from 1, so logged events 0, 1, 1 give
        // {1, 1}.
        std::vector<int> out;
        for (const SCreatureScriptCall& c : sCalls) {
            if (c.event != 0) {
                out.push_back(c.event);
            }
        }
        return out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            worldFrame(kSpawnDt);
        }
    }
};

// The rows fill entries 0, 1 and 3. The path stops at the empty entry 2, leaving spawn point to
// Way1 and Way1 to Way2.
TEST_F(PibbetSpawnTest, ThePathRunsThroughTheWaypointsUpToTheFirstEmptyOne) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"},
                                           {"mPibbetWaypoint[1]", "Way2"},
                                           {"mPibbetWaypoint[3]", "Way4"},
                                           {"mRadialSlotPos[0]", "2"}});
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->numSegments(), 2) << "waypoint 4 is ignored after an empty third";
    CVector at;
    CVector tangent;
    // The position is asked for by distance along the segment: 0 is its start and getLength() its
    // end.
    spawn->segment(0).getPosAndTangent(0.0f, at, tangent);
    EXPECT_NEAR((at - spawn->pos).length(), 0.0f, 1e-3f);
    spawn->segment(1).getPosAndTangent(spawn->segment(1).getLength(), at, tangent);
    EXPECT_NEAR((at - actor("Way2")->pos).length(), 0.0f, 1e-3f);

    // Waypoint numbers are one more than the row's index: mRadialSlotPos[0] belongs to waypoint 1.
    // The expected slot is converted through the platform, since a radial position and a platform
    // slot are different numberings.
    const VelbinPlatform* p = platform(1);
    const struct {
        int waypoint;
        int slot;
        const char* why;
    } cases[] = {
        {0, -1, "no waypoint 0"},
        {1, ConvertToPS(RadialPos(2), p).val(), "the level's radial position"},
        {2, -1, "no radial position given: none"},
        {3, -1, "past the path"},
        {5, -1, "past the four"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spawn->getClosestSlot(c.waypoint), c.slot) << c.why;
    }
    // Waypoint 1 gave a slot a moment ago; taking the platform away leaves its radial position
    // nothing to be converted against.
    spawn->mCurrentPlatform = CEntityHandle<CActor>();
    EXPECT_EQ(spawn->getClosestSlot(1), -1) << "without a platform";
}

TEST_F(PibbetSpawnTest, ACreatureWalksOneSegmentOutAndBackReportingOnlyItsEnd) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    // The spawned event is sent from inside spawnPibbet, before a single frame has run.
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].event, 0) << "the spawned event";
    EXPECT_EQ(sCalls[0].spawn, spawn);
    EXPECT_EQ(sCalls[0].creature, creature);
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetWalking);
    const float length = spawn->segment(0).getLength();
    // For a 12 ft segment this is 12 / 0.2 = 60 frames. The two frames added at each use let the
    // creature reach the end and turn despite rounding.
    const int oneWay = int(std::ceil(length / (kSpawnWalkSpeed * kSpawnDt)));
    frames(oneWay + 2);
    EXPECT_EQ(waypointsHit(), std::vector<int>{1});
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkBackward);
    frames(oneWay + 2);
    EXPECT_EQ(waypointsHit(), std::vector<int>{1}) << "back at the spawn point: no waypoint 0";
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkForward);
    // The limit is three frames' walk, 0.6 ft: the creature has just turned at the spawn point and
    // is setting out again.
    EXPECT_LT((creature->pos - spawn->pos).length(), kSpawnWalkSpeed * kSpawnDt * 3.0f);
    frames(oneWay + 2);
    EXPECT_EQ(waypointsHit(), (std::vector<int>{1, 1}));
}

TEST_F(PibbetSpawnTest, APauseAtTheLastWaypointHoldsTheCreatureThereThenItWalksBack) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    // The fixture's event handler reads these two: at waypoint 1 it pauses the creature for two
    // seconds. They have to be set before the creature gets there.
    sPauseAt = 1;
    sPauseTime = 2.0f;
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    // The bound of 200 frames, over three times the walk expected, makes a creature that never
    // arrives fail the assertion below instead of hanging the run.
    int guard = 0;
    while (waypointsHit().empty() && ++guard < 200) {
        worldFrame(kSpawnDt);
    }
    ASSERT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused);
    const CVector held = creature->pos;
    EXPECT_LT((held - actor("Way1")->pos).length(), 0.5f);
    // 59 frames are 1.97 seconds, just short of the pause; the two frames after them bring it to
    // 2.03.
    frames(59);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused) << "two seconds are not over";
    EXPECT_NEAR((creature->pos - held).length(), 0.0f, 1e-4f);
    frames(2);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkBackward);
    frames(10);
    EXPECT_GT((creature->pos - actor("Way1")->pos).length(), 1.0f) << "on its way back";
    // Leaving the waypoint after the pause must not report it a second time.
    EXPECT_EQ(waypointsHit(), std::vector<int>{1});
}

// Zero and negative pauses must leave the walk alone, or a script passing 0 would stop its
// creature.
TEST_F(PibbetSpawnTest, OnlyAPositivePauseStopsTheWalkAndForeverEndsOnlyByScript) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    const struct {
        float pause;
        int walkState;
    } cases[] = {
        {0.0f, VelbinPibbet::eWalkForward}, {-1.0f, VelbinPibbet::eWalkForward}, {0.5f, VelbinPibbet::eWalkPaused}};
    for (const auto& c : cases) {
        VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
        ASSERT_NE(creature, nullptr);
        frames(3);
        const CVector before = creature->pos;
        creature->stopPibbet(c.pause);
        EXPECT_EQ(creature->mWalkState, c.walkState) << c.pause;
        // Three frames of walking cover 0.6 ft, past the 0.5 ft limit, and take 0.1 seconds, well
        // inside the half-second pause.
        frames(3);
        EXPECT_EQ((creature->pos - before).length() > 0.5f, c.walkState == VelbinPibbet::eWalkForward) << c.pause;
        // Killing raises the creature's age to its lifespan; the frame after it lets the pool act
        // on that before the next case spawns.
        creature->killPibbet();
        frames(1);
    }
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    frames(3);
    creature->stopPibbetForever();
    const CVector still = creature->pos;
    for (int i = 0; i < 10; ++i) {
        worldFrame(120.0f); // twenty minutes of game time
    }
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused);
    // The pause time must still read kForever, so no length of play wears the pause down.
    EXPECT_FLOAT_EQ(creature->mPauseTime, VelbinPibbet::kForever);
    EXPECT_NEAR((creature->pos - still).length(), 0.0f, 1e-4f);
}

// A pause remembers the walk state to go back to. A second pause must not remember "paused" in its
// place, or the creature would never walk again.
TEST_F(PibbetSpawnTest, ASecondPauseWhilePausedReplacesTheTimeAndStillWalksOnAfter) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    frames(3);
    creature->stopPibbet(1.0f);
    creature->stopPibbet(0.5f); // as a waypoint script that pauses, then pauses again to steal
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused);
    EXPECT_FLOAT_EQ(creature->mPauseTime, 0.5f);
    const CVector held = creature->pos;
    // 14 frames are 0.47 seconds and 17 are 0.57, on either side of the half second that replaced
    // the first pause.
    frames(14);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused) << "half a second is not over";
    frames(3);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkForward) << "the walk the first pause held";
    frames(3);
    EXPECT_GT((creature->pos - held).length(), 0.5f);
    // Held for ever, a timed pause on top still holds it for ever.
    creature->stopPibbetForever();
    // Here the state to go back to is itself "paused". When the half second runs out, well within
    // the 30 frames, the creature goes from paused to paused.
    creature->stopPibbet(0.5f);
    frames(30);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused);
    EXPECT_EQ(creature->mResumeWalkState, VelbinPibbet::eWalkPaused);
}

// With no path the creature has its own state, ePibbetAtSpawn, and the walk speed passed has no
// effect on where it stands.
TEST_F(PibbetSpawnTest, WithoutAFirstWaypointTheCreatureStandsAtTheSpawnPointAndAnimates) {
    VelbinPibbetSpawn* spawn = spawnLevel({});
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->numSegments(), 0);
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetAtSpawn);
    // The animation's name is read from the model, so a model that failed to load ends the test
    // here.
    ASSERT_TRUE(creature->mWalkModel.isModelLoaded());
    EXPECT_STREQ(creature->mWalkModel.getCurrentAnimationName(0), kTowerLoopAnimation);
    frames(5);
    EXPECT_NEAR((creature->pos - spawn->pos).length(), 0.0f, 1e-4f);
    EXPECT_TRUE(waypointsHit().empty());
}

// The spawn point follows its carrier in both passes; mIsMovingSpawn decides whether the path's
// start follows as well.
TEST_F(PibbetSpawnTest, ASpawnPointRidesItsActorAndMovesItsPathOnlyWhenItMoves) {
    for (bool moving : {false, true}) {
        VelbinPibbetSpawn* spawn = spawnLevel(
            {{"mPibbetWaypoint[0]", "Way1"}, {"hActorAttachedTo", "Carrier"}, {"mIsMovingSpawn", moving ? "1" : "0"}});
        ASSERT_NE(spawn, nullptr);
        CActor* carrier = actor("Carrier");
        // Taken before the carrier moves. From (15, -10, 0) to (20, -10, 0) the offset is (5, 0,
        // 0), so the move below should bring the spawn point to (20, -7, -4).
        const CVector offset = spawn->pos - carrier->pos;
        const CVector start = spawn->pos;
        const CVector moved = carrier->pos + CVector(0.0f, 3.0f, -4.0f);
        carrier->setPosEulerAngles(&moved, &carrier->orient);
        frames(1);
        EXPECT_NEAR((spawn->pos - (moved + offset)).length(), 0.0f, 1e-3f) << moving;
        CVector at;
        CVector tangent;
        spawn->segment(0).getPosAndTangent(0.0f, at, tangent);
        // A path that doesn't move still begins at the old position, (20, -10, 0), although the
        // spawn point has left it.
        EXPECT_NEAR((at - (moving ? spawn->pos : start)).length(), 0.0f, 1e-3f) << moving;

        // Turned, the carrier takes the spawn point round with it at the same distance.
        const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
        carrier->setPosEulerAngles(&moved, &turned);
        frames(1);
        EXPECT_NEAR((spawn->pos - moved).length(), offset.length(), 1e-3f);
        // A quarter turn swings the 5 ft offset round to a spot about 7 ft from the unturned one,
        // so this fails if the offset is merely added.
        EXPECT_GT((spawn->pos - (moved + offset)).length(), 1.0f);
        EXPECT_NEAR(spawn->orient.heading, turned.heading, 1e-4f);
    }
}

TEST_F(PibbetSpawnTest, WhilePausedASpawnPlaysNoSoundButStillSpawns) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    const std::vector<TowerGameTypeAsset::Sound::EName> sounds = {
        TowerGameTypeAsset::Sound::PibbetSound1, TowerGameTypeAsset::Sound::PibbetSound2,
        TowerGameTypeAsset::Sound::PibbetSound3, TowerGameTypeAsset::Sound::PibbetSound4};
    CTowerSoundCues cues(sounds);
    ASSERT_TRUE(cues.ready());
    // Which of the four sounds a spawn picks is random, so they are counted together.
    const auto playing = [&cues, &sounds] {
        int n = 0;
        for (TowerGameTypeAsset::Sound::EName s : sounds) {
            n += cues.plays(s);
        }
        return n;
    };
    mTower->pauseGameplay();
    // Picking a sound draws from this generator. Finding the number unchanged shows that no sound
    // was even chosen, not just that none was heard.
    gRandomNumber = 99;
    EXPECT_NE(spawn->kelvoSpawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f), nullptr);
    EXPECT_EQ(playing(), 0);
    EXPECT_EQ(gRandomNumber, 99u) << "no sound is drawn";
    mTower->unpauseGameplay();
    // The spawn without attack is used here, which also shows that the sound doesn't depend on the
    // creature being able to steal.
    EXPECT_NE(spawn->kelvoSpawnPibbetWithoutAttack(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f), nullptr);
    EXPECT_EQ(playing(), 1);
}

TEST_F(PibbetSpawnTest, ASpawnPointSetUpBeforeItsTowerStillSpawnsOnceTheTowerIsThere) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    gGame->disableCurrentGameType(mTower);
    // The level's own set-up has already found the tower, so the pointer is cleared by hand and
    // finalizeInit made to search again while no tower is enabled.
    spawn->mTower = nullptr;
    spawn->finalizeInit();
    EXPECT_EQ(spawn->mTower, nullptr) << "no tower yet";
    EXPECT_EQ(spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f), nullptr);
    gGame->enableCurrentGameType(mTower);
    // finalizeInit is not called again: the spawn itself has to look for the tower once more.
    VelbinPibbet* creature = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->mTower, mTower);
    EXPECT_EQ(creatures().size(), 1u) << "in the tower's debris pool";
}

// A slot gives up a shape only while another remains below it, so stealing can lower a stack to
// one but never clear a slot.
TEST_F(PibbetSpawnTest, ShapesAreAvailableOnlyWhereASlotHoldsMoreThanOne) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}, {"mRadialSlotPos[0]", "0"}});
    ASSERT_NE(spawn, nullptr);
    EXPECT_FALSE(spawn->areShapesAvailable()) << "nothing landed";
    landedStack(1, 0, Velbin::eShapeStar, 1);
    landedStack(1, 3, Velbin::eShapeHeart, 1);
    EXPECT_FALSE(spawn->areShapesAvailable()) << "a single shape stays";
    // This is the one slot on the platform with a shape to spare, so it is known beforehand which
    // stack the thief will take from.
    const int two = landedStack(1, 2, Velbin::eShapeSquare, 2);
    EXPECT_TRUE(spawn->areShapesAvailable());

    // A creature made without attack takes nothing, whatever the script asks.
    VelbinPibbet* meek = spawn->spawnPibbetWithoutAttack(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(meek, nullptr);
    // Refused before anything else happens, so the walk goes on. The combined call further down
    // still pauses and animates, and leaves out just the theft.
    EXPECT_FALSE(meek->popOffAnyShape(1.0f, kTowerIdleAnimation, 0.0f, 1.0f));
    EXPECT_EQ(meek->mWalkState, VelbinPibbet::eWalkForward) << "not even paused";
    meek->stopNSetAnimationNPopOffShape(1, 0.5f, kTowerIdleAnimation, 0.0f, 1.0f);
    EXPECT_EQ(meek->mWalkState, VelbinPibbet::eWalkPaused) << "paused and animated only";
    EXPECT_STREQ(meek->mWalkModel.getCurrentAnimationName(0), kTowerIdleAnimation);
    EXPECT_FALSE(meek->mCarried.mActive);
    EXPECT_EQ(stack(two).mCount, 2);

    VelbinPibbet* thief = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(thief, nullptr);
    EXPECT_TRUE(thief->popOffAnyShape(1.0f, kTowerIdleAnimation, 0.0f, 1.0f));
    EXPECT_EQ(stack(two).mCount, 1) << "the first slot that gives a shape";
    EXPECT_TRUE(thief->mCarried.mActive);
    EXPECT_EQ(thief->mCarried.mShape, Velbin::eShapeSquare);
    // The theft took the squares from 2 to 1. All three stacks now hold a single shape, so the
    // same call fails the second time.
    EXPECT_FALSE(spawn->areShapesAvailable());
    EXPECT_FALSE(thief->popOffAnyShape(1.0f, kTowerIdleAnimation, 0.0f, 1.0f)) << "nothing more to give";
}

} // namespace

namespace {

TEST_F(PibbetSpawnTest, EveryNativeOnNoObjectRaisesTheScriptExceptionAndDoesNothing) {
    // A native with a result keeps it in the first word and its receiver in the second, at byte 4;
    // one without has its receiver at byte 0.
    const struct {
        void (*proxy)(void*);
        int receiver; // the receiver's offset: 4 behind a result
        const char* message;
    } cases[] = {
        {VelbinPibbet_kelvoSetPibbetAnimation_proxy, 0, "VelbinPibbet::kelvoSetPibbetAnimation"},
        {VelbinPibbet_kelvoStopPibbet_proxy, 0, "VelbinPibbet::kelvoStopPibbet"},
        {VelbinPibbet_kelvoKillPibbet_proxy, 0, "VelbinPibbet::kelvoKillPibbet"},
        {VelbinPibbet_kelvoPibbetCarryShape_proxy, 0, "VelbinPibbet::kelvoPibbetCarryShape"},
        {VelbinPibbet_kelvoStopPibbetNSetAnimationNPopOffShape_proxy, 0,
         "VelbinPibbet::kelvoStopPibbetNSetAnimationNPopOffShape"},
        {VelbinPibbet_kelvoPopOffAnyShape_proxy, 4, "VelbinPibbet::kelvoPopOffAnyShape"},
        {VelbinPibbet_kelvoThrowShape_proxy, 4, "VelbinPibbet::kelvoThrowShape"},
        {VelbinPibbet_kelvoSetSpeed_proxy, 0, "VelbinPibbet::kelvoSetSpeed"},
        {VelbinPibbet_kelvoStopPibbetForever_proxy, 0, "VelbinPibbet::kelvoStopPibbetForever"},
        {VelbinPibbet_kelvoPopOffRandShapes_proxy, 4, "VelbinPibbet::kelvoPopOffRandShapes"},
        {VelbinPibbet_kelvoIsPibbetAlive_proxy, 4, "VelbinPibbet::kelvoIsPibbetAlive"},
        {VelbinPibbetSpawn_kelvoAreShapesAvailable_proxy, 4, "VelbinPibbetSpawn::kelvoAreShapesAvailable"},
        {VelbinPibbetSpawn_kelvoGetClosestSlot_proxy, 4, "VelbinPibbetSpawn::kelvoGetClosestSlot"},
        {VelbinPibbetSpawn_kelvoSpawnPibbet_proxy, 4, "VelbinPibbetSpawn::kelvoSpawnPibbet"},
        {VelbinPibbetSpawn_kelvoSpawnPibbetWithoutAttack_proxy, 4, "VelbinPibbetSpawn::kelvoSpawnPibbetWithoutAttack"},
    };
    ASSERT_NE(spawnLevel({{"mPibbetWaypoint[0]", "Way1"}}), nullptr);
    for (const auto& c : cases) {
        // The first word carries a marker that must survive a refused call. Where the receiver
        // sits at byte 0 the marker is overwritten by the null, which is why it is checked only
        // for natives with a result.
        uint32_t block[8] = {0x5A5A5A5Au, 0, 0, 0, 0, 0, 0, 0};
        block[c.receiver / 4] = 0;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(block);
        EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                     (std::string(c.message) + " - called on NULL object").c_str());
        if (c.receiver == 4) {
            EXPECT_EQ(block[0], 0x5A5A5A5Au) << c.message << ": no result written";
        }
    }
    // The exception code is global, and TheNativesReachTheirCreatureAndSpawnPoint expects to find
    // it 0.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    EXPECT_TRUE(creatures().empty()) << "nothing spawned";
}

TEST_F(PibbetSpawnTest, TheNativesReachTheirCreatureAndSpawnPoint) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}, {"mRadialSlotPos[0]", "1"}});
    ASSERT_NE(spawn, nullptr);
    // Offsets are in bytes: the result at 0, the spawn point at 4, the speed at 8, the animation's
    // name at 12 (block + 3) and the pause at 16.
    uint32_t block[8] = {};
    kelvoSetPointerSized(block, 4, spawn, 4);
    kelvoSetFloat(block, 8, kSpawnWalkSpeed);
    kelvoStringConstruct(block + 3);
    kelvoStringSetText(block + 3, kTowerLoopAnimation);
    kelvoSetFloat(block, 16, 0.0f);
    VelbinPibbetSpawn_kelvoSpawnPibbet_proxy(block);
    // The string was constructed here, so it is released here, once the call has finished with it.
    kelvoStringRelease(block + 3);
    ASSERT_EQ(creatures().size(), 1u);
    VelbinPibbet* creature = creatures()[0];
    // Read back the way a native reads an object argument, which is what a script passing the
    // creature on would depend on.
    EXPECT_EQ(kelvoArgObject(block, 0, 4), creature) << "the new creature, handed to scripts";

    uint32_t slot[3] = {};
    kelvoSetPointerSized(slot, 4, spawn, 4);
    kelvoSetInt(slot, 8, 1);
    VelbinPibbetSpawn_kelvoGetClosestSlot_proxy(slot);
    EXPECT_EQ(int32_t(slot[0]), ConvertToPS(RadialPos(1), platform(1)).val());

    // These natives return nothing, so the creature is at byte 0 and the argument at 4. The block
    // is used again below with only the argument changed.
    uint32_t self[2] = {};
    kelvoSetPointerSized(self, 0, creature, 4);
    kelvoSetFloat(self, 4, 2.5f);
    VelbinPibbet_kelvoSetSpeed_proxy(self);
    EXPECT_FLOAT_EQ(creature->mSpeed, 2.5f);
    kelvoSetFloat(self, 4, 0.75f);
    VelbinPibbet_kelvoStopPibbet_proxy(self);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused);
    EXPECT_FLOAT_EQ(creature->mPauseTime, 0.75f);

    uint32_t alive[2] = {};
    kelvoSetPointerSized(alive, 4, creature, 4);
    VelbinPibbet_kelvoIsPibbetAlive_proxy(alive);
    EXPECT_EQ(alive[0], 1u);
    // A creature knocked off its platform counts as dead to scripts while its object still exists,
    // so it can still be killed through the same block.
    creature->setAsKnockedOffPlatform();
    VelbinPibbet_kelvoIsPibbetAlive_proxy(alive);
    EXPECT_EQ(alive[0], 0u);
    VelbinPibbet_kelvoKillPibbet_proxy(self);
    // Killing sets the age and deletes nothing at once, so the creature can still be read here.
    EXPECT_FLOAT_EQ(creature->mAge, VelbinPibbet::kLifespan);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

} // namespace

namespace {

TEST_F(PibbetSpawnTest, APauseAtSpawnHoldsTheNewCreatureAndRandomStealingTakesAsManyAsDrawn) {
    VelbinPibbetSpawn* spawn = spawnLevel({{"mPibbetWaypoint[0]", "Way1"}});
    ASSERT_NE(spawn, nullptr);
    VelbinPibbet* held = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 1.0f);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mWalkState, VelbinPibbet::eWalkPaused);
    // 29 frames are 0.97 seconds of the one-second pause. Three more end it and leave time for a
    // step or two, enough to pass 0.1 ft.
    frames(29);
    EXPECT_NEAR((held->pos - spawn->pos).length(), 0.0f, 1e-3f) << "held where it stands";
    frames(3);
    EXPECT_GT((held->pos - spawn->pos).length(), 0.1f) << "then it walks";

    // Four stacks of two give four shapes to steal in all, one from each slot.
    for (int slot = 0; slot < 4; ++slot) {
        landedStack(1, slot, slot, 2);
    }
    VelbinPibbet* thief = spawn->spawnPibbet(kSpawnWalkSpeed, kTowerLoopAnimation, 0.0f);
    ASSERT_NE(thief, nullptr);
    // Minimum and maximum are both 3, so the seed can't change the number taken. It is set so that
    // the draws can be counted: one step of the generator, with none spent on choosing slots.
    gRandomNumber = 4321;
    EXPECT_TRUE(thief->popOffRandShapes(0.5f, kTowerIdleAnimation, 0.0f, 1.0f, 3, 3));
    EXPECT_EQ(thief->mCarried.countActive(), 3) << "one, then two more";
    EXPECT_EQ(gRandomNumber, (4321u * 1103515245u + 12345u) & 0x7FFFFFFFu) << "one draw for the number";
    EXPECT_EQ(thief->mWalkState, VelbinPibbet::eWalkPaused);
    // Three of the four shapes are gone, so asking for two gets one. Taking fewer than drawn still
    // counts as success; the call fails only when nothing can be taken, as the next one shows.
    EXPECT_TRUE(thief->popOffRandShapes(0.5f, kTowerIdleAnimation, 0.0f, 1.0f, 2, 2));
    EXPECT_EQ(thief->mCarried.countActive(), 4) << "only one slot had a shape to give";
    EXPECT_FALSE(thief->popOffRandShapes(0.5f, kTowerIdleAnimation, 0.0f, 1.0f, 1, 1)) << "none left";
}

} // namespace
