// Caching a loaded level set (which texture slots are cached whole, which only by header, which
// not at all, and how failures are reported), the rooms' memory statistics and the set's
// memory report.
#include "engine/collision/bounding_volume.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/render_switches.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The smallest level set the tests load: one box room with no materials or probes added, so that a
// test states just what it needs on top.
SLevelSetDesc oneRoom() {
    SLevelSetDesc d;
    d.rooms.push_back(boxRoom("hall", CBoundingBox3D(CVector(0, 0, 0), CVector(10, 10, 10))));
    return d;
}

// The cache slot holding a texture of that name, or null.
const STextureEntry* slotNamed(const std::string& name) {
    // The search starts at 1 because slot 0 stands for no texture; the fog test likewise expects a
    // slot above 0. Slots with an empty name are passed over, and names compare without regard to
    // case.
    for (int i = 1; i < slotCountUsed; ++i) {
        if (slotList[i].name[0] && strcasecmp(slotList[i].name, name.c_str()) == 0) {
            return &slotList[i];
        }
    }
    return nullptr;
}

// The switches of the material slots, put back after each test.
struct SSwitches {
    int diffuse = 1, specular = 1, bump = 1;
};

class SetCache : public ::testing::Test {
  protected:
    // The cache pass also caches the fog texture and returns false when it is missing, so volfog
    // is added here for every fixture test that expects success.
    void SetUp() override {
        mSaved = {gDiffuseMapFlag, gSpecMapFlag, gBumpMapFlag};
        addTexture("volfog");
    }
    // The set is unloaded while mTextures still exists: members are destroyed after TearDown(). It
    // also runs when a fatal assertion has ended the test early, so the switches are put back even
    // then.
    void TearDown() override {
        gPortalSet->unload();
        gDiffuseMapFlag = mSaved.diffuse;
        gSpecMapFlag = mSaved.specular;
        gBumpMapFlag = mSaved.bump;
    }
    // Makes a 4 x 4 white texture file. Materials and the cache ask for the name with .tga, while
    // the file is stored under art/ with .tex.
    void addTexture(const std::string& name) {
        mTextures.add("art/" + name + ".tex",
                      makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    // Writes the description as a set file and reads it back through the real loader. A failed
    // ASSERT leaves only this helper, not the test that called it. The path is the same for each
    // load, so a test may load several sets in turn.
    void load(const SLevelSetDesc& d) {
        mTextures.add("sets/test.bst", writeLevelSet(d));
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("test", error, messages)) << static_cast<const char*>(error);
    }
    CTextureCacheSetup mTextures{64};
    SSwitches mSaved;
};

// How a material slot comes out of the cache pass.
enum ECached { eWhole, eHeaderOnly, eNotCached };

// One material slot, the switches in force and the slot's streamed bit, with the outcome these
// should give together.
struct SSlotCase {
    int slot;
    SSwitches switches;
    bool streamed; // the slot's bit in the material's streamed-texture mask
    ECached expected;
};

TEST_F(SetCache, MaterialSlotsAreCachedByTheirSwitchesAndStreamedBits) {
    // Read together, the rows tell which switch governs a slot. Slots 0 and 7 drop out with
    // diffuse off, slot 5 with specular off and slot 6 with bump off. Slot 8 needs specular alone
    // and slot 3 is cached with all three off. The streamed bit then chooses between whole and
    // header only, but it does not bring back a slot that is switched off: see slot 7 with diffuse
    // off.
    const SSlotCase cases[] = {
        {0, {1, 1, 1}, false, eWhole},     {0, {0, 1, 1}, false, eNotCached}, {4, {1, 0, 0}, false, eWhole},
        {7, {1, 1, 1}, true, eHeaderOnly}, {7, {0, 1, 1}, true, eNotCached},  {1, {1, 1, 1}, false, eWhole},
        {5, {1, 0, 1}, false, eNotCached}, {8, {0, 1, 0}, true, eHeaderOnly}, {2, {1, 1, 1}, false, eWhole},
        {6, {1, 1, 0}, false, eNotCached}, {6, {0, 0, 1}, true, eHeaderOnly}, {3, {0, 0, 0}, false, eWhole},
        {3, {0, 0, 0}, true, eHeaderOnly},
    };
    int n = 0;
    for (const SSlotCase& c : cases) {
        // Each case names a texture of its own, so that no case finds another's slot.
        const std::string name = "slot" + std::to_string(c.slot) + "_" + std::to_string(n++);
        SCOPED_TRACE(name);
        addTexture(name);
        SLevelSetDesc d = oneRoom();
        SMaterialDesc material;
        // Only the slot under test is filled; the others keep their defaults, so the outcome
        // belongs to this slot alone.
        material.slotTextures[c.slot] = name + ".tga";
        // A second material with a mask but no textures: the masks follow their materials.
        d.materials = {SMaterialDesc(), material};
        // 0x1ff sets the bits of slots 0 to 8 for the empty first material. The second gets its
        // own bit or none: slot 7 streamed gives 1 << 7 = 0x80. If the masks were matched one
        // material off, an unstreamed slot would take the 0x1ff and come out header only.
        d.streamedTextureMasks = {0x1ff, uint16_t(c.streamed ? 1u << c.slot : 0u)};
        load(d);
        // The switches must be set before cache(), which reads them to decide what to take.
        gDiffuseMapFlag = c.switches.diffuse;
        gSpecMapFlag = c.switches.specular;
        gBumpMapFlag = c.switches.bump;
        CStrList errors, warnings;
        EXPECT_TRUE(gPortalSet->cache(errors, warnings));
        // A slot left out by its switch is no failure: the pass still returns true and lists
        // nothing.
        EXPECT_EQ(errors.count(), 0);
        const STextureEntry* slot = slotNamed(name + ".tga");
        switch (c.expected) {
        case eWhole:
            ASSERT_NE(slot, nullptr);
            // cacheControl 0 marks a texture cached whole, 1 one of which only the header is
            // there.
            EXPECT_EQ(slot->cacheControl, 0);
            break;
        case eHeaderOnly:
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->cacheControl, 1);
            EXPECT_EQ(slot->streamedData, nullptr) << "the texels come with the rooms' blocks";
            break;
        case eNotCached:
            EXPECT_EQ(slot, nullptr);
            break;
        }
        // The next case loads another set under the same name, so this one goes first.
        gPortalSet->unload();
    }
}

