// A convex region held as the intersection of at most 16 slabs (a unit direction with a lower
// and an upper bound on p·n). The display list tests node boxes and spheres against them; the
// view builds them from convex polyhedra each frame.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CConvexPolyhedron;

class CClipVolume {
  public:
    static constexpr int kMaxSlabs = 16;
    static constexpr int kMaxCandidates = 48;

    struct SSlab {
        CVector direction;
        float lower;
        float upper;
    };

    CClipVolume() : numSlabs(0) {}

    // One slab that nothing fits in (lower bound the largest float, upper the smallest normal).
    void setEmpty();
    // The box's three axis slabs; an inverted box gives the empty volume.
    void setToBox(const CBoundingBox3D& box);
    // The slabs around a polyhedron; false (and the empty volume) when it has no faces or no
    // thickness along a face direction.
    bool setup(const CConvexPolyhedron& polyhedron);
    // The same from its face normals (unit, outward) and its vertices.
    bool setupFromFaces(int faceCount, const CVector* normals, int vertexCount, const CVector* vertices);
    // 1 inside, 0 straddling, -1 outside.
    int classifyBox(const CBoundingBox3D& box) const;
    // True when the box placed by orientation·corner + position lies wholly outside one slab.
    bool trivialRejectOrientedBox(const CVector& position, const CMatrix& orientation, const CBoundingBox3D& box) const;
    // True when all eight points lie above, or all below, one slab (touching counts as inside).
    bool rejectCorners(const CVector* corners) const;
    // True when the sphere lies wholly outside one slab (touching a bound counts as outside).
    bool rejectSphere(const CVector& centre, float radius) const;

    int numSlabs;
    SSlab slabs[kMaxSlabs];
};
