// Level set loading: the version header, the settings block, rooms, doorways and the scene
// graph, the passes that end a load, and damaged files.
#include "engine/collision/bounding_volume.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/material.h"
#include "engine/scene/skybox.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/threadsafe_death_fixture.h"
#include "tools/content/level_set_writer.h"

#include <algorithm>
#include <cstdio>
#include <gmock/gmock-matchers.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Room 0 is "west", room 1 is "east" and doorway 0 joins them. The description comes back by
// value, so a test can damage its own copy without touching the next one.
SLevelSetDesc twoRooms() {
    return twoBoxRooms();
}

// The set under test is the global gPortalSet, not a member, so whatever one test leaves loaded
// would be visible to the next.
class LevelSetLoad : public ::testing::Test {
  protected:
    // Also runs after a failed load and after tests that have already unloaded, so unload() has to
    // accept a set that is empty. The disc member is destroyed later than this call.
    void TearDown() override { gPortalSet->unload(); }
    // Puts the bytes on the disc as sets/<name>.bst, mounts it again and loads by bare name. Loops
    // call this repeatedly with the same name and rely on the newest bytes being the ones read.
    // The message list is dropped; callers judge by the return value and the error text.
    bool load(const std::string& bytes, String& error, const char* name = "test") {
        mDisc.add(std::string("sets/") + name + ".bst", bytes);
        mDisc.mount();
        CStrList messages;
        return gPortalSet->load(name, error, messages);
    }
    CTempDisc mDisc;
};

TEST_F(LevelSetLoad, EachVersionWordNamesFoundAndRequiredAndNothingAfterIsRead) {
    struct SCase {
        int word;
        const char* expected;
    } cases[] = {
        {0, "Wrong .BST version 126, current version is 127."},
        {1, "Wrong Texture version 6, current version is 7"},
        {2, "Wrong Material version 24, current version is 25"},
        {3, "Wrong mesh version 1, current version is 2"},
        {4, "Wrong render packet version 8, current version is 9"},
        {5, "Wrong breaker version 10, current version is 11"},
        {6, "Wrong breaker properties version 2, current version is 3"},
        {7, "Wrong event version 0, current version is 1"},
        {8, "Wrong light properties version 39, current version is 40"},
    };
    for (const SCase& c : cases) {
        SLevelSetDesc d = twoRooms();
        // One below the version the writer puts there by default, for example 126 where 127 is
        // wanted. The other eight words stay right, so the loader gets past the words before this
        // one and must stop exactly here.
        d.versions[c.word] -= 1;
        // Only the header: anything read past it would report the end of the file instead.
        std::string bytes = writeLevelSet(d).substr(0, 36);
        String error;
        EXPECT_FALSE(load(bytes, error));
        // Compares the whole text, not a part of it: the first message ends with a full stop and
        // the other eight do not.
        EXPECT_EQ(std::string(error), std::string("Error loading set test. ") + c.expected) << c.word;
        EXPECT_EQ(gPortalSet->mNumRooms, 0);
    }
}

