// Actors in level files: the input is a level file read as the game reads it, its actors set up
// and then used a little. The spline paths' target places camera and AI paths (the "Keys" block
// with the camera keys' focal lengths): a set-up path is evaluated along its time, searched for
// the closest time to points and its keys looked up. The AI nodes' target places interaction
// nodes (the "Animation_List" block): a set-up node turns through its animations and steps. The
// environment actors' target places the engine's surroundings with their level-file properties
// (every class start-up registers), sets them up in a world of one room and steps them a frame.
// A level loads or is refused with its message and leaves nothing behind.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/ai/ai_spline_path.h"
#include "engine/game/class_registration.h"
#include "engine/game/game.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/render/material.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/script/kelvo.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Stays null until startGame has run, and both the run functions and unloadLevel use it without a
// check, so a target's init must come before its first input.
CGame* ourGame = nullptr;

// The game is a local static, so it is constructed at the first call and not at program start. The
// three init functions call this last, after their classes are registered; a second call would
// hand back the same object.
void startGame() {
    static CGame theGame;
    ourGame = &theGame;
}

// Empties the registry first, so that a target knows just the classes its own init adds, then
// registers from the base class down. Spline path and AI node set-up build on this; the
// environment actors' init fills the registry another way.
void registerBaseClasses() {
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
}

// Runs at the end of every input, even when the load was refused, so it has to cope with a game
// that holds no level. It is also the last entry of the three targets at the end.
void unloadLevel() {
    ourGame->unloadLevel();
}

// Loads the input as the level "fuzz.lvl" and sets its actors up; false when it is refused.
bool loadAndSetUp(const uint8_t* data, size_t size) {
    // The string is built from pointer and length, so zero bytes in the input reach the disc file
    // instead of cutting it short. The file goes under "world/" while loadLevel is given the bare
    // name.
    fuzzDiscFile("world/fuzz.lvl", std::string(reinterpret_cast<const char*>(data), size));
    String error;
    // A refusal must give a non-empty message and leave neither an actor nor a loaded level. The
    // caller then skips its actor walk but still unloads.
    if (!ourGame->loadLevel("fuzz.lvl", error)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(ourGame->getFirstActor() == nullptr);
        FUZZ_CHECK(!ourGame->isLevelLoaded());
        return false;
    }
    // What set-up reports lands in these two lists and is dropped: a complaint is no failure here.
    // The result is still true, so the callers' walks can meet actors whose set-up complained.
    CStrList errors;
    CStrList warnings;
    ourGame->setupActors(errors, warnings);
    return true;
}

// Builds the text of a seed level. The actors are pairs of name and class, and a block belongs to
// the actor whose name it repeats: the pair "Lone", "CCameraPathActor" goes with the block that
// starts with "Lone".
std::string levelOf(const std::vector<std::pair<std::string, std::string>>& actors,
                    const std::vector<CLevelFileWriter::SBlock>& blocks) {
    CLevelFileWriter level;
    level.version(19).setFilename("fuzzroom");
    level.block("actor-list", actors);
    level.actorBlocks(blocks);
    return level.text();
}

// ---- Spline paths -------------------------------------------------------------------------------

void initSplinePath() {
    // CSplinePath follows the base classes and comes before the two path classes handled through
    // it: runSplinePath picks actors by that type name and passes them on as CSplinePath.
    registerBaseClasses();
    CSplinePath::initClass(&gActorClassRegistry);
    CCameraPathActor::initClass(&gActorClassRegistry);
    CAiSplinePath::initClass(&gActorClassRegistry);
    startGame();
}