// None of the names used here has a file in mTextures. That the pass still succeeds shows that a
// header is built from the format recorded in the set, without opening a texture file.
TEST_F(SetCache, RoomAndProbeTexturesHaveOnlyTheirHeadersCachedWithTheirRecordedFormats) {
    SLevelSetDesc d = oneRoom();
    SSetRoom& room = d.rooms[0];
    room.lightmapName = "hall_lm";
    // Element 1 is the width and element 2 the height, so the slot must report 16 x 8.
    const int lightmapFormat[7] = {3, 16, 8, 0, 0, 0, 0};
    std::memcpy(room.lightmapFormat, lightmapFormat, sizeof(lightmapFormat));
    SSetStreamedTexture absent; // an empty name: nothing to cache
    SSetStreamedTexture wall;
    wall.name = "hall_wall";
    // Only the width is changed. The height keeps its default of 4, which gives the 32 x 4
    // expected below.
    wall.format[1] = 32;
    // The nameless entry comes first, so the wall is found only if the pass skips it and goes on.
    room.streamedTextures = {absent, wall};
    // Rooms refer to probes by index into the set's probe list.
    room.probes = {0};
    SSetProbe probe;
    probe.ambientName = "hall_cube";
    probe.envName = "hall_env";
    d.probes = {probe};
    // A second room with no light map, streamed textures or probes must pass through without an
    // error.
    d.rooms.push_back(boxRoom("dark", CBoundingBox3D(CVector(10, 0, 0), CVector(20, 10, 10))));
    load(d);

    CStrList errors, warnings;
    EXPECT_TRUE(gPortalSet->cache(errors, warnings));
    EXPECT_EQ(errors.count(), 0);
    struct SExpected {
        const char* name;
        int width, height;
    } expected[] = {{"hall_lm", 16, 8}, {"hall_wall", 32, 4}, {"hall_cube", 4, 4}};
    for (const SExpected& e : expected) {
        SCOPED_TRACE(e.name);
        const STextureEntry* slot = slotNamed(e.name);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->cacheControl, 1);
        EXPECT_EQ(slot->texture.format.width, e.width);
        EXPECT_EQ(slot->texture.format.height, e.height);
    }
    EXPECT_EQ(slotNamed("hall_env"), nullptr) << "only the ambient cube is cached with the probe";
    // Caching again finds what is there instead of taking more slots.
    const int used = slotCountUsed;
    // The set is not unloaded in between, so each name is already in a slot; a pass that did not
    // look names up first would raise slotCountUsed.
    EXPECT_TRUE(gPortalSet->cache(errors, warnings));
    EXPECT_EQ(slotCountUsed, used);
}

