// Navigation blocks from a polygon soup (see nav_mesh_writer.h).
#include "tools/content/nav_mesh_writer.h"

#include "engine/ground/strings/string_utils.h"
#include "tools/content/asset_dependency_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

namespace {

// Completes a description of walkable polygons and writes it as a little-endian navigation block.
// Completion runs in a fixed order, as each stage reads the one before: neighbours from shared
// edges, then edge records, then connected components, then a clearance for each record. Values
// the description already gives are kept, which lets a caller set any stage by hand. Writing
// completes a copy, so the caller's description is unchanged. The two mesh builders supply only
// vertices and polygons, wound the same way so that neighbours can be found.
void navI32(std::string& out, int v) {
    appendLittleEndianWord(out, unsigned(v));
}

// Wraps past the end, so edge i runs from vertexAt(i) to vertexAt(i + 1) and the last edge closes
// the polygon. The polygon must have a vertex.
int vertexAt(const SNavMeshPolyDesc& poly, size_t i) {
    return poly.vertices[i % poly.vertices.size()];
}

// Each directed edge (u, v) meets the first reversed edge (v, u) of another polygon that is
// not yet matched.
void computeNeighbours(SNavMeshDesc& desc) {
    // Several polygons may list the same directed edge, so each key holds a list. It fills in
    // polygon order, which makes the lowest free polygon win a match.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges; // (u, v) -> (polygon, edge)
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        const SNavMeshPolyDesc& poly = desc.polygons[p];
        for (size_t i = 0; i < poly.vertices.size(); ++i) {
            edges[{vertexAt(poly, i), vertexAt(poly, i + 1)}].push_back({int(p), int(i)});
        }
    }
    std::vector<std::vector<int>> found(desc.polygons.size());
    std::vector<std::vector<bool>> matched(desc.polygons.size());
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        found[p].assign(desc.polygons[p].vertices.size(), -1);
        matched[p].assign(desc.polygons[p].vertices.size(), false);
    }
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        const SNavMeshPolyDesc& poly = desc.polygons[p];
        for (size_t i = 0; i < poly.vertices.size(); ++i) {
            // An earlier polygon may have claimed this edge already, since a match is recorded on
            // both sides at once.
            if (matched[p][i]) {
                continue;
            }
            // Polygons wound the same way run along a shared edge in opposite directions: one has
            // (4, 1), the other (1, 4). Two that run the same way are not joined.
            auto it = edges.find({vertexAt(poly, i + 1), vertexAt(poly, i)});
            if (it == edges.end()) {
                continue;
            }
            for (const auto& [q, j] : it->second) {
                // An edge is used up by one match, so a third polygon on the same edge keeps -1
                // there.
                if (q != int(p) && !matched[size_t(q)][size_t(j)]) {
                    matched[p][i] = matched[size_t(q)][size_t(j)] = true;
                    found[p][i] = q;
                    found[size_t(q)][size_t(j)] = int(p);
                    break;
                }
            }
        }
    }
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        // Matching covers polygons with given neighbours as well, but their own lists stay as they
        // were.
        if (desc.polygons[p].neighbours.empty()) {
            desc.polygons[p].neighbours = found[p];
        }
    }
}

