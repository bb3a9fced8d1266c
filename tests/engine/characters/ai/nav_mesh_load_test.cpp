// The navigation mesh's data: the block read field by field, the runtime polygon data, every
// count, index and link of a damaged block refused with a message (through the level set's
// load: a level without navigation), the part switches with their dirty list, reset, empty and
// the script natives.
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/portal_set.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"
#include "tests/engine/characters/ai/nav_mesh_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/asset_dependency_writer.h"
#include "tools/content/level_set_writer.h"

#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A 10-ft square and a triangle against its +x side, in one land part.
SNavMeshDesc squareAndTriangle() {
    SNavMeshDesc d;
    // Vertices 0 to 3 are the square's corners and 4 the triangle's tip, raised 1 ft so that the
    // triangle's normal leans and its box has a height. Many tests below refer to these indexes,
    // so new vertices belong at the end.
    d.vertices = {CVector(0, 0, 0), CVector(0, 0, 10), CVector(10, 0, 10), CVector(10, 0, 0), CVector(20, 1, 5)};
    SNavMeshPolyDesc square;
    // Edge i runs from a polygon's vertex i to its vertex i + 1. Taken in this order the corners
    // give an upward normal; reversed, they would give a downward one.
    square.vertices = {0, 1, 2, 3};
    square.lowAltitude = -3.0f;
    square.highAltitude = 12.0f;
    SNavMeshPolyDesc triangle;
    // The triangle runs along the shared side from 3 to 2, the square from 2 to 3, so the one side
    // is edge 0 here and edge 2 there. No neighbour is named, yet the loaded mesh is expected to
    // have the pair linked.
    triangle.vertices = {3, 2, 4};
    d.polygons = {square, triangle};
    return d;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the start of the last match, so overlapping matches
    // count too: "aaa" holds "aa" twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

bool meshIsEmpty() {
    // Counts, arrays and the closest-polygon cache are looked at together, since a refused load
    // must leave nothing half read behind. The component count and the dirty list are not part of
    // the test.
    return gNavMesh->mPolyCount == 0 && gNavMesh->mVertexCount == 0 && gNavMesh->mPartCount == 0 &&
           gNavMesh->mEdgeCount == 0 && gNavMesh->mPolys == nullptr && gNavMesh->mOpenList == nullptr &&
           gNavMesh->polyCache.getFirst() == nullptr;
}

using NavMeshLoad = NavMeshTest;

TEST_F(NavMeshLoad, ReadsTheBlockAndComputesTheRuntimeData) {
    mustLoad(squareAndTriangle());
    const CNavMesh& mesh = *gNavMesh;
    ASSERT_EQ(mesh.mVertexCount, 5);
    ASSERT_EQ(mesh.mPolyCount, 2);
    ASSERT_EQ(mesh.mPartCount, 1);
    ASSERT_EQ(mesh.mComponentCount, 1);
    ASSERT_EQ(mesh.mEdgeCount, 1);
    EXPECT_EQ(mesh.mOpenCapacity, 3);
    const SNavPoly& square = *poly(0);
    const SNavPoly& triangle = *poly(1);
    EXPECT_EQ(triangle.mVertexCount, 3);
    EXPECT_EQ(triangle.mVertexIds[3], triangle.mVertexIds[0]) << "the fourth id of a triangle repeats the first";
    // The square closes its ring as well: its fifth id is its first, vertex 0, so that id i + 1
    // exists for the last edge too.
    EXPECT_EQ(square.mVertexIds[4], 0);
    EXPECT_EQ(square.mNeighbours[2], &triangle);
    EXPECT_EQ(triangle.mNeighbours[0], &square);
    EXPECT_EQ(square.mNeighbours[0], nullptr);
    // Both sides name the same record, which is why two linked polygons make only one edge.
    EXPECT_EQ(square.mEdgeIds[2], triangle.mEdgeIds[0]);
    EXPECT_FLOAT_EQ(square.mNormal.y, 1.0f);
    // The triangle rises 1 ft over 10, so its normal's y is 10 / sqrt(101), about 0.995: above
    // this bound, but short of the flat square's 1.
    EXPECT_GT(triangle.mNormal.y, 0.99f);
    EXPECT_NEAR(triangle.mNormal.length(), 1.0f, 1e-6f);
    EXPECT_EQ(square.mMinX, 0.0f);
    EXPECT_EQ(square.mMaxX, 10.0f);
    // The raised tip alone sets this maximum; the two shared corners lie at y = 0.
    EXPECT_EQ(triangle.mMaxY, 1.0f);
    EXPECT_EQ(triangle.mMinZ, 0.0f);
    EXPECT_FLOAT_EQ(square.mCentre.x, 5.0f);
    // The square lies at y = 0 with its normal straight up, so the distances of its two altitude
    // planes come out as the altitudes themselves.
    EXPECT_FLOAT_EQ(square.mLowPlaneD, -3.0f);
    EXPECT_FLOAT_EQ(square.mHighPlaneD, 12.0f);
    const SNavPartInfo& part = mesh.mParts[0];
    // A part is known by the hash of its name taken without regard to case, which is what lets the
    // lookups by name further down ignore case.
    EXPECT_EQ(part.mId, int32_t(computeStringHashIgnoreCase("part", 0)));
    EXPECT_EQ(part.mTerrain, kTerrainLand);
    EXPECT_TRUE(part.mEnabled);
    // The part's box is the union of its polygons' boxes: x from 0, the square's side, to 20, the
    // triangle's tip.
    EXPECT_EQ(part.mBounds.min.x, 0.0f);
    EXPECT_EQ(part.mBounds.max.x, 20.0f);
    EXPECT_EQ(part.mBounds.max.y, 1.0f);
    EXPECT_GT(mesh.mEdges[0].mStoredClearance[0], 0.0f);
    // Each edge has a stored and a current clearance. They start out equal; a recomputation
    // changes the current one, and reset() brings back the value it had on loading.
    EXPECT_EQ(mesh.mEdges[0].mClearance[0], mesh.mEdges[0].mStoredClearance[0]);
    EXPECT_EQ(mesh.mComponents[0].mTargets[0], kUnusedSlot);
    EXPECT_EQ(mesh.mComponents[0].mTargets[1], kUnusedSlot);
    EXPECT_EQ(mesh.mOpenCompare, &CNavMesh::compFuncAStar);
    // Only a lower bound: the object, its 5 vertices and its 2 polygons. Edges, parts and whatever
    // else is counted may add to it.
    EXPECT_GE(mesh.getMemoryUsage(), int(sizeof(CNavMesh) + 5 * sizeof(CVector) + 2 * sizeof(SNavPoly)));
    const char* problem = nullptr;
    // The text after << is evaluated only when the check fails, so the null pointer is not
    // streamed on success.
    EXPECT_TRUE(mesh.validate(&problem)) << problem;
}

TEST_F(NavMeshLoad, NoVerticesAndNoPolygonsEmptiesTheMesh) {
    // A mesh is loaded first so that there is something for the second load to empty.
    mustLoad(squareAndTriangle());
    std::string block;
    // The version word, then the five counts: 0 vertices, 0 polygons, 3 components, 2 parts, 5
    // edges. With the first two at zero the load succeeds although none of the records the other
    // three announce follow.
    for (int word : {62, 0, 0, 3, 2, 5}) {
        appendLittleEndianWord(block, unsigned(word));
    }
    EXPECT_TRUE(loadBlock(block));
    EXPECT_TRUE(meshIsEmpty());
}

TEST_F(NavMeshLoad, APolygonWoundTheWrongWayWarnsOnceAndKeepsItsDownwardNormal) {
    SNavMeshDesc d = squareAndTriangle();
    d.vertices.push_back(CVector(30, 0, 0));
    d.vertices.push_back(CVector(30, 0, 10));
    // The copy takes over the square's other settings; only its vertices are replaced. The new
    // polygon touches the triangle at vertex 4 alone, so no side is shared and no link comes into
    // play.
    d.polygons.push_back(d.polygons[0]);
    d.polygons.back().vertices = {4, 5, 6}; // counter-clockwise seen from above
    CReportCapture log;
    mustLoad(d);
    // The first two polygons are wound properly, so exactly one line is due. It is a warning only:
    // the mesh still loads, and the polygon keeps the normal its winding gives.
    EXPECT_EQ(countOf(log.text(), "**WARNING** Nav mesh poly is degenerate, vertical, or upside-down\n"), 1u)
        << log.text();
    EXPECT_LT(poly(2)->mNormal.y, 0.0f);
    EXPECT_GT(poly(0)->mNormal.y, 0.0f);
}

TEST_F(NavMeshLoad, DamagedBlocksAreRefusedWithTheirReason) {
    struct SCase {
        const char* what;
        std::function<void(SNavMeshDesc&)> damage;
        const char* message;
    } cases[] = {
        {"13 vertices", [](SNavMeshDesc& d) { d.polygons[1].writtenVertexCount = 13; }, "polygon 1 has 13 vertices"},
        {"2 vertices", [](SNavMeshDesc& d) { d.polygons[0].writtenVertexCount = 2; }, "polygon 0 has 2 vertices"},
        {"a vertex beyond the table", [](SNavMeshDesc& d) { d.polygons[1].vertices[2] = 5; }, "names vertex 5"},
        {"a negative vertex", [](SNavMeshDesc& d) { d.polygons[0].vertices[1] = -1; }, "names vertex -1"},
        {"a neighbour beyond the table",
         [](SNavMeshDesc& d) {
             // Index 2 is the first one past a table of two polygons, the nearest miss an upper
             // bound check has to catch. On an edge without a neighbour the index is -1, so the
             // case after this one takes -2.
             d.polygons[0].neighbours = {2, -1, -1, -1};
         },
         "polygon 0 names neighbour 2 of 2"},
        {"a neighbour below -1",
         [](SNavMeshDesc& d) {
             d.polygons[0].neighbours = {-2, -1, -1, -1};
         },
         "names neighbour -2"},
        {"a neighbour that does not link back",
         [](SNavMeshDesc& d) {
             // The square goes on naming the triangle on edge 2 while the triangle names nobody.
             // Each index is in range; only comparing the two sides shows the fault.
             d.polygons[0].neighbours = {-1, -1, 1, -1};
             d.polygons[1].neighbours = {-1, -1, -1};
         },
         "polygon 0's neighbour 1 does not link back"},
        {"a polygon its own neighbour",
         [](SNavMeshDesc& d) {
             // Index 0 is in range, so a bounds check alone would let it pass. The real link on
             // edge 2 stays, which leaves the link to itself as the only fault.
             d.polygons[0].neighbours = {0, -1, 1, -1};
         },
         "polygon 0 has a bad neighbour on edge 0"},
        {"an edge record beyond the table",
         [](SNavMeshDesc& d) {
             d.polygons[0].edges = {-1, -1, 4, -1};
         },
         "names edge record 4"},
        {"the two sides naming other records",
         [](SNavMeshDesc& d) {
             // Two records are declared, with clearances for both, so that 0 and 1 are each valid
             // indexes. What remains wrong is that the two sides of one edge disagree.
             d.edgeRecords = 2;
             d.polygons[0].edges = {-1, -1, 0, -1};
             d.polygons[1].edges = {1, -1, -1};
             d.clearances.assign(2, {});
         },
         "does not link back"},
        {"a part beyond the table", [](SNavMeshDesc& d) { d.polygons[1].part = 1; }, "polygon 1 names part 1"},
        {"a component beyond the count", [](SNavMeshDesc& d) { d.polygons[0].component = 1; },
         "polygon 0 names component 1"},
        {"five spawn rules", [](SNavMeshDesc& d) { d.parts[0].writtenRuleCount = 5; }, "part 0 has 5 spawn rules"},
        {"a vertex outside the world", [](SNavMeshDesc& d) { d.vertices[2].x = 32768.0f; },
         "vertex 2 lies outside the world"},
        {"a vertex beyond any float", [](SNavMeshDesc& d) { d.vertices[1].z = -INFINITY; },
         "vertex 1 lies outside the world"},
        {"a vertex that is no number", [](SNavMeshDesc& d) { d.vertices[0].y = NAN; },
         "vertex 0 lies outside the world"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SNavMeshDesc d = squareAndTriangle();
        // The description is completed before it is damaged, so the damage falls on a mesh
        // otherwise ready to be written and the reason found belongs to that damage alone.
        completeNavMesh(d);
        c.damage(d);
        std::string message;
        EXPECT_FALSE(load(d, &message));
        // The common heading and the particular reason are both required; without the second, a
        // block refused for some other fault would pass the test.
        EXPECT_NE(message.find("Bad navigation mesh"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(meshIsEmpty());
    }
    // The world's edge itself is within it.
    SNavMeshDesc edge = squareAndTriangle();
    // The refused case above has 32768; this value, one short of it on the negative side, must
    // load and come through unchanged.
    edge.vertices[4].y = -32767.0f;
    mustLoad(edge);
    EXPECT_EQ(gNavMesh->mVertices[4].y, -32767.0f);
    // A negative count, in the block's words.
    std::string block = writeNavMeshBlock(squareAndTriangle());
    // Bytes 0 to 3 are the version word and 4 to 7 the vertex count. All bits set read as -1 in a
    // signed word.
    block[4] = char(0xFF), block[5] = char(0xFF), block[6] = char(0xFF), block[7] = char(0xFF);
    std::string message;
    EXPECT_FALSE(loadBlock(block, &message));
    EXPECT_STREQ(message.c_str(), "Bad navigation vertex count -1 (limit 2147483647)");
    EXPECT_TRUE(meshIsEmpty());
}

TEST_F(NavMeshLoad, EveryTruncationFailsCleanly) {
    const std::string whole = writeNavMeshBlock(generatedNavMesh(4, 3, 3.0f, 0.1f, 7));
    // Each length from 4 up is tried, so the data ends inside words as well as between records.
    // Starting at 4 keeps the version word whole.
    for (size_t cut = 4; cut < whole.size(); ++cut) {
        std::string message;
        EXPECT_FALSE(loadBlock(whole.substr(0, cut), &message)) << cut;
        EXPECT_EQ(message, "Unexpected end of file") << cut;
        EXPECT_TRUE(meshIsEmpty()) << cut;
    }
    // The same block loads when whole, so the refusals above were due to the cut and to nothing
    // else in the data.
    EXPECT_TRUE(loadBlock(whole));
}

// Flipped bits: every outcome is a clean refusal or a mesh whose links hold, on which the
// queries run (the sanitizer run catches any stray access).
TEST_F(NavMeshLoad, FlippedBitsAreRefusedOrGiveAMeshWhoseLinksHold) {
    const std::string whole = writeNavMeshBlock(generatedNavMesh(5, 4, 3.0f, 0.1f, 11));
    // A fixed seed makes each run flip the same bits, so a failing trial can be repeated.
    unsigned seed = 4321;
    int loaded = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::string damaged = whole;
        // Trials take one, two and three flips in turn: trial 0 one, trial 1 two, trial 2 three,
        // trial 3 one again.
        for (int flips = 0; flips < 1 + trial % 3; ++flips) {
            seed = seed * 1103515245u + 12345u;
            // The byte comes from the draw's bits 8 and up, the bit within it from bits 4 to 6.
            // The first 4 bytes are left out, so the version word stays as written.
            const size_t at = 4 + (seed >> 8) % (whole.size() - 4);
            damaged[at] = char(damaged[at] ^ (1 << ((seed >> 4) & 7)));
        }
        std::string message;
        if (!loadBlock(damaged, &message)) {
            EXPECT_FALSE(message.empty());
            EXPECT_TRUE(meshIsEmpty());
            continue;
        }
        ++loaded;
        const char* problem = nullptr;
        // An assertion that ends the test, not a mere expectation: the query below follows these
        // links and must not run on a mesh where they are broken.
        ASSERT_TRUE(gNavMesh->validate(&problem)) << problem;
        SNavMeshPathQuery query = request(CVector(1, 0, 1), CVector(14, 0, 11), 1.0f, 0.0f);
        // A flip may have changed a part's terrain. The masks run from 1 to 7, and 7 has all three
        // terrain bits set, so no part is left out for its terrain.
        query.mPolyInfo.mTerrainMask = 7;
        gNavMesh->solve(&query);
        // The query's status is left open, since changed values may close or open a way. The
        // number of points must still fit the fixed array of the query.
        EXPECT_LE(query.mPathCount, kNavMaxPathPoints);
    }
    EXPECT_GT(loaded, 0) << "some flips only change values";
}

// The generated mesh's block, its version word dropped, with the edge count (the fifth word) set
// to `edges`: the fuzzing round's slow input had 1,200,000 in a block of 1,440 bytes.
void setWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, written over what is there: 1,200,000 is 0x124F80 and becomes 80 4F
        // 12 00. The string must already reach to at + 4; it is not grown.
        bytes[at + size_t(i)] = char(value >> (8 * i));
    }
}

std::string generatedBlockWithEdges(uint32_t edges) {
    // The result goes straight to loadBinary, which starts at the counts, so the version word is
    // cut off. That moves the edge count from byte 20 to byte 16.
    std::string block = writeNavMeshBlock(generatedNavMesh(4, 3, 3.0f, 0.1f, 7)).substr(4);
    setWord(block, 16, edges);
    return block;
}

// A count whose records the bytes left cannot hold is the data's end, found before anything is
// allocated for it or read of it; a component count beyond the polygons is a bad count.
TEST_F(NavMeshLoad, ACountPastTheBytesLeftIsTheEndOfTheDataFoundBeforeAllocating) {
    const std::string whole = writeNavMeshBlock(generatedNavMesh(4, 3, 3.0f, 0.1f, 7));
    struct SCase {
        const char* what;
        int word; // of the five counts
        uint32_t value;
        const char* message;
    } cases[] = {
        {"vertices", 0, 1000, "Unexpected end of file"},
        {"polygons", 1, 1000, "Unexpected end of file"},
        {"components beyond the polygons", 2, 1000, "Bad navigation component count 1000 (limit "},
        {"parts", 3, 1000, "Unexpected end of file"},
        {"edges", 4, 1200000, "Unexpected end of file"},
        {"edges filling every int", 4, 0x7FFFFFFF, "Unexpected end of file"},
    };
    // The largest int is there for the arithmetic: multiplied by any record size above one byte it
    // no longer fits an int, and a wrapped product could pass for a size that the data holds.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string block = whole;
        // The counts follow the version word, so word 0 lies at byte 4 and word 4, the edges, at
        // byte 20.
        setWord(block, size_t(4 + 4 * c.word), c.value);
        CReportCapture report;
        std::string message;
        EXPECT_FALSE(loadBlock(block, &message));
        // Searching backwards from position 0 can match only at the start, so this compares a
        // prefix. The component message is given up to its limit, which depends on the generated
        // polygon count.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // Nothing reported as allocated shows that the count was refused before memory was asked
        // for.
        EXPECT_EQ(report.text().find("bytes allocated"), std::string::npos) << report.text();
        EXPECT_TRUE(meshIsEmpty());
    }
    // The fuzzing round's input, as made from the generated seed, through its target's checks.
    const std::string slow = generatedBlockWithEdges(1200000);
    // The size ties the input to the one described above. Should the generator or the block's
    // layout change, this fails before the checks that depend on it.
    ASSERT_EQ(slow.size(), 1440u);
    CInStreamMemory stream(slow.data(), int(slow.size()));
    CSetReader reader(stream);
    EXPECT_FALSE(gNavMesh->loadBinary(reader));
    EXPECT_STREQ(reader.message(), "Unexpected end of file");
    // Five counts of 4 bytes each make 20.
    EXPECT_EQ(stream.tell(), 20) << "nothing read past the counts";
    EXPECT_TRUE(meshIsEmpty());
}

