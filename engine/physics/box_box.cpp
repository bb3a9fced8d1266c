// The box-box contact generator (see box_box.h).
#include "engine/physics/box_box.h"

#include "engine/ground/diagnostics/profile.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"

#include <cmath>
#include <cstring>
#include <limits>

ProfileTag profileTag_p_CollideBoxBox("p_CollideBoxBox");

namespace {

constexpr float kBoxPiF = 3.1415927f;
constexpr float kBoxTwoPiF = 6.2831855f;
constexpr float kEdgeBias = 1.05f;        // an edge axis must beat the best face axis by 5 %
constexpr float kNearlyParallel = 1e-8f;  // squared length of u_i × v_j below which it is skipped
constexpr float kSeparationSlack = 0.01f; // clipped points this far outside still touch
constexpr float kFaceToFace = 0.995f;

// Column i of R: the box's local axis i in world space.
void axisOf(const float* R, int i, float* out) {
    out[0] = R[i];
    out[1] = R[4 + i];
    out[2] = R[8 + i];
}

float dotAxis(const float* R, int i, const float* v) {
    return R[i] * v[0] + R[4 + i] * v[1] + R[8 + i] * v[2];
}

// u_i·v_j for the axes of two rotations.
float dotAxes(const float* Ra, int i, const float* Rb, int j) {
    return Ra[i] * Rb[j] + Ra[4 + i] * Rb[4 + j] + Ra[8 + i] * Rb[8 + j];
}

// The two axes other than k, in increasing order.
void otherAxes(int k, int* a1, int* a2) {
    *a1 = k == 0 ? 1 : 0;
    *a2 = k == 2 ? 1 : 2;
}

// The index of the largest of three magnitudes; ties go to the lower axis only where the
// comparisons below make them.
int largestAxis(const float* a) {
    if (a[1] > a[0]) {
        return a[1] > a[2] ? 1 : 2;
    }
    return a[0] > a[2] ? 0 : 2;
}

struct SBox {
    const float* p;
    const float* R;
    float S[3]; // half sides
};

// Clips box b's face lanr (the one facing -normal2; nrLanr is normal2 in that axis) against
// box a's face codeN (facing +normal2) and writes up to maxc contacts, positions and depths.
int clipFaces(const SBox& a, int codeN, const SBox& b, int lanr, float nrLanr, const float* normal2, int maxc,
              ContactGeom* contacts, int stride) {
    float c[3];
    const float sb = nrLanr < 0.0f ? b.S[lanr] : -b.S[lanr];
    for (int i = 0; i < 3; ++i) {
        c[i] = b.p[i] - a.p[i] + sb * b.R[i * 4 + lanr];
    }
    int code1, code2, a1, a2;
    otherAxes(codeN, &code1, &code2);
    otherAxes(lanr, &a1, &a2);

    // The incident face in the reference face's 2-D coordinates.
    const float c1 = dotAxis(a.R, code1, c);
    const float c2 = dotAxis(a.R, code2, c);
    float m11 = dotAxes(a.R, code1, b.R, a1);
    float m12 = dotAxes(a.R, code1, b.R, a2);
    float m21 = dotAxes(a.R, code2, b.R, a1);
    float m22 = dotAxes(a.R, code2, b.R, a2);
    const float k1 = m11 * b.S[a1];
    const float k2 = m21 * b.S[a1];
    const float k3 = m12 * b.S[a2];
    const float k4 = m22 * b.S[a2];
    const float quad[8] = {c1 - k1 - k3, c2 - k2 - k4, c1 - k1 + k3, c2 - k2 + k4,
                           c1 + k1 + k3, c2 + k2 + k4, c1 + k1 - k3, c2 + k2 - k4};
    const float rect[2] = {a.S[code1], a.S[code2]};
    float ret[16];
    const int n = intersectRectQuad(rect, quad, ret);
    if (n < 1) {
        return 0;
    }

    // Back from 2-D to 3-D on the incident face, keeping the points that reach the
    // reference face.
    const float det1 = 1.0f / (m11 * m22 - m12 * m21);
    m11 *= det1;
    m12 *= det1;
    m21 *= det1;
    m22 *= det1;
    float ua1[3], ua2[3];
    axisOf(b.R, a1, ua1);
    axisOf(b.R, a2, ua2);
    float point[8][3], dep[8];
    int cnum = 0;
    for (int j = 0; j < n; ++j) {
        const float x = ret[j * 2] - c1;
        const float y = ret[j * 2 + 1] - c2;
        const float kk1 = m22 * x - m12 * y;
        const float kk2 = -m21 * x + m11 * y;
        float* pt = point[cnum];
        for (int i = 0; i < 3; ++i) {
            pt[i] = c[i] + kk1 * ua1[i] + kk2 * ua2[i];
        }
        const float d = a.S[codeN] - dot3(normal2, pt);
        if (d >= -kSeparationSlack) {
            dep[cnum] = d < 0.0f ? 0.0f : d;
            ret[cnum * 2] = ret[j * 2];
            ret[cnum * 2 + 1] = ret[j * 2 + 1];
            ++cnum;
        }
    }
    if (cnum < 1) {
        return 0;
    }
    if (maxc > cnum) {
        maxc = cnum;
    }
    if (maxc < 1) {
        maxc = 1;
    }
    auto emit = [&](int out, int from) {
        ContactGeom* con = contactAt(contacts, out, stride);
        for (int i = 0; i < 3; ++i) {
            con->pos[i] = point[from][i] + a.p[i];
        }
        con->depth = dep[from];
    };
    if (cnum <= maxc) {
        for (int j = 0; j < cnum; ++j) {
            emit(j, j);
        }
        return cnum;
    }
    int i1 = 0;
    for (int j = 1; j < cnum; ++j) {
        if (dep[j] > dep[i1]) {
            i1 = j;
        }
    }
    int iret[8];
    cullPoints(cnum, ret, maxc, i1, iret);
    for (int j = 0; j < maxc; ++j) {
        emit(j, iret[j]);
    }
    return maxc;
}

} // namespace

