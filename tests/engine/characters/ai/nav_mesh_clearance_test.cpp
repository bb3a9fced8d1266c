// Clearance recomputation after parts change, against the recomputation measured afresh: a
// reference mesh loaded from the same block takes the same changes and measures every edge near
// them with the closest-wall query itself, sample by sample; after each frame every clearance of
// the two meshes must be the same bit for bit. Also what the recomputation samples: only what the
// changes since the last one reach.
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tests/engine/characters/ai/nav_mesh_fixture.h"
#include "tests/support/report_capture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using NavMeshClearances = NavMeshTest;

bool loadInto(CNavMesh& mesh, const std::string& block) {
    CInStreamMemory stream(block.data() + 4, int(block.size()) - 4);
    CSetReader reader(stream);
    const bool ok = mesh.loadBinary(reader);
    EXPECT_TRUE(ok) << reader.message();
    return ok;
}

// One shared edge's clearances for masks 1 to 7 as the closest-wall query finds them, one
// sample after another.
std::array<float, 7> queriedClearances(const CNavMesh& mesh, const SNavPoly& a, const SNavPoly& b, const CVector& s,
                                       const CVector& e) {
    std::array<float, 7> out{};
    const int n = int(std::ceil(distance(s, e) / 0.5f));
    const int samples = (n + 1) % 2 == 0 ? n + 2 : n + 1;
    for (int m = 1; m <= 7; ++m) {
        if ((mesh.mParts[a.mPart].mTerrain & m) == 0 || (mesh.mParts[b.mPart].mTerrain & m) == 0) {
            continue;
        }
        STerminalEdgeQuery query;
        query.mRadius = 10.0f;
        query.mTerrainMask = m;
        float widestSq = 0.0f;
        bool open = false;
        for (int j = 0; j < samples && !open; ++j) {
            query.mPoint = s + (e - s) * (samples > 1 ? float(j) / float(samples - 1) : 0.0f);
            if (!mesh.findClosestTerminalEdge(&query)) {
                open = true;
            } else if (query.mEdges[0].mDistanceSq > widestSq) {
                widestSq = query.mEdges[0].mDistanceSq;
            }
        }
        out[size_t(m - 1)] = open ? 10.0f : std::sqrt(widestSq);
    }
    return out;
}

// The recomputation measured afresh: every shared edge of the polygons near the listed parts,
// through the polygon with the lower index, in order. The number of edges.
int measureAfresh(CNavMesh& mesh) {
    std::vector<CBoundingBox3D> boxes;
    for (int d = 0; d < mesh.mDirtyPartCount; ++d) {
        boxes.push_back(mesh.mDirtyParts[d]->mBounds);
        boxes.back().expand(10.0f);
    }
    int edges = 0;
    for (int k = 0; k < mesh.mPolyCount; ++k) {
        const SNavPoly& poly = mesh.mPolys[k];
        bool near = false;
        for (const CBoundingBox3D& box : boxes) {
            near = near || (poly.mMaxX >= box.min.x && poly.mMinX <= box.max.x && poly.mMaxY >= box.min.y &&
                            poly.mMinY <= box.max.y && poly.mMaxZ >= box.min.z && poly.mMinZ <= box.max.z);
        }
        for (int i = 0; near && i < poly.mVertexCount; ++i) {
            const SNavPoly* other = poly.mNeighbours[i];
            if (other && other > &poly) {
                const std::array<float, 7> c =
                    queriedClearances(mesh, poly, *other, mesh.vertex(poly, i), mesh.vertex(poly, i + 1));
                for (int m = 1; m <= 7; ++m) {
                    mesh.setCurrentClearance(&mesh.mEdges[poly.mEdgeIds[i]], m, c[size_t(m - 1)]);
                }
                ++edges;
            }
        }
    }
    mesh.mDirtyPartCount = 0;
    mesh.mClearancesDirty = false;
    return edges;
}