// A stream that cannot tell its length, so that the counts cannot be weighed against it.
class CUntoldLengthStream : public CInStreamMemory {
  public:
    using CInStreamMemory::CInStreamMemory;
    int length() override { return -1; }
};

TEST_F(NavMeshLoad, MemoryThatCannotBeHadFailsWithAMessage) {
    std::string block;
    // The five counts without a version word: 3 vertices, 40,000,000 polygons, 1 component, 1
    // part, no edges. The component count stays within the polygons, so the request for memory is
    // what has to fail.
    for (int word : {3, 40000000, 1, 1, 0}) {
        appendLittleEndianWord(block, unsigned(word));
    }
    CUntoldLengthStream stream(block.data(), int(block.size()));
    CSetReader reader(stream);
    EXPECT_FALSE(gNavMesh->loadBinary(reader));
    EXPECT_STREQ(reader.message(), "Not enough memory for the navigation mesh (3 vertices, 40000000 polygons)");
    EXPECT_TRUE(meshIsEmpty());
    // Nor can the edges, whose records are then read until the data ends, and no further.
    const std::string edges = generatedBlockWithEdges(1200000);
    CUntoldLengthStream untold(edges.data(), int(edges.size()));
    CSetReader edgeReader(untold);
    EXPECT_FALSE(gNavMesh->loadBinary(edgeReader));
    EXPECT_STREQ(edgeReader.message(), "Unexpected end of file");
    EXPECT_TRUE(meshIsEmpty());
}

