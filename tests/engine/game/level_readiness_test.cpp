// Bringing a level up and down: the level's scripts (exports, setupLevel, main, the program kept
// across levels), getReady's steps and failures, packages, unloading, and a written level taken
// through the whole way.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/files/archive/file_info.h"
#include "engine/game/game.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/effect_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Keeps CActor's own set-up, which succeeds here, and has no saved version: its entry passes null
// where a version field's address could go.
class CReadyProp : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CReadyProp; }
    static CEntityClassType registryEntry;
};
CEntityClassType CReadyProp::registryEntry("CReadyProp", CReadyProp::create, nullptr, 1, &CActor::registryEntry,
                                           sizeof(CReadyProp));

// Its set-up fails.
class CBrokenProp : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Fails every time. getReady puts the actor's name in front of the text, so the list of errors
    // reads "Actor 'Bad': no model".
    bool setup(String& error, CStrList&) override {
        error = "no model";
        return false;
    }
    static CEntity* create() { return new CBrokenProp; }
    static CEntityClassType registryEntry;
};
CEntityClassType CBrokenProp::registryEntry("CBrokenProp", CBrokenProp::create, nullptr, 1, &CActor::registryEntry,
                                            sizeof(CBrokenProp));

// Counts the caching pass and the wholesale cache resets.
class CReadyGame : public CGame {
  public:
    // Counts the call and then does the real work. A count of 0 after getReady shows that it ended
    // before the caching step.
    bool cache(CStrList& errors, CStrList& warnings) override {
        ++mCacheCalls;
        return CGame::cache(errors, warnings);
    }
    void resetCaches() override {
        ++mResetCachesCalls;
        CGame::resetCaches();
    }
    int mCacheCalls = 0;
    int mResetCachesCalls = 0;
};

// setupLevel adds one before its idle and one after it: 0 means it never ran, 1 that it stopped at
// the idle, 2 that it reached its end.
int theSetupRuns = 0; // in the program image: a script word can hold its address

// The tests look this program up by name and never call its function. It has to stay when a level
// is unloaded and go when everything is.
const char* const kGlobalProgram = R"K(
    .func helper "void globalHelper()"
        ret
)K";

// Its setupLevel idles once before it finishes; it reaches actors and groups of the level and
// of its section by name.
const char* const kLevelProgram = R"K(
    .extern N idle "void idle()"
    .extern D runs "int theSetupRuns"
    .extern D door "CReadyProp Door"
    .extern D doors "CActorGroup doors"
    .extern D tower "CReadyProp Tower"
    .extern D guards "CActorGroup guards"
    .func setup "void setupLevel()"
        lea [8], @door
        lea [12], @doors
        lea [8], @tower
        lea [12], @guards
        addi @runs, @runs, one
        call #idle
        addi @runs, @runs, one
        ret
    .func main "void main()"
        call #idle
        ret
)K";

// Having no setupLevel is allowed: scriptInitializeLevel then logs a line and still starts main.
const char* const kLevelWithoutSetup = R"K(
    .func main "void main()"
        ret
)K";

class LevelReadinessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The virtual machine is global and outlives each fixture, so it is set up only once.
        // Programs left by an earlier test are dropped, and the two exports below are added only
        // when they are missing.
        if (!KelvoVirtualMachine::isInitialized()) {
            KelvoVirtualMachine::init();
        }
        KelvoVirtualMachine::unloadAllUserPrograms();
        if (!KelvoVirtualMachine::findExport("void idle()")) {
            KelvoVirtualMachine::exportNativeFunction(nullptr, "void idle()", KelvoGlobals_idle_proxy);
        }
        if (!KelvoVirtualMachine::findExport("int theSetupRuns")) {
            // Exports the variable by address, so a script's change to "runs" shows up directly in
            // theSetupRuns.
            KelvoVirtualMachine::exportGlobalVariable("int theSetupRuns", &theSetupRuns, nullptr, nullptr);
        }
        theSetupRuns = 0;
        // Emptied first because other tests fill the same global registry; then base classes go in
        // before the props, whose entries name CActor's as their parent.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CReadyProp::registryEntry);
        registerDerivedEntityClass(&gActorClassRegistry, &CBrokenProp::registryEntry);
        // A level's caching step caches the light textures of lights and views, and the set's fog
        // texture: the disc carries them (whether a texture table exists depends on earlier tests).
        for (const char* name :
             {"lights/default_spot", "lights/default_spot_falloff", "lights/default_omni_falloff",
              "lights/default_fake_spot", "lights/default_fake_spot_falloff", "lights/slow_spot_falloff", "volfog"}) {
            mDisc.add(std::string("art/") + name + ".tex",
                      makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        }
        mDisc.add("art/volfog.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    void TearDown() override {
        // Several tests have unloaded the level already, so this also runs with none loaded.
        // Threads are killed before the programs go, so that none is left standing in code that is
        // no longer there.
        mGame.unloadLevel();
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        gPortalSet->unload();
        gGameBase = gGame;
    }
    // Assembles the source and puts it on the disc as world/<name>.kelvo. A level picks its
    // program by its own name: keep.lvl gets keep.kelvo. The assertions leave only this helper,
    // not the calling test.
    void addProgram(const char* name, const char* source) {
        std::string text;
        std::string err;
        ASSERT_TRUE(kelvoAssemble(name, source, text, err)) << err;
        mDisc.add(std::string("world/") + name + ".kelvo", text);
    }
    // A level "name" on set "castle": two props, a section ("north") with two more and a group,
    // the level's own group and two heroes, one listed after the section.
    // A one-room set the level's "sets\\<name>.bst" names.
    void addSet(const char* name) {
        // The file name must match the set-filename in the level, which addLevel writes as
        // "castle"; a test that wants the set step to fail leaves this file out or gives it
        // another name.
        mDisc.add(std::string("sets/") + name + ".bst", writeLevelSet(generatedLevel(1, 1, 100.0f, 0, 1)));
    }
    // The order of the blocks decides the numbers that tests check. The section is read before the
    // level's own groups, so "guards" is group 0 and "doors" group 1. Sidekick is listed after the
    // section and so gets levelSection 1, like the section's own actors.
    void addLevel(const char* name) {
        CLevelFileWriter section;
        section.block("actor-list", {{"Tower", "CReadyProp"}, {"Guard", "CReadyProp"}});
        section.groups({{"guards", {"Guard", "Tower"}}});
        CLevelFileWriter level;
        level.version(19).setFilename("castle");
        level.block("actor-list", {{"Door", "CReadyProp"}, {"Hero", "CReadyProp"}});
        level.block("section-list", {{"s1", "north"}});
        level.block("actor-list", {{"Sidekick", "CReadyProp"}});
        level.block("list-of-heros", {{"hero_0", "Hero"}, {"hero_1", "Sidekick"}});
        level.groups({{"doors", {"Door"}}});
        ASSERT_TRUE(section.ok() && level.ok());
        mDisc.add("world/north.sec", section.text());
        mDisc.add(std::string("world/") + name + ".lvl", level.text());
    }
    // Returns what getReady returns. A level that doesn't even load is recorded as a failure here,
    // so a test that expects false can't pass for that reason.
    bool loadAndGetReady(const char* file) {
        mDisc.mount();
        String error;
        if (!mGame.loadLevel(file, error)) {
            ADD_FAILURE() << static_cast<const char*>(error);
            return false;
        }
        // Emptied so that the lists hold only what this getReady reports, even when a test brings
        // up a second level.
        mErrors.removeAll();
        mWarnings.removeAll();
        return mGame.getReady(mErrors, mWarnings);
    }
    // Joins the errors with a newline after each, so comparing the whole string also checks that
    // there are no others.
    std::string errors() const {
        std::string all;
        for (int i = 0; i < mErrors.count(); ++i) {
            all += std::string(mErrors.get(i)) + "\n";
        }
        return all;
    }
    // Looks for a live thread whose start address is that of the exported main. Without such an
    // export the loop ends at once and the answer is false.
    static bool mainThreadStarted() {
        const KelvoExport* main = KelvoVirtualMachine::findExport("void main()");
        for (int i = 0; main && i < KELVO_MAX_THREADS; ++i) {
            if (KelvoVirtualMachine::thread(i)->isLive() &&
                KelvoVirtualMachine::thread(i)->startAddress == main->value) {
                return true;
            }
        }
        return false;
    }
    CTempDisc mDisc;
    CReadyGame mGame;
    CStrList mErrors;
    CStrList mWarnings;
};

