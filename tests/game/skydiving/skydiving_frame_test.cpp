// The sky-diving frame update on set-up courses: play starting, pausing, the course moving with
// its camera, steering round the ring, creatures sent out once per ring, the end states, the
// teleporters and the boss's end; and the rules it runs: shapes collected and missed with the
// streak and combo levels, boosters, ring creatures, bombs.
#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/game_view.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Ring = VelbinSkyRing;
using Sound = SkydivingGameTypeAsset::Sound::EName;
// Drives a sky-diving game type one frame at a time over straight courses and checks what each
// frame changes. SkydivingFrameTest::start places the rings and the game type, sets it up and runs
// the frame that begins play. Tests then write the ring index and distance of the course, a static
// shared by all players, to put the fall just short of an event, and call process with a chosen
// step. At the fall speed of 16 a step of 0.1 s covers 1.6 ft of a 10 ft segment, and many
// expected numbers follow from that. Tests that build several courses delete all actors and clear
// mRings between rounds.
constexpr float kSkyFrame = 1.0f / 30.0f;

// Ring i lies at the end of segment i, so the distance along the course is 10 × index + mDistance:
// index 1 with mDistance 4 is 14, and ring 1 itself is at 20.
class SkydivingFrameTest : public SkydivingTest {
  protected:
    // Rings straight down at y = 10 × count .. 10 (each segment 10 ft), `prepare` called on each
    // (top first) before the game type is set up from the sky assets and play has started.
    GameType* start(int rings, const std::function<void(int, Ring&)>& prepare = {}) {
        // Has to come before the game type's set-up, which uses these assets. In later rounds of a
        // looping test it only mounts the same disc again.
        mountSkyAssets();
        for (int i = rings; i >= 1; --i) {
            Ring* ring = placeRing(CVector(0.0f, 10.0f * float(i), 0.0f));
            // The pointers stay in placing order, top ring first. They dangle once the actors are
            // deleted, which is why looping tests clear the list.
            mRings.push_back(ring);
            if (prepare) {
                // The index counts from the top: with three rings, i = 3 gives index 0 (y = 30)
                // and i = 1 gives index 2 (y = 10).
                prepare(rings - i, *ring);
            }
        }
        GameType* type = placeGameType();
        setUpActor(type);
        type->process(kSkyFrame); // play starts
        EXPECT_EQ(type->getState(), GameType::eInGame);
        course().mSpeed = type->mVelbinFallSpeed; // the set-up's last reset left the fall at rest
        return type;
    }
    static MovementAlongCorePathAspect& course() { return VelbinSkydiver::mMovementAlongCorePathAspect; }
    // The first player's stick of the extension at this angle (degrees), or at rest.
    static void stick(float degrees, bool atRest = false) {
        gController[0].mType = 6;
        // The two axes hold the unit vector of the angle: 91 degrees gives about -0.017 and 1.0.
        // At rest both are 0, which no angle can produce.
        gController[0].mAxis[11] = atRest ? 0.0f : std::cos(degrees * 0.0174532925f);
        gController[0].mAxis[12] = atRest ? 0.0f : std::sin(degrees * 0.0174532925f);
    }

    std::vector<Ring*> mRings;
};

TEST_F(SkydivingFrameTest, TheCourseMovesAndTheCameraFollowsBehindThePlayers) {
    GameType* type = start(3);
    const float before = course().calculateDistanceAlongCorePath(type);
    // Copied by value, because the next frame overwrites mViewPos.
    const CVector view = type->mViewPos;
    type->process(0.1f);
    EXPECT_NEAR(course().calculateDistanceAlongCorePath(type), before + 1.6f, 1e-4f) << "at the fall speed of 16";
    EXPECT_GT(type->mViewPos.y, view.y) << "from below the first ring up toward the players";
}

