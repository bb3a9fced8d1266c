// CBoundingBox3D: growing, ray and plane tests, transformed boxes, random points and the
// oriented-box overlap test.
#include "engine/ground/math/bbox.h"

#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"

#include <algorithm>

// Grows, shrinks, transforms and queries an axis-aligned box, and tests two oriented boxes for
// overlap. The methods work straight on min and max; the loops over axes reach a component through
// the two axisOf overloads, one reading and one handing back a reference that writes through. The
// queries do not check that min ≤ max, so they expect a box that already holds something, while
// the add overloads also work from the empty box. boxesIntersect stands apart and leaves its
// inputs unchanged.
static float axisOf(const CVector& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
static float& axisOf(CVector& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void CBoundingBox3D::add(const CVector& p) {
    min = CVector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = CVector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// Adding an empty box changes nothing for ordinary coordinates, because its +1e37 min and -1e37
// max lose each comparison.
void CBoundingBox3D::add(const CBoundingBox3D& b) {
    min = CVector(std::min(min.x, b.min.x), std::min(min.y, b.min.y), std::min(min.z, b.min.z));
    max = CVector(std::max(max.x, b.max.x), std::max(max.y, b.max.y), std::max(max.z, b.max.z));
}

void CBoundingBox3D::add(const CVector& p, float r) {
    min = CVector(std::min(min.x, p.x - r), std::min(min.y, p.y - r), std::min(min.z, p.z - r));
    max = CVector(std::max(max.x, p.x + r), std::max(max.y, p.y + r), std::max(max.z, p.z + r));
}

// Example: i = 5 is binary 101, which gives (max.x, min.y, max.z). Bits above the third are
// ignored.
CVector CBoundingBox3D::corner(int i) const {
    return CVector((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

// Slab method: for each axis where the origin lies outside, find where the segment meets the
// facing side, take the latest of these crossings, then check that the point there lies within the
// other two axes.
float CBoundingBox3D::rayIntersect(const CVector& origin, const CVector& delta, CVector* normal) const {
    const float kMiss = 1e37f;
    float t[3];
    float side[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        float o = axisOf(origin, i), d = axisOf(delta, i);
        float lo = axisOf(min, i), hi = axisOf(max, i);
        // -1 marks an axis whose slab already holds the origin; it loses to any real crossing,
        // which is never negative.
        t[i] = -1.0f;
        side[i] = 0.0f;
        if (o < lo) {
            if (d < lo - o) // cannot reach the face within the segment
                return kMiss;
            // d is at least lo - o here, which is positive, so the division is sound and t lands
            // in (0, 1]. With o = 0, lo = 2, d = 4, t is 0.5.
            t[i] = (lo - o) / d;
            side[i] = -1.0f;
            inside = false;
        } else if (o > hi) {
            if (d > hi - o)
                return kMiss;
            t[i] = (hi - o) / d;
            side[i] = 1.0f;
            inside = false;
        }
    }
    if (inside) {
        if (normal) {
            *normal = -delta;
            normal->normalize();
        }
        return 0.0f;
    }
    // Ties prefer x over y and either over z.
    int axis = 0;
    if (t[1] > t[axis])
        axis = 1;
    if (t[2] > t[axis])
        axis = 2;
    // The segment is within all three slabs only after the last crossing, hence the largest t.
    float hit = t[axis];
    for (int i = 0; i < 3; ++i) {
        // The entry axis is skipped because rounding could put p just off its own face and turn a
        // hit into a miss.
        if (i == axis)
            continue;
        float p = axisOf(origin, i) + hit * axisOf(delta, i);
        if (p < axisOf(min, i) || p > axisOf(max, i))
            return kMiss;
    }
    if (normal) {
        normal->zero();
        axisOf(*normal, axis) = side[axis];
    }
    return hit;
}

float CBoundingBox3D::distanceSqToPoint(const CVector& p) const {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // For a point beyond one side that side's difference is positive and the other negative;
        // between the sides both are ≤ 0 and the clamp gives 0.
        float d = std::max(std::max(axisOf(min, i) - axisOf(p, i), axisOf(p, i) - axisOf(max, i)), 0.0f);
        sum += d * d;
    }
    return sum;
}

float CBoundingBox3D::computeBoundingSphereRadiusFromOrigin() const {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Taking the larger magnitude per axis picks the corner farthest from the origin, even
        // when the box does not contain the origin.
        float r = std::max(std::fabs(axisOf(min, i)), std::fabs(axisOf(max, i)));
        sum += r * r;
    }
    return mathf::sqrt(sum);
}

// The codes of two points can be ANDed: a shared bit means both lie beyond the same side, so the
// segment between them misses the box.
int CBoundingBox3D::codePoint(const CVector& p) const {
    int code = 0;
    if (p.x < min.x)
        code |= 1;
    else if (p.x > max.x)
        code |= 2;
    if (p.y < min.y)
        code |= 4;
    else if (p.y > max.y)
        code |= 8;
    if (p.z < min.z)
        code |= 16;
    else if (p.z > max.z)
        code |= 32;
    return code;
}

void CBoundingBox3D::setToTransformedBox(const CBoundingBox3D& srcIn, const CXForm& x) {
    const CBoundingBox3D src = srcIn; // src may be this box
    // Both corners start at the translation, and each matrix term then adds its smaller product to
    // lo and its larger to hi. This avoids transforming eight corners.
    min = max = x.extractTrans();
    for (int j = 0; j < 3; ++j) {
        float& lo = axisOf(min, j);
        float& hi = axisOf(max, j);
        for (int i = 0; i < 3; ++i) {
            float e = x.X[4 * i + j];
            // A negative element swaps the ends: e = -2 over the range 1 to 3 adds -6 to lo and -2
            // to hi.
            if (e > 0.0f) {
                lo += e * axisOf(src.min, i);
                hi += e * axisOf(src.max, i);
            } else {
                lo += e * axisOf(src.max, i);
                hi += e * axisOf(src.min, i);
            }
        }
    }
}

void CBoundingBox3D::expand(float m) {
    min -= CVector(m, m, m);
    max += CVector(m, m, m);
}

void CBoundingBox3D::shrink(float m, float minSize) {
    min += CVector(m, m, m);
    max -= CVector(m, m, m);
    for (int i = 0; i < 3; ++i) {
        float& lo = axisOf(min, i);
        float& hi = axisOf(max, i);
        // Also catches sides that have crossed. The sum lo + hi is unchanged by the inset, so the
        // centre holds: 0 to 10 with m = 4 and minSize = 4 becomes 4 to 6, then 3 to 7.
        if (hi - lo < minSize) {
            lo = 0.5f * ((lo + hi) - minSize);
            hi = lo + minSize;
        }
    }
}

// Two corners decide it: nearCorner has the smallest n·p of the box and farCorner the largest. n
// need not be unit length as long as d is scaled alike.
int CBoundingBox3D::classifyPlane(const CVector& n, float d) const {
    // Each step in double rounded to single is exactly the single-precision operation.
    CVector nearCorner(n.x >= 0.0f ? min.x : max.x, n.y >= 0.0f ? min.y : max.y, n.z >= 0.0f ? min.z : max.z);
    CVector farCorner(n.x >= 0.0f ? max.x : min.x, n.y >= 0.0f ? max.y : min.y, n.z >= 0.0f ? max.z : min.z);
    if (n * nearCorner >= d)
        return 1;
    if (n * farCorner <= d)
        return -1;
    return 0;
}

CVector CBoundingBox3D::randomPoint() const {
    const float kScale = 1.0f / 2147483648.0f;
    // Separate statements fix the order of the draws; as constructor arguments their order would
    // be unspecified. A draw of 2^30 lands halfway along the axis.
    float z = min.z + ((max.z - min.z) * float(unsigned(inlineRand()))) * kScale;
    float y = min.y + ((max.y - min.y) * float(unsigned(inlineRand()))) * kScale;
    float x = min.x + ((max.x - min.x) * float(unsigned(inlineRand()))) * kScale;
    return CVector(x, y, z);
}

// Separating-axis test of two oriented boxes (fifteen candidate axes, computed in A's frame).
bool boxesIntersect(const CBoundingBox3D& boxA, const CVector& posA, const CMatrix& rotA, const CBoundingBox3D& boxB,
                    const CVector& posB, const CMatrix& rotB) {
    CVector extA = (boxA.max - boxA.min) * 0.5f;
    CVector extB = (boxB.max - boxB.min) * 0.5f;
    const float a[3] = {extA.x, extA.y, extA.z};
    const float b[3] = {extB.x, extB.y, extB.z};
    const CVector axA[3] = {rotA.getBodyXAxisInInertialSpace(), rotA.getBodyYAxisInInertialSpace(),
                            rotA.getBodyZAxisInInertialSpace()};
    const CVector axB[3] = {rotB.getBodyXAxisInInertialSpace(), rotB.getBodyYAxisInInertialSpace(),
                            rotB.getBodyZAxisInInertialSpace()};
    float R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R[i][j] is the cosine between A's axis i and B's axis j, so row i of R gives A's
            // component i of a vector in B's frame.
            R[i][j] = axA[i] * axB[j];
            absR[i][j] = std::fabs(R[i][j]) + 1e-6f; // guards near-parallel edge axes
        }
    CVector cB = boxB.center();
    // The vector from A's box centre to B's, in A's frame. The boxes need not be centred on their
    // positions, so both centres enter.
    CVector tv =
        rotA.xformI2B(posB - posA) +
        CVector(R[0][0] * cB.x + R[0][1] * cB.y + R[0][2] * cB.z, R[1][0] * cB.x + R[1][1] * cB.y + R[1][2] * cB.z,
                R[2][0] * cB.x + R[2][1] * cB.y + R[2][2] * cB.z) -
        boxA.center();
    const float T[3] = {tv.x, tv.y, tv.z};

    for (int i = 0; i < 3; ++i) { // A's axes
        float rb = b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2];
        // The boxes are apart on an axis when the centre distance exceeds the sum of their
        // half-widths projected onto it; one such axis settles the answer.
        if (std::fabs(T[i]) > a[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) { // B's axes
        float ra = a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j];
        float proj = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
        if (std::fabs(proj) > ra + b[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) { // A_i × B_j
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cross product is not normalised; distance and half-widths carry the same scale,
            // so the comparison still holds. For parallel edges all would shrink to about zero,
            // where the added 1e-6 keeps rounding noise from reporting a gap.
            float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            float rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            float proj = T[i2] * R[i1][j] - T[i1] * R[i2][j];
            if (std::fabs(proj) > ra + rb)
                return false;
        }
    }
    return true;
}

void SwapBytes(CBoundingBox3D& b) {
    SwapBytes(b.min);
    SwapBytes(b.max);
}
void SwapBytesBE(CBoundingBox3D& b) {
    SwapBytesBE(b.min);
    SwapBytesBE(b.max);
}