// The disc has the level but not its set. The single error names the set, and no caching has been
// done by then.
TEST_F(LevelReadinessTest, WithoutALevelSetGetReadyStopsAtTheSetStep) {
    addLevel("keep");
    EXPECT_FALSE(loadAndGetReady("keep.lvl"));
    EXPECT_EQ(errors(), "Can't load castle initialization data: Can't open castle.bst\n");
    EXPECT_EQ(mGame.mCacheCalls, 0);
}

TEST_F(LevelReadinessTest, AWrittenLevelComesUpRunsItsScriptAndGoesAway) {
    addProgram("global", kGlobalProgram);
    addProgram("keep", kLevelProgram);
    addLevel("keep");
    addSet("castle");
    // Starts before the bring-up so that the package lines land in it.
    CReportCapture capture;
    ASSERT_TRUE(loadAndGetReady("keep.lvl")) << errors();
    EXPECT_EQ(mGame.mCacheCalls, 1);
    // The loaded set is only reset, and packages are asked for in their order.
    const std::string& log = capture.text();
    const size_t common = log.find("Loading package 'common.pkg' {");
    const size_t own = log.find("Loading package 'keep.pkg' {");
    // Both must be found before their order means anything: a missing package gives npos, the
    // largest value, and the "less than" below would then hold for the wrong reason.
    EXPECT_NE(common, std::string::npos);
    EXPECT_NE(own, std::string::npos);
    EXPECT_LT(common, own);

    CActor* door = mGame.findActorByName("Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->setupState, 2);
    const KelvoExport* exported = KelvoVirtualMachine::findExport("CReadyProp Door");
    ASSERT_NE(exported, nullptr);
    // Scripts reach an actor through an export named by class and name. Its value is the actor's
    // address packed into a script word, so it is compared with addressToWord and not with the
    // pointer.
    EXPECT_EQ(uint32_t(exported->value), addressToWord(door));
    // The section's group was read first: the level's own follows it.
    exported = KelvoVirtualMachine::findExport("CActorGroup doors");
    ASSERT_NE(exported, nullptr);
    ASSERT_STREQ(mGame.getActorGroup(1)->mName, "doors");
    EXPECT_EQ(uint32_t(exported->value), addressToWord(mGame.getActorGroup(1)));

    EXPECT_EQ(gHeroCount, 2);
    EXPECT_EQ(gHeroList[1], mGame.findActorByName("Sidekick"));
    EXPECT_EQ(mGame.findActorByName("Tower")->levelSection, 1);
    EXPECT_EQ(mGame.findActorByName("Sidekick")->levelSection, 1);
    ASSERT_EQ(mGame.getActorGroupCount(), 2);
    EXPECT_EQ(mGame.getActorGroup(0)->mSection, 1);
    EXPECT_EQ(mGame.getActorGroup(0)->mCount, 2);
    EXPECT_NE(KelvoVirtualMachine::findExport("CActorGroup guards"), nullptr);
    EXPECT_NE(KelvoVirtualMachine::findExport("CReadyProp Tower"), nullptr);

    String error;
    // getReady loads the scripts but doesn't run them; this call does. It carries setupLevel past
    // its idle to the end before it returns, and main's thread is then live.
    ASSERT_TRUE(mGame.scriptInitializeLevel(error)) << static_cast<const char*>(error);
    EXPECT_EQ(theSetupRuns, 2); // idled once, ran on to the end
    EXPECT_TRUE(mainThreadStarted());

    mGame.unloadLevel();
    EXPECT_EQ(mGame.getFirstActor(), nullptr);
    EXPECT_EQ(mGame.findActorByName("Door"), nullptr);
    EXPECT_EQ(mGame.getSetActorCount(), 0);
    EXPECT_EQ(mGame.getActorGroupCount(), 0);
    EXPECT_EQ(mGame.getLevelSectionCount(), 0);
    EXPECT_EQ(gHeroCount, 0);
    // A program that isn't found gives a negative index. The level's own program goes with it,
    // while global stays for the next level.
    EXPECT_LT(KelvoVirtualMachine::findProgramByName("keep"), 0);
    EXPECT_GE(KelvoVirtualMachine::findProgramByName("global"), 0);
    // The export held the address of an actor that no longer exists, so it has to go together with
    // the level.
    EXPECT_EQ(KelvoVirtualMachine::findExport("CReadyProp Door"), nullptr);
}

// The effects a level started and did not end go with it: one following an actor, one a script
// started and released (it fades out only while play runs). Nothing after the level runs them,
// and the first points into an actor that is gone; the cached effect stays for the next level.
TEST_F(LevelReadinessTest, TheEffectsALevelStartedGoWithIt) {
    addProgram("global", kGlobalProgram);
    addProgram("keep", kLevelProgram);
    addLevel("keep");
    addSet("castle");
    mDisc.add(effectFilePath("fx_sparks"), writeEffectFile(SEffectFileDesc{}));
    CFlarionRun effects;
    ASSERT_TRUE(loadAndGetReady("keep.lvl")) << errors();
    String error;
    CStrList messages;
    // The effect is cached first, then started twice: once tracked by the door and once on its
    // own.
    ASSERT_TRUE(CParticleFx::cacheEffect("fx_sparks", error, messages)) << static_cast<const char*>(error);
    const int following = mGame.findActorByName("Door")->startTrackedEffect("fx_sparks");
    const int released = CParticleFx::startEffect("fx_sparks", 0, true);
    ASSERT_TRUE(CParticleFx::releaseEffect(released));
    // The released effect still counts, since no play runs here to fade it out. Both must be live
    // at this point, or the zero after the unload would prove nothing.
    ASSERT_EQ(CFlarionRun::liveInstances(), 2);

    // Unloads here and not in TearDown, which runs only after the local "effects" is gone.
    mGame.unloadLevel();
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);
    EXPECT_FALSE(CParticleFx::isEffectActive(following));
    EXPECT_FALSE(CParticleFx::isEffectActive(released));
    // With the whole heap free again, the instances have given back their memory as well as left
    // the count.
    EXPECT_EQ(gFlarionHeap.totalFreeBytes(), CFlarion::kHeapSize);
    EXPECT_NE(gFlarion->getEffect("fx_sparks"), nullptr) << "the cached effect stays";
}