TEST_F(SkydivingFrameTest, PausingFreezesTheCourse) {
    GameType* type = start(3);
    type->process(0.1f);
    const float distance = course().mDistance;
    const float played = type->mPlayTime;
    type->mGameplayPaused = true;
    type->process(0.1f);
    // Compared exactly: a paused frame must not move the fall at all, not merely move it very
    // little.
    EXPECT_EQ(course().mDistance, distance);
    // The top byte is the fade's opacity, so this value means a fully clear screen.
    EXPECT_EQ(gGame->getFadeColor(), 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(type->mPlayTime, played + 0.1f) << "the play time goes on";
    type->mGameplayPaused = false;
    type->process(0.1f);
    EXPECT_GT(course().mDistance, distance);
}

TEST_F(SkydivingFrameTest, TheDebugFlagsWinAndLoseForTheFirstPlayer) {
    GameType* type = start(3);
    for (EDebugFlag flag : {eDebugFlagInstaWin, eDebugFlagInstaLose}) {
        // Each round has its own recorder, so the second flag's counts do not include the event
        // sent for the first.
        CEventRecorder events;
        gGame->toggleDebugFlag(flag);
        // A single step of 4.1 s takes the flag past its holding time at once, so the next game
        // frame sees it set.
        gGame->updateDebugMenu(4.1f); // the flag is held for 4 s before it is set
        type->process(kSkyFrame);
        gGame->updateDebugMenu(kSkyFrame); // and cleared the frame after
        const int expected = flag == eDebugFlagInstaWin ? eVelbinEventInstaWin : eVelbinEventInstaLose;
        EXPECT_EQ(events.count(expected), 1) << flag;
        // The opposite event must stay at zero, which would catch the two flags being swapped.
        EXPECT_EQ(events.count(flag == eDebugFlagInstaWin ? eVelbinEventInstaLose : eVelbinEventInstaWin), 0);
    }
}

TEST_F(SkydivingFrameTest, TheCameraEffectFollowsTheViewEvenWhilePaused) {
    CGameView view;
    CGameView* saved = gGameViewList[0];
    // The global list now points at a local view, so the saved pointer must be put back before the
    // test returns. The checks here are EXPECTs, which let the function run on to that line after
    // a failure.
    gGameViewList[0] = &view;
    GameType* type = start(3);
    CActor* effect = placeActor("VelbinCineCam", "CameraEmitter");
    type->mPlayerCameraEffect = CEntityHandle<CActor>(effect);
    type->mGameplayPaused = true;
    // The view is moved after pausing, so the effect can match it only if the paused frame itself
    // updates the effect.
    view.mPos = CVector(1.0f, 2.0f, 3.0f);
    view.mOrient = CEulerAngles(0.0f, 1.0f, 0.0f);
    type->process(kSkyFrame);
    EXPECT_EQ(effect->pos, view.mPos);
    EXPECT_NEAR(effect->bodyMatrix.m2, GenMatrix(view.mOrient).m2, 1e-6f);
    gGameViewList[0] = saved;
}

TEST_F(SkydivingFrameTest, AStickAtRestKeepsTheAngleAndATurnWrapsRoundTheRing) {
    GameType* type = start(3);
    VelbinSkydiver& player = type->mSkydivers[0];
    player.getSkydivingAspect().mAngle = 40.0f;
    stick(0.0f, true);
    type->process(kSkyFrame);
    EXPECT_EQ(player.getSkydivingAspect().mAngle, 40.0f);

    // Desired 179 (a stick at 91 degrees) taken the short way from -180 is -181; half way there
    // is -180.5, which wraps to 179.5.
    player.getSkydivingAspect().mAngle = -180.0f;
    // Makes sure the animation really changes: without this, the check for eAnimIdle2 below could
    // pass on a player that was already leaning.
    ASSERT_TRUE(player.isPlaying(VelbinSkydiver::eAnimIdle1));
    stick(91.0f);
    // About 0.143 s, the step that covers half of the remaining turn: the target is 1 degree away,
    // so the angle moves by 0.5.
    type->process(0.5f / 3.5f);
    EXPECT_NEAR(player.getSkydivingAspect().mAngle, 179.5f, 1e-3f);
    EXPECT_TRUE(player.isPlaying(VelbinSkydiver::eAnimIdle2)) << "leaning into a turn away from the top";
}

TEST_F(SkydivingFrameTest, JetPackCreaturesComeOnlyOnTheFirstFrameOnARing) {
    GameType* type = start(3, [](int index, Ring& ring) {
        if (index == 0) {
            // The text lists clock hours separated by spaces, so "3 9" asks for two creatures.
            std::strcpy(ring.mRocketPibbetPositions, "3 9");
            std::strcpy(ring.mPibbetSkydiverPositions, "6");
        }
    });
    // The frame inside start only began play; this is the first one played on ring 0, and it sends
    // the creatures out.
    type->process(kSkyFrame);
    ASSERT_EQ(type->mPibbetRocketeers.mCount, 2);
    // An hour is 30 degrees, so 3 o'clock gives 90 + 180 = 270. One frame at 50 degrees per second
    // adds about 1.67, making roughly 271.67.
    EXPECT_FLOAT_EQ(type->mPibbetRocketeers[0]->getFlyingAspect().mAngle, 3.0f * 30.0f + 180.0f + 50.0f * kSkyFrame)
        << "3 o'clock, turned by its first frame";
    EXPECT_EQ(type->mPibbetSkydivers.mCount, 1);
    type->process(kSkyFrame);
    // Still on ring 0, so a count of 4 here would mean that the ring's list had been read a second
    // time.
    EXPECT_EQ(type->mPibbetRocketeers.mCount, 2) << "not again on the same ring";
    EXPECT_EQ(type->mPibbetSkydivers.mCount, 1);
}

TEST_F(SkydivingFrameTest, ANewLevelSendsOutItsFirstRingsCreaturesAfterOneThatEndedMidRing) {
    auto rockets = [](int index, Ring& ring) {
        if (index == 0) {
            std::strcpy(ring.mRocketPibbetPositions, "3");
        }
    };
    GameType* first = start(2, rockets);
    first->process(kSkyFrame);
    ASSERT_EQ(first->mPibbetRocketeers.mCount, 1);
    // Ends the first level in the middle of ring 0, after its creatures were sent out. The flags
    // recording that are static members of the game type and survive the deletion.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    mRings.clear();
    GameType* second = start(2, rockets);
    second->process(kSkyFrame);
    // Fails if the second game type still sees the first one's "already checked" flag, since its
    // own ring 0 would then send nothing.
    EXPECT_EQ(second->mPibbetRocketeers.mCount, 1);
}

TEST_F(SkydivingFrameTest, LeavingTheLastRingCompletesTheCourseUnlessEveryoneIsOut) {
    for (bool allOut : {false, true}) {
        GameType* type = start(2);
        course().mCurrentSkyRingIndex = 1;
        // The fall is at 19.9 of a 20 ft course, so the next 1.6 ft carry it past the last ring.
        course().mDistance = 9.9f;
        if (allOut) {
            type->mSkydivers[0].setState(VelbinSkydiver::eOut);
        }
        type->process(0.1f);
        EXPECT_EQ(type->getState(), allOut ? GameType::eAllPlayersOut : GameType::eCourseCompleted) << allOut;
        // The end state is reached in the frame before; the results overlay is looked for after
        // one more frame in that state.
        type->process(0.1f);
        ASSERT_NE(requestedOverlay(), nullptr);
        EXPECT_EQ(requestedOverlay()->mType, eScrSkydivingResults);
        // The parameter is the game type's address cut down to unsigned, so the expected value is
        // cut the same way.
        EXPECT_EQ(requestedOverlay()->mParam, unsigned(reinterpret_cast<uintptr_t>(type)));
        // The next round places a new course in the same actor list, so nothing of this one may
        // remain there.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mRings.clear();
    }
}

TEST_F(SkydivingFrameTest, ATeleporterJumpsOnceItIsBehindAndFadesFromWhite) {
    GameType* type = start(4, [](int index, Ring& ring) {
        if (index == 1) {
            ring.mIsTeleporter = true;
            ring.mSkyRingIndexToTeleportTo = 3;
        }
    });
    course().mCurrentSkyRingIndex = 1;
    // 9.5 + 1.6 = 11.1 passes the teleporter at the end of this 10 ft segment, which makes it the
    // previous ring.
    course().mDistance = 9.5f;
    type->process(0.1f);
    EXPECT_EQ(course().getCurrentSkyRingIndex(), 3) << "the teleporter became the previous ring";
    // The 1.1 ft by which the fall overshot the teleporter is not carried over; the target segment
    // starts from its beginning.
    EXPECT_EQ(course().mDistance, 0.0f);
    EXPECT_EQ(gGame->getFadeFrom(), 0xFFFFFFFFu);
    EXPECT_EQ(gGame->getFadeTarget(), 0x00FFFFFFu);
    // At a speed of 16 the 10 ft segment takes 0.625 s, and the fade lasts just as long.
    EXPECT_NEAR(gGame->getFadeDuration(), 10.0f / course().mSpeed, 1e-4f) << "the target segment's travel time";
}

// A teleport with the fall at rest has no travel time to fade over: the screen clears at once
// rather than staying white for ever.
TEST_F(SkydivingFrameTest, ATeleportAtRestClearsTheScreenAtOnce) {
    GameType* type = start(4, [](int index, Ring& ring) {
        if (index == 1) {
            ring.mIsTeleporter = true;
            ring.mSkyRingIndexToTeleportTo = 3;
        }
    });
    // A fall at rest cannot cross the teleporter by itself, so the test starts it on the segment
    // after.
    course().mCurrentSkyRingIndex = 2; // just past the teleporter
    course().mDistance = 1.0f;
    type->mVelbinFallSpeed = 0.0f; // the fall eases toward it
    // Both the current speed and the one it eases toward have to be zero; otherwise the frame
    // would pick up some speed and the fade would have a length.
    course().mSpeed = 0.0f;
    type->process(0.1f);
    ASSERT_EQ(course().getCurrentSkyRingIndex(), 3);
    EXPECT_EQ(gGame->getFadeColor(), 0x00FFFFFFu);
    // Dividing the segment's 10 ft by a speed of zero would give an infinite duration.
    EXPECT_TRUE(std::isfinite(gGame->getFadeDuration()));
}

TEST_F(SkydivingFrameTest, ATeleporterToNoRingIsIgnoredWithADebugLine) {
    GameType* type = start(3, [](int index, Ring& ring) {
        if (index == 1) {
            ring.mIsTeleporter = true;
            ring.mSkyRingIndexToTeleportTo = 7;
        }
    });
    course().mCurrentSkyRingIndex = 1;
    course().mDistance = 9.5f;
    // Made before the frame so that the line written during it is captured.
    CReportCapture report;
    type->process(0.1f);
    // The fall goes on to the next ring as if ring 1 were an ordinary one: 9.5 + 1.6 passes the
    // end of segment 1 and lands on index 2.
    EXPECT_EQ(course().getCurrentSkyRingIndex(), 2);
    EXPECT_NE(report.text().find("leads to ring 7 of 3"), std::string::npos) << report.text();
}

TEST_F(SkydivingFrameTest, TheCourseEndsFourSecondsAfterTheBossIsDefeated) {
    // Placed before start, because the game type picks up its boss during its own set-up.
    auto* boss = static_cast<VelbinSkyBossBase*>(placeActor("VelbinSkyBossZeppelin", "VelbinSkyBossZeppelin0"));
    GameType* type = start(3, [](int index, Ring& ring) { ring.mFlyInBosses = index == 0; });
    ASSERT_EQ(type->mBoss, boss);
    type->process(kSkyFrame);
    EXPECT_EQ(boss->getState(), VelbinSkyBossBase::eFlyingIn) << "its ring calls it in";
    boss->setState(VelbinSkyBossBase::eDefeated);
    // Written after setState, so the tested time stands whatever the state change does to the
    // timer.
    boss->mTimeInState = 4.0f;
    type->process(kSkyFrame);
    EXPECT_EQ(type->getState(), GameType::eInGame) << "4.0 s is not more than 4.0 s";
    boss->mTimeInState = 4.01f;
    type->process(kSkyFrame);
    EXPECT_EQ(type->getState(), GameType::eCourseCompleted) << "even with rings left";
}

TEST_F(SkydivingTest, WithoutRingsTheFrameSkipsTheCourse) {
    mountSkyAssets();
    GameType* type = placeGameType();
    String error;
    CStrList warnings;
    // Unlike setUpActor this ignores the result, so the test holds whether or not set-up accepts a
    // course without rings.
    type->setupGracefully(error, warnings);
    for (int i = 0; i < 5; ++i) {
        type->process(kSkyFrame);
    }
    EXPECT_EQ(type->getState(), GameType::eInGame);
    EXPECT_EQ(type->mNearbySkyRings.mCount, 0);
}

// Ring 1 (the second) carries two shapes in chain 0: at its end (course distance 20) and half
// way along it (15), both at the player's angle unless moved.
class SkydivingShapesTest : public SkydivingFrameTest {
  protected:
    // Shape 0 is at 20 and shape 1 at 15, so a fall starting at 14 meets shape 1 first. The angles
    // are overwritten after set-up, which is what creates the shapes.
    GameType* startWithShapes() {
        GameType* type = start(3, [](int index, Ring& ring) {
            if (index == 1) {
                ring.mShapeChainInitialNumShapes = 2;
            }
        });
        for (int j = 0; j < shapes(type).mCount; ++j) {
            shapes(type)[j].mAngle = 0.0f;
        }
        course().mCurrentSkyRingIndex = 1;
        course().mDistance = 4.0f;
        return type;
    }
    static Array<Ring::Shape>& shapes(GameType* type) { return type->getSkyRing(1)->mShapeChains[0].mObjects; }
};

TEST_F(SkydivingShapesTest, PassingAShapeAtTheAngleCollectsItAndTheMilestoneSoundsOnce) {
    GameType* type = startWithShapes();
    CSkySoundSlots sounds(
        {Sound::SkydivePickupShape, Sound::SkyComboMilestone1Achieved, Sound::SkyComboMilestone2Achieved});
    // The next shape makes the streak 10, the first milestone.
    VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 9;
    VelbinSkydiver& player = type->mSkydivers[0];
    type->process(0.1f); // 14 -> 15.6: the shape at 15
    EXPECT_FALSE(shapes(type)[1].mIsPresent);
    EXPECT_TRUE(shapes(type)[0].mIsPresent);
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow, 10u);
    // The combo level rises only after the score is added, so this shape still earns the plain 10
    // points.
    EXPECT_EQ(player.mScoring.mScore, 10) << "the multiplier of the frame before";
    EXPECT_EQ(player.mScoring.mComboLevel, 1) << "from the end of this frame";
    EXPECT_EQ(player.mStatistics.mNumberOfShapesCollected, 1);
    EXPECT_EQ(int(player.mShapeCounts[shapes(type)[1].mShapeType]), 1);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkyComboMilestone1Achieved), 1);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePickupShape), 1);
    // Four more frames take the fall from 15.6 to 22.0, passing the shape at 20 in the third (18.8
    // to 20.4).
    for (int i = 0; i < 4; ++i) {
        type->process(0.1f); // on past 20
    }
    EXPECT_FALSE(shapes(type)[0].mIsPresent);
    // At combo level 1 a shape counts double: 10 + 10 × 2 = 30.
    EXPECT_EQ(player.mScoring.mScore, 30) << "the second at combo level 1";
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkyComboMilestone1Achieved), 1) << "11 is no milestone";
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, 0) << "collected shapes are not missed";

    // One more shape makes 25, the second milestone. Shape 0 is put back so that it can be
    // collected again.
    VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 24;
    shapes(type)[0].mIsPresent = true;
    course().mCurrentSkyRingIndex = 1;
    // From 19 the frame falls to 20.6, past the shape at 20.
    course().mDistance = 9.0f;
    type->process(0.1f);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkyComboMilestone2Achieved), 1);
    EXPECT_EQ(player.mScoring.mComboLevel, 2);
}