// ---- Through the level set -------------------------------------------------------------------

SLevelSetDesc oneRoomWithMesh() {
    SLevelSetDesc d = generatedLevel(1, 1, 40.0f, 0, 3);
    d.navMesh = squareAndTriangle();
    return d;
}

bool loadSetFile(CTempDisc& disc, const std::string& file, std::string* error) {
    // The file's name has to match the set name passed to load() below.
    disc.add("sets/navset.bst", file);
    disc.mount();
    // The caller gets this message on success as well as on failure; the list beside it is filled
    // for the call and dropped.
    String message;
    CStrList messages;
    const bool ok = gPortalSet->load("navset", message, messages);
    *error = static_cast<const char*>(message);
    return ok;
}

bool loadSet(CTempDisc& disc, const SLevelSetDesc& d, std::string* error) {
    return loadSetFile(disc, writeLevelSet(d), error);
}

TEST_F(NavMeshLoad, TheLevelSetLoadsTheMeshAndEveryUnloadEmptiesIt) {
    CTempDisc disc;
    std::string error;
    ASSERT_TRUE(loadSet(disc, oneRoomWithMesh(), &error)) << error;
    EXPECT_EQ(gNavMesh->mPolyCount, 2);
    gPortalSet->unload();
    EXPECT_TRUE(meshIsEmpty());

    // The unload above emptied the mesh, so it is loaded again to give the second way of unloading
    // something to clear.
    ASSERT_TRUE(loadSet(disc, oneRoomWithMesh(), &error)) << error;
    {
        CGame game;
        game.unloadEverything();
    }
    EXPECT_TRUE(meshIsEmpty());
    EXPECT_EQ(gPortalSet->mNumRooms, 0);
}