// A change of one part, as the switch and terrain natives make it, on the reference: listed as
// dirty, the list recomputed first when full.
void changeAfresh(CNavMesh& mesh, const char* name, bool enable, int terrain) {
    SNavPartInfo* part = mesh.findPartByName(name);
    ASSERT_NE(part, nullptr) << name;
    if (part->mEnabled == enable && part->mTerrain == terrain) {
        return;
    }
    // The natives change one thing at a time: the switch, then the terrain.
    for (int step = 0; step < 2; ++step) {
        if (step == 0 ? part->mEnabled == enable : part->mTerrain == terrain) {
            continue;
        }
        if (step == 0) {
            part->mEnabled = enable;
        } else {
            part->mTerrain = terrain;
        }
        if (mesh.mDirtyPartCount == kNavMaxDirtyParts) {
            measureAfresh(mesh);
        }
        mesh.mDirtyParts[mesh.mDirtyPartCount++] = part;
        mesh.mClearancesDirty = true;
    }
}

void changeOnMesh(const char* name, bool enable, int terrain) {
    const STerrainTypeInfo info{(terrain & kTerrainLand) != 0, (terrain & kTerrainAir) != 0,
                                (terrain & kTerrainSea) != 0};
    gNavMesh->enablePartByName(name, enable);
    gNavMesh->setPartTerrainTypeByName(name, &info);
}

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Every record's current clearances the same bits on both meshes, and the search's copy too.
void expectSameClearances(const CNavMesh& reference, const std::string& where) {
    ASSERT_EQ(gNavMesh->mEdgeCount, reference.mEdgeCount);
    int wrong = 0;
    for (int e = 0; e < reference.mEdgeCount && wrong < 5; ++e) {
        for (int m = 1; m <= 7; ++m) {
            const float got = gNavMesh->mEdges[e].mClearance[m - 1], want = reference.mEdges[e].mClearance[m - 1];
            if (bitsOf(got) != bitsOf(want) || bitsOf(gNavMesh->edgeClearance(e, m)) != bitsOf(got)) {
                ADD_FAILURE() << where << ": record " << e << " mask " << m << ": " << got << ", measured afresh "
                              << want;
                ++wrong;
            }
        }
    }
}

struct SPartChange {
    const char* name;
    bool enable;
    int terrain;
};

// One frame on both meshes: the changes, then the recomputation a path request runs. The
// mesh's report names as many edges as the afresh measurement counts.
void playFrame(CNavMesh& reference, const std::vector<SPartChange>& changes, const std::string& where) {
    CReportCapture log;
    for (const SPartChange& c : changes) {
        changeOnMesh(c.name, c.enable, c.terrain);
        changeAfresh(reference, c.name, c.enable, c.terrain);
    }
    ASSERT_EQ(gNavMesh->mDirtyPartCount, reference.mDirtyPartCount) << where;
    if (!reference.mClearancesDirty) {
        return;
    }
    log.clear();
    gNavMesh->recalculateClearances();
    char line[80];
    std::snprintf(line, sizeof line, "CNavMesh: Recalculated clearances for %d edges\n", measureAfresh(reference));
    EXPECT_NE(log.text().find(line), std::string::npos) << where << ": " << log.text();
    expectSameClearances(reference, where);
}

// The centre of a description's polygon.
CVector centreOf(const SNavMeshDesc& d, const SNavMeshPolyDesc& poly) {
    CVector c(0, 0, 0);
    for (int v : poly.vertices) {
        c += d.vertices[size_t(v)];
    }
    return c * (1.0f / float(poly.vertices.size()));
}

// A generated mesh of rolling ground with holes, its parts laid by the polygons' centres: a
// strip along the west border, a bridge across it of land and air, a sea pool, a far corner.
// Stored clearances given (not what measuring gives), or measured by the writer.
SNavMeshDesc partedMesh(bool measuredStored) {
    SNavMeshDesc d = generatedNavMesh(14, 12, 3.0f, 0.2f, 11);
    d.parts.resize(5);
    const char* names[] = {"ground", "border", "bridge", "pool", "far"};
    const int terrains[] = {kTerrainLand, kTerrainLand, kTerrainLand | kTerrainAir, kTerrainSea, kTerrainLand};
    for (int p = 0; p < 5; ++p) {
        d.parts[size_t(p)].name = names[p];
        d.parts[size_t(p)].terrain = terrains[p];
    }
    for (SNavMeshPolyDesc& poly : d.polygons) {
        const CVector c = centreOf(d, poly);
        poly.part = c.x < 5.0f ? 1 : (c.z > 15.0f && c.z < 21.0f ? 2 : (c.x > 24.0f && c.z < 12.0f ? 3 : 0));
        poly.part = c.x > 34.0f && c.z > 28.0f ? 4 : poly.part;
    }
    if (measuredStored) {
        completeNavMesh(d);
    } else {
        completeNavMesh(d, 7.0f);
    }
    return d;
}

