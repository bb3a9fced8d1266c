// Closest-point kernels on plain float arrays: each returns a squared distance and the
// parameters of the closest points; every output pointer may be null. A segment is an origin P
// and a direction D (points P + u·D, u in [0, 1]); triangle parameters (s, t) name the point
// V0 + s·(V1 - V0) + t·(V2 - V0); a circle is a centre, a rotation (three rows of four floats)
// whose second column is the circle's axis, and a radius.
#pragma once

#include "engine/collision/collide_primitive.h"

// Point to segment; s in [0, 1] through param.
float dt2SGPT(const float* origin, const float* dir, const float* point, float* param);
// Segment (P0, D0) to segment (P1, D1).
float dt2SGSG(const float* p0, const float* d0, const float* p1, const float* d1, float* s, float* t);
// Point to triangle; -FLT_MAX for a degenerate triangle, with s and t left alone.
float dt2TRPT(const SCollisionTri& tri, const float* point, float* s, float* t);
// Segment to triangle; 0 when the segment pierces it; -FLT_MAX for a degenerate triangle.
float dt2TRSG(const SCollisionTri& tri, const float* origin, const float* dir, float* s, float* t, float* u);
// Point (x, y, z) to circle; a point on the axis gets (FLT_MAX, FLT_MAX, FLT_MAX) as its
// closest circle point and the distance r² + h².
float dt2CIPT(const float* centre, const float* R, float radius, float x, float y, float z, float* circlePoint);
// Segment to circle, from the real roots of the stationarity quartic clamped to [0, 1];
// FLT_MAX with nothing written when there is no real root.
float dt2CISG(const float* centre, const float* R, float radius, const float* origin, const float* dir,
              float* circlePoint, float* u);