// A record per shared edge, numbered through the polygon with the lower index.
void computeEdgeRecords(SNavMeshDesc& desc) {
    // The next free record number. Numbers given by hand push it on, so edges numbered after them
    // don't reuse one.
    int next = 0;
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        SNavMeshPolyDesc& poly = desc.polygons[p];
        if (!poly.edges.empty()) {
            for (int e : poly.edges) {
                next = std::max(next, e + 1);
            }
            continue;
        }
        poly.edges.assign(poly.vertices.size(), -1);
        for (size_t i = 0; i < poly.vertices.size(); ++i) {
            const int q = poly.neighbours[i];
            if (q < 0) {
                continue;
            }
            // The lower polygon comes first and hands out the number; the higher one looks it up
            // below. Beyond this point q is at most p, so the polygon it names exists.
            if (q > int(p)) {
                poly.edges[i] = next++;
                continue;
            }
            // The lower polygon numbered it: its edge back to this one, the reversed pair first.
            const SNavMeshPolyDesc& other = desc.polygons[size_t(q)];
            int record = -1;
            for (size_t j = 0; j < other.vertices.size(); ++j) {
                if (other.neighbours[j] != int(p)) {
                    continue;
                }
                const bool reversed =
                    vertexAt(other, j) == vertexAt(poly, i + 1) && vertexAt(other, j + 1) == vertexAt(poly, i);
                // The first edge that leads back here is kept as a fallback, for given neighbours
                // whose vertices don't pair up. An exactly reversed edge replaces it, which
                // matters when two polygons share several edges.
                if (record < 0 || reversed) {
                    record = other.edges[j];
                }
                if (reversed) {
                    break;
                }
            }
            poly.edges[i] = record;
        }
    }
    if (desc.edgeRecords < 0) {
        desc.edgeRecords = next;
    }
}

// Joins polygons that are linked through neighbours into sets. A link given on one side only is
// enough to join two.
void computeComponents(SNavMeshDesc& desc) {
    std::vector<int> root(desc.polygons.size());
    std::iota(root.begin(), root.end(), 0);
    // Finds the polygon that stands for x's set and points the entries passed on the way straight
    // at it, which keeps later searches short.
    std::function<int(int)> find = [&](int x) {
        return root[size_t(x)] == x ? x : root[size_t(x)] = find(root[size_t(x)]);
    };
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        for (int q : desc.polygons[p].neighbours) {
            // Given neighbours may name polygons that don't exist, and these would index outside
            // `root`.
            if (q >= 0 && q < int(desc.polygons.size())) {
                root[size_t(find(int(p)))] = find(q);
            }
        }
    }
    // Which polygon stands for a set depends on the order of joining, so sets are renumbered from
    // 0 as they are first met: with 0 and 1 joined and 2 alone, the components are 0, 0 and 1.
    std::map<int, int> number;
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        const int r = find(int(p));
        if (!number.count(r)) {
            const int n = int(number.size());
            number[r] = n;
        }
        if (desc.polygons[p].component < 0) {
            desc.polygons[p].component = number[r];
        }
    }
    if (desc.components < 0) {
        // Components given by hand may be higher than the numbers found here, so the count must
        // reach past the highest.
        int most = int(number.size());
        for (const SNavMeshPolyDesc& poly : desc.polygons) {
            most = std::max(most, poly.component + 1);
        }
        desc.components = most;
    }
}

// Squared distance on the ground plane from a point to the nearest place on an edge; height is
// ignored. From (5, 4) to the edge (0, 0)-(2, 0), t is 2.5, clamped to 1, and the result is 9 + 16
// = 25.
float distanceSqToEdgeXZ(const CVector& p, const CVector& a, const CVector& b) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float lengthSq = ex * ex + ez * ez;
    // An edge of no length on the plane would divide by zero; any t then gives the same point.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / lengthSq : 0.5f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = a.x + ex * t - p.x, dz = a.z + ez * t - p.z;
    return dx * dx + dz * dz;
}

// Whether every vertex the polygon names exists (a damaged description may name others, which
// the computations pass over).
bool verticesExist(const SNavMeshDesc& desc, const SNavMeshPolyDesc& poly) {
    for (int v : poly.vertices) {
        if (v < 0 || v >= int(desc.vertices.size())) {
            return false;
        }
    }
    return true;
}

// The terrain of a polygon's part; none for a polygon or part that does not exist.
int terrainOf(const SNavMeshDesc& desc, int polygon) {
    if (polygon < 0 || polygon >= int(desc.polygons.size())) {
        return 0;
    }
    const int part = desc.polygons[size_t(polygon)].part;
    return part >= 0 && part < int(desc.parts.size()) ? desc.parts[size_t(part)].terrain : 0;
}

} // namespace

