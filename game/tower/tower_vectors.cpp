// The tower's vector helpers (see tower_vectors.h).
#include "game/tower/tower_vectors.h"

#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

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
    CMini3D::setOrigin(CMini3D::getViewPosition());
    STVertex v;
    const float point[3] = {p.x, p.y, p.z};
    CMini3D::rotatePoint(point, &v);
    if (v.code == 0) {
        out.set(v.sx, v.sy);
        return true;
    }
    if (project) {
        float x = v.x * CMini3D::screenSizeX;
        float y = v.y * CMini3D::screenSizeY;
        if (CMini3D::projectionMode == 0 && v.z != 0.0f) {
            x /= v.z;
            y /= v.z;
        }
        out.set(CMini3D::screenCenterX + x, CMini3D::screenCenterY + y);
    }
    return false;
}

} // namespace VelbinTowerMath