void usePath(CSplinePath& path) {
    const int keys = path.getKeyCount();
    FUZZ_CHECK(keys >= 0);
    const float total = path.getTotalTime();
    FUZZ_CHECK(!std::isinf(total));
    // Steps of an eighth of the path's time, sampled from one step before the start to two past
    // the end: a total of 4 gives a step of 0.5 and times from -0.5 to 5. A total of zero, below
    // zero or NaN fails the comparison and falls back to a step of 1, so the times still differ.
    const float step = total > 0.0f ? total / 8.0f : 1.0f;
    for (int i = -1; i <= 10; ++i) {
        const float t = step * float(i);
        path.getWPosForTime(t);
        path.getWOrientForTime(t);
        path.getVelocity(t, i % 2 == 0);
        // The key found for a time goes straight back in as the argument for the reverse lookup.
        // The two times are not compared; the calls just have to get through, also for times
        // outside the path.
        const float k = path.getKeyForTime(t);
        path.getTimeForKey(k);
    }
    // The type test must come before the cast, since AI paths come through here too and have no
    // wEval call made on them.
    if (path.isOfType("CCameraPathActor")) {
        CameraPathSKey key;
        static_cast<CCameraPathActor&>(path).wEval(step * 3.0f, &key);
    }
    // Declared outside the loop and never set back, so the second call for a point, and the first
    // call for the next point, are handed what the call before left in them.
    int segment = -1;
    float parameter = -1.0f;
    for (const CVector& p : {CVector(0.0f, 0.0f, 0.0f), path.pos + CVector(3.0f, 1.0f, -2.0f)}) {
        path.findClosestTimeToPoint(p, &segment, &parameter);
        path.findClosestTimeToPoint(p, &segment, &parameter);
    }
    // Indexes start one before the first key and stop at the key count or at 3, whichever is
    // lower. Two keys give -1, 0, 1 and 2, the last being past the end; with four or more keys the
    // past-the-end index is not reached.
    for (int i = -1; i <= keys && i < 4; ++i) {
        path.kelvo_getWKeyPos(i);
        path.kelvo_getWKeyOrient(i);
        path.findKeyByName(path.getKeyName(i));
    }
}

void runSplinePath(const uint8_t* data, size_t size) {
    if (loadAndSetUp(data, size)) {
        for (CActor* a = ourGame->getFirstActor(); a; a = a->nextInList) {
            if (a->isOfType("CSplinePath")) {
                usePath(static_cast<CSplinePath&>(*a));
            }
        }
    }
    unloadLevel();
}

void seedsSplinePath(FuzzSeeds& out) {
    // The four keys each give a different mix of properties, so both written values and left-out
    // ones are read. The block of keys is nested inside the actor's own block.
    CLevelFileWriter::SBlock camera{"Camera", {{"pos", "10, 2, 10"}, {"loopType", "1"}}, {}, {}};
    camera.blocks.push_back(splinePathKeys({
        {{"Position", "0, 0, 0"}, {"duration", "2"}, {"focalLength", "35"}, {"keyName", "start"}},
        {{"Position", "10, 2, 0"}, {"Orient", "90, 10, 0"}, {"tangentMode", "0"}, {"tanOut", "1, 0, 0"}},
        {{"Position", "20, 0, 5"}, {"duration", "0.5"}, {"orientationFollowPath", "1"}, {"focalLength", "80"}},
        {{"Position", "30, 4, 5"}, {"tangentMode", "3"}},
    }));
    CLevelFileWriter::SBlock walk{
        "Walk", {{"pos", "0, 0, 0"}, {"loopType", "2"}, {"orientInterpolation", "3"}}, {}, {}};
    walk.blocks.push_back(splinePathKeys({
        {{"Position", "0, 0, 0"}, {"tangentMode", "4"}},
        {{"Position", "5, 0, 5"}, {"tangentMode", "5"}, {"duration", "3"}},
        {{"Position", "0, 0, 10"}},
    }));
    out.push_back(
        {"camera_and_ai_paths", levelOf({{"Camera", "CCameraPathActor"}, {"Walk", "CAiSplinePath"}}, {camera, walk})});
    // With a single key there is no second one to move towards, and the actor has no properties of
    // its own, so the rest is left to defaults.
    CLevelFileWriter::SBlock lone{"Lone", {}, {}, {}};
    lone.blocks.push_back(splinePathKeys({{{"Position", "1, 2, 3"}}}));
    out.push_back({"one_key", levelOf({{"Lone", "CCameraPathActor"}}, {lone})});
}

// ---- AI nodes -------------------------------------------------------------------------------------

void initAiNode() {
    registerBaseClasses();
    CAINode::initClass(&gActorClassRegistry);
    startGame();
}

