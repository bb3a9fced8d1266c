// Cylinder kernels: contacts of a flat-ended cylinder that overlaps a one-sided triangle (the
// axis of least overlap decides whether the cap, the side line or the triangle's edges inside
// the cylinder make them), and the time of impact of a moving cylinder.
#include "engine/collision/collide_cylinder.h"

#include "engine/collision/collide_dist.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/closest_point.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

ProfileTag ourCylinderPenetrateTag("CCoInfo_cylinderPenetrateTriangle");
ProfileTag ourCylinderSweepTag("CCoInfo_cylinderSweepTriangle_main");

constexpr float kAlongAxis = 0.99999976f; // |n·axis| from here on: standing along the normal
constexpr float kCapFrame = 0.99999523f;  // from here on the cap uses right and up
constexpr float kSideTouchSq = 0.0001f;   // the axis touches or pierces the triangle
constexpr float kShortSq = 0.0001f;       // shorter cross products give no axis
constexpr float kPerpEdgeSq = 0.9999f;    // an edge this perpendicular to the axis
// Slack, in length units, for the depth and range comparisons in findAxisTriCyl.
constexpr float kMargin = 0.01f;
constexpr float kSin60 = 0.8660254f;
constexpr float kRimReachSq = 0.81f; // the plane meets the rim within 0.9·r
constexpr int kLandSteps = 12;       // halvings of the landing search

// Keeps the candidate of least depth, the earlier one on a tie. best.point is left as it was, so
// it must not be read for kinds offered this way.
void offerCylinderContact(SAxisResult& best, int kind, const CVector& normal, float depth) {
    if (depth < best.depth) {
        best.kind = kind;
        best.normal = normal;
        best.depth = depth;
    }
}

void offerCylinderContact(SAxisResult& best, int kind, const CVector& normal, float depth, const CVector& point) {
    if (depth < best.depth) {
        best.kind = kind;
        best.normal = normal;
        best.depth = depth;
        best.point = point;
    }
}

// Strict on purpose of the test: a point exactly on an edge plane counts as outside, and so does
// NaN.
bool insideEdgePlanes(const SSpaceTri& st, const CVector& P) {
    for (int i = 0; i < 3; ++i) {
        if (!(st.planes[i].normal * P > st.planes[i].d)) {
            return false;
        }
    }
    return true;
}

// Both intervals along X; false when they are apart.
bool overlapAlong(const SSpaceTri& st, const SCollisionCylinder& cyl, const CVector& X, float& o1, float& o2) {
    // o1 is the push along -X that parts the shapes and o2 the push along +X. A triangle spanning
    // 2 to 5 and a cylinder spanning 1 to 3 give o1 = 1 and o2 = 4.
    float tmin, tmax, cmin, cmax;
    projectTri(st, X.x, X.y, X.z, tmin, tmax);
    projectTube(cyl, X.x, X.y, X.z, cmin, cmax);
    o1 = cmax - tmin;
    o2 = tmax - cmin;
    // The verdict covers o1 alone; callers test o2 themselves after offering o1.
    return o1 >= 0.0f;
}

// The cylinder's heights above the plane at its two axis ends; a cylinder wholly at or behind
// the one-sided triangle has no contact.
bool inFrontOf(const SCollisionTri& tri, const SCollisionCylinder& cyl) {
    const CVector n = tri.normal();
    float h0 = n * cyl.start - n * tri.V0;
    float h1 = h0 + n * cyl.axis;
    return h0 > 0.0f || h1 > 0.0f;
}

} // namespace