// The last ring's first shape sits at the very end of the course. The frame that falls past the
// end leaves the fall on the last ring with that ring's length taken off, so it neither collects
// nor misses the shape there; only a frame before the end can reach it, through the proximity
// test (the fall half a player's height short of it).
TEST_F(SkydivingFrameTest, TheShapeAtTheCourseEndIsReachedOnlyBeforeTheFallPassesIt) {
    for (bool reachedBefore : {false, true}) {
        SCOPED_TRACE(reachedBefore ? "reached before the end" : "passed in the last frame");
        GameType* type = start(3, [](int index, Ring& ring) {
            if (index == 2) {
                ring.mShapeChainInitialNumShapes = 2;
            }
        });
        Array<Ring::Shape>& last = type->getSkyRing(2)->mShapeChains[0].mObjects;
        ASSERT_EQ(last.mCount, 2);
        for (int j = 0; j < last.mCount; ++j) {
            last[j].mAngle = 0.0f;
        }
        last[1].mIsPresent = false;                                      // the one half way along is not at stake
        // Made after start because binding the model needs the mounted disc. It is released at the
        // end of each round.
        CSkyModelSlot star(SkydivingGameTypeAsset::Model::SkyShapeStar); // s: 2 ft
        VelbinSkydiver& player = type->mSkydivers[0];
        const float h = GetHeight(player.mModel.getGoodBoundingBox());
        ASSERT_GT(h, 0.0f);
        // Keeps the starting distance computed below positive, so that the fall begins on the last
        // segment.
        ASSERT_LT(h * 0.5f + 1.6f, 10.0f);
        course().mCurrentSkyRingIndex = 2;
        // The shape is at 30; each frame falls 1.6 ft.
        course().mDistance = reachedBefore ? 10.0f - 1.6f - h * 0.5f : 9.0f;
        type->process(0.1f);
        if (reachedBefore) {
            EXPECT_EQ(type->getState(), GameType::eInGame);
            EXPECT_FALSE(last[0].mIsPresent);
            EXPECT_EQ(player.mStatistics.mNumberOfShapesCollected, 1);
        } else {
            EXPECT_EQ(type->getState(), GameType::eCourseCompleted);
            EXPECT_EQ(course().getCurrentSkyRingIndex(), 2);
            EXPECT_NEAR(course().mDistance, 0.6f, 1e-4f) << "the ring's length taken off";
            // With 10 ft taken off, the fall stands at 20.6 on the course, far from the shape at
            // 30.
            EXPECT_TRUE(last[0].mIsPresent) << "the fall, taken back, is short of the shape";
            EXPECT_EQ(player.mStatistics.mNumberOfShapesCollected, 0);
        }
        EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, 0);
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mRings.clear();
    }
}

