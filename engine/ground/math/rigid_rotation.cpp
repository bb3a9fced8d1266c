// Rigid-body rotation primitives: normalisation, 3×4 rotation matrices, quaternion products and
// conversions, and the quaternion derivative of an angular velocity.
#include "engine/ground/math/rigid_rotation.h"

#include "engine/ground/math/scalar_helpers.h"

#include <cmath>

// The components are divided by the largest magnitude, so that component becomes ±1 and the others
// lie in [-1, 1]. For (3, 0, -4), pick is 2 and m is 4, so b1 = 0.75, b2 = 0 and l =
// 1/sqrt(1.5625) = 0.8, which gives (0.6, 0, -0.8).
void Normalize3(float* a) {
    float a0 = a[0], a1 = a[1], a2 = a[2];
    float aa0 = std::fabs(a0), aa1 = std::fabs(a1), aa2 = std::fabs(a2);
    int pick;
    if (aa1 > aa0)
        pick = aa2 > aa1 ? 2 : 1;
    else
        pick = aa2 > aa0 ? 2 : 0;
    // Index 1 or 2 is picked only when its magnitude is strictly greater than another, hence above
    // zero. A zero vector therefore ends up with pick 0, and testing that one case is enough to
    // avoid dividing by zero below.
    if (pick == 0 && aa0 <= 0.0f) {
        a[0] = 1.0f;
        a[1] = 0.0f;
        a[2] = 0.0f;
        return;
    }
    // Dividing by the largest component keeps the squares from overflowing or underflowing.
    int o1 = pick == 0 ? 1 : 0;
    int o2 = pick == 2 ? 1 : 2;
    float m = std::fabs(a[pick]);
    float b1 = a[o1] / m, b2 = a[o2] / m;
    float l = 1.0f / mathf::sqrt(1.0f + (b1 * b1 + b2 * b2));
    a[o1] = b1 * l;
    a[o2] = b2 * l;
    // After the division this component has magnitude 1, so its normalised magnitude is l itself.
    // a[pick] has not been written yet and still supplies the sign of the input.
    a[pick] = std::copysign(l, a[pick]);
}

// The squares are summed directly, without the prior scaling Normalize3 does. (0, 0, 0, 2) gives l
// = 4 and k = 0.5, hence (0, 0, 0, 1).
void Normalize4(float* a) {
    float l = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
    if (l > 0.0f) {
        float k = 1.0f / mathf::sqrt(l);
        a[0] *= k;
        a[1] *= k;
        a[2] *= k;
        a[3] *= k;
    } else {
        // This is the identity quaternion, which dQtoR turns into the identity rotation.
        a[0] = 1.0f;
        a[1] = a[2] = a[3] = 0.0f;
    }
}

void dRSetIdentity(float* R) {
    for (int i = 0; i < 12; ++i)
        R[i] = 0.0f;
    R[0] = R[5] = R[10] = 1.0f;
}

// Gram-Schmidt on a and b, then a cross product for the third column. With a = (2, 0, 0) and b =
// (1, 1, 0), a becomes (1, 0, 0), k is 1, b becomes (0, 1, 0) and column 2 is (0, 0, 1).
void dRFrom2Axes(float* R, float ax, float ay, float az, float bx, float by, float bz) {
    // The axes are by-value parameters changed in place, so a second pass starts from the results
    // of the first and removes the rounding error left in them. It runs only when the check at the
    // end of the first pass fails.
    for (int pass = 0; pass < 2; ++pass) {
        float l = mathf::sqrt(ax * ax + ay * ay + az * az);
        if (l <= 0.0f)
            return;
        l = 1.0f / l;
        ax *= l;
        ay *= l;
        az *= l;
        // k is the length of b along a, which holds only because a was made unit length just
        // above.
        float k = ax * bx + ay * by + az * bz;
        bx -= k * ax;
        by -= k * ay;
        bz -= k * az;
        l = mathf::sqrt(bx * bx + by * by + bz * bz);
        // A b parallel to a leaves nothing here: a = (1, 0, 0) and b = (3, 0, 0) give k = 3 and a
        // zero remainder, which has no direction to normalise.
        if (l <= 0.0f)
            return;
        l = 1.0f / l;
        bx *= l;
        by *= l;
        bz *= l;
        R[0] = ax;
        R[4] = ay;
        R[8] = az;
        R[1] = bx;
        R[5] = by;
        R[9] = bz;
        R[2] = -by * az + ay * bz;
        R[6] = -bz * ax + az * bx;
        R[10] = -bx * ay + ax * by;
        R[3] = R[7] = R[11] = 0.0f;
        // Validation: column 2 must be a unit a × b (twenty single-precision epsilons).
        float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        // Column 2 is the same cross product, so dot is its squared length and equals 1 only if a
        // and b came out unit and perpendicular. A NaN fails the comparison as well and ends in
        // the identity below.
        float dot = cx * R[2] + cy * R[6] + cz * R[10];
        if (std::fabs(dot - 1.0f) < 2.384185791015625e-06f && R[3] == 0.0f && R[7] == 0.0f && R[11] == 0.0f)
            return;
    }
    // Reached when both passes fail the check; the columns already written are replaced by a valid
    // rotation.
    dRSetIdentity(R);
}