TEST_F(LevelReadinessTest, ASecondLevelKeepsGlobalAndReplacesTheLevelProgram) {
    addProgram("global", kGlobalProgram);
    addProgram("first", kLevelProgram);
    addProgram("second", kLevelWithoutSetup);
    addLevel("first");
    addLevel("second");
    addSet("castle");
    ASSERT_TRUE(loadAndGetReady("first.lvl")) << errors();
    // Remembered by pointer, to compare once the second level is up.
    const KelvoProgram* global = KelvoVirtualMachine::program(KelvoVirtualMachine::findProgramByName("global"));
    // There is no unload in between: bringing up the second level has to drop the first one and
    // its program by itself.
    ASSERT_TRUE(loadAndGetReady("second.lvl")) << errors();
    EXPECT_EQ(KelvoVirtualMachine::program(KelvoVirtualMachine::findProgramByName("global")), global);
    EXPECT_LT(KelvoVirtualMachine::findProgramByName("first"), 0);
    EXPECT_GE(KelvoVirtualMachine::findProgramByName("second"), 0);

    CReportCapture capture;
    String error;
    ASSERT_TRUE(mGame.scriptInitializeLevel(error));
    EXPECT_NE(capture.text().find("setupLevel() not found.  No script initialization.\n"), std::string::npos);
    // The first level only got ready and never had its scripts initialized, and the second has no
    // setupLevel, so nothing has touched the counter.
    EXPECT_EQ(theSetupRuns, 0);
    EXPECT_TRUE(mainThreadStarted());
}

