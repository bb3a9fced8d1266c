// The game object lets only the levels of the level table load: a listed level (its name in any
// letter case) loads over a one-room set with a game actor attached to its parent; an unlisted
// one is refused with the error text untouched and the loaded level kept; and the start-up reads
// the table, a missing one refusing every level rather than the start-up.
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/level_table.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_game.h"
#include "tests/support/game_fixture.h"
#include "tests/support/one_room_level.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_table_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CTestDoor : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CTestDoor; }
    static CEntityClassType registryEntry;
};
CEntityClassType CTestDoor::registryEntry("CTestDoor", CTestDoor::create, nullptr, 1, &CActor::registryEntry,
                                          sizeof(CTestDoor));

class CTestHinge : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CTestHinge; }
    static CEntityClassType registryEntry;
};
CEntityClassType CTestHinge::registryEntry("CTestHinge", CTestHinge::create, nullptr, 1, &VelbinActor::registryEntry,
                                           sizeof(CTestHinge));

class VelbinGameLevelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestDoor::registryEntry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestHinge::registryEntry);
    }
    void TearDown() override {
        mGame.unloadLevel();
        gGameBase = gGame;
        Velbin::LevelProperties.n(0);
        gActorClassRegistry.clear();
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
    }

    // "room.lvl" and "other.lvl" on the one-room set, both loadable; the table lists `listed`.
    void writeDisc(const std::vector<SLevelTableRowSpec>& listed) {
        for (const char* name : {"room", "other"}) {
            CLevelFileWriter level;
            level.version(19).setFilename("oneroom");
            level.block("actor-list", {{"Door", "CTestDoor"}, {"Hinge", "CTestHinge"}});
            level.actors({{"Hinge", {{"mParentActor", "Door"}}}});
            ASSERT_TRUE(level.ok()) << level.error();
            mLevel.disc().add(std::string("world/") + name + ".lvl", level.text());
        }
        mLevel.disc().add("data/levelprops.dat", makeLevelTable(listed));
        std::string error;
        ASSERT_TRUE(mLevel.load(&error)) << error;
        Velbin::LoadLevelProperties();
    }

    std::vector<CEntityClassType*> mSavedClasses;
    COneRoomLevel mLevel;
    VelbinGame mGame;
};

TEST_F(VelbinGameLevelsTest, AListedLevelLoadsAndAnUnlistedOneIsRefusedUntouched) {
    writeDisc({{"intro.lvl", "LEVEL_INTRO", 0, 0, 0}, {"Room.lvl", "LEVEL_ROOM", 0, 1, 0}});
    String error;
    ASSERT_TRUE(mGame.loadLevel("ROOM.LVL", error)) << static_cast<const char*>(error);
    EXPECT_STREQ(mGame.getSetFileName(), "oneroom");
    auto* hinge = static_cast<CTestHinge*>(mGame.findActorByName("Hinge"));
    CActor* door = mGame.findActorByName("Door");
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(hinge->mParentActor.get(), door);
    CStrList warnings;
    ASSERT_TRUE(hinge->setup(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(hinge->attachParent, door);

    error = "the caller's text";
    EXPECT_FALSE(mGame.loadLevel("other.lvl", error));
    EXPECT_STREQ(error, "the caller's text");
    EXPECT_EQ(mGame.findActorByName("Hinge"), hinge) << "nothing unloaded";
    EXPECT_TRUE(mGame.isLevelLoaded());
    EXPECT_FALSE(mGame.loadLevel(nullptr, error));
}

TEST_F(VelbinGameLevelsTest, AnEmptyTableRefusesEveryLevel) {
    writeDisc({});
    String error;
    EXPECT_FALSE(mGame.loadLevel("room.lvl", error));
    EXPECT_FALSE(mGame.isLevelLoaded());
}

// The whole start-up, as the program runs it: the table is read after the engine's start-up,
// and without one the start-up still succeeds.
TEST_F(GameTest, StartUpReadsTheLevelTableAndAMissingOneFailsNothing) {
    for (const bool withTable : {true, false}) {
        SCOPED_TRACE(withTable);
        CTempDisc disc;
        if (withTable) {
            disc.add("data/levelprops.dat", makeLevelTable({{"a.lvl", "A", 0, 0, 0}, {"b.lvl", "B", 1, 2, 0}}));
        }
        useDevelopmentDisc(disc);
        Velbin::LevelProperties.add(); // left from before: read afresh
        CFileSystemReset::reset();
        gActorClassRegistry.clear();
        gPhysics->kill();
        ASSERT_TRUE(gGame->init());
        EXPECT_EQ(Velbin::LevelProperties.mCount, withTable ? 2 : 0);
        EXPECT_EQ(Velbin::GetIdxOfLevelWithFilename("b.lvl"), withTable ? 1 : -1);
        gGame->killFonts();
    }
    Velbin::LevelProperties.n(0);
}

} // namespace
