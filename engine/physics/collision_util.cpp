// Closest-point routines (see collision_util.h).
#include "engine/physics/collision_util.h"

#include "engine/physics/float3.h"
#include "engine/physics/geom.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

void madd(const float* a, float k, const float* v, float* out) {
    out[0] = a[0] + k * v[0];
    out[1] = a[1] + k * v[1];
    out[2] = a[2] + k * v[2];
}

void copy3(const float* a, float* out) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// An exact touch counts as a contact of depth 0. When 0 is returned, c is left unwritten.
int CollideSpheres(const float* c1, float r1, const float* c2, float r2, ContactGeom* c) {
    float d[3];
    sub3(c1, c2, d);
    const float dist = std::sqrt(dot3(d, d));
    if (dist > r1 + r2) {
        return 0;
    }
    // Coincident centres give no direction to normalise, so +x serves as the normal and the depth
    // is the whole r1 + r2.
    if (dist <= 0.0f) {
        copy3(c1, c->pos);
        c->normal[0] = 1.0f;
        c->normal[1] = 0.0f;
        c->normal[2] = 0.0f;
        c->depth = r1 + r2;
        return 1;
    }
    const float inv = 1.0f / dist;
    for (int i = 0; i < 3; ++i) {
        c->normal[i] = d[i] * inv;
    }
    // Places the contact midway between the two surfaces on the line of centres. With r1 = 2, r2 =
    // 1 and dist = 2.5, k is -1.75, halfway between the surfaces at 2 and 1.5 from c1.
    const float k = 0.5f * (r2 - r1 - dist);
    madd(c1, k, c->normal, c->pos);
    c->depth = r1 + r2 - dist;
    return 1;
}

// ua and ub must be unit vectors, or den is not sin² of the angle between them. The results are
// signed distances from pa and pb: the x axis from the origin against a line along y through (3,
// 5, 1) gives alpha = 3, beta = -5.
void LineClosestApproach(const float* pa, const float* ua, const float* pb, const float* ub, float* alpha,
                         float* beta) {
    float p[3];
    sub3(pb, pa, p);
    const float k = dot3(ua, ub);
    const float q1 = dot3(ua, p);
    const float q2 = -dot3(ub, p);
    const float den = 1.0f - k * k;
    // Lines within about 0.57 degrees of parallel get the start points, as the quotients below
    // would blow up.
    if (den <= 0.0001f) {
        *alpha = 0.0f;
        *beta = 0.0f;
        return;
    }
    *alpha = (q1 + k * q2) / den;
    *beta = (k * q1 + q2) / den;
}

// Tries the four endpoint pairs, then each endpoint against the other segment's inside, then both
// insides. The first test to pass wins, and the later ones rely on the earlier ones having failed.
void ClosestLineSegmentPoints(const float* a1, const float* a2, const float* b1, const float* b2, float* cpa,
                              float* cpb) {
    float A[3], B[3], a1b1[3], a1b2[3], a2b1[3], a2b2[3], n[3];
    sub3(a2, a1, A);
    sub3(b2, b1, B);
    sub3(b1, a1, a1b1);
    sub3(b2, a1, a1b2);
    sub3(b1, a2, a2b1);
    sub3(b2, a2, a2b2);
    const float da1 = dot3(A, a1b1), db1 = dot3(B, a1b1);
    // a1 and b1 are closest if stepping along either segment from there cannot shorten the gap.
    // The next three tests flip the signs for the far ends.
    if (da1 <= 0.0f && db1 >= 0.0f) {
        copy3(a1, cpa);
        copy3(b1, cpb);
        return;
    }
    const float da2 = dot3(A, a1b2), db2 = dot3(B, a1b2);
    if (da2 <= 0.0f && db2 <= 0.0f) {
        copy3(a1, cpa);
        copy3(b2, cpb);
        return;
    }
    const float da3 = dot3(A, a2b1), db3 = dot3(B, a2b1);
    if (da3 >= 0.0f && db3 >= 0.0f) {
        copy3(a2, cpa);
        copy3(b1, cpb);
        return;
    }
    const float da4 = dot3(A, a2b2), db4 = dot3(B, a2b2);
    if (da4 >= 0.0f && db4 <= 0.0f) {
        copy3(a2, cpa);
        copy3(b2, cpb);
        return;
    }
    const float la = dot3(A, A), lb = dot3(B, B);
    // b1 projects between a1 and a2, and n runs from that projection to b1. If B does not lean
    // back against n, leaving b1 gains nothing. For A from (0,0,0) to (4,0,0) and B from (1,2,0)
    // to (1,5,0), k = 4/16 and cpa is (1,0,0).
    if (da1 >= 0.0f && da3 <= 0.0f) {
        const float k = da1 / la;
        madd(a1b1, -k, A, n);
        if (dot3(B, n) >= 0.0f) {
            madd(a1, k, A, cpa);
            copy3(b1, cpb);
            return;
        }
    }
    if (da2 >= 0.0f && da4 <= 0.0f) {
        const float k = da2 / la;
        madd(a1b2, -k, A, n);
        if (dot3(B, n) <= 0.0f) {
            madd(a1, k, A, cpa);
            copy3(b2, cpb);
            return;
        }
    }
    // Roles swapped: a1 is projected onto B. The a1b1 difference points the other way, hence the
    // minus signs in k and m.
    if (db1 <= 0.0f && db2 >= 0.0f) {
        const float k = -db1 / lb;
        const float m[3] = {-a1b1[0], -a1b1[1], -a1b1[2]};
        madd(m, -k, B, n);
        if (dot3(A, n) >= 0.0f) {
            copy3(a1, cpa);
            madd(b1, k, B, cpb);
            return;
        }
    }
    if (db3 <= 0.0f && db4 >= 0.0f) {
        const float k = -db3 / lb;
        const float m[3] = {-a2b1[0], -a2b1[1], -a2b1[2]};
        madd(m, -k, B, n);
        if (dot3(A, n) <= 0.0f) {
            copy3(a2, cpa);
            madd(b1, k, B, cpb);
            return;
        }
    }
    const float k = dot3(A, B);
    const float det = la * lb - k * k;
    // Parallel directions leave no unique pair and no determinant to divide by, so the start
    // points are returned.
    if (det <= 0.0f) {
        copy3(a1, cpa);
        copy3(b1, cpb);
        return;
    }
    const float alpha = (lb * da1 - k * db1) / det;
    const float beta = (k * da1 - la * db1) / det;
    madd(a1, alpha, A, cpa);
    madd(b1, beta, B, cpb);
}

