// The sky-diving game type: the course built from the level's rings (order, core path, view,
// chains, obstacles, doors, ring creatures), the finishing step, states with their entry actions
// and result times, the fire events and the shapes they fire, the boss found (the level sets it
// up) and forgotten when it goes, and the seven script natives.
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/cine_cam.h"
#include "game/audio/music_names.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_flying_enemy.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using GameType = VelbinSkydivingGameType;
using Ring = VelbinSkyRing;

// The helpers the tests share. Rings are placed as actors first and joined into a course by
// rebuild, so a test that moves, deletes or adds a ring has to rebuild before it reads course data
// again.
class SkydivingGameTypeTest : public SkydivingTest {
  protected:
    // Builds the course of the game type, asserting what the build answers.
    static bool rebuild(GameType* type) {
        // The error text and the warnings are dropped here. The returned bool is all a test
        // learns, so a call that ignores it would hide a failed build.
        String error;
        CStrList warnings;
        return type->rebuildSkyRingList(error, warnings);
    }
    // A course of rings straight down from y = 10 × count to y = 10.
    static std::vector<Ring*> column(int count) {
        // The highest ring goes in first, so rings[i] has the same index as the ring's place in
        // the built course: column(3) gives y = 30, 20, 10. Many tests below index both by the
        // same number.
        std::vector<Ring*> rings;
        for (int i = count; i >= 1; --i) {
            rings.push_back(placeRing(CVector(0.0f, 10.0f * float(i), 0.0f)));
        }
        return rings;
    }
};

// The script calls of the play-start event, by the word of the game type they were passed.
std::vector<uint32_t> theStartCalls;
// The block starts with the object the script function is called on, held as a 32-bit word. It is
// copied out byte by byte, since the block is an untyped pointer.
void recordStart(void* block) {
    uint32_t word;
    std::memcpy(&word, block, 4);
    theStartCalls.push_back(word);
}

// A screen of the game that can be paused.
class CTestGameScreen : public VelbinGameScreenBase {
  public:
    EVelbinScreenType getType() const override { return EVelbinScreenType(11); }
    void loadingTick() override {}
};

// A boss that counts its set-ups.
class CCountingAirplane : public VelbinSkyBossAirplane {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override {
        // Counted before the base class runs, so an attempt that fails in there still counts.
        ++setups;
        return VelbinSkyBossAirplane::setup(error, warnings);
    }
    // The registry makes the actor through this function, which is why the class can be placed by
    // its name once it is registered.
    static CEntity* create() { return new CCountingAirplane; }
    static CEntityClassType registryEntry;
    int setups = 0;
};
// The airplane's entry is passed as the parent, so a class check for VelbinSkyBossAirplane accepts
// this class too.
CEntityClassType CCountingAirplane::registryEntry("CCountingAirplane", CCountingAirplane::create, nullptr, 1,
                                                  &VelbinSkyBossAirplane::registryEntry, sizeof(CCountingAirplane));

// Worked through: top at y = 30 starts. Both side rings lie about 11.2 ft from it and low 20 ft,
// so besideA comes next. From there besideB is 10 ft away and low about 11.2, which leaves low for
// the end.
TEST_F(SkydivingGameTypeTest, TheHighestRingStartsTheCourseAndTheNearestComesNext) {
    GameType* type = placeGameType();
    Ring* low = placeRing(CVector(0, 10, 0));
    Ring* top = placeRing(CVector(0, 30, 0));
    Ring* besideA = placeRing(CVector(5, 20, 0)); // both 5 ft from the point below top's column
    Ring* besideB = placeRing(CVector(-5, 20, 0));
    ASSERT_TRUE(rebuild(type));
    ASSERT_EQ(type->getNumSkyRings(), 4);
    EXPECT_EQ(type->getSkyRing(0), top);
    EXPECT_EQ(type->getSkyRing(1), besideA) << "a tie goes to the ring found first";
    EXPECT_EQ(type->getSkyRing(2), besideB);
    EXPECT_EQ(type->getSkyRing(3), low);
    for (int i = 0; i < 4; ++i) {
        // The build also gives each ring its link back to the game type.
        EXPECT_EQ(type->getSkyRing(i)->mGameType, type);
    }

    // Two rings at the greatest height: the first found starts.
    deleteActor(besideA);
    // With both side rings gone, top and alsoTop share y = 30. Placing alsoTop after top is what
    // makes top the first found.
    deleteActor(besideB);
    Ring* alsoTop = placeRing(CVector(40, 30, 0));
    ASSERT_TRUE(rebuild(type));
    EXPECT_EQ(type->getSkyRing(0), top);
    EXPECT_EQ(type->getSkyRing(1), low) << "20 ft away against 40";
    EXPECT_EQ(type->getSkyRing(2), alsoTop);
}