TEST_F(LevelReadinessTest, AFailingLevelScriptStillSetsUpAndCaches) {
    addProgram("global", kGlobalProgram);
    // The file is there but is no program, so loading the script fails while the set and the
    // actors are good.
    mDisc.add("world/broken.kelvo", "this is not a program\n");
    addLevel("broken");
    addSet("castle");
    EXPECT_FALSE(loadAndGetReady("broken.lvl"));
    ASSERT_EQ(mErrors.count(), 1) << errors();
    // rfind with position 0 tests for a prefix; what follows in the message is the loader's own
    // detail. Unlike a failing actor, a failing script makes getReady return false but doesn't
    // keep it from the later steps.
    EXPECT_EQ(std::string(mErrors.get(0)).rfind("Can't load level script.  Can't load script 'broken'.  ", 0), 0u);
    EXPECT_EQ(mGame.findActorByName("Door")->setupState, 2);
    EXPECT_EQ(mGame.mCacheCalls, 1);
}

TEST_F(LevelReadinessTest, ScriptExceptionsAreRecordedOnceAndMissionsStop) {
    String first;
    first = "first failure";
    String second;
    second = "second failure";
    CGame game;
    // Reporting only records the text. The first report is kept, and the next simulation step ends
    // the process with it.
    game.reportScriptException(first);
    game.reportScriptException(second);
    // EXPECT_EXIT runs its statement in a child process and matches what that prints to stderr.
    // The exit therefore doesn't end the test, and "game" is unchanged here for the next check.
    EXPECT_EXIT(game.simStepPrePhysics(), ::testing::ExitedWithCode(1), "first failure");
    EXPECT_EXIT(
        {
            String error;
            game.loadMission("m1", error);
        },
        ::testing::ExitedWithCode(1), "CGameBase::loadMission - missions not yet supported");
}

TEST_F(LevelReadinessTest, AnActorThatFailsItsSetUpEndsTheBringUpBeforeCaching) {
    addProgram("global", kGlobalProgram);
    addProgram("bad", kLevelWithoutSetup);
    CLevelFileWriter level;
    level.version(19).setFilename("castle");
    // The broken prop stands between two good ones, so "Later" shows whether set-up goes on after
    // a failure.
    level.block("actor-list", {{"Good", "CReadyProp"}, {"Bad", "CBrokenProp"}, {"Later", "CReadyProp"}});
    mDisc.add("world/bad.lvl", level.text());
    addSet("castle");
    EXPECT_FALSE(loadAndGetReady("bad.lvl"));
    EXPECT_EQ(errors(), "Actor 'Bad': no model\n");
    EXPECT_EQ(mGame.findActorByName("Later")->setupState, 2); // every actor is still set up
    EXPECT_EQ(mGame.mCacheCalls, 0);
}

TEST_F(LevelReadinessTest, ADifferentSetIsLoadedNotReset) {
    addLevel("keep");
    addSet("dungeon");
    mDisc.mount();
    String error;
    CStrList warnings;
    // Puts another set in place before the level loads. gPortalSet is global and holds one set at
    // a time, so loadSet must compare names and not just ask whether something is loaded.
    ASSERT_TRUE(gPortalSet->load("dungeon", error, warnings)) << static_cast<const char*>(error);
    // Loading the level only records the name of its set; the set itself is read by loadSet.
    ASSERT_TRUE(mGame.loadLevel("keep.lvl", error));
    // The level names "castle", which the disc lacks: it is read, not reset, so it fails.
    EXPECT_FALSE(mGame.loadSet(error, warnings));
    addSet("castle");
    mDisc.mount();
    ASSERT_TRUE(mGame.loadSet(error, warnings)) << static_cast<const char*>(error);
    EXPECT_STREQ(gPortalSet->getName(), "castle");
    // Loaded now (the name in any case): only reset, the disc is not read again.
    mDisc.add("sets/castle.bst", "");
    mDisc.mount();
    EXPECT_TRUE(mGame.loadSet(error, warnings));
}

