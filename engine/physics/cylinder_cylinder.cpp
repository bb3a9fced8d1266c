// The cylinder-cylinder contact generator: a search for the separating direction of least
// penetration (both axes, the common radial direction, the closest axis points, a cap rim
// against the other's side and rim against rim), then cap against cap, side against side,
// side against cap, or the single deepest point.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/closest_point.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"
#include "engine/physics/primitive_cylinder.h"

#include <cfloat>
#include <cmath>

using namespace cylinder_util;

ProfileTag profileTag_p_CollideCylCyl("p_CollideCylCyl");

namespace {

// The fullest case is cap against cap, which can offer one tilted rim point plus four points of
// the overlap, five in total.
constexpr int kCylCylMaxContacts = 5;

struct SLocalContact_CylCyl {
    // p points straight into the geom's position, so the geom must outlive this struct. The axis a
    // is column 1 of the rotation, c0 and c2 are the radial columns, and h is half the length.
    // calc_properties fills cap and offset, while ellipse holds whatever the last projection onto
    // the other cylinder's radial plane wrote.
    struct SCylinder {
        const float* p;
        float a[3], c0[3], c2[3];
        float h, r;
        float cap[3];
        float offset[3]; // the other's position minus this one's
        SEllipse ellipse;
    };
    SCylinder cyl[2];
    // Cap centres facing the other cylinder, and the offsets between them.
    void calc_properties();
    // The target's facing cap into the source's radial plane (0 cylinder 1, 1 cylinder 2).
    void project_Cap(int source, int target);
};
using SCyl = SLocalContact_CylCyl::SCylinder;

void cylCylMadd(const float* a, float s, const float* b, float* out) {
    for (int k = 0; k < 3; ++k) {
        out[k] = a[k] + s * b[k];
    }
}

float len3(const float* a) {
    return std::sqrt(dot3(a, a));
}

// The part of v across the unit axis a.
void across(const float* v, const float* a, float* out) {
    cylCylMadd(v, -dot3(v, a), a, out);
}

// Distance of X from the axis of c.
float axisDistance(const SCyl& c, const float* X) {
    // The distance is to the infinite axis line: the caps play no part, so callers clip along the
    // axis themselves.
    float d[3], q[3];
    sub3(X, c.p, d);
    across(d, c.a, q);
    return len3(q);
}

// j's facing cap projected along i's axis into i's radial plane.
void projectCapOnto(const SCyl& i, SCyl& j) {
    float pa[3], m1[3], t[3], m2[3];
    // m1 is perpendicular to both axes, so the cap's radius shows at full length along it. Across
    // it, the radius shrinks by the cosine of the angle between the axes, which is l. With axes 60
    // degrees apart and r = 2, the ellipse has a = 2 and b = 1.
    across(j.a, i.a, pa);
    cross3(pa, i.a, m1);
    Normalize3(m1);
    cross3(j.a, m1, t);
    across(t, i.a, m2);
    const float l = len3(m2);
    // With perpendicular axes the cap is seen edge on: l is 0, m2 stays unnormalised and the
    // ellipse collapses to a segment with b = 0.
    if (l > 0.0f) {
        for (float& x : m2) {
            x /= l;
        }
    }
    // The centre is the cap's world position resolved along i's radial columns, not an offset from
    // i's own position.
    j.ellipse.centre[0] = dot3(j.cap, i.c0);
    j.ellipse.centre[1] = dot3(j.cap, i.c2);
    j.ellipse.u[0] = dot3(m1, i.c0);
    j.ellipse.u[1] = dot3(m1, i.c2);
    j.ellipse.v[0] = dot3(m2, i.c0);
    j.ellipse.v[1] = dot3(m2, i.c2);
    j.ellipse.a = j.r;
    j.ellipse.b = j.r * l;
}

// Collects the contacts of one collision. n must be set before the first add, because add writes
// it into each contact.
struct SOut {
    ContactGeom* contacts;
    int stride;
    int count = 0;
    float n[3]; // contact normal: from cylinder 2 toward cylinder 1
    void add(const float* pos, float depth) {
        // Once the limit is reached further points are dropped silently, so generators should
        // offer their most important point first.
        if (count < kCylCylMaxContacts) {
            write(contactAt(contacts, count++, stride), pos, n, depth, false);
        }
    }
};

// m: from A toward B.
void towardB(const float* n, bool aIsFirst, float* m) {
    // n points from cylinder 1 toward cylinder 2, so it is flipped when the second cylinder plays
    // the part of A.
    const float s = aIsFirst ? 1.0f : -1.0f;
    for (int k = 0; k < 3; ++k) {
        m[k] = s * n[k];
    }
}

// B's rim point in the direction opposite m's radial part (zero offset when m lies along B's axis).
void rimToward(const SCyl& B, const float* m, const float* centre, float* out) {
    float x = dot3(m, B.c0), z = dot3(m, B.c2);
    const float l = std::sqrt(x * x + z * z);
    for (int k = 0; k < 3; ++k) {
        out[k] = centre[k];
    }
    // Dividing by a near-zero l would give a meaningless direction, so the centre itself is
    // returned when m has almost no radial part.
    if (l > kEps) {
        for (int k = 0; k < 3; ++k) {
            out[k] -= B.r * (x / l * B.c0[k] + z / l * B.c2[k]);
        }
    }
}

// A is the reference: its facing cap supplies the plane and the disc, and points of B's facing cap
// are kept when they lie on or below that plane. The caller passes the larger cylinder as A, and
// the overlap cases below lean on that.
void contact_CylCyl_CapCap(const SCyl& A, const SCyl& B, const float* m, SOut& out) {
    const bool aPositive = dot3(m, A.a) > 0.0f;
    float CA[3], CB[3];
    cylCylMadd(A.p, aPositive ? A.h : -A.h, A.a, CA);
    cylCylMadd(B.p, dot3(m, B.a) >= 0.0f ? -B.h : B.h, B.a, CB);
    // Positive when X lies inside A, measured from the facing cap. The sign depends on which of
    // A's two caps faces B.
    auto depth = [&](const float* X) {
        float d[3];
        sub3(X, CA, d);
        const float v = dot3(d, A.a);
        return aPositive ? -v : v;
    };
    float mp[3];
    across(m, B.a, mp);
    // When B is tilted against m, one rim point reaches deepest into A. It goes in first so that
    // the contact limit cannot crowd it out. With no tilt there is no single deepest point and the
    // step is skipped.
    if (len3(mp) > kEps) {
        float RB[3], d[3];
        rimToward(B, m, CB, RB);
        sub3(RB, CA, d);
        const float dep = depth(RB);
        if (dep >= 0.0f && dot3(d, d) < A.r * A.r) {
            out.add(RB, dep);
        }
    }
    float D[3], Dp[3];
    sub3(CB, CA, D);
    across(D, A.a, Dp);
    const float rho = len3(Dp);
    float dx = dot3(D, B.c0), dz = dot3(D, B.c2);
    const float dl = std::sqrt(dx * dx + dz * dz);
    // With the cap centres in line there is no preferred direction, so B's first radial column is
    // used to keep u and v unit length.
    if (dl < kEps) {
        dx = 1.0f;
        dz = 0.0f;
    } else {
        dx /= dl;
        dz /= dl;
    }
    // u and v span B's cap plane, with u pointing from A's axis toward B's centre. Candidates are
    // (u, v) pairs measured from B's cap centre, which puts A's centre near (-rho, 0).
    float u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = dx * B.c0[k] + dz * B.c2[k];
        v[k] = dx * B.c2[k] - dz * B.c0[k];
    }
    float cand[4][2];
    int nc = 0;
    // Candidates for two partly overlapping discs: B's rim point nearest A's axis, A's rim point
    // on the same line, and the two points where the circles cross. With A.r = 2, B.r = 1 and rho
    // = 2, x0 is 0.25 and y about 0.97, giving (-1, 0), (0, 0) and (-0.25, ±0.97).
    auto partial = [&]() {
        nc = 0;
        cand[nc][0] = -B.r;
        cand[nc++][1] = 0;
        cand[nc][0] = A.r - rho;
        cand[nc++][1] = 0;
        const float x0 = rho > 0.0f ? (rho * rho + B.r * B.r - A.r * A.r) / (2.0f * rho) : 0.0f;
        if (x0 > 0.0f) {
            const float y = std::sqrt(std::fmax(0.0f, B.r * B.r - x0 * x0));
            cand[nc][0] = -x0;
            cand[nc++][1] = y;
            cand[nc][0] = -x0;
            cand[nc++][1] = -y;
        } else {
            // Here rho² + B.r² is at most A.r², so the ends of B's diameter across u already lie
            // within A's disc and give a wider spread than the crossing points.
            cand[nc][0] = 0;
            cand[nc++][1] = B.r;
            cand[nc][0] = 0;
            cand[nc++][1] = -B.r;
        }
    };
    auto at = [&](const float* c, float* X) {
        for (int k = 0; k < 3; ++k) {
            X[k] = CB[k] + c[0] * u[k] + c[1] * v[k];
        }
    };
    // B's disc is inside A's, or overhangs by little more than a tenth of its radius, so four
    // points around B's own rim will do. For A.r = 2 and B.r = 1 this holds for rho below 1.11.
    if (rho < 0.01f + A.r - 0.9f * B.r) {
        const float inside[4][2] = {{B.r, 0}, {-B.r, 0}, {0, B.r}, {0, -B.r}};
        for (const auto& c : inside) {
            cand[nc][0] = c[0];
            cand[nc++][1] = c[1];
        }
    } else if (rho > A.r + 0.9f * B.r) {
        cand[nc][0] = -B.r;
        cand[nc++][1] = 0;
        float X[3];
        at(cand[0], X);
        // The discs barely overlap, so one point is normally enough. If that point is above A's
        // plane and nothing has been added yet, the fuller set is tried before giving up.
        if (depth(X) < 0.0f && out.count == 0) {
            partial();
        }
    } else {
        partial();
    }
    for (int i = 0; i < nc; ++i) {
        float X[3];
        at(cand[i], X);
        const float dep = depth(X);
        if (dep >= 0.0f) {
            out.add(X, dep);
        }
    }
}