TEST_F(SkydivingShapesTest, AShapeOutOfReachIsMissedAndTheStreakEnds) {
    GameType* type = startWithShapes();
    shapes(type)[1].mAngle = 72.0f; // exactly 72 degrees away is out of reach
    // The streak, its record and the combo level are set to agree with each other, so the miss has
    // something to end.
    VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 12;
    VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow = 12;
    type->mSkydivers[0].mScoring.mComboLevel = 1;
    // The fall is only 0.6 ft past the shape at 15, so the shape is neither collected nor missed
    // yet.
    type->process(0.1f); // 14 -> 15.6: passed, not yet a player's half height behind
    EXPECT_TRUE(shapes(type)[1].mIsPresent);
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, 0);
    // Now 2.2 ft past, which is more than half the player's height, so the shape counts as missed.
    type->process(0.1f); // -> 17.2
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesMissed, 1);
    EXPECT_EQ(VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow, 0u);
    // The record keeps the 12 even though the running streak goes back to 0.
    EXPECT_EQ(VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow, 12u);
    EXPECT_EQ(type->mSkydivers[0].mScoring.mComboLevel, 0);
    EXPECT_LT(VelbinSkydiver::Statistics::mTimeSinceMissedLastShape, 0.2f);
}

TEST_F(SkydivingFrameTest, EveryPlayerOnABoosterPushesTheFall) {
    for (int players : {1, 2}) {
        // Called before start, since the game type takes its players when it is constructed.
        setPlayers(players == 1 ? std::vector<int>{0} : std::vector<int>{0, 1});
        GameType* type = start(3);
        for (Ring* ring : mRings) {
            std::strcpy(ring->mSkyBoosterPositions, "12");
            // start sets up only the game type. A ring builds its boosters from the text in its
            // own set-up, so that is run here once the text is written.
            setUpActor(ring);
        }
        ASSERT_EQ(type->getSkyRing(0)->mSkyBoosters.mCount, 1);
        course().mCurrentSkyRingIndex = 0;
        course().mDistance = 9.5f; // half a foot above ring 0
        course().mSpeed = type->mVelbinFallSpeed;
        // Read before the frame as the base for the turn checked below.
        const float heading = type->getSkyRing(0)->mSkyBoosters[0].mOrientation.heading;
        type->process(0.01f);
        // Each player on the booster adds one whole fall speed: 16 becomes 32 with one player and
        // 48 with two.
        EXPECT_FLOAT_EQ(course().mSpeed, type->mVelbinFallSpeed * float(1 + players)) << players;
        // One player turns the booster by 90 × 0.01 = 0.9 degrees, two by 1.8.
        EXPECT_FLOAT_EQ(type->getSkyRing(0)->mSkyBoosters[0].mOrientation.heading,
                        heading + 90.0f * 0.01f * float(players))
            << "turned once per player";
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mRings.clear();
    }
}

