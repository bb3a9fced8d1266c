// Standard primitive geoms and their pair generators (see collision_std.h).
#include "engine/physics/collision_std.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"

#include <cmath>
#include <new>

namespace {

// Column i of a rotation: the local axis i in world space.
void axis(const float* R, int i, float* out) {
    // Rows are four floats apart, so stepping by 4 walks down a column; the fourth float of a row
    // is not read.
    out[0] = R[i];
    out[1] = R[4 + i];
    out[2] = R[8 + i];
}

void setNormal(ContactGeom* c, const float* n) {
    c->normal[0] = n[0];
    c->normal[1] = n[1];
    c->normal[2] = n[2];
}

// The Create functions allocate with nothrow new, which yields null instead of throwing, so this
// check is where a failed allocation is caught.
template <class T> T* created(T* g) {
    if (!g) {
        GTFO("Out of memory");
    }
    return g;
}

// Has to run before mPos or mR is read for a bounding box; a geom without mTransform has its pose
// used as it stands.
void updatePose(dxGeom* g) {
    if (g->mTransform) {
        GeomUpdateTransform(g);
    }
}

// Expects half extents already measured along the world axes, and stores them as min and max pairs
// per axis.
void boxAround(dxGeom* g, const float* half) {
    for (int i = 0; i < 3; ++i) {
        g->mAABB[2 * i] = g->mPos[i] - half[i];
        g->mAABB[2 * i + 1] = g->mPos[i] + half[i];
    }
}

// The low 16 bits of flags hold the caller's contact budget. It can be 0, so CollideBoxPlane
// raises it to 1 and the capsule generators just test for at least 2.
int budget(int flags) {
    return flags & 0xffff;
}

} // namespace

ProfileTag profileTag_p_CollideSphereSphere("p_CollideSphereSphere");
ProfileTag profileTag_p_CollideSphereBox("p_CollideSphereBox");
ProfileTag profileTag_p_CollideSpherePlane("p_CollideSpherePlane");
ProfileTag profileTag_p_CollideBoxPlane("p_CollideBoxPlane");
ProfileTag profileTag_p_CollideCapsuleSphere("p_CollideCapsuleSphere");
ProfileTag profileTag_p_CollideCapsuleCapsule("p_CollideCapsuleCapsule");
ProfileTag profileTag_p_CollideCapsulePlane("p_CollideCapsulePlane");

dxSphere::dxSphere(dxSpace* space, float radius) : dxGeom(space, 1), mRadius(radius) {
    mClass = eGeomSphere;
}

void dxSphere::computeAABB() {
    updatePose(this);
    const float h[3] = {mRadius, mRadius, mRadius};
    boxAround(this, h);
}

dxBox::dxBox(dxSpace* space, float lx, float ly, float lz) : dxGeom(space, 1), mSide{lx, ly, lz} {
    mClass = eGeomBox;
}

void dxBox::computeAABB() {
    updatePose(this);
    float h[3];
    for (int i = 0; i < 3; ++i) {
        // World axis i is reached by the absolute values of row i times the half sides. A 2 x 4 x
        // 2 box turned 45 degrees about z gets 0.5 * (0.707 * 2 + 0.707 * 4) = 2.12 on x and y,
        // and 1 on z.
        h[i] = 0.5f * (std::fabs(mR[i * 4] * mSide[0]) + std::fabs(mR[i * 4 + 1] * mSide[1]) +
                       std::fabs(mR[i * 4 + 2] * mSide[2]));
    }
    boxAround(this, h);
}

dxCapsule::dxCapsule(dxSpace* space, float radius, float length) : dxGeom(space, 1), mRadius(radius), mLength(length) {
    mClass = eGeomCapsule;
}

void dxCapsule::computeAABB() {
    updatePose(this);
    float h[3];
    for (int i = 0; i < 3; ++i) {
        // mLength is the distance between the two cap centres, without the caps. With radius 0.5
        // and length 2 along z, the half extent is 0.5 + 1 = 1.5 on z and 0.5 on x and y.
        h[i] = mRadius + 0.5f * std::fabs(mR[i * 4 + 2] * mLength);
    }
    boxAround(this, h);
}