TEST_F(SkydivingGameTypeTest, TheCorePathStartsTenFeetAboveTheFirstRingAndTheViewLooksDownFromBelowIt) {
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(3);
    ASSERT_TRUE(rebuild(type));
    CVector pos, tangent;
    // T runs from 0 at the start of a ring's segment to 1 at the ring itself. Ring 0 has no ring
    // before it, so its segment starts 10 ft higher: 30 + 10 = 40.
    rings[0]->getCorePathSegment().getPosAndTangentFromT(0.0f, pos, tangent);
    EXPECT_EQ(pos, CVector(0, 40, 0));
    EXPECT_EQ(tangent, CVector(0, -1, 0));
    rings[0]->getCorePathSegment().getPosAndTangentFromT(1.0f, pos, tangent);
    EXPECT_EQ(pos, rings[0]->pos);
    rings[2]->getCorePathSegment().getPosAndTangentFromT(0.0f, pos, tangent);
    EXPECT_EQ(pos, rings[1]->pos) << "each later segment starts at the ring before";
    // The distance is the full length of the segments before the given ring plus the way into its
    // own: 40 to 30, 30 to 20, then 1.5 ft, which makes 21.5.
    EXPECT_FLOAT_EQ(type->calculateDistanceAlongCorePath(2, 1.5f), 10.0f + 10.0f + 1.5f);
    EXPECT_EQ(type->getViewPos(), CVector(0, 28, 0)) << "ring 0 plus twice its down axis";
    // A pitch of a quarter turn looks straight down, and the heading is half a turn, both in
    // radians.
    EXPECT_NEAR(type->getViewOrient().pitch, 1.5707964f, 1e-6f);
    EXPECT_NEAR(type->getViewOrient().heading, 3.1415927f, 1e-6f);

    // A tilted first ring: its own down axis sets the view.
    const CEulerAngles tilt(0.3f, 0.0f, 0.0f);
    rings[0]->setPosEulerAngles(&rings[0]->pos, &tilt);
    ASSERT_TRUE(rebuild(type));
    // Down is read from the ring's matrix and not taken as world down. With a tilt of 0.3 the view
    // sits about 1.91 ft below the ring and 0.59 ft to the side, so a view that ignored the tilt
    // would miss by about 0.6 ft.
    const CVector down = -GetUp(rings[0]->bodyMatrix);
    EXPECT_LT((type->getViewPos() - (rings[0]->pos + down * 2.0f)).length(), 1e-5f);
}

TEST_F(SkydivingGameTypeTest, WithoutRingsTheBuildSaysSoAndChangesNothing) {
    GameType* type = placeGameType();
    // The capture has to exist before the build runs, because the message is reported during it.
    CReportCapture report;
    EXPECT_FALSE(rebuild(type));
    EXPECT_NE(report.text().find("No VelbinSkyRings found with the name VelbinSkyRing and a number after checking 0 "
                                 "through 64\n"),
              std::string::npos);
    EXPECT_EQ(type->getNumSkyRings(), 0);
    EXPECT_EQ(type->getPercentageInPlay(), 0) << "no division by zero";
    EXPECT_EQ(type->getViewPos(), CVector(0, 0, 0));
}

TEST_F(SkydivingGameTypeTest, TheFinishingStepFailsForOneRingOrNoFallSpeed) {
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(1);
    EXPECT_FALSE(rebuild(type)) << "a course of one ring";
    // A second ring is enough for the finishing step, so the failure before came from the count
    // alone.
    placeRing(CVector(0, 0, 0));
    EXPECT_TRUE(rebuild(type));
    // Both rings are still in place, so the zero speed is the one cause of this failure. The speed
    // is set back before the next check, which would otherwise fail for the same reason.
    type->mVelbinFallSpeed = 0.0f;
    EXPECT_FALSE(rebuild(type));
    type->mVelbinFallSpeed = 16.0f;
    String error;
    CStrList warnings;
    // finalizeInit is called directly from here on. A rebuild would collect the rings anew and
    // drop the null entry before the step saw it.
    type->mSkyRings.add(nullptr);
    EXPECT_FALSE(type->finalizeInit(error, warnings)) << "a missing ring";
    // Cuts the list back to the two real rings. The step then passes, which shows that the null
    // entry alone had made it fail.
    type->mSkyRings.n(2);
    EXPECT_TRUE(type->finalizeInit(error, warnings));
}

// One setting of mNumObstacleChains and the slots of the five that should then hold obstacles.
struct SObstacleCase {
    int setting;
    bool enabled[5];
};