// Takes a point of B and adds it only when it is within A's radius. The depth is measured radially
// from A's axis, not along the contact normal.
void tryAxisPoint(const SCyl& A, const float* X, SOut& out) {
    const float d = axisDistance(A, X);
    if (d < A.r) {
        out.add(X, A.r - d);
    }
}

// Takes the line on B's side that faces A, clips it to A's length and offers both ends as
// contacts. It divides by the cosine between the axes, so it may be called only for nearly
// parallel cylinders; the caller requires more than 0.98.
void contact_CylCyl_AxAx(const SCyl& A, const SCyl& B, const float* m, SOut& out) {
    float L0[3];
    rimToward(B, m, B.p, L0);
    const float ab = dot3(A.a, B.a);
    const float sigma = ab <= 0.0f ? -1.0f : 1.0f;
    float d[3];
    sub3(L0, A.p, d);
    const float s = dot3(d, A.a);
    const float k = std::fabs(1.0f / ab);
    for (int end = 0; end < 2; ++end) {
        // e is how far this end of B's line overshoots A's cap, measured along A's axis, and tau
        // is the same overshoot along B's axis. With both half lengths 1, parallel axes and s =
        // 0.5, end 0 has e = 0.5 and is pulled back to 0.5 from L0, exactly at A's cap; end 1 has
        // e = -0.5 and keeps its full length.
        const float e = (end == 0 ? s : -s) + B.h * std::fabs(ab) - A.h;
        const float tau = k * e;
        const float dist = e > 0.0f ? B.h - tau : B.h;
        // An overshoot of the whole length 2h means B's line lies entirely beyond this cap, so
        // this end gives no point.
        if (tau < 2.0f * B.h) {
            float X[3];
            cylCylMadd(L0, (end == 0 ? sigma : -sigma) * dist, B.a, X);
            tryAxisPoint(A, X, out);
        }
    }
}

