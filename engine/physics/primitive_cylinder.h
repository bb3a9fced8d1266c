// The cylinder geom and the small vector helpers its contact generators share.
#pragma once

#include "engine/physics/geom.h"

#include <cmath>

dxGeom* CreateCylinder(dxSpace* space, float radius, float length);
// Stores the new shape and rebuilds the convex prism to match it.
void GeomCylinderSetParams(dxGeom* g, float radius, float length);
// Number of sides of the prism that stands in for a cylinder of this radius.
int cylinderPrismSides(float radius);

namespace cylinder_util {

constexpr float kEps = 1.1920929e-07f;

inline void column(const float* R, int i, float* out) {
    out[0] = R[i];
    out[1] = R[4 + i];
    out[2] = R[8 + i];
}

// A contact with ground type 0; the normal is stored negated when flip is set.
inline void write(ContactGeom* c, const float* pos, const float* normal, float depth, bool flip) {
    const float s = flip ? -1.0f : 1.0f;
    for (int i = 0; i < 3; ++i) {
        c->pos[i] = pos[i];
        c->normal[i] = s * normal[i];
    }
    c->depth = depth;
    c->groundType = 0;
}

// Extent of a cylinder (axis a, half length h, radius r) along g.
inline float extent(const float* g, const float* a, float h, float r) {
    const float ga = g[0] * a[0] + g[1] * a[1] + g[2] * a[2];
    const float gg = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    return h * std::fabs(ga) + r * std::sqrt(std::fmax(0.0f, gg - ga * ga));
}

} // namespace cylinder_util