TEST_F(SkydivingFrameTest, AShotRingCreatureIsKnockedOffAndTheShotFliesOn) {
    CSkySoundSlots sounds({Sound::SkydivePibbetKilled});
    GameType* type = start(3, [](int index, Ring& ring) {
        if (index == 1) {
            std::strcpy(ring.mStaticPibbetPositions, "6");
        }
    });
    Ring& ring = *type->getSkyRing(1);
    ASSERT_EQ(ring.mSkyRingPibbets.mCount, 1);
    type->mSkydivers[0].setState(VelbinSkydiver::eOut); // out of the creature's way
    course().mCurrentSkyRingIndex = 1;
    course().mDistance = 2.0f;
    GameType::BulletShape& shot = type->mBulletShapes.add();
    // The shot starts at the creature's own position and the step below is only 0.001 s, so the
    // hit does not depend on any flight.
    shot = GameType::BulletShape{0, ring.mSkyRingPibbets[0].getPosition(), CVector(0, 0, 0), kMatrixIdentity, 0};
    type->mViewPos = ring.pos;
    type->process(0.001f);
    EXPECT_FALSE(ring.mSkyRingPibbets[0].isAlive());
    EXPECT_EQ(type->mBulletShapes.mCount, 1) << "the shot is not used up";
    // The kill is credited although the player is already out.
    EXPECT_EQ(type->mSkydivers[0].mStatistics.getNumberOfPibbetsKilled(), 1);
    EXPECT_EQ(CSkySoundSlots::started(Sound::SkydivePibbetKilled), 1);
}

