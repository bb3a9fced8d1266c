// Ray, particle and tube kernels: the first time of contact of a ray, a thrown particle or a
// moving tube with one target, and the line-against-cylinder routine the tube kernels share.
#include "engine/collision/collide_main.h"

#include <cfloat>
#include <cmath>

namespace {

// Finds when a ray, a thrown particle or a moving tube first touches one target, and stores the
// hit in the query. The round targets are reduced to a line against a cylinder in contactTubeLn,
// whose two times pickSweepTime narrows to one; two tubes solve their own quadratic instead. Times
// are fractions of the motion, and nearestT, shared by all the kernels, bounds which hits still
// count. A kernel changes the query only after its last rejection test, through recordTriangleHit
// or recordSweep.
const char* const kKernelNoSlot = "Invalid interesection point.\n";
const char* const kNoSlotTube = "Invalid intersection point.\n";

} // namespace

// Treats the tube as an infinite cylinder of radius R: the parts of line and offset along the axis
// are removed, and a·t² + 2b·t + c = 0 is solved for the rest. Callers must test the length
// themselves. With R = 1, a start 3 from the axis and a motion of 4 straight at it, a = 16, b =
// -12, c = 8 and q = 8, so the times are 0.5 and 1.
bool contactTubeLn(const SCollisionTube& tube, float extra, const float* origin, const float* dir, float& tIn,
                   float& tOut) {
    if (tube.halfLength <= 1.1920929e-06f || extra < 0.0f) {
        return false;
    }
    float R = tube.radius + extra;
    const CVector& u = tube.unitAxis;
    CVector d(dir[0], dir[1], dir[2]);
    CVector dp = d - u * (d * u);
    float a = dp.lengthSq();
    // A line parallel to the axis never changes its distance from it, so there is no crossing time
    // and the divisions by a would fail.
    if (a <= FLT_EPSILON) {
        return false;
    }
    CVector w = CVector(origin[0], origin[1], origin[2]) - tube.start;
    CVector wp = w - u * (w * u);
    float b = wp * dp;
    float c = wp.lengthSq() - R * R;
    float disc = 4.0f * (b * b - a * c);
    if (disc < 0.0f) {
        return false;
    }
    float q = std::sqrt(disc);
    tIn = (q - 2.0f * b) / (2.0f * a);
    if (q < FLT_EPSILON) {
        // A grazing line has a single time. The huge negative tOut makes pickSweepTime refuse the
        // hit when tIn is already before minTime.
        tOut = -FLT_MAX;
        return true;
    }
    float r = -(2.0f * b + q) / (2.0f * a);
    if (r < tIn) {
        tOut = tIn;
        tIn = r;
    } else {
        tOut = r;
    }
    return true;
}

// Takes the entry time, or the exit time when the entry lies before minTime. With minTime 0, times
// -0.5 and 0.25 give 0.25. A time equal to nearestT is refused, so of two simultaneous hits the
// first one found stays.
bool CCollisionInfo::pickSweepTime(float tIn, float tOut, float& t) const {
    if (tIn < 0.0f && tOut < 0.0f) {
        return false;
    }
    t = tIn < minTime ? tOut : tIn;
    return !(t > 1.0f || t >= nearestT || t < minTime);
}

void CCollisionInfo::recordTriangleHit(float t, const CVector& point, const SCollisionTri& tri, const char* fatalText) {
    updateIntersectT(t);
    SCollisionResult* res = takeResultSlot(fatalText);
    res->point = point;
    res->normal = tri.normal();
    res->sourceTri = &tri;
    res->setTriangle(&tri);
}

SCollisionResult* CCollisionInfo::recordSweep(float t, const CVector& point, const CVector& normal,
                                              const char* fatalText) {
    updateIntersectT(t);
    SCollisionResult* r = takeResultSlot(fatalText);
    r->point = point;
    r->normal = normal;
    r->sourceTri = currentTri;
    r->setTriangle(currentTri);
    return r;
}