TEST_F(LevelReadinessTest, UnloadingEverythingDropsSetProgramsAndCachesUnlessStaging) {
    for (const bool staging : {false, true}) {
        addProgram("global", kGlobalProgram);
        addProgram("keep", kLevelProgram);
        addLevel("keep");
        addSet("castle");
        ASSERT_TRUE(loadAndGetReady("keep.lvl")) << errors();
        // Bringing the level up may reset caches too, so counting starts only now.
        mGame.mResetCachesCalls = 0;
        const bool savedStaging = gUseStagingArea;
        // The flag is global. It is changed just for this one call and put back before any check,
        // so a failed check can't leave it switched for other tests.
        gUseStagingArea = staging;
        mGame.unloadEverything();
        gUseStagingArea = savedStaging;
        EXPECT_EQ(mGame.mResetCachesCalls, staging ? 0 : 1);
        EXPECT_FALSE(gPortalSet->isLoaded());
        // Here the global program goes too, which unloadLevel alone leaves in place.
        EXPECT_EQ(KelvoVirtualMachine::findProgramByName("global"), -1);
        EXPECT_EQ(mGame.getFirstActor(), nullptr);
        EXPECT_FALSE(mGame.isLevelLoaded());
    }
}

// Between levels the game drops what nothing uses: a texture the level cached and let go
// leaves the cache, one still held stays where it is.
TEST(ResetUnusedTest, NamedTexturesNothingHoldsLeaveTheCache) {
    CTextureCacheSetup textures(16);
    for (const char* name : {"kept", "dropped", "last"}) {
        textures.add(std::string("art/") + name + ".tex",
                     makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    // Gives the slot of a named texture, or -1. The search starts at slot 1 and ends at
    // slotCountUsed, so a name left in a slot past that count is not found.
    auto slotOf = [](const char* name) {
        for (int i = 1; i < slotCountUsed; ++i) {
            if (std::string(slotList[i].name) == name) {
                return i;
            }
        }
        return -1;
    };
    textureStruct kept, dropped, last;
    kept.setName("kept");
    dropped.setName("dropped");
    last.setName("last");
    String error;
    CStrList messages;
    for (textureStruct* t : {&kept, &dropped, &last}) {
        ASSERT_TRUE(CMini3D::cacheTexture(t, error, messages)) << static_cast<const char*>(error);
    }
    const int keptSlot = slotOf("kept");
    const int usedBefore = slotCountUsed;
    // The next checks rest on this: "last" has to sit in the final used slot for the count to
    // shrink when it is freed.
    ASSERT_EQ(slotOf("last"), usedBefore - 1);
    CMini3D::releaseTexture(&dropped);
    CMini3D::releaseTexture(&last);
    gGame->resetUnused();
    EXPECT_EQ(slotOf("dropped"), -1);
    EXPECT_EQ(slotOf("last"), -1);
    // Two textures leave but the count falls by only one: it drops for the freed slot at the end,
    // not for each one freed.
    EXPECT_EQ(slotCountUsed, usedBefore - 1) << "the freed last slot is no longer counted as used";
    // The slot number must not change, since whoever holds the texture may refer to it by that
    // number.
    EXPECT_EQ(slotOf("kept"), keptSlot);
    // Still the one hold that cacheTexture gave it; the clean-up neither took it nor added to it.
    EXPECT_EQ(slotList[keptSlot].referenceCount, 1);
    EXPECT_NE(slotOf("white.tga"), -1) << "the screen's own textures are held";
}

} // namespace
