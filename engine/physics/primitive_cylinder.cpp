// The cylinder geom with its prism and its sphere, plane and capsule generators.
#include "engine/physics/primitive_cylinder.h"

#include "engine/collision/collide_dist.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"
#include "engine/physics/primitive_convex.h"

#include <cfloat>
#include <cmath>
#include <new>

using namespace cylinder_util;

namespace {

// Upper bound on what cylinderPrismSides returns. It sizes the stack arrays in buildPrism, so a
// larger side count there needs a larger value here.
constexpr int kMaxSides = 16;

// Builds an upright prism around local y whose corners lie on the cylinder's rims, so its flat
// sides cut inside the round surface: with 4 sides and r = 0.5 each side face is about 0.354 from
// the axis. Vertices 0 to n-1 are the top ring and n to 2n-1 the bottom ring, and the triangle
// indices below rely on that. The caller owns the returned geom, which belongs to no space.
dxGeom* buildPrism(float r, float L) {
    const int n = cylinderPrismSides(r);
    float v[2 * kMaxSides * 3];
    unsigned short tri[(4 * kMaxSides - 4) * 3];
    for (int i = 0; i < n; ++i) {
        const float theta = 6.2831855f * float(i) / float(n);
        const float x = r * std::sin(theta);
        const float z = r * std::cos(theta);
        float* top = v + 3 * i;
        float* bottom = v + 3 * (n + i);
        top[0] = bottom[0] = x;
        top[2] = bottom[2] = z;
        top[1] = 0.5f * L;
        bottom[1] = -0.5f * L;
    }
    int t = 0;
    auto add = [&](int a, int b, int c) {
        tri[3 * t] = static_cast<unsigned short>(a);
        tri[3 * t + 1] = static_cast<unsigned short>(b);
        tri[3 * t + 2] = static_cast<unsigned short>(c);
        ++t;
    };
    // Two triangles close each side, and next wraps to 0 on the last one. The corner order makes
    // the normals point outward.
    for (int i = 0; i < n; ++i) {
        const int next = (i + 1) % n;
        add(i, n + i, n + next);
        add(n + next, next, i);
    }
    // Each cap is a fan from its first corner, the bottom one in reverse order so that it also
    // faces outward. Sides and caps give 2n + 2(n - 2) = 4n - 4 triangles, which for n = 16 is 60
    // and fills tri exactly.
    for (int j = 1; j <= n - 2; ++j) {
        add(0, j, j + 1);
        add(n, n + j + 1, n + j);
    }
    char message[200] = {};
    bool warning = false;
    // The prism's corner messages are of no use here: its shape is known good.
    return CreateConvex(nullptr, v, 2 * n, tri, t, message, &warning);
}

} // namespace

// The limits are exclusive, so a radius of exactly 1 already gives 6 sides. Every result is even
// and at most kMaxSides.
int cylinderPrismSides(float r) {
    if (r < 1.0f) {
        return 4;
    }
    if (r < 2.0f) {
        return 6;
    }
    if (r < 4.0f) {
        return 8;
    }
    if (r < 6.0f) {
        return 10;
    }
    if (r < 8.0f) {
        return 12;
    }
    if (r < 16.0f) {
        return 14;
    }
    return 16;
}

dxCylinder::dxCylinder(dxSpace* space, float radius, float length)
    : dxGeom(space, 1), mRadius(radius), mLength(length) {
    mClass = eGeomCylinder;
    mOther = buildPrism(radius, length);
}

// The cylinder owns its prism. A pointer obtained through GeomCylinderGetParams ends its life here
// or at the next GeomCylinderSetParams.
dxCylinder::~dxCylinder() {
    if (mOther) {
        GeomDestroy(mOther);
    }
}