void CCollisionInfo::setSweepDepthAndTimes(SCollisionResult* r, const CVector& normal, const CVector& motion) {
    float rest = nearestT >= 1.0f ? 0.0f : 1.0f - nearestT;
    r->depth = -(normal * motion) * rest;
    r->firstTime = nearestT;
    r->secondTime = FLT_MAX;
}

bool CCollisionInfo::rayIntersectTriangle(const SCollisionRay& r, const SCollisionTri& tri) {
    CVector n = tri.normal();
    float dn = n * r.delta;
    if (dn >= 0.0f) {
        return false;
    }
    float s = n * tri.V0 - n * r.start;
    // Tests the time before dividing. Since dn is negative, s > 0 means the start is behind the
    // plane, and s <= dn * nearestT means t >= nearestT. With dn = -4 and nearestT = 0.5 the bound
    // is -2: s = -1 gives t = 0.25 and passes, s = -3 would give 0.75.
    if (s > 0.0f || s <= dn * nearestT) {
        return false;
    }
    float t = s / dn;
    CVector P = r.start + r.delta * t;
    if (!tri.containsPoint(P)) {
        return false;
    }
    recordTriangleHit(t, P, tri, kKernelNoSlot);
    return true;
}

bool CCollisionInfo::particleIntersectTriangle(const SCollisionParticle& p, const SCollisionTri& tri) {
    CVector n = tri.normal();
    float nv = n * p.velocity;
    float na = n * p.acceleration;
    float t;
    if (na == 0.0f) {
        if (nv >= 0.0f) {
            return false;
        }
        float g = n * tri.V0 - n * p.position;
        if (g > 0.0f || g <= nv * nearestT) {
            return false;
        }
        t = g / nv;
    } else {
        float h0 = n * p.position - n * tri.V0;
        float disc = nv * nv - 2.0f * na * h0;
        if (disc < 0.0f) {
            return false;
        }
        float root = std::sqrt(disc);
        // Roots of h0 + nv·t + na·t²/2 = 0. The speed along the normal is -root at the first and
        // +root at the second, so the first is the crossing into the front face whatever the sign
        // of na. With h0 = 2, nv = 0 and na = -4 the candidates are 1 and -1, and 1 is taken.
        float candidates[2] = {(-nv - root) / na, (-nv + root) / na};
        bool taken = false;
        for (float c : candidates) {
            if (c >= 0.0f && c <= nearestT && n * (p.velocity + p.acceleration * c) < 0.0f) {
                t = c;
                taken = true;
                break;
            }
        }
        if (!taken) {
            return false;
        }
    }
    CVector P = p.positionAt(t);
    if (!tri.containsPoint(P)) {
        return false;
    }
    recordTriangleHit(t, P, tri, kKernelNoSlot);
    return true;
}

bool CCollisionInfo::rayIntersectTube(const SCollisionRay& r, const SCollisionTube& tube) {
    if (tube.radius <= FLT_EPSILON || tube.halfLength <= FLT_EPSILON) {
        return false;
    }
    return sweepAgainstTubeSide(tube, 0.0f, r.start, r.delta, kNoSlotTube);
}

bool CCollisionInfo::sweepAgainstTubeSide(const SCollisionTube& tube, float radius, const CVector& origin,
                                          const CVector& dir, const char* fatalText) {
    float tIn, tOut, t;
    if (!contactTubeLn(tube, radius, &origin.x, &dir.x, tIn, tOut) || !pickSweepTime(tIn, tOut, t)) {
        return false;
    }
    CVector P = origin + dir * t;
    CVector w = P - tube.start;
    float s = w * tube.unitAxis;
    // The axis runs from start over twice the half length; a crossing beyond either end belongs to
    // the infinite cylinder only.
    if (s < 0.0f || s > 2.0f * tube.halfLength) {
        return false;
    }
    CVector n = w - tube.unitAxis * s;
    collide_Normalize(n);
    // At an exit the outward normal points along the motion, so a start inside the tube gives no
    // hit here even though pickSweepTime may have offered tOut.
    if (n * dir >= 0.0f) {
        return false;
    }
    SCollisionResult* res = recordSweep(t, P - n * radius, n, fatalText);
    setSweepDepthAndTimes(res, n, dir);
    return true;
}

