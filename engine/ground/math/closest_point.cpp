// Closest-point helpers: a segment clipped to an oriented box, a point against an ellipse.
#include "engine/ground/math/closest_point.h"

#include "engine/ground/math/vector.h"

#include <cfloat>
#include <cmath>

namespace {

// Clips a segment to an oriented box, and finds the nearest point of an ellipse to a given point.
// clipSegToBox moves the ends into the box's frame of reference and passes them through
// clipSegToBoxAxis once per axis, each pass working on what the last one left; the CVector form
// wraps the same clipper. distPtEll solves a quartic by Newton's method, with inflectionStart as
// one of its two starting guesses.
float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

int clipSegToBoxAxis(float* a, float* b, const float* axis, float h) {
    const float u[3] = {axis[0], axis[4], axis[8]};
    float pa = dot(a, u), pb = dot(b, u);
    if (h < pb) {
        if (h < pa) {
            return 0;
        }
        // k is the share of the segment beyond the face: pa = 0, pb = 4, h = 1 gives 3/4, so b
        // moves three quarters of the way to a. The ends straddle the face, so pb - pa is not
        // zero.
        const float k = (pb - h) / (pb - pa);
        for (int i = 0; i < 3; ++i) {
            b[i] -= (b[i] - a[i]) * k;
        }
        // The lower test below must see the moved end, not the old one.
        pb = h;
    } else if (h < pa) {
        const float k = (pa - h) / (pa - pb);
        for (int i = 0; i < 3; ++i) {
            a[i] -= (a[i] - b[i]) * k;
        }
        pa = h;
    }
    if (pb < -h) {
        if (pa < -h) {
            return 0;
        }
        const float k = (pb + h) / (pb - pa);
        for (int i = 0; i < 3; ++i) {
            b[i] -= (b[i] - a[i]) * k;
        }
    } else if (pa < -h) {
        const float k = (pa + h) / (pa - pb);
        for (int i = 0; i < 3; ++i) {
            a[i] -= (a[i] - b[i]) * k;
        }
    }
    return 2;
}

int clipSegToBox(float* a, float* b, const float* centre, const float* R, const float* halfSides) {
    // Working on copies leaves the caller's ends untouched on a miss. On a hit, even an unclipped
    // end is rewritten, so it can differ in its last bits.
    float ca[3] = {a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]};
    float cb[3] = {b[0] - centre[0], b[1] - centre[1], b[2] - centre[2]};
    for (int i = 0; i < 3; ++i) {
        // R + i with the stride of 4 selects column i.
        if (!clipSegToBoxAxis(ca, cb, R + i, halfSides[i])) {
            return 0;
        }
    }
    for (int i = 0; i < 3; ++i) {
        a[i] = ca[i] + centre[i];
        b[i] = cb[i] + centre[i];
    }
    return 1;
}

bool clipSegToBox(CVector& p0, CVector& p1, const CVector& c, const float* R, const CVector& h) {
    // One clipper serves both forms: the rigid-body routines keep theirs on plain float triples.
    float a[3] = {p0.x, p0.y, p0.z};
    float b[3] = {p1.x, p1.y, p1.z};
    const float centre[3] = {c.x, c.y, c.z};
    const float half[3] = {h.x, h.y, h.z};
    if (!clipSegToBox(a, b, centre, R, half)) {
        return false;
    }
    p0 = CVector(a[0], a[1], a[2]);
    p1 = CVector(b[0], b[1], b[2]);
    return true;
}

namespace {

// The larger root of 6t² + 6(a² + b²)t + a⁴ + 4a²b² + b⁴ - a²x² - b²y², where the quartic's
// second derivative vanishes; -(a² + b²)/2 when there are not two distinct roots.
float inflectionStart(float a2, float b2, float x2, float y2) {
    float B = 6.0f * (a2 + b2);
    float C = a2 * a2 + 4.0f * a2 * b2 + b2 * b2 - a2 * x2 - b2 * y2;
    float disc = B * B - 24.0f * C;
    if (disc <= 0.0f) {
        return -0.5f * (a2 + b2);
    }
    return (-B + std::sqrt(disc)) / 12.0f;
}

} // namespace

float distPtEll(const float* p, const SEllipse& e, float* q, float* nrm, int mode) {
    const float x = p[0] * e.u[0] + p[1] * e.u[1];
    const float y = p[0] * e.v[0] + p[1] * e.v[1];
    const float a2 = e.a * e.a;
    const float b2 = e.b * e.b;
    const float x2 = x * x;
    const float y2 = y * y;

    float t;
    if (mode == 0) {
        // Both starts lie at or beyond the wanted root: the quartic is not negative at 0 for an
        // inside point, nor at |p| times the longer semi-axis for an outside one.
        t = (x2 / a2 + y2 / b2 <= 1.0f) ? 0.0f : std::sqrt((x2 + y2) * std::fmax(a2, b2));
    } else {
        t = inflectionStart(a2, b2, x2, y2);
    }

    float step = FLT_MAX;
    for (int k = 0; k < 25; ++k) {
        float ta = t + a2;
        float tb = t + b2;
        // The root t gives the nearest point as (a²x/(t + a²), b²y/(t + b²)). For a = 2, b = 1 and
        // p = (3, 0), t is 2, the point is (2, 0) and the distance 1.
        float f = ta * ta * tb * tb - a2 * x2 * tb * tb - b2 * y2 * ta * ta;
        float df = 2.0f * ta * tb * (ta + tb) - 2.0f * a2 * x2 * tb - 2.0f * b2 * y2 * ta;
        if (df == 0.0f) {
            break; // a flat spot: no step to take, counted as not converged
        }
        step = f / df;
        t -= step;
        step = std::fabs(step);
        // At least five steps are taken; the tolerance is relative for large t and absolute near
        // zero.
        if (k >= 4 && step <= 4.7683716e-07f * (1.0f + std::fabs(t))) {
            break;
        }
    }

    float qx = x, qy = y, gx = x, gy = y;
    // Accepts a step five times larger than the loop's own limit, so a run that used up its rounds
    // just short still counts. Otherwise q stays at p, the distance is 0 and the normal points
    // from the centre to p.
    if (step <= 2.3841858e-06f * (1.0f + std::fabs(t)) && std::fabs(t + a2) >= FLT_EPSILON && t + b2 >= FLT_EPSILON) {
        qx = a2 * x / (t + a2);
        qy = b2 * y / (t + b2);
        gx = qx / a2;
        gy = qy / b2;
    }
    q[0] = qx * e.u[0] + qy * e.v[0];
    q[1] = qx * e.u[1] + qy * e.v[1];
    float glen = std::sqrt(gx * gx + gy * gy);
    // A vanishing gradient has no direction, so a fixed unit vector stands in.
    if (glen <= 5.877472e-39f) {
        nrm[0] = 1.0f;
        nrm[1] = 0.0f;
    } else {
        gx /= glen;
        gy /= glen;
        nrm[0] = gx * e.u[0] + gy * e.v[0];
        nrm[1] = gx * e.u[1] + gy * e.v[1];
    }
    float dx = x - qx;
    float dy = y - qy;
    float d = std::sqrt(dx * dx + dy * dy);
    return t < 0.0f ? -d : d;
}