// Two storeys: a ground of `cells` x `cells` cells of 4 ft at height 0 and, 6 ft above rows
// `deckRow` and the next, a deck of two rows in a part of its own, which a sample on the ground
// never sees (walls count 4 ft above and below their polygons) though it lies within the deck's
// grown box.
SNavMeshDesc twoStoreys(int cells, int deckRow, const std::vector<int>& holes) {
    SNavMeshDesc d = gridNavMesh(cells, cells, 4.0f, holes);
    const SNavMeshDesc deck = gridNavMesh(cells, 2, 4.0f);
    const int first = int(d.vertices.size());
    for (const CVector& v : deck.vertices) {
        d.vertices.push_back(v + CVector(0, 6, 4.0f * float(deckRow)));
    }
    for (SNavMeshPolyDesc poly : deck.polygons) {
        for (int& v : poly.vertices) {
            v += first;
        }
        poly.part = 1;
        d.polygons.push_back(poly);
    }
    d.parts.resize(2);
    d.parts[0].name = "ground";
    d.parts[1].name = "deck";
    completeNavMesh(d, 3.0f);
    return d;
}

// A ramp: a row of flat cells at the foot (a part of its own), a row rising 8 ft, two flat rows
// on top. The foot's edge to the ramp is a wall that the samples at the top of the ramp see,
// through the ramp's bounds, far above the foot's own.
SNavMeshDesc ramp() {
    SNavMeshDesc d = gridNavMesh(6, 4, 5.0f);
    for (CVector& v : d.vertices) {
        v.y = v.z > 7.0f ? 8.0f : 0.0f;
    }
    d.parts.resize(2);
    d.parts[1].name = "foot";
    for (size_t p = 0; p < 6; ++p) {
        d.polygons[p].part = 1;
    }
    completeNavMesh(d, 3.0f);
    return d;
}

// A ground of 16 x 16 cells under a deck at rows 7 and 8, with a part "corner" of one cell, and
// one record named by two edges far apart: between cells (1, 1) and (2, 1) near the corner,
// and between cells (8, 7) and (9, 7) under the deck. The recomputation measures the record
// through whichever of the two lies near the changes, the later one when both do.
SNavMeshDesc sharedRecord() {
    SNavMeshDesc d = twoStoreys(16, 7, {});
    d.parts.resize(3);
    d.parts[2].name = "corner";
    d.polygons[0].part = 2;
    auto edgeBetween = [&d](int from, int to) -> int& {
        SNavMeshPolyDesc& poly = d.polygons[size_t(from)];
        for (size_t i = 0; i < poly.neighbours.size(); ++i) {
            if (poly.neighbours[i] == to) {
                return poly.edges[i];
            }
        }
        ADD_FAILURE() << from << " and " << to << " are no neighbours";
        return poly.edges[0];
    };
    const int record = edgeBetween(17, 18);
    edgeBetween(7 * 16 + 8, 7 * 16 + 9) = record;
    edgeBetween(7 * 16 + 9, 7 * 16 + 8) = record;
    return d;
}

