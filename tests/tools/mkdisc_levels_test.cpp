// The disc tool's levels: a level set's JSON source becomes a set the engine loads with its
// rooms, portals and placed meshes, and level text is copied once the engine's reader has walked
// it. Faults fail with one line naming the file and the line or key, and leave no disc.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/breaker.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/scene/skybox.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The smallest part of the chain behind a mesh: a texture of one colour. Its source goes under
// art/, while a set names it without that folder and without an extension, as "models/Red".
const char* const kLvRed = R"({"width": 4, "height": 4, "color": [255, 0, 0, 255]})";

// Two rooms side by side along x joined by a portal; the west room holds a box twice, the two a
// breaker's whole piece and its crumbling one.
const char* const kLvSet = R"json({
  "meshes": [{"name": "Crate", "shape": "box", "size": [2, 2, 2], "texture": "models/Red"}],
  "rooms": [
    {"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "sees": ["East"], "near": ["East"],
     "meshes": [{"mesh": "Crate", "at": [2, 1, 2]}, {"mesh": "crate", "at": [7, 1, 7]}]},
    {"name": "East", "min": [10, 0, 0], "max": [20, 6, 10], "outdoor": true, "sees": ["West"]}
  ],
  "portals": [{"front": "West", "back": "East", "hull": [[10, 0, 2], [10, 5, 2], [10, 5, 8]]}],
  "lights": [{"name": "Lamp", "kind": "omni", "at": [5, 10, 5], "size": [24, 30, 40], "fullTo": 4, "color": [255, 128, 1],
              "intensity": 1.5, "rooms": ["East", "West"]},
             {"name": "Sun", "kind": "directional", "at": [0, 5, 0], "angles": [0.5, 0, 0], "size": [30, 30, 40],
              "rooms": ["east"]}],
  "breakers": [{"name": "Crates", "maxHitPoints": 10, "damageThreshold": 2, "weight": 30,
                "onBroken": "void Crates_onBroken(@CBreaker)",
                "pieces": [{"kind": "whole", "at": [2, 1, 2], "size": [2, 2, 2], "parts": [{"room": "West", "mesh": 0}]},
                           {"kind": "damaged", "level": 1, "at": [2, 1, 2], "size": [2, 2, 2]},
                           {"kind": "crumbling", "at": [7, 1, 7], "size": [2, 2, 2], "angles": [0, 1, 0],
                            "parts": [{"room": "west", "mesh": 1}]}]}]
})json";

// A level on that set reading one section.
const char* const kLvLevel = "version = 19\nset-filename = Two\n<actor-list>\n\tBox0 = VelbinTower\n</actor-list>\n"
                             "<section-list>\n\tpart = Extra\n</section-list>\n<actors>\n\t<Box0>\n\t\tmEnvType = 0\n"
                             "\t</Box0>\n</actors>\n";
// A section with an empty actor list, enough for the reader to walk. The level above names it as
// "Extra", without its folder or its ".sec".
const char* const kLvSection = "version = 19\n<actor-list>\n</actor-list>\n";

