// CWingedEdgeModel: the boundary representation of the convex polyhedra that visibility works
// with (view frustums, boxes, their cuts). Vertices, faces and half-edges come from three fixed
// pools shared by every model, so building and cutting polyhedra never touches the heap.
// Main thread only: the pools are global and unlocked.
#pragma once

#include "engine/ground/math/vector.h"

class CBoundingBox3D;
struct SFace;
struct SEdge;

constexpr int kWingedEdgeMaxVerts = 512;
constexpr int kWingedEdgeMaxFaces = 512;
constexpr int kWingedEdgeMaxEdges = 2048;

struct SVert {
    CVector pos;
    SVert* next; // next vertex of the model, or next free vertex
    // Scratch: clipping code (0 on the plane, 1 outside, 2 inside, 4 kept), the clean-up's
    // "used" mark, or the pool index of the copy while copying.
    int mark;
    float dist; // scratch: signed distance to the cutting plane
};

struct SFace {
    SEdge* edges;   // one edge of the ring, null for an empty face
    CVector normal; // unit outward normal, zero for a degenerate face
    float dist;     // normal · p = dist on the face
    float area;
    SFace* next; // next face of the model, or next free face
    int mark;    // scratch: face code of the cutting operations, or pool index of the copy

    // Takes an edge from the pool and appends it at the end of the ring (before `edges`).
    SEdge* addEdge();
    // Newell's method; false (zero normal) for fewer than 3 edges or a vanishing area.
    bool computePlane();
    // Removes a two-edge face's edges and makes their outer twins twins of each other.
    bool deleteIfOnlyTwoEdges();
    int countEdges() const;
};

struct SEdge {
    SFace* face;
    SEdge* next; // ring successor (also links free edges)
    SEdge* prev;
    SEdge* twin; // the opposite half-edge on the neighbouring face
    SVert* vert; // start vertex; the end vertex is next->vert
    int mark;    // scratch: edge code of the cutting operations, or pool index of the copy

    // Unlinks the edge from its ring, clears its twin's link back and returns it to the pool.
    void deleteMe();
};

class CWingedEdgeModel {
  public:
    CWingedEdgeModel();
    ~CWingedEdgeModel();
    CWingedEdgeModel(const CWingedEdgeModel& other);
    CWingedEdgeModel& operator=(const CWingedEdgeModel& other);

    SVert* allocVert();        // pushed at the head of the vertex list
    SFace* allocFace();        // pushed at the head of the face list, no edges
    static SEdge* allocEdge(); // not linked anywhere
    static void freeEdge(SEdge* edge);

    // Returns every element to the pools.
    void reset();
    bool isEmpty() const { return mFaces == nullptr; }

    void setToBox(const CBoundingBox3D& box);
    // Corner i has x maximal when bit 0 is set, y when bit 1, z when bit 2.
    void setToBox(const CVector* corners);
    // Base corners 0 (-x -y), 1 (+x -y), 2 (-x +y), 3 (+x +y), then the apex.
    void setToPyramidFrustum(const CVector* points);

    // Square in the edge count: only for the small models built here.
    void findEdgeTwins();
    // Merges the edge's face into its twin's face; both edges go back to the pool.
    void deleteEdgeAndMergeFaces(SEdge* edge);
    void deleteEmptyFacesAndIsolatedVertices();
    void deleteDegenerateFaces();

    SFace* faces() const { return mFaces; }
    SVert* verts() const { return mVerts; }
    int countFaces() const;
    int countVerts() const;
    int countEdges() const;

    // Walks the model and the pools and checks every invariant: rings closed and consistent,
    // twins paired and opposite, faces and vertices owned by this model and not free, the
    // free lists sound. Null when all hold, else what is broken.
    const char* validate() const;

    // Free elements left in each pool (walks the free lists).
    static int numFreeVerts();
    static int numFreeFaces();
    static int numFreeEdges();

  protected:
    void unlinkFace(SFace* face, SFace* prev);
    void freeFace(SFace* face);
    void freeVert(SVert* vert);

    SFace* mFaces = nullptr;
    SVert* mVerts = nullptr;
};