// The coefficients describe the plane n·x = d in world space, with the solid side below it. They
// are stored as given, without normalising, so (a, b, c) must be a unit vector for the generators'
// depths to be distances.
dxPlane::dxPlane(dxSpace* space, float a, float b, float c, float d) : dxGeom(space, 0), mP{a, b, c, d} {
    mClass = eGeomPlane;
}

void dxPlane::computeAABB() {
    for (int i = 0; i < 3; ++i) {
        // A plane has no extent to measure, so it gets a huge but finite box on every axis,
        // whatever its tilt.
        mAABB[2 * i] = -999999.0f;
        mAABB[2 * i + 1] = 999999.0f;
    }
}

dxGeom* CreateSphere(dxSpace* space, float radius) {
    return created(new (std::nothrow) dxSphere(space, radius));
}

dxGeom* CreateBox(dxSpace* space, float lx, float ly, float lz) {
    return created(new (std::nothrow) dxBox(space, lx, ly, lz));
}

dxGeom* CreateCapsule(dxSpace* space, float radius, float length) {
    return created(new (std::nothrow) dxCapsule(space, radius, length));
}

dxGeom* CreatePlane(dxSpace* space, float a, float b, float c, float d) {
    return created(new (std::nothrow) dxPlane(space, a, b, c, d));
}

void GeomSphereSetRadius(dxGeom* g, float radius) {
    static_cast<dxSphere*>(g)->mRadius = radius;
    // A new size changes the bounding box although the pose is the same, so the setters report the
    // geom as moved; a direct write to the member would skip that.
    GeomMoved(g);
}

float GeomSphereGetRadius(dxGeom* g) {
    // The cast is unchecked, here as in the other accessors: the caller must already know the
    // geom's class, as setupGeomODE does from its switch.
    return static_cast<dxSphere*>(g)->mRadius;
}

void GeomBoxSetLengths(dxGeom* g, float lx, float ly, float lz) {
    dxBox* b = static_cast<dxBox*>(g);
    b->mSide[0] = lx;
    b->mSide[1] = ly;
    b->mSide[2] = lz;
    GeomMoved(g);
}

void GeomBoxGetLengths(dxGeom* g, float* lengths) {
    const dxBox* b = static_cast<dxBox*>(g);
    lengths[0] = b->mSide[0];
    lengths[1] = b->mSide[1];
    lengths[2] = b->mSide[2];
}

void GeomCapsuleSetParams(dxGeom* g, float radius, float length) {
    dxCapsule* c = static_cast<dxCapsule*>(g);
    c->mRadius = radius;
    c->mLength = length;
    GeomMoved(g);
}

void GeomCapsuleGetParams(dxGeom* g, float* radius, float* length) {
    const dxCapsule* c = static_cast<dxCapsule*>(g);
    *radius = c->mRadius;
    *length = c->mLength;
}

void GeomPlaneGetParams(dxGeom* g, float* out) {
    const dxPlane* p = static_cast<dxPlane*>(g);
    for (int i = 0; i < 4; ++i) {
        out[i] = p->mP[i];
    }
}

int GeomGetSizeInBytes(dxGeom* g) {
    int size;
    switch (g->mClass) {
    case eGeomSphere:
        size = sizeof(dxSphere);
        break;
    case eGeomBox:
        size = sizeof(dxBox);
        break;
    case eGeomCapsule:
        size = sizeof(dxCapsule);
        break;
    case eGeomPlane:
        size = sizeof(dxPlane);
        break;
    default:
        size = sizeof(dxGeom);
        break;
    }
    // A pose of 16 floats (64 bytes) is added when the geom owns one and has no body; a geom on a
    // body is not charged for it.
    if ((g->mFlags & kGeomOwnPose) && !g->mBody) {
        size += 16 * sizeof(float);
    }
    return size;
}

int CollideSphereSphere(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    ProfileScope profile(profileTag_p_CollideSphereSphere);
    return CollideSpheres(o1->mPos, static_cast<dxSphere*>(o1)->mRadius, o2->mPos, static_cast<dxSphere*>(o2)->mRadius,
                          contacts);
}

