// The plain records the collision kernels work on: the collision triangle, the query
// primitives (ray, sphere, tube with its capsule and cylinder forms, particle, oriented box,
// moving triangle mesh, convex hull), their set-up, their move into an object's local frame,
// the query boxes around them and the small geometric tests the kernels call.
//
// Instancing with a position P and a rotation M (columns right, up, forward) moves a record
// from world space into the frame of an object at P: a point q becomes ((q - P)·c0,
// (q - P)·c1, (q - P)·c2), a direction d becomes (d·c0, d·c1, d·c2).
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

// Scales (x, y, z) to unit length in place by its largest component (no overflow or underflow
// for finite input) and returns the length before scaling; a zero vector becomes +0 and gives 0.
float collide_Normalize(float& x, float& y, float& z);
float collide_Normalize(CVector& v);

// One collision triangle, 13 32-bit words: each vertex in a four-float slot whose fourth float
// holds one component of the unit normal, then the flags word.
struct SCollisionTri {
    CVector V0;
    float nx;
    CVector V1;
    float ny;
    CVector V2;
    float nz;
    // Bits 0-2: edge i (vertex i to vertex i + 1) may produce contacts; bits 3-5: vertex k may.
    uint32_t flags;

    const CVector& vertex(int i) const { return i == 0 ? V0 : (i == 1 ? V1 : V2); }
    CVector& vertex(int i) { return i == 0 ? V0 : (i == 1 ? V1 : V2); }
    CVector normal() const { return CVector(nx, ny, nz); }
    bool flag(int b) const { return ((flags >> b) & 1) != 0; }
    void setNormal(const CVector& n) {
        nx = n.x;
        ny = n.y;
        nz = n.z;
    }

    // n = (V1 - V0) × (V2 - V1); stored normalised when |n|² > FLT_EPSILON·|V1 - V0|²·|V2 - V1|²
    // (true), else the zero normal is stored (false).
    bool computeNormal();
    // Unfit for collision: an edge shorter than 1/24 ft, an area below 1/288 ft², or a stored
    // normal whose squared length is more than 0.1 away from 1.
    bool isSuspicious() const;
    // p, taken as lying in the plane, is inside or on the border.
    bool containsPoint(const CVector& p) const;
};
static_assert(sizeof(SCollisionTri) == 52, "thirteen 32-bit words");

constexpr uint32_t kTriEdgeFlags = 0x7;
constexpr uint32_t kTriVertexFlags = 0x38;
constexpr uint32_t kTriAllFlags = 0x3f;

// A triangle with its edge vectors E0 = V1 - V0, E1 = V2 - V1, E2 = V0 - V2, each in a
// four-float slot (the fourth float is not read).
struct STriEdges : SCollisionTri {
    CVector E0;
    float e0w;
    CVector E1;
    float e1w;
    CVector E2;
    float e2w;

    const CVector& edge(int i) const { return i == 0 ? E0 : (i == 1 ? E1 : E2); }
    // Edges from the vertices.
    void computeEdges();
};

// The clipping toolkit's triangle: edges plus the vertices' bounds.
struct SEdgeTri : STriEdges {
    CBoundingBox3D bounds;
};

// A triangle with its unit inward edge planes: Mi = normalised n × Ei, distance Mi·Vi.
struct SSpaceTri : STriEdges {
    struct SPlane {
        CVector normal;
        float d;
    } planes[3];
};

struct SBaseRay {
    CVector start;
    CVector end;
    CVector delta; // end - start
};

struct SCollisionRay : SBaseRay {
    CVector dir; // delta normalised; zero for a zero-length ray
    float length;

    void setup(const float* start, const float* end);
    void instance(const SCollisionRay& src, const CVector& P, const CMatrix& M);
};

struct SBaseSphere {
    CVector centre;
    float radius;
};

struct SCollisionSphere : SBaseSphere {
    float radiusSq;

    void setup(const float* centre, float radius);
    void instance(const SCollisionSphere& src, const CVector& P, const CMatrix& M);
    // The centre, plus the centre moved by t·d when t > 0, widened by radius + 0.05.
    void calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const;
};

struct SBaseTube {
    CVector start;
    float radius;
    CVector axis; // from start to the other end, full length
};

// A segment with a radius; capsules (round ends) and cylinders (flat ends) share it.
struct SCollisionTube : SBaseTube {
    float halfLength;
    CVector unitAxis;
    float radiusSq;
    CVector right;
    CVector up;
    // Set only for a moving tube, and not carried by instancing.
    CVector deltaNormal; // unit normal of the plane of the axis and the motion
    CVector axisPerp;    // deltaNormal × axis
    CVector deltaPerp;   // motion × deltaNormal

    void setup(const float* p0, const float* p1, float radius);
    void setupDeltaNormal(float dx, float dy, float dz);
    void instance(const SCollisionTube& src, const CVector& P, const CMatrix& M);
    void calcBoundingBox(CBoundingBox3D& box) const;
    void calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const;
};

struct SCollisionCapsule : SCollisionTube {
    // Rigid-geom form: the axis is rotation column 2 (right column 0, up column 1).
    void setupODE(const float* centre, const float* R, float length, float radius);
};

struct SCollisionCylinder : SCollisionTube {
    // Rigid-geom form: the axis is rotation column 1 (right column 0, up column 2).
    void setupODE(const float* centre, const float* R, float length, float radius);
};

struct SCollisionParticle {
    CVector position;
    CVector velocity;
    CVector acceleration;