TEST_F(SkydivingFrameTest, ABombBehindTheCameraGoesWithoutHurtingAndOneAtThePlayerHurts) {
    GameType* type = start(3);
    // A short frame first, so that the view position and direction read below belong to the
    // current fall.
    type->process(0.01f);
    VelbinSkydiver& player = type->mSkydivers[0];
    const int health = player.getHealth();
    // The view looks along its z axis, so subtracting 5 ft of it gives a point behind the camera.
    const CVector behind = type->mViewPos - GetZAxis(GenMatrix(type->mViewOrient)) * 5.0f;
    Bomb& back = type->mBombs.add();
    // init runs before the position is written, so that the position chosen by the test is the one
    // that stands.
    back.init(*type);
    back.mFlight.mPosition = behind;
    type->process(0.001f);
    EXPECT_EQ(type->mBombs.mCount, 0);
    EXPECT_EQ(player.getHealth(), health);

    Bomb& front = type->mBombs.add();
    front.init(*type);
    front.mFlight.mPosition = player.getCurrentMovementAspect().getWorldSpacePosition();
    type->process(0.001f);
    EXPECT_EQ(player.getHealth(), health - 1);
}

// A bomb gone off hurts every player in its box, falling or tumbling away; an armed bomb only
// one still falling.
TEST_F(SkydivingFrameTest, AGoneOffBombHurtsEveryPlayerItCatchesAndAnArmedOneOnlyThoseFalling) {
    const struct {
        int bombState;
        bool knockedOff;
        // Each round starts at health 3, so 2 means hurt and 3 means spared. Only an armed bomb
        // against a player already knocked off spares him.
        int health;
    } cases[] = {{1, false, 2}, {1, true, 2}, {0, false, 2}, {0, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bombState == 1 ? "gone off, " : "armed, ") +
                     (c.knockedOff ? "knocked off" : "falling"));
        GameType* type = start(3);
        type->process(0.01f);
        VelbinSkydiver& player = type->mSkydivers[0];
        player.mHealth = 3;
        if (c.knockedOff) {
            // Tumbling at rest in front of the camera, where the bomb stays in play.
            player.setState(VelbinSkydiver::eKnockedOff);
            player.mFreeFlight.resetVars();
            // Adding 3 ft along the view axis puts the player, and the bomb placed on him, in
            // front of the camera; behind it the bomb would be removed.
            player.mFreeFlight.mPosition = type->mViewPos + GetZAxis(GenMatrix(type->mViewOrient)) * 3.0f;
        }
        player.mSecondsSinceDamaged = 10.0f; // past the last hit's grace
        Bomb& bomb = type->mBombs.add();
        bomb.init(*type); // no flak named: an armed bomb stays armed
        bomb.mFlight.mPosition = player.getCurrentMovementAspect().getWorldSpacePosition();
        // Set after init, so the state under test is the one the frame sees.
        bomb.mState = c.bombState;
        type->process(0.001f);
        ASSERT_EQ(type->mBombs.mCount, 1) << "in front of the camera";
        EXPECT_EQ(player.getHealth(), c.health);
        // The hit costs health but leaves the player's state as it was.
        EXPECT_EQ(player.getState(), c.knockedOff ? VelbinSkydiver::eKnockedOff : VelbinSkydiver::eSkydiving);
        type->mBombs.n(0);
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mRings.clear();
    }
}