// Moves the sphere's centre into the box's frame and clamps it to the box, which gives the closest
// point. If nothing was clamped the centre is inside and leaves through the nearest face;
// otherwise the normal runs from the closest point to the centre. Either way it points from the
// box toward the sphere.
int CollideSphereBox(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    ProfileScope profile(profileTag_p_CollideSphereBox);
    const float radius = static_cast<dxSphere*>(o1)->mRadius;
    const dxBox* box = static_cast<dxBox*>(o2);
    const float* R = o2->mR;
    const float p[3] = {o1->mPos[0] - o2->mPos[0], o1->mPos[1] - o2->mPos[1], o1->mPos[2] - o2->mPos[2]};
    float t[3], h[3];
    bool clamped = false;
    for (int i = 0; i < 3; ++i) {
        t[i] = R[i] * p[0] + R[4 + i] * p[1] + R[8 + i] * p[2];
        h[i] = 0.5f * box->mSide[i];
        if (t[i] < -h[i]) {
            t[i] = -h[i];
            clamped = true;
        } else if (t[i] > h[i]) {
            t[i] = h[i];
            clamped = true;
        }
    }
    ContactGeom* c = contacts;
    if (!clamped) {
        int best = 0;
        // The comparison below is strict, so on a tie the lower axis wins and the result stays
        // repeatable.
        float least = h[0] - std::fabs(t[0]);
        for (int i = 1; i < 3; ++i) {
            const float l = h[i] - std::fabs(t[i]);
            if (l < least) {
                least = l;
                best = i;
            }
        }
        c->pos[0] = o1->mPos[0];
        c->pos[1] = o1->mPos[1];
        c->pos[2] = o1->mPos[2];
        float n[3];
        axis(R, best, n);
        const float sign = t[best] > 0.0f ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i) {
            c->normal[i] = sign * n[i];
        }
        // The sphere has to travel to the face and then its own radius beyond. With half sides of
        // 1, radius 0.5 and the centre at x = 0.8, least is 0.2, the depth 0.7 and the normal +x.
        c->depth = least + radius;
        return 1;
    }
    float q[3], r[4];
    for (int i = 0; i < 3; ++i) {
        // Rotates the clamped point back to world directions, still relative to the box's centre,
        // so that it can be subtracted from p.
        q[i] = R[i * 4] * t[0] + R[i * 4 + 1] * t[1] + R[i * 4 + 2] * t[2];
        r[i] = p[i] - q[i];
    }
    r[3] = 0.0f;
    const float depth = radius - std::sqrt(dot3(r, r));
    // A depth of exactly zero still counts as a contact: just touching is reported.
    if (depth < 0.0f) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        c->pos[i] = o2->mPos[i] + q[i];
    }
    Normalize3(r);
    setNormal(c, r);
    c->depth = depth;
    return 1;
}

int CollideSpherePlane(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    ProfileScope profile(profileTag_p_CollideSpherePlane);
    const float radius = static_cast<dxSphere*>(o1)->mRadius;
    const float* P = static_cast<dxPlane*>(o2)->mP;
    // The depth is that of the sphere's lowest point. For the plane z = 0, radius 0.5 and a centre
    // at z = 0.3 it is 0 - 0.3 + 0.5 = 0.2, and the contact sits at z = -0.2, on the sphere and
    // not on the plane.
    const float depth = P[3] - dot3(P, o1->mPos) + radius;
    if (depth < 0.0f) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        contacts->pos[i] = o1->mPos[i] - radius * P[i];
    }
    setNormal(contacts, P);
    contacts->depth = depth;
    return 1;
}

