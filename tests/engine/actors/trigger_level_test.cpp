// A written level with a trigger and scripted actors run frame by frame: an actor walks through
// the trigger, whose enter event runs the level's script, which disables the crate inside the
// trigger through the trigger's own native.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/trigger.h"
#include "engine/game/game.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Walks 3 ft along +x every frame it is processed.
class CWalker : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void process(float) override {
        const CVector next = pos + CVector(3.0f, 0.0f, 0.0f);
        setPos(&next, nullptr);
    }
    static CEntity* create() { return new CWalker; }
    static CEntityClassType registryEntry;
};
CEntityClassType CWalker::registryEntry("CWalker", CWalker::create, nullptr, 1, &CActor::registryEntry,
                                        sizeof(CWalker));

int theEnters = 0; // in the program image: a script word can hold its address
int theLeaves = 0;

const char* const kGlobalProgram = R"K(
    .func helper "void globalHelper()"
        ret
)K";

// On enter: count it and clear the crates out of the trigger; on leave: count it.
const char* const kLevelProgram = R"K(
    .extern D enters "int theEnters"
    .extern D leaves "int theLeaves"
    .extern N clear "void CTrigger::deleteAllActorsInside{@CTrigger}(String)"
    .string crates "CTestProp"
    .func enter "void gateEnter(@CTrigger,@CActor)"
        addi @enters, @enters, one
        mov [16], [-8]
        cstr [20]
        movs [20], @crates
        call #clear, zero, #16
        ret
    .func leave "void gateLeave(@CTrigger,@CActor)"
        addi @leaves, @leaves, one
        ret
    .func main "void main()"
        ret
)K";

class TriggerLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!KelvoVirtualMachine::isInitialized()) {
            KelvoVirtualMachine::init();
        }
        KelvoVirtualMachine::unloadAllUserPrograms();
        for (const auto& g :
             {std::make_pair("int theEnters", &theEnters), std::make_pair("int theLeaves", &theLeaves)}) {
            if (!KelvoVirtualMachine::findExport(g.first)) {
                KelvoVirtualMachine::exportGlobalVariable(g.first, g.second, nullptr, nullptr);
            }
        }
        theEnters = 0;
        theLeaves = 0;
        registerTestClasses();
        registerDerivedEntityClass(&gActorClassRegistry, &CWalker::registryEntry);
    }
    void TearDown() override {
        mGame.unloadLevel();
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        gPortalSet->unload();
        gGameBase = gGame;
    }
    void addProgram(const char* name, const char* source) {
        std::string text;
        std::string err;
        ASSERT_TRUE(kelvoAssemble(name, source, text, err)) << err;
        mDisc.add(std::string("world/") + name + ".kelvo", text);
    }
    CTempDisc mDisc;
    CGame mGame;
};

TEST_F(TriggerLevelTest, AWalkerThroughATriggerRunsTheLevelScript) {
    addProgram("global", kGlobalProgram);
    addProgram("gates", kLevelProgram);
    mDisc.add("sets/yard.bst", writeLevelSet(generatedLevel(1, 1, 100.0f, 0, 1)));
    CLevelFileWriter level;
    level.version(19).setFilename("yard");
    level.block("actor-list", {{"Walker", "CWalker"}, {"Gate", "CTrigger"}, {"Crate", "CTestProp"}});
    level.actors({
        {"Walker", {{"pos", "30, 1, 50"}}},
        {"Gate",
         {{"pos", "50, 0, 50"},
          {"activationType", "1"},
          {"allowedActorClasses", "CWalker"},
          {"actorEnterEvent", "void gateEnter(@CTrigger,@CActor)"},
          {"actorLeaveEvent", "void gateLeave(@CTrigger,@CActor)"}}},
        {"Crate", {{"pos", "52, 1, 49"}}},
    });
    ASSERT_TRUE(level.ok()) << level.error();
    mDisc.add("world/gates.lvl", level.text());
    mDisc.mount();

    String error;
    ASSERT_TRUE(mGame.loadLevel("gates.lvl", error)) << static_cast<const char*>(error);
    CStrList errors;
    CStrList warnings;
    ASSERT_TRUE(mGame.getReady(errors, warnings)) << (errors.count() ? errors.get(0) : "");
    ASSERT_TRUE(mGame.scriptInitializeLevel(error)) << static_cast<const char*>(error);

    CActor* walker = mGame.findActorByName("Walker");
    CActor* gate = mGame.findActorByName("Gate");
    CActor* crate = mGame.findActorByName("Crate");
    ASSERT_TRUE(walker && gate && crate);
    ASSERT_GE(crate->bspNode, 0);
    EXPECT_EQ(static_cast<CTrigger*>(gate)->candidateCount, 1); // the walker
    mGame.enableCurrentGameType(walker);                        // the process list is built around it

    // From x 30 to past 60: enters at 45.0..55.0 (the box is 10 wide around x 50).
    for (int frame = 0; frame < 12; ++frame) {
        mGame.buildActiveSetActorList();
        mGame.buildActorProcessList();
        mGame.processActors(1.0f / 30.0f);
    }
    EXPECT_GT(walker->pos.x, 60.0f);
    EXPECT_EQ(theEnters, 1);
    EXPECT_EQ(theLeaves, 1);
    // Disabled, not deleted: it is still in the level.
    EXPECT_EQ(mGame.findActorByName("Crate"), crate);
    EXPECT_EQ(crate->createStatus, kCreateStatusDisabled);
    EXPECT_TRUE(gate->isEnabled());
    mGame.disableCurrentGameType(walker);
}

} // namespace
