// Tolerances and small helpers that the convex-hull kernels against triangles, planes, rays
// and the pair kernels against hulls, boxes, spheres and capsules share.
#pragma once

#include "engine/collision/collide_primitive.h"

namespace collide_convex {

// Above this depth a single contact (or the average of a clipped face) replaces a full set.
constexpr float kDeepPenetration = 10.05f;
// A face faces an axis when its normal's dot product with the axis is below -kParallelCos.
constexpr float kParallelCos = 0.995f;
// An edge lies across an axis when |axis × edge|²/|edge|² exceeds this (0.995²).
constexpr float kEdgeAcross = 0.990025f;
// Smallest squared length of an edge-pair axis; also two points closer than this coincide.
constexpr float kMinAxisSq = 0.0001f;

// The hull's face planes, set up on first use.
inline void ensurePlanes(const SCollisionConvexHull& hull) {
    if (!hull.planesValid) {
        hull.setupConvexHullFaces();
    }
}

inline float maxProjection(const SCollisionConvexHull& hull, const CVector& axis, int& vertex) {
    return hull.computeIntervalMaxVert(axis.x, axis.y, axis.z, vertex);
}

inline float minProjection(const SCollisionConvexHull& hull, const CVector& axis, int& vertex) {
    return hull.computeIntervalMinVert(axis.x, axis.y, axis.z, vertex);
}

// |a × e|²/|e|² (a unit): near 1 when e lies across a; 0 for a zero-length e.
inline float acrossRatio(const CVector& a, const CVector& e) {
    float eSq = e.lengthSq();
    return eSq > 0.0f ? a.crossProduct(e).lengthSq() / eSq : 0.0f;
}

} // namespace collide_convex