// The four results are held in locals until all are computed, which is what lets qa be one of the
// inputs. For rotations of column vectors the product applies qc first, then qb.
void dQMultiply0(float* qa, const float* qb, const float* qc) {
    float r0 = qb[0] * qc[0] - qb[1] * qc[1] - qb[2] * qc[2] - qb[3] * qc[3];
    float r1 = qb[0] * qc[1] + qb[1] * qc[0] + qb[2] * qc[3] - qb[3] * qc[2];
    float r2 = qb[0] * qc[2] + qb[2] * qc[0] + qb[3] * qc[1] - qb[1] * qc[3];
    float r3 = qb[0] * qc[3] + qb[3] * qc[0] + qb[1] * qc[2] - qb[2] * qc[1];
    qa[0] = r0, qa[1] = r1, qa[2] = r2, qa[3] = r3;
}

// For unit quaternions the conjugate is the inverse, so the result r satisfies qb ⊗ r = qc: the
// rotation from qb to qc, expressed in qb's frame. Equal inputs give (1, 0, 0, 0).
void dQMultiply1(float* qa, const float* qb, const float* qc) {
    float r0 = qb[0] * qc[0] + qb[1] * qc[1] + qb[2] * qc[2] + qb[3] * qc[3];
    float r1 = qb[0] * qc[1] - qb[1] * qc[0] - qb[2] * qc[3] + qb[3] * qc[2];
    float r2 = qb[0] * qc[2] - qb[2] * qc[0] - qb[3] * qc[1] + qb[1] * qc[3];
    float r3 = qb[0] * qc[3] - qb[3] * qc[0] - qb[1] * qc[2] + qb[2] * qc[1];
    qa[0] = r0, qa[1] = r1, qa[2] = r2, qa[3] = r3;
}

// For unit inputs the result r satisfies r ⊗ qc = qb, so it is the rotation from qc to qb in the
// outer frame, where dQMultiply1 works in the local one.
void dQMultiply2(float* qa, const float* qb, const float* qc) {
    float r0 = qb[0] * qc[0] + qb[1] * qc[1] + qb[2] * qc[2] + qb[3] * qc[3];
    float r1 = -qb[0] * qc[1] + qb[1] * qc[0] - qb[2] * qc[3] + qb[3] * qc[2];
    float r2 = -qb[0] * qc[2] + qb[2] * qc[0] - qb[3] * qc[1] + qb[1] * qc[3];
    float r3 = -qb[0] * qc[3] + qb[3] * qc[0] - qb[1] * qc[2] + qb[2] * qc[1];
    qa[0] = r0, qa[1] = r1, qa[2] = r2, qa[3] = r3;
}

// Equal to conj(qc ⊗ qb), so for unit inputs it undoes the rotation that applies qb first and qc
// second.
void dQMultiply3(float* qa, const float* qb, const float* qc) {
    float r0 = qb[0] * qc[0] - qb[1] * qc[1] - qb[2] * qc[2] - qb[3] * qc[3];
    float r1 = -qb[0] * qc[1] - qb[1] * qc[0] + qb[2] * qc[3] - qb[3] * qc[2];
    float r2 = -qb[0] * qc[2] - qb[2] * qc[0] + qb[3] * qc[1] - qb[1] * qc[3];
    float r3 = -qb[0] * qc[3] - qb[3] * qc[0] + qb[1] * qc[2] - qb[2] * qc[1];
    qa[0] = r0, qa[1] = r1, qa[2] = r2, qa[3] = r3;
}