int intersectRectQuad(const float* h, const float* quad, float* ret) {
    // Sutherland-Hodgman against x >= -h0, x <= h0, y >= -h1, y <= h1, in that order, the
    // passes alternating between ret and a scratch buffer.
    float buffer[16];
    const float* q = quad;
    int nq = 4;
    float* r = ret;
    for (int dir = 0; dir < 2; ++dir) {
        for (int sign = -1; sign <= 1; sign += 2) {
            int nr = 0;
            const float lim = h[dir];
            for (int i = 0; i < nq; ++i) {
                const float* cur = q + 2 * i;
                const float* nxt = q + 2 * (i + 1 < nq ? i + 1 : 0);
                const bool curIn = sign * cur[dir] < lim;
                const bool nxtIn = sign * nxt[dir] < lim;
                if (curIn) {
                    r[nr * 2] = cur[0];
                    r[nr * 2 + 1] = cur[1];
                    if (++nr == 8) {
                        break;
                    }
                }
                if (curIn != nxtIn) {
                    const int o = 1 - dir;
                    r[nr * 2 + o] = cur[o] + (nxt[o] - cur[o]) / (nxt[dir] - cur[dir]) * (sign * lim - cur[dir]);
                    r[nr * 2 + dir] = sign * lim;
                    if (++nr == 8) {
                        break;
                    }
                }
            }
            q = r;
            nq = nr;
            r = q == ret ? buffer : ret;
            if (nr == 8) {
                dir = 2; // eight points: the clipping stops with them
                break;
            }
        }
    }
    if (q != ret) {
        std::memcpy(ret, q, nq * 2 * sizeof(float));
    }
    return nq;
}

