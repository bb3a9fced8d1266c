// CConvexPolyhedron: a winged-edge model with the operations that keep it convex while it
// changes: cuts by planes and by clip volumes, and growth by a point. Visibility intersects
// boxes with view volumes this way; views turn the results into clip volumes.
#pragma once

#include "engine/visibility/winged_edge.h"

class CClipVolume;

class CConvexPolyhedron : public CWingedEdgeModel {
  public:
    // Keeps the part where normal · p <= d; false (and an empty model) when nothing is left.
    bool intersectHalfSpace(const CVector& normal, float d);
    bool intersectHalfSpaces(int count, const CVector* normals, const float* dists);
    // Keeps the part inside every slab.
    bool intersectClipVolume(const CClipVolume& volume);
    // Grows the polyhedron to the convex hull of itself and the point.
    void addPoint(const CVector& p);

    // The model's checks plus convexity: no vertex lies outside a face's plane by more than
    // the cutting tolerance plus slack. Growth keeps faces that see a point by less than its
    // tolerance, which can leave a slight fold next to the new faces: checks after addPoint
    // allow for it with some slack.
    const char* validate(float slack = 0) const;
};