// Tries the face, the cylinder's axis, its side and the triangle's edges, keeping the least push
// in res. The normal is the direction that moves the cylinder off the triangle. On false an axis
// separated the shapes or the distance query failed, and res may be partly filled.
bool findAxisTriCyl(SAxisResult& res, const SSpaceTri& st, const SCollisionCylinder& cyl) {
    const CVector n = st.normal();
    const CVector& A = cyl.unitAxis;
    const CVector& S = cyl.start;
    const CVector& D = cyl.axis;
    const float r = cyl.radius;
    const float h = cyl.halfLength;
    const CVector M = S + D * 0.5f;

    // The face.
    float c = n * A;
    // Rounding can carry the dot product past 1, which would make the square root below NaN.
    if (std::fabs(c) > 1.0f) {
        c = c > 0.0f ? 1.0f : -1.0f;
    }
    // Half the cylinder's extent along n. With c = 0.6, h = 2 and r = 1 it is 1.2 + 0.8 = 2; a
    // middle 1.5 above the plane then gives a depth of 0.5.
    float e = h * std::fabs(c) + r * std::sqrt(1.0f - c * c);
    float m = n * M, p = n * st.V0;
    if (p > m + e || p < m - e) {
        return false;
    }
    // Written without a comparison, because this first candidate sets the depth that later ones
    // must beat.
    res.kind = 1;
    res.normal = n;
    res.depth = p - (m - e);

    // The axis.
    if (std::fabs(c) < kAlongAxis) {
        float tmin, tmax;
        projectTri(st, A.x, A.y, A.z, tmin, tmax);
        float s = A * S;
        if (s + 2.0f * h < tmin || tmax < s) {
            return false;
        }
        // Kind 2 pushes along the axis and kind 3 against it. With the cylinder from 0 to 4 and
        // the triangle from 3 to 3.5, their depths are 3.5 and 1.
        offerCylinderContact(res, 2, A, tmax - s);
        offerCylinderContact(res, 3, -A, (s + 2.0f * h) - tmin);
    }

    // The side: the axis segment against the triangle.
    float s = 0.0f, t = 0.0f, u = 0.0f;
    float d2 = dt2TRSG(st, &S.x, &D.x, &s, &t, &u);
    // Beyond one radius the shapes are apart; a negative value is treated as no answer.
    if (d2 > cyl.radiusSq || d2 < 0.0f) {
        return false;
    }
    if (d2 > kSideTouchSq) {
        CVector Q = st.V0 * (1.0f - s - t) + st.V1 * s + st.V2 * t;
        // From the nearest triangle point to the nearest axis point, so the push runs away from
        // the triangle. With r = 1 and d2 = 0.36 the depth is 0.4.
        CVector N = S + D * u - Q;
        if (N.lengthSq() > 0.0f) {
            collide_Normalize(N);
        }
        offerCylinderContact(res, 5, N, r - std::sqrt(d2), Q);
    } else if (res.depth > r - kMargin) {
        // The axis touches or pierces the triangle: push across the edges beside it.
        for (int i = 0; i < 3; ++i) {
            const CVector& Vi = st.vertex(i);
            const CVector& Ei = st.edge(i);
            CVector L = D.crossProduct(Ei);
            float len2 = L.lengthSq();
            if (len2 < kShortSq) {
                continue;
            }
            // The sign of c keeps Lh pointing into the triangle whichever way the axis runs, so
            // -Lh pushes out across the edge.
            CVector Lh = L * ((c > 0.0f ? 1.0f : -1.0f) / std::sqrt(len2));
            // The distance from the edge inward to the axis line plus one radius: 0.2 inside with
            // r = 0.5 needs a push of 0.7.
            float depth6 = (M - Vi) * Lh + r;
            float dd = D * D, ee = Ei * Ei, de = D * Ei;
            // Zero when the edge and the axis are parallel; it must be positive before the
            // division below.
            float delta = dd * ee - de * de;
            if (depth6 < res.depth && delta > 0.0f) {
                CVector W = Vi - M;
                // Parameter of the point on the edge's line nearest the axis line; it is not
                // clamped to the edge.
                float w = (de * (D * W) - dd * (Ei * W)) / delta;
                offerCylinderContact(res, 6, -Lh, depth6, Vi + Ei * w);
            }
        }
    }

    // A side contact well between the caps needs no edge axes.
    if (std::fabs(u) <= FLT_EPSILON) {
        u = 0.0f;
    } else if (std::fabs(1.0f - u) <= FLT_EPSILON) {
        u = 1.0f;
    } else if ((1.0f - std::fabs(1.0f - 2.0f * u)) * h >= r) {
        return true;
    }
    if (std::fabs(c) >= kAlongAxis) {
        return true;
    }
    const float nR = n * cyl.right, nU = n * cyl.up;
    if (std::sqrt(nR * nR + nU * nU) < FLT_EPSILON) {
        return true;
    }

    // The edges.
    for (int i = 0; i < 3; ++i) {
        const CVector& Vi = st.vertex(i);
        CVector Eh = st.edge(i);
        float len = collide_Normalize(Eh);
        // Both factors are unit vectors, so the length of W is the sine of the angle between edge
        // and axis, and a tiny one means they are parallel.
        CVector W = Eh.crossProduct(A);
        float w2 = W.lengthSq();
        if (w2 < kShortSq) {
            continue;
        }
        float wl = std::sqrt(w2);
        CVector Wh = W * (1.0f / wl);
        CVector V = Wh.crossProduct(Eh);
        float o1, o2;
        // For an edge square to the axis, V practically coincides with the cylinder's axis
        // direction, so a plain interval test is enough.
        if (w2 > kPerpEdgeSq) {
            if (!overlapAlong(st, cyl, V, o1, o2)) {
                return false;
            }
            offerCylinderContact(res, 7, -V, o1);
            if (o2 < 0.0f) {
                return false;
            }
            offerCylinderContact(res, 7, V, o2);
            continue;
        }
        // An oblique edge against the cap on its side.
        CVector P = M - Vi;
        float wp = Wh * P, vp = V * P, va = V * A;
        // wp is the distance between the edge's line and the axis line; beyond one radius that
        // line misses the cylinder.
        if (std::fabs(wp) > r) {
            continue;
        }
        // V never points against A, so the sign of vp tells which cap lies on the edge's side.
        CVector K = vp < 0.0f ? M + A * h : M - A * h;
        float y = (K - Vi) * Eh;
        // r·wl is the cap's half-width measured along the edge, so this skips a cap lying past
        // either end of it.
        if (y < -(kMargin + r * wl) || y > len + r * wl + kMargin) {
            continue;
        }
        float g = h * std::fabs(va) - std::fabs(vp);
        if (g > 0.0f && g + std::fabs(va) * (std::fabs(wp) - r) > 0.0f) {
            continue;
        }
        float a0 = A * (Vi - M), a1 = a0 + A * st.edge(i);
        // Both ends lie beyond the same cap. With h = 2, heights 2.5 and 3 are skipped, while -3
        // and 3 are kept because the edge passes through that range.
        if (a0 * a1 > 0.0f && std::fmin(std::fabs(a0), std::fabs(a1)) > h + kMargin) {
            continue;
        }
        const float pe[2] = {Wh * (Vi - K), V * (Vi - K)};
        // Seen along the edge, the edge shrinks to a point and the cap's rim to an ellipse with
        // half-axes r and r·|Eh·A|, so a planar point-to-ellipse query finds the axis.
        SEllipse ell = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, r, r * std::fabs(Eh * A)};
        // Close to the borderline, where g is within kMargin of zero, both modes run; farther away
        // its sign picks one.
        int firstMode = g > kMargin ? 1 : 0;
        int lastMode = g < -kMargin ? 0 : 1;
        for (int mode = firstMode; mode <= lastMode; ++mode) {
            float q[2], nu[2];
            distPtEll(pe, ell, q, nu, mode);
            CVector X = Wh * nu[0] + V * nu[1];
            float xr = X * cyl.right, xu = X * cyl.up;
            float rl = std::sqrt(xr * xr + xu * xu);
            CVector rim = K;
            if (rl > FLT_EPSILON) {
                // The rim point farthest along X. When X runs along the axis there is no such
                // direction and the cap's centre stands.
                rim += (cyl.right * xr + cyl.up * xu) * (r / rl);
            }
            if (!overlapAlong(st, cyl, X, o1, o2)) {
                return false;
            }
            offerCylinderContact(res, 4, -X, o1, rim);
            if (o2 < 0.0f) {
                return false;
            }
            offerCylinderContact(res, 4, X, o2, rim);
        }
    }
    return true;
}