// The disc a test wrote, mounted in place of the file system's for as long as the object lives.
class CLvMountedDisc {
  public:
    // The files have to be added before the mount. They come in through addDiscFiles, so it makes
    // no difference to a test whether the tool put a file in an archive or left it loose.
    explicit CLvMountedDisc(const fs::path& scratch) {
        addDiscFiles(mDisc, scratch / "disc");
        mDisc.mount();
    }
    // Loads the set into gPortalSet; false, with the loader's message reported, when it fails.
    ::testing::AssertionResult loadSet(const char* name) {
        // The result carries the loader's own error text, so an ASSERT_TRUE around this call
        // prints why the set did not load. The list of messages is there because load asks for
        // one; it is not looked at.
        String error;
        CStrList messages;
        if (gPortalSet->load(name, error, messages)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << static_cast<const char*>(error);
    }

  private:
    // The order of these two matters: members are destroyed from the last to the first, so the
    // disc goes before the file system's reset runs.
    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
};

// The sources that lean on each other: the set needs the texture, and a level needs the set and
// the section. A map by path lets a test add a level or put another set in place of Two with one
// assignment. It is a function returning a new map, so such changes do not reach the next test.
std::map<std::string, std::string> lvBeside() {
    return {{"art/models/Red.tex.json", kLvRed}, {"sets/Two.bst.json", kLvSet}, {"world/Extra.sec", kLvSection}};
}

// One run of the tool is followed through to the engine's structures: the set is loaded from the
// written disc and read back through gPortalSet. What was linked by name in the source is an index
// by then, so most checks below compare positions in the source's lists.
TEST(MkdiscLevelsTest, ASetSourceLoadsWithItsRoomsPortalsAndMeshesAndLevelTextIsCopied) {
    const fs::path scratch = makeScratchDirectory("mkdisc_levels_");
    std::map<std::string, std::string> sources = lvBeside();
    sources["world/Level.lvl"] = kLvLevel;
    ASSERT_TRUE(writeCheckedDisc(writeLoadableSources(scratch, sources), scratch));
    // Level and section text must come out byte for byte as it went in; the tool reads it to check
    // it, not to write it anew.
    EXPECT_EQ(readDiscFile(scratch / "disc" / "world" / "Level.lvl"), kLvLevel);
    EXPECT_EQ(readDiscFile(scratch / "disc" / "world" / "Extra.sec"), kLvSection);

    // Must outlive the reads below, and gPortalSet is unloaded while this disc is still mounted.
    CLvMountedDisc mounted(scratch);
    ASSERT_TRUE(mounted.loadSet("Two"));
    // The two rooms keep the source's order, West 0 and East 1. An ASSERT, since the lines below
    // index both rooms.
    ASSERT_EQ(gPortalSet->mNumRooms, 2);
    EXPECT_STREQ(gPortalSet->mRooms[0]->mName, "West");
    EXPECT_STREQ(gPortalSet->mRooms[1]->mName, "East");
    // From West's "sees": one room, East, which is index 1.
    ASSERT_EQ(gPortalSet->mRooms[0]->mNumPvsRooms, 1);
    EXPECT_EQ(gPortalSet->mRooms[0]->mPvsRooms[0], 1);
    // The BSP built from the boxes finds each room, and nothing outside them.
    struct SPointCase {
        CVector point;
        int room;
    } points[] = {{CVector(5, 15, 5), 0}, {CVector(15, 3, 5), 1}, {CVector(15, 8, 5), -1}, {CVector(-1, 1, 1), -1}};
    // West reaches up to y 20 and East just to 6. So (5, 15, 5) is in West, while (15, 8, 5) is
    // over East's ceiling and in no room. The last point misses West by its x of -1.
    for (const SPointCase& c : points) {
        EXPECT_EQ(gPortalSet->findRoomForPoint(c.point), c.room) << c.point.x << ", " << c.point.y;
    }
    // The doorway holds its rooms as indexes, front and back as the source gives them. The third
    // corner's z of 8 shows that the hull kept its order, the first two corners having a z of 2.
    ASSERT_EQ(gPortalSet->mNumDoorways, 1);
    EXPECT_EQ(gPortalSet->mDoorways[0].mFrontRoom, 0);
    EXPECT_EQ(gPortalSet->mDoorways[0].mBackRoom, 1);
    EXPECT_EQ(gPortalSet->mDoorways[0].mHullPoints[2].z, 8.0f);
    // One mesh, placed twice (named without regard to case), with its one material.
    EXPECT_EQ(gPortalSet->mNumHardwareBrushMeshes, 1);
    // The second instance is the one placed as "crate" at x 7, though the mesh is named "Crate".
    ASSERT_EQ(gPortalSet->mNumHardwareBrushInstances, 2);
    EXPECT_EQ(gPortalSet->mHardwareBrushInstances[1].mPos.x, 7.0f);
    EXPECT_EQ(gPortalSet->mNumMaterials, 1);
    // A placed mesh is drawn as part of the room that lists it, so both crates count for West and
    // East has nothing to draw.
    EXPECT_EQ(gPortalSet->mRooms[0]->mNumRenderParts, 2);
    EXPECT_EQ(gPortalSet->mRooms[1]->mNumRenderParts, 0);
    // The disc tool bakes neither light maps nor vertex colours: the meshes are lit as they are
    // drawn, by the set's lights (lighting type 7), or they would draw black.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gPortalSet->mRooms[0]->mRenderParts[i].mLightingType, 7) << i;
    }
    // The lights keep their kind, place, reach, colour and strength; each room lists the lights
    // that name it, in the set's order.
    ASSERT_EQ(gPortalSet->mNumLights, 2);
    // An omni light's reach is worked out from its box: of the sides 24, 30 and 40 the smallest is
    // 24, and half of it is 12. "fullTo" becomes the inner falloff and has to stay below that
    // reach. The colour packs red highest: 255, 128, 1 is ff, 80, 01.
    const CPortalLight& lamp = gPortalSet->mLights[0];
    EXPECT_STREQ(lamp.name, "Lamp");
    EXPECT_EQ(lamp.lightType, eLightOmni);
    EXPECT_EQ(lamp.position.y, 10.0f);
    EXPECT_EQ(lamp.innerFalloff, 4.0f);
    EXPECT_EQ(lamp.fallOff, 12.0f); // half the box's smallest side
    EXPECT_EQ(lamp.color, 0xff8001u);
    EXPECT_EQ(lamp.intensity, 1.5f);
    // A directional light takes its reach from the third side, 40, undivided. This one leaves out
    // "fullTo" and "intensity", which shows their defaults, 0 and 1. Its first angle is the pitch,
    // in radians as written.
    const CPortalLight& sun = gPortalSet->mLights[1];
    EXPECT_EQ(sun.lightType, eLightDirectional);
    EXPECT_EQ(sun.angles.pitch, 0.5f);
    EXPECT_EQ(sun.fallOff, 40.0f); // the box's depth
    EXPECT_EQ(sun.innerFalloff, 0.0f);
    EXPECT_EQ(sun.intensity, 1.0f);
    // Lamp names both rooms and Sun only "east", in lower case. West therefore lists light 0 alone
    // and East lists 0 and 1. Lamp gives its rooms as East, West, an order that has no effect on
    // these lists.
    ASSERT_EQ(gPortalSet->mRooms[0]->mNumLights, 1);
    EXPECT_EQ(gPortalSet->mRooms[0]->mLightIndices[0], 0);
    ASSERT_EQ(gPortalSet->mRooms[1]->mNumLights, 2);
    EXPECT_EQ(gPortalSet->mRooms[1]->mLightIndices[1], 1);
    // The breaker: its properties and event, its pieces (the damaged one at level 1 makes two
    // damage levels) and their links to the west room's placed meshes, its box round them all.
    ASSERT_EQ(gPortalSet->mNumBreakers, 1);
    // The first three numbers come straight from the source's keys. The event is kept as the whole
    // declaration text, not just the function's name.
    const CBreaker& crates = gPortalSet->mBreakers[0];
    EXPECT_STREQ(crates.name, "Crates");
    EXPECT_EQ(crates.properties.maxHitPoints, 10.0f);
    EXPECT_EQ(crates.properties.damageThreshold, 2.0f);
    EXPECT_EQ(crates.properties.weightInLbs, 30.0f);
    EXPECT_STREQ(crates.properties.onBroken.getName(), "void Crates_onBroken(@CBreaker)");
    // All three pieces become logical parts in the source's order, the damaged one too, although
    // it names no mesh. The kinds "whole", "damaged" and "crumbling" read back as 1, 2 and 4.
    ASSERT_EQ(crates.numLogicalParts, 3);
    EXPECT_EQ(crates.logicalParts[0].kind, 1);
    EXPECT_EQ(crates.logicalParts[1].kind, 2);
    EXPECT_EQ(crates.logicalParts[1].level, 1);
    EXPECT_EQ(crates.logicalParts[2].kind, 4);
    EXPECT_EQ(crates.logicalParts[2].pos, CVector(7, 1, 7));
    // Angles in a set are given as pitch, heading and bank, so the 1 in [0, 1, 0] is the heading.
    // The key-frame sources differ: they put the heading first and count in degrees.
    EXPECT_EQ(crates.logicalParts[2].orient.heading, 1.0f);
    EXPECT_EQ(crates.damageLevelCount, 2);
    // Two links for three pieces, as the damaged one has no "parts". The second link ties piece 2
    // to West (room 0, named there as "west") and to the second mesh placed in that room, index 1.
    ASSERT_EQ(crates.numPartLinks, 2);
    EXPECT_EQ(crates.partLinks[1].logicalPart, 2);
    EXPECT_EQ(crates.partLinks[1].room, 0);
    EXPECT_EQ(crates.partLinks[1].partRef, 1);
    // "at" is a piece's middle. The pieces at (2, 1, 2) with sides of 2 span 1 to 3 along x and z,
    // the one at (7, 1, 7) spans 6 to 8, and y runs from 0 to 2 for all of them. The far corner is
    // 8 exactly, so the box is taken from the sizes as given, without widening it for the
    // crumbling piece's turn.
    EXPECT_EQ(crates.bounds.min, CVector(1, 0, 1));
    EXPECT_EQ(crates.bounds.max, CVector(8, 2, 8));
    // gPortalSet is global: without this the set would still be loaded for the next test, after
    // its disc is gone.
    gPortalSet->unload();
    fs::remove_all(scratch);
}