// For each mask of three terrain bits, gives how far the edge's roomiest point lies from the
// nearest wall, from 0 to 10. It reads neighbours, so they must be filled in first.
std::array<float, 7> navEdgeClearances(const SNavMeshDesc& desc, int p, int q, const CVector& a, const CVector& b) {
    std::array<float, 7> clearance{};
    const int n = int(std::ceil((b - a).length() / 0.5f));
    // Keeps the count odd, so the edge's midpoint is a sample, with at most 0.5 between samples. A
    // length of 1.2 gives n = 3 and so 5 samples, 0.3 apart.
    const int samples = (n + 1) % 2 == 0 ? n + 2 : n + 1;
    for (int m = 1; m <= 7; ++m) {
        // Both sides must share a bit with the mask. If either doesn't, the mask cannot cross here
        // and its clearance stays 0.
        if ((terrainOf(desc, p) & m) == 0 || (terrainOf(desc, q) & m) == 0) {
            continue;
        }
        float widestSq = 0.0f;
        bool open = false;
        for (int j = 0; j < samples && !open; ++j) {
            const CVector s = a + (b - a) * (samples > 1 ? float(j) / float(samples - 1) : 0.0f);
            float nearestSq = 1e30f;
            for (size_t k = 0; k < desc.polygons.size(); ++k) {
                const SNavMeshPolyDesc& poly = desc.polygons[k];
                if ((terrainOf(desc, int(k)) & m) == 0 || !verticesExist(desc, poly)) {
                    continue;
                }
                float low = 1e30f, high = -1e30f;
                for (int v : poly.vertices) {
                    low = std::min(low, desc.vertices[size_t(v)].y);
                    high = std::max(high, desc.vertices[size_t(v)].y);
                }
                // Polygons more than 4 above or below the sample are left out, so walls on another
                // floor don't narrow this one. A polygon without vertices also drops out here.
                if (s.y < low - 4.0f || s.y > high + 4.0f) {
                    continue;
                }
                for (size_t i = 0; i < poly.vertices.size(); ++i) {
                    // A wall is an edge with no neighbour, or one whose neighbour's terrain the
                    // mask lacks, so the same edge may be a wall for one mask and open for
                    // another.
                    const int other = poly.neighbours[i];
                    if (other >= 0 && (terrainOf(desc, other) & m) != 0) {
                        continue; // open to this mask
                    }
                    nearestSq = std::min(nearestSq, distanceSqToEdgeXZ(s, desc.vertices[size_t(vertexAt(poly, i))],
                                                                       desc.vertices[size_t(vertexAt(poly, i + 1))]));
                }
            }
            // These are squares, so 100 stands for a distance of 10. One sample with no wall that
            // near settles the mask at the cap, and the remaining samples are skipped.
            if (nearestSq > 100.0f) {
                open = true;
            } else {
                widestSq = std::max(widestSq, nearestSq);
            }
        }
        clearance[size_t(m - 1)] = open ? 10.0f : std::sqrt(widestSq);
    }
    return clearance;
}

void completeNavMesh(SNavMeshDesc& desc) {
    // Without a part terrainOf() gives 0 for every polygon, and so every measured clearance would
    // be 0.
    if (desc.parts.empty() && !desc.polygons.empty()) {
        desc.parts.push_back(SNavMeshPartDesc());
    }
    computeNeighbours(desc);
    computeEdgeRecords(desc);
    computeComponents(desc);
    if (!desc.clearances.empty()) {
        return;
    }
    desc.clearances.assign(size_t(desc.edgeRecords), std::array<float, 7>{});
    for (size_t p = 0; p < desc.polygons.size(); ++p) {
        const SNavMeshPolyDesc& poly = desc.polygons[p];
        for (size_t i = 0; i < poly.vertices.size(); ++i) {
            const int q = poly.neighbours[i];
            const int record = poly.edges[i];
            // Only the lower polygon measures, so a shared edge is done once. The record is
            // checked because edges and their count may have been given by hand.
            if (q > int(p) && record >= 0 && record < desc.edgeRecords && verticesExist(desc, poly)) {
                desc.clearances[size_t(record)] =
                    navEdgeClearances(desc, int(p), q, desc.vertices[size_t(vertexAt(poly, i))],
                                      desc.vertices[size_t(vertexAt(poly, i + 1))]);
            }
        }
    }
}