// Writes up to two line parameters into out and returns their number. They are neither sorted nor
// limited to 0..1, which is left to the caller; out needs room for two.
int clipLnCyl(const SBaseSeg& line, const SCollisionCylinder& cyl, float* out) {
    const CVector& E = line.direction;
    if (E.lengthSq() <= FLT_EPSILON) {
        return 0;
    }
    const float h = cyl.halfLength;
    const float r2 = cyl.radius * cyl.radius;
    const CVector Q = line.origin - (cyl.start + cyl.axis * 0.5f);
    const float eR = E * cyl.right, eU = E * cyl.up, eA = E * cyl.unitAxis;
    const float qR = Q * cyl.right, qU = Q * cyl.up, qA = Q * cyl.unitAxis;
    const float a = eR * eR + eU * eU;
    const float w = qR * qR + qU * qU - r2;
    // Here the direction is almost wholly along the axis, so eA is far enough from zero to divide
    // by.
    if (a <= FLT_EPSILON) {
        // Along the axis: the two cap planes, +h first.
        if (qR * qR + qU * qU > r2) {
            return 0;
        }
        out[0] = (h - qA) / eA;
        out[1] = (-h - qA) / eA;
        return 2;
    }
    // The side crossings solve a·t² - 2b·t + w = 0. With r = 1, a start at -3 on the right axis
    // and a direction of 2 along it, a = 4, b = 6 and w = 8, so t = 1 and 2.
    const float b = -(qR * eR + qU * eU);
    const float disc = b * b - a * w;
    if (std::fabs(eA) <= FLT_EPSILON) {
        // Across the axis: the side only.
        if (std::fabs(qA) > h || disc < 0.0f) {
            return 0;
        }
        if (disc > 0.0f) {
            float root = std::sqrt(disc);
            out[0] = (b - root) / a;
            out[1] = (b + root) / a;
            return 2;
        }
        out[0] = b / a;
        return 1;
    }
    int count = 0;
    const float tA = (h - qA) / eA;
    const float tB = (-h - qA) / eA;
    for (float tc : {tA, tB}) {
        float x = qR + tc * eR, y = qU + tc * eU;
        // A crossing of a cap plane counts only inside the cap's disc.
        if (x * x + y * y <= r2) {
            out[count++] = tc;
        }
    }
    if (count == 2) {
        return 2;
    }
    if (disc < 0.0f) {
        return 0;
    }
    const float lo = std::fmin(tA, tB), hi = std::fmax(tA, tB);
    auto side = [&](float ts) {
        // A side crossing counts only between the two cap planes, and the count test keeps the
        // writes within out.
        if (count < 2 && lo <= ts && ts <= hi && std::fabs(qA + ts * eA) <= h) {
            out[count++] = ts;
        }
    };
    if (disc > 0.0f) {
        float root = std::sqrt(disc);
        side((b - root) / a);
        side((b + root) / a);
    } else {
        side(b / a);
    }
    return count;
}

