// Creatures on a written tower level driven by an assembled level script: the script spawns a
// creature that walks to its waypoint and, there, steals the top shape of the stack on the slot
// the waypoint names; knocked off, the creature gives the shape back to its stack. Then a creature
// on a slot meets a boosted stack in the tower's own frame and is knocked off by it.
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr float kE2eCreatureDt = 1.0f / 30.0f;
constexpr int kE2eRadialPos = 2;

// The level's programs: "main" spawns a creature at the spawn point "Spawn"; the spawn point's
// first waypoint event steals a shape there and holds the creature half a second.
const char* const kE2eLevelScript = R"K(
    .extern N spawnP "@CActor VelbinPibbetSpawn::kelvoSpawnPibbet{@VelbinPibbetSpawn}(float,string,float)"
    .extern N stealN "void VelbinPibbet::kelvoStopPibbetNSetAnimationNPopOffShape{@VelbinPibbet}(int,float,string,float,float)"
    .extern D spawn "VelbinPibbetSpawn Spawn"
    .string walk "TowerTestLoop"
    .string grab "TowerTestIdle"

    .func main "void main()"
        lea [20], @spawn
        mov [24], #f:6.0
        cstr [28]
        movs [28], @walk
        mov [32], #f:0.0
        call #spawnP, zero, #16
        ret

    .func steal "void waypointSteal(@VelbinPibbetSpawn,@VelbinPibbet)"
        mov [16], [-4]
        mov [20], #1
        mov [24], #f:0.5
        cstr [28]
        movs [28], @grab
        mov [32], #f:0.0
        mov [36], #f:1.0
        call #stealN, zero, #16
        ret
)K";

class CreaturesEndToEndTest : public CCreaturesFixture {
  protected:
    void TearDown() override {
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        CCreaturesFixture::TearDown();
    }
    // The level's programs on its disc and loaded as a level loads them.
    void loadScripts() {
        std::string program;
        std::string asmError;
        ASSERT_TRUE(kelvoAssemble("global", ".func helper \"void globalHelper()\"\n ret\n", program, asmError))
            << asmError;
        mLevel->disc().add("world/global.kelvo", program);
        const std::string level = mGame->getLevelName();
        ASSERT_TRUE(kelvoAssemble(level.c_str(), kE2eLevelScript, program, asmError)) << asmError;
        mLevel->disc().add("world/" + level + ".kelvo", program);
        mLevel->disc().mount();
        String error;
        ASSERT_TRUE(mGame->loadLevelScript(error)) << static_cast<const char*>(error);
    }
    // Runs the level program's "void main()" to its end.
    void runMain() {
        String error;
        const int program = KelvoVirtualMachine::findProgramByName(mGame->getLevelName());
        ASSERT_GE(program, 0);
        const int thread =
            KelvoVirtualMachine::createThread("void main()", 0, KelvoVirtualMachine::programList[program], error);
        ASSERT_GE(thread, 0) << static_cast<const char*>(error);
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(thread, error), eKelvoFinished)
            << static_cast<const char*>(error);
    }
};

TEST_F(CreaturesEndToEndTest, AScriptedCreatureStealsAtItsWaypointAndGivesTheShapeBackWhenKnockedOff) {
    const std::vector<STowerActorDesc> actors = {
        // Straight ahead of the spawn point and facing as it does: a straight 24-foot path.
        waypoint("Way1", 20.0f, -9.0f, 14.0f, 0.0f),
        {"Spawn",
         "VelbinPibbetSpawn",
         {{"pos", "20, -9, -10"},
          {"mPibbetWaypoint[0]", "Way1"},
          {"mCurrentPlatform", "VelbinPlatform1"},
          {"mRadialSlotPos[0]", std::to_string(kE2eRadialPos)}}}};
    ASSERT_TRUE(creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, actors)));
    auto* spawn = static_cast<VelbinPibbetSpawn*>(mGame->findActorByName("Spawn"));
    ASSERT_NE(spawn, nullptr);
    // Past the count-in, which clears the platforms as play begins.
    for (int i = 0; i < 600 && mTower->getState() == VelbinTower::eTowerStartup; ++i) {
        worldFrame(kE2eCreatureDt);
    }
    ASSERT_NE(mTower->getState(), VelbinTower::eTowerStartup);
    // Play held (as the script's pause holds it): no stack drops, the creatures go on.
    mTower->pauseGameplay();
    const int slot = ConvertToPS(RadialPos(kE2eRadialPos), platform(1)).val();
    const int raided = landedStack(1, slot, Velbin::eShapeTriangle, 3);
    const int other = landedStack(1, (slot + 1) % 4, Velbin::eShapeStar, 3);
    ASSERT_NO_FATAL_FAILURE(loadScripts());
    spawn->mWaypoint1Event.setData("void waypointSteal(@VelbinPibbetSpawn,@VelbinPibbet)");
    String error;
    ASSERT_TRUE(spawn->mWaypoint1Event.setup(error)) << static_cast<const char*>(error);

    ASSERT_NO_FATAL_FAILURE(runMain());
    ASSERT_EQ(creatures().size(), 1u) << "the script spawned one";
    VelbinPibbet* creature = creatures()[0];
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetWalking);
    int frames = 0;
    while (!creature->mCarried.mActive && frames < 300) {
        worldFrame(kE2eCreatureDt);
        ++frames;
    }
    ASSERT_TRUE(creature->mCarried.mActive) << "it reached the waypoint and stole";
    EXPECT_EQ(creature->mCarried.mShape, Velbin::eShapeTriangle);
    EXPECT_EQ(stack(raided).mCount, 2);
    EXPECT_EQ(stack(other).mCount, 3) << "only the waypoint's slot is raided";
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkPaused) << "the script holds it";
    for (int i = 0; i < 60; ++i) {
        worldFrame(kE2eCreatureDt);
    }
    EXPECT_EQ(creature->mCarried.mFloatState, VelbinFloatingShape::eHeld);
    EXPECT_EQ(creature->mWalkState, VelbinPibbet::eWalkBackward) << "and then it walks back with it";

    // Until thrown hammers come, the test knocks it off itself.
    creature->setAsKnockedOffPlatform();
    EXPECT_EQ(stack(raided).mCount, 3) << "the shape is back on its stack";
    EXPECT_FALSE(creature->mCarried.mActive);
    int retire = 0;
    while (!creatures().empty() && retire < 120) {
        worldFrame(kE2eCreatureDt);
        ++retire;
    }
    EXPECT_TRUE(creatures().empty()) << "retired three seconds after";
}

TEST_F(CreaturesEndToEndTest, ABoostedStackKnocksTheCreatureOnItsSlotOffInTheTowersFrame) {
    ASSERT_TRUE(creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal})));
    VelbinPibbet* creature = putCreature(1, 1);
    ASSERT_NE(creature, nullptr);
    gVelbinStats = VelbinStats();
    const int column = ConvertToRP(PlatformSlot(1), platform(1)).val();
    const int s = fallingStack(1, column, Velbin::eShapeSquare, 2, 6.0f, VelbinStack::eSpeedBoost);
    CTowerEventLog log;
    for (int i = 0; i < 5 && creature->mState == VelbinPibbet::ePibbetOnPlatform; ++i) {
        worldFrame(kE2eCreatureDt);
    }
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetKnockedOff);
    EXPECT_EQ(log.count(eVelbinEventCreatureKnockedOff), 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesKnockedOff, -1), 1);
    EXPECT_TRUE(stack(s).mBouncing) << "the stack bounces instead of landing";
    EXPECT_EQ(log.count(eVelbinEventStackLanded), 0);
}

} // namespace