// Does not use the SetCache fixture, whose SetUp() would add the fog texture that two of the cases
// need missing. Slot 0 is cached only with the diffuse switch on, so this test counts on the other
// tests putting the switches back.
TEST(SetCacheFailures, AreListedAndTheRestIsStillCached) {
    struct SCase {
        const char* what;
        bool missingMaterialTexture;
        bool missingFogTexture;
        int errors;
    } cases[] = {
        {"material texture", true, false, 1},
        {"fog texture", false, true, 1},
        {"both", true, true, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh cache for each case: the fog texture of an earlier case stays cached.
        CTextureCacheSetup textures(64);
        if (!c.missingFogTexture) {
            textures.add("art/volfog.tex", makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return ~0u; })}));
        }
        textures.add("art/present.tex", makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return ~0u; })}));
        SLevelSetDesc d = oneRoom();
        SMaterialDesc material;
        material.slotTextures[0] = c.missingMaterialTexture ? "nowhere.tga" : "present.tga";
        // Slot 1 comes after the slot that may fail and its file is there, so finding it cached
        // proves the pass went on within the same material.
        material.slotTextures[1] = "present.tga";
        d.materials = {material};
        // The light map needs no file, only its recorded format, so it must be cached in all three
        // cases.
        d.rooms[0].lightmapName = "hall_lm";
        textures.add("sets/test.bst", writeLevelSet(d));
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("test", error, messages)) << static_cast<const char*>(error);

        CStrList errors, warnings;
        // One failure is enough to make the result false, though the pass runs to its end.
        EXPECT_FALSE(gPortalSet->cache(errors, warnings));
        ASSERT_EQ(errors.count(), c.errors);
        std::string all;
        // The messages are joined before searching, so the order in which failures are listed does
        // not matter.
        for (int i = 0; i < errors.count(); ++i) {
            all += std::string(errors.get(i)) + "\n";
        }
        if (c.missingMaterialTexture) {
            EXPECT_NE(all.find("nowhere.tga"), std::string::npos) << all;
        }
        if (c.missingFogTexture) {
            EXPECT_NE(all.find("volfog.tga"), std::string::npos) << all;
        }
        // The steps around the failure still ran.
        EXPECT_NE(slotNamed("present.tga"), nullptr);
        EXPECT_NE(slotNamed("hall_lm"), nullptr);
        EXPECT_EQ(slotNamed("volfog.tga") != nullptr, !c.missingFogTexture);
        // Unloaded inside the loop, before this case's texture cache is destroyed at the end of
        // the iteration.
        gPortalSet->unload();
    }
}