// A lies with its side on B's cap. A's axis is projected onto the cap as a chord, the chord is
// clipped to A's length, and its two ends are offered as contacts.
void contact_CylCyl_AxCap(const SCyl& A, const SCyl& B, const float* m, SOut& out) {
    const bool below = dot3(m, B.a) <= 0.0f;
    float CB[3], D[3], w[3], q[3], u[3];
    cylCylMadd(B.p, below ? B.h : -B.h, B.a, CB);
    sub3(A.p, CB, D);
    if (below) {
        cross3(B.a, A.a, w);
    } else {
        cross3(A.a, B.a, w);
    }
    const float lambda = len3(w);
    // Parallel axes leave no chord direction, and lambda is a divisor further down, so nothing is
    // added.
    if (lambda <= kEps) {
        return;
    }
    for (float& x : w) {
        x /= lambda;
    }
    cross3(w, A.a, q);
    const float mq = dot3(m, q);
    // f is the chord's offset from the cap centre along w. A's axis is first slid along m until it
    // is level with the cap centre in q; when m has almost no part along q that slide is undefined
    // and the plain offset is used.
    const float f = dot3(D, w) - (std::fabs(mq) > kEps ? dot3(m, w) * (dot3(D, q) / mq) : 0.0f);
    cross3(w, B.a, u);
    // w was built with the opposite order of factors in this case. Negating u makes it A's axis
    // direction within the cap plane either way, which the clipping below relies on.
    if (!below) {
        for (float& x : u) {
            x = -x;
        }
    }
    // Half the chord's length. With B.r = 1 and f = 0.6 it is 0.8; a chord that misses the disc
    // shrinks to a single point.
    const float kappa = std::fabs(f) < B.r ? std::sqrt(B.r * B.r - f * f) : 0.0f;
    float centre[3];
    cylCylMadd(CB, f, w, centre);
    const float g = dot3(D, A.a);
    // Lambda converts distance along A's axis into distance along u. For kappa = 0.8, g = 0.5, A.h
    // = 1 and lambda = 1, the chord runs from -0.5, cut by A's cap, to 0.8, still on B's rim.
    const float lo = kappa - std::fmax(0.0f, kappa + (g - A.h) / lambda);
    const float hi = kappa - std::fmax(0.0f, kappa - (g + A.h) / lambda);
    float X[3];
    cylCylMadd(centre, -lo, u, X);
    tryAxisPoint(A, X, out);
    cylCylMadd(centre, hi, u, X);
    tryAxisPoint(A, X, out);
}