TEST_F(SkydivingGameTypeTest, ObstacleChainsTakeTheirSlotsByTheirNumber) {
    // The slots are not filled from the front: 2 takes slots 0 and 3, 3 takes 0, 2 and 4, and 4
    // leaves out just the middle one. So slot 3 is on for 2 but off for 3. Settings outside 0 to 5
    // act like the nearest end: -2 gives none, 9 gives all.
    const SObstacleCase cases[] = {
        {0, {false, false, false, false, false}},  {1, {true, false, false, false, false}},
        {2, {true, false, false, true, false}},    {3, {true, false, true, false, true}},
        {4, {true, true, false, true, true}},      {5, {true, true, true, true, true}},
        {-2, {false, false, false, false, false}}, {9, {true, true, true, true, true}},
    };
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(2);
    for (const SObstacleCase& c : cases) {
        for (Ring* r : rings) {
            r->mNumObstacleChains = c.setting;
            r->mObstacleChainInitialNumObstacles = 3;
        }
        ASSERT_TRUE(rebuild(type)) << c.setting;
        for (int j = 0; j < 5; ++j) {
            const auto& chain = rings[1]->mObstacleChains[j];
            // The chain of an unused slot is emptied by the rebuild, not left with the obstacles
            // of the case before.
            EXPECT_EQ(chain.mObjects.mCount, c.enabled[j] ? 3 : 0) << c.setting << " slot " << j;
            // The angle is checked for unused slots too: 0, 72, 144, 216 and 288 whatever the
            // setting.
            EXPECT_EQ(chain.mStartAngle, 360 * j / 5) << "the last ring spreads them round";
        }
    }
    // 72 × 3 / 5 truncates: 43.2 gives 43.
    EXPECT_EQ(rings[1]->mObstacleChains[3].mStartAngle, 216);
    // The ring before continues each chain by its spread: 3 × 25 degrees with the direction of
    // the chain after it, 5 steps for a ring without obstacles.
    rings[0]->mObstacleChainInitialNumObstacles = 0;
    // The direction is set on the later ring, since that is the one that decides which way the
    // ring before it is turned.
    rings[1]->mObstacleChainInitiallySpiralsClockwise = 0;
    ASSERT_TRUE(rebuild(type));
    for (int j = 0; j < 5; ++j) {
        // 5 steps of 25 degrees take 125 off, so slot 0 gets -125, slot 1 gets -53 and slot 2 gets
        // 19. Start angles are not wrapped, unlike the angles of the obstacles below.
        EXPECT_EQ(rings[0]->mObstacleChains[j].mStartAngle, 360 * j / 5 - 5 * 25) << j;
    }
    // Obstacles stand along the ring's segment, object 0 at the ring itself.
    const auto& chain = rings[1]->mObstacleChains[0];
    // Must stop the test if it fails, as the lines below read objects 0 to 2.
    ASSERT_EQ(chain.mObjects.mCount, 3);
    const CVector atRing =
        rings[1]->pos + Ring::GetPositionOnRingRadiusRelativeToTheRing(rings[1]->bodyMatrix, chain.mObjects[0].mAngle);
    EXPECT_LT((chain.mObjects[0].mWorldPosition - atRing).length(), 1e-4f);
    // The chain starts at 0 and its first object stands half a turn from that, at -180. One step
    // of 25 back is -205, which wraps to 155. The low end of the range is kept as -180 and not
    // turned into 180.
    EXPECT_EQ(chain.mObjects[0].mAngle, -180.0f);
    EXPECT_EQ(chain.mObjects[1].mAngle, 155.0f) << "counter-clockwise: one step back each, wrapped";
    EXPECT_GT(chain.mObjects[2].mWorldPosition.y, chain.mObjects[1].mWorldPosition.y) << "climbing back up";
}

TEST_F(SkydivingGameTypeTest, ShapeChainsTakeThePlayersShapesAndSpreadRoundTheLastRing) {
    // The players have to be set before the game type is placed: it already holds their number
    // right after that, before any build.
    setPlayers({2, 1});
    GameType* type = placeGameType();
    ASSERT_EQ(type->mNumPlayers, 2);
    std::vector<Ring*> rings = column(3);
    for (Ring* r : rings) {
        r->mShapeChainInitialNumShapes = 4;
        r->mShapeChainInitialAngleOffset = 10;
    }
    rings[1]->mNumObstacleChains = 1;
    rings[1]->mObstacleChainInitialNumObstacles = 2;
    ASSERT_TRUE(rebuild(type));
    for (int c = 0; c < 2; ++c) {
        const Velbin::EShape shape = Velbin::GetShapeThatMatchesControllerIndex(type->mPlayerControllers[c]);
        // Starts at 1 because the first ring has no shapes to check.
        for (int i = 1; i < 3; ++i) {
            const auto& chain = rings[size_t(i)]->mShapeChains[c];
            // For chain 1 of the middle ring this loop runs zero times, as its obstacles push that
            // chain out. The counts further down cover that case.
            for (int k = 0; k < chain.mObjects.mCount; ++k) {
                EXPECT_EQ(chain.mObjects[k].mShapeType, shape) << "chain " << c;
                EXPECT_TRUE(chain.mObjects[k].mIsPresent);
            }
        }
        // Two players share the circle, so the chains start at 0 and 180. The ring above goes on
        // from there by 4 shapes × 10 degrees, to 40 and 220, so the angles are worked out from
        // the last ring upwards.
        EXPECT_EQ(rings[2]->mShapeChains[c].mStartAngle, 360 * c / 2);
        EXPECT_EQ(rings[1]->mShapeChains[c].mStartAngle, 360 * c / 2 + 40) << "4 shapes of 10 degrees on";
    }
    EXPECT_EQ(rings[0]->mShapeChains[0].mObjects.mCount, 0) << "the first ring carries no shapes";
    EXPECT_EQ(rings[2]->mShapeChains[0].mObjects.mCount, 4);
    EXPECT_EQ(rings[2]->mShapeChains[1].mObjects.mCount, 4);
    EXPECT_EQ(rings[1]->mShapeChains[0].mObjects.mCount, 4) << "an obstacle ring keeps chain 0's shapes";
    EXPECT_EQ(rings[1]->mShapeChains[1].mObjects.mCount, 0) << "and only those";

    // One player: the ring's own shape.
    setPlayers({3});
    // A new game type is placed so that it takes the single player now set.
    GameType* solo = placeGameType();
    deleteActor(type);
    for (Ring* r : rings) {
        // The shape is set on the rings themselves, since with one player the controller does not
        // choose it.
        r->mShapeChainInitialShapeType = Velbin::eShapeHeart;
    }
    ASSERT_TRUE(rebuild(solo));
    EXPECT_EQ(solo->mNumPlayers, 1);
    EXPECT_EQ(rings[2]->mShapeChains[0].mObjects[0].mShapeType, Velbin::eShapeHeart);
}

