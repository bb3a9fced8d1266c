// The yeti's cubic curves (see yeti_curves.h).
#include "game/bosses/yeti_curves.h"

// Expands the Bézier form into powers of u, separately on each axis; c needs room for twelve
// floats. Control values 0, 1, 2, 3 give 0, 0, 3, 0, a straight line.
void yetiStoreCubicCoeffs(float* c, const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3) {
    const float a[3][4] = {{p0.x, p1.x, p2.x, p3.x}, {p0.y, p1.y, p2.y, p3.y}, {p0.z, p1.z, p2.z, p3.z}};
    for (int axis = 0; axis < 3; ++axis) {
        const float* p = a[axis];
        c[axis * 4 + 0] = -p[0] + 3.0f * p[1] - 3.0f * p[2] + p[3];
        c[axis * 4 + 1] = 3.0f * p[0] - 6.0f * p[1] + 3.0f * p[2];
        c[axis * 4 + 2] = -3.0f * p[0] + 3.0f * p[1];
        c[axis * 4 + 3] = p[0];
    }
}

// Horner's scheme per axis. u = 0 gives p0 and u = 1 gives p3; u is not clamped.
CVector yetiCubicAt(const float* c, float u) {
    return CVector(((c[0] * u + c[1]) * u + c[2]) * u + c[3], ((c[4] * u + c[5]) * u + c[6]) * u + c[7],
                   ((c[8] * u + c[9]) * u + c[10]) * u + c[11]);
}

// Inverts yetiStoreCubicCoeffs up to float rounding: 0, 0, 3, 0 gives back 0, 1, 2, 3.
void yetiCubicControlPoints(const float* c, CVector p[4]) {
    // P0 = A0, P1 = A0 + A1/3, P2 = A0 + (2 A1 + A2)/3, P3 = A0 + A1 + A2 + A3.
    float v[3][4];
    for (int axis = 0; axis < 3; ++axis) {
        const float a3 = c[axis * 4], a2 = c[axis * 4 + 1], a1 = c[axis * 4 + 2], a0 = c[axis * 4 + 3];
        v[axis][0] = a0;
        v[axis][1] = a0 + a1 / 3.0f;
        v[axis][2] = a0 + (2.0f * a1 + a2) / 3.0f;
        v[axis][3] = a0 + a1 + a2 + a3;
    }
    // Turns the per-axis rows into points.
    for (int k = 0; k < 4; ++k) {
        p[k] = CVector(v[0][k], v[1][k], v[2][k]);
    }
}
