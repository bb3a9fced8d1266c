// The environment actors as a written level places them: each class created by name from the
// level file, its table rows and its own text keys read, then set up in the test world.
#include "engine/environment/curtain.h"
#include "engine/environment/glass.h"
#include "engine/environment/grass.h"
#include "engine/environment/lite_bulb.h"
#include "engine/environment/sign.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "tests/engine/environment/envactor_fixture.h"
#include "tools/content/level_file_writer.h"

#include <gtest/gtest.h>

namespace {

// Writes a level as text, loads it into a game of its own and checks what five environment actors
// made of it. The values are compared twice: first as read from their blocks, then after
// setupGracefully has adjusted them. The level names the fixture's room set and goes onto the same
// scratch disc, so the base set-up has to come first. The level's game is taken down before the
// fixture's world, whose caches its actors use.
class EnvActorLevelTest : public EnvActorTest {
  protected:
    // The level's actors belong to mGame, so they are unloaded first. gGameBase then returns to
    // gGame, because the base TearDown empties whichever game it points to.
    void TearDown() override {
        if (mGame) {
            mGame->unloadLevel();
            mGame.reset();
        }
        gGameBase = gGame;
        EnvActorTest::TearDown();
    }
    // Stays null until the level text is written, so a test that stops early has no level to
    // unload.
    std::unique_ptr<CGame> mGame;
};

TEST_F(EnvActorLevelTest, EachClassReadsItsBlockAndSetsUp) {
    CLevelFileWriter level;
    level.version(19).setFilename("envroom");
    // This list ties each name to a class, and the blocks below are matched by name, so the
    // spellings have to agree.
    level.block(
        "actor-list",
        {{"Pane", "CGlass"}, {"Bulb", "CLiteBulb"}, {"Drape", "CCurtain"}, {"Lawn", "CGrass"}, {"Board", "CSign"}});
    level.actors({
        {"Pane",
         {{"pos", "50, 2, 50"},
          {"glassSize", "3, 2, 1"},
          {"opacity", "0.75"},
          {"breakWavName", "glass/crack"},
          {"breakOnCharCollision", "1"}}},
        {"Bulb",
         {{"pos", "40, 6, 40"},
          {"goboList_2", "gobo2.tga"}, // before the count: lost
          {"goboCount", "2"},
          {"goboList_1", "gobo1.tga"},
          {"onRGB", "4210752"},
          {"lightInfo.fallOff", "9"},
          {"useFlicker", "1"}}},
        {"Drape", {{"pos", "30, 1, 30"}, {"curtainSize", "2, 2, 0.1"}, {"patchSize", "0.5"}, {"cinchedLeft", "1"}}},
        {"Lawn", {{"pos", "20, 1, 20"}, {"size", "4, 5, 4"}, {"pieceCount", "3"}}},
        {"Board", {{"pos", "60, 2, 60"}, {"message", "ABBA"}, {"red", "0"}, {"green", "255"}}},
    });
    ASSERT_TRUE(level.ok()) << level.error();
    mDisc->add("world/env.lvl", level.text());
    mDisc->mount();
    mGame = std::make_unique<CGame>();
    String error;
    ASSERT_TRUE(mGame->loadLevel("env.lvl", error)) << static_cast<const char*>(error);

    auto* pane = static_cast<CGlass*>(mGame->findActorByName("Pane"));
    auto* bulb = static_cast<CLiteBulb*>(mGame->findActorByName("Bulb"));
    auto* drape = static_cast<CCurtain*>(mGame->findActorByName("Drape"));
    auto* lawn = static_cast<CGrass*>(mGame->findActorByName("Lawn"));
    auto* board = static_cast<CSign*>(mGame->findActorByName("Board"));
    // The casts above check nothing, so this at least stops the test before a missing actor is
    // dereferenced.
    ASSERT_TRUE(pane && bulb && drape && lawn && board);
    EXPECT_EQ(pane->getClassType(), &CGlass::registryEntry);
    // The thickness is still the 1 from the file here; set-up has not yet run.
    EXPECT_EQ(pane->glassSize, CVector(3.0f, 2.0f, 1.0f));
    EXPECT_EQ(pane->opacity, 0.75f);
    EXPECT_STREQ(pane->breakWavName, "glass/crack");
    EXPECT_EQ(pane->breakOnCharCollision, 1);
    EXPECT_EQ(bulb->goboCount, 2);
    EXPECT_STREQ(bulb->goboList[1].name, "gobo1.tga");
    EXPECT_STREQ(bulb->goboList[2].name, "") << "listed before the count";
    // 4210752 is 64 · 65536 + 64 · 256 + 64, which is 0x404040.
    EXPECT_EQ(bulb->onRGB, 0x404040u);
    EXPECT_EQ(bulb->lightInfo.fallOff, 9.0f);
    EXPECT_TRUE(bulb->useFlicker);
    EXPECT_EQ(drape->curtainSize, CVector(2.0f, 2.0f, 0.1f));
    EXPECT_EQ(drape->patchSize, 0.5f);
    EXPECT_EQ(drape->cinchedLeft, 1);
    EXPECT_EQ(lawn->size, CVector(4.0f, 5.0f, 4.0f));
    EXPECT_EQ(lawn->pieceCount, 3);
    EXPECT_STREQ(board->message, "ABBA");
    EXPECT_EQ(board->green, 255);

    CStrList warnings;
    for (CActor* a : {static_cast<CActor*>(pane), static_cast<CActor*>(bulb), static_cast<CActor*>(drape),
                      static_cast<CActor*>(lawn), static_cast<CActor*>(board)}) {
        EXPECT_TRUE(a->setupGracefully(error, warnings)) << a->name << ": " << static_cast<const char*>(error);
    }
    EXPECT_EQ(pane->glassSize.z, 0.1f);
    // 2 ft in patches of 0.5 ft makes 4 patches a side, hence 5 x 5 vertices.
    EXPECT_EQ(drape->mNumVerts, 25);
    EXPECT_EQ(lawn->blades.mCount, 3);
    // The fixture's font has A 10 and B 20 pixels wide, and 20 pixels count as 1 ft, so ABBA is 3
    // ft long.
    EXPECT_FLOAT_EQ(board->messageWidth, 0.5f + 1.0f + 1.0f + 0.5f);
}

} // namespace