TEST_F(SkydivingGameTypeTest, RingCreaturesAndRingObstaclesLeaveTheRingsOwnPlaceFree) {
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(3);
    for (Ring* r : rings) {
        r->mShapeChainInitialNumShapes = 3;
    }
    // The spaces round the text are there to be trimmed. The build writes the trimmed text back
    // into the ring's own buffer.
    std::strcpy(rings[1]->mStaticPibbetPositions, " 12 6 ");
    rings[2]->mSkyRingObstacleExists = true;
    ASSERT_TRUE(rebuild(type));
    EXPECT_STREQ(rings[1]->mStaticPibbetPositions, "12 6");
    ASSERT_EQ(rings[1]->mSkyRingPibbets.mCount, 2);
    // Both positions fit 180 + 30 × number: 12 gives 540 and 6 gives 360. These angles are kept as
    // they come, without wrapping.
    EXPECT_EQ(rings[1]->mSkyRingPibbets[0].mAngle, 540.0f);
    EXPECT_EQ(rings[1]->mSkyRingPibbets[0].getState(), Ring::SkyRingPibbet::eOnRing);
    EXPECT_EQ(rings[1]->mSkyRingPibbets[1].getPosition(),
              rings[1]->pos + Ring::GetPositionOnRingRadiusRelativeToTheRing(rings[1]->bodyMatrix, 360.0f));
    // The middle ring has creatures and the last one an obstacle. Either way object 0, which would
    // stand at the ring itself, is marked absent but stays in the list, so the count is still 3
    // and the indices of the others do not move.
    for (Ring* r : {rings[1], rings[2]}) {
        const auto& chain = r->mShapeChains[0];
        ASSERT_EQ(chain.mObjects.mCount, 3);
        EXPECT_FALSE(chain.mObjects[0].mIsPresent);
        EXPECT_TRUE(chain.mObjects[1].mIsPresent);
    }
    EXPECT_EQ(rings[0]->mSkyRingPibbets.mCount, 0);
    // A rebuild restores what was collected.
    rings[2]->mShapeChains[0].mObjects[1].mIsPresent = false;
    ASSERT_TRUE(rebuild(type));
    EXPECT_TRUE(rings[2]->mShapeChains[0].mObjects[1].mIsPresent);
}

TEST_F(SkydivingGameTypeTest, ARandomDoorTakesItsShapeAtTheFirstBuildAndKeepsIt) {
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(2);
    rings[1]->mLockedShapeDoor.mExists = true;
    rings[1]->mLockedShapeDoor.mShapeType = Velbin::eShapeNone;
    rings[0]->mLockedShapeDoor.mShapeType = Velbin::eShapeNone; // no door: left alone
    // The generator's state is set by hand so that the draw can be foretold.
    gRandomNumber = 12345;
    unsigned seed = 12345;
    // Repeats one step of the engine's generator: 12345 becomes 1406932606, and the remainder by 5
    // is 1, so the door gets the shape with value 1. Unsigned arithmetic matters here, as the
    // product overflows 32 bits and has to wrap.
    seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
    ASSERT_TRUE(rebuild(type));
    const Velbin::EShape drawn = rings[1]->mLockedShapeDoor.mShapeType;
    EXPECT_EQ(int(drawn), int(seed % 5)) << "the first draw of the build is the last ring's door";
    EXPECT_EQ(rings[0]->mLockedShapeDoor.mShapeType, Velbin::eShapeNone);
    // Each rebuild could draw again, and one new draw might match by luck. Four in a row hardly
    // would. The shape is kept because it is no longer eShapeNone after the first build.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(rebuild(type));
        EXPECT_EQ(rings[1]->mLockedShapeDoor.mShapeType, drawn);
    }
}

