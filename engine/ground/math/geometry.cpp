// Geometry helpers: closest points, ray/sphere, normals, the oriented-box fit, launch
// velocities and 4×4 array helpers.
#include "engine/ground/math/geometry.h"

#include "engine/ground/math/scalar_helpers.h"

#include <cstring>

// Gathers free-standing geometry helpers: nearest points and normals, a ray against a sphere, a
// fitted oriented box, launch velocities and 4×4 matrices held as sixteen floats. Most are
// independent and keep no state between calls. The launch helpers form a chain: the pitch form
// converts degrees and calls the elevation search, which tries flight times through
// calcLaunchVelocity, and the fixed-time form calls that directly. The matrix helpers share one
// convention, row vectors with the translation in elements 12 to 14.
CVector closestPointOnLineSegment(const CVector& a, const CVector& b, const CVector& p, float* t) {
    CVector ab = b - a;
    float len = ab.length();
    float param;
    CVector result;
    // A zero-length segment has no direction to divide out, so it counts as the point a.
    if (len <= 0.0f) {
        param = 0.0f;
        result = a;
    } else {
        CVector u = ab / len;
        // s is a distance along the segment, not a fraction, which is why it is compared with len
        // and divided by it only for param.
        float s = p * u - a * u;
        if (s <= 0.0f) {
            param = 0.0f;
            result = a;
        } else if (s >= len) {
            param = 1.0f;
            result = b;
        } else {
            param = s / len;
            result = a + u * s;
        }
    }
    if (t)
        *t = param;
    return result;
}

// dir must be unit length, since the quadratic's leading term is taken as 1. Returns 2 with t = 0
// from inside, 0 for a miss and 1 for a hit. For a centre 5 ahead and radius 3, k = -16, b = 5,
// disc = 9 and t = 2.
int rayIntersectSphere(const CVector& origin, const CVector& dir, const CVector& centre, float radius, float* t) {
    CVector oc = centre - origin;
    float k = radius * radius - oc.lengthSq();
    if (k > 0.0f) {
        if (t)
            *t = 0.0f;
        return 2;
    }
    float b = oc * dir;
    float disc = k + b * b;
    if (disc < 0.0f)
        return 0;
    // The smaller root is the nearer crossing of the whole line, so t is negative when the sphere
    // lies behind the origin.
    if (t)
        *t = b - mathf::sqrt(disc);
    return 1;
}

// The direction follows the winding of a, b, c: swapping two of the points flips the normal.
CVector computeNormal(const CVector& a, const CVector& b, const CVector& c) {
    CVector n = (b - a).crossProduct(c - b);
    n.normalize();
    return n;
}

// Drops the smallest component and swaps the other two with one sign changed, so a nonzero v
// cannot give a zero result. (0, 0, 5) gives (0, -5, 0); the result is not normalised.
CVector vectorPerpendicularTo(const CVector& v) {
    float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax <= ay && ax <= az)
        return CVector(0.0f, -v.z, v.y);
    if (ay <= az)
        return CVector(-v.z, 0.0f, v.x);
    return CVector(-v.y, v.x, 0.0f);
}

// n must be unit length; otherwise the part removed is scaled by its squared length.
CVector tangentComponent(const CVector& n, const CVector& v) {
    return v - n * (n * v);
}

// Tests each axis on its own, so the accepted region is a cube of half-side tol, faces included. A
// NaN coordinate fails.
bool isWithinTolerance(const CVector& a, const CVector& b, float tol) {
    return b.x - tol <= a.x && a.x <= b.x + tol && b.y - tol <= a.y && a.y <= b.y + tol && b.z - tol <= a.z &&
           a.z <= b.z + tol;
}

// Points may sit at any stride inside caller records, so they are copied out, never cast.
static CVector pointAt(const void* points, int stride, int i) {
    CVector p;
    // Widening before the multiplication keeps a large index times stride from overflowing int.
    std::memcpy(&p, static_cast<const char*>(points) + std::size_t(i) * std::size_t(stride), sizeof(CVector));
    return p;
}

// Brute-force fit: tries 144 rotations, heading and pitch each from 0 to 165 degrees in steps of
// 15 with no bank, and keeps the lowest score. The box is expressed in the frame of the returned
// rotation. The cost is 144 passes over the points.
void findBestOrientedBoundingBox(int count, const void* points, int stride, CBoundingBox3D* box, CMatrix* rotation) {
    if (count < 1) {
        box->empty();
        rotation->identity();
        return;
    }
    if (count == 1) {
        box->setToPoint(pointAt(points, stride, 0));
        rotation->identity();
        return;
    }
    float best = 1e37f;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            float pitch = kPi * float(j) / 12.0f;
            float heading = kPi * float(i) / 12.0f;
            CMatrix m = GenMatrix(CEulerAngles(pitch, heading, 0.0f));
            CBoundingBox3D local;
            local.empty();
            for (int k = 0; k < count; ++k)
                local.add(m.xformI2B(pointAt(points, stride, k)));
            CVector ext = local.size();
            // The pitch term prefers smaller pitches among boxes of equal volume.
            float score = 10.0f * (0.1f + ext.x) * (0.1f + ext.y) * (0.1f + ext.z) + pitch;
            // The 0.1 added to each side keeps flat point sets comparable: without it any zero
            // thickness would score zero volume whatever the other sides. The strict comparison
            // keeps the earlier rotation on a tie.
            if (score < best) {
                best = score;
                *box = local;
                *rotation = m;
            }
        }
    }
}