void cullPoints(int n, const float* p, int m, int i0, int* iret) {
    float cx, cy;
    if (n == 1) {
        cx = p[0];
        cy = p[1];
    } else if (n == 2) {
        cx = 0.5f * (p[0] + p[2]);
        cy = 0.5f * (p[1] + p[3]);
    } else {
        float a = 0.0f;
        cx = 0.0f;
        cy = 0.0f;
        for (int i = 0; i < n; ++i) {
            const int k = i + 1 < n ? i + 1 : 0;
            const float q = p[i * 2] * p[k * 2 + 1] - p[k * 2] * p[i * 2 + 1];
            a += q;
            cx += q * (p[i * 2] + p[k * 2]);
            cy += q * (p[i * 2 + 1] + p[k * 2 + 1]);
        }
        const float s = 1.0f / (3.0f * a);
        cx *= s;
        cy *= s;
        // Points on one line have no area: their mean stands in for the centroid.
        if (!std::isfinite(cx) || !std::isfinite(cy)) {
            cx = cy = 0.0f;
            for (int i = 0; i < n; ++i) {
                cx += p[i * 2];
                cy += p[i * 2 + 1];
            }
            cx /= float(n);
            cy /= float(n);
        }
    }
    float A[8];
    bool avail[8];
    for (int i = 0; i < n; ++i) {
        A[i] = std::atan2(p[i * 2 + 1] - cy, p[i * 2] - cx);
        avail[i] = true;
    }
    avail[i0] = false;
    iret[0] = i0;
    for (int j = 1; j < m; ++j) {
        float target = float(j) * (kBoxTwoPiF / float(m)) + A[i0];
        if (target > kBoxPiF) {
            target -= kBoxTwoPiF;
        }
        float best = 1e9f;
        int pick = -1;
        for (int i = 0; i < n; ++i) {
            if (!avail[i]) {
                continue;
            }
            float diff = std::fabs(A[i] - target);
            if (diff > kBoxPiF) {
                diff = kBoxTwoPiF - diff;
            }
            // The first free point stands even when no difference compares (NaN angles).
            if (pick < 0 || diff < best) {
                best = diff < best ? diff : best;
                pick = i;
            }
        }
        iret[j] = pick;
        avail[pick] = false;
    }
}