// Finds the axis of least overlap, then hands the pose to the builder that suits it. False can
// also mean that the shapes overlap but the chosen builder found no point to report.
bool SCollisionInfoODE::cylinderPenetrateTriangle(const SCollisionCylinder& cyl, const SCollisionTri& tri) {
    ProfileScope scope(ourCylinderPenetrateTag);
    if (!inFrontOf(tri, cyl)) {
        return false;
    }
    SSpaceTri st;
    setupSpaceTri(st, tri);
    SAxisResult ar;
    // A normal shorter than 0.1, such as one left at zero by coinciding nearest points, gives no
    // push direction.
    if (!findAxisTriCyl(ar, st, cyl) || ar.normal.lengthSq() < 0.01f) {
        return false;
    }
    const CVector n = tri.normal();
    const float c = n * cyl.unitAxis;
    const float c2 = c * c;
    switch (ar.kind) {
    case 4:
    case 5:
    case 6: {
        float k = n * ar.normal;
        // The push is nearly the face normal, so the cylinder's tilt chooses: upright uses the
        // cap, lying flat uses the side line.
        if (k > 0.99f) {
            if (c2 > 0.95f) {
                return resultCylCap_Tri(cyl, st, tri);
            }
            // A tilted cylinder whose best axis is nearly the face normal makes no contact here.
            return c2 < 0.01f && resultCylAxis_Tri(cyl, st, tri);
        }
        // The push runs almost within the triangle's plane or almost straight against its normal,
        // so contacts come from the edges inside the cylinder.
        if (std::fabs(k) < 0.1f || std::fabs(k) > 0.995f) {
            return resultClipTriToCyl(ar, cyl, st, tri);
        }
        // ar.point is read for kinds 4 to 6 alone, the ones that were offered with a point.
        const CVector& P = ar.point;
        const CVector& N = ar.normal;
        createResult(P.x, P.y, P.z, N.x, N.y, N.z, ar.depth, tri, 0.0f, 0.0f, nullptr);
        return true;
    }
    case 2:
    case 3:
        if (resultClipTriToCyl(ar, cyl, st, tri)) {
            return true;
        }
        // c2 = 0.5 is a tilt of 45 degrees: steeper cylinders rest on the cap, flatter ones on the
        // side.
        return c2 > 0.5f ? resultCylCap_Tri(cyl, st, tri) : resultCylAxis_Tri(cyl, st, tri);
    case 7:
        return resultClipTriToCyl(ar, cyl, st, tri);
    default:
        return c2 > 0.5f ? resultCylCap_Tri(cyl, st, tri) : resultCylAxis_Tri(cyl, st, tri);
    }
}