TEST_F(LevelSetLoad, RoomsDoorwaysAndSettingsAreRead) {
    SLevelSetDesc d = twoRooms();
    // Written low byte first, but the loader takes the first byte as the highest, so 1 in the file
    // becomes 0x01000000 in memory. The lightmap handle below comes back as written.
    d.moonLightFlagsFileWord = 1; // file bytes 01 00 00 00
    d.extraSettingFloat = 0.7f;
    d.extraSettingInts[0] = 5;
    d.extraSettingInts[1] = -2;
    d.rooms[1].lightmapHandleWord = 0x11223344;
    d.rooms[1].lightmapName = "east_lm";
    String error;
    ASSERT_TRUE(load(writeLevelSet(d), error)) << static_cast<const char*>(error);
    EXPECT_STREQ(gPortalSet->mName, "test");
    // The loader was given "test" and read a .bst file, yet the remembered file name carries the
    // .pst ending.
    EXPECT_STREQ(gPortalSet->mSetFileName, "test.pst");
    EXPECT_EQ(gPortalSet->mMoonLightFlags, 0x01000000u);
    // This and the water texture name are not set above; they come from the two-room description
    // itself.
    EXPECT_EQ(gPortalSet->mFogColor[2], 30);
    EXPECT_STREQ(gPortalSet->mWaterTextureName, "water");
    EXPECT_FLOAT_EQ(gPortalSet->mExtraSettings.mFirst, 0.7f);
    EXPECT_EQ(gPortalSet->mExtraSettings.mSecond, 5);
    EXPECT_EQ(gPortalSet->mExtraSettings.mThird, -2);
    ASSERT_EQ(gPortalSet->mNumRooms, 2);
    const CRoom* east = gPortalSet->mRooms[1];
    EXPECT_STREQ(east->mName, "east");
    EXPECT_EQ(east->mLightmap.mHandleWord, 0x11223344u);
    EXPECT_EQ(east->mLightmap.mSlotWord, 0xffffffffu);
    EXPECT_STREQ(east->mLightmap.mName, "east_lm");
    ASSERT_EQ(east->mNumCollisionParts, 1);
    EXPECT_EQ(east->mCollisionParts[0].mPartId, 3);
    EXPECT_FALSE(east->mTriangleTree->isEmpty());
    // Floor points: half the height capped at 5 ft.
    EXPECT_EQ(gPortalSet->mRooms[0]->mFloorPoint, CVector(5, 5, 5));
    EXPECT_EQ(east->mFloorPoint, CVector(15, 3, 5));
    EXPECT_EQ(east->mNumHullPoints, 8);
    // The scene graph: the doorway links both rooms, each room the doorway.
    const SDoorway& door = gPortalSet->mDoorways[0];
    ASSERT_EQ(door.mNumSceneLinks, 2);
    EXPECT_EQ(door.mSceneLinks[0], 0);
    EXPECT_EQ(door.mSceneLinks[1], 1);
    EXPECT_EQ(east->mNumSceneLinks, 1);
    // A room's link to a doorway is the doorway index with the top bit set, so doorway 0 gives
    // 0x80000000. A doorway's links are plain room indices. The cast compares the bit pattern
    // whatever the sign of the stored type.
    EXPECT_EQ(uint32_t(east->mSceneLinks[0]), 0x80000000u);
    // The set's box encloses both rooms, so it is larger than either needs to be.
    EXPECT_EQ(gPortalSet->mBoundingBox.min, CVector(0, 0, 0));
    EXPECT_EQ(gPortalSet->mBoundingBox.max, CVector(20, 20, 10));
}

TEST_F(LevelSetLoad, EmptyRoomBoxWarnsAndKeepsTheRoom) {
    SLevelSetDesc d = twoRooms();
    d.rooms[1].box = CBoundingBox3D(); // min above max
    // The file carries no BSP tree, so the load must also accept -1 as the root.
    d.buildBsp = false;
    d.bspRoot = -1;
    // Has to exist before the load, since the warning is reported while the file is being read.
    CReportCapture report;
    String error;
    ASSERT_TRUE(load(writeLevelSet(d), error)) << static_cast<const char*>(error);
    // An empty box is reported but is not an error: the load above still returned true.
    EXPECT_NE(report.text().find("WARNING: Empty bounding box for room 'east'\n"), std::string::npos);
    // With no box to take a middle from, the floor point stays at the origin and no hull points
    // are made, where a room with a real box has 8.
    EXPECT_EQ(gPortalSet->mRooms[1]->mFloorPoint, CVector(0, 0, 0));
    EXPECT_EQ(gPortalSet->mRooms[1]->mNumHullPoints, 0);
    EXPECT_EQ(gPortalSet->mNumRooms, 2);
}

TEST_F(LevelSetLoad, SetWithoutRoomsHasTheWholeWorldBox) {
    SLevelSetDesc d;
    String error;
    ASSERT_TRUE(load(writeLevelSet(d), error)) << static_cast<const char*>(error);
    // With no room boxes to join, the set gets this fixed extent instead of an inverted box.
    EXPECT_EQ(gPortalSet->mBoundingBox.min, CVector(-8191.75f, -8191.75f, -8191.75f));
    // The origin lies within the world box, but there is no room to hold it, so the answer is -1.
    EXPECT_EQ(gPortalSet->findRoomForPoint(CVector(0, 0, 0)), -1);
}

// Doorway 1 has room 0 both in front and behind. Adding it once per side would give west three
// adjacent doorways (0, 1, 1); the expected count is two. The same holds for the scene links in
// both directions.
TEST_F(LevelSetLoad, DoorwayWithTheSameRoomOnBothSidesIsListedOnce) {
    SLevelSetDesc d = twoRooms();
    SSetDoorway self;
    self.hull = {CVector(1, 0, 0), CVector(1, 1, 0), CVector(2, 1, 0)};
    self.front = 0;
    self.back = 0;
    d.doorways.push_back(self);
    String error;
    ASSERT_TRUE(load(writeLevelSet(d), error)) << static_cast<const char*>(error);
    const CRoom* west = gPortalSet->mRooms[0];
    ASSERT_EQ(west->mNumAdjacentDoorways, 2);
    EXPECT_EQ(west->mAdjacentDoorways[1], 1);
    ASSERT_EQ(west->mNumSceneLinks, 2);
    // Doorway index 1 with the top bit set.
    EXPECT_EQ(uint32_t(west->mSceneLinks[1]), 0x80000001u);
    EXPECT_EQ(gPortalSet->mDoorways[1].mNumSceneLinks, 1);
}