// Finds the box's deepest corner, then tries its neighbours along the two edges that rise least
// from the plane, so a box lying flat gets up to three contacts to rest on.
int CollideBoxPlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideBoxPlane);
    const float* side = static_cast<dxBox*>(o1)->mSide;
    const float* n = static_cast<dxPlane*>(o2)->mP;
    const float* R = o1->mR;
    const float* p = o1->mPos;
    float ax[3][3], A[3], B[3];
    for (int i = 0; i < 3; ++i) {
        axis(R, i, ax[i]);
        // A[i] is how far the full edge i climbs along the normal, with its sign; B[i] is the size
        // of that climb.
        A[i] = side[i] * dot3(n, ax[i]);
        B[i] = std::fabs(A[i]);
    }
    const float depth = n[3] + 0.5f * (B[0] + B[1] + B[2]) - dot3(n, p);
    if (depth < 0.0f) {
        return 0;
    }
    int maxc = budget(flags);
    // A budget of 0 still yields one contact, and a larger budget than 3 gains nothing.
    maxc = maxc < 1 ? 1 : (maxc > 3 ? 3 : maxc);
    float corner[3] = {p[0], p[1], p[2]};
    for (int k = 0; k < 3; ++k) {
        // Each half step goes against the normal, so the three together end at the deepest corner.
        const float s = A[k] > 0.0f ? -0.5f : 0.5f;
        for (int i = 0; i < 3; ++i) {
            corner[i] += s * side[k] * ax[k][i];
        }
    }
    ContactGeom* c = contactAt(contacts, 0, stride);
    for (int i = 0; i < 3; ++i) {
        c->pos[i] = corner[i];
    }
    setNormal(c, n);
    c->depth = depth;
    if (maxc == 1) {
        return 1;
    }
    int e2, e3;
    // Orders the edges by climb: e2 gets the smallest B and e3 the next. With B = {0.1, 0.5, 0.3},
    // e2 is 0 and e3 is 2.
    if (B[0] < B[1]) {
        if (B[2] < B[0]) {
            e2 = 2;
            e3 = 0;
        } else {
            e2 = 0;
            e3 = B[1] < B[2] ? 1 : 2;
        }
    } else if (B[2] < B[1]) {
        e2 = 2;
        e3 = 1;
    } else {
        e2 = 1;
        e3 = B[0] < B[2] ? 0 : 2;
    }
    // Each further contact is the deepest corner walked along one edge, toward the plane.
    auto edgeContact = [&](int index, int edge, float d) {
        ContactGeom* e = contactAt(contacts, index, stride);
        // The opposite sign to the one that placed the corner, also when A is 0, so a full side
        // leads to the edge's other end and not off the box.
        const float s = A[edge] > 0.0f ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i) {
            e->pos[i] = corner[i] + s * side[edge] * ax[edge][i];
        }
        setNormal(e, n);
        e->depth = d;
    };
    const float d2 = depth - B[e2];
    // e2 climbs least, so if its far corner clears the plane, the corner's other neighbours do
    // too.
    if (d2 < 0.0f) {
        return 1;
    }
    edgeContact(1, e2, d2);
    if (maxc == 2) {
        return 2;
    }
    const float d3 = depth - B[e2] - B[e3];
    if (d3 < 0.0f) {
        return 2;
    }
    edgeContact(2, e3, d3);
    return 3;
}

// Reduces the capsule to a sphere of its radius at the axis point nearest the other centre. The
// clamp keeps that point between the cap centres: with length 2, a projection of 1.7 becomes 1.
int CollideCapsuleSphere(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int) {
    ProfileScope profile(profileTag_p_CollideCapsuleSphere);
    const dxCapsule* cap = static_cast<dxCapsule*>(o1);
    float a[3];
    axis(o1->mR, 2, a);
    const float d[3] = {o2->mPos[0] - o1->mPos[0], o2->mPos[1] - o1->mPos[1], o2->mPos[2] - o1->mPos[2]};
    float s = dot3(a, d);
    const float h = 0.5f * cap->mLength;
    if (s > h) {
        s = h;
    }
    if (s < -h) {
        s = -h;
    }
    const float q[3] = {o1->mPos[0] + s * a[0], o1->mPos[1] + s * a[1], o1->mPos[2] + s * a[2]};
    return CollideSpheres(q, cap->mRadius, o2->mPos, static_cast<dxSphere*>(o2)->mRadius, contacts);
}