// Walks t from 0 to 1 along p1p2. Half the derivative of the squared distance to the box is
// piecewise linear and never falls, bending only at face planes, so its first zero is the nearest
// point. A segment starting inside yields p1 for both results, not a point on the surface.
void ClosestLineBoxPoints(const float* p1, const float* p2, const float* c, const float* R, const float* side,
                          float* lret, float* bret) {
    float d[3], s[3], v[3], sign[3], h[3], v2[3], tanchor[3];
    int region[3];
    sub3(p1, c, d);
    for (int i = 0; i < 3; ++i) {
        // The box axes are the columns of R, so this multiplies by the transpose to reach box
        // coordinates.
        s[i] = R[i] * d[0] + R[4 + i] * d[1] + R[8 + i] * d[2];
    }
    sub3(p2, p1, d);
    for (int i = 0; i < 3; ++i) {
        v[i] = R[i] * d[0] + R[4 + i] * d[1] + R[8 + i] * d[2];
    }
    for (int i = 0; i < 3; ++i) {
        // Mirrors the axis so that the line always runs from the low face to the high one; sign
        // undoes this at the end.
        if (v[i] < 0.0f) {
            s[i] = -s[i];
            v[i] = -v[i];
            sign[i] = -1.0f;
        } else {
            sign[i] = 1.0f;
        }
        v2[i] = v[i] * v[i];
        h[i] = 0.5f * side[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (v[i] > 0.0f) {
            // region is -1, 0 or 1 for below, between or above the two faces. Outside, tanchor is
            // the t from which the slope is measured; between them, it is the next crossing.
            if (s[i] < -h[i]) {
                region[i] = -1;
                tanchor[i] = (-h[i] - s[i]) / v[i];
            } else {
                region[i] = s[i] > h[i] ? 1 : 0;
                tanchor[i] = (h[i] - s[i]) / v[i];
            }
        } else {
            // No crossing can occur here: 2 lies beyond the walk and v2 is 0. The final clamp
            // still accounts for the offset.
            region[i] = 0;
            tanchor[i] = 2.0f;
        }
    }
    float t = 0.0f;
    float dd2dt = 0.0f;
    for (int i = 0; i < 3; ++i) {
        dd2dt -= (region[i] ? v2[i] : 0.0f) * tanchor[i];
    }
    if (dd2dt < 0.0f) {
        do {
            float next = 1.0f;
            for (int i = 0; i < 3; ++i) {
                if (tanchor[i] > t && tanchor[i] < 1.0f && tanchor[i] < next) {
                    next = tanchor[i];
                }
            }
            float nextSlope = 0.0f;
            for (int i = 0; i < 3; ++i) {
                nextSlope += (region[i] ? v2[i] : 0.0f) * (next - tanchor[i]);
            }
            // The slope is linear up to next, so interpolation finds its zero. On one axis with s
            // = -3, v = 4, h = 1, it goes from -8 at t = 0 to 0 at 0.5, so m = 16 and t = 0.5, on
            // the face at -1.
            if (nextSlope >= 0.0f) {
                const float m = (nextSlope - dd2dt) / (next - t);
                t -= dd2dt / m;
                goto done;
            }
            for (int i = 0; i < 3; ++i) {
                // Axes crossing at the same t must advance together, as the search only looks past
                // t. An axis going from below to between now aims at the far face.
                if (tanchor[i] == next) {
                    tanchor[i] = (h[i] - s[i]) / v[i];
                    region[i]++;
                }
            }
            t = next;
            dd2dt = nextSlope;
        } while (t < 1.0f);
        t = 1.0f;
    }
done:
    madd(p1, t, d, lret);
    float b[3];
    for (int i = 0; i < 3; ++i) {
        float x = sign[i] * (s[i] + t * v[i]);
        b[i] = x < -h[i] ? -h[i] : (x > h[i] ? h[i] : x);
    }
    for (int i = 0; i < 3; ++i) {
        bret[i] = c[i] + R[i * 4] * b[0] + R[i * 4 + 1] * b[1] + R[i * 4 + 2] * b[2];
    }
}

// Solves a·t² + 2b·t + k = 0, smaller root in t[0]. d may have any length except zero, and t is in
// units of d.
int ClipLineCircle(const float* p, const float* d, const float* c, float r, float* t) {
    float m[3];
    sub3(p, c, m);
    const float a = dot3(d, d);
    const float b = dot3(m, d);
    const float k = dot3(m, m) - r * r;
    const float disc = b * b - a * k;
    if (disc > 0.0f) {
        const float s = std::sqrt(disc);
        if (std::fabs(a) >= std::fabs(k)) {
            t[0] = (-b - s) / a;
            t[1] = (-b + s) / a;
        } else if (b >= 0.0f) {
            // The stable forms avoid cancelling -b against s.
            t[1] = -k / (b + s);
            t[0] = k / (a * t[1]);
        } else {
            // With a = 1, b = -3, k = 8, s is 1, so t[0] = -8 / -4 = 2 and t[1] = 8 / 2 = 4.
            t[0] = -k / (b - s);
            t[1] = k / (a * t[0]);
        }
        return 2;
    }
    if (disc == 0.0f) {
        t[0] = -b / a;
        return 1;
    }
    return 0;
}

float ClosestSegSeg(const float* p0, const float* p1, const float* q0, const float* q1, float* sOut, float* tOut) {
    float d0[3], d1[3], r[3];
    sub3(p1, p0, d0);
    sub3(q1, q0, d1);
    sub3(p0, q0, r);
    const float a = dot3(d0, d0);
    const float b = -dot3(d0, d1);
    const float c = dot3(d1, d1);
    const float e = dot3(r, d0);
    const float f = -dot3(r, d1);
    const float det = std::fabs(a * c - b * b);
    float s, t;
    if (det >= FLT_EPSILON) {
        // Minimise Q(s, t) = a s² + 2b s t + c t² + 2e s + 2f t over the unit square.
        s = (b * f - c * e) / det;
        t = (b * e - a * f) / det;
        if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) {
            // The minimum lies on the boundary: the best of the four clamped edges.
            float best = FLT_MAX;
            float bs = 0.0f, bt = 0.0f;
            auto consider = [&](float cs, float ct) {
                // The constant r·r is left out, as it does not affect which candidate is smallest.
                const float q = a * cs * cs + 2.0f * b * cs * ct + c * ct * ct + 2.0f * e * cs + 2.0f * f * ct;
                if (q < best) {
                    best = q;
                    bs = cs;
                    bt = ct;
                }
            };
            for (float edge : {0.0f, 1.0f}) {
                // With one parameter fixed at an edge, Q is a parabola in the other, so clamping
                // its vertex gives that edge's minimum.
                consider(edge, c > 0.0f ? clamp01(-(b * edge + f) / c) : 0.0f);
                consider(a > 0.0f ? clamp01(-(b * edge + e) / a) : 0.0f, edge);
            }
            s = bs;
            t = bt;
        }
    } else if (b <= 0.0f) {
        // Parallel, same direction. On one line, p from 3 to 5 and q from 0 to 4 give b = -8, e =
        // 6, hence s = 0 and t = 0.75.
        if (-e >= a) {
            s = 1.0f;
            t = 0.0f;
        } else if (e <= 0.0f) {
            s = -e / a;
            t = 0.0f;
        } else {
            s = 0.0f;
            t = e >= -b ? 1.0f : -e / b;
        }
    } else {
        // Opposite directions: with p0 level with or past q0 along d0, the segments run apart and
        // the start points are nearest.
        if (e >= 0.0f) {
            s = t = 0.0f;
        } else if (-e <= a) {
            s = -e / a;
            t = 0.0f;
        } else {
            s = 1.0f;
            const float g = -(a + e);
            t = g >= b ? 1.0f : g / b;
        }
    }
    if (sOut) {
        *sOut = s;
    }
    if (tOut) {
        *tOut = t;
    }
    float pp[3], qq[3], diff[3];
    madd(p0, s, d0, pp);
    madd(q0, t, d1, qq);
    sub3(pp, qq, diff);
    return std::fabs(dot3(diff, diff));
}