TEST_F(SkydivingGameTypeTest, PlayStartsOnceAndTheMusicOncePerReset) {
    // Static, because the global name table keeps a pointer to this array after the test body
    // ends.
    static const char* const kMusic[] = {"NULL", "LayerA", "LayerB", "NULL", "LayerC", "LayerD"};
    Velbin::MusicNames = kMusic;
    Velbin::MusicNameCount = 6;
    CSoundCueSetup cues({}, 64, {"LayerA", "LayerB", "LayerC", "LayerD"});
    // The list is shared by the whole file, so calls left by an earlier test would spoil the
    // counts.
    theStartCalls.clear();
    GameType* type = placeGameType();
    type->mKelvoEvent_StateHasBeenSetToInGame.setFunctionAddress(
        addressToWord(reinterpret_cast<const void*>(recordStart)));
    String error;
    CStrList warnings;
    // The four slots get entries 1 to 4: LayerA, LayerB, NULL and LayerC. The third slot is
    // therefore the one with no sound to start.
    for (int i = 0; i < 4; ++i) {
        type->mLevelMusic[i].cache(kMusic[i + 1], error, warnings, true);
    }
    type->setState(GameType::eInGame);
    // Setting the state it already has must not run the play-start event again.
    type->setState(GameType::eInGame);
    EXPECT_EQ(theStartCalls.size(), 1u);
    EXPECT_EQ(theStartCalls[0], addressToWord(type));
    for (int i = 0; i < 4; ++i) {
        const bool hasSound = std::strcmp(kMusic[i + 1], "NULL") != 0;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(type->mLevelMusic[i]), hasSound ? 1 : 0)
            << "the music started once: " << kMusic[i + 1];
    }
    EXPECT_FALSE(type->mLevelMusicNotStarted);
    EXPECT_EQ(type->mMusic.mEvolvedPercentage, 20);
    // Back from another state the event runs again; the music does not start again.
    type->setState(GameType::eCourseCompleted);
    type->setState(GameType::eInGame);
    EXPECT_EQ(theStartCalls.size(), 2u);
    // Still one instance and not two: the music has its own flag and does not depend on the state
    // change.
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(type->mLevelMusic[0]), 1);
    EXPECT_EQ(type->getState(), GameType::eInGame);
    theStartCalls.clear();
}

TEST_F(SkydivingGameTypeTest, TheCourseTimeIsRoundedToWholeSecondsForEverySlot) {
    GameType* type = placeGameType();
    // The whole time is rounded before it is split: 125.4 becomes 125, or 2:05, and 125.5 becomes
    // 126, or 2:06. 0.49 rounds down to 0:00.
    for (const auto& c : {std::make_pair(125.4f, 5), std::make_pair(125.5f, 6), std::make_pair(0.49f, 0)}) {
        type->mPlayTime = c.first;
        // From the second pass on the state is already eCourseCompleted, and the result still
        // follows the new time. So this entry action runs again for a repeated state, unlike the
        // play-start event.
        type->setState(GameType::eCourseCompleted);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(type->mResultMinutes[i], c.first > 60.0f ? 2 : 0) << c.first;
            EXPECT_EQ(type->mResultSeconds[i], c.second) << c.first;
        }
    }
    // The last pass left 0 seconds, so a result wrongly recorded here would show up as 3.
    type->mPlayTime = 3.0f;
    type->setState(GameType::eAllPlayersOut);
    EXPECT_EQ(type->mResultSeconds[0], 0) << "only the completed course records its time";
}