bool SCollisionInfoODE::resultCylCap_Tri(const SCollisionCylinder& cyl, const SSpaceTri& st,
                                         const SCollisionTri& source) {
    const CVector n = st.normal();
    const CVector& A = cyl.unitAxis;
    const float r = cyl.radius;
    const float c = n * A;
    const float p = n * st.V0;
    CVector U, U2;
    // Near the upright pose the vector built in the other branch shrinks toward zero and cannot be
    // normalised, so the cylinder's own frame is used.
    if (std::fabs(c) > kCapFrame) {
        U = cyl.right;
        U2 = cyl.up;
    } else {
        // The direction within the cap that descends fastest toward the plane, so K + U·r is the
        // lowest rim point.
        U = A * c - n;
        collide_Normalize(U);
        U2 = U.crossProduct(A);
        collide_Normalize(U2);
    }
    // A cylinder whose middle has sunk behind the face gets no cap contacts.
    if (n * cyl.start + cyl.halfLength * c - p < 0.0f) {
        return false;
    }
    // Picks the cap that faces the plane.
    const CVector K = c >= 0.0f ? cyl.start : cyl.start + cyl.axis;
    auto depthAt = [&](const CVector& P) { return p - n * P; };
    CVector P[4];
    float d[4];
    // Samples the cap's centre and three rim points 120 degrees apart, the first being the lowest.
    P[0] = K;
    P[1] = K + U * r;
    P[2] = K - U * (0.5f * r) + U2 * (kSin60 * r);
    P[3] = K - U * (0.5f * r) - U2 * (kSin60 * r);
    for (int i = 0; i < 4; ++i) {
        d[i] = depthAt(P[i]);
    }
    if (d[2] < 0.0f && d[1] - d[0] > FLT_EPSILON) {
        // The plane cuts the rim within reach: take the two rim points on it.
        float tau = -d[0] / (d[1] - d[0]);
        if (tau * tau < kRimReachSq) {
            float a = tau * r;
            float b = std::sqrt(r * r - a * a);
            P[2] = K + U * a + U2 * b;
            P[3] = K + U * a - U2 * b;
            d[2] = d[3] = 0.0f;
        }
    }
    bool made = false;
    for (int i = 0; i < 4; ++i) {
        if (d[i] >= 0.0f && insideEdgePlanes(st, P[i])) {
            // Contacts are moved along n onto the triangle's plane, while the depth keeps the
            // distance moved.
            CVector X = P[i] + n * d[i];
            createResult(X.x, X.y, X.z, n.x, n.y, n.z, d[i], source, 0.0f, 0.0f, nullptr);
            made = true;
        }
    }
    return made;
}