TEST_F(NavMeshClearances, FramesOfChangesGiveTheClearancesMeasuredAfresh) {
    constexpr int kLand = kTerrainLand, kAir = kTerrainAir, kSea = kTerrainSea;
    struct SCase {
        const char* what;
        SNavMeshDesc mesh;
        std::vector<std::vector<SPartChange>> frames;
    } cases[] = {
        {"a part at the mesh's border switched off and on",
         partedMesh(false),
         {{{"border", false, kLand}}, {{"border", true, kLand}}}},
        {"two parts changing in one frame",
         partedMesh(false),
         {{{"bridge", false, kLand | kAir}, {"pool", true, kLand}}, {{"pool", true, kSea}}}},
        {"a part changing back in its frame, first after the load, then after a recomputation",
         partedMesh(false),
         {{{"bridge", false, kLand | kAir}, {"bridge", true, kLand | kAir}},
          {{"far", false, kLand}},
          {{"far", true, kLand}, {"far", false, kLand}}}},
        {"terrains changed: a land bridge to sea, a sea pool to land and sea, the bridge to air",
         partedMesh(true),
         {{{"bridge", true, kSea}},
          {{"pool", true, kLand | kSea}},
          {{"bridge", true, kAir}},
          {{"ground", true, kAir}}}},
        {"a part changed twice in one frame to a third state",
         partedMesh(true),
         {{{"bridge", false, kLand | kAir}, {"bridge", true, kLand}}}},
        {"seventeen changes in a frame: the full list recomputed first",
         partedMesh(false),
         {{{"far", false, kLand},
           {"far", true, kLand},
           {"far", false, kLand},
           {"far", true, kLand},
           {"pool", true, kLand},
           {"pool", true, kSea},
           {"pool", false, kSea},
           {"pool", true, kSea},
           {"far", false, kLand},
           {"far", true, kLand},
           {"far", false, kLand},
           {"far", true, kLand},
           {"border", false, kLand},
           {"border", true, kLand},
           {"border", false, kLand},
           {"border", true, kLand},
           {"bridge", false, kLand | kAir}}}},
        {"a deck over the ground switched off, on, and made air",
         twoStoreys(8, 3, {27, 28}),
         {{{"deck", false, kLand}}, {{"deck", true, kLand}}, {{"deck", true, kAir}}, {{"ground", false, kLand}}}},
        {"the foot of a ramp switched off and on", ramp(), {{{"foot", false, kLand}}, {{"foot", true, kLand}}}},
        {"a record two edges measure, near the corner and under the deck",
         sharedRecord(),
         {{{"corner", false, kLand}}, {{"deck", false, kLand}}, {{"corner", true, kLand}}}},
    };
    for (const SCase& c : cases) {
        const std::string block = writeNavMeshBlock(c.mesh);
        CNavMesh reference;
        ASSERT_TRUE(loadInto(*gNavMesh, block) && loadInto(reference, block)) << c.what;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            playFrame(reference, c.frames[f], std::string(c.what) + ", frame " + std::to_string(f));
        }
        gNavMesh->empty();
    }
}