TEST_F(SetCache, CachePassIsBracketedInTheLog) {
    load(oneRoom());
    // The capture begins after load(), so the text searched holds what the cache pass reports and
    // not the loader's messages.
    CReportCapture capture;
    CStrList errors, warnings;
    EXPECT_TRUE(gPortalSet->cache(errors, warnings));
    const std::string& log = capture.text();
    const size_t open = log.find("CPortalSet::cache() {\n");
    const size_t close = log.find("} CPortalSet::cache()\n");
    ASSERT_NE(open, std::string::npos) << log;
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(open, close);
}

// ---- Memory statistics and the report ----------------------------------------------------------

// Two rooms: the first with a mesh part, an instanced part, a light map, a streamed texture and a
// probe; the second with one collision part only. Three lights, a doorway, a breaker of two
// pieces and two materials.
SLevelSetDesc reportedSet() {
    SLevelSetDesc d;
    SSetRoom hall = boxRoom("hall", CBoundingBox3D(CVector(0, 0, 0), CVector(10, 10, 10)));
    SSetRenderPart mesh;
    // Flags of 0 make this the part with a mesh of its own; the second part keeps the default
    // flags and is the instanced one.
    mesh.flags = 0;
    mesh.materialIndex = 0;
    mesh.mesh = quadPart("quad", 0, 1, 1, 2, 2, 5).mesh;
    SSetRenderPart instanced;
    instanced.materialIndex = 1;
    // The mesh part must stay first: the tests take the expected sizes from renderParts[0].
    hall.renderParts = {mesh, instanced};
    hall.lightmapName = "hall_lm";
    const int lightmapFormat[7] = {11, 16, 16, 0, 0, 0, 0}; // 4-bit compressed: 128 bytes
    std::memcpy(hall.lightmapFormat, lightmapFormat, sizeof(lightmapFormat));
    SSetStreamedTexture wall;
    wall.name = "hall_wall";
    wall.format[1] = 8;
    wall.format[2] = 8; // 32-bit 8 x 8: 256 bytes
    hall.streamedTextures = {wall};
    hall.probes = {0};
    // Each room lists the other as visible but not itself, which the PVS Streamed column of the
    // report depends on.
    hall.pvs = {1};
    SSetRoom side = boxRoom("side", CBoundingBox3D(CVector(10, 0, 0), CVector(20, 10, 10)));
    side.pvs = {0};
    d.rooms = {hall, side};
    SSetProbe probe;
    probe.ambientName = "cube";
    probe.ambientFormat[0] = 24; // a 32-bit cube of 4 x 4 faces: 384 bytes
    probe.envName = "env";       // 32-bit 4 x 4: 64 bytes
    d.probes = {probe};
    d.lights = {SSetLight(), SSetLight(), SSetLight()};
    SSetDoorway door;
    // The hull lies in the plane x = 10, the wall the two boxes share.
    door.hull = {CVector(10, 0, 2), CVector(10, 5, 2), CVector(10, 5, 8)};
    door.front = 0;
    door.back = 1;
    d.doorways = {door};
    SSetBreaker breaker;
    breaker.pieces = {SSetBreakerPiece(), SSetBreakerPiece()};
    d.breakers = {breaker};
    d.materials = {SMaterialDesc(), SMaterialDesc()};
    // The brush mesh and its instance are kept apart from the rooms' parts: the report's render
    // geometry line still counts 2 parts and the polygons of the hall's mesh alone.
    d.brushMeshes = {quadPart("brush", 0, 0, 0, 1, 1, 0).mesh};
    d.brushInstances = {SSetBrushInstance()};
    return d;
}