// A block that its checks refuse, or whose mesh cannot have its memory, leaves the mesh empty
// and the level without navigation; the set itself loads, and the reason is printed.
TEST_F(NavMeshLoad, ABlockThatDoesNotLoadLeavesTheLevelWithoutNavigation) {
    struct SCase {
        const char* what;
        std::function<void(std::string& file, size_t block)> damage;
        const char* reason;
    } cases[] = {
        {"a vertex beyond the table", nullptr, "Bad navigation mesh: polygon 1 names vertex 9"},
        {"more components than polygons",
         [](std::string& file, size_t block) {
             const char words[4] = {char(0x00), char(0x5A), char(0x62), char(0x02)}; // 40000000
             // The words are version, vertices, polygons, components, so the component count
             // starts 12 bytes into the block. The file keeps its length and the rest of its
             // content.
             file.replace(block + 12, 4, words, 4);
         },
         "Bad navigation component count 40000000 (limit 2)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SLevelSetDesc d = oneRoomWithMesh();
        // A case without a function is damaged in the description, before writing; the other kind
        // is patched in the finished file, where the block's offset is known.
        if (!c.damage) {
            d.navMesh.polygons[1].vertices[2] = 9;
        }
        std::string file = writeLevelSet(d);
        if (c.damage) {
            // The offsets are those of the set written last, so they must be read before another
            // set is written.
            c.damage(file, lastLevelSetOffsets().navigation);
        }
        CTempDisc disc;
        CReportCapture report;
        std::string error;
        EXPECT_TRUE(loadSetFile(disc, file, &error)) << error;
        EXPECT_EQ(gPortalSet->mNumRooms, 1) << "the set stays";
        EXPECT_TRUE(meshIsEmpty());
        // The load reports success, so the printed report is the only place where the reason can
        // be found.
        EXPECT_NE(report.text().find(c.reason), std::string::npos) << report.text();
        // The next case must start without this room, or its room count could be that of the level
        // loaded here.
        gPortalSet->unload();
    }
    // A file that ends inside the block is short as a whole: the set fails as short files do; so
    // does one whose block counts more polygons than the file can hold, and no memory is taken
    // for them.
    const std::string whole = writeLevelSet(oneRoomWithMesh());
    // Taken right after writing, while the offsets still belong to this file.
    const size_t block = lastLevelSetOffsets().navigation;
    std::string counted = whole;
    const char polygons[4] = {char(0x00), char(0x5A), char(0x62), char(0x02)}; // 40000000
    // Byte 8 of the block is the polygon count, after the version word and the vertex count.
    counted.replace(block + 8, 4, polygons, 4);
    // Of the 30 bytes kept, 24 are the version word and the five counts, so the first file ends
    // within the records. The second is complete, but its count promises more than it holds.
    for (const std::string& file : {whole.substr(0, block + 30), counted}) {
        CTempDisc disc;
        CReportCapture report;
        std::string error;
        EXPECT_FALSE(loadSetFile(disc, file, &error));
        EXPECT_NE(error.find("Unexpected end of file"), std::string::npos) << error;
        // Here the mesh must print no line of its own: the failure belongs to the whole set and
        // comes back in the error, unlike the refused blocks above.
        EXPECT_EQ(report.text().find("CNavMesh - "), std::string::npos) << report.text();
        EXPECT_EQ(gPortalSet->mNumRooms, 0);
        EXPECT_TRUE(meshIsEmpty());
    }
}

// ---- Parts -------------------------------------------------------------------------------------

// Two squares side by side in parts "Left" and "Right".
SNavMeshDesc twoParts() {
    SNavMeshDesc d = squaresWithPart(2, 1, "Right", kTerrainLand | kTerrainSea);
    d.parts[0].name = "Left";
    // The 1 after the leading 7 is the rule's first argument, the value that the reset test
    // expects to find restored.
    d.parts[1].spawnRules = {{{7, 1, 2, 3}}};
    return d;
}

TEST_F(NavMeshLoad, SwitchingAPartListsItAsDirtyEachTime) {
    mustLoad(twoParts());
    gNavMesh->enablePartByName("right", false);
    EXPECT_FALSE(gNavMesh->getPartEnabledByName("RIGHT")) << "names match without regard to case";
    gNavMesh->enablePartByName("Right", true);
    EXPECT_TRUE(gNavMesh->mClearancesDirty);
    // The list records changes, not parts: off and on again puts the same part in twice.
    ASSERT_EQ(gNavMesh->mDirtyPartCount, 2);
    EXPECT_EQ(gNavMesh->mDirtyParts[0], &gNavMesh->mParts[1]);
    EXPECT_EQ(gNavMesh->mDirtyParts[1], &gNavMesh->mParts[1]);
    gNavMesh->enablePartByName("Right", true);
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 2) << "the same switch again changes nothing";

    // Fourteen more changes fill the list; the seventeenth recomputes first and stays listed.
    for (int i = 0; i < 14; ++i) {
        // An even i switches off and an odd one on. The part starts switched on, so each of the 14
        // calls is a real change: 2 + 14 fill the 16 places, and the part ends switched on.
        gNavMesh->enablePartByName("Left", i % 2 != 0);
    }
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 16);
    CReportCapture log;
    gNavMesh->enablePartByName("Right", false);
    EXPECT_NE(log.text().find("CNavMesh: Recalculated clearances for 1 edges\n"), std::string::npos) << log.text();
    // The recomputation emptied the full list, and the change that set it off was then entered as
    // its only item.
    ASSERT_EQ(gNavMesh->mDirtyPartCount, 1);
    EXPECT_EQ(gNavMesh->mDirtyParts[0], &gNavMesh->mParts[1]);
    EXPECT_TRUE(gNavMesh->mClearancesDirty) << "the part listed after the recomputation still waits for it";
    EXPECT_EQ(gNavMesh->mEdges[0].mClearance[0], 0.0f) << "the recomputation saw the part switched off";
}

