// Triangle list filters in vector lanes: for up to 64 triangles at a time, which of them a query's
// kernel could record a hit on, computed eight triangles side by side with the kernel's own
// operations in its order, so that a triangle left out is one the kernel would have refused.
#pragma once

#include <cstdint>

struct SCollisionRay;
struct SCollisionTri;

constexpr int kTriFilterSpan = 64; // triangles per filter call

// Bit i set: the one-sided ray meets tris[i] inside it before `nearestT` (every test
// CCollisionInfo::rayIntersectTriangle makes before it records); clear: that kernel returns false
// for it and changes nothing. count is at most kTriFilterSpan; below eight, or without the AVX2
// lanes (vector_lanes.h), every bit is set.
uint64_t rayTriangleCandidates(const SCollisionRay& ray, float nearestT, const SCollisionTri* tris, int count);