// Nearly parallel capsules that overlap lengthwise have no single closest pair, so they get a
// contact at both ends of the shared stretch, or one at its middle. Other pairs use the closest
// points of the two segments.
int CollideCapsuleCapsule(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideCapsuleCapsule);
    const dxCapsule* c1 = static_cast<dxCapsule*>(o1);
    const dxCapsule* c2 = static_cast<dxCapsule*>(o2);
    const float* p1 = o1->mPos;
    const float* p2 = o2->mPos;
    float a1[3], a2[3];
    axis(o1->mR, 2, a1);
    axis(o2->mR, 2, a2);
    const float h1 = 0.5f * c1->mLength, h2 = 0.5f * c2->mLength;
    float k = dot3(a1, a2);
    // 1 - k * k is the squared sine of the angle between the axes, so this accepts about 0.18
    // degrees.
    if (1.0f - k * k < 0.00001f) {
        // Makes both axes run the same way, so that one parameter can serve for both capsules.
        if (k < 0.0f) {
            a2[0] = -a2[0];
            a2[1] = -a2[1];
            a2[2] = -a2[2];
        }
        const float d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
        const float q = dot3(a1, d);
        // The point at t on the first axis lies at t + q on the second, and both must stay within
        // their half lengths. With h1 = h2 = 1 and q = 1.5, lo is -1 and hi is -0.5; a negative
        // result for hi - lo means no shared stretch.
        const float lo = std::fmax(-h1, -h2 - q);
        const float hi = std::fmin(h1, h2 - q);
        if (lo <= hi) {
            auto at = [&](float t, ContactGeom* out) {
                const float s1[3] = {p1[0] + t * a1[0], p1[1] + t * a1[1], p1[2] + t * a1[2]};
                const float s2[3] = {p2[0] + (t + q) * a2[0], p2[1] + (t + q) * a2[1], p2[2] + (t + q) * a2[2]};
                return CollideSpheres(s1, c1->mRadius, s2, c2->mRadius, out);
            };
            if (budget(flags) >= 2 && lo < hi) {
                if (at(lo, contactAt(contacts, 0, stride)) && at(hi, contactAt(contacts, 1, stride))) {
                    return 2;
                }
            }
            // Also reached when one of the two ends misses; the middle contact then overwrites
            // whatever went into the first slot.
            return at(0.5f * (lo + hi), contacts);
        }
    }
    const float e1a[3] = {p1[0] - h1 * a1[0], p1[1] - h1 * a1[1], p1[2] - h1 * a1[2]};
    const float e1b[3] = {p1[0] + h1 * a1[0], p1[1] + h1 * a1[1], p1[2] + h1 * a1[2]};
    float b1[3], b2[3];
    // The parallel branch may have flipped a2 before finding no shared stretch, so the axis is
    // read afresh.
    axis(o2->mR, 2, a2);
    for (int i = 0; i < 3; ++i) {
        b1[i] = p2[i] - h2 * a2[i];
        b2[i] = p2[i] + h2 * a2[i];
    }
    float cp1[3], cp2[3];
    ClosestLineSegmentPoints(e1a, e1b, b1, b2, cp1, cp2);
    return CollideSpheres(cp1, c1->mRadius, cp2, c2->mRadius, contacts);
}

int CollideCapsulePlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideCapsulePlane);
    const dxCapsule* cap = static_cast<dxCapsule*>(o1);
    const float* n = static_cast<dxPlane*>(o2)->mP;
    float a[3];
    axis(o1->mR, 2, a);
    // Picks the end that lies deeper: the one against the axis when the axis leans along the
    // normal.
    const float sign = dot3(n, a) > 0.0f ? -1.0f : 1.0f;
    const float h = 0.5f * cap->mLength;
    auto end = [&](float s, ContactGeom* c) {
        float p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = o1->mPos[i] + s * h * a[i];
        }
        const float depth = n[3] - dot3(n, p) + cap->mRadius;
        if (depth < 0.0f) {
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            c->pos[i] = p[i] - cap->mRadius * n[i];
        }
        setNormal(c, n);
        c->depth = depth;
        return 1;
    };
    // The other end is no deeper, so a miss here settles the pair. An upright capsule of length 2
    // and radius 0.5 centred 1.2 above the plane has its lower end 0.3 deep, while the upper end
    // gives -1.7 and adds no contact.
    if (!end(sign, contacts)) {
        return 0;
    }
    if (budget(flags) >= 2 && end(-sign, contactAt(contacts, 1, stride))) {
        return 2;
    }
    return 1;
}