TEST_F(NavMeshLoad, TheSameTerrainLeavesTheMeshCleanAndUnknownNamesChangeNothing) {
    mustLoad(twoParts());
    // The fields stand in the order land, air, sea, as the expected terrain below bears out. The
    // part already has land and sea, so nothing changes.
    STerrainTypeInfo landAndSea{1, 0, 1};
    gNavMesh->setPartTerrainTypeByName("Right", &landAndSea);
    EXPECT_FALSE(gNavMesh->mClearancesDirty);
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 0);
    STerrainTypeInfo air{0, 1, 0};
    gNavMesh->setPartTerrainTypeByName("Right", &air);
    EXPECT_EQ(gNavMesh->mParts[1].mTerrain, kTerrainAir);
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 1);

    CReportCapture log;
    gNavMesh->enablePartByName("Middle", false);
    gNavMesh->setPartTerrainTypeByName("Middle", &air);
    // False is also the answer for a part that is switched off; only the line in the log tells an
    // unknown name apart.
    EXPECT_FALSE(gNavMesh->getPartEnabledByName("Middle"));
    EXPECT_NE(log.text().find("CNavMesh::enablePartByName - Unable to find part \"Middle\"\n"), std::string::npos);
    EXPECT_NE(log.text().find("CNavMesh::setPartTerrainTypeByName - Unable to find part \"Middle\"\n"),
              std::string::npos);
    EXPECT_NE(log.text().find("CNavMesh::getPartEnabledByName - Unable to find part \"Middle\"\n"), std::string::npos);
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 1);
}

