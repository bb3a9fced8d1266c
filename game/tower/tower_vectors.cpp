// The tower's vector helpers (see tower_vectors.h).
#include "game/tower/tower_vectors.h"

#include "engine/render/mini3d.h"
#include "game/core/level_helpers.h"

#include <cmath>

namespace VelbinTowerMath {

CVector LerpTo(const CVector& from, const CVector& to, float dt, float rate) {
    if ((to - from).length() < 0.1f) {
        return to;
    }
    return from + (to - from) * (rate * dt);
}

float LerpTo(float from, float to, float dt, float rate) {
    if (std::fabs(from - to) < 0.01f) {
        return to;
    }
    return from * (1.0f - rate * dt) + to * (rate * dt);
}

float AngleBetween(const CVector& a, const CVector& b) {
    const float lengths = a.length() * b.length();
    float c = lengths > 0.0f ? (a * b) / lengths : 1.0f;
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    return std::acos(c);
}

CVector HalfVector(const CVector& a, const CVector& b) {
    CVector na = a;
    CVector nb = b;
    na.normalize();
    nb.normalize();
    CVector half = (na + nb) * 0.5f;
    half.normalize();
    return half;
}

bool WorldToScreen(const CVector& p, CVector2D& out, bool project) {
    // With the renderer's origin at the camera, points are taken relative to the camera: the
    // world point is moved there, or every point would be seen from the world's zero.
    const CVector camera = CMini3D::getViewPosition();
    return worldToScreenFrom(camera, p - camera, out, project);
}

} // namespace VelbinTowerMath