// Every term is a product of two components, so q and -q give the same matrix. A quarter turn
// about z, q = (0.7071, 0, 0, 0.7071), gives qq3 = 1, R[0] = R[5] = 0, R[4] = 1 and R[1] = -1: x
// turns to y.
void dQtoR(const float* q, float* R) {
    float qq1 = 2.0f * q[1] * q[1];
    float qq2 = 2.0f * q[2] * q[2];
    float qq3 = 2.0f * q[3] * q[3];
    R[0] = 1.0f - qq2 - qq3;
    R[1] = 2.0f * (q[1] * q[2] - q[0] * q[3]);
    R[2] = 2.0f * (q[1] * q[3] + q[0] * q[2]);
    R[4] = 2.0f * (q[1] * q[2] + q[0] * q[3]);
    R[5] = 1.0f - qq1 - qq3;
    R[6] = 2.0f * (q[2] * q[3] - q[0] * q[1]);
    R[8] = 2.0f * (q[1] * q[3] - q[0] * q[2]);
    R[9] = 2.0f * (q[2] * q[3] + q[0] * q[1]);
    R[10] = 1.0f - qq1 - qq2;
}

// Takes the root of whichever component is sure not to be small, then gets the other three by
// dividing by it. For a rotation matrix the trace is 4w² - 1, so tr ≥ 0 means |w| ≥ 0.5 and h =
// 2|w| ≥ 1.
void dRtoQ(const float* R, float* q) {
    auto at = [R](int i, int j) { return R[4 * i + j]; };
    float tr = at(0, 0) + at(1, 1) + at(2, 2);
    if (tr >= 0.0f) {
        float h = mathf::sqrt(tr + 1.0f);
        q[0] = 0.5f * h;
        // h now becomes 1/(4w), because each difference of mirrored elements equals 4w times one
        // vector component.
        h = 0.5f / h;
        q[1] = (at(2, 1) - at(1, 2)) * h;
        q[2] = (at(0, 2) - at(2, 0)) * h;
        q[3] = (at(1, 0) - at(0, 1)) * h;
        return;
    }
    int which;
    // With a negative trace, w² is below 1/4 and the vector part holds the rest. The largest
    // diagonal element marks its largest component, whose square is then above 1/4. A half turn
    // about z, diag(-1, -1, 1), picks 2, gets h = 2 and yields (0, 0, 0, 1).
    if (at(1, 1) > at(0, 0))
        which = at(2, 2) > at(1, 1) ? 2 : 1;
    else
        which = at(2, 2) > at(0, 0) ? 2 : 0;
    // In these three branches sums of mirrored elements give the other vector components, and the
    // difference gives w, which may come out negative.
    if (which == 0) {
        float h = mathf::sqrt(at(0, 0) - (at(1, 1) + at(2, 2)) + 1.0f);
        q[1] = 0.5f * h;
        h = 0.5f / h;
        q[2] = (at(0, 1) + at(1, 0)) * h;
        q[3] = (at(2, 0) + at(0, 2)) * h;
        q[0] = (at(2, 1) - at(1, 2)) * h;
    } else if (which == 1) {
        float h = mathf::sqrt(at(1, 1) - (at(2, 2) + at(0, 0)) + 1.0f);
        q[2] = 0.5f * h;
        h = 0.5f / h;
        q[3] = (at(1, 2) + at(2, 1)) * h;
        q[1] = (at(0, 1) + at(1, 0)) * h;
        q[0] = (at(0, 2) - at(2, 0)) * h;
    } else {
        float h = mathf::sqrt(at(2, 2) - (at(0, 0) + at(1, 1)) + 1.0f);
        q[3] = 0.5f * h;
        h = 0.5f / h;
        q[1] = (at(2, 0) + at(0, 2)) * h;
        q[2] = (at(1, 2) + at(2, 1)) * h;
        q[0] = (at(1, 0) - at(0, 1)) * h;
    }
}

// At q = (1, 0, 0, 0) and w = (0, 0, 2) the result is (0, 0, 0, 1), half of w in the vector part.
// For any q, dq is perpendicular to q, so adding a finite multiple of it lengthens q slightly. The
// locals allow dq to be q.
void dWtoDQ(const float* w, const float* q, float* dq) {
    float d0 = 0.5f * (-w[0] * q[1] - w[1] * q[2] - w[2] * q[3]);
    float d1 = 0.5f * (w[0] * q[0] + w[1] * q[3] - w[2] * q[2]);
    float d2 = 0.5f * (-w[0] * q[3] + w[1] * q[0] + w[2] * q[1]);
    float d3 = 0.5f * (w[0] * q[2] - w[1] * q[1] + w[2] * q[0]);
    dq[0] = d0, dq[1] = d1, dq[2] = d2, dq[3] = d3;
}