TEST_F(NavMeshLoad, ResetRestoresSwitchesTerrainClearancesTargetsAndTheCache) {
    mustLoad(twoParts());
    // Read before anything is switched, as the value to compare with after the reset.
    const float stored = gNavMesh->mEdges[0].mStoredClearance[0];
    STerrainTypeInfo air{0, 1, 0};
    gNavMesh->enablePartByName("Left", false);
    gNavMesh->setPartTerrainTypeByName("Right", &air);
    // Switching only lists the parts; the current clearances change here. Without this call the
    // reset would have no clearance to restore.
    gNavMesh->recalculateClearances();
    EXPECT_EQ(gNavMesh->mEdges[0].mClearance[0], 0.0f);
    // These fields are written directly so that each holds something other than its loaded value
    // when reset() runs.
    gNavMesh->mComponents[0].mTargets[1] = CVector(1, 2, 3);
    gNavMesh->mParts[1].mSpawnRules[0].mCurrentArgs[0] = 99;
    gNavMesh->mParts[1].mSpawnRules[0].mState = 4;
    SNavPoly* found = nullptr;
    // The right-hand part has just become air, so the query has to ask for air to find its
    // polygon. Finding it also puts it in the cache, which the reset must then empty.
    ASSERT_TRUE(gNavMesh->findClosestPoly(CVector(15, 0, 5), 2.0f, -1, &found, nullptr, kTerrainAir, false, nullptr,
                                          nullptr, 0.0f));
    ASSERT_NE(found->mCacheNode, nullptr);

    gNavMesh->reset();
    EXPECT_TRUE(gNavMesh->mParts[0].mEnabled);
    EXPECT_EQ(gNavMesh->mParts[1].mTerrain, kTerrainLand | kTerrainSea);
    EXPECT_EQ(gNavMesh->mEdges[0].mClearance[0], stored);
    EXPECT_EQ(gNavMesh->mComponents[0].mTargets[1], kUnusedSlot);
    EXPECT_EQ(gNavMesh->mParts[1].mSpawnRules[0].mCurrentArgs[0], 1);
    EXPECT_EQ(gNavMesh->mParts[1].mSpawnRules[0].mState, 0);
    EXPECT_FALSE(gNavMesh->mClearancesDirty);
    EXPECT_EQ(gNavMesh->mDirtyPartCount, 0);
    // Both directions must be cleared: the polygon's pointer to its cache node and the cache's own
    // list. Clearing the list alone would leave the polygon pointing at a node the cache has given
    // up.
    EXPECT_EQ(found->mCacheNode, nullptr);
    EXPECT_EQ(gNavMesh->polyCache.getFirst(), nullptr);
}