// A sky of every kind: each layer keeps its kind's fields in the order given (angles in radians,
// as written), the rest of the set as without it.
TEST(MkdiscLevelsTest, ASetsSkyKeepsEveryLayerKindAndItsFields) {
    const fs::path scratch = makeScratchDirectory("mkdisc_sky_");
    std::map<std::string, std::string> sources = lvBeside();
    std::string set = kLvSet;
    // The last brace in the text is the one that closes the whole object, so the sky goes in just
    // before it as one more key; the text has to begin with a comma for that reason.
    set.insert(set.rfind('}'), R"(, "sky": {"layers": [
      {"kind": "dome", "model": "Dome.smf", "texture": "models/Blue.tga", "at": [0, -100, 0], "spinRate": [0, 0.05, 0]},
      {"kind": "billboard", "texture": "sun.tga", "orbit": [-0.35, 0.3, 0], "orbitRate": [0, 0.04, 0],
       "distance": 900, "halfSize": [60, 40], "opacity": 0.5},
      {"kind": "cloud", "material": "stock/cloud", "start": [1, 2, 3], "velocity": [30, 0, 0], "radius": 700,
       "fadeDistance": 900, "halfSize": [220, 90], "fog": 0.4},
      {"kind": "stars", "stars": 256},
      {"kind": "model", "model": "Rock.smf", "start": [260, -60, 600], "spin": [0.1, 0.2, 0.3]}]})");
    // Replaces the set from lvBeside under the same path, so the disc still holds a single set
    // named Two.
    sources["sets/Two.bst.json"] = set;
    ASSERT_TRUE(writeCheckedDisc(writeLoadableSources(scratch, sources), scratch));
    CLvMountedDisc mounted(scratch);
    ASSERT_TRUE(mounted.loadSet("Two"));
    EXPECT_EQ(gPortalSet->mNumRooms, 2);
    // In the order of the layers above: dome, billboard, cloud, stars, model. A layer's slot is
    // its position in the source.
    const int kinds[] = {1, 2, 3, 4, 5};
    for (int slot = 0; slot < 5; ++slot) {
        // An ASSERT, because the next line reads through the pointer.
        ASSERT_NE(gSkyBox.mLayers[slot], nullptr) << slot;
        EXPECT_EQ(gSkyBox.mLayers[slot]->mType, kinds[slot]) << slot;
    }
    // The slot after the last layer given stays empty.
    EXPECT_EQ(gSkyBox.mLayers[5], nullptr);
    // The static_casts below check nothing themselves; they rest on the types compared in the loop
    // above. A change to the order of the layers has to be made in the source, in kinds and in
    // these casts together.
    auto* dome = static_cast<SkyBoxLayerDome*>(gSkyBox.mLayers[0]);
    EXPECT_STREQ(dome->mModel.getModelName(), "Dome.smf");
    EXPECT_STREQ(dome->mCommon.mTexture.name, "models\\Blue.tga"); // the disc's separator
    EXPECT_EQ(dome->mPosition.mPosition.y, -100.0f);
    // The second of the three rates is the heading's, as with the set's other angles.
    EXPECT_EQ(dome->mSpin.mRate.heading, 0.05f);
    auto* sun = static_cast<SkyBoxLayerBillboard*>(gSkyBox.mLayers[1]);
    // "orbit" and "distance" end up together in the world rotation: the start angles, pitch first,
    // and how far out the billboard stands.
    EXPECT_EQ(sun->mWorldRotation.mStart.pitch, -0.35f);
    EXPECT_EQ(sun->mWorldRotation.mDistance, 900.0f);
    // "halfSize" is width, then height, so 40 is the half height.
    EXPECT_EQ(sun->mSize.mHalfHeight, 40.0f);
    EXPECT_EQ(sun->mCommon.mOpacity, 0.5f);
    auto* cloud = static_cast<SkyBoxLayerCloud*>(gSkyBox.mLayers[2]);
    // Material names get the same change of separator as textures. The values that follow come
    // from different keys of one layer: "start", whose third number is z, then "radius",
    // "fadeDistance" and "fog".
    EXPECT_STREQ(cloud->mCommon.mMaterialName, "stock\\cloud");
    EXPECT_EQ(cloud->mTranslation.mStart.z, 3.0f);
    EXPECT_EQ(cloud->mTranslation.mRadius, 700.0f);
    EXPECT_EQ(cloud->mFade.mFadeDistance, 900.0f);
    EXPECT_EQ(cloud->mCommon.mFogLevel, 0.4f);
    // 256 is the largest count a source may give; the faults below try 257.
    EXPECT_EQ(gSkyBox.mLayers[3]->GetStars()->mCount, 256);
    auto* rock = static_cast<SkyBoxLayerModel*>(gSkyBox.mLayers[4]);
    EXPECT_STREQ(rock->mModel.getModelName(), "Rock.smf");
    // The third angle of "spin" is the bank.
    EXPECT_EQ(rock->mSpin.mStart.bank, 0.3f);
    gPortalSet->unload();
    // The sky belongs to the set that brought it, so unloading the set has to clear the global sky
    // box as well.
    EXPECT_TRUE(gSkyBox.isEmpty());
    fs::remove_all(scratch);
}

