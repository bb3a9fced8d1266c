// Navigation blocks of level set files from a polygon soup: the version word, the counts, the
// vertices, the polygon records, the part records and the edge clearance records. What a
// description leaves out is computed: neighbours across shared edges (two polygons an edge,
// the first two that share it), edge records, connected components and the clearances (the
// widest disc that stands on each shared edge per terrain mask, capped at 10 ft, measured by
// brute force against every wall). Given values are written as they stand, so damaged blocks
// can be described too.
#pragma once

#include "engine/ground/math/vector.h"

#include <array>
#include <string>
#include <vector>

struct SNavMeshPolyDesc {
    // Vertex indices wound clockwise seen from above (x to the right, z up the page), so that
    // the polygon's normal points up.
    std::vector<int> vertices;
    int part = 0;
    int component = -1;          // -1: computed
    std::vector<int> neighbours; // empty: computed; -1 for none
    std::vector<int> edges;      // empty: computed; -1 for edges without a neighbour
    bool hasCentre = false;      // otherwise the vertices' average
    CVector centre{0, 0, 0};
    float lowAltitude = -10000.0f;
    float highAltitude = 10000.0f;
    CVector lowPlaneNormal{0, 1, 0};
    CVector highPlaneNormal{0, 1, 0};
    int writtenVertexCount = -1; // written instead of the number of vertices when not -1
};

struct SNavMeshPartDesc {
    std::string name = "part";
    int terrain = 1; // land
    float param = 1.0f;
    std::vector<std::array<int, 4>> spawnRules; // type and three arguments
    int writtenRuleCount = -1;                  // written instead of the number of rules when not -1
};

struct SNavMeshDesc {
    std::vector<CVector> vertices;
    std::vector<SNavMeshPolyDesc> polygons;
    std::vector<SNavMeshPartDesc> parts; // empty: one land part named "part" (none without polygons)
    int components = -1;                 // -1: computed
    int edgeRecords = -1;                // -1: computed
    // Per edge record, the clearances of masks 1 to 7; empty: computed.
    std::vector<std::array<float, 7>> clearances;
};

// Fills in everything the description leaves to be computed.
void completeNavMesh(SNavMeshDesc& desc);
// The same with every shared edge's clearances given as `clearance` rather than measured (which
// takes long on large meshes).
void completeNavMesh(SNavMeshDesc& desc, float clearance);
// The whole block, version word first; the description is completed on a copy.
std::string writeNavMeshBlock(const SNavMeshDesc& desc, int version = 62);

// The clearances of the shared edge from a to b between polygons p and q of a completed
// description, masks 1 to 7, by brute force over every wall.
std::array<float, 7> navEdgeClearances(const SNavMeshDesc& desc, int p, int q, const CVector& a, const CVector& b);

// A grid of square cells, columns along x and rows along z from the origin, at height 0; the
// cells listed (row * columns + column) are left out. One land part.
SNavMeshDesc gridNavMesh(int columns, int rows, float cellSize, const std::vector<int>& missingCells = {});
// A generated mesh over a grid of cells (fixed seed): about holeFraction of the cells left out,
// the rest as hexagons of two cells side by side, squares, or two triangles, over gently rolling
// ground. Polygons have at most 6 vertices.
SNavMeshDesc generatedNavMesh(int columns, int rows, float cellSize, float holeFraction, unsigned seed);