// The search reads the clearances from a copy laid out mask by mask: edge by edge and mask by
// mask it holds what the records hold once loaded, after a recomputation and after a reset.
TEST_F(NavMeshLoad, TheSearchReadsTheClearancesTheRecordsHold) {
    SNavMeshDesc d = squaresWithPart(4, 2, "Right", kTerrainLand | kTerrainSea);
    // The fixture's clearances are replaced by three records, one for each side shared by four
    // squares in a row.
    d.clearances.clear();
    for (int e = 0; e < 3; ++e) {
        std::array<float, 7> c;
        for (int m = 0; m < 7; ++m) {
            // Index m stands for mask m + 1. Edges lie 10 apart and masks take up only 7, so no
            // value repeats: edge 2 with mask 7 gets 1 + 20 + 6 = 27. A copy with its rows and
            // columns mixed up would show.
            c[size_t(m)] = float(1 + 10 * e + m); // a different value for every edge and mask
        }
        d.clearances.push_back(c);
    }
    mustLoad(d);
    ASSERT_EQ(gNavMesh->mEdgeCount, 3);
    // Two checks in one: the search's copy must agree with the records, and the number returned
    // tells how many records differ from the values written above. Mask 0 admits no terrain and
    // has no entry, hence m - 1.
    auto differences = [](const char* when) {
        int changed = 0;
        for (int e = 0; e < 3; ++e) {
            for (int m = 1; m <= 7; ++m) {
                EXPECT_EQ(gNavMesh->edgeClearance(e, m), gNavMesh->mEdges[e].mClearance[m - 1])
                    << when << ", edge " << e << ", mask " << m;
                changed += gNavMesh->mEdges[e].mClearance[m - 1] != float(1 + 10 * e + m - 1);
            }
        }
        return changed;
    };
    EXPECT_EQ(differences("loaded"), 0);
    STerrainTypeInfo air{0, 1, 0};
    gNavMesh->setPartTerrainTypeByName("Right", &air);
    gNavMesh->recalculateClearances();
    EXPECT_GT(differences("recomputed"), 0) << "the land masks close at the part that became air";
    gNavMesh->reset();
    // Zero differences mean that the loaded values are back in the records, and the comparison
    // inside shows that the search's copy followed them.
    EXPECT_EQ(differences("reset"), 0);
}

// The cache holds polygons of the mesh: emptying the mesh must not leave them behind for the
// next query to read.
TEST_F(NavMeshLoad, EmptyingTheMeshEmptiesTheClosestPolygonCache) {
    mustLoad(twoParts());
    // This query is run only to put a polygon in the cache; its result is not asked for, so the
    // pointer for it is null.
    ASSERT_TRUE(gNavMesh->findClosestPoly(CVector(5, 0, 5), 2.0f, -1, nullptr, nullptr, kTerrainLand, false, nullptr,
                                          nullptr, 0.0f));
    gNavMesh->empty();
    EXPECT_EQ(gNavMesh->polyCache.getFirst(), nullptr);
    // A marker that is not null and is not followed. Finding null afterwards proves that the
    // failed query wrote its result instead of leaving it alone.
    SNavPoly* found = reinterpret_cast<SNavPoly*>(1);
    EXPECT_FALSE(gNavMesh->findClosestPoly(CVector(5, 0, 5), 2.0f, -1, &found, nullptr, kTerrainLand, false, nullptr,
                                           nullptr, 0.0f));
    EXPECT_EQ(found, nullptr);
}

// The game object with its frame time in reach.
class CAIGame : public CGame {
  public:
    using CGame::mGameFrameTime;
};

TEST_F(NavMeshLoad, TheGameObjectsAIStepsResetTheMeshAndTheAvoidance) {
    mustLoad(twoParts());
    CObstacleAvoidance::SCachedQueryResult* entry = CObstacleAvoidance::collCache.add();
    entry->mOwner = nullptr;
    entry->mLifetime = 0.5f;
    {
        CAIGame game;
        // Switched off beforehand so that setupAI() has something to restore; the cached avoidance
        // entry serves the same purpose for the other half.
        gNavMesh->enablePartByName("Left", false);
        game.setupAI();
        EXPECT_TRUE(gNavMesh->mParts[0].mEnabled);
        EXPECT_EQ(CObstacleAvoidance::collCache.getFirst(), nullptr);

        gNavMesh->enablePartByName("Left", false);
        // The cache was just emptied, so the old pointer is of no use and a new entry has to be
        // added.
        entry = CObstacleAvoidance::collCache.add();
        entry->mLifetime = 0.5f;
        game.resetAI();
        EXPECT_TRUE(gNavMesh->mParts[0].mEnabled);
        EXPECT_EQ(CObstacleAvoidance::collCache.getFirst(), nullptr);

        entry = CObstacleAvoidance::collCache.add();
        entry->mLifetime = 0.5f;
        game.mGameFrameTime = 0.3f;
        // The step takes the frame time from the entry's lifetime: 0.5 - 0.3 leaves 0.2. The
        // second step would bring it to -0.1, so the entry is dropped.
        game.processAI();
        EXPECT_FLOAT_EQ(entry->mLifetime, 0.2f);
        game.processAI();
        EXPECT_EQ(CObstacleAvoidance::collCache.getFirst(), nullptr) << "aged out";
    }
}

// ---- Script natives ----------------------------------------------------------------------------