TEST_F(LevelSetLoad, SameSetNameOnlyResetsAndUnloadEmptiesTheNames) {
    // Makes the set name writable from the test, so that loadSet() can be driven without running a
    // game loop.
    class CBase : public CGameBase {
      public:
        using CGameBase::mSetName; // the level file names the set
      private:
        void simulate() override {}
        void gameLoop() override {}
    };
    CBase base;
    SLevelSetDesc d = twoRooms();
    d.sky.layers.resize(1);
    // Gives the set a sky that is not empty, so the checks below can tell a kept sky from a
    // cleared one.
    d.sky.layers[0].type = 4; // a star field: nothing to cache
    mDisc.add("sets/test.bst", writeLevelSet(d));
    mDisc.mount();
    String error;
    CStrList warnings;
    std::snprintf(base.mSetName, sizeof(base.mSetName), "test");
    ASSERT_TRUE(base.loadSet(error, warnings)) << static_cast<const char*>(error);
    // Serves as a marker: only a reset of the loaded parts clears it, so it shows that the second
    // loadSet() did its work.
    gPortalSet->mRooms[0]->mCollisionParts[0].mFlags |= kPartFlagHidden;
    // The file is gone: a second read would fail, a reset does not read.
    mDisc.add("sets/test.bst", "");
    mDisc.mount();
    // Differs from the loaded name in case and ending, and must still be recognised as the same
    // set.
    std::snprintf(base.mSetName, sizeof(base.mSetName), "TEST.pst");
    ASSERT_TRUE(base.loadSet(error, warnings));
    EXPECT_EQ(gPortalSet->mRooms[0]->mCollisionParts[0].mFlags & kPartFlagHidden, 0);
    EXPECT_FALSE(gSkyBox.isEmpty());
    gPortalSet->unload();
    // The names decide whether a later loadSet() is a mere reset, so they have to be emptied with
    // the rest.
    EXPECT_STREQ(gPortalSet->mName, "");
    EXPECT_STREQ(gPortalSet->mSetFileName, "");
    EXPECT_TRUE(gSkyBox.isEmpty()) << "the set's sky goes with it";
    std::snprintf(base.mSetName, sizeof(base.mSetName), "test.pst");
    // The same name now matches nothing, so the emptied file is really read and the load fails.
    // This also proves that the earlier success did not come from the disc.
    EXPECT_FALSE(base.loadSet(error, warnings));
}

TEST_F(LevelSetLoad, CountsBeyondTheirTablesFailNamingLimitAndValue) {
    // Each damage function breaks one thing only. The counts are one above their limit (33 for 32,
    // 201 for 200, 65 for 64), and the surplus near rooms and visible rooms use index 1, which
    // exists, so the count is the first thing wrong. The index cases name an entry past the end:
    // with two rooms, only 0 and 1 are valid.
    struct SCase {
        const char* what;
        void (*damage)(SLevelSetDesc&);
        const char* expected;
    } cases[] = {
        {"near rooms", [](SLevelSetDesc& d) { d.rooms[0].nearRooms.assign(33, 1); },
         "Bad room near room count 33 (limit 32)"},
        {"pvs", [](SLevelSetDesc& d) { d.rooms[0].pvs.assign(201, 1); },
         "Bad room potential visibility count 201 (limit 200)"},
        {"probes", [](SLevelSetDesc& d) { d.rooms[0].probes.assign(65, 0); }, "Bad room probe count 65 (limit 64)"},
        {"doorway room", [](SLevelSetDesc& d) { d.doorways[0].back = 2; }, "Doorway 0 names rooms 0 and 2 of 2"},
        {"near room index", [](SLevelSetDesc& d) { d.rooms[1].nearRooms = {5}; }, "Room 'east' names near room 5 of 2"},
        {"brush instance", [](SLevelSetDesc& d) { d.rooms[0].renderParts.push_back(SSetRenderPart()); },
         "Room 'west' part 0 names brush instance 0 of 0"},
    };
    for (const SCase& c : cases) {
        // A fresh description for each case keeps one case's damage out of the next.
        SLevelSetDesc d = twoRooms();
        c.damage(d);
        String error;
        EXPECT_FALSE(load(writeLevelSet(d), error)) << c.what;
        EXPECT_NE(std::string(error).find(c.expected), std::string::npos)
            << c.what << ": " << static_cast<const char*>(error);
        // Some of these faults turn up after rooms have been read, so the failing load must also
        // drop what it had built.
        EXPECT_EQ(gPortalSet->mNumRooms, 0) << c.what;
    }
}