// A shot takes two steps: the button event makes the game type raise eVelbinEventSkyFireShape, and
// that second event adds the shape. Both are done by the time triggerEvent returns, so the results
// can be read straight after it.
TEST_F(SkydivingGameTypeTest, TheFireButtonFiresAShapeOnlyInGame) {
    setPlayers({2, 0});
    GameType* type = placeGameType();
    std::vector<Ring*> rings = column(2);
    // The ring is turned by 0.5 and the fall by 1.0 further down. The two differ so that the
    // checks can tell which one the shot's orientation and which one its velocity came from.
    const CEulerAngles turned(0.0f, 0.5f, 0.0f);
    rings[1]->setPosEulerAngles(&rings[1]->pos, &turned);
    ASSERT_TRUE(rebuild(type));
    CEventRecorder events;
    const int controller = type->mPlayerControllers[1];
    const VelbinEvent fire = {eVelbinEventPrimaryActionPressed, controller, 0, 0, 0, 1};

    for (GameType::EState state : {GameType::eStart, GameType::eCourseCompleted, GameType::eAllPlayersOut}) {
        // Written to the member directly, so no entry action runs and only the check of the state
        // is tested.
        type->mState = state;
        gVelbinEvents.triggerEvent(fire, false);
        EXPECT_EQ(events.count(eVelbinEventSkyFireShape), 0) << state;
    }
    EXPECT_EQ(type->mBulletShapes.mCount, 0);

    type->mState = GameType::eInGame;
    // The movement along the path is a static member, one for all skydivers, so it is set on the
    // class and not on a player.
    VelbinSkydiver::mMovementAlongCorePathAspect.mSpeed = 20.0f;
    VelbinSkydiver::mMovementAlongCorePathAspect.mCurrentSkyRingIndex = 1;
    VelbinSkydiver::mMovementAlongCorePathAspect.mOrientation = GenMatrix(CEulerAngles(0.0f, 1.0f, 0.0f));
    gRandomNumber = 777;
    // 777 steps to 585382158, whose remainder by 5 is 3, so the shot's random value is 3.
    const unsigned next = (777u * 1103515245u + 12345u) & 0x7FFFFFFFu;
    gVelbinEvents.triggerEvent(fire, false);
    ASSERT_EQ(events.count(eVelbinEventSkyFireShape), 1);
    EXPECT_EQ(events.mEvents.back().player, controller);
    EXPECT_EQ(events.mEvents.back().fieldCount, 1);
    ASSERT_EQ(type->mBulletShapes.mCount, 1);
    const GameType::BulletShape& shot = type->mBulletShapes[0];
    const CVector forward = GetForward(VelbinSkydiver::mMovementAlongCorePathAspect.mOrientation);
    // 20 ft/s of fall and 15 of its own make 35 along the fall's forward axis.
    EXPECT_LT((shot.mVelocity - forward * 35.0f).length(), 1e-4f) << "forward at 15 ft/s over the fall's speed";
    EXPECT_TRUE(shot.mOrientation == rings[1]->bodyMatrix) << "the current ring's orientation";
    // This is the player's slot in the game type, not the controller number that the event
    // carries.
    EXPECT_EQ(shot.mPlayerIndex, 1);
    EXPECT_EQ(shot.mRandomValue, int(next % 5));
    EXPECT_EQ(gRandomNumber, next) << "one draw per shot";

    // No shot while the game screen is paused, for a knocked-off player or a stranger.
    CTestGameScreen screen;
    gVelbinScreenMgr->mCurScreen = &screen;
    screen.mPaused = true;
    gVelbinEvents.triggerEvent(fire, false);
    screen.mPaused = false;
    // Slot 1 is the player whose controller sends the event, so it is this player's state that
    // holds back the shot.
    type->mSkydivers[1].setState(VelbinSkydiver::eKnockedOff);
    gVelbinEvents.triggerEvent(fire, false);
    type->mSkydivers[1].setState(VelbinSkydiver::eSkydiving);
    // Sent as the second event itself, past the button check. Controller 3 belongs to neither
    // player, so the step that adds the shape has to turn it away.
    const VelbinEvent stranger = {eVelbinEventSkyFireShape, 3, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(stranger, false);
    EXPECT_EQ(type->mBulletShapes.mCount, 1);
    gVelbinEvents.triggerEvent(fire, false);
    EXPECT_EQ(type->mBulletShapes.mCount, 2) << "shots are not limited";
    // The screen lives on this test's stack, so the manager must let go of it before the test
    // returns.
    gVelbinScreenMgr->mCurScreen = nullptr;
}

TEST_F(SkydivingGameTypeTest, PlayersComeFromTheGameInFreeAndPartyPlayOnly) {
    setPlayers({1, 3, 2});
    GameType* type = placeGameType();
    EXPECT_EQ(type->mNumPlayers, 3);
    EXPECT_EQ(type->mPlayerControllers[0], gGame->getFirstPlayerController());
    // All four slots are filled though there are three players: every slot after the first asks
    // the game for the controller that follows the one before.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(type->mPlayerControllers[k], gGame->getNextActivePlayerController(type->mPlayerControllers[k - 1]));
    }
    setPlayers({}, 2);
    GameType* nobody = placeGameType();
    EXPECT_EQ(nobody->mNumPlayers, 0) << "and no endless search for a player";
    // Two players are on offer now, but under another play mode, so resetVars must leave the count
    // at 0.
    setPlayers({1, 3}, 1);
    nobody->resetVars();
    EXPECT_EQ(nobody->mNumPlayers, 0) << "other play modes keep what they had";
}

TEST_F(SkydivingGameTypeTest, ThePercentageFollowsTheFallWhileThePlayerFalls) {
    GameType* type = placeGameType();
    column(4);
    ASSERT_TRUE(rebuild(type));
    VelbinSkydiver::mMovementAlongCorePathAspect.mCurrentSkyRingIndex = 2;
    // The percentage is the ring index against the number of rings: 2 of 4 is 50.
    EXPECT_EQ(type->getPercentageInPlay(), 50);
    type->mSkydivers[0].setState(VelbinSkydiver::eKnockedOff);
    // Reading the index now would give 3 of 4, or 75. A player who is out keeps the 50 from
    // before.
    VelbinSkydiver::mMovementAlongCorePathAspect.mCurrentSkyRingIndex = 3;
    EXPECT_EQ(type->getPercentageInPlay(), 50) << "the ring remembered";
}

// The game type only finds its boss: the level's set-up sets the boss up, once, whether it comes
// before the game type's or after it.
TEST_F(SkydivingGameTypeTest, TheBossIsFoundByNameSetUpOnceByTheLevelAndForgottenWhenItGoes) {
    // Has to come before the placing below, which looks the class up by its name.
    registerDerivedEntityClass(&gActorClassRegistry, &CCountingAirplane::registryEntry);
    GameType* type = placeGameType();
    column(2);
    // The prince is placed first, so the airplane is not picked merely for being the earlier
    // actor.
    placeActor("VelbinSkyBossPrince", "VelbinSkyBossPrince0");
    auto* airplane = static_cast<CCountingAirplane*>(placeActor("CCountingAirplane", "VelbinSkyBossAirplane0"));
    placeActor("VelbinSkyRing", "VelbinSkyBossZeppelin0"); // the name, but not the class
    ASSERT_TRUE(rebuild(type));
    EXPECT_EQ(type->mBoss, airplane) << "the airplane before the prince";
    String error;
    CStrList warnings;
    airplane->setupGracefully(error, warnings); // the level's set-up reaching it (no models here)
    // One set-up after both the build and the level's call means that the build itself made none.
    EXPECT_EQ(airplane->setups, 1);
    EXPECT_EQ(airplane->mGameType, type);
    EXPECT_EQ(type->mBoss, airplane);
    ASSERT_TRUE(rebuild(type));
    ASSERT_TRUE(rebuild(type));
    EXPECT_EQ(airplane->setups, 1) << "a rebuild in play does not set the boss up again";
    // The deletion clears the game type's pointer at once, without waiting for a rebuild. The next
    // rebuild then searches again and gets to the prince.
    deleteActor(airplane);
    EXPECT_EQ(type->mBoss, nullptr);
    ASSERT_TRUE(rebuild(type));
    EXPECT_NE(type->mBoss, nullptr) << "the prince now";
}

