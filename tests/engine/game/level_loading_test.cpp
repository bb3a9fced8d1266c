// The level file: versions, actors with their classes and blocks, heroes, groups, sections and
// cinematics, and every failure leaving no level behind.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/cinemat.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_file_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A prop class whose saved versions the level may name (latest 3).
class CLevelProp : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CLevelProp; }
    // The registry entry takes this field's address, so the version a level names in its
    // actor-version-list lands here: castle.lvl lists CLevelProp at 2, and the field reads 2 after
    // that load.
    static int fileVersion;
    static CEntityClassType registryEntry;
};
int CLevelProp::fileVersion = 1;
CEntityClassType CLevelProp::registryEntry("CLevelProp", CLevelProp::create, &CLevelProp::fileVersion, 3,
                                           &CActor::registryEntry, sizeof(CLevelProp));

class LevelLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The registry is global and may still hold classes from another test, so it is emptied
        // first. The classes then go in from base to derived, because CLevelProp's entry points to
        // CActor's as its parent.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CLevelProp::registryEntry);
    }
    void TearDown() override {
        // The level goes while its game is still alive. The fixture's game is destroyed soon after
        // this, so gGameBase is set back to gGame and can't be left pointing at it.
        mGame.unloadLevel();
        gGameBase = gGame;
    }
    // A writer collects its errors until they are asked for here. The assertion leaves only this
    // helper, not the test that called it, so after a writer error the file is missing and the
    // load that follows fails too.
    void addFile(const std::string& name, const CLevelFileWriter& writer) {
        ASSERT_TRUE(writer.ok()) << writer.error();
        mDisc.add("world/" + name, writer.text());
    }
    // Mounts before every load, so files added since the last one are seen. The name carries its
    // extension but not the "world/" folder that addFile puts in front.
    bool load(const char* name, String& error) {
        mDisc.mount();
        return mGame.loadLevel(name, error);
    }
    // Returns the error text of a load that has to fail, after checking that no actor, level or
    // group outlived it. Each call replaces bad.lvl, so a test can run many broken levels in a
    // row.
    std::string loadFails(const CLevelFileWriter& level) {
        addFile("bad.lvl", level);
        String error;
        EXPECT_FALSE(load("bad.lvl", error));
        EXPECT_EQ(mGame.getFirstActor(), nullptr) << "a failed load leaves no actor";
        EXPECT_FALSE(mGame.isLevelLoaded());
        EXPECT_EQ(mGame.getActorGroupCount(), 0);
        return static_cast<const char*>(error);
    }
    // Members are destroyed in reverse order, so the game goes before the disc it read from.
    CTempDisc mDisc;
    CGame mGame;
};

TEST_F(LevelLoadingTest, OnlyASupportedVersionLoads) {
    // Versions 9 and 19 are the two ends of the accepted range, with 8 and 20 just outside it. One
    // good case spells the tag in capitals, since tags match in any case.
    struct Case {
        const char* tag;
        int version;
        const char* error; // empty: loads
    } cases[] = {
        {"version", 19, ""},
        {"VERSION", 9, ""},
        {"version", 20, "Invalid level version number: 20, current version is 19.(You probably have an old .exe)"},
        {"version", 8, "This level uses level version 8, which we don't support anymore!."},
    };
    for (const Case& c : cases) {
        CLevelFileWriter level;
        level.property(c.tag, std::to_string(c.version));
        addFile("v.lvl", level);
        String error;
        // Text left over from an earlier call must not survive a good load: the loading cases
        // expect an empty error here.
        error = "stale";
        const bool loaded = load("v.lvl", error);
        EXPECT_EQ(loaded, c.error[0] == 0) << c.version;
        EXPECT_STREQ(error, c.error);
        if (loaded) {
            // The level's name is its file name without the extension. The file gives no
            // description, and then the description reads the same as the name.
            EXPECT_STREQ(mGame.getLevelName(), "v");
            EXPECT_STREQ(mGame.getLevelDescription(), "v");
        }
    }
}