// Every formation's Pibbets in formation hurt a player they touch, one that has not flown in as
// much as one circling.
TEST_F(SkydivingFrameTest, AFormationsPibbetsHurtAPlayerTheyTouchWhetherOrNotItHasFlownIn) {
    for (PibbetFormation::EState state : {PibbetFormation::eInactive, PibbetFormation::eCircling}) {
        SCOPED_TRACE(int(state));
        GameType* type = start(3, [](int index, Ring& ring) { ring.mFlysInPibbetFormation = index == 1; });
        ASSERT_EQ(type->mPibbetFormations.mCount, 1);
        PibbetFormation& formation = type->mPibbetFormations[0];
        ASSERT_GE(formation.mPibbets.mCount, 1);
        // Forces the state directly, so that neither case depends on the fall reaching ring 1,
        // which calls the formation in.
        formation.mState = state;
        VelbinSkydiver& player = type->mSkydivers[0];
        const int health = player.getHealth();
        formation.mPibbets[0].mPosition = player.getCurrentMovementAspect().getWorldSpacePosition();
        const float along = type->calculateDistanceAlongCorePath(0, 0.0f);
        // Runs the hazard step alone, not a whole frame, so the Pibbet stays where it was put.
        // Passing the same distance as start and end means that the fall passes nothing along the
        // course.
        type->updatePlayerHazardsAndPickups(0.01f, along, along);
        EXPECT_EQ(player.getHealth(), health - 1);
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        mRings.clear();
    }
}

} // namespace