// cache() is not called here: the statistics come from the loaded records, whether or not any
// texture is resident.
TEST_F(SetCache, RoomStatisticsCountGeometryTexturesAndConsoleRecords) {
    const SLevelSetDesc d = reportedSet();
    load(d);
    const SMeshDesc& mesh = d.rooms[0].renderParts[0].mesh;

    CRoom::SStats hall, side;
    gPortalSet->mRooms[0]->getMemoryUsage(&hall, ePlatformWii);
    gPortalSet->mRooms[1]->getMemoryUsage(&side, ePlatformWii);
    EXPECT_EQ(hall.mRenderPolys, mesh.packet.triangleCount) << "the instanced part has no geometry of its own";
    EXPECT_EQ(hall.mRenderBytes, int(mesh.packet.data.size()));
    // A box has six sides of two triangles each, hence 12.
    EXPECT_EQ(hall.mCollisionPolys, 12);
    // The expected size is the record of a tree written from the same triangles, plus 8 bytes.
    EXPECT_EQ(hall.mCollisionBytes, 8 + int(treeRecordSize(writeTriangleTree(d.rooms[0].triangles))));
    EXPECT_EQ(hall.mLightmapBytes, 128);
    // Both textures of the probe are counted, 448 bytes in all, although the cache pass takes the
    // ambient cube alone.
    EXPECT_EQ(hall.mProbeTextureBytes, 384 + 64);
    EXPECT_EQ(hall.mStreamedTextureBytes, 256);
    EXPECT_EQ(side.mRenderPolys, 0);
    EXPECT_EQ(side.mLightmapBytes, 0);
    EXPECT_EQ(side.mProbeTextureBytes, 0);
    // The hall has two render parts more: each is the console's 124-byte record and 64 more.
    EXPECT_EQ(hall.mOverheadBytes - side.mOverheadBytes, 2 * (124 + 64));

    // Off the console the light map is reckoned as 32-bit texels.
    CRoom::SStats onWindows;
    gPortalSet->mRooms[0]->getMemoryUsage(&onWindows, ePlatformWindows);
    // 1024 bytes, eight times the 128 of the console's compressed format.
    EXPECT_EQ(onWindows.mLightmapBytes, 16 * 16 * 4);
    // The part overhead does not depend on the platform asked for: the console's record size is
    // used for both.
    EXPECT_EQ(onWindows.mOverheadBytes, hall.mOverheadBytes);
}

// A light map's size is worked out from its format, so a name with an all-zero format must add 0
// bytes and give a warning that names it.
TEST_F(SetCache, LightMapWithoutAFormatWarnsAndCountsNothing) {
    SLevelSetDesc d = oneRoom();
    d.rooms[0].lightmapName = "shapeless";
    std::memset(d.rooms[0].lightmapFormat, 0, sizeof(d.rooms[0].lightmapFormat));
    load(d);
    CReportCapture capture;
    CRoom::SStats stats;
    gPortalSet->mRooms[0]->getMemoryUsage(&stats, ePlatformWii);
    EXPECT_EQ(stats.mLightmapBytes, 0);
    EXPECT_NE(capture.text().find("**WARNING** Unable to get texture format for shapeless.\n"), std::string::npos)
        << capture.text();
}

