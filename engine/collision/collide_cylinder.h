// The separating-axis search between a triangle and a flat-ended cylinder, and the clip of a
// line against the solid cylinder, which the cylinder contact builders share.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/collision/collide_utils.h"

#include <cstdint>

// The axis of least overlap. Kinds: 1 the triangle normal, 2 +axis, 3 -axis, 4 a cap's rim
// seen along an oblique edge, 5 from the closest triangle point toward the axis, 6 across an
// edge the axis pierces beside, 7 across an edge nearly perpendicular to the axis.
struct SAxisResult {
    CVector normal; // from the triangle toward the cylinder
    float depth;    // how far the cylinder must move along the normal to separate
    CVector point;  // written by kinds 4, 5 and 6 only
    int32_t kind;
};

// False when an axis separates the two; otherwise true with the axis of least overlap (an
// earlier candidate wins a tie).
bool findAxisTriCyl(SAxisResult& result, const SSpaceTri& triangle, const SCollisionCylinder& cylinder);

// The parameters (0, 1 or 2, unordered, unclamped) at which the line origin + t·direction
// enters or leaves the solid cylinder; returns their number.
int clipLnCyl(const SBaseSeg& line, const SCollisionCylinder& cylinder, float* params);