TEST_F(LevelSetLoad, MaterialsMeshesAndInstancesComeThroughTheRendererReaders) {
    SLevelSetDesc d = twoRooms();
    // The two materials differ in transparency and flags, so a swapped order would show in the
    // checks.
    SMaterialDesc tested, blended;
    tested.transparency = 1;
    blended.flags = 0x80;
    d.materials = {tested, blended};
    d.streamedTextureMasks = {0x3, 0x10};
    SSetRenderPart meshPart;
    meshPart.flags = 0; // carries its own mesh header
    meshPart.materialIndex = 1;
    meshPart.mesh = quadPart("quad", 1, 1, 2, 3, 4, 5).mesh;
    d.rooms[0].renderParts.push_back(meshPart);
    SSetRenderPart instanced;
    // In contrast to the part above, this one brings no mesh header: its geometry is that of brush
    // mesh 0, reached through brush instance 0.
    instanced.flags = kPartFlagBrushInstance | kPartFlagByName;
    instanced.brushInstance = 0;
    d.rooms[1].renderParts.push_back(instanced);
    SMeshDesc shared = quadPart("brush", 0, -1, -2, 1, 2, 0).mesh;
    // Half sizes of 1, 2 and 3 are all different, so a turn that mixes up the axes changes the
    // resulting box.
    const float sharedBox[6] = {-1, -2, -3, 1, 2, 3};
    std::copy(sharedBox, sharedBox + 6, shared.box);
    d.brushMeshes = {shared};
    SSetBrushInstance inst;
    inst.pos = CVector(12, 1, 5);
    const float quarterTurnAboutY[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    std::copy(quarterTurnAboutY, quarterTurnAboutY + 9, inst.orient);
    d.brushInstances = {inst};
    // The material cache is shared by the whole process, so the test compares against a starting
    // count instead of zero.
    const int materialsBefore = CMaterialCache::getUsedCount();
    String error;
    ASSERT_TRUE(load(writeLevelSet(d), error)) << static_cast<const char*>(error);

    ASSERT_EQ(gPortalSet->mNumMaterials, 2);
    ASSERT_NE(gPortalSet->mMaterials[0], nullptr);
    ASSERT_NE(gPortalSet->mMaterials[1], nullptr);
    EXPECT_EQ(gPortalSet->mMaterials[0]->transparency, 1);
    EXPECT_EQ(gPortalSet->mMaterials[1]->flags & 0x80, 0x80);
    EXPECT_EQ(gPortalSet->mStreamedTextureMask[0], 0x3);
    EXPECT_EQ(gPortalSet->mStreamedTextureMask[1], 0x10);
    EXPECT_EQ(CMaterialCache::getUsedCount(), materialsBefore + 2);

    const CRenderPart& part = gPortalSet->mRooms[0]->mRenderParts[0];
    EXPECT_EQ(part.mMaterialIndex, 1);
    EXPECT_EQ(part.vertexCount, 4);
    // The size is known from the header alone, before the data itself has arrived.
    EXPECT_EQ(part.dataSize, int(meshPart.mesh.packet.data.size()));
    EXPECT_EQ(part.data, nullptr) << "its data comes with the room's streamed block";
    EXPECT_EQ(part.mWorldBox.min, CVector(1, 2, 5));
    EXPECT_EQ(part.mWorldBox.max, CVector(3, 4, 5));

    ASSERT_EQ(gPortalSet->mNumHardwareBrushMeshes, 1);
    const CMesh& brush = gPortalSet->mHardwareBrushMeshes[0];
    EXPECT_EQ(brush.dataSize, int(shared.packet.data.size()));
    // Unlike a room part's data, the shared brush mesh's data is in memory once the load returns.
    ASSERT_NE(brush.data, nullptr);
    // Building the string with an explicit length keeps zero bytes from ending the comparison
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(brush.data), size_t(brush.dataSize)), shared.packet.data);
    // The instanced part's box is the shared mesh's box turned and moved by the instance.
    const CRenderPart& placed = gPortalSet->mRooms[1]->mRenderParts[0];
    // The quarter turn about Y swaps the x and z half sizes, so (1, 2, 3) becomes (3, 2, 1).
    // Around (12, 1, 5) that gives 9 to 15, -1 to 3 and 4 to 6.
    EXPECT_EQ(placed.mWorldBox.min, CVector(9, -1, 4));
    EXPECT_EQ(placed.mWorldBox.max, CVector(15, 3, 6));

    gPortalSet->unload();
    EXPECT_EQ(gPortalSet->mNumMaterials, 0);
    EXPECT_EQ(gPortalSet->mMaterials[0], nullptr);
    EXPECT_EQ(gPortalSet->mHardwareBrushMeshes, nullptr);
    EXPECT_EQ(CMaterialCache::getUsedCount(), materialsBefore) << "every reference went back";
}

