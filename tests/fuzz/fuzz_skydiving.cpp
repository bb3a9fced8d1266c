// The sky-diving mode. Its level files: the input is a level read by the game with every class
// start-up registers (the game type, rings, flying enemies and bosses among them) on the one-room
// set with the mode's models and the level table; it loads or is refused with its message, its
// actors are set up and a few frames of play run. And the rings' clock strings: the input is the
// text of a ring's positions, read into degrees as the rings read it.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/class_registration.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/model_cache.h"
#include "engine/script/kelvo.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/clock_string.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/one_room_level.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_table_writer.h"

#include <memory>
#include <string>

namespace {

// ---- Sky-diving levels -----------------------------------------------------------------------------

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFramesPlayed = 4;

COneRoomLevel* ourRoom = nullptr;
VelbinGame* ourGame = nullptr;

void initSkyLevel() {
    static COneRoomLevel theRoom;
    ourRoom = &theRoom;
    addSkyDivingAssets(theRoom.disc());
    theRoom.disc().add("data/levelprops.dat", makeLevelTable({{"sky.lvl", "LEVEL_SKY", 1, 3, 0}}));
    std::string error;
    if (!theRoom.load(&error)) {
        fuzzCheckFailed(error.c_str(), __FILE__, __LINE__);
    }
    Velbin::LoadLevelProperties();
    initScratchMemory();
    initSkeletalSystem();
    CModelCache::init();
    gActorClassRegistry.clear();
    KelvoVirtualMachine::init(); // the classes' natives go into it
    registerStartUpClasses();
    // One player on the first controller, on the mode's screen.
    for (int i = 0; i < 4; ++i) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        info.clear();
        if (i == 0) {
            info.mIcon = 1;
            info.mController = 0;
            info.mProfile = 0;
        }
    }
    gGame->setGameMode(0);
    gGame->resetFirstPlayerController(-1);
    gVelbinScreenMgr->gotoNewScreen(eScrSkydivingGame, 0);
    static VelbinGame theGame;
    ourGame = &theGame;
}

void unloadSkyLevel() {
    ourGame->unloadLevel();
}

void runSkyLevel(const uint8_t* data, size_t size) {
    ourRoom->disc().add("world/sky.lvl", std::string(reinterpret_cast<const char*>(data), size));
    ourRoom->disc().mount();
    CFileSystemReset::reset();
    String error;
    if (!ourGame->loadLevel("sky.lvl", error)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(ourGame->getFirstActor() == nullptr);
        unloadSkyLevel();
        return;
    }
    CStrList errors;
    CStrList warnings;
    ourGame->setupActors(errors, warnings);
    ourGame->buildActiveSetActorList();
    ourGame->buildActorProcessList();
    for (int frame = 0; frame < kFramesPlayed; ++frame) {
        ourGame->processActors(kFrame);
    }
    unloadSkyLevel();
}

void seedsSkyLevel(FuzzSeeds& out) {
    out.push_back({"two_rings", writeSkyLevel(skyCourse(
                                    {{"mVelbinFallSpeed", "12"}}, {"0, 60, 0", "0, 30, 0"},
                                    {{"mShapeChainInitialNumShapes", "3"}, {"mShapeChainInitialAngleOffset", "0"}}))});
    out.push_back({"ring_creatures", writeSkyLevel(skyCourse({}, {"0, 60, 0", "0, 30, 0", "0, 10, 0"},
                                                             {{"mRocketPibbetPositions", "3 9"},
                                                              {"mSkyRingObstacleExists", "1"},
                                                              {"mSkyRingObstaclePositions", "12 6"},
                                                              {"mSkyBoosterPositions", "1 2 3"}}))});
    std::vector<SSkyActorSpec> enemies = skyCourse({}, {"0, 60, 0", "0, 30, 0"});
    enemies.push_back({"Flyer", "VelbinSkyFlyingEnemy", {{"pos", "0, 40, 0"}}});
    enemies.push_back({"Zeppelin", "VelbinSkyBossZeppelin", {{"pos", "0, 20, 0"}}});
    out.push_back({"enemies", writeSkyLevel(enemies)});
}

// ---- Clock strings ---------------------------------------------------------------------------------

void runClockString(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // cut at a NUL, as a ring's text
    int degrees[kMaxClockPositions];
    if (!BuildArrayOfDegreesFromClockFormattedString(degrees, text.c_str())) {
        FUZZ_CHECK(text.c_str()[0] == 0 && degrees[0] == 0);
        return;
    }
    const int n = CountClockPositions(degrees);
    FUZZ_CHECK(n >= 0 && n <= kMaxClockPositions);
    for (int i = 0; i < n; ++i) {
        FUZZ_CHECK(degrees[i] != 0);
    }
}

void seedsClockString(FuzzSeeds& out) {
    out.push_back({"four", "12 3  6 9"});
    out.push_back({"fourteen", "1 2 3 4 5 6 7 8 9 10 11 12 1 2"});
    out.push_back({"ended", "3 -6 9"});
    out.push_back({"long", std::string(63, ' ') + "12 3"});
}

const SFuzzTarget kSkyLevel = {"sky_level", initSkyLevel, runSkyLevel, seedsSkyLevel, nullptr, unloadSkyLevel};
const SFuzzTarget kClockString = {"clock_string", nullptr, runClockString, seedsClockString, nullptr, nullptr};
const CFuzzRegistration theSkyLevel(kSkyLevel);
const CFuzzRegistration theClockString(kClockString);

} // namespace