void completeNavMesh(SNavMeshDesc& desc, float clearance) {
    const std::array<float, 7> given = {clearance, clearance, clearance, clearance, clearance, clearance, clearance};
    desc.clearances = {given}; // a placeholder, so that nothing is measured
    completeNavMesh(desc);
    // The number of records is known only after completion, so the real table is made here, with
    // the same distance for all seven masks.
    desc.clearances.assign(size_t(desc.edgeRecords), given);
}

// Writes six header numbers, then the vertices, polygons, parts and clearances. The lists have no
// markers between them, so their order and the header's counts are what locate them.
std::string writeNavMeshBlock(const SNavMeshDesc& source, int version) {
    SNavMeshDesc desc = source;
    completeNavMesh(desc);
    std::string out;
    navI32(out, version);
    navI32(out, int(desc.vertices.size()));
    navI32(out, int(desc.polygons.size()));
    navI32(out, desc.components);
    navI32(out, int(desc.parts.size()));
    navI32(out, int(desc.clearances.size()));
    for (const CVector& v : desc.vertices) {
        appendLittleEndianVector(out, v);
    }
    for (const SNavMeshPolyDesc& poly : desc.polygons) {
        CVector centre = poly.centre;
        if (!poly.hasCentre) {
            // The average of the vertices that exist (a damaged description may name others).
            centre = CVector(0, 0, 0);
            int used = 0;
            for (int v : poly.vertices) {
                if (v >= 0 && v < int(desc.vertices.size())) {
                    centre += desc.vertices[size_t(v)];
                    ++used;
                }
            }
            // With no usable vertex the centre stays at the origin and nothing is divided by zero.
            centre = used > 0 ? centre * (1.0f / float(used)) : centre;
        }
        navI32(out, poly.component);
        appendLittleEndianVector(out, centre);
        appendLittleEndianFloat(out, poly.lowAltitude);
        appendLittleEndianFloat(out, poly.highAltitude);
        appendLittleEndianVector(out, poly.lowPlaneNormal);
        appendLittleEndianVector(out, poly.highPlaneNormal);
        // A count set by hand replaces the real one, but the lists below are still written in
        // full, so the two may disagree.
        navI32(out, poly.writtenVertexCount >= 0 ? poly.writtenVertexCount : int(poly.vertices.size()));
        for (int v : poly.vertices) {
            navI32(out, v);
        }
        for (int q : poly.neighbours) {
            navI32(out, q);
        }
        for (int e : poly.edges) {
            navI32(out, e);
        }
        navI32(out, poly.part);
    }
    for (const SNavMeshPartDesc& part : desc.parts) {
        // Only a hash of the part's name is stored, and names differing only in case give the same
        // one.
        navI32(out, int(computeStringHashIgnoreCase(part.name.c_str(), 0)));
        navI32(out, part.terrain);
        appendLittleEndianFloat(out, part.param);
        navI32(out, part.writtenRuleCount >= 0 ? part.writtenRuleCount : int(part.spawnRules.size()));
        for (const auto& rule : part.spawnRules) {
            for (int w : rule) {
                navI32(out, w);
            }
        }
    }
    for (const auto& record : desc.clearances) {
        for (float c : record) {
            appendLittleEndianFloat(out, c);
        }
    }
    return out;
}