TEST_F(LevelSetLoad, AMaterialCutShortFailsTheLoadAndKeepsNoReference) {
    SLevelSetDesc d = twoRooms();
    d.materials = {SMaterialDesc(), SMaterialDesc()};
    const std::string whole = writeLevelSet(d);
    // The offsets describe the most recent writeLevelSet() call, so they are read right after it.
    // The cut skips 4 bytes and the whole first material, then leaves 40 bytes of the second.
    const size_t cut = lastLevelSetOffsets().materials + 4 + writeMaterialReference(SMaterialDesc()).size() + 40;
    const int materialsBefore = CMaterialCache::getUsedCount();
    String error;
    EXPECT_FALSE(load(whole.substr(0, cut), error));
    // Materials are counted from 0, so this names the second one.
    EXPECT_NE(std::string(error).find("Material 1 of 2 ends early"), std::string::npos)
        << static_cast<const char*>(error);
    EXPECT_EQ(gPortalSet->mNumMaterials, 0);
    // The first material had been read completely by then; an unchanged count shows that its
    // reference was given back.
    EXPECT_EQ(CMaterialCache::getUsedCount(), materialsBefore);
}

// The 24 copies plus the original make 25 doorways touching west. Each copy has west on both sides
// and counts once, so east keeps a single doorway and the message can only name west.
TEST(LevelSetLoadDeathTest, TwentyFiveDoorwaysOnARoomStop) {
    SThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(
        {
            CTempDisc disc;
            SLevelSetDesc d = twoRooms();
            for (int i = 0; i < 24; ++i) {
                d.doorways.push_back(d.doorways[0]);
                d.doorways.back().back = 0;
            }
            disc.add("sets/many.bst", writeLevelSet(d));
            disc.mount();
            String error;
            CStrList messages;
            gPortalSet->load("many", error, messages);
        },
        ::testing::ExitedWithCode(1), "Too many adjacent doorways in room west");
}

// Unlike the version words in the header, a wrong navigation version does not return an error: it
// ends the process with status 1, hence the death test.
TEST(LevelSetLoadDeathTest, NavigationVersionOtherThan62Stops) {
    SThreadsafeDeathTests threadsafe;
    EXPECT_EXIT(
        {
            CTempDisc disc;
            SLevelSetDesc d = twoRooms();
            d.navVersion = 61;
            disc.add("sets/nav.bst", writeLevelSet(d));
            disc.mount();
            String error;
            CStrList messages;
            gPortalSet->load("nav", error, messages);
        },
        ::testing::ExitedWithCode(1), "Bad Navigation data file version. Current version is 62");
}

TEST_F(LevelSetLoad, EveryTruncationFailsCleanly) {
    SLevelSetDesc d = twoRooms();
    const std::string whole = writeLevelSet(d);
    const SLevelSetOffsets offsets = lastLevelSetOffsets();
    // Cuts inside the dependency list are that reader's fatal stop; everything after it is ours.
    for (size_t cut = offsets.settings; cut < whole.size(); cut += (cut < offsets.bsp ? 1 : 7)) {
        if (cut >= offsets.bsp + 8 && cut < offsets.navigation) {
            continue; // a short BSP node record is a fatal stop of its own, tested apart
        }
        String error;
        EXPECT_FALSE(load(whole.substr(0, cut), error)) << cut;
        EXPECT_EQ(gPortalSet->mNumRooms, 0) << cut;
        // Only asks for some message, since its wording depends on where the cut falls.
        EXPECT_NE(static_cast<const char*>(error)[0], 0) << cut;
    }
}