    void setup(const CVector& position, const CVector& velocity, const CVector& acceleration);
    void instance(const SCollisionParticle& src, const CVector& P, const CMatrix& M);
    CVector positionAt(float s) const;
    // The path over [0, T], turning points included; no widening.
    void calcBoundingBox(CBoundingBox3D& box, float T) const;
};

struct SBaseBox {
    struct SAxis {
        CVector axis;
        float half;
    } rows[3];
    CVector centre;
};

// Vertex k: centre + Σ ±half_i·axis_i, plus along axis i when bit i of k is set.
void getBoxVertex(float& x, float& y, float& z, const SBaseBox& box, int k);

struct SCollisionBox : SBaseBox {
    void setupODE(const float* centre, const float* R, const float* sides);
    void instance(const SCollisionBox& src, const CVector& P, const CMatrix& M);
    void computeVertices(float* out) const; // 24 floats
    // 1 outside, 0 within 0.01 ft of the surface, -1 strictly inside.
    int containsPoint(const CVector& p) const;
    // The face whose outward normal points most against dir, its dot product in best (which
    // starts at 0); -1 when no face normal has a negative dot product. normal may be null.
    int mostParallelFace(const CVector& dir, float& best, CVector* normal) const;
    void calcBoundingBox(CBoundingBox3D& box) const;
    void calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const;
};

// A triangle mesh that may move during a query. Face and end arrays are owned and handled
// through the explicit operations, since the record lives in the query's primitive union.
struct SCollisionCollideMesh {
    typedef SEdgeTri SFaceStart;
    struct SFaceEnd {
        STriEdges tri;
        CVector vertexDelta[3];
        CVector commonDelta;
    };
    struct SMeshSetup {
        const CVector* vertices;
        int vertexCount;
        const uint16_t* indices; // three per triangle
        int triCount;
        CVector boxVertices[8];

        SMeshSetup() = default;
        // The box's corners in corner order, with the twelve outward triangles of kBoxTri.
        explicit SMeshSetup(const CBoundingBox3D& box);
    };

    int mode; // -1 unset, 0 static, 1 moving by one displacement, 2 every face to its own end
    CVector displacement;
    CVector centroid;
    CVector reserved;
    int faceCount; // also the capacity
    SFaceStart* faces;
    SFaceEnd* ends;

    void constructor();
    void reset();
    void resize(int n, bool withEnds);
    void copy(const SCollisionCollideMesh& src);
    void initStart(const SMeshSetup& setup, const CXForm& xf);
    void instance(const SCollisionCollideMesh& src, const CVector& P, const CMatrix& M);
    void interpolateTri(SCollisionTri& out, int face, float t, bool perVertex) const;
    void backInterpolateTri(SCollisionTri& out, int face, float t, bool perVertex) const;
    void calcAABBLinear(CBoundingBox3D& box, int face, float t) const;
    void calcAABBRotate(CBoundingBox3D& box, int face, float t) const;
    // Fills every face's own box and returns their union; an unknown mode is a fatal stop.
    void calcBoundingBox(CBoundingBox3D& box, float t) const;
    void getSupportPoint(float* out, const float* dir) const;
};

extern const uint16_t kBoxTri[12][3];

// A convex hull: vertices (borrowed, or owned after instancing), face vertex lists of 16 bytes
// ended by 255 (borrowed), edges (borrowed) and face planes (owned, made on first use).
struct SCollisionConvexHull {
    struct SFace {
        CVector normal;
        float d; // outer side: normal·q - d > 0
        int vertexCount;
        // Within 0.01 of the plane and inside every edge by at most 0.01.
        bool containsPointCH(const CVector* p, const unsigned char* list, const CVector* vertices) const;
    };
    struct SEdge {
        unsigned char v[2];
    };

    int vertexCount;
    int edgeCount;
    int faceCount;
    mutable int planeCapacity;
    CVector centre;
    CVector* vertices;
    mutable SFace* planes;
    SEdge* edges;
    unsigned char (*faceLists)[16];
    unsigned char ownsVertices;
    mutable unsigned char planesValid;

    void constructorConvexHull();
    void destructorConvexHull();
    void setupConvexHull(const CVector& centre, CVector* vertices, int vertexCount, unsigned char (*faces)[16],
                         int faceCount, SEdge* edges, int edgeCount);
    // Newell normals per face; a face whose normal has no length gets the zero normal and
    // vertex count 0, which no test treats as usable. Returns false when any face is so.
    bool setupConvexHullFaces() const;
    bool isFaceUsable(int face) const { return planes[face].vertexCount > 0; }
    void instanceConvexHull(const SCollisionConvexHull& src, const CVector& P, const CMatrix& M);
    // A copy that owns its own vertices, as instancing makes one; lists and edges stay borrowed.
    void copyConvexHull(const SCollisionConvexHull& src);
    void calcBoundingBox(CBoundingBox3D& box) const;
    int containsPointCH(const CVector* p) const;
    bool faceHasVert(int face, int vertex) const;
    float computeIntervalMinVert(float dx, float dy, float dz, int& index) const;
    float computeIntervalMaxVert(float dx, float dy, float dz, int& index) const;
    unsigned char findEdgeVert(unsigned char vertex, const CVector& dir) const;
    unsigned char findEdgeVert(unsigned char vertex, SEdge edge) const;
    unsigned char getEdgeVertPerp(unsigned char vertex, const CVector& dir, float& best) const;
    // -1 when no usable face has a negative dot product with dir.
    int mostParallelFace(const CVector& dir, float& best, CVector* normal) const;
    // Entries of a face list before the first 255, at most 16.
    int faceListCount(int face) const;

  private:
    template <class Visit> void forEachEdgeAt(unsigned char vertex, Visit visit) const;
};
