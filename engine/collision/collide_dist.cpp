// Closest-point kernels (see collide_dist.h).
#include "engine/collision/collide_dist.h"

#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/roots.h"

#include <cfloat>
#include <cmath>

namespace {

// Registered for the profiler's tag table; the kernels record no events.
ProfileTag ourDistanceTags[] = {
    ProfileTag("COLLIDE_DT2LNLN"), ProfileTag("COLLIDE_DT2LNNLNN"), ProfileTag("COLLIDE_DT2SGPT"),
    ProfileTag("COLLIDE_DT2SGSG"), ProfileTag("COLLIDE_DT2RTPT"),   ProfileTag("COLLIDE_DT2RTSG"),
    ProfileTag("COLLIDE_DT2RTRT"), ProfileTag("COLLIDE_DT2PMPT"),   ProfileTag("COLLIDE_DT2PMSG"),
    ProfileTag("COLLIDE_DT2BXPT"), ProfileTag("COLLIDE_DT2BXLN"),   ProfileTag("COLLIDE_DT2BXSG"),
    ProfileTag("COLLIDE_DT2SPSG")};

// Reads three consecutive floats. dt2TRSG and dt2CISG pass addresses such as &P.x, which relies on
// a CVector keeping x, y and z adjacent.
CVector vec(const float* p) {
    return CVector(p[0], p[1], p[2]);
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A·B - C² is the squared length of e1 × e2, so collinear edges are caught as well as zero ones.
// The limits are absolute: perpendicular edges of length 0.01 give 1e-8, under FLT_EPSILON (about
// 1.19e-7), and count as degenerate.
bool isDegenerate(const CVector& e1, const CVector& e2) {
    float A = e1.lengthSq(), B = e2.lengthSq(), C = e1 * e2;
    return A <= FLT_EPSILON || B <= FLT_EPSILON || std::fabs(A * B - C * C) <= FLT_EPSILON;
}

// The closest triangle parameters of point offset w = P - V0, by region.
void closestTriangleParams(const CVector& e1, const CVector& e2, const CVector& w, float& s, float& t) {
    // The squared distance is a quadratic in s and t, with b0 and b1 half its linear terms. s and
    // t start as its unconstrained minimum still multiplied by det, so their signs, and s + t
    // against det, pick the region without a division. The triangle must not be degenerate,
    // because det and the squared edge lengths become divisors; dt2TRPT checks that first.
    float a00 = e1.lengthSq(), a01 = e1 * e2, a11 = e2.lengthSq();
    float b0 = -(e1 * w), b1 = -(e2 * w);
    float det = std::fabs(a00 * a11 - a01 * a01);
    s = a01 * b1 - a11 * b0;
    t = a01 * b0 - a00 * b1;
    if (s + t <= det) {
        if (s < 0.0f) {
            // Outside both edges that meet at V0. A negative b0 means the distance falls when
            // leaving V0 along e1, so the answer lies on the edge t = 0; otherwise it lies on the
            // edge s = 0.
            if (t < 0.0f && b0 < 0.0f) {
                t = 0.0f;
                s = -b0 >= a00 ? 1.0f : -b0 / a00;
            } else {
                s = 0.0f;
                t = b1 >= 0.0f ? 0.0f : (-b1 >= a11 ? 1.0f : -b1 / a11);
            }
        } else if (t < 0.0f) {
            t = 0.0f;
            s = b0 >= 0.0f ? 0.0f : (-b0 >= a00 ? 1.0f : -b0 / a00);
        } else {
            s /= det;
            t /= det;
        }
    } else if (s < 0.0f) {
        float tmp0 = a01 + b0, tmp1 = a11 + b1;
        // Outside both edges that meet at V2. tmp1 > tmp0 means the distance falls when leaving V2
        // toward V1, so the edge s + t = 1 holds the answer; otherwise the edge s = 0 does. The t
        // < 0 case below mirrors this at V1.
        if (tmp1 > tmp0) {
            float numer = tmp1 - tmp0, denom = a00 - 2.0f * a01 + a11;
            s = numer >= denom ? 1.0f : numer / denom;
            t = 1.0f - s;
        } else {
            s = 0.0f;
            t = tmp1 <= 0.0f ? 1.0f : (b1 >= 0.0f ? 0.0f : -b1 / a11);
        }
    } else if (t < 0.0f) {
        float tmp0 = a01 + b1, tmp1 = a00 + b0;
        if (tmp1 > tmp0) {
            float numer = tmp1 - tmp0, denom = a00 - 2.0f * a01 + a11;
            t = numer >= denom ? 1.0f : numer / denom;
            s = 1.0f - t;
        } else {
            t = 0.0f;
            s = tmp1 <= 0.0f ? 1.0f : (b0 >= 0.0f ? 0.0f : -b0 / a00);
        }
    } else {
        // Beyond the edge V1V2 alone: t = 1 - s turns the quadratic into one in s, and denom is
        // that edge's squared length. With e1 = (1,0,0), e2 = (0,1,0) and w = (1,1,0), numer is 1
        // and denom is 2, so s = t = 0.5.
        float numer = a11 + b1 - a01 - b0;
        if (numer <= 0.0f) {
            s = 0.0f;
            t = 1.0f;
        } else {
            float denom = a00 - 2.0f * a01 + a11;
            s = numer >= denom ? 1.0f : numer / denom;
            t = 1.0f - s;
        }
    }
}

} // namespace

float dt2SGPT(const float* origin, const float* dir, const float* point, float* param) {
    CVector o = vec(origin), d = vec(dir), p = vec(point);
    CVector w = p - o;
    float h = w * d;
    float dd = d.lengthSq();
    float s;
    // Comparing h with 0 and dd before dividing also handles a zero direction: h is then 0, s
    // becomes 0 and the division is never reached.
    if (h <= 0.0f) {
        s = 0.0f;
    } else if (h >= dd) {
        s = 1.0f;
    } else {
        s = h / dd;
    }
    if (param) {
        *param = s;
    }
    return (p - (o + d * s)).lengthSq();
}

float dt2SGSG(const float* p0, const float* d0, const float* p1, const float* d1, float* sOut, float* tOut) {
    CVector P0 = vec(p0), D0 = vec(d0), P1 = vec(p1), D1 = vec(d1);
    CVector W = P1 - P0;
    float a = D0.lengthSq(), b = D0 * D1, c = D1.lengthSq(), e = D0 * W, f = D1 * W;
    float det = a * c - b * b;
    auto dist = [&](float s, float t) { return (P0 + D0 * s - P1 - D1 * t).lengthSq(); };
    float s = 0.0f, t = 0.0f;
    // det equals a·c·sin² of the angle between the segments, so this test depends on the angle and
    // not on the lengths. A zero-length segment makes both sides 0 and goes to the other branch,
    // which keeps a and c nonzero as divisors here.
    if (det > FLT_EPSILON * a * c) {
        s = clamp01((e * c - f * b) / det);
        // The best t for the clamped s. If t leaves [0, 1] it is pinned to the nearer end and s is
        // solved again for that end, because the earlier s belonged to the unclamped t.
        t = (b * s - f) / c;
        if (t < 0.0f) {
            t = 0.0f;
            s = clamp01(e / a);
        } else if (t > 1.0f) {
            t = 1.0f;
            s = clamp01((b + e) / a);
        }
    } else {
        // Parallel or zero-length segments have no single solution, so end-to-end pairs and
        // projections of ends are measured and the smallest distance kept. Two zero-length
        // segments take the pair (0, 1), which is as good as any other.
        float best = FLT_MAX;
        auto take = [&](float cs, float ct) {
            float d = dist(cs, ct);
            if (d < best) {
                best = d;
                s = cs;
                t = ct;
            }
        };
        if (b >= 0.0f) {
            if (f <= -c || e < 0.0f) {
                take(0.0f, 1.0f);
            }
            if (e > a || b < f) {
                take(1.0f, 0.0f);
            }
        } else {
            if (b - f > c || e > a - b) {
                take(1.0f, 1.0f);
            }
            if (e < 0.0f || f > 0.0f) {
                take(0.0f, 0.0f);
            }
        }
        // Projections onto the other line; a zero-length segment has no line to project on.
        if (c > 0.0f && -c <= f && f <= 0.0f) {
            take(0.0f, -f / c);
        }
        if (c > 0.0f && f <= b && b <= f + c) {
            take(1.0f, (b - f) / c);
        }
        if (a > 0.0f && 0.0f <= e && e <= a) {
            take(e / a, 0.0f);
        }
        if (a > 0.0f && -b <= e && e <= a - b) {
            take((e + b) / a, 1.0f);
        }
    }
    if (sOut) {
        *sOut = s;
    }
    if (tOut) {
        *tOut = t;
    }
    return dist(s, t);
}

float dt2TRPT(const SCollisionTri& tri, const float* point, float* sOut, float* tOut) {
    CVector w = vec(point) - tri.V0;
    float w2 = w.lengthSq();
    // Tested ahead of the degenerate check, so a point at V0 gets its distance whatever the
    // triangle's shape.
    if (w2 <= FLT_EPSILON) {
        if (sOut) {
            *sOut = 0.0f;
        }
        if (tOut) {
            *tOut = 0.0f;
        }
        return w2;
    }
    CVector e1 = tri.V1 - tri.V0, e2 = tri.V2 - tri.V0;
    if (isDegenerate(e1, e2)) {
        // Smaller than any squared distance, so a caller looking for the minimum must test for
        // this value before comparing.
        return -FLT_MAX;
    }
    float s, t;
    closestTriangleParams(e1, e2, w, s, t);
    if (sOut) {
        *sOut = s;
    }
    if (tOut) {
        *tOut = t;
    }
    return (w - e1 * s - e2 * t).lengthSq();
}

float dt2TRSG(const SCollisionTri& tri, const float* origin, const float* dir, float* sOut, float* tOut, float* uOut) {
    CVector P = vec(origin), D = vec(dir);
    if (D.lengthSq() <= FLT_EPSILON) {
        if (uOut) {
            *uOut = 0.0f;
        }
        return dt2TRPT(tri, origin, sOut, tOut);
    }
    CVector e1 = tri.V1 - tri.V0, e2 = tri.V2 - tri.V0;
    if (isDegenerate(e1, e2)) {
        return -FLT_MAX;
    }
    CVector w = P - tri.V0;
    auto write = [&](float s, float t, float u) {
        if (sOut) {
            *sOut = s;
        }
        if (tOut) {
            *tOut = t;
        }
        if (uOut) {
            *uOut = u;
        }
    };
    if (w.lengthSq() <= FLT_EPSILON) {
        write(0.0f, 0.0f, 0.0f);
        return w.lengthSq();
    }
    // Solves P + u·D = V0 + s·e1 + t·e2 by triple products. sigma and tau are s and t times det,
    // and det changes sign with the side the segment comes from, hence the two mirrored range
    // tests. A segment nearly parallel to the plane has a tiny det and goes on to the edge and end
    // tests.
    CVector q = D.crossProduct(e2);
    float det = q * e1;
    float sigma = q * w;
    CVector r = w.crossProduct(e1);
    float tau = r * D;
    bool crosses = (det > FLT_EPSILON && sigma >= 0.0f && sigma <= det && tau >= 0.0f && sigma + tau <= det) ||
                   (det < -FLT_EPSILON && sigma <= 0.0f && sigma >= det && tau <= 0.0f && sigma + tau >= det);
    if (crosses) {
        float u = (r * e2) / det;
        if (u >= 0.0f && u <= 1.0f) {
            write(sigma / det, tau / det, u);
            return 0.0f;
        }
    }
    CVector n = tri.normal();
    CVector end = P + D;
    // Vectors in the triangle's plane, one per edge. They point inward as long as the normal runs
    // along e1 × e2, so a positive product puts the point on the inner side of that edge.
    CVector m01 = n.crossProduct(tri.V1 - tri.V0);
    CVector m12 = n.crossProduct(tri.V2 - tri.V1);
    CVector m20 = (tri.V2 - tri.V0).crossProduct(n);
    float pIn[3] = {m01 * (P - tri.V0), m12 * (P - tri.V1), m20 * (P - tri.V0)};
    float eIn[3] = {m01 * (end - tri.V0), m12 * (end - tri.V1), m20 * (end - tri.V0)};
    float best = FLT_MAX, bs = 0.0f, bt = 0.0f, bu = 0.0f;
    auto take = [&](float d, float s, float t, float u) {
        if (d < best) {
            best = d;
            bs = s;
            bt = t;
            bu = u;
        }
    };
    float u, wv;
    // An edge is skipped when both segment ends lie inside it. If all three are skipped, both end
    // tests below pass, so finite input always yields a candidate.
    if (pIn[0] <= FLT_EPSILON || eIn[0] <= FLT_EPSILON) {
        CVector e = tri.V1 - tri.V0;
        float d = dt2SGSG(&P.x, &D.x, &tri.V0.x, &e.x, &u, &wv);
        take(d, wv, 0.0f, u);
    }
    if (pIn[1] <= FLT_EPSILON || eIn[1] <= FLT_EPSILON) {
        CVector e = tri.V2 - tri.V1;
        float d = dt2SGSG(&P.x, &D.x, &tri.V1.x, &e.x, &u, &wv);
        // A fraction wv along V1V2 is V0 + (1 - wv)·e1 + wv·e2; wv = 0.25 gives s = 0.75 and t =
        // 0.25.
        take(d, 1.0f - wv, wv, u);
    }
    if (pIn[2] <= FLT_EPSILON || eIn[2] <= FLT_EPSILON) {
        CVector e = tri.V2 - tri.V0;
        float d = dt2SGSG(&P.x, &D.x, &tri.V0.x, &e.x, &u, &wv);
        take(d, 0.0f, wv, u);
    }
    float s, t;
    if (pIn[0] > -FLT_EPSILON && pIn[1] > -FLT_EPSILON && pIn[2] > -FLT_EPSILON) {
        // Cannot return -FLT_MAX here, as the same degenerate check has already passed.
        float d = dt2TRPT(tri, &P.x, &s, &t);
        take(d, s, t, 0.0f);
    }
    if (eIn[0] > -FLT_EPSILON && eIn[1] > -FLT_EPSILON && eIn[2] > -FLT_EPSILON) {
        float d = dt2TRPT(tri, &end.x, &s, &t);
        take(d, s, t, 1.0f);
    }
    write(bs, bt, bu);
    return best;
}

float dt2CIPT(const float* centre, const float* R, float radius, float x, float y, float z, float* circlePoint) {
    CVector C = vec(centre);
    // The second column of R must have unit length, or h is not the height above the circle's
    // plane.
    CVector A(R[1], R[5], R[9]);
    CVector X(x, y, z);
    CVector rel = X - C;
    float h = A * rel;
    CVector W = rel - A * h;
    float w2 = W.lengthSq();
    if (w2 > FLT_EPSILON) {
        CVector Q = C + W * (radius / std::sqrt(w2));
        if (circlePoint) {
            circlePoint[0] = Q.x;
            circlePoint[1] = Q.y;
            circlePoint[2] = Q.z;
        }
        return (X - Q).lengthSq();
    }
    if (circlePoint) {
        circlePoint[0] = circlePoint[1] = circlePoint[2] = FLT_MAX;
    }
    return radius * radius + h * h;
}

float dt2CISG(const float* centre, const float* R, float radius, const float* origin, const float* dir,
              float* circlePoint, float* uOut) {
    CVector C = vec(centre), P = vec(origin), D = vec(dir);
    CVector A(R[1], R[5], R[9]);
    CVector W = P - C;
    CVector Wp = W - A * (W * A);
    CVector Dp = D - A * (D * A);
    float k = W * D;
    float m = Wp * Dp;
    float Lw = Wp.lengthSq(), Ld = Dp.lengthSq(), dd = D.lengthSq();
    float r2 = radius * radius;
    // Setting the derivative of the distance to zero gives (k + dd·u)·|Wp + u·Dp| = r·(m + Ld·u).
    // Squaring removes the root and leaves this quartic, c0 being the constant term. It also
    // admits false solutions and maxima, so the loop measures each root and keeps the nearest.
    float c0 = k * k * Lw - r2 * m * m;
    float c1 = 2.0f * m * k * k + 2.0f * k * dd * Lw - 2.0f * r2 * m * Ld;
    float c2 = k * k * Ld + 4.0f * k * dd * m + dd * dd * Lw - r2 * Ld * Ld;
    float c3 = 2.0f * k * dd * Ld + 2.0f * dd * dd * m;
    float c4 = dd * dd * Ld;
    float roots[4];
    int n = 0;
    if (!CalcRootA(roots, n, c0, c1, c2, c3, c4, 1.1920929e-05f)) {
        n = 0;
    }
    float best = FLT_MAX;
    for (int i = 0; i < n; ++i) {
        float u = roots[i] > 1.0f ? 1.0f : (roots[i] < 0.0f ? 0.0f : roots[i]);
        CVector X = P + D * u;
        float q[3];
        float d = dt2CIPT(&C.x, R, radius, X.x, X.y, X.z, q);
        if (d < best) {
            best = d;
            if (uOut) {
                *uOut = u;
            }
            if (circlePoint) {
                circlePoint[0] = q[0];
                circlePoint[1] = q[1];
                circlePoint[2] = q[2];
            }
        }
    }
    return best;
}