int BoxBox(const float* p1, const float* R1, const float* side1, const float* p2, const float* R2, const float* side2,
           float* normal, float* depth, int* code, int maxc, ContactGeom* contacts, int stride) {
    float p[3], pp[3];
    sub3(p2, p1, p);
    multiplyT3(R1, p, pp);
    float A[3], B[3];
    for (int i = 0; i < 3; ++i) {
        A[i] = 0.5f * side1[i];
        B[i] = 0.5f * side2[i];
    }
    float M[3][3], Q[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            M[i][j] = dotAxes(R1, i, R2, j);
            Q[i][j] = std::fabs(M[i][j]);
        }
    }

    float s = -std::numeric_limits<float>::infinity();
    int best = 0;
    bool invert = false;
    float normalC[3] = {0.0f, 0.0f, 0.0f}; // an edge axis, in box 1's frame

    // Face axes of box 1, then of box 2.
    for (int i = 0; i < 3; ++i) {
        const float e = pp[i];
        const float radius = A[i] + B[0] * Q[i][0] + B[1] * Q[i][1] + B[2] * Q[i][2];
        const float s2 = std::fabs(e) - radius;
        if (s2 > 0.0f) {
            return 0;
        }
        if (s2 > s) {
            s = s2;
            best = 1 + i;
            invert = e < 0.0f;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float e = dotAxis(R2, j, p);
        const float radius = A[0] * Q[0][j] + A[1] * Q[1][j] + A[2] * Q[2][j] + B[j];
        const float s2 = std::fabs(e) - radius;
        if (s2 > 0.0f) {
            return 0;
        }
        if (s2 > s) {
            s = s2;
            best = 4 + j;
            invert = e < 0.0f;
        }
    }
    // Edge axes u_i × v_j, in box 1's frame e_i × (column j of M).
    for (int i = 0; i < 3; ++i) {
        int i1, i2;
        otherAxes(i, &i1, &i2);
        for (int j = 0; j < 3; ++j) {
            const float m[3] = {M[0][j], M[1][j], M[2][j]};
            const float ei[3] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
            float L[3];
            cross3(ei, m, L);
            const float sumsq = L[i1] * L[i1] + L[i2] * L[i2];
            if (sumsq <= kNearlyParallel) {
                continue;
            }
            int j1, j2;
            otherAxes(j, &j1, &j2);
            // |v_k·(u_i × v_j)| = |u_i·v_m| with m the axis other than j and k.
            const float radius =
                A[i1] * std::fabs(L[i1]) + A[i2] * std::fabs(L[i2]) + B[j1] * Q[i][j2] + B[j2] * Q[i][j1];
            const float e = dot3(pp, L);
            float s2 = std::fabs(e) - radius;
            if (s2 > 0.0f) {
                return 0;
            }
            const float l = std::sqrt(sumsq);
            if (l > 0.0f) {
                s2 /= l;
                if (s2 * kEdgeBias > s) {
                    s = s2;
                    best = 7 + 3 * i + j;
                    invert = e < 0.0f;
                    for (int k = 0; k < 3; ++k) {
                        normalC[k] = L[k] / l;
                    }
                }
            }
        }
    }
    if (!best) {
        return 0;
    }
    if (best <= 3) {
        axisOf(R1, best - 1, normal);
    } else if (best <= 6) {
        axisOf(R2, best - 4, normal);
    } else {
        multiply3(R1, normalC, normal);
    }
    if (invert) {
        for (int k = 0; k < 3; ++k) {
            normal[k] = -normal[k];
        }
    }
    *depth = -s;
    *code = best;
    if (maxc < 1) {
        maxc = 1;
    }

    const SBox box1 = {p1, R1, {A[0], A[1], A[2]}};
    const SBox box2 = {p2, R2, {B[0], B[1], B[2]}};
    if (best <= 6) {
        const bool ref1 = best <= 3;
        const SBox& ra = ref1 ? box1 : box2;
        const SBox& ib = ref1 ? box2 : box1;
        const float sign = ref1 ? 1.0f : -1.0f;
        const float normal2[3] = {sign * normal[0], sign * normal[1], sign * normal[2]};
        float nr[3], anr[3];
        multiplyT3(ib.R, normal2, nr);
        for (int k = 0; k < 3; ++k) {
            anr[k] = std::fabs(nr[k]);
        }
        const int lanr = largestAxis(anr);
        return clipFaces(ra, best - (ref1 ? 1 : 4), ib, lanr, nr[lanr], normal2, maxc, contacts, stride);
    }

    float nr1[3], nr2[3], anr1[3], anr2[3];
    multiplyT3(R1, normal, nr1);
    multiplyT3(R2, normal, nr2);
    for (int k = 0; k < 3; ++k) {
        anr1[k] = std::fabs(nr1[k]);
        anr2[k] = std::fabs(nr2[k]);
    }
    const int lanr1 = largestAxis(anr1);
    const int lanr2 = largestAxis(anr2);
    if (anr1[lanr1] > kFaceToFace && anr2[lanr2] > kFaceToFace && Q[lanr1][lanr2] > kFaceToFace) {
        // An edge axis won by a hair while the boxes lie face to face: clip the faces instead.
        // Measured along the edge normal the clipped points may all seem to float free of the
        // reference face while the edges still cut into each other; the edge point below then
        // stands, so that overlapping boxes never go without a contact.
        const int n = clipFaces(box1, lanr1, box2, lanr2, nr2[lanr2], normal, maxc, contacts, stride);
        if (n > 0) {
            return n;
        }
    }

    // One point between the two edges: the box-1 corner farthest along the normal and the
    // box-2 corner farthest against it, slid along their edges to the closest approach.
    float pa[3], pb[3], ua[3], ub[3];
    for (int i = 0; i < 3; ++i) {
        pa[i] = p1[i];
        pb[i] = p2[i];
    }
    for (int k = 0; k < 3; ++k) {
        const float sa = dotAxis(R1, k, normal) > 0.0f ? A[k] : -A[k];
        const float sb = dotAxis(R2, k, normal) > 0.0f ? -B[k] : B[k];
        for (int i = 0; i < 3; ++i) {
            pa[i] += sa * R1[i * 4 + k];
            pb[i] += sb * R2[i * 4 + k];
        }
    }
    axisOf(R1, (best - 7) / 3, ua);
    axisOf(R2, (best - 7) % 3, ub);
    float alpha, beta;
    LineClosestApproach(pa, ua, pb, ub, &alpha, &beta);
    ContactGeom* con = contacts;
    for (int i = 0; i < 3; ++i) {
        pa[i] += alpha * ua[i];
        pb[i] += beta * ub[i];
        con->pos[i] = 0.5f * (pa[i] + pb[i]);
    }
    con->depth = *depth;
    return 1;
}

int CollideBoxBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideBoxBox);
    float normal[3], depth;
    int code;
    const int n = BoxBox(o1->mPos, o1->mR, static_cast<dxBox*>(o1)->mSide, o2->mPos, o2->mR,
                         static_cast<dxBox*>(o2)->mSide, normal, &depth, &code, flags & 0xffff, contacts, stride);
    // The table's convention: normals point from the second box toward the first.
    for (int i = 0; i < n; ++i) {
        ContactGeom* c = contactAt(contacts, i, stride);
        c->normal[0] = -normal[0];
        c->normal[1] = -normal[1];
        c->normal[2] = -normal[2];
    }
    return n;
}
