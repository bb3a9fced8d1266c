// A written sky level through the game: it loads, its actors set up into one course, and its
// game type starts play on its first processed frame; the level unloads without rebuilding the
// course ring by ring; the set-up reports missing assets and music outside the table.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/audio/music_names.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/sky_boss_fixture.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/one_room_level.h"
#include "tests/support/report_capture.h"
#include "tests/support/sky_boss_writer.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"
#include "tools/content/level_table_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST_F(SkyLevelTest, ATwoRingLevelLoadsIntoOneCourseAndStartsPlay) {
    // The players are chosen before the load because the set-up caches a skydiver model for each
    // of them.
    setPlayers({0, 1});
    // The recorder exists before the load, since the events counted below are sent while the level
    // is being finished.
    CEventRecorder events;
    // The property values are text, as in a level file. restOnActorValid is given as 1 on purpose,
    // to show that the set-up overrides what the level says.
    load(skyCourse({{"mVelbinFallSpeed", "12"}, {"mCameraDistanceFromVelbin", "0.5"}, {"restOnActorValid", "1"}},
                   {"0, 60, 0", "2, 30, 0"}, {{"mShapeChainInitialNumShapes", "3"}}));
    VelbinSkydivingGameType* type = gameType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->actorFlags, 0x10Bu);
    EXPECT_FALSE(type->restOnActorValid) << "nothing rests on the game type, whatever the level says";
    EXPECT_EQ(type->mVelbinFallSpeed, 12.0f);
    EXPECT_EQ(type->mCameraDistanceFromVelbin, 0.5f);
    EXPECT_EQ(mGame->getCurrentGameTypeActor(), type);
    ASSERT_EQ(type->getNumSkyRings(), 2);
    EXPECT_STREQ(type->getSkyRing(0)->getName(), "VelbinSkyRing0");
    EXPECT_STREQ(type->getSkyRing(1)->getName(), "VelbinSkyRing1");
    EXPECT_EQ(type->getSkyRing(1)->mGameType, type);
    // The first ring stands at y = 60, and the view starts 2 ft below it with the same x and z.
    EXPECT_EQ(type->getViewPos(), CVector(0, 58, 0));
    EXPECT_EQ(type->getSkyRing(1)->mShapeChains[1].mObjects.mCount, 3);
    EXPECT_NE(type->getSkyRing(0)->mModel.getModelPtr(), nullptr);
    // With two players one finishing step sends two events. The check is a lower bound because the
    // course may be linked more than once during a load.
    EXPECT_GE(events.count(eVelbinEventSelectPointerTool), 2) << "once per player at each finishing step";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(type->mSkydivers[i].mModel.isModelLoaded());
        EXPECT_EQ(type->mSkydivers[i].mGameType, type);
        EXPECT_EQ(type->mSkydivers[i].mAnimations[VelbinSkydiver::eAnimSkyDive], 4);
    }
    EXPECT_EQ(PibbetFormation::Animation::Hit, 7);
    EXPECT_EQ(type->getState(), VelbinSkydivingGameType::eStart);

    // One frame is run by hand: the active set, then the process list, then the step. The game
    // type has to be on the list for its state to leave eStart.
    mGame->buildActiveSetActorList();
    mGame->buildActorProcessList();
    mGame->processActors(1.0f / 30.0f);
    EXPECT_EQ(type->getState(), VelbinSkydivingGameType::eInGame);
    // The frame that switches the state adds nothing to the play time, although it lasted a
    // thirtieth of a second.
    EXPECT_EQ(type->mPlayTime, 0.0f) << "play time starts with play";
}

// Rings before the game type in the level: unloading deletes them first, one by one, which in
// play would rebuild the course each time (and announce it to every player).
TEST_F(SkyLevelTest, UnloadingTheLevelRebuildsNothing) {
    std::vector<SSkyActorSpec> actors = skyCourse({}, {"0, 60, 0", "0, 30, 0", "0, 10, 0"});
    // The course comes with its game type first; turning the list left by one puts it last, so
    // type, ring, ring, ring becomes ring, ring, ring, type.
    std::rotate(actors.begin(), actors.begin() + 1, actors.end());
    load(actors);
    ASSERT_EQ(gameType()->getNumSkyRings(), 3);
    // Both recorders are made after the load, so events and report lines from loading the level
    // cannot be mistaken for ones from unloading it.
    CEventRecorder events;
    CReportCapture report;
    mGame->unloadLevel();
    EXPECT_EQ(events.count(eVelbinEventSelectPointerTool), 0);
    // This is the line a rebuild reports when it finds no ring left, which the deletion of the
    // last ring would otherwise bring about.
    EXPECT_EQ(report.text().find("No VelbinSkyRings found"), std::string::npos);
    EXPECT_EQ(mGame->getFirstActor(), nullptr);
}