void dxCylinder::computeAABB() {
    if (mTransform) {
        GeomUpdateTransform(this);
    }
    const float* R = mR;
    for (int k = 0; k < 3; ++k) {
        // Half extent along world axis k of the box with half sides radius, half length and radius
        // that encloses the cylinder. It can be larger than the tight bound but not smaller: an
        // upright cylinder turned 45 degrees about its axis gets about 1.414 times the radius in x
        // and z.
        const float e =
            0.5f * mLength * std::fabs(R[4 * k + 1]) + mRadius * (std::fabs(R[4 * k]) + std::fabs(R[4 * k + 2]));
        mAABB[2 * k] = mPos[k] - e;
        mAABB[2 * k + 1] = mPos[k] + e;
    }
}

dxGeom* CreateCylinder(dxSpace* space, float radius, float length) {
    // The nothrow form returns null when memory runs out, which is what makes the check below
    // reachable.
    dxCylinder* c = new (std::nothrow) dxCylinder(space, radius, length);
    if (!c) {
        GTFO("Out of memory");
    }
    return c;
}

void GeomCylinderSetParams(dxGeom* g, float radius, float length) {
    dxCylinder* c = static_cast<dxCylinder*>(g);
    c->mRadius = radius;
    c->mLength = length;
    // The prism must follow the shape, or hulls would collide with the old size.
    if (c->mOther) {
        GeomDestroy(c->mOther);
    }
    c->mOther = buildPrism(radius, length);
    // Comes last, when the size and the prism already agree.
    GeomMoved(g);
}

void GeomCylinderGetParams(dxGeom* g, float* radius, float* length, dxGeom** other) {
    dxCylinder* c = static_cast<dxCylinder*>(g);
    *radius = c->mRadius;
    *length = c->mLength;
    if (other) {
        *other = c->mOther;
    }
}

// Separating-axis test with up to three directions: the cylinder's axis, the radial direction to
// the sphere's centre and the line from the nearest rim point. Each gives a signed gap, negative
// when overlapping. A positive gap ends the test, otherwise the gap closest to zero wins, since it
// needs the least motion to part the shapes. Gives at most one contact.
int CollideCylS(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    const dxCylinder* cyl = static_cast<dxCylinder*>(o1);
    const float* p1 = o1->mPos;
    const float* p2 = o2->mPos;
    const float s = GeomSphereGetRadius(o2);
    const float h = 0.5f * cyl->mLength;
    const float r = cyl->mRadius;
    float a[3], c0[3], c2[3];
    column(o1->mR, 1, a);
    column(o1->mR, 0, c0);
    column(o1->mR, 2, c2);
    float d[3];
    sub3(p2, p1, d);
    const float t = dot3(d, a);
    // With h = 1, s = 0.5 and the centre 1.2 along the axis the gap is -0.3, an overlap of 0.3.
    float best = std::fabs(t) - (h + s);
    if (best > 0.0f) {
        return 0;
    }
    bool axisBest = true;
    float n[3] = {0, 0, 0};
    // Removing the axial part of d leaves the radial direction, so for a centre off the axis du is
    // its distance from the axis.
    float u[3] = {d[0] - t * a[0], d[1] - t * a[1], d[2] - t * a[2]};
    Normalize3(u);
    const float du = dot3(d, u);
    const float q = du - (r + s);
    if (q > 0.0f) {
        return 0;
    }
    if (q > best) {
        best = q;
        axisBest = false;
        const float sg = du < 0.0f ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            n[k] = sg * u[k];
        }
    }
    // Beyond both the cap and the side the nearest feature is the rim, and the two tests above can
    // report a false overlap. With h = r = 1, s = 0.5 and the centre at 1.4 both along and across
    // the axis, both gaps are -0.1, yet the rim is about 0.566 away, so e is positive and there is
    // no contact.
    if (std::fabs(t) > h && std::fabs(du) > r) {
        float dn[3] = {d[0], d[1], d[2]};
        Normalize3(dn);
        const float cap = dot3(dn, a) > 0.0f ? h : -h;
        float x = dot3(dn, c0), z = dot3(dn, c2);
        // Scales the radial part to the radius to land on the rim. A zero length would divide by
        // zero, so the cap's centre is used instead.
        const float l = std::sqrt(x * x + z * z);
        if (l > 0.0f) {
            x *= r / l;
            z *= r / l;
        } else {
            x = z = 0.0f;
        }
        float rim[3], v[3];
        for (int k = 0; k < 3; ++k) {
            rim[k] = p1[k] + x * c0[k] + cap * a[k] + z * c2[k];
        }
        sub3(p2, rim, v);
        const float e = std::sqrt(dot3(v, v)) - s;
        if (e > 0.0f) {
            return 0;
        }
        if (e > best) {
            best = e;
            axisBest = false;
            Normalize3(v);
            for (int k = 0; k < 3; ++k) {
                n[k] = v[k];
            }
        }
    }
    if (axisBest) {
        const float sg = t < 0.0f ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            n[k] = sg * a[k];
        }
    }
    // The sphere's surface point deepest in the cylinder. n runs from the cylinder to the sphere,
    // and write stores it flipped, toward the cylinder.
    float pos[3] = {p2[0] - n[0] * s, p2[1] - n[1] * s, p2[2] - n[2] * s};
    write(contacts, pos, n, -best, true);
    return 1;
}

