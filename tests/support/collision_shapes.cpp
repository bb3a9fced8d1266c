// Collision test shapes and double-precision references (see collision_shapes.h).
#include "tests/support/collision_shapes.h"

#include <algorithm>
#include <cmath>

// Supplies triangles, random geometry and slow but plain reference answers to hold collision code
// against. Inputs arrive as float vectors and are widened to double before the arithmetic.
// Distance references return squared distances. Sweep references return the fraction of the
// movement at first contact, from 0 to 1, or nothing when there is no hit. The larger references
// are put together from the smaller ones, so a change to the inside test or the root finder
// reaches many of them.
ContactListQuery::ContactListQuery() {
    q.setResultList(list, 0, 12);
}

namespace {

DVec operator+(DVec a, DVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
DVec operator-(DVec a, DVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec operator*(DVec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(DVec a, DVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec cross(DVec a, DVec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double len2(DVec a) {
    return dot(a, a);
}
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The segment runs from a to a + d, and a zero-length one counts as the point a. With a at the
// origin, d = (10, 0, 0) and p = (13, 4, 0), s is 1.3 clamped to 1, and the result is 9 + 16 = 25.
double pointSegDist2(DVec p, DVec a, DVec d) {
    double dd = len2(d);
    double s = dd > 0.0 ? clamp01(dot(p - a, d) / dd) : 0.0;
    return len2(p - (a + d * s));
}

// Barycentric inside test of a point in the triangle's plane.
bool insideTri(DVec p, DVec a, DVec b, DVec c) {
    // The normal comes from the same corners, so either winding works, and the >= tests count
    // edges and corners as inside.
    DVec n = cross(b - a, c - a);
    return dot(cross(b - a, p - a), n) >= 0.0 && dot(cross(c - b, p - b), n) >= 0.0 &&
           dot(cross(a - c, p - c), n) >= 0.0;
}

// Smallest root in [lo, hi] of a·t² + b·t + c = 0 that is an entry (the function falls through
// zero), for a ≥ 0.
std::optional<double> entryRoot(double a, double b, double c) {
    // Without movement there is no entry. The range is left to the callers, which check for 0 to 1
    // themselves.
    if (a <= 0.0) {
        return std::nullopt;
    }
    double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        return std::nullopt;
    }
    // The smaller root is where the distance falls to the limit. For a gap of 5, a reach of 1 and
    // a movement of 10 straight in, a = 100, b = -100 and c = 24, which gives (100 - 20) / 200 =
    // 0.4.
    return (-b - std::sqrt(disc)) / (2.0 * a);
}

} // namespace

DVec toD(const CVector& v) {
    return {v.x, v.y, v.z};
}

SCollisionTri makeTri(const CVector& a, const CVector& b, const CVector& c, uint32_t flags) {
    SCollisionTri t;
    t.V0 = a;
    t.V1 = b;
    t.V2 = c;
    t.flags = flags;
    t.computeNormal();
    return t;
}

SEdgeTri makeEdgeTri(const CVector& a, const CVector& b, const CVector& c, uint32_t flags) {
    SEdgeTri t;
    // The base part is assigned first because the edges are worked out from its corners.
    static_cast<SCollisionTri&>(t) = makeTri(a, b, c, flags);
    t.computeEdges();
    t.bounds.empty();
    t.bounds.add(a);
    t.bounds.add(b);
    t.bounds.add(c);
    return t;
}

std::vector<SCollisionTri> gridFloor(float x0, float y, float z0, int cells, float size, uint32_t flags) {
    std::vector<SCollisionTri> tris;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            CVector p00(x0 + i * size, y, z0 + j * size);
            CVector p10(x0 + (i + 1) * size, y, z0 + j * size);
            CVector p01(x0 + i * size, y, z0 + (j + 1) * size);
            CVector p11(x0 + (i + 1) * size, y, z0 + (j + 1) * size);
            // Counter-clockwise seen from above: (V1 - V0) × (V2 - V1) points up.
            tris.push_back(makeTri(p00, p01, p11, flags));
            tris.push_back(makeTri(p00, p11, p10, flags));
        }
    }
    return tris;
}

std::vector<SCollisionTri> boxTriangles(const CBoundingBox3D& box, uint32_t flags) {
    std::vector<SCollisionTri> tris;
    for (const auto& idx : kBoxTri) {
        tris.push_back(makeTri(box.corner(idx[0]), box.corner(idx[1]), box.corner(idx[2]), flags));
    }
    return tris;
}

CVector randomPoint(std::mt19937& rng, float extent) {
    std::uniform_real_distribution<float> u(-extent, extent);
    // Separate declarators fix the drawing order as x, y, z; draws written as constructor
    // arguments could be evaluated in any order.
    float x = u(rng), y = u(rng), z = u(rng);
    return CVector(x, y, z);
}

CVector randomUnit(std::mt19937& rng) {
    // Three independent normal draws favour no direction, so the scaled vector is spread evenly
    // over the sphere. Very short draws are thrown away, as dividing by their length would magnify
    // rounding.
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (;;) {
        float x = g(rng), y = g(rng), z = g(rng);
        CVector v(x, y, z);
        float l = v.length();
        if (l > 1e-3f) {
            return v * (1.0f / l);
        }
    }
}

std::vector<SCollisionTri> triangleSoup(uint32_t seed, int count, float extent) {
    std::mt19937 rng(seed);
    std::vector<SCollisionTri> tris;
    float minEdge = 0.1f * extent;
    while (int(tris.size()) < count) {
        CVector a = randomPoint(rng, extent), b = randomPoint(rng, extent), c = randomPoint(rng, extent);
        if ((b - a).length() < minEdge || (c - b).length() < minEdge || (a - c).length() < minEdge) {
            continue;
        }
        // Keep clear of slivers: the area against the longest edge.
        float area2 = (b - a).crossProduct(c - a).length();
        float longest = std::max({(b - a).length(), (c - b).length(), (a - c).length()});
        // area2 is twice the area, so this asks for a height over the longest edge of at least a
        // fifth of that edge: with a longest edge of 10, a height under 2 is rejected.
        if (area2 < 0.2f * longest * longest) {
            continue;
        }
        tris.push_back(makeTri(a, b, c));
    }
    return tris;
}

double refSegSegDist2(const CVector& p0, const CVector& d0, const CVector& p1, const CVector& d1) {
    DVec P0 = toD(p0), D0 = toD(d0), P1 = toD(p1), D1 = toD(d1);
    auto f = [&](double s, double t) { return len2(P0 + D0 * s - P1 - D1 * t); };
    // The squared distance is a convex function of s and t, so its minimum over the unit square
    // lies on the border or at the one stationary point inside. The corners also cover segments of
    // zero length, for which the divisions below are skipped.
    double best = std::min({f(0, 0), f(0, 1), f(1, 0), f(1, 1)});
    double a = len2(D0), b = dot(D0, D1), c = len2(D1), e = dot(D0, P1 - P0), g = dot(D1, P1 - P0);
    // Each edge of the unit square, minimised in closed form.
    if (c > 0) {
        best = std::min(best, f(0, clamp01(-g / c)));
        best = std::min(best, f(1, clamp01((b - g) / c)));
    }
    if (a > 0) {
        best = std::min(best, f(clamp01(e / a), 0));
        best = std::min(best, f(clamp01((e + b) / a), 1));
    }
    double det = a * c - b * b;
    // The limit is relative to the lengths, so scale does not matter. Parallel segments are
    // skipped without loss, because their minimum is also reached on the border.
    if (det > 1e-12 * a * c) {
        double s = (e * c - g * b) / det, t = (e * b - g * a) / det;
        if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
            best = std::min(best, f(s, t));
        }
    }
    return best;
}

double refPointTriDist2(const SCollisionTri& tri, const CVector& p) {
    DVec a = toD(tri.V0), b = toD(tri.V1), c = toD(tri.V2), P = toD(p);
    DVec n = cross(b - a, c - a);
    double nn = len2(n);
    // The normal is not of unit length, so dividing by its squared length makes up for both uses
    // of it. With n = (0, 2, 0) and a point 3 above the plane, the factor is 6 / 4 = 1.5, which
    // moves the point down by 3. The triangle must have an area.
    DVec proj = P - n * (dot(P - a, n) / nn);
    if (insideTri(proj, a, b, c)) {
        return len2(P - proj);
    }
    return std::min({pointSegDist2(P, a, b - a), pointSegDist2(P, b, c - b), pointSegDist2(P, c, a - c)});
}

double refSegTriDist2(const SCollisionTri& tri, const CVector& p, const CVector& d) {
    DVec a = toD(tri.V0), b = toD(tri.V1), c = toD(tri.V2), P = toD(p), D = toD(d);
    DVec n = cross(b - a, c - a);
    double h0 = dot(P - a, n), h1 = dot(P + D - a, n);
    if ((h0 <= 0 && h1 >= 0) || (h0 >= 0 && h1 <= 0)) {
        // Equal heights here mean that the segment lies in the plane; the end point and edge
        // distances below then find any overlap. Otherwise heights of 2 and -6 put the crossing at
        // 2 / 8 = 0.25 of the segment.
        if (h0 != h1) {
            DVec x = P + D * (h0 / (h0 - h1));
            if (insideTri(x, a, b, c)) {
                return 0.0;
            }
        }
    }
    return std::min({refPointTriDist2(tri, p), refPointTriDist2(tri, p + d),
                     refSegSegDist2(p, d, tri.V0, tri.V1 - tri.V0), refSegSegDist2(p, d, tri.V1, tri.V2 - tri.V1),
                     refSegSegDist2(p, d, tri.V2, tri.V0 - tri.V2)});
}

double refPointCircleDist2(const CVector& centre, const CVector& axis, double radius, const CVector& p) {
    DVec C = toD(centre), A = toD(axis), X = toD(p);
    A = A * (1.0 / std::sqrt(len2(A)));
    DVec rel = X - C;
    double h = dot(rel, A);
    DVec w = rel - A * h;
    double wl = std::sqrt(len2(w));
    // The distance is to the circle's line, not to the disc it encloses. For a radius of 5, a
    // point 9 from the axis and 3 above the plane gives 16 + 9 = 25.
    return (wl - radius) * (wl - radius) + h * h;
}

double refSegCircleDist2(const CVector& centre, const CVector& axis, double radius, const CVector& p,
                         const CVector& d) {
    auto f = [&](double u) {
        return refPointCircleDist2(centre, axis, radius,
                                   CVector(float(p.x + u * d.x), float(p.y + u * d.y), float(p.z + u * d.z)));
    };
    // The distance along the segment can have more than one dip, so the samples first pick the
    // deepest one; a golden-section search alone could settle in the wrong dip.
    const int kSamples = 2000;
    double bestU = 0, best = f(0);
    for (int i = 1; i <= kSamples; ++i) {
        double u = double(i) / kSamples, v = f(u);
        if (v < best) {
            best = v;
            bestU = u;
        }
    }
    // Golden-section refinement around the best sample.
    double lo = std::max(0.0, bestU - 1.0 / kSamples), hi = std::min(1.0, bestU + 1.0 / kSamples);
    for (int i = 0; i < 60; ++i) {
        double m1 = lo + (hi - lo) * 0.381966, m2 = lo + (hi - lo) * 0.618034;
        if (f(m1) < f(m2)) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    // Keeping the best sample means that refinement can never make the answer worse.
    return std::min(best, f(0.5 * (lo + hi)));
}

std::optional<double> refRayTriangle(const CVector& start, const CVector& delta, const SCollisionTri& tri) {
    DVec a = toD(tri.V0), b = toD(tri.V1), c = toD(tri.V2), S = toD(start), D = toD(delta);
    DVec n = cross(b - a, c - b);
    double dn = dot(n, D);
    // Rays parallel to the plane or leaving through the back are no hit; a positive s below means
    // the start is already behind the plane. With dn = -8 and s = -2 the hit is at t = 0.25.
    if (dn >= 0) {
        return std::nullopt;
    }
    double s = dot(n, a - S);
    if (s > 0) {
        return std::nullopt;
    }
    double t = s / dn;
    if (t > 1.0) {
        return std::nullopt;
    }
    if (!insideTri(S + D * t, a, b, c)) {
        return std::nullopt;
    }
    return t;
}

std::optional<double> refMovingSphereSphere(const CVector& c, double r, const CVector& d, const CVector& p, double R) {
    DVec C = toD(c), D = toD(d), Pp = toD(p);
    DVec w = C - Pp;
    double S = r + R;
    // Overlap at the start is a hit at time 0. Exact touching goes on to the equation, which gives
    // 0 for a sphere moving in and a negative root, rejected below, for one moving away.
    if (len2(w) < S * S) {
        return 0.0;
    }
    auto t = entryRoot(len2(D), 2.0 * dot(w, D), len2(w) - S * S);
    if (!t || *t < 0.0 || *t > 1.0) {
        return std::nullopt;
    }
    return t;
}

std::optional<double> refMovingSphereTubeWall(const CVector& c, double r, const CVector& d, const CVector& a,
                                              const CVector& axis, double R) {
    DVec C = toD(c), D = toD(d), A = toD(a), U = toD(axis);
    double L = std::sqrt(len2(U));
    U = U * (1.0 / L);
    DVec w = C - A;
    // Removing the parts along the axis turns the tube into a circle in two dimensions. Movement
    // parallel to the axis leaves dp at zero, and the root finder then reports no entry.
    DVec wp = w - U * dot(w, U), dp = D - U * dot(D, U);
    double S = r + R;
    if (len2(wp) < S * S) {
        return std::nullopt; // inside the infinite cylinder at the start: no wall entry
    }
    auto t = entryRoot(len2(dp), 2.0 * dot(wp, dp), len2(wp) - S * S);
    if (!t || *t < 0.0 || *t > 1.0) {
        return std::nullopt;
    }
    double s = dot(w + D * *t, U);
    // The contact must lie between the two ends of the tube. The ends themselves are not rounded
    // here, so callers test them as spheres.
    if (s < 0.0 || s > L) {
        return std::nullopt;
    }
    return t;
}

std::optional<double> refMovingSphereTriangle(const CVector& c, double r, const CVector& d, const SCollisionTri& tri) {
    DVec a = toD(tri.V0), b = toD(tri.V1), cc = toD(tri.V2), C = toD(c), D = toD(d);
    DVec n = cross(b - a, cc - b);
    n = n * (1.0 / std::sqrt(len2(n)));
    std::optional<double> best;
    auto take = [&](std::optional<double> t) {
        if (t && *t >= 0.0 && *t <= 1.0 && (!best || *t < *best)) {
            best = t;
        }
    };
    double h0 = dot(C - a, n), dn = dot(D, n);
    if (dn != 0.0) {
        // Both faces are tried, because the sphere may come from either side. With r = 1, a height
        // of 5 and a movement of -8 along the normal, the near side gives t = 0.5 and the far side
        // 0.75, and take keeps the earlier.
        for (double side : {1.0, -1.0}) {
            double t = (side * r - h0) / dn;
            DVec touch = C + D * t - n * (side * r);
            if (insideTri(touch, a, b, cc)) {
                take(t);
            }
        }
    }
    // Corners and edges are spheres and tubes of radius 0, which catch the contacts whose touching
    // point falls outside the face.
    for (int i = 0; i < 3; ++i) {
        take(refMovingSphereSphere(c, r, d, tri.vertex(i), 0.0));
        take(refMovingSphereTubeWall(c, r, d, tri.vertex(i), tri.vertex((i + 1) % 3) - tri.vertex(i), 0.0));
    }
    return best;
}
