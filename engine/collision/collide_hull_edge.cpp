// Placeholder: the edge contact builders of the convex-hull kernels, which the box kernel
// shares, arrive with those kernels. Until then they make no contact and report none, so the
// box kernel goes on to its later contact rules.
#include "engine/collision/collide_main.h"

bool SCollisionInfoODE::chClipEdgeReportResults(CVector, CVector, const SCollisionTri&, const CVector&, float) {
    return false;
}

bool SCollisionInfoODE::chEdgeEdge(const CVector*, const CVector*, const CVector*, const CVector*, const CVector&,
                                   float, const SCollisionTri*) {
    return false;
}