// A level's boss is set up once, by the level's set-up, whether it comes after the game type in
// the level or before it, and is bound to the game type either way.
TEST_F(SkyLevelTest, ALevelsBossIsSetUpOnceWhereverItStands) {
    CFlarionRun effects;
    CSkyBossEnvironment environment(Velbin::eEnvAboveWater);
    for (bool bossFirst : {false, true}) {
        SCOPED_TRACE(bossFirst ? "the boss before the game type" : "the boss after the game type");
        std::vector<SSkyActorSpec> actors = skyCourse({}, {"0, 60, 0", "0, 30, 0"});
        const SSkyActorSpec boss{"VelbinSkyBossAirplane0", "VelbinSkyBossAirplane", {{"pos", "0, 0, 0"}}};
        // The boss goes either to the front or to the back of the list; nothing else differs
        // between the two passes.
        actors.insert(bossFirst ? actors.begin() : actors.end(), boss);
        // The capture is new in each pass, so the count of set-ups below starts from nothing each
        // time.
        CReportCapture report;
        load(actors, [](CTempDisc& disc) {
            addSkyBossAssets(disc);
            for (const char* effect : {"SkyPlaneSmoke", "SkyPlaneSmokeAndFire"}) {
                disc.add(effectFilePath(effect), writeEffectFile(SEffectFileDesc{}));
            }
        });
        const std::string text = report.text();
        size_t setUps = 0;
        // The search resumes one character past the last hit: a line found at 100 is followed by a
        // search from 101. Without that step the same line would be found forever.
        for (size_t at = text.find("VelbinSkyBossAirplane0 successfully init'd"); at != std::string::npos;
             at = text.find("VelbinSkyBossAirplane0 successfully init'd", at + 1)) {
            ++setUps;
        }
        EXPECT_EQ(setUps, 1u);
        auto* airplane = static_cast<VelbinSkyBossBase*>(mGame->findActorByName("VelbinSkyBossAirplane0"));
        ASSERT_NE(airplane, nullptr);
        EXPECT_EQ(gameType()->mBoss, airplane);
        EXPECT_EQ(airplane->mGameType, gameType());
        // A second set-up that added its engines again would show here as 8 parts, even if the
        // report named the boss once.
        EXPECT_EQ(airplane->mDetachableParts.getNumParts(), 4) << "its four engines, once";
        // The level is taken down within the pass, so that the next one finds its own boss under
        // the same name.
        mGame->unloadLevel();
    }
}

TEST_F(SkyLevelTest, MusicOutsideTheTableIsNoMusic) {
    // The table is static because Velbin::MusicNames keeps a bare pointer to it, which must not
    // dangle once the test body has ended.
    static const char* const kMusic[] = {"NULL", "LayerA", "LayerB", "LayerC"};
    Velbin::MusicNames = kMusic;
    Velbin::MusicNameCount = 4;
    CSoundCueSetup cues({}, 64, {"LayerA", "LayerB", "LayerC"});
    CReportCapture report;
    // The level gives the first entry, and the four music slots take consecutive ones: 2, 3, 4 and
    // 5. The table has indices 0 to 3, so two slots are filled and two are reported and left
    // empty.
    load(skyCourse({{"mLevelMusicEnum", "2"}}, {"0, 60, 0", "0, 30, 0"}));
    VelbinSkydivingGameType* type = gameType();
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->mLevelMusic[0]) << "entry 2";
    EXPECT_TRUE(type->mLevelMusic[1]) << "entry 3";
    EXPECT_FALSE(type->mLevelMusic[2]) << "entry 4 is past the table";
    EXPECT_FALSE(type->mLevelMusic[3]);
    EXPECT_NE(report.text().find("level music 4 is not in the music table"), std::string::npos);
    EXPECT_NE(report.text().find("level music 5 is not in the music table"), std::string::npos);
    // The state is set directly, without a processed frame, so the start of the music is tied to
    // entering play itself.
    type->setState(VelbinSkydivingGameType::eInGame);
    EXPECT_FALSE(type->mLevelMusicNotStarted) << "the cached entries start with play";
}

TEST_F(SkydivingTest, TheSetUpFailsWithoutItsModelsAndSaysWhy) {
    // Player index 2 asks for the model named Player3, since the file names count from one.
    setPlayers({2});
    VelbinSkydivingGameType* type = placeGameType();
    String error;
    CStrList warnings;
    // No assets are mounted yet. The set-up does not stop at the first missing model; it gathers
    // the failures in one string, which is why several names can be looked for in it.
    EXPECT_FALSE(type->setupGracefully(error, warnings));
    const std::string text(static_cast<const char*>(error));
    EXPECT_NE(text.find("CharacterVelbinSkydiverPlayer3"), std::string::npos) << text;
    EXPECT_NE(text.find("VelbinRocket"), std::string::npos) << text;
    EXPECT_NE(text.find("CharacterBossFokkerBomb"), std::string::npos) << "each model's own failure: " << text;
    EXPECT_NE(text.find("No skeleton in \"CharacterPibbetSkydiver.dfm\"\n"), std::string::npos) << text;
    EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), type) << "the rest of the set-up still ran";

    mountSkyAssets();
    VelbinSkydivingGameType* second = placeGameType();
    // The first game type is removed before the second is set up, so one alone is left for the
    // successful try.
    deleteActor(type);
    // A fresh string keeps the first try's messages out of the text printed should this one fail.
    String secondError;
    EXPECT_TRUE(second->setupGracefully(secondError, warnings)) << static_cast<const char*>(secondError);
}

} // namespace