// Solves for the velocity that covers the offset in flightTime while gravity pulls down along y.
// For 30 units level, 2 seconds and gravity 32, the result is 15 along and 32 up: 32·2 - 16·2² = 0
// on arrival.
CVector calcLaunchVelocity(const CVector& from, const CVector& to, float flightTime, float gravity) {
    CVector d = to - from;
    float len = d.length();
    CVector u = len > 0.0f ? d / len : vzero;
    // Without a positive time the result is just the unit direction, or zero when the points
    // coincide, not a velocity.
    if (flightTime <= 0.0f)
        return u;
    float dx = u.x * len, dz = u.z * len;
    float hd = mathf::sqrt(dx * dx + dz * dz);
    float vy = (u.y * len) / flightTime + 0.5f * gravity * flightTime;
    CVector hdir(u.x, 0.0f, u.z);
    hdir.normalize();
    return CVector(hdir.x * hd / flightTime, vy, hdir.z * hd / flightTime);
}

// Angle above the horizontal in radians. The early returns settle level and vertical vectors, so
// atan2 never sees two zeros.
static float elevationOf(const CVector& v) {
    float hl = mathf::sqrt(v.x * v.x + v.z * v.z);
    if (v.y == 0.0f)
        return 0.0f;
    if (hl == 0.0f)
        return v.y > 0.0f ? kHalfPi : -kHalfPi;
    return mathf::atan2(v.y, hl);
}

// Bisects on flight time, which works because for a target at some horizontal distance a longer
// flight always needs a steeper launch. Limits are in radians, and v is whatever the last round
// computed.
CVector calcLaunchVelocityElevationLimit(const CVector& from, const CVector& to, float minE, float maxE) {
    const float kOneDegree = 0.017453292f;
    float t = 1.0f, lo = 1.0f, hi = 10.0f;
    CVector v = vzero;
    for (int round = 0; round < 100; ++round) {
        v = calcLaunchVelocity(from, to, t, 32.0f);
        float a = elevationOf(v);
        if (a < minE) { // too flat: fly longer
            // From t = 1 a launch that is too flat moves to 5.5; if that is too steep, the next
            // try is 3.25.
            lo = t;
            // When the bracket has nearly closed, its upper end is pushed out so that longer
            // flights can be reached; a window of one degree or less keeps the bracket as it is.
            if (hi - t <= 0.5f && maxE - minE > kOneDegree)
                hi = t + 10.0f;
            t = t + 0.5f * (hi - t);
        } else if (a > maxE) { // too steep: fly shorter
            hi = t;
            if (t - lo <= 0.5f && maxE - minE > kOneDegree)
                lo = 0.0f;
            t = t - 0.5f * (t - lo);
        } else { // inside the window: look for a shorter, flatter launch
            if (!(hi - lo > 0.5f))
                break;
            hi = t;
            if (t <= lo)
                break;
            t = t - 0.5f * (t - lo);
        }
    }
    return v;
}

CVector calcLaunchVelocityTime(const CVector& launchPos, const CVector& targetPos, float flightTime) {
    // The negated test rejects NaN as well as negative times. Zero passes and yields the unit
    // direction.
    if (!(flightTime >= 0.0f))
        return vzero;
    return calcLaunchVelocity(launchPos, targetPos, flightTime, 32.0f);
}

CVector calcLaunchVelocityPitch(const CVector& launchPos, const CVector& targetPos, float minElev, float maxElev) {
    // Limits are in degrees; 90 or beyond is refused, since no finite flight to a target some
    // distance away launches vertically.
    if (std::fabs(minElev) >= 90.0f || std::fabs(maxElev) >= 90.0f)
        return vzero;
    return calcLaunchVelocityElevationLimit(launchPos, targetPos, minElev * 0.017453292f, maxElev * 0.017453292f);
}

// Collects the product in r first, so out may be a or b. With row vectors the product applies a,
// then b.
void matrixMult(float* out, const float* a, const float* b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// Inverse by cofactors: inv holds the transposed cofactors, divided by the determinant at the end.
// Because it is a separate buffer, dst may be m. The matrix must be invertible, as det is used as
// a divisor untested.
void invertMatrix(float* dst, const float* m) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // The first row of m against the first column of inv reuses cofactors already computed. For a
    // diagonal of 2, 4, 5, 1, det is 40 and the first element becomes 20/40 = 0.5.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    for (int i = 0; i < 16; ++i)
        dst[i] = inv[i] / det;
}

void transformVectorBy4x4Matrix(float* out, const float* v, const float* m) {
    // Reading v before writing lets out be the same array. The fourth coordinate is taken as 1 and
    // not divided out, so this suits affine matrices, not projections.
    float x = v[0], y = v[1], z = v[2];
    out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    out[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}