// The fallback for directions that suit no face or side pairing: B's farthest point against m,
// with the depth found by the search.
void contact_CylCyl_Pt(const SCyl& B, const float* m, float depth, SOut& out) {
    float C[3], X[3];
    cylCylMadd(B.p, dot3(m, B.a) >= 0.0f ? -B.h : B.h, B.a, C);
    // With m along B's axis the radial direction is undefined: the cap centre stands in.
    rimToward(B, m, C, X);
    out.add(X, depth);
}

} // namespace

// Must run before the search, which reads offset, and before project_Cap, which reads cap.
void SLocalContact_CylCyl::calc_properties() {
    SCylinder& C1 = cyl[0];
    SCylinder& C2 = cyl[1];
    float rel[3];
    sub3(C2.p, C1.p, rel);
    cylCylMadd(C1.p, dot3(rel, C1.a) > 0.0f ? C1.h : -C1.h, C1.a, C1.cap);
    cylCylMadd(C2.p, dot3(rel, C2.a) <= 0.0f ? C2.h : -C2.h, C2.a, C2.cap);
    for (int k = 0; k < 3; ++k) {
        C1.offset[k] = rel[k];
        C2.offset[k] = -rel[k];
    }
}

void SLocalContact_CylCyl::project_Cap(int source, int target) {
    projectCapOnto(cyl[source], cyl[target]);
}