// The text is copied out with its explicit length before the stream is destroyed, so no terminator
// is relied on.
std::string reportOf(CPortalSet& set) {
    COutStreamMemory out;
    set.getMemoryUsageReport(out, true);
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        // For a last line without a newline, end is npos and the huge count is clipped by
        // substr(). A trailing newline adds no empty line, but one in the middle is kept:
        // "a\n\nb\n" gives "a", "" and "b".
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The cell of a row under a column of the header: cells are right-aligned to their label.
std::string cellOf(const std::string& header, const std::string& row, const char* label, int width) {
    // " Streamed" and not the end of "PVS Streamed".
    const size_t at = header.find(std::string(" ") + label);
    // at is the space before the label, so end is one past the label's last character. For
    // Streamed, with the format used below, at is 52 and end is 61, and a width of 9 takes
    // characters 52 to 60 of the row. Both streamed labels contain " Streamed"; find() takes the
    // first, so that column must stay left of PVS Streamed.
    const size_t end = at + 1 + std::strlen(label);
    std::string cell = row.substr(end - size_t(width), size_t(width));
    // A cell of nothing but spaces becomes the empty string.
    return cell.erase(0, cell.find_first_not_of(' '));
}

TEST_F(SetCache, MemoryReportHasTheTableAndTheSummaryCounts) {
    const SLevelSetDesc d = reportedSet();
    load(d);
    const std::vector<std::string> lines = linesOf(reportOf(*gPortalSet));
    // Fatal, because the checks below index into lines.
    ASSERT_EQ(lines.size(), 16u) << "a header, two rooms, the total and twelve summary lines";

    char header[256];
    // The widths here set where each column ends, and the widths given to cellOf() must agree with
    // them: 9 for Streamed and 13 for PVS Streamed.
    std::snprintf(header, sizeof(header), "%-40s  %9s %9s %13s %20s %10s %20s %9s %9s %11s", "Room", "Static",
                  "Streamed", "PVS Streamed", "Col #/poly/sz", "Overhead", "Ren #/poly/sz", "Lightmap", "Envmap",
                  "Stream tex");
    EXPECT_EQ(lines[0], header);
    // One line a room, then the total, each as wide as the header.
    const char* names[] = {"hall", "side", "TOTAL"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        // rfind() from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(lines[size_t(1 + i)].rfind(names[i], 0), 0u) << lines[size_t(1 + i)];
        // A value too wide for its column would push the row beyond the header's length and shift
        // the cells after it.
        EXPECT_EQ(lines[size_t(1 + i)].size(), lines[0].size()) << lines[size_t(1 + i)];
    }
    const SMeshDesc& mesh = d.rooms[0].renderParts[0].mesh;
    char cell[64];
    std::snprintf(cell, sizeof(cell), "  2/%6d/%7.1fK", mesh.packet.triangleCount,
                  double(mesh.packet.data.size()) / 1024.0);
    EXPECT_NE(lines[1].find(cell), std::string::npos) << "the hall's render parts: " << lines[1];
    // Each of the two rooms has one collision part of 12 faces.
    EXPECT_NE(lines[3].find("  2/    24/"), std::string::npos) << "the total collision parts and faces: " << lines[3];
    // Streamed data: the side room has none of its own, but may see the hall's.
    std::snprintf(cell, sizeof(cell), "%.1fK", double(mesh.packet.data.size() + 128 + 384 + 64 + 256) / 1024.0);
    EXPECT_EQ(cellOf(lines[0], lines[1], "Streamed", 9), cell);
    EXPECT_EQ(cellOf(lines[0], lines[2], "Streamed", 9), "0.0K");
    EXPECT_EQ(cellOf(lines[0], lines[2], "PVS Streamed", 13), cell);
    // The hall's own data is included although its pvs list names only the side room, which adds
    // nothing.
    EXPECT_EQ(cellOf(lines[0], lines[1], "PVS Streamed", 13), cell);

    const std::string text = reportOf(*gPortalSet);
    // Each entry begins with a newline, so it must match at the start of a line. The 4 parts are
    // two render and two collision parts. Entries that end in a newline fix the whole line: the
    // light map's 128 bytes are 0.125K, printed as 0.1K. The others leave the size open.
    const char* expected[] = {
        "\nNon-streamed data: ",
        "\n\tPart overhead for 2 rooms and 4 parts: ",
        "\n\tCollision geometry: 2 parts, 24 polys, ",
        "\n\t3 lights: ",
        "\n\t1 doorways: 0.3K\n",
        "\n\t1 breakers: 2 parts, ",
        "\n\t2 materials: ",
        "\nStreamed data: ",
        "\n\tLightmaps: 0.1K\n",
        "\nStreaming geometry heap: ",
    };
    for (const char* e : expected) {
        EXPECT_NE(text.find(e), std::string::npos) << "missing " << e << " in\n" << text;
    }
    // The set's line of the navigation mesh: the mesh object, its arrays empty.
    std::snprintf(cell, sizeof(cell), "\n\tNavMesh: %.1fK\n", double(gNavMesh->getMemoryUsage()) / 1024.0);
    EXPECT_NE(text.find(cell), std::string::npos) << text;
    // The instanced part is counted among the 2 parts but adds no polygons or bytes.
    std::snprintf(cell, sizeof(cell), "\n\tRender geometry: 2 parts, %d polys, %.1fK\n", mesh.packet.triangleCount,
                  double(mesh.packet.data.size()) / 1024.0);
    EXPECT_NE(text.find(cell), std::string::npos) << text;
}

TEST_F(SetCache, MemoryReportOfAnEmptySetHasOnlyTheTotal) {
    gPortalSet->unload();
    const std::vector<std::string> lines = linesOf(reportOf(*gPortalSet));
    ASSERT_GE(lines.size(), 2u);
    // With no rooms the total follows the header directly.
    EXPECT_EQ(lines[1].rfind("TOTAL", 0), 0u);
    char total[64];
    std::snprintf(total, sizeof(total), "Non-streamed data: %.1fK", double(gNavMesh->getMemoryUsage()) / 1024.0);
    EXPECT_EQ(lines[2], total) << "the navigation mesh object alone";
}

} // namespace