bool CCollisionInfo::tubeSweepSphere(const SCollisionTube& tube, const SBaseSphere& sph) {
    if (tube.radius + sph.radius <= FLT_EPSILON || tube.halfLength <= FLT_EPSILON) {
        return false;
    }
    // The sphere is held as the moving point: seen from the tube it travels by -delta, against a
    // cylinder widened by the sphere's radius.
    CVector back = -delta;
    float tIn, tOut, t;
    if (!contactTubeLn(tube, sph.radius, &sph.centre.x, &back.x, tIn, tOut) || !pickSweepTime(tIn, tOut, t)) {
        return false;
    }
    CVector Q = tube.start + delta * t;
    CVector w = sph.centre - Q;
    float s = w * tube.unitAxis;
    if (s < 0.0f || s > 2.0f * tube.halfLength) {
        return false;
    }
    CVector n = tube.unitAxis * s - w;
    collide_Normalize(n);
    if (n * deltaDir >= 0.0f) {
        return false;
    }
    SCollisionResult* res = recordSweep(t, Q + tube.unitAxis * s - n * tube.radius, n, kKernelNoSlot);
    setSweepDepthAndTimes(res, n, delta);
    return true;
}

bool CCollisionInfo::tubeSweepTube(const SCollisionTube& tube, const CVector& b0, const CVector& b1, float rb) {
    const CVector& a = tube.start;
    const CVector& A = tube.axis;
    const CVector& d = delta;
    CVector e = b0 - b1;
    CVector m = A.crossProduct(e);
    float mm = m.lengthSq();
    if (mm < 0.000001f) {
        return false;
    }
    CVector w = b1 - a;
    // p is the shortest vector between the two axis lines at time 0 and v its change per unit
    // time, both with the parts along A and e taken out. Contact is where |p + v·t| equals the sum
    // of the radii. Nearly parallel axes were refused above because mm divides here.
    CVector p = w + e * ((w.crossProduct(A) * m) / mm) - A * ((w.crossProduct(e) * m) / mm);
    CVector v = e * ((A.crossProduct(d) * m) / mm) - d - A * ((e.crossProduct(d) * m) / mm);
    float vv = v.lengthSq();
    if (vv < 0.000001f) {
        return false;
    }
    float S = tube.radius + rb;
    float B = 2.0f * (p * v);
    float disc = B * B - 4.0f * vv * (p.lengthSq() - S * S);
    if (!(disc > 0.0f)) {
        return false;
    }
    float t = (-B - std::sqrt(disc)) / (2.0f * vv);
    if (t > 1.0f || t >= nearestT || t < minTime) {
        return false;
    }
    CVector Q = a + d * t;
    CVector k = b1 - Q;
    // Where the closest points lie along each axis, as fractions: sA from the moving tube's start,
    // sB from b1 towards b0. Outside 0 to 1 the lines meet but the tubes' sides do not.
    float sA = (k.crossProduct(e) * m) / mm;
    float sB = (k.crossProduct(A) * m) / mm;
    if (sA < 0.0f || sA > 1.0f || sB < 0.0f || sB > 1.0f) {
        return false;
    }
    CVector cA = Q + A * sA;
    CVector cB = b1 + e * sB;
    CVector n = cA - cB;
    collide_Normalize(n);
    SCollisionResult* res = recordSweep(t, cB + n * rb, n, kKernelNoSlot);
    float rest = nearestT >= 1.0f ? 0.0f : 1.0f - nearestT;
    res->depth = -(n * d) * rest;
    return true;
}