void runAiNode(const uint8_t* data, size_t size) {
    if (loadAndSetUp(data, size)) {
        for (CActor* a = ourGame->getFirstActor(); a; a = a->nextInList) {
            if (a->isOfType("CAINode")) {
                auto& node = static_cast<CAINode&>(*a);
                // Asks once more than the number of animation rows the block can hold, so even a
                // full list is taken past its last entry.
                for (int i = 0; i < CAINode::kMaxAnis + 1; ++i) {
                    node.getNextAni();
                }
                node.process(1.0f / 30.0f);
                node.getLookAtPoint();
            }
        }
    }
    unloadLevel();
}

// Writes a property for every slot, with an empty name where none is given. Names are keyed by a
// flat index: 0 becomes "animationNames_0_0" and kNamesPerAni becomes "animationNames_1_0". If an
// index occurs twice the last pair wins, and one beyond the slots is ignored. The count is written
// as passed and is not checked against the names.
CLevelFileWriter::SBlock animationList(int numAnis, const std::vector<std::pair<int, std::string>>& names) {
    CLevelFileWriter::SBlock block{"Animation_List", {{"numAnis", std::to_string(numAnis)}}, {}, {}};
    for (int i = 0; i < CAINode::kMaxAnis; ++i) {
        for (int j = 0; j < CAINode::kNamesPerAni; ++j) {
            std::string name;
            for (const auto& n : names) {
                if (n.first == i * CAINode::kNamesPerAni + j) {
                    name = n.second;
                }
            }
            block.properties.push_back({"animationNames_" + std::to_string(i) + "_" + std::to_string(j), name});
        }
    }
    return block;
}

void seedsAiNode(FuzzSeeds& out) {
    // The two nodes are opposites: Bench has a count of two and some names filled in, Post a count
    // of zero with every name slot present but empty.
    CLevelFileWriter::SBlock bench{
        "Bench",
        {{"pos", "5, 0, 5"}, {"idleTime", "2.5"}, {"allowedClasses", "CCharacter"}, {"heroCanUseMeFlag", "1"}},
        {animationList(2, {{0, "sit_down"}, {1, "sit_idle"}, {4, "stand_up"}})},
        {}};
    CLevelFileWriter::SBlock empty{"Post", {{"filterBaseName", "guard*"}}, {animationList(0, {})}, {}};
    out.push_back({"two_nodes", levelOf({{"Bench", "CAINode"}, {"Post", "CAINode"}}, {bench, empty})});
}

// ---- Environment actors ---------------------------------------------------------------------------

// The textures, material and models the actors' defaults name, so that their set-up goes on past
// its assets.
void writeSurroundingAssets() {
    const std::string white = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
    // The names all share one plain white image, as the files only have to be found and read.
    // Those with "lights/" in front land in a folder below "art/".
    for (const char* texture : {"REDSPARK", "reflect", "spikeyglow", "default_refmap", "volfog", "hotspot1", "white",
                                "lights/default_omni_falloff", "lights/default_spot", "gobo1"}) {
        fuzzDiscWrite(std::string("art/") + texture + ".tex", white);
    }
    fuzzDiscWrite("materials/bowl_chrome1.mtb", makeMtbFile(SMaterialAsset()));
    SModelDesc blade;
    blade.materials = {SMaterialDesc{"", "white.tga", 0, 0}};
    blade.parts = {quadPart("blade", 0, -0.2f, 0.0f, 0.2f, 1.0f, 0.0f)};
    fuzzDiscWrite("models/foliage/grass_dead_short.smb", writeModelFile(blade));
    // The copy keeps the blade's material, and only the parts are replaced. The seed below asks
    // for this model as "bulb.smf" and for a texture as "gobo1.tga", while the disc holds
    // "bulb.smb" and "gobo1.tex".
    SModelDesc bulb = blade;
    bulb.parts = {quadPart("light_on", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f),
                  quadPart("light_off", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.1f)};
    fuzzDiscWrite("models/bulb.smb", writeModelFile(bulb));
}

// Order matters: the assets and the room's set are on the disc before anything loads them, and the
// script machine is up before the classes register. This is done once, not for each input.
void initEnvActors() {
    initTexture(32);
    initScratchMemory();
    writeSurroundingAssets();
    fuzzStartMaterials();
    SLevelSetDesc room = generatedLevel(1, 1, 100.0f, 0, 1);
    fuzzDiscFile("sets/fuzzroom.bst", writeLevelSet(room));
    String error;
    CStrList messages;
    // The set is made here and not taken from the input, so a failed load means the surroundings
    // are broken, and it is reported as a failed check at once.
    if (!gPortalSet->load("fuzzroom", error, messages)) {
        fuzzCheckFailed("the room's set loads", __FILE__, __LINE__);
    }
    CModelCache::init();
    gActorClassRegistry.clear();
    KelvoVirtualMachine::init(); // the classes' natives go into it
    registerStartUpClasses();
    startGame();
}