namespace {

// ---- The set's arrays ----------------------------------------------------------------------------

TEST(SetAllocation, ArraysAreRemadeAndOnlyTheLightArrayExistsForNone) {
    CPortalSet& set = *gPortalSet;
    // The tests share the one global set, so this one starts from an unloaded set and unloads it
    // again at the end.
    set.unload();
    set.allocRoomMemory(3);
    ASSERT_EQ(set.mNumRooms, 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NE(set.mRooms[r], nullptr);
        EXPECT_EQ(set.mGlobalWaterVis[r], 1) << "the water is seen from every room until the file says";
    }
    // mRooms can be read beyond mNumRooms: its unused entries are null. mGlobalWaterVis is
    // different, as the whole array goes when the rooms are freed.
    EXPECT_EQ(set.mRooms[3], nullptr);
    // Allocating again without freeing first is allowed, and leaves none of the earlier rooms
    // behind.
    set.allocRoomMemory(1);
    EXPECT_EQ(set.mNumRooms, 1);
    EXPECT_EQ(set.mRooms[1], nullptr) << "the rooms of the earlier allocation are gone";

    // Lights are the exception: a count of 0 still makes an array, where the kinds in the table
    // below are left null.
    set.allocLightMemory(0);
    EXPECT_NE(set.mLights, nullptr);
    EXPECT_EQ(set.mNumLights, 0);
    set.allocLightMemory(4);
    EXPECT_EQ(set.mNumLights, 4);

    // The lambdas capture nothing and so convert to plain function pointers. The arrays have
    // different element types and are compared only as const void*.
    struct SCase {
        const char* what;
        void (*alloc)(CPortalSet&, int);
        const void* (*array)(const CPortalSet&);
        int (*count)(const CPortalSet&);
    } cases[] = {
        {"probes", [](CPortalSet& s, int n) { s.allocLightingProbeMemory(n); },
         [](const CPortalSet& s) -> const void* { return s.mLightingProbes; },
         [](const CPortalSet& s) { return int(s.mNumLightingProbes); }},
        {"doorways", [](CPortalSet& s, int n) { s.allocDoorwayMemory(n); },
         [](const CPortalSet& s) -> const void* { return s.mDoorways; },
         [](const CPortalSet& s) { return int(s.mNumDoorways); }},
        {"breakers", [](CPortalSet& s, int n) { s.allocBreakerMemory(n); },
         [](const CPortalSet& s) -> const void* { return s.mBreakers; },
         [](const CPortalSet& s) { return int(s.mNumBreakers); }},
        {"brush meshes", [](CPortalSet& s, int n) { s.allocHardwareBrushMemory(n, 0); },
         [](const CPortalSet& s) -> const void* { return s.mHardwareBrushMeshes; },
         [](const CPortalSet& s) { return int(s.mNumHardwareBrushMeshes); }},
        {"brush instances", [](CPortalSet& s, int n) { s.allocHardwareBrushMemory(0, n); },
         [](const CPortalSet& s) -> const void* { return s.mHardwareBrushInstances; },
         [](const CPortalSet& s) { return int(s.mNumHardwareBrushInstances); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Three, then two, then none: an array is made, remade smaller without being freed by the
        // caller, and finally removed.
        c.alloc(set, 3);
        EXPECT_NE(c.array(set), nullptr);
        EXPECT_EQ(c.count(set), 3);
        c.alloc(set, 2);
        EXPECT_EQ(c.count(set), 2);
        c.alloc(set, 0);
        EXPECT_EQ(c.array(set), nullptr);
        EXPECT_EQ(c.count(set), 0);
    }

    // The loop left both arrays null, so they are made again to give freeRoomMemory() something to
    // release.
    set.allocDoorwayMemory(2);
    set.allocBreakerMemory(2);
    set.freeRoomMemory();
    EXPECT_EQ(set.mNumRooms, 0);
    EXPECT_EQ(set.mRooms[0], nullptr);
    EXPECT_EQ(set.mGlobalWaterVis, nullptr);
    EXPECT_EQ(set.mDoorways, nullptr) << "the doorways and breakers go with the rooms";
    EXPECT_EQ(set.mBreakers, nullptr);
    set.unload();
    // Unlike allocLightMemory(0), unload() leaves no light array; the count is 0 after either, so
    // only the pointer tells them apart.
    EXPECT_EQ(set.mLights, nullptr);
    EXPECT_EQ(set.mNumLights, 0);
}

} // namespace

// The volumetric fog is drawn with the fog texture the cache pass made resident, on stage 0.
TEST_F(SetCache, VolumetricFogIsDrawnWithTheCachedFogTexture) {
    load(oneRoom());
    CStrList errors, warnings;
    // The pass must come before renderFog(), since it fills in fogTex, which belongs to the class
    // and not to one set.
    ASSERT_TRUE(gPortalSet->cache(errors, warnings));
    ASSERT_GT(CPortalSet::fogTex.slot, 0);

    // Static, because the lambda below must become a plain function pointer and so cannot capture
    // a local. It is cleared since a static keeps its contents if the test is repeated in one
    // process.
    static std::vector<int> slotsDrawnWith;
    slotsDrawnWith.clear();
    const auto savedPolyList = pAPIDLLpolyListD3DL;
    pAPIDLLpolyListD3DL = [](const SD3DLVertex*, int, const unsigned short*, int, int) {
        // Records what is bound to stage 0 at the moment of the draw; nothing is passed on to the
        // saved function.
        slotsDrawnWith.push_back(currentSlot[0]);
        return 1;
    };
    CMini3DCameraGuard camera; // at the origin looking down +z
    const float savedFogMax = CMini3D::fogMax;
    CMini3D::fogMax = 100.0f;
    gPortalSet->mVolFogEnabled = 1;
    // The switch and the count are set before initVolFog(), which makes the position array filled
    // in below.
    gPortalSet->mVolFogCount = 1;
    gPortalSet->initVolFog();
    ASSERT_NE(gPortalSet->mVolFogPos, nullptr);
    gPortalSet->mVolFogPos[0] = CVector(0, 0, 30); // ahead, within the fog distance
    gPortalSet->renderFog();
    // The fog, the fog distance and the draw function are put back before the final checks, so a
    // failure there does not carry over to later tests.
    gPortalSet->killVolFog();
    gPortalSet->mVolFogEnabled = 0;
    CMini3D::fogMax = savedFogMax;
    pAPIDLLpolyListD3DL = savedPolyList;

    // One fog position must give exactly one draw call, and the check is fatal because the next
    // line reads the first entry.
    ASSERT_EQ(slotsDrawnWith.size(), 1u);
    EXPECT_EQ(slotsDrawnWith[0], CPortalSet::fogTex.slot);
}