TEST_F(SkydivingGameTypeTest, ItsRemovalGivesUpTheCurrentGameTypeAndEnemiesLinkUp) {
    GameType* type = placeGameType();
    auto* enemyA = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    auto* enemyB = static_cast<VelbinSkyFlyingEnemy*>(placeActor("VelbinSkyFlyingEnemy"));
    type->rebuildSkyEnemyList();
    ASSERT_EQ(type->mFlyingEnemies.mCount, 2);
    EXPECT_EQ(type->mFlyingEnemies[0], enemyA);
    EXPECT_EQ(enemyB->mGameType, type);
    // The list closes up when an enemy goes, so enemyB moves from index 1 to 0 and no entry is
    // left pointing to the deleted one.
    deleteActor(enemyA);
    ASSERT_EQ(type->mFlyingEnemies.mCount, 1);
    EXPECT_EQ(type->mFlyingEnemies[0], enemyB);
    gGameBase->enableCurrentGameType(type);
    ASSERT_EQ(gGameBase->getCurrentGameTypeActor(), type);
    deleteActor(type);
    EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), nullptr);
}

TEST_F(SkydivingGameTypeTest, NativesWithoutAnObjectRaiseTheirMessages) {
    const struct {
        void (*proxy)(void*);
        const char* method;
    } cases[] = {
        {VelbinSkydivingGameType_pauseGameplay_proxy, "pauseGameplay"},
        {VelbinSkydivingGameType_unpauseGameplay_proxy, "unpauseGameplay"},
        {VelbinSkydivingGameType_jumpToCineCam_proxy, "jumpToCineCam"},
        {VelbinSkydivingGameType_lerpToCineCam_proxy, "lerpToCineCam"},
        {VelbinSkydivingGameType_lerpToRecordedCam_proxy, "lerpToRecordedCam"},
        {VelbinSkydivingGameType_jumpToGameplayCam_proxy, "jumpToGameplayCam"},
        {VelbinSkydivingGameType_lerpToGameplayCam_proxy, "lerpToGameplayCam"},
    };
    for (const auto& c : cases) {
        // An all-zero block holds a null object in its first word. 32 bytes also cover the longest
        // parameter list, whose last value starts at offset 28.
        alignas(4) unsigned char block[32] = {};
        // Cleared on every pass, or the code left by the proxy before would let a silent one pass.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.method;
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("VelbinSkydivingGameType::") + c.method + " - called on NULL object");
    }
}

// The game view of the game type and the engine's first view, put back afterwards.
class SkydivingCameraNativesTest : public SkydivingGameTypeTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, since the lines below already place actors.
        SkydivingGameTypeTest::SetUp();
        mSavedViews[0] = gGameViewList[0];
        mSavedViews[1] = gGameViewList[1];
        gGameViewList[0] = &mView;
        gGameViewList[1] = &mOtherView;
        mType = placeGameType();
        mType->mView = &mView;
        // The two views get different positions, so a blend's starting point shows which view it
        // was taken from.
        mView.mPos = CVector(1, 2, 3);
        mView.mOrient = CEulerAngles(0.1f, 0.2f, 0.0f);
        mOtherView.mPos = CVector(7, 8, 9);
        mOtherView.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        mCam = static_cast<VelbinCineCam*>(placeActor("VelbinCineCam", "Cam"));
        setUpActor(mCam);
        std::memset(mBlock, 0, sizeof(mBlock));
        // The object always sits at offset 0 of the block. The tests add their parameters from
        // offset 4 on.
        kelvoSetPointer(mBlock, 0, mType);
    }
    void TearDown() override {
        // The view lets go of the cine camera first, while the camera actor still exists. The
        // engine's own views go back before the base fixture is taken down, as mView and
        // mOtherView die with this object.
        mView.switchToGameplayCam();
        gGameViewList[0] = mSavedViews[0];
        gGameViewList[1] = mSavedViews[1];
        gVelbinRecordingCamera = nullptr;
        SkydivingGameTypeTest::TearDown();
    }
    CGameView mView;
    CGameView mOtherView;
    CGameView* mSavedViews[2] = {};
    GameType* mType = nullptr;
    VelbinCineCam* mCam = nullptr;
    alignas(4) unsigned char mBlock[32];
};

TEST_F(SkydivingCameraNativesTest, PauseAndUnpause) {
    VelbinSkydivingGameType_pauseGameplay_proxy(mBlock);
    EXPECT_TRUE(mType->mGameplayPaused);
    VelbinSkydivingGameType_unpauseGameplay_proxy(mBlock);
    EXPECT_FALSE(mType->mGameplayPaused);
}