// The set's file name fills its field at 63 characters; one more is refused.
TEST_F(LevelLoadingTest, ASetFileNameFillsItsFieldExactly) {
    const std::string longest(63, 's');
    CLevelFileWriter full;
    full.version(19).setFilename(longest);
    addFile("full.lvl", full);
    String error;
    ASSERT_TRUE(load("full.lvl", error)) << static_cast<const char*>(error);
    EXPECT_EQ(std::string(mGame.getSetFileName()), longest);
    // With the first level gone, the checks in loadFails look only at what the refused load leaves
    // behind.
    mGame.unloadLevel();

    CLevelFileWriter over;
    over.version(19).setFilename(longest + "s");
    EXPECT_EQ(loadFails(over), "Failed to read set-filename. Input value is too long. 63 characters allowed");
}

TEST_F(LevelLoadingTest, ALevelWithSectionsGroupsHeroesAndCinematics) {
    // A section file has the same blocks as a level: here its own actors and a group of them. The
    // section-list names it "east", without the ".sec".
    CLevelFileWriter east;
    east.block("actor-list", {{"EastProp", "CLevelProp"}});
    east.groups({{"eastGroup", {"EastProp"}}});
    addFile("east.sec", east);
    CLevelFileWriter west;
    west.block("actor-list", {{"WestProp", "CLevelProp"}});
    addFile("west.sec", west);

    CLevelFileWriter level;
    level.version(19).setFilename("castle").property("Dependencies", "a.mdl").property("Kelvo-Includes", "x");
    // CGoneLongAgo is in no registry, yet listing a version for it doesn't fail the load. The
    // version 2 given for CLevelProp is below its latest, 3, and is accepted.
    level.block("actor-version-list", {{"CLevelProp", "2"}, {"CGoneLongAgo", "7"}});
    level.block("ACTOR-LIST", {{"Hero", "CLevelProp"}, {"Sidekick", "CLevelProp"}, {"Door", "CLevelProp"}});
    // The actors block only fills in actors that an actor-list has already created; a name that
    // isn't there fails the load, as "Ghost" does further down.
    level.actors({{"Door", {{"processRadius", "12.5"}}}});
    // Three heroes are listed but gHeroCount ends at 2: hero_0 and hero_1 are taken, and hero_2,
    // the door, is not.
    level.block("list-of-heros", {{"hero_0", "Hero"}, {"hero_1", "Sidekick"}, {"hero_2", "Door"}});
    level.groups({{"doors", {"Door", "Hero", "Nobody", "Sidekick"}}});
    level.block("selection-sets-for-editor-only", {{"set1", "Door"}});
    // Sections are read where this block stands. The level's own group came before it and gets
    // index 0, and eastGroup follows at index 1.
    level.block("section-list", {{"s1", "east"}, {"s2", "west"}});
    level.block("actor-list", {{"Late", "CLevelProp"}});
    level.block("cinemat-version-list", {{"CNoSuchEvent", "1"}});
    level.block("cinemat-list", {{"cinemat", "intro"}, {"cinemat", "outro"}});
    // The bodies may come in another order than the cinemat-list: "outro" is filled first but
    // keeps index 1, its place in the list. The first endBlock closes "outro", the one on the next
    // line closes "cinemats".
    level.beginBlock("cinemats").beginBlock("outro").block("properties", {{"duration", "4"}}).endBlock();
    level.block("intro", {}).endBlock();
    addFile("castle.lvl", level);

    String error;
    ASSERT_TRUE(load("castle.lvl", error)) << static_cast<const char*>(error);
    EXPECT_STREQ(mGame.getSetFileName(), "castle");
    EXPECT_EQ(CLevelProp::fileVersion, 2);
    // Found by "door" although the file says "Door": actor names match in any case.
    CActor* door = mGame.findActorByName("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->processRadius, 12.5f);
    EXPECT_EQ(door->levelSection, 0);
    EXPECT_EQ(gHeroCount, 2);
    EXPECT_EQ(gHeroList[0], mGame.findActorByName("Hero"));
    EXPECT_EQ(gHeroList[1], mGame.findActorByName("Sidekick"));

    ASSERT_EQ(mGame.getActorGroupCount(), 2);
    const CActorGroup* doors = mGame.getActorGroup(0);
    EXPECT_STREQ(doors->mName, "doors");
    EXPECT_EQ(doors->mSection, 0);
    ASSERT_EQ(doors->mCount, 2); // "Nobody" ends the list
    EXPECT_EQ(doors->get(1), mGame.findActorByName("Hero"));
    EXPECT_EQ(mGame.getActorGroup(1)->mSection, 1);

    EXPECT_EQ(mGame.getLevelSectionCount(), 2);
    // The table counts from 0 but actors count sections from 1, as 0 stands for the level file
    // itself. So "west" is entry 1 here while WestProp carries levelSection 2.
    EXPECT_STREQ(CGameBase::levelSections[1], "west");
    EXPECT_EQ(mGame.findActorByName("EastProp")->levelSection, 1);
    EXPECT_EQ(mGame.findActorByName("WestProp")->levelSection, 2);
    EXPECT_EQ(mGame.findActorByName("Late")->levelSection, 2); // after the section list
    ASSERT_EQ(mGame.getCinematCount(), 2);
    EXPECT_STREQ(mGame.getCinemat(1)->mName, "outro");
    EXPECT_EQ(mGame.getCinemat(1)->mDuration, 4.0f);

    // Deleting an actor takes it out of the level's groups first.
    deleteActor(door);
    // The group held Door and Hero, so one member is left. The pointer to the group is still good
    // because the level has not been unloaded yet.
    EXPECT_EQ(doors->mCount, 1);
    mGame.unloadLevel();
    EXPECT_EQ(mGame.getFirstActor(), nullptr);
    EXPECT_EQ(mGame.findActorByName("Hero"), nullptr);
    EXPECT_EQ(gHeroCount, 0);
    EXPECT_EQ(mGame.getCinematCount(), 0);
}

TEST_F(LevelLoadingTest, EveryFailureNamesItsCauseAndLeavesNoLevel) {
    // A name of exactly 32 characters is already refused, for an actor (case 2) and for a group
    // (case 8).
    const std::string name32(32, 'n');
    std::vector<std::pair<std::string, std::string>> cinematList;
    // One cinemat more than the table holds.
    for (int i = 0; i < CGameBase::kMaxCinemats + 1; ++i) {
        cinematList.push_back({"cinemat", "c" + std::to_string(i)});
    }
    struct Case {
        std::string error;
        CLevelFileWriter level;
    };
    std::vector<Case> cases(9);
    cases[0].error = "Failed to find actor by name (Ghost)";
    cases[0].level.block("actor-list", {{"Real", "CLevelProp"}}).actors({{"Ghost", {}}});
    cases[1].error = "Too many cinemats";
    cases[1].level.block("actor-list", {{"Real", "CLevelProp"}}).block("cinemat-list", cinematList);
    cases[2].error = "Actor name-length (" + name32 + ") too long expected 32 found 32 characters. ";
    cases[2].level.block("actor-list", {{"Real", "CLevelProp"}, {name32, "CLevelProp"}});
    cases[3].error = "Can't create actor of (CNope) class type. ";
    // "Real" is created before the unknown class is met, so the failure also has to remove an
    // actor that already exists.
    cases[3].level.block("actor-list", {{"Real", "CLevelProp"}, {"Odd", "CNope"}});
    cases[4].error = "Actor type CLevelProp is saved in level in format version 4, but the latest version this .EXE "
                     "supports is 3!";
    // One above the latest version in CLevelProp's registry entry. The list alone fails the load;
    // no actor of the class is needed.
    cases[4].level.block("actor-version-list", {{"CLevelProp", "4"}});
    cases[5].error = "Unrecognized property-tag (banana)";
    cases[5].level.block("actor-list", {{"Real", "CLevelProp"}}).property("banana", "1");
    cases[6].error = "Unrecognized block-start tag (fruit)";
    cases[6].level.block("fruit", {});
    cases[7].error = "Failed to find cinemat by name (missing)";
    cases[7].level.block("cinemat-list", {{"cinemat", "intro"}}).cinemats({{"missing", {}}});
    cases[8].error = "Actor group name length is too long. 32 characters allowed.";
    cases[8].level.block("actor-list", {{"Real", "CLevelProp"}}).groups({{name32, {"Real"}}});
    for (Case& c : cases) {
        const std::string error = loadFails(c.level);
        // Only the start of the message is compared, so the loader may add detail after the
        // expected text.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
}

// A file cut short at a line's end reads cleanly to its last line; the blocks it leaves open
// show that the rest is missing, so it fails like any other damaged level.
TEST_F(LevelLoadingTest, ALevelCutShortAtALineEndFails) {
    CLevelFileWriter level;
    level.block("actor-list", {{"Real", "CLevelProp"}, {"Other", "CLevelProp"}});
    level.actors({{"Real", {{"processRadius", "12.5"}}}});
    const std::string whole = level.text();
    struct Case {
        const char* cutBefore; // the line the file ends before
        const char* error;
    };
    // Each cut leaves one block open. Before "</actors>" the actor-list and Real's own block are
    // already closed; before "</actor-list>" the actors block has not begun.
    const Case cases[] = {
        {"</actors>", "Unexpected end of file inside 1 open block"},
        {"</actor-list>", "Unexpected end of file inside 1 open block"},
    };
    for (const Case& c : cases) {
        const size_t at = whole.rfind(c.cutBefore);
        ASSERT_NE(at, std::string::npos) << whole;
        // Cuts after the newline that ends the previous line, so the last line kept is whole. Were
        // there no newline, npos + 1 would wrap to 0, the start of the text.
        const size_t lineStart = whole.rfind('\n', at) + 1;
        mDisc.add("world/cut.lvl", whole.substr(0, lineStart));
        String error;
        EXPECT_FALSE(load("cut.lvl", error)) << c.cutBefore;
        EXPECT_STREQ(static_cast<const char*>(error), c.error) << c.cutBefore;
        EXPECT_EQ(mGame.getFirstActor(), nullptr) << "a failed load leaves no actor";
        EXPECT_FALSE(mGame.isLevelLoaded());
    }
    // The whole file still loads.
    mDisc.add("world/whole.lvl", whole);
    // Loading the uncut text shows that the failures above come from the cut and not from the
    // level itself.
    String error;
    EXPECT_TRUE(load("whole.lvl", error)) << static_cast<const char*>(error);
}

TEST_F(LevelLoadingTest, SectionsThatLoopOrOverflowTheTableFail) {
    CLevelFileWriter self;
    self.block("section-list", {{"s", "loop"}});
    addFile("loop.sec", self);
    CLevelFileWriter a;
    a.block("section-list", {{"s", "b"}});
    addFile("a.sec", a);
    CLevelFileWriter b;
    // InB is created before b leads back to a, so this failure has to clear an actor made inside a
    // nested section.
    b.block("actor-list", {{"InB", "CLevelProp"}}).block("section-list", {{"s", "a"}});
    addFile("b.sec", b);
    CLevelFileWriter empty;
    empty.version(19);
    addFile("empty.sec", empty);
    std::vector<std::pair<std::string, std::string>> seventeen;
    // One section listed 17 times is no loop, as it never lists itself, but each listing takes a
    // table entry: 16 fit and the 17th fails.
    for (int i = 0; i < 17; ++i) {
        seventeen.push_back({"s" + std::to_string(i), "empty"});
    }
    struct Case {
        std::vector<std::pair<std::string, std::string>> sections;
        const char* error;
    } cases[] = {
        {{{"s", "loop"}}, "Level section loop lists itself"},
        {{{"s", "a"}}, "Level section a lists itself"},
        {seventeen, "Too many level sections (max is 16): can't load section empty"},
        {{{"s", "gone"}}, "Can't open section\\gone.sec"},
    };
    for (const Case& c : cases) {
        CLevelFileWriter level;
        // "Top" exists before any section is read, so every one of these failures has an actor to
        // clean up.
        level.block("actor-list", {{"Top", "CLevelProp"}}).block("section-list", c.sections);
        EXPECT_EQ(loadFails(level), c.error);
    }
    String error;
    EXPECT_FALSE(load("nothere.lvl", error));
    EXPECT_STREQ(error, "Can't open world\\nothere.lvl");
}

} // namespace