SNavMeshDesc gridNavMesh(int columns, int rows, float cellSize, const std::vector<int>& missingCells) {
    SNavMeshDesc desc;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            desc.vertices.push_back(CVector(float(c) * cellSize, 0.0f, float(r) * cellSize));
        }
    }
    // A row has one more vertex than it has cells. In a 2 by 1 grid, at(1, 1) is 1 * 3 + 1 = 4.
    auto at = [columns](int c, int r) { return r * (columns + 1) + c; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Cells are numbered row by row from 0. A missing one leaves out its polygon, but its
            // corners stay in the vertex list.
            if (std::find(missingCells.begin(), missingCells.end(), r * columns + c) != missingCells.end()) {
                continue;
            }
            SNavMeshPolyDesc poly;
            // The same winding in each cell is what makes neighbours match: in a 2 by 1 grid the
            // cells are {0, 3, 4, 1} and {1, 4, 5, 2}, which meet as (4, 1) and (1, 4).
            poly.vertices = {at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r)};
            desc.polygons.push_back(poly);
        }
    }
    return desc;
}

SNavMeshDesc generatedNavMesh(int columns, int rows, float cellSize, float holeFraction, unsigned seed) {
    SNavMeshDesc desc;
    // A repeatable number from 0 up to but not including 1, so the same arguments draw the same
    // cells. `seed` is this function's own copy, and its unsigned overflow simply wraps.
    auto draw = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float x = float(c) * cellSize, z = float(r) * cellSize;
            const float y = 2.0f * std::sin(x * 0.05f) + 1.5f * std::cos(z * 0.07f);
            desc.vertices.push_back(CVector(x, y, z));
        }
    }
    auto at = [columns](int c, int r) { return r * (columns + 1) + c; };
    std::vector<bool> used(size_t(columns * rows), false);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (used[size_t(r * columns + c)]) {
                continue;
            }
            used[size_t(r * columns + c)] = true;
            // The kind is drawn before the hole test, even for a cell that becomes a hole.
            // Changing the order or number of draws would change the mesh that a seed gives.
            const float kind = draw();
            if (draw() < holeFraction) {
                continue;
            }
            SNavMeshPolyDesc poly;
            // Below 0.35 the cell merges with the one to its right, which then takes no draws. In
            // the last column there is nothing to merge with, so it falls through to a single
            // square.
            if (kind < 0.35f && c + 1 < columns && !used[size_t(r * columns + c + 1)]) {
                used[size_t(r * columns + c + 1)] = true;
                // The middle vertices at c + 1 lie on straight sides, but they are needed: without
                // them the long sides wouldn't match the single-cell edges of the rows next to
                // them.
                poly.vertices = {at(c, r),         at(c, r + 1), at(c + 1, r + 1),
                                 at(c + 2, r + 1), at(c + 2, r), at(c + 1, r)};
            } else if (kind < 0.7f) {
                poly.vertices = {at(c, r), at(c, r + 1), at(c + 1, r + 1), at(c + 1, r)};
            } else {
                // Two triangles share the diagonal, which the first runs from (c + 1, r + 1) to
                // (c, r) and the second in reverse. The first is added here, the second by the
                // push that the other shapes use.
                poly.vertices = {at(c, r), at(c, r + 1), at(c + 1, r + 1)};
                desc.polygons.push_back(poly);
                poly.vertices = {at(c, r), at(c + 1, r + 1), at(c + 1, r)};
            }
            desc.polygons.push_back(poly);
        }
    }
    // Only the vertices some polygon uses, renumbered in order.
    std::vector<int> renumber(desc.vertices.size(), -1);
    std::vector<CVector> kept;
    for (SNavMeshPolyDesc& poly : desc.polygons) {
        for (int& v : poly.vertices) {
            // A vertex gets its new number when a polygon first names it, so the new order is that
            // of first use, and one named again reuses its number.
            if (renumber[size_t(v)] < 0) {
                renumber[size_t(v)] = int(kept.size());
                kept.push_back(desc.vertices[size_t(v)]);
            }
            v = renumber[size_t(v)];
        }
    }
    desc.vertices = kept;
    return desc;
}