class NavMeshNatives : public NavMeshTest {
  protected:
    void SetUp() override {
        // The machine comes first, then the classes, whose functions and globals the tests look up
        // among its exports.
        KelvoVirtualMachine::init();
        CNavMesh::initClass();
        STerrainTypeInfo::initClass();
        // The last thread's stack serves as the argument block, and its first 64 bytes are
        // cleared. The tests stay within them: arguments at the front, a 12-byte terrain structure
        // at byte 32.
        mBlock = KelvoVirtualMachine::thread(KELVO_MAX_THREADS - 1)->stack;
        std::memset(mBlock, 0, 64);
        mustLoad(twoParts());
    }
    void TearDown() override {
        KelvoVirtualMachine::kill();
        NavMeshTest::TearDown();
    }
    void call(const char* symbol) {
        // Code and message are shared by all natives and would keep an earlier call's exception,
        // so both are cleared before each call.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
        const KelvoExport* e = KelvoVirtualMachine::findExport(symbol);
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_NE(e, nullptr) << symbol;
        ASSERT_EQ(e->kind, KelvoExport::eNative) << symbol;
        // The export holds the function's address as a 32-bit word. Going through uint32_t first
        // keeps the upper half zero: 0x80001000 as a negative int would otherwise widen to
        // 0xFFFFFFFF80001000.
        reinterpret_cast<KelvoNativeFunction>(static_cast<uintptr_t>(static_cast<uint32_t>(e->value)))(mBlock);
    }
    void setString(int offset, const char* text) {
        // The bytes at this offset are not yet a string, so one is constructed before its text is
        // set.
        kelvoStringConstruct(mBlock + offset);
        kelvoStringSetText(mBlock + offset, text);
    }
    // The object word a script reads from the global "gNavMesh".
    static uint32_t scriptMeshWord() {
        const KelvoExport* global = KelvoVirtualMachine::findExport("@CNavMesh gNavMesh");
        EXPECT_NE(global, nullptr);
        uint32_t word = 0;
        if (global) {
            // Two steps: the export's value is the address of the global's slot, and the slot
            // holds the object's word. A missing global gives 0.
            std::memcpy(&word, wordToAddress(uint32_t(global->value)), 4);
        }
        return word;
    }
    const char* exception() const { return KelvoVirtualMachine::nativeFunctionExceptionMessage; }

    uint8_t* mBlock = nullptr;
};

const char* kEnablePart = "void CNavMesh::enablePart{@CNavMesh}(string,bool)";
const char* kIsPartEnabled = "bool CNavMesh::isPartEnabled{@CNavMesh}(string)";
const char* kSetPartTerrain = "void CNavMesh::setPartTerrainType{@CNavMesh}(string,@STerrainTypeInfo)";
const char* kTerrainConstructor = "void STerrainTypeInfo::constructor{@STerrainTypeInfo}()";

TEST_F(NavMeshNatives, ScriptsReachTheMeshThroughItsGlobal) {
    const uint32_t mesh = scriptMeshWord();
    ASSERT_EQ(mesh, addressToWord(&theNavMesh));

    // For a native that returns nothing the object's word comes first, then the arguments in
    // 4-byte slots: name at 4, switch at 8.
    kelvoSetInt(mBlock, 0, int32_t(mesh));
    setString(4, "left");
    kelvoSetBool(mBlock, 8, false);
    call(kEnablePart);
    EXPECT_STREQ(exception(), "");
    EXPECT_FALSE(gNavMesh->mParts[0].mEnabled);

    // With a result, slot 0 is the return value and the object and name move up to 4 and 8. Slot 0
    // is preset to true so that the false read back must come from the call.
    kelvoSetInt(mBlock, 4, int32_t(mesh));
    setString(8, "Left");
    kelvoSetBool(mBlock, 0, true);
    call(kIsPartEnabled);
    EXPECT_FALSE(kelvoArgBool(mBlock, 0));

    // A terrain structure in script memory: constructed all false, then sea alone.
    uint8_t* info = mBlock + 32;
    // Filled with a pattern other than zero, so the zeros found afterwards must have been written
    // by the constructor.
    std::memset(info, 0xAB, 12);
    kelvoSetInt(mBlock, 0, int32_t(addressToWord(info)));
    call(kTerrainConstructor);
    EXPECT_EQ(kelvoArgInt(info, 0) | kelvoArgInt(info, 4) | kelvoArgInt(info, 8), 0);
    const KelvoExport* sea = KelvoVirtualMachine::findExport("bool STerrainTypeInfo::sea");
    ASSERT_NE(sea, nullptr);
    // A field's export holds its offset within the structure, which is used here in place of a
    // number written into the test.
    kelvoSetBool(info, sea->value, true);
    kelvoSetInt(mBlock, 0, int32_t(mesh));
    setString(4, "Left");
    kelvoSetInt(mBlock, 8, int32_t(addressToWord(info)));
    call(kSetPartTerrain);
    EXPECT_STREQ(exception(), "");
    EXPECT_EQ(gNavMesh->mParts[0].mTerrain, kTerrainSea);
    const KelvoExport* size = KelvoVirtualMachine::findExport("sizeof(STerrainTypeInfo)");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, 12);
    EXPECT_EQ(KelvoVirtualMachine::findExport("sizeof(CNavMesh)"), nullptr) << "offered without a size";
}

TEST_F(NavMeshNatives, ANullMeshRaisesTheExceptionAndChangesNothing) {
    struct SCase {
        const char* symbol;
        int objectOffset;
        const char* message;
    } cases[] = {
        {kEnablePart, 0, "CNavMesh::enablePartByName - called on NULL object"},
        {kIsPartEnabled, 4, "CNavMesh::getPartEnabledByName - called on NULL object"},
        {kSetPartTerrain, 0, "CNavMesh::setPartTerrainTypeByName - called on NULL object"},
    };
    for (const SCase& c : cases) {
        // Clearing the block is what makes the object's word null, and it wipes the words of the
        // case before.
        std::memset(mBlock, 0, 64);
        // The name sits in the slot after the object, so it moves from 4 to 8 for the native that
        // returns a value.
        setString(c.objectOffset == 0 ? 4 : 8, "Left");
        call(c.symbol);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10) << c.symbol;
        EXPECT_STREQ(exception(), c.message);
    }
    // The part named in each call is still switched on and on land, so the natives gave up before
    // touching the real mesh.
    EXPECT_TRUE(gNavMesh->mParts[0].mEnabled);
    EXPECT_EQ(gNavMesh->mParts[0].mTerrain, kTerrainLand);
}

} // namespace