bool SCollisionInfoODE::resultCylAxis_Tri(const SCollisionCylinder& cyl, const SSpaceTri& st,
                                          const SCollisionTri& source) {
    const CVector n = st.normal();
    const float c = n * cyl.unitAxis;
    // Points from the axis toward the plane. The callers come here with c² of at most 0.5, so the
    // vector cannot vanish.
    CVector U = cyl.unitAxis * c - n;
    collide_Normalize(U);
    CVector A = cyl.start + U * cyl.radius;
    // Starts from the lower end of the side line, which is the far end when the axis descends.
    if (c < 0.0f) {
        A += cyl.axis;
    }
    SCollidePointList list;
    list.count = 2;
    list.points[0] = A;
    list.points[1] = c >= 0.0f ? A + cyl.axis : A - cyl.axis;
    list.normals[0] = list.normals[1] = n;
    // Cutting by each edge plane in turn leaves the part of the side line above or below the
    // triangle; the list may end up empty.
    for (int i = 0; i < 3 && list.count > 0; ++i) {
        clipPolyPln(list, &st.planes[i].normal.x, st.planes[i].d);
    }
    const float p = n * st.V0;
    bool made = false;
    for (int i = 0; i < list.count; ++i) {
        const CVector& P = list.points[i];
        float d = p - n * P;
        if (d >= 0.0f) {
            CVector X = P + n * d;
            createResult(X.x, X.y, X.z, n.x, n.y, n.z, d, source, 0.0f, 0.0f, nullptr);
            made = true;
        }
    }
    return made;
}

bool SCollisionInfoODE::resultClipTriToCyl(SAxisResult& ar, const SCollisionCylinder& cyl, const SSpaceTri& st,
                                           const SCollisionTri& source) {
    const CVector& N = ar.normal;
    const CVector& S = cyl.start;
    const float nR = N * cyl.right, nU = N * cyl.up;
    // The cylinder's lowest projection on N: the lower axis end less the radial reach. Depths
    // below are measured from it.
    const float base = std::fmin(N * S, N * (S + cyl.axis)) - cyl.radius * std::sqrt(nR * nR + nU * nU);
    bool made = false;
    for (int i = 0; i < 3; ++i) {
        const CVector& Vi = st.vertex(i);
        const CVector& Ei = st.edge(i);
        const uint32_t edgeBit = 1u << i;
        const uint32_t startBit = 8u << i;
        // The end of edge i is the start of the next one, so for edge 2 the bit wraps round to
        // that of vertex 0.
        const uint32_t endBit = 8u << ((i + 1) % 3);
        float t[2] = {0.0f, 0.0f};
        int k = clipLnCyl(SBaseSeg{Vi, Ei}, cyl, t);
        float u[2];
        int ends = 0;
        if (k == 1) {
            if (t[0] >= 0.0f && t[0] <= 1.0f) {
                u[0] = t[0];
                ends = 1;
            }
        } else if (k == 2) {
            if (t[0] > t[1]) {
                std::swap(t[0], t[1]);
            }
            // Drops a stretch lying outside the edge or merely touching its end from outside. A
            // stretch of 0.2 to 1.4 is kept and clamped to 0.2 and 1.
            if (!((t[0] < 0.0f && t[1] <= 0.0f) || (t[0] >= 1.0f && t[1] > 1.0f))) {
                u[0] = std::fmax(t[0], 0.0f);
                u[1] = std::fmin(t[1], 1.0f);
                ends = 2;
            }
        }
        for (int j = 0; j < ends; ++j) {
            float w = u[j];
            if (w < 0.0f || w > 1.0f || (j == 0 && w >= 1.0f)) {
                continue;
            }
            // The exact comparisons work because clamping yields exactly 0 or 1; a vertex then
            // answers to its own flag and an inner point to the edge's.
            uint32_t need = w == 0.0f ? startBit : (w == 1.0f ? endBit : edgeBit);
            if (!(st.flags & need)) {
                continue;
            }
            CVector P = Vi + Ei * w;
            // Height of the point above the cylinder's lowest level, held between 0 and the axis
            // depth. A height of 0.3 with an axis depth of 0.25 gives 0.25.
            float d = std::fmax(0.0f, std::fmin(N * P - base, ar.depth));
            createResult(P.x, P.y, P.z, N.x, N.y, N.z, d, source, 0.0f, 0.0f, nullptr);
            made = true;
        }
    }
    return made;
}

bool CCollisionInfo::cylinderSweepTriangle(const SCollisionCylinder& cyl, const SCollisionTri& tri) {
    ProfileScope scope(ourCylinderSweepTag);
    const CVector n = tri.normal();
    // The face is one-sided, so motion along it or away from it cannot hit.
    if (delta * n >= 0.0f) {
        return false;
    }
    int side = sweepTubeSideOverTriangle(cyl, tri);
    // Negative rules the triangle out altogether, while zero still leaves the landing test to run.
    if (side < 0) {
        return false;
    }
    bool hit = side > 0;
    if (!hit) {
        // The side wall met nothing; the face or a cap may still land on the triangle.
        SSpaceTri st;
        setupSpaceTri(st, tri);
        hit = cylinderLandOnTriangle(cyl, st, tri);
    }
    currentTri = nullptr;
    return hit;
}