TEST_F(SkydivingCameraNativesTest, CineCamsAreCutToAndBlendedToFromTheCurrentView) {
    kelvoSetPointer(mBlock, 4, mType); // not a cine camera: nothing happens
    VelbinSkydivingGameType_jumpToCineCam_proxy(mBlock);
    EXPECT_EQ(mView.mCineCam, nullptr);

    kelvoSetPointer(mBlock, 4, static_cast<CActor*>(mCam));
    // A leftover time from an earlier blend, put there to show that a cut resets it to 0.
    mCam->mLerpTime = 5.0f;
    VelbinSkydivingGameType_jumpToCineCam_proxy(mBlock);
    EXPECT_EQ(mView.mCineCam, mCam);
    EXPECT_EQ(mCam->mMode, eCineCamJumpTo);
    EXPECT_EQ(mCam->mLerpTime, 0.0f);

    // Without this the view would still hold mCam from the cut, and the check after the blend
    // would prove nothing.
    mView.switchToGameplayCam();
    // The blend time follows the camera pointer, so it sits at offset 8.
    kelvoSetFloat(mBlock, 8, 2.0f);
    VelbinSkydivingGameType_lerpToCineCam_proxy(mBlock);
    EXPECT_EQ(mView.mCineCam, mCam);
    EXPECT_EQ(mCam->mMode, eCineCamLerpFrom);
    EXPECT_EQ(mCam->mLerpFromPos, CVector(1, 2, 3));
    EXPECT_EQ(mCam->mLerpFromOrient.heading, 0.2f);
    EXPECT_EQ(mCam->mLerpDuration, 2.0f);
    EXPECT_TRUE(mCam->mSmoothLerp);

    // The second tower of a race starts from the second view.
    std::strcpy(mType->name, "MPSkyType");
    // The name set above and this mode go together to choose the second view, so the start is now
    // (7, 8, 9) and not (1, 2, 3).
    gGame->setGameMode(3);
    VelbinSkydivingGameType_lerpToCineCam_proxy(mBlock);
    EXPECT_EQ(mCam->mLerpFromPos, CVector(7, 8, 9));
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

TEST_F(SkydivingCameraNativesTest, HandingBackAsksTheViewsCineCam) {
    VelbinSkydivingGameType_jumpToGameplayCam_proxy(mBlock); // no cine camera: nothing
    EXPECT_EQ(mCam->mMode, eCineCamIdle);
    mView.switchToCineCam(mCam);
    VelbinSkydivingGameType_jumpToGameplayCam_proxy(mBlock);
    EXPECT_EQ(mCam->mMode, eCineCamJumpToGameplay);
    EXPECT_EQ(mCam->mGameplayActor.get(), mType);
    // This native takes no camera, so the time sits at offset 4, where the cine camera calls have
    // their pointer.
    kelvoSetFloat(mBlock, 4, 1.5f);
    VelbinSkydivingGameType_lerpToGameplayCam_proxy(mBlock);
    EXPECT_EQ(mCam->mMode, eCineCamLerpToGameplay);
    EXPECT_EQ(mCam->mLerpDuration, 1.5f);
    EXPECT_TRUE(mCam->mSmoothLerp);
    // Two steps of 0.75 use up the 1.5 seconds exactly. The view is handed back in the step after
    // that, so a third call is needed before the camera is gone.
    mCam->process(0.75f);
    mCam->process(0.75f); // the blend ends and arms the hand-back
    mCam->process(0.1f);
    EXPECT_EQ(mView.mCineCam, nullptr) << "handed back to gameplay";
    EXPECT_EQ(mCam->mCameraPos, mType->getViewPos());
}

TEST_F(SkydivingCameraNativesTest, TheRecordedCamBlendsToTheGivenPose) {
    // The block holds the object at 0, the position at 4 to 15, the angles at 16 to 27 and the
    // time at 28, which is more than mBlock can take.
    alignas(4) unsigned char block[40] = {};
    kelvoSetPointer(block, 0, mType);
    const float pos[3] = {4, 5, 6};
    const float angles[3] = {0.25f, 0.5f, 0.0f};
    kelvoSetVector(block, 4, pos);
    kelvoSetVector(block, 16, angles);
    kelvoSetFloat(block, 28, 3.0f);
    VelbinSkydivingGameType_lerpToRecordedCam_proxy(block); // no recording camera: nothing
    EXPECT_EQ(mView.mCineCam, nullptr);

    // The blend uses this global camera, as the call itself passes none. TearDown sets it back to
    // null.
    gVelbinRecordingCamera = mCam;
    VelbinSkydivingGameType_lerpToRecordedCam_proxy(block);
    EXPECT_EQ(mView.mCineCam, mCam);
    // The camera actor itself is moved to the given pose, which is where the blend ends. It starts
    // from the view's own pose, (1, 2, 3). The second of the three angles is the heading.
    EXPECT_EQ(mCam->pos, CVector(4, 5, 6));
    EXPECT_EQ(mCam->orient.heading, 0.5f);
    EXPECT_EQ(mCam->mCameraPos, CVector(4, 5, 6));
    EXPECT_EQ(mCam->mMode, eCineCamLerpFrom);
    EXPECT_EQ(mCam->mLerpFromPos, CVector(1, 2, 3));
    EXPECT_EQ(mCam->mLerpDuration, 3.0f);
}

} // namespace