TEST_F(NavMeshClearances, ALongRandomRunKeepsTheClearancesMeasuredAfresh) {
    const std::string block = writeNavMeshBlock(partedMesh(false));
    CNavMesh reference;
    ASSERT_TRUE(loadInto(*gNavMesh, block) && loadInto(reference, block));
    const char* names[] = {"ground", "border", "bridge", "pool", "far"};
    unsigned seed = 2024;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int frame = 0; frame < 80; ++frame) {
        if (frame % 25 == 24) {
            gNavMesh->reset();
            reference.reset();
        }
        std::vector<SPartChange> changes;
        const unsigned count = 1 + next(3);
        for (unsigned k = 0; k < count; ++k) {
            const char* name = names[next(5)];
            const SNavPartInfo* part = reference.findPartByName(name);
            bool enable = part->mEnabled;
            int terrain = part->mTerrain;
            switch (next(4)) {
            case 0:
                enable = !enable;
                break;
            case 1:
                terrain = int(1 + next(7));
                break;
            case 2: // and back again in the same frame
                changes.push_back({name, !enable, terrain});
                break;
            default:
                enable = !enable;
                terrain = int(1 + next(7));
                break;
            }
            changes.push_back({name, enable, terrain});
        }
        playFrame(reference, changes, "frame " + std::to_string(frame));
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(NavMeshClearances, TheMeasurementIsTheClosestWallQuerySampleBySample) {
    // Every edge and mask of meshes with parts switched off and terrains that differ.
    for (const SNavMeshDesc& d : {partedMesh(false), twoStoreys(8, 3, {27, 28}), ramp()}) {
        mustLoad(d);
        for (const char* name : {"far", "deck", "foot"}) {
            if (gNavMesh->findPartByName(name)) {
                gNavMesh->enablePartByName(name, false);
            }
        }
        const STerrainTypeInfo air{0, 1, 0};
        if (gNavMesh->findPartByName("border")) {
            gNavMesh->setPartTerrainTypeByName("border", &air);
        }
        for (int k = 0; k < gNavMesh->mPolyCount; ++k) {
            const SNavPoly& poly = gNavMesh->mPolys[k];
            for (int i = 0; i < poly.mVertexCount; ++i) {
                const SNavPoly* other = poly.mNeighbours[i];
                if (!other || other < &poly) {
                    continue;
                }
                SNavEdge* record = &gNavMesh->mEdges[poly.mEdgeIds[i]];
                const CVector& s = gNavMesh->vertex(poly, i);
                const CVector& e = gNavMesh->vertex(poly, i + 1);
                gNavMesh->calculateEdgeClearance(poly, *other, s, e, record);
                const std::array<float, 7> want = queriedClearances(*gNavMesh, poly, *other, s, e);
                for (int m = 0; m < 7; ++m) {
                    ASSERT_EQ(bitsOf(record->mClearance[m]), bitsOf(want[size_t(m)]))
                        << "polygon " << k << " edge " << i << " mask " << m + 1;
                }
            }
        }
        gNavMesh->empty();
    }
}

// A strip of 16 x 5 cells of 5 ft whose row 2 is the part "lane"; the part "posts" is the first
// and the last cell, at opposite corners, so that its bounds span the whole mesh.
SNavMeshDesc laneMesh() {
    SNavMeshDesc d = gridNavMesh(16, 5, 5.0f);
    d.parts.resize(3);
    d.parts[0].name = "square";
    d.parts[1].name = "lane";
    d.parts[2].name = "posts";
    for (size_t p = 0; p < d.polygons.size(); ++p) {
        d.polygons[p].part = p / 16 == 2 ? 1 : 0;
    }
    d.polygons.front().part = 2;
    d.polygons.back().part = 2;
    return d;
}

TEST_F(NavMeshClearances, OnlyWhatAChangeReachesIsSampledAgain) {
    mustLoad(laneMesh());
    auto recompute = [](int* edges) {
        CReportCapture log;
        gNavMesh->recalculateClearances();
        *edges = -1;
        std::sscanf(log.text().c_str(), "CNavMesh: Recalculated clearances for %d edges", edges);
        return gNavMesh->mClearancesSampled;
    };
    int edges = 0;
    // The first recomputation after the load measures every edge it counts: the stored
    // clearances are the file's. One terrain: one mask of the seven is sampled, the others are
    // 0 or its twins.
    gNavMesh->enablePartByName("lane", false);
    EXPECT_EQ(recompute(&edges), edges);
    EXPECT_GT(edges, 100);
    // Air while switched off: no wall moves, only the lane's own edges (15 between its 16 cells)
    // have both sides in air, and only the air masks' clearances there change.
    const STerrainTypeInfo air{0, 1, 0}, land{1, 0, 0};
    gNavMesh->setPartTerrainTypeByName("lane", &air);
    const int counted = edges;
    EXPECT_EQ(recompute(&edges), 15);
    EXPECT_EQ(edges, counted) << "the same edges are counted";
    // Back to land, on and off again: the part is as it was, and nothing is sampled.
    gNavMesh->setPartTerrainTypeByName("lane", &land);
    gNavMesh->enablePartByName("lane", true);
    gNavMesh->enablePartByName("lane", false);
    gNavMesh->setPartTerrainTypeByName("lane", &air);
    EXPECT_EQ(recompute(&edges), 0);
    EXPECT_EQ(edges, counted);
    // A reset brings back the file's clearances: measured anew at the next change, every edge
    // within the posts' grown bounds (all of them). Switched on again, only the edges within
    // reach of the two posts' walls are sampled.
    gNavMesh->reset();
    gNavMesh->enablePartByName("posts", false);
    EXPECT_EQ(recompute(&edges), edges);
    EXPECT_EQ(edges, counted) << "the whole mesh";
    gNavMesh->enablePartByName("posts", true);
    const int sampled = recompute(&edges);
    EXPECT_GT(sampled, 0);
    EXPECT_LT(sampled, edges / 2);
}

} // namespace