// Searches for the time of first touch by testing poses for overlap with the same axis test the
// penetration code uses.
bool CCollisionInfo::cylinderLandOnTriangle(const SCollisionCylinder& cyl, const SSpaceTri& st,
                                            const SCollisionTri& tri) {
    const CVector n = tri.normal();
    const float plane = n * st.V0;
    const float approach = delta * n; // negative: the sweep only runs toward the face
    const float centre = n * (cyl.start + cyl.axis * 0.5f) - plane;
    const float c = std::fmax(-1.0f, std::fmin(1.0f, n * cyl.unitAxis));
    const float reach = cyl.halfLength * std::fabs(c) + cyl.radius * std::sqrt(1.0f - c * c);
    // No contact comes before the cylinder's lowest point reaches the plane.
    float lo = (centre - reach) / -approach;
    // The negated form also replaces NaN with minTime.
    if (!(lo > minTime)) {
        lo = minTime;
    }
    // The end pose; a motion that would carry the cylinder through the face is tested where
    // it has sunk half its reach, its middle still in front.
    const float halfSunk = (centre - 0.5f * reach) / -approach;
    const float tEnd = std::fmax(lo, std::fmin(std::fmin(1.0f, nearestT), halfSunk));
    SCollisionCylinder at = cyl;
    SAxisResult ar;
    auto overlapsAt = [&](float t) {
        // Only the start moves; the axis, frame and radius stay those of the original cylinder.
        at.start = cyl.start + delta * t;
        // Each call overwrites ar, even when it returns false, so the axis of a real overlap has
        // to be copied out at once.
        return inFrontOf(tri, at) && findAxisTriCyl(ar, st, at);
    };
    // The search needs an overlapping pose to halve toward; without one at the end of the range
    // there is no landing.
    if (!overlapsAt(tEnd)) {
        return false;
    }
    SAxisResult hitAxis = ar;
    float t;
    // If the range is empty, ar still belongs to the same pose; otherwise the call has just
    // refilled it for lo.
    if (lo >= tEnd || overlapsAt(lo)) {
        if (lo <= minTime) {
            return false; // already overlapping before the sweep starts: not a landing
        }
        t = lo;
        hitAxis = ar;
    } else {
        // lo clear, hi overlapping: halve toward the first touch and stop on the clear side.
        float hi = tEnd;
        // Twelve halvings shrink the range 4096 times, so 0.8 comes down to about 0.0002.
        for (int i = 0; i < kLandSteps; ++i) {
            float mid = 0.5f * (lo + hi);
            if (overlapsAt(mid)) {
                hi = mid;
                hitAxis = ar;
            } else {
                lo = mid;
            }
        }
        // The last clear time is returned, with the axis taken from the nearest overlapping pose.
        t = lo;
    }
    if (t > 1.0f || t >= nearestT || t < minTime) {
        return false;
    }
    // The cylinder's point deepest along the contact normal, at the time of the hit.
    CVector N = hitAxis.normal;
    if (N.lengthSq() < 0.01f) {
        N = n;
    }
    const CVector& A = cyl.unitAxis;
    // From the middle, half a length against N along the axis, which gives the centre of the cap
    // on the triangle's side.
    CVector P = cyl.start + delta * t + cyl.axis * 0.5f - A * (cyl.halfLength * (N * A > 0.0f ? 1.0f : -1.0f));
    CVector radial = N - A * (N * A);
    // With N along the axis there is no sideways direction and the cap's centre is the contact
    // point; otherwise it moves out to the rim.
    if (radial.lengthSq() > FLT_EPSILON) {
        collide_Normalize(radial);
        P -= radial * cyl.radius;
    }
    SCollisionResult* res = recordSweep(t, P, N, "Invalid interesection point.\n");
    setSweepDepthAndTimes(res, N, delta);
    return true;
}