// Most faults are a small but otherwise valid set with one thing wrong, built by the lambdas
// below, so that the tool gets as far as the key being tested. The rest are level or section text,
// where the message names a line in place of a key.
TEST(MkdiscLevelsTest, AFaultySetOrLevelFailsWithOneLineAndLeavesNoDisc) {
    const std::string set = "sets/Two.bst.json";
    const std::string key = set + ": key ";
    const std::string level = "world/Level.lvl";
    // A set of the given rooms (and portals) with the crate mesh.
    auto rooms = [](const std::string& list, const std::string& rest = "") {
        // The list goes between the brackets of "rooms" as it is, so rooms("") gives a set with an
        // empty list. What is passed as rest follows the closing bracket and must therefore start
        // with its own comma.
        return R"({"meshes": [{"name": "Crate", "shape": "box", "size": [2, 2, 2], "texture": "models/Red"}],
                   "rooms": [)" +
               list + "]" + rest + "}";
    };
    const std::string west = R"({"name": "West", "min": [0, 0, 0], "max": [10, 20, 10]})";
    // East begins at x 10, where West ends. Rooms that share a face do not count as overlapping,
    // or no portal could join them.
    const std::string east = R"({"name": "East", "min": [10, 0, 0], "max": [20, 6, 10]})";
    auto portal = [&](const std::string& p) { return rooms(west + ", " + east, R"(, "portals": [)" + p + "]"); };
    // The text passed in continues an object already opened with a name, so it starts with a key
    // and not with a brace or a comma.
    auto light = [&](const std::string& l) { return rooms(west, R"(, "lights": [{"name": "Lamp", )" + l + "}]"); };
    // A breaker "B" over the one crate placed in the west room, and an empty east room.
    const std::string placed =
        R"({"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "meshes": [{"mesh": "Crate", "at": [2, 1, 2]}]}, )" +
        east;
    // With one crate in West and none in East, a piece can point at a mesh that is out of range
    // (index 1 in West) or at a room that has nothing placed (East); the two get different
    // messages.
    auto breaker = [&](const std::string& b) { return rooms(placed, R"(, "breakers": [{"name": "B", )" + b + "}]"); };
    const std::vector<SMkdiscFault> faults = {
        {"Two.bst.json", kLvSet, "Two.bst.json: expected a level set in sets/, where levels find them"},
        {set, rooms(""), key + "rooms: expected at least one room"},
        {set, rooms(west + R"(, {"name": "Mid", "min": [9, 0, 0], "max": [12, 6, 10]})"),
         key + "rooms[1]: expected a room that overlaps no other, but it overlaps rooms[0]"},
        {set, rooms(west + R"(, {"name": "west", "min": [10, 0, 0], "max": [20, 6, 10]})"),
         key + "rooms[1].name: expected a name no other room has (without regard to case), but rooms[0] has it"},
        {set, rooms(R"({"name": "Flat", "min": [0, 0, 0], "max": [10, 0, 10]})"),
         key + "rooms[0].max: expected a corner above \"min\" on every axis"},
        {set, rooms(R"({"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "sees": ["Nowhere"]})"),
         key + "rooms[0].sees[0]: expected the name of one of the set's rooms"},
        {set, rooms(R"({"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "near": ["West"]})"),
         key + "rooms[0].near[0]: expected another room, named once"},
        {set, rooms(R"({"name": "West", "min": [0, 0, 0], "max": [10, 20, 10], "meshes": [{"mesh": "Barrel"}]})"),
         key + "rooms[0].meshes[0].mesh: expected the name of one of the set's meshes"},
        {set, portal(R"({"front": "West", "back": "East", "hull": [[10, 0, 2], [10, 5, 2]]})"),
         key + "portals[0].hull: expected 3 to 11 corners"},
        {set, portal(R"({"front": "West", "back": "west", "hull": [[10, 0, 2], [10, 5, 2], [10, 5, 8]]})"),
         key + "portals[0].back: expected a room other than the one in front"},
        {set,
         R"({"meshes": [{"name": "Crate", "shape": "box", "size": [2, 2, 2], "texture": "models/Blue"}],
                  "rooms": [)" +
             west + "]}",
         key + "meshes[0].texture: expected the name of a texture another source makes (art/models/Blue.tex)"},
        {set, light(R"("kind": "sun", "at": [1, 1, 1], "rooms": ["West"])"),
         key + "lights[0].kind: expected one of \"spot\", \"omni\", \"directional\""},
        {set, light(R"("kind": "omni", "at": [1, 1, 1], "size": [8, 30, 30], "fullTo": 4, "rooms": ["West"])"),
         key + "lights[0].fullTo: expected a reach of full strength from 0 up to below the light's reach (4 ft)"},
        {set, light(R"("kind": "spot", "at": [1, 1, 1], "size": [8, 8, 0], "rooms": ["West"])"),
         key + "lights[0].size: expected a box of positive sides"},
        {set, light(R"("kind": "omni", "at": [1, 1, 1], "color": [255, 0], "rooms": ["West"])"),
         key + "lights[0].color: expected three channels [red, green, blue]"},
        {set, light(R"("kind": "omni", "at": [1, 1, 1], "intensity": 0, "rooms": ["West"])"),
         key + "lights[0].intensity: expected an intensity above 0 and at most 8"},
        {set, light(R"("kind": "omni", "at": [1, 1, 1], "rooms": ["West", "west"])"),
         key + "lights[0].rooms[1]: expected another room, named once"},
        {set, light(R"("kind": "omni", "at": [1, 1, 1], "rooms": [])"),
         key + "lights[0].rooms: expected at least one room"},
        {set, light(R"("kind": "omni", "rooms": ["West"])"),
         key + "lights[0].at: expected the light's place, but the key is missing"},
        // The sky: kinds, the keys of a kind, the reader's limits.
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "sun"}]})"),
         key + "sky.layers[0].kind: expected one of \"dome\", \"billboard\", \"cloud\", \"stars\", \"model\""},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "stars", "stars": 257}]})"),
         key + "sky.layers[0].stars: expected a whole number from 0 to 256"},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "stars", "stars": 4, "radius": 3}]})"),
         key + "sky.layers[0].radius: expected one of the keys kind, texture, material, opacity, fog, stars"},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "model", "model": ""}]})"),
         key + "sky.layers[0].model: expected a model name"},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "dome"}]})"),
         key + "sky.layers[0].model: expected the model the layer draws, but the key is missing"},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "cloud", "opacity": 2}]})"),
         key + "sky.layers[0].opacity: expected an opacity from 0 to 1"},
        {set, rooms(west, R"(, "sky": {"layers": [{"kind": "cloud", "halfSize": [1]}]})"),
         key + "sky.layers[0].halfSize: expected [half width, half height]"},
        {set, breaker(R"("pieces": [{"kind": "shard", "at": [2, 1, 2], "size": [1, 1, 1]}])"),
         key + "breakers[0].pieces[0].kind: expected one of \"whole\", \"damaged\", \"remains\", \"crumbling\", "
               "\"breakAway\", \"always\""},
        {set, breaker(R"("pieces": [{"kind": "whole", "level": 1, "at": [2, 1, 2], "size": [1, 1, 1]}])"),
         key + "breakers[0].pieces[0].level: expected no level: only a damaged piece shows at a damage level"},
        {set, breaker(R"("pieces": [{"kind": "damaged", "at": [2, 1, 2], "size": [1, 1, 1]}])"),
         key + "breakers[0].pieces[0].level: expected the damage level the piece shows at, but the key is missing"},
        {set, breaker(R"("pieces": [{"kind": "whole", "at": [2, 1, 2], "size": [1, 0, 1]}])"),
         key + "breakers[0].pieces[0].size: expected a box of positive sides"},
        {set, breaker(R"("pieces": [{"kind": "whole", "at": [2, 1, 2], "size": [1, 1, 1],
                                "parts": [{"room": "West", "mesh": 1}]}])"),
         key + "breakers[0].pieces[0].parts[0].mesh: expected a whole number from 0 to 0"},
        {set, breaker(R"("pieces": [{"kind": "whole", "at": [2, 1, 2], "size": [1, 1, 1],
                                "parts": [{"room": "East", "mesh": 0}]}])"),
         key + "breakers[0].pieces[0].parts[0].mesh: expected a mesh placed in room East, but none is"},
        {set, breaker(R"("pieces": [])"), key + "breakers[0].pieces: expected at least one piece"},
        {set, breaker(R"("maxHitPoints": 0, "pieces": [{"kind": "whole", "at": [2, 1, 2], "size": [1, 1, 1]}])"),
         key + "breakers[0].maxHitPoints: expected hit points above 0"},
        {set,
         rooms(placed,
               R"(, "breakers": [{"name": "B", "pieces": [{"kind": "whole", "at": [0, 0, 0], "size": [1, 1, 1]}]},
                                       {"name": "b", "pieces": [{"kind": "whole", "at": [0, 0, 0], "size": [1, 1, 1]}]}])"),
         key + "breakers[1].name: expected a name no other breaker has (without regard to case), but breakers[0] has "
               "it"},
        // Level text: the line the engine's reader stops at.
        {level, "version = 19\nset-filename = Two\n<actors>\n\tnothing here\n</actors>\n",
         level + ": line 4: expected a property (Failed to read value for tag \"nothing\". End of file)"},
        {level, "version = 19\nset-filename = Two\n<actors>\n\t<A>\n\t</A>\n",
         level + ": line 6: expected the end of block <actors> before the end of the file"},
        {level, "version = 19\nset-filename = Two\n</actors>\n",
         level + ": line 3: expected a block end only inside a block"},
        {level, "version = 20\nset-filename = Two\n", level + ": line 1: expected a level version from 9 to 19"},
        {level, "version = 19\n\nset-filename = Three\n",
         level + ": line 3: expected the name of a level set another source makes in sets/, not \"Three\""},
        {level, "version = 19\n",
         level + ": expected the name of a level set another source makes in sets/, but the level names none"},
        {level, "version = 19\nset-filename = Two\n<section-list>\n\tpart = Missing\n</section-list>\n",
         level + ": line 4: expected a section another source makes in world/, not \"Missing\""},
        {"world/deep/Level.lvl", kLvLevel,
         "world/deep/Level.lvl: expected a level in world/, where the game reads them"},
        {"world/Bad.sec", "version = 19\n<actor-list>\n",
         "world/Bad.sec: line 3: expected the end of block "
         "<actor-list> before the end of the file"},
    };
    // The faulty sets have the path of lvBeside's own Two, while the faulty levels rely on that
    // good Two, so that their "set-filename" is found and the fault further down is the one
    // reported.
    expectEachFaultFails(faults, lvBeside());
}

} // namespace
