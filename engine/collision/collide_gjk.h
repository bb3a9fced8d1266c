// The GJK distance search with the expanding polytope: whether two convex meshes overlap and,
// when they do, the shortest vector that separates them with a witness point on each.
#pragma once

#include "engine/collision/collide_primitive.h"

class CCollide_GJK {
  public:
    CCollide_GJK();
    // True with v the penetration vector and a witness point on each shape; v on entry is the
    // start direction of the search.
    bool penetrate(float* v, float* pointA, float* pointB, const SCollisionCollideMesh* A,
                   const SCollisionCollideMesh* B);
};
