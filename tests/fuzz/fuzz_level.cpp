// Levels: the level set (".bst" under "sets", read from the scratch disc as the game reads it)
// and the level file with one section file (the input cut at its first NUL: the level, then
// the section "world/s.sec"). A set or level loads or is refused with its message and leaves
// nothing behind; a damaged set may also make one of the fatal stops its records end in.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/render/material.h"
#include "engine/scene/skybox.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <memory>
#include <string>

namespace {

// ---- Level sets ---------------------------------------------------------------------------------

void unloadSet() {
    gPortalSet->unload();
    gSkyBox.reset();
}

void runLevelSet(const uint8_t* data, size_t size) {
    fuzzDiscFile("sets/fuzz.bst", std::string(reinterpret_cast<const char*>(data), size));
    String error;
    CStrList messages;
    const int materialsBefore = CMaterialCache::getUsedCount();
    if (!gPortalSet->load("fuzz", error, messages)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(gPortalSet->mNumRooms == 0);
    }
    unloadSet();
    // Whatever the set took of the material cache it gives back.
    FUZZ_CHECK(CMaterialCache::getUsedCount() == materialsBefore);
}

void seedsLevelSet(FuzzSeeds& out) {
    out.push_back({"two_rooms", writeLevelSet(twoBoxRooms())});
    SLevelSetDesc full = twoBoxRooms();
    full.materials = {SMaterialDesc{"", "", 0, 0}, SMaterialDesc{"", "", 8, 0}};
    full.streamedTextureMasks = {1, 0};
    SSetLight light;
    light.rooms = {0, 1};
    full.lights = {light};
    full.probes = {SSetProbe()};
    full.rooms[0].probes = {0};
    full.rooms[0].lights = {0};
    SSetBreaker breaker;
    breaker.pieces = {SSetBreakerPiece()};
    breaker.links = {{0, 0, 0x8000}};
    breaker.onBroken = "broken";
    full.breakers = {breaker};
    full.navMesh = gridNavMesh(2, 2, 10.0f);
    SSkyLayerDesc dome;
    full.sky.layers = {dome};
    out.push_back({"materials_lights_breakers_nav_sky", writeLevelSet(full)});
}

// ---- Level files --------------------------------------------------------------------------------

class CFuzzProp : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CFuzzProp; }
    static int fileVersion;
    static CEntityClassType registryEntry;
};
int CFuzzProp::fileVersion = 1;
CEntityClassType CFuzzProp::registryEntry("CFuzzProp", CFuzzProp::create, &CFuzzProp::fileVersion, 3,
                                          &CActor::registryEntry, sizeof(CFuzzProp));

CGame* ourGame = nullptr;

void initLevelFile() {
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    registerDerivedEntityClass(&gActorClassRegistry, &CFuzzProp::registryEntry);
    static CGame theGame;
    ourGame = &theGame;
}

void unloadLevel() {
    ourGame->unloadLevel();
    CFuzzProp::fileVersion = 1;
}

void runLevelFile(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts = fuzzSplit(data, size, 2);
    fuzzDiscWrite("world/fuzz.lvl", parts[0]);
    fuzzDiscWrite("world/s.sec", parts.size() > 1 ? parts[1] : std::string());
    fuzzDiscMount();
    String error;
    if (!ourGame->loadLevel("fuzz.lvl", error)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(ourGame->getFirstActor() == nullptr);
        FUZZ_CHECK(!ourGame->isLevelLoaded());
        FUZZ_CHECK(ourGame->getActorGroupCount() == 0);
    }
    unloadLevel();
}

void seedsLevelFile(FuzzSeeds& out) {
    CLevelFileWriter section;
    section.block("actor-list", {{"SectionProp", "CFuzzProp"}});
    section.groups({{"sectionGroup", {"SectionProp"}}});
    CLevelFileWriter level;
    level.version(19).setFilename("castle").property("Dependencies", "a.mdl");
    level.block("actor-version-list", {{"CFuzzProp", "2"}, {"CGoneLongAgo", "7"}});
    level.block("actor-list", {{"Hero", "CFuzzProp"}, {"Door", "CFuzzProp"}});
    level.actors({{"Door", {{"processRadius", "12.5"}}}});
    level.block("list-of-heros", {{"hero_0", "Hero"}});
    level.groups({{"doors", {"Door", "Nobody"}}});
    level.block("section-list", {{"s1", "s"}});
    level.block("cinemat-list", {{"cinemat", "intro"}});
    level.cinemats({{"intro", {{"anything", "1"}}}});
    out.push_back({"level_and_section", fuzzJoin({level.text(), section.text()})});
    CLevelFileWriter bare;
    bare.version(19);
    out.push_back({"bare", bare.text()});
}

// The set's records end in these stops when damaged past what the reader refuses: a wrong
// navigation version, a short BSP node, a room with too many doorways, a triangle tree whose
// records outgrow its size word, breaker versions, embedded materials and render packets, the
// dependency list.
const char* const kLevelSetStops[] = {"Bad Navigation data file version",
                                      "Corrupt reading BSP node",
                                      "Too many adjacent doorways in room",
                                      "CBoundingVolumeTree::loadBinary - ",
                                      "CBreaker::loadBinary - ",
                                      "CBreakerProperties::loadBinary - ",
                                      "Bad event version",
                                      FUZZ_PACKET_STOPS,
                                      FUZZ_MATERIAL_STOPS,
                                      FUZZ_DEPENDENCY_STOPS,
                                      nullptr};

const SFuzzTarget kLevelSet = {"level_set", nullptr, runLevelSet, seedsLevelSet, kLevelSetStops, unloadSet};
const SFuzzTarget kLevelFile = {"level_file", initLevelFile, runLevelFile, seedsLevelFile, nullptr, unloadLevel};
const CFuzzRegistration theLevelSet(kLevelSet);
const CFuzzRegistration theLevelFile(kLevelFile);

} // namespace