TEST_F(LevelSetLoad, AMeshHeaderCutShortFailsTheLoadWithAMessage) {
    SLevelSetDesc d = twoRooms();
    SSetRenderPart part;
    part.flags = 0; // carries its own mesh header
    part.mesh.packet.data = std::string(64, '\0');
    part.mesh.packet.morphTargets.resize(2);
    d.rooms[0].renderParts.push_back(part);
    const std::string whole = writeLevelSet(d);
    const std::string header = writeMeshHeader(part.mesh);
    // Finds the header by its own bytes, so the cuts below are measured from its start and do not
    // depend on the layout in front of it.
    const size_t at = whole.find(header);
    ASSERT_NE(at, std::string::npos);
    // The cuts below rely on this layout: 56 fixed bytes, then 10 for each of the two morph
    // targets.
    ASSERT_EQ(header.size(), 56u + 2 * 10);
    // Inside the mesh's own words, the packet's words, and each morph target's words.
    for (size_t into : {0, 3, 30, 55, 56 + 5, 56 + 10 + 9}) {
        SCOPED_TRACE(into);
        String error;
        EXPECT_FALSE(load(whole.substr(0, at + into), error));
        EXPECT_STREQ(error, "Error loading set test. Unexpected end of file");
        EXPECT_EQ(gPortalSet->mNumRooms, 0);
    }
    String error;
    // The uncut file must load; otherwise the failures above could come from the part itself and
    // not from the cuts.
    ASSERT_TRUE(load(whole, error)) << static_cast<const char*>(error);
    EXPECT_EQ(gPortalSet->mRooms[0]->mRenderParts[0].morphTargetCount, 2);
    EXPECT_EQ(gPortalSet->mRooms[0]->mRenderParts[0].dataSize, 64);
}

// Takes the raw wait status that EXPECT_EXIT passes on. A child ended by a signal, be it a crash
// or the alarm, did not exit normally and is refused whatever its number.
bool loadedOrStoppedCleanly(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

// Flipped bits: every outcome is a load, a clean failure, or one of the engine's own fatal
// stops (exit status 1); never a crash, a hang or a sanitizer report. Each trial runs in a
// fresh process: the disc drive's worker thread does not survive a plain fork.
TEST(LevelSetLoadDeathTest, BitFlipsFailCleanlyOrStop) {
    SThreadsafeDeathTests threadsafe;
    SLevelSetDesc d = twoRooms();
    const std::string whole = writeLevelSet(d);
    // Flips start at the settings block, so the version words and the dependency list stay intact
    // and the damage reaches the later readers.
    const size_t from = lastLevelSetOffsets().settings;
    // The seed must be fixed: in the threadsafe style the child runs the test body again from the
    // top to reach its own trial, and has to arrive at the same damaged bytes as the parent.
    unsigned seed = 12345;
    // Each trial starts a process of its own; under the sanitizers that costs seconds, so that
    // run takes the first quarter of the same sequence.
#ifdef VELBIN_ASAN
    constexpr int kTrials = 24;
#else
    constexpr int kTrials = 96;
#endif
    for (int trial = 0; trial < kTrials; ++trial) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The first step
        // gives 3554416254.
        seed = seed * 1103515245u + 12345u;
        // The remainder is below the length left after the start, so the position never passes the
        // last byte.
        size_t at = from + (seed >> 8) % (whole.size() - from);
        std::string damaged = whole;
        // The bit number comes from seed bits 4 to 6, which the position does not use. For the
        // first seed that is 7, so the mask is 0x80.
        damaged[at] = char(damaged[at] ^ (1 << ((seed >> 4) & 7)));
        // The result of load() is ignored because success and clean failure are equally fine; both
        // go on to unload() and exit with 0. The alarm turns a hang into a signal after 20
        // seconds. As _exit() skips the normal shutdown, buffered output is flushed first.
        EXPECT_EXIT(
            {
                alarm(20);
                CTempDisc disc;
                disc.add("sets/flip.bst", damaged);
                disc.mount();
                String error;
                CStrList messages;
                gPortalSet->load("flip", error, messages);
                gPortalSet->unload();
                std::fflush(nullptr);
                _exit(0);
            },
            // A sanitizer report in the child is a failure even though its status is 1.
            loadedOrStoppedCleanly,
            ::testing::Not(::testing::AnyOf(::testing::HasSubstr("Sanitizer"), ::testing::HasSubstr("runtime error"))))
            << "byte " << at;
    }
}

} // namespace
