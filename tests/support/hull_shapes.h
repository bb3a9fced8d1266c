// Convex shapes for the hull and GJK tests: hulls built from their vertices (faces found and
// ordered, edges listed), point sets of boxes, prisms and random polytopes, triangle meshes
// that carry such a point set for support-point queries, and a double-precision
// separating-axis reference for the penetration depth of two point sets' hulls.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/vector.h"

#include <random>
#include <vector>

// A convex hull over points that are all vertices of their hull: coplanar triangles merged
// into one face, each face listed counter-clockwise from outside, edges once each, the centre
// the vertices' average. It owns every array the hull record points into.
class HullShape {
  public:
    explicit HullShape(const std::vector<CVector>& points);
    ~HullShape();
    HullShape(const HullShape&) = delete;
    HullShape& operator=(const HullShape&) = delete;

    SCollisionConvexHull& hull() { return mHull; }
    const SCollisionConvexHull& hull() const { return mHull; }
    // Moves every vertex and the centre by d (the face planes are set up again on next use).
    void translate(const CVector& d);

  private:
    std::vector<CVector> mVertices;
    std::vector<unsigned char> mFaceBytes; // 16 per face, 255 after the last entry
    std::vector<SCollisionConvexHull::SEdge> mEdges;
    SCollisionConvexHull mHull;
};

// Eight corners in box-corner order: bit i of the index set means +half[i] along axes[i].
std::vector<CVector> boxPoints(const CVector& centre, const CVector* axes, const float* half);
// An upright prism: n-gons of the given radius at y = bottom and y = bottom + height.
std::vector<CVector> prismPoints(int n, float radius, float bottom, float height, const CVector& centre);
// count random points on the sphere (centre, radius): all of them hull vertices.
std::vector<CVector> spherePoints(std::mt19937& rng, int count, const CVector& centre, float radius);
// A random rotation as three orthonormal axes.
void randomAxes(std::mt19937& rng, CVector* axes);

// A moving-mesh record whose triangles hold the points (three at a time, the last repeated),
// for support-point queries.
class PointMesh {
  public:
    explicit PointMesh(const std::vector<CVector>& points);
    ~PointMesh();
    PointMesh(const PointMesh&) = delete;
    PointMesh& operator=(const PointMesh&) = delete;
    const SCollisionCollideMesh* get() const { return &mMesh; }

  private:
    SCollisionCollideMesh mMesh;
};

// The depth of overlap of the hulls of a and b along the best separating axis over a superset
// of the candidate axes (every triangle normal of each set, every cross product of their point
// differences): negative when the hulls are apart, else the penetration depth.
double refHullPenetration(const std::vector<CVector>& a, const std::vector<CVector>& b);
