// A written level of the surroundings loaded by the game: its set has water, so the sea's
// animation loads with it; the level file places a water volume, a wind actor and a crowd by
// class name with their properties, and the game's set-up builds them.
#include "engine/characters/ai/medium_people.h"
#include "engine/environment/water_actor.h"
#include "engine/environment/wind.h"
#include "engine/game/game.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/script/kelvo.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/temp_disc.h"
#include "tests/support/water_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Writes a small level to a temporary disc, loads it through a game of its own and checks that the
// sea, a water volume, a wind actor and a crowd come up with the values in the file. Data runs
// from text properties through loadLevel and getReady to the live actors, which are then found by
// name. The globals touched on the way, such as the wind, the portal set, the script machine and
// the model caches, are put back or emptied afterwards.
class SurroundingsLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The script machine and scratch memory are global and may be up already from an earlier
        // test, so each is started only when missing.
        if (!KelvoVirtualMachine::isInitialized()) {
            KelvoVirtualMachine::init();
        }
        KelvoVirtualMachine::unloadAllUserPrograms();
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        // The base class is registered before the water actor derived from it.
        CWaterActorBase::initClass(&gActorClassRegistry);
        CWaterActor::initClass(&gActorClassRegistry);
        CWindActor::initClass(&gActorClassRegistry);
        CMediumPeople::initClass(&gActorClassRegistry);
        mSavedWind = gWind;
    }
    void TearDown() override {
        // The level goes first: the caches below drop only what is unused, so models still held by
        // its actors would stay behind.
        mGame.unloadLevel();
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        gPortalSet->unload();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        gWind = mSavedWind;
        // mGame dies with the fixture, so the global pointer must not be left on it for later
        // tests.
        gGameBase = gGame;
    }
    CTempDisc mDisc;
    CGame mGame;
    CWind mSavedWind;
};

TEST_F(SurroundingsLevelTest, TheSetsSeaAndThePlacedWaterWindAndCrowdComeUpWithTheLevel) {
    SLevelSetDesc set = generatedLevel(1, 1, 100.0f, 0, 1);
    set.waterEnabled = true;
    set.waterHeight = 4.0f;
    std::string program, asmError;
    // The same string receives both programs, so each is added to the disc before the next is
    // assembled.
    ASSERT_TRUE(kelvoAssemble("global", ".func helper \"void globalHelper()\"\n ret\n", program, asmError)) << asmError;
    mDisc.add("world/global.kelvo", program);
    ASSERT_TRUE(kelvoAssemble("bay", ".func main \"void main()\"\n ret\n", program, asmError)) << asmError;
    mDisc.add("world/bay.kelvo", program);
    mDisc.add("sets/bay.bst", writeLevelSet(set));
    mDisc.add("sets/bay.wdf", writeWaterAnimation(8, 16, 0.05f));
    for (const auto& f : writeCrowdModelFiles(SCrowdModelDesc())) {
        mDisc.add(f.first, f.second);
    }
    std::string shadows;
    // 128 values, one to a line, with only index 5 different, so a list read in the wrong order or
    // shifted by one would show.
    for (int i = 0; i < 16 * 8; ++i) {
        shadows += i == 5 ? "0.5\n" : "1\n";
    }
    CLevelFileWriter level;
    level.version(19).setFilename("bay");
    // Names here pair each actor with its class; the property blocks below refer to the same
    // names.
    level.block("actor-list", {{"Pool", "CWaterActor"}, {"Gust", "CWindActor"}, {"Crowd", "CMediumPeople"}});
    level.actors({
        {"Pool",
         {{"pos", "20, 2, 20"},
          {"size", "16, 2, 8"},
          {"maxWaterX", "16"},
          {"isReflective", "0"},
          {"waterR", "170"},
          {"waterShadow", shadows}}},
        {"Gust", {{"pos", "70, 0, 70"}, {"magMax", "3"}, {"magMin", "3"}, {"heading", "90"}}},
        {"Crowd", {{"pos", "50, 0, 50"}, {"size", "31, 10, 20"}, {"ratPeopleCount", "5"}}},
    });
    ASSERT_TRUE(level.ok()) << level.error();
    mDisc.add("world/bay.lvl", level.text());
    // Mounted only once every file has been added.
    mDisc.mount();

    String error;
    ASSERT_TRUE(mGame.loadLevel("bay.lvl", error)) << static_cast<const char*>(error);
    CStrList errors, warnings;
    ASSERT_TRUE(mGame.getReady(errors, warnings)) << (errors.count() ? errors.get(0) : "");
    EXPECT_EQ(gWater.getNumFrames(), 8);
    EXPECT_TRUE(gPortalSet->getWaterEnable());

    auto* pool = static_cast<CWaterActor*>(mGame.findActorByName("Pool"));
    auto* gust = static_cast<CWindActor*>(mGame.findActorByName("Gust"));
    auto* crowd = static_cast<CMediumPeople*>(mGame.findActorByName("Crowd"));
    // Fatal, since everything below dereferences these three.
    ASSERT_TRUE(pool && gust && crowd);
    EXPECT_EQ(pool->maxWaterX, 16);
    EXPECT_EQ(pool->waterShadow[5], 0.5f);
    EXPECT_EQ(pool->waterShadow[6], 1.0f);
    // The mask keeps the red byte alone: waterR 170 is 0xAA.
    EXPECT_EQ(pool->color & 0x00FF0000u, 0x00AA0000u);
    // Equal least and greatest strengths leave no range, so the speed is exactly 3, and heading 90
    // points it along +x.
    EXPECT_NEAR(gust->mWindVel.x, 3.0f, 1e-4f);
    EXPECT_EQ(crowd->mCellsX, 10);
    EXPECT_EQ(crowd->getPeopleCount(), 5);

    // The game's wind is the wind actor's once its lists are built.
    mGame.buildActiveSetActorList();
    CVector wind;
    // Asked at the origin, about 99 ft from Gust at 70, 0, 70, and the answer is still its full 3
    // along x.
    EXPECT_TRUE(mGame.getWindVel(CVector(0.0f, 0.0f, 0.0f), &wind));
    EXPECT_NEAR(wind.x, 3.0f, 1e-4f);
}

} // namespace