void runEnvActors(const uint8_t* data, size_t size) {
    if (loadAndSetUp(data, size)) {
        // The set's actor list is built after set-up and before the first actor is stepped, so
        // that the frame runs with the list in place.
        ourGame->buildSetActorList();
        for (CActor* a = ourGame->getFirstActor(); a; a = a->nextInList) {
            a->process(1.0f / 30.0f);
        }
    }
    unloadLevel();
}

void seedsEnvActors(FuzzSeeds& out) {
    // One actor of each of twelve classes, placed with x and z between 5 and 80. The later ones
    // give little more than a position, which leaves their defaults to be used.
    out.push_back(
        {"surroundings",
         levelOf({{"Pane", "CGlass"},
                  {"Bulb", "CLiteBulb"},
                  {"Drape", "CCurtain"},
                  {"Lawn", "CGrass"},
                  {"Board", "CSign"},
                  {"Pool", "CWaterActor"},
                  {"Gust", "CWindActor"},
                  {"Mist", "CVolFog"},
                  {"Shaft", "CVolLite"},
                  {"Mark", "CPathPoint"},
                  {"Stop", "CWayPoint"},
                  {"Sparks", "CEmitter"}},
                 {{"Pane", {{"pos", "50, 2, 50"}, {"glassSize", "3, 2, 1"}, {"opacity", "0.75"}}, {}, {}},
                  {"Bulb",
                   {{"pos", "40, 6, 40"},
                    {"modelInstance", "bulb.smf"},
                    {"goboCount", "2"},
                    {"goboList_1", "gobo1.tga"},
                    {"lightInfo.lightMode", "0"},
                    {"lightInfo.fallOff", "9"},
                    {"lightInfo.focalLength", "35"},
                    {"useFlicker", "1"}},
                   {},
                   {}},
                  {"Drape", {{"pos", "30, 1, 30"}, {"curtainSize", "2, 2, 0.1"}, {"patchSize", "0.5"}}, {}, {}},
                  {"Lawn", {{"pos", "20, 1, 20"}, {"size", "4, 5, 4"}, {"pieceCount", "3"}}, {}, {}},
                  {"Board", {{"pos", "60, 2, 60"}, {"message", "ABBA"}, {"green", "255"}}, {}, {}},
                  {"Pool", {{"pos", "70, 1, 70"}, {"maxWaterX", "16"}, {"maxWaterZ", "8"}, {"waterR", "40"}}, {}, {}},
                  {"Gust", {{"pos", "10, 2, 80"}}, {}, {}},
                  {"Mist", {{"pos", "80, 2, 10"}}, {}, {}},
                  {"Shaft", {{"pos", "20, 8, 80"}}, {}, {}},
                  {"Mark", {{"pos", "5, 0, 5"}}, {}, {}},
                  {"Stop", {{"pos", "6, 0, 6"}}, {}, {}},
                  {"Sparks", {{"pos", "50, 4, 20"}}, {}, {}}})});
}

// ---- Registration --------------------------------------------------------------------------------

const SFuzzTarget kSplinePath = {"spline_path", initSplinePath, runSplinePath, seedsSplinePath, nullptr, unloadLevel};
// The null before unloadLevel is the place for a list of accepted stop messages. These targets
// give none, as a damaged level is expected to be refused through loadLevel's error.
const SFuzzTarget kAiNode = {"ai_node", initAiNode, runAiNode, seedsAiNode, nullptr, unloadLevel};
const SFuzzTarget kEnvActors = {"envactors", initEnvActors, runEnvActors, seedsEnvActors, nullptr, unloadLevel};
// Namespace-scope objects whose constructors do the registering before main's work begins. They
// stand below the targets they refer to, because objects in one source file are initialised in the
// order they are written.
const CFuzzRegistration theSplinePath(kSplinePath);
const CFuzzRegistration theAiNode(kAiNode);
const CFuzzRegistration theEnvActors(kEnvActors);

} // namespace