// Tries candidate directions and keeps the one with the least overlap, then builds contacts for
// it. Any direction that shows a positive gap proves the cylinders apart and returns 0 at once.
// The contacts array needs room for kCylCylMaxContacts entries spaced by stride.
int CollideCylCyl(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideCylCyl);
    SLocalContact_CylCyl local;
    SCyl* cyl = local.cyl;
    dxGeom* g[2] = {o1, o2};
    for (int i = 0; i < 2; ++i) {
        const dxCylinder* c = static_cast<dxCylinder*>(g[i]);
        cyl[i].p = g[i]->mPos;
        column(g[i]->mR, 1, cyl[i].a);
        column(g[i]->mR, 0, cyl[i].c0);
        column(g[i]->mR, 2, cyl[i].c2);
        cyl[i].h = 0.5f * c->mLength;
        cyl[i].r = c->mRadius;
    }
    SCyl& C1 = cyl[0];
    SCyl& C2 = cyl[1];
    local.calc_properties();
    const float* rel = C1.offset;
    // Rounding can push the dot product of two unit axes just over 1, which would make the square
    // root below NaN; the clamp prevents that.
    const float c = std::fmin(1.0f, std::fabs(dot3(C1.a, C2.a)));
    const float s = std::sqrt(1.0f - c * c);
    // Half the width of a cylinder along dir, used to project both cylinders onto a candidate
    // direction.
    auto Y = [](const SCyl& x, const float* dir) { return extent(dir, x.a, x.h, x.r); };

    // best is the largest signed gap so far, never positive once the search ends, and n points
    // from cylinder 1 toward cylinder 2. The comparison is strict, so on a tie the direction tried
    // earlier wins.
    float best = -FLT_MAX;
    int code = -1;
    float n[3] = {0, 0, 0};
    bool interior1 = false, interior2 = false;
    float q1[3] = {0, 0, 0}, q2[3] = {0, 0, 0};
    auto better = [&](float value, int newCode, const float* dir, float sign) {
        if (value > best) {
            best = value;
            code = newCode;
            if (dir) {
                for (int k = 0; k < 3; ++k) {
                    n[k] = sign * dir[k];
                }
            }
            return true;
        }
        return false;
    };

    // Gap along cylinder 1's axis: C2.r * s + C2.h * c is cylinder 2's half width in that
    // direction. For parallel axes, both half lengths 1 and centres 1.8 apart along the axis, v is
    // -0.2, an overlap of 0.2.
    float v = (std::fabs(dot3(rel, C1.a)) - C1.h) - (C2.r * s + C2.h * c);
    if (v > 0.0f) {
        return 0;
    }
    if (better(v, dot3(rel, C1.a) <= 0.0f ? 1 : 0, nullptr, 0)) {
        local.project_Cap(0, 1);
    }
    v = (std::fabs(dot3(rel, C2.a)) - C1.h * c) - (C2.h + C1.r * s);
    if (v > 0.0f) {
        return 0;
    }
    if (better(v, -dot3(rel, C2.a) <= 0.0f ? 3 : 2, nullptr, 0)) {
        local.project_Cap(1, 0);
    }
    // For nearly parallel axes the cross products used in the other branch lose their direction,
    // so the one radial direction common to both stands in for those tests.
    if (c >= 0.99998808f || s <= 1.1920929e-05f) {
        const float ra = dot3(rel, C1.a);
        const float rho2 = dot3(rel, rel) - ra * ra;
        const float rr = C1.r + C2.r;
        if (rho2 > rr * rr) {
            return 0;
        }
        float dir[3];
        cylCylMadd(rel, -ra, C1.a, dir);
        Normalize3(dir);
        better(std::sqrt(std::fmax(0.0f, rho2)) - rr, 13, dir, 1.0f);
    } else {
        float s1[3], e1[3], s2[3], e2[3], t1 = 0, t2 = 0;
        cylCylMadd(C1.p, C1.h, C1.a, s1);
        cylCylMadd(C1.p, -C1.h, C1.a, e1);
        cylCylMadd(C2.p, C2.h, C2.a, s2);
        cylCylMadd(C2.p, -C2.h, C2.a, e2);
        // The parameters run from the +h end (0) to the -h end (1). A value strictly between means
        // that the closest point is on the side rather than at a cap, which the rim test and the
        // contact choice below both use.
        ClosestSegSeg(s1, e1, s2, e2, &t1, &t2);
        for (int k = 0; k < 3; ++k) {
            q1[k] = s1[k] + t1 * (e1[k] - s1[k]);
            q2[k] = s2[k] + t2 * (e2[k] - s2[k]);
        }
        interior1 = t1 > 0.0f && t1 < 1.0f;
        interior2 = t2 > 0.0f && t2 < 1.0f;
        float w[3];
        sub3(q2, q1, w);
        const float rr = C1.r + C2.r;
        // Each cylinder fits inside a capsule of its own radius around its axis, so axis segments
        // farther apart than the sum of the radii cannot belong to touching cylinders.
        if (dot3(w, w) > rr * rr) {
            return 0;
        }
        float wh[3] = {w[0], w[1], w[2]};
        Normalize3(wh);

        // Cap rim against side.
        for (int pass = 0; pass < 2; ++pass) {
            SCyl& I = cyl[pass];
            SCyl& J = cyl[1 - pass];
            float k[3], l[3];
            cross3(I.a, J.a, k);
            Normalize3(k);
            cross3(k, I.a, l);
            const float lo = dot3(l, I.offset);
            float Cj[3];
            cylCylMadd(J.p, lo >= 0.0f ? -J.h : J.h, J.a, Cj);
            const float f = std::fabs(dot3(l, J.a));
            const float g0 = f * J.h - std::fabs(lo);
            // Skips the pass when I's axis falls well within J's projected length, away from the
            // rim. With f = 0.5, J.h = 2, lo = 0.4, J.r = 1 and a sideways offset of 0.2, g0 is
            // 0.6 and the sum 0.2, so the pass is skipped.
            if (!(g0 <= 0.0f || g0 + f * (std::fabs(dot3(k, I.offset)) - J.r) <= 0.0f)) {
                continue;
            }
            // projectCapOnto reads J.cap, so Cj is swapped in for the call and the facing cap is
            // put back afterwards.
            float saved[3] = {J.cap[0], J.cap[1], J.cap[2]};
            for (int x = 0; x < 3; ++x) {
                J.cap[x] = Cj[x];
            }
            projectCapOnto(I, J);
            for (int x = 0; x < 3; ++x) {
                J.cap[x] = saved[x];
            }
            float d[3];
            sub3(I.p, Cj, d);
            const float pt[2] = {dot3(d, I.c0), dot3(d, I.c2)};
            for (int which = 0; which < 2; ++which) {
                float closest[2], nrm[2];
                distPtEll(pt, J.ellipse, closest, nrm, which);
                float gd[3];
                for (int x = 0; x < 3; ++x) {
                    gd[x] = nrm[0] * I.c0[x] + nrm[1] * I.c2[x];
                }
                // v1 is the gap with cylinder 1 ahead along gd and v2 the gap with cylinder 2
                // ahead. Testing both means the sign of gd doesn't matter, and v1 is stored with a
                // sign of -1 so that n still points from 1 to 2.
                const float v1 = (dot3(C1.p, gd) - Y(C1, gd)) - (dot3(C2.p, gd) + Y(C2, gd));
                const float v2 = (dot3(C2.p, gd) - Y(C2, gd)) - (dot3(C1.p, gd) + Y(C1, gd));
                if (v1 > 0.0f || v2 > 0.0f) {
                    return 0;
                }
                better(v1, pass == 0 ? 9 : 10, gd, -1.0f);
                better(v2, pass == 0 ? 9 : 10, gd, 1.0f);
            }
        }

        // The closest axis points.
        const float w1 = (dot3(C2.p, wh) - Y(C2, wh)) - (dot3(C1.p, wh) + Y(C1, wh));
        const float w2 = (dot3(C1.p, wh) - Y(C1, wh)) - (dot3(C2.p, wh) + Y(C2, wh));
        if (w1 > 0.0f || w2 > 0.0f) {
            return 0;
        }
        // wh already runs from cylinder 1's axis to cylinder 2's, so only w1 competes; w2 serves
        // just to detect a gap.
        better(w1, 14, wh, 1.0f);

        // Cap rim against cap rim.
        if (!(interior1 && interior2)) {
            float x21[3], u1[3], u2[3];
            cross3(C2.a, C1.a, x21);
            cross3(x21, C1.a, u1);
            Normalize3(u1);
            cross3(C2.a, x21, u2);
            Normalize3(u2);
            // The signs pick one cap of each cylinder, giving four pairs.
            for (float sg1 = -1.0f; sg1 <= 1.0f; sg1 += 2.0f) {
                for (float sg2 = -1.0f; sg2 <= 1.0f; sg2 += 2.0f) {
                    float P1[3], P2[3], d[3];
                    cylCylMadd(C1.p, sg1 * C1.h, C1.a, P1);
                    cylCylMadd(C2.p, sg2 * C2.h, C2.a, P2);
                    sub3(P2, C1.p, d);
                    const float ee1 = sg1 * dot3(d, C1.a) - C1.h;
                    sub3(P1, C2.p, d);
                    const float ee2 = sg2 * dot3(d, C2.a) - C2.h;
                    // A disc of radius r tilted by the angle between the axes reaches only r * s
                    // from its centre along the other axis. Beyond that it cannot touch the other
                    // cap's plane.
                    if (std::fabs(ee1) > C2.r * s || std::fabs(ee2) > C1.r * s) {
                        continue;
                    }
                    const float tt1 = -sg1 * ee1 / dot3(u1, C2.a);
                    const float tt2 = -sg2 * ee2 / dot3(u2, C1.a);
                    if (!(std::fabs(tt1) < C1.r && std::fabs(tt2) < C2.r)) {
                        continue;
                    }
                    float A[3], B[3], ab[3];
                    // A and B both lie on the line where the two cap planes meet, each at the
                    // point nearest its own cap centre.
                    cylCylMadd(P1, tt2, u1, A);
                    cylCylMadd(P2, tt1, u2, B);
                    sub3(B, A, ab);
                    if (len3(ab) > std::sqrt(C1.r * C1.r - tt1 * tt1) + std::sqrt(C2.r * C2.r - tt2 * tt2)) {
                        continue;
                    }
                    float d1[3], d2[3];
                    across(w, C1.a, d1);
                    across(w, C2.a, d2);
                    for (float& x : d2) {
                        x = -x;
                    }
                    // Looks for the closest points of the two rims. Each round puts a tangent line
                    // on each rim, finds where those lines come closest, and aims d1 and d2 at
                    // these points for the next round. It stops when the steps are tiny, when the
                    // tangents turn parallel (det not positive), or after 25 rounds; the last
                    // directions are used in any case.
                    for (int it = 0; it < 25; ++it) {
                        const float l1 = len3(d1), l2 = len3(d2);
                        if (l1 == 0.0f || l2 == 0.0f) {
                            break;
                        }
                        float R1[3], R2[3], T1[3], T2[3], Dl[3];
                        cylCylMadd(P1, C1.r / l1, d1, R1);
                        cylCylMadd(P2, C2.r / l2, d2, R2);
                        cross3(d1, C1.a, T1);
                        cross3(d2, C2.a, T2);
                        sub3(R2, R1, Dl);
                        const float t11 = dot3(T1, T1), t22 = dot3(T2, T2), t12 = dot3(T1, T2);
                        const float det = t11 * t22 - t12 * t12;
                        if (!(det > 0.0f)) {
                            break;
                        }
                        const float alpha = (t22 * dot3(T1, Dl) - t12 * dot3(T2, Dl)) / det;
                        const float beta = (t12 * dot3(T1, Dl) - t11 * dot3(T2, Dl)) / det;
                        for (int x = 0; x < 3; ++x) {
                            d1[x] = R1[x] + alpha * T1[x] - P1[x];
                            d2[x] = R2[x] + beta * T2[x] - P2[x];
                        }
                        const float tol = 2.2737368e-13f * (10000.0f + dot3(R1, R1));
                        if ((alpha * C1.r) * (alpha * C1.r) < tol && (beta * C2.r) * (beta * C2.r) < tol) {
                            break;
                        }
                    }
                    float t1v[3], t2v[3], nn[3];
                    cross3(d1, C1.a, t1v);
                    cross3(d2, C2.a, t2v);
                    // The shortest link between two curves is perpendicular to both tangents,
                    // hence the cross product as the candidate direction.
                    cross3(t1v, t2v, nn);
                    Normalize3(nn);
                    const float v1 = (dot3(C1.p, nn) - Y(C1, nn)) - (dot3(C2.p, nn) + Y(C2, nn));
                    const float v2 = (dot3(C2.p, nn) - Y(C2, nn)) - (dot3(C1.p, nn) + Y(C1, nn));
                    if (v1 > 0.0f || v2 > 0.0f) {
                        return 0;
                    }
                    better(v1, 11, nn, -1.0f);
                    better(v2, 12, nn, 1.0f);
                }
            }
        }
    }
    // The axis candidates passed no direction to better, so n is filled in here. Other codes
    // stored theirs when they won.
    switch (code) {
    case 0:
        for (int k = 0; k < 3; ++k) {
            n[k] = C1.a[k];
        }
        break;
    case 1:
        for (int k = 0; k < 3; ++k) {
            n[k] = -C1.a[k];
        }
        break;
    case 2:
        for (int k = 0; k < 3; ++k) {
            n[k] = -C2.a[k];
        }
        break;
    case 3:
        for (int k = 0; k < 3; ++k) {
            n[k] = C2.a[k];
        }
        break;
    default:
        break;
    }
    const float depth = -best;
    SOut out{contacts, stride, 0, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        out.n[k] = -n[k];
    }
    const float al1 = std::fabs(dot3(n, C1.a));
    const float al2 = std::fabs(dot3(n, C2.a));
    const float axes = std::fabs(dot3(C1.a, C2.a));
    float m[3];
    // Sets m for the chosen roles before calling the generator, since the generators expect it to
    // point from A toward B. The returned count includes contacts added earlier.
    auto run = [&](bool aFirst, void (*gen)(const SCyl&, const SCyl&, const float*, SOut&)) {
        towardB(n, aFirst, m);
        gen(aFirst ? C1 : C2, aFirst ? C2 : C1, m, out);
        return out.count;
    };
    if (al1 > 0.98f && al2 > 0.98f) {
        // The larger radius becomes A; with equal radii, the cylinder whose axis is better aligned
        // with n.
        const bool aFirst = C1.r != C2.r ? C1.r > C2.r : !(al1 <= al2);
        return run(aFirst, contact_CylCyl_CapCap);
    }
    if (al1 < 0.2f && al2 < 0.2f) {
        if (interior1 && interior2) {
            float d[3];
            sub3(q2, q1, d);
            const float l = len3(d);
            // Accepts the closest axis point only if the link between the axes is within about 1%
            // of parallel to n. With l = 2 and 1.99 of it along n, 0.01 is below 0.02 and q2 is
            // added; a zero link adds nothing.
            if (l - std::fabs(dot3(n, d)) < 0.01f * l) {
                out.add(q2, depth);
            }
        }
        if (axes > 0.98f) {
            const bool aFirst = C1.r != C2.r ? C1.r > C2.r : !(al2 <= al1);
            return run(aFirst, contact_CylCyl_AxAx);
        }
        // Crossed sides touch at a single point, so q2 alone is enough when the axes are not
        // nearly parallel.
        if (out.count) {
            return 1;
        }
    }
    if (axes < 0.2f) {
        if (al1 < 0.2f && al2 > 0.98f) {
            return run(true, contact_CylCyl_AxCap);
        }
        if (al2 < 0.2f && al1 > 0.98f) {
            return run(false, contact_CylCyl_AxCap);
        }
    }
    // Scores how nearly n runs along or square to each axis: 1 is a perfect match, 0.5 the worst,
    // at 45 degrees. The better match serves as the face, and the other cylinder supplies the
    // deepest point. With al1 = 1 and al2 = 0.7 the scores are 1 and 0.51, so the point comes from
    // cylinder 2.
    const float qq1 = std::fmax(al1 * al1, 1.0f - al1 * al1);
    const float qq2 = std::fmax(al2 * al2, 1.0f - al2 * al2);
    const bool aFirst = !(qq1 <= qq2);
    towardB(n, aFirst, m);
    contact_CylCyl_Pt(aFirst ? C2 : C1, m, depth, out);
    return out.count;
}
