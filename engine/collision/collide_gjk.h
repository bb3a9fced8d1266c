// Overlap and penetration of two convex shapes reached only through their support points:
// GJK with Johnson's distance sub-algorithm on cached determinants, then an expanding-polytope
// search over the Minkowski difference A - B. Built on the caller's stack for one query; every
// capacity is fixed, and running out of vertices, faces or horizon room ends the call with no
// penetration instead of writing past an array.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

// A shape as the search reaches it: its distinct vertices, in the order in which a scan of a
// mesh's faces first meets them, so that the first vertex farthest along a direction is the one
// the mesh's own support point gives (a scan of its faces meets each corner several times).
struct SSupportCloud {
    static constexpr int kCapacity = 48;

    SSupportCloud() = default;
    // The mesh's face vertices, each once (exact compare: the same bits); a mesh with more
    // distinct vertices than the cloud holds is searched through its own support point.
    explicit SSupportCloud(const SCollisionCollideMesh& mesh);
    // Adds a vertex known to be new.
    void add(const CVector& p) { points[count++] = p; }
    // As SCollisionCollideMesh::getSupportPoint: the first vertex farthest along dir, or out
    // untouched when there is none.
    void support(float* out, const CVector& dir) const;

    CVector points[kCapacity];
    int count = 0;
    const SCollisionCollideMesh* mesh = nullptr; // searched instead, when set
};

class CCollide_GJK {
  public:
    static constexpr int kMaxVertices = 100;
    static constexpr int kMaxFaces = 100;
    static constexpr int kMaxHorizon = 200;

    struct SEdgeBuffer;

    struct SFaceGJK {
        int vertices[3]; // into y; edge i runs from vertex i to vertex (i + 1) mod 3
        float distSq;
        float det;
        float lambda1;
        float lambda2;
        CVector v; // the origin's projection on the face's plane
        int adjacentEdge[3];
        SFaceGJK* adjacent[3];
        uint8_t valid;
        SFaceGJK* next;

        // Entered across this face's edge `edge` from a face that sees w: collects the horizon
        // as one closed loop of (face, edge) entries.
        void silhouette(int edge, const float* w, SEdgeBuffer& horizon);
    };

    struct SEdgeBuffer {
        SFaceGJK* faces[kMaxHorizon];
        int edges[kMaxHorizon];
        int count;
        bool overflow;     // an entry did not fit
        bool inconsistent; // a face without a neighbour: the loop cannot close
    };

    CCollide_GJK();

    // True when the shapes overlap (v is then zero). v is the start direction and the working
    // vector.
    bool intersect(float* v, const SCollisionCollideMesh* A, const SCollisionCollideMesh* B);
    bool intersect(float* v, const SSupportCloud& A, const SSupportCloud& B);
    // True with v the penetration vector (origin to the nearest boundary point of A - B) and the
    // witness points on A and B; false when the shapes are apart or a capacity ran out.
    bool penetrate(float* v, float* pointA, float* pointB, const SCollisionCollideMesh* A,
                   const SCollisionCollideMesh* B);
    bool penetrate(float* v, float* pointA, float* pointB, const SSupportCloud& A, const SSupportCloud& B);

    bool calcSupportPointsFromAxis(float* v, const SCollisionCollideMesh* A, const SCollisionCollideMesh* B);
    bool calcSupportPointsFromAxis(float* v, const SSupportCloud& A, const SSupportCloud& B);
    void calcDeterminants();
    bool calcAxisAndSimplex(float* v);
    void getAxis(float* v, int subset);
    SFaceGJK* addFace(int a, int b, int c, float lower, float upper);
    bool expandLineToTetrahedron(const SCollisionCollideMesh* A, const SCollisionCollideMesh* B);
    bool expandLineToTetrahedron(const SSupportCloud& A, const SSupportCloud& B);
    bool expandTriangleToTetrahedron(const SCollisionCollideMesh* A, const SCollisionCollideMesh* B);
    bool expandTriangleToTetrahedron(const SSupportCloud& A, const SSupportCloud& B);

    float det[16][4];
    float dp[4][4];
    CVector pA[kMaxVertices];
    CVector pB[kMaxVertices];
    CVector y[kMaxVertices];
    float ySq[4];
    float maxSq;
    uint32_t bits;
    uint32_t last;
    uint32_t lastBit;
    uint32_t allBits;
    float gjkTolerance;
    float epaTolerance;
    SFaceGJK* faceQueue;
    SFaceGJK* freeFaces;
    SFaceGJK faces[kMaxFaces];

  private:
    bool isValidSubset(uint32_t s) const;
    void resetFacePool();
    void moveSlot(int from, int to);
    void support(int slot, const CVector& dir, const SSupportCloud& A, const SSupportCloud& B);
};

// The origin lies strictly inside the tetrahedron p0 p1 p2 p3.
bool isOriginContained(const float* p0, const float* p1, const float* p2, const float* p3);