// Finds the cylinder's deepest point P below the plane, then tries one or two more points at the
// same end or along the same side. The contact limit is not consulted, so contacts needs room for
// three entries. The plane's normal is stored unflipped.
int CollideCylPlane(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    const dxCylinder* cyl = static_cast<dxCylinder*>(o1);
    const float* p1 = o1->mPos;
    float plane[4];
    GeomPlaneGetParams(o2, plane);
    const float h = 0.5f * cyl->mLength;
    const float r = cyl->mRadius;
    float a[3], c0[3], c2[3];
    column(o1->mR, 1, a);
    column(o1->mR, 0, c0);
    column(o1->mR, 2, c2);
    const float nx = dot3(plane, c0), nz = dot3(plane, c2), ny = dot3(plane, a);
    // m is the length of the plane normal's part across the axis. It is zero when the axis is
    // parallel to the normal; k then stays 0 instead of dividing by zero, and P becomes the cap's
    // centre.
    const float m = std::sqrt(nx * nx + nz * nz);
    const float k = m > 0.0f ? 1.0f / m : 0.0f;
    const float u = r * k * nx, w = r * k * nz;
    const float sigma = ny > 0.0f ? h : -h;
    // Depth of P: sigma * ny equals h * |ny|, and r * m is the reach of the round side toward the
    // plane.
    const float D = plane[3] - dot3(plane, p1) + sigma * ny + r * m;
    if (D < 0.0f) {
        return 0;
    }
    float P[3];
    for (int i = 0; i < 3; ++i) {
        P[i] = p1[i] - u * c0[i] - sigma * a[i] - w * c2[i];
    }
    int n = 0;
    write(contactAt(contacts, n++, stride), P, plane, D, false);
    // Adds P moved by scale along dir if that point is still below the plane. The passed depth is
    // D less the rise above P that the move causes.
    auto more = [&](const float* dir, float scale, float depth) {
        if (depth > 0.0f) {
            float Q[3] = {P[0] + scale * dir[0], P[1] + scale * dir[1], P[2] + scale * dir[2]};
            write(contactAt(contacts, n++, stride), Q, plane, depth, false);
        }
    };
    // 0.7071 is the cosine of 45 degrees. A cylinder nearer to lying down is supported at both
    // ends of its lowest side line; one nearer to standing gets rim points mirrored across c0 and
    // c2.
    if (std::fabs(ny) <= 0.70710677f) {
        more(a, 2.0f * sigma, D - std::fabs(2.0f * ny * sigma));
    } else {
        more(c0, 2.0f * u, D - std::fabs(2.0f * nx * u));
        more(c2, 2.0f * w, D - std::fabs(2.0f * nz * w));
    }
    return n;
}

// Separating-axis test over a fixed set of candidate directions. best holds the largest signed gap
// so far, n its direction from the cylinder toward the capsule, and code which candidate won,
// because the contact point is found differently for each. Gives at most one contact.
int CollideCylCapsule(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    const dxCylinder* cyl = static_cast<dxCylinder*>(o1);
    const float* p1 = o1->mPos;
    const float* p2 = o2->mPos;
    float rho, capLength;
    GeomCapsuleGetParams(o2, &rho, &capLength);
    const float g = 0.5f * capLength;
    const float h = 0.5f * cyl->mLength;
    const float r = cyl->mRadius;
    float a[3], c0[3], c2[3], b[3], e0[3], e1[3];
    column(o1->mR, 1, a);
    column(o1->mR, 0, c0);
    column(o1->mR, 2, c2);
    // The capsule lies along its local z, column 2, while the cylinder lies along its local y,
    // column 1.
    column(o2->mR, 2, b);
    column(o2->mR, 0, e0);
    column(o2->mR, 1, e1);
    float d[3];
    sub3(p2, p1, d);
    // Length of x's part across the cylinder's axis; times r it is the reach of the round
    // cross-section along x.
    auto radialLen = [&](const float* x) {
        const float x0 = dot3(x, c0), x2 = dot3(x, c2);
        return std::sqrt(x0 * x0 + x2 * x2);
    };

    int code = 0;
    float best = std::fabs(dot3(d, a)) - (h + rho + g * std::fabs(dot3(b, a)));
    float n[3];
    const float sa = dot3(d, a) < 0.0f ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) {
        n[k] = sa * a[k];
    }
    // Only a strictly larger gap replaces the current one, so on a tie the earlier candidate
    // stays.
    auto take = [&](float value, int c, const float* dir, float sign) {
        if (value > best) {
            best = value;
            code = c;
            for (int k = 0; k < 3; ++k) {
                n[k] = sign * dir[k];
            }
        }
    };

    float s0[3], s1[3], q0[3], q1[3];
    for (int k = 0; k < 3; ++k) {
        s0[k] = p1[k] + h * a[k];
        s1[k] = p1[k] - h * a[k];
        q0[k] = p2[k] + g * b[k];
        q1[k] = p2[k] - g * b[k];
    }
    // t1 and t2 run from the + end to the - end of each segment, hence the subtractions below: t1
    // = 0.5 gives the cylinder's centre.
    float t1 = 0.0f, t2 = 0.0f;
    ClosestSegSeg(s0, s1, q0, q1, &t1, &t2);
    float cp1[3], cp2[3], v[3], vh[3];
    for (int k = 0; k < 3; ++k) {
        cp1[k] = s0[k] - t1 * 2.0f * h * a[k];
        cp2[k] = q0[k] - t2 * 2.0f * g * b[k];
        v[k] = cp2[k] - cp1[k];
        vh[k] = v[k];
    }
    const bool interior = t1 > 0.0f && t1 < 1.0f;
    Normalize3(vh);
    {
        // Projects both shapes on the line between the closest axis points as world intervals, and
        // disjoint intervals end the test at once.
        const float cc = dot3(p2, vh);
        const float capLo = cc - g * std::fabs(dot3(vh, b)) - rho;
        const float capHi = cc + g * std::fabs(dot3(vh, b)) + rho;
        const float cyc = dot3(p1, vh);
        const float ye = extent(vh, a, h, r);
        if (cyc + ye < capLo || capHi < cyc - ye) {
            return 0;
        }
        take(capLo - (cyc + ye), 2, vh, 1.0f);
    }
    {
        // The part of v across the cylinder's axis, for contact with the round side. As w is
        // perpendicular to a, the cylinder reaches only r along it and no h term is needed.
        float w[3];
        const float v0 = dot3(v, c0), v2 = dot3(v, c2);
        for (int k = 0; k < 3; ++k) {
            w[k] = v0 * c0[k] + v2 * c2[k];
        }
        Normalize3(w);
        const float dw = dot3(d, w);
        take(std::fabs(dw) - (rho + r + g * std::fabs(dot3(w, b))), 3, w, dw < 0.0f ? -1.0f : 1.0f);
    }
    // The clamp keeps rounding from putting a negative number under the root. With nearly parallel
    // axes this direction would repeat the previous one, so it is skipped.
    const float ab = std::fmin(1.0f, std::fabs(dot3(a, b)));
    if (std::sqrt(1.0f - ab * ab) > 1.1920929e-06f) {
        float u[3];
        const float v0 = dot3(v, e0), v1 = dot3(v, e1);
        for (int k = 0; k < 3; ++k) {
            // u is negated here and take receives -1, so the stored normal again follows v.
            u[k] = -(v0 * e0[k] + v1 * e1[k]);
        }
        Normalize3(u);
        take(std::fabs(dot3(d, u)) - (rho + h * std::fabs(dot3(u, a)) + r * radialLen(u)), 4, u, -1.0f);
    }
    // Codes 6 and 7 are set only after qpt has been written, so the default case at the end never
    // reads these zeros.
    float qpt[3] = {0, 0, 0};
    if (!interior) {
        float C[3];
        // Picks the cap on the capsule's side. A closest point strictly inside the cylinder's axis
        // makes the rim search unnecessary.
        const float cs = dot3(vh, a) > 0.0f ? h : -h;
        for (int k = 0; k < 3; ++k) {
            C[k] = p1[k] + cs * a[k];
        }
        float dir[3] = {2.0f * g * b[0], 2.0f * g * b[1], 2.0f * g * b[2]};
        float rimPt[3], tau = 0.0f;
        const float dist = dt2CISG(C, o1->mR, r, q1, dir, rimPt, &tau);
        if (dist < FLT_MAX) {
            float j[3];
            for (int k = 0; k < 3; ++k) {
                qpt[k] = q1[k] + tau * dir[k];
                j[k] = qpt[k] - rimPt[k];
            }
            Normalize3(j);
            const float dj = dot3(d, j);
            take(std::fabs(dj) - (h * std::fabs(dot3(j, a)) + r * radialLen(j) + rho + g * std::fabs(dot3(j, b))), 6, j,
                 dj < 0.0f ? -1.0f : 1.0f);
            float mm[3];
            const float j0 = dot3(j, e0), j1 = dot3(j, e1);
            for (int k = 0; k < 3; ++k) {
                // Dropping the part along the capsule's axis makes its segment reach nothing in
                // this direction, so the gap below has no g term.
                mm[k] = j0 * e0[k] + j1 * e1[k];
            }
            Normalize3(mm);
            const float dm = dot3(d, mm);
            take(std::fabs(dm) - (h * std::fabs(dot3(mm, a)) + r * radialLen(mm) + rho), 7, mm,
                 dm < 0.0f ? -1.0f : 1.0f);
        }
    }
    // A gap of exactly zero still counts as touching and gives a contact of depth 0.
    if (best > 0.0f) {
        return 0;
    }
    float pos[3];
    for (int k = 0; k < 3; ++k) {
        switch (code) {
        case 0: {
            // Chooses the end of the capsule's segment that lies farther against n, that is,
            // deeper in the cylinder.
            const float gs = dot3(n, b) > 0.0f ? -g : g;
            pos[k] = p2[k] - n[k] * rho + gs * b[k];
            break;
        }
        case 2:
        case 3:
            pos[k] = cp1[k] + n[k] * r;
            break;
        case 4:
            pos[k] = cp2[k] - n[k] * rho;
            break;
        default:
            pos[k] = qpt[k] - n[k] * rho;
            break;
        }
    }
    write(contacts, pos, n, -best, true);
    return 1;
}
