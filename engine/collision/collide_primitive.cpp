// Collision primitives: set-up, instancing, query boxes and the small geometric tests.
#include "engine/collision/collide_primitive.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

ProfileTag ourSetupConvexHullTag("CCoInfo_setupConvexHull");
ProfileTag ourSetupConvexHullFacesTag("CCoInfo_setupConvexHullFaces");
ProfileTag ourInstanceConvexHullTag("CCoInfo_instanceConvexHull");

// Positions have P taken off before M is applied, while instanceDir leaves P out because
// directions, deltas and normals don't depend on where the frame sits. Mixing the two would shift
// a direction by the frame's position.
CVector instancePoint(const CVector& q, const CVector& P, const CMatrix& M) {
    return M.xformI2B(q - P);
}

CVector instanceDir(const CVector& d, const CMatrix& M) {
    return M.xformI2B(d);
}

// R is read as three rows of four floats, so the entries of one column lie four apart and the
// fourth float of each row is skipped. Column 1, for example, is R[1], R[5], R[9].
CVector column(const float* R, int c) {
    return CVector(R[c], R[4 + c], R[8 + c]);
}

// The normal follows the winding a, b, c.
CVector triNormal(const CVector& a, const CVector& b, const CVector& c, bool* usable) {
    CVector e0 = b - a;
    CVector e1 = c - b;
    CVector n = e0.crossProduct(e1);
    // The squared cross product equals both squared edge lengths times sin² of the angle between
    // them, so this test depends on shape and not on size: sin² must exceed FLT_EPSILON, an angle
    // of roughly 0.02 degrees. The strict comparison also rejects a zero-length edge, where both
    // sides are 0.
    if (n.lengthSq() > FLT_EPSILON * e0.lengthSq() * e1.lengthSq()) {
        collide_Normalize(n);
        *usable = true;
        return n;
    }
    *usable = false;
    return CVector(0.0f, 0.0f, 0.0f);
}

// Adds v on the max side when positive, else on the min side.
void sweepAxis(float& mn, float& mx, float v) {
    if (v > 0.0f) {
        mx += v;
    } else {
        mn += v;
    }
}

} // namespace

// Normalizes in place and returns the former length. Dividing by the largest component first keeps
// the squares from overflowing or vanishing for very large or very small vectors. For (3, 0, -4)
// the largest is z, so m = 4, the ratios are 0.75 and 0, s = 1.25 and h = 0.8; the result is (0.6,
// 0, -0.8) and the return value 1.25 * 4 = 5.
float collide_Normalize(float& x, float& y, float& z) {
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    float *dom, *o1, *o2;
    float m;
    if (ay > ax && !(az > ay)) {
        dom = &y, o1 = &x, o2 = &z, m = ay;
    } else if ((ay > ax && az > ay) || (!(ay > ax) && az > ax)) {
        dom = &z, o1 = &x, o2 = &y, m = az;
    } else {
        // Reached with x as the largest component, so x = 0 means the whole vector is zero. It
        // stays zero and the length is reported as 0, which callers use to detect a missing
        // direction. The negated comparison also sends a NaN x here.
        if (!(ax > 0.0f)) {
            x = y = z = 0.0f;
            return 0.0f;
        }
        dom = &x, o1 = &y, o2 = &z, m = ax;
    }
    float r1 = *o1 / m, r2 = *o2 / m;
    float s = std::sqrt(1.0f + r1 * r1 + r2 * r2);
    // h is the size of the largest component after normalizing. It is computed as a positive
    // number, so the sign has to be copied back from the old value; the other two get theirs
    // through the signed ratios, which were divided by the absolute value m.
    float h = 1.0f / s;
    *dom = std::copysign(h, *dom);
    *o1 = r1 * h;
    *o2 = r2 * h;
    return s * m;
}

float collide_Normalize(CVector& v) {
    return collide_Normalize(v.x, v.y, v.z);
}

// ---- Triangle ----------------------------------------------------------------------------

bool SCollisionTri::computeNormal() {
    // A triangle without a usable normal still has its normal overwritten, with zero, and the
    // false return is the sign of it. isSuspicious later catches such a triangle through its
    // normal length.
    bool usable;
    setNormal(triNormal(V0, V1, V2, &usable));
    return usable;
}

// Flags triangles too small or thin for dependable tests, or whose stored normal is not close to
// unit length. The normal must have been set beforehand.
bool SCollisionTri::isSuspicious() const {
    const float kMinEdgeSq = 0.0017361112f; // (1/24 ft)²
    const float kMinArea = 0.0034722222f;   // 1/288 ft²
    CVector e0 = V1 - V0, e1 = V2 - V1, e2 = V0 - V2;
    if (e0.lengthSq() < kMinEdgeSq || e1.lengthSq() < kMinEdgeSq || e2.lengthSq() < kMinEdgeSq) {
        return true;
    }
    // Catches slivers whose edges are all long enough: a triangle 1 ft long and 0.005 ft high has
    // an area of 0.0025, below the limit.
    if (0.5f * e0.crossProduct(e1).length() < kMinArea) {
        return true;
    }
    // Compares the squared length, so values from 0.9 to 1.1 pass. A zero normal gives 1.0 and is
    // reported.
    return std::fabs(normal().lengthSq() - 1.0f) > 0.1f;
}

// Tests the projection of p, not its distance from the plane: with corners (0,0,0), (1,0,0),
// (0,1,0), the point (0.25, 0.25, 5) counts as inside. Callers that care about the distance must
// check it separately. The stored normal has to be current, since it picks the projection.
bool SCollisionTri::containsPoint(const CVector& p) const {
    float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    // Project on the plane of the two axes other than the normal's largest; ties fall to the
    // later axis.
    int ia, ib;
    if (ax > ay && ax > az) {
        ia = 1, ib = 2;
    } else if (ax > ay) {
        ia = 0, ib = 1;
    } else if (ay > az) {
        ia = 0, ib = 2;
    } else {
        ia = 0, ib = 1;
    }
    auto comp = [](const CVector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    CVector e1 = V1 - V0, e2 = V2 - V0, w = p - V0;
    float e1a = comp(e1, ia), e1b = comp(e1, ib), e2a = comp(e2, ia), e2b = comp(e2, ib);
    float wa = comp(w, ia), wb = comp(w, ib);
    // Twice the signed area of the projected triangle. Its sign depends on the winding, but
    // dividing by it makes u and v independent of that. Zero means there is no area to be inside
    // of.
    float det = e1a * e2b - e1b * e2a;
    if (det == 0.0f) {
        return false;
    }
    float u = (wa * e2b - wb * e2a) / det;
    if (u < 0.0f) {
        return false;
    }
    float v = (e1a * wb - e1b * wa) / det;
    if (v < 0.0f) {
        return false;
    }
    // u and v are the weights of V2's and V1's opposite edges in the solution w = u*e1 + v*e2;
    // together with the remaining weight they must be non-negative. Points exactly on an edge or
    // corner are accepted.
    return 1.0f - u - v >= 0.0f;
}

// The edges run head to tail around the triangle and must be recomputed whenever a corner changes.
// This also clears e0w, e1w and e2w, so values placed there earlier are lost.
void STriEdges::computeEdges() {
    E0 = V1 - V0;
    E1 = V2 - V1;
    E2 = V0 - V2;
    e0w = e1w = e2w = 0.0f;
}

// ---- Ray, sphere, tube, particle, box ------------------------------------------------------

void SCollisionRay::setup(const float* s, const float* e) {
    start = CVector(s[0], s[1], s[2]);
    end = CVector(e[0], e[1], e[2]);
    delta = end - start;
    dir = delta;
    // dir starts as a copy of delta and is normalized in place. When start and end coincide, dir
    // is zero and length is 0.
    length = collide_Normalize(dir);
}

void SCollisionRay::instance(const SCollisionRay& src, const CVector& P, const CMatrix& M) {
    start = instancePoint(src.start, P, M);
    delta = instanceDir(src.delta, M);
    dir = instanceDir(src.dir, M);
    // The end is built from the transformed start and delta so the three stay consistent. The
    // length is copied unchanged, which relies on M being a pure rotation.
    end = start + delta;
    length = src.length;
}

void SCollisionSphere::setup(const float* c, float r) {
    centre = CVector(c[0], c[1], c[2]);
    radius = r;
    radiusSq = r * r;
}

void SCollisionSphere::instance(const SCollisionSphere& src, const CVector& P, const CMatrix& M) {
    centre = instancePoint(src.centre, P, M);
    radius = src.radius;
    radiusSq = src.radiusSq;
}

// Bounds the sphere at its start and, for positive t, at its position after moving by (dx, dy, dz)
// * t. The box of the two centres is grown by the radius plus a margin of 0.05, which covers the
// whole straight path between them.
void SCollisionSphere::calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const {
    box.setToPoint(centre);
    if (t > 0.0f) {
        box.add(centre + CVector(dx, dy, dz) * t);
    }
    box.expand(radius + 0.05f);
}

void SCollisionTube::setup(const float* p0, const float* p1, float r) {
    start = CVector(p0[0], p0[1], p0[2]);
    axis = CVector(p1[0], p1[1], p1[2]) - start;
    unitAxis = axis;
    // collide_Normalize returns the old length while turning unitAxis into a unit vector, so axis
    // keeps the full length and halfLength is half of it.
    halfLength = 0.5f * collide_Normalize(unitAxis);
    radius = r;
    radiusSq = r * r;
    CMatrix look;
    look.setupToLookInDirection(unitAxis);
    right = look.getBodyXAxisInInertialSpace();
    up = look.getBodyYAxisInInertialSpace();
}

// Prepares the vectors for a tube moving by (dx, dy, dz). deltaNormal is the unit normal of the
// plane spanned by axis and movement; axisPerp and deltaPerp lie in that plane, perpendicular to
// the axis and to the movement, and keep their lengths. With axis (0,0,2) and movement (3,0,0),
// deltaNormal is (0,1,0), axisPerp (2,0,0) and deltaPerp (0,0,3).
void SCollisionTube::setupDeltaNormal(float dx, float dy, float dz) {
    CVector d(dx, dy, dz);
    CVector n = axis.crossProduct(d);
    // The returned length is that of axis × movement. It is about 0 when the tube doesn't move or
    // slides along its own axis; no plane is defined then, and all three vectors become zero to
    // mark that.
    if (collide_Normalize(n) <= FLT_EPSILON) {
        deltaNormal = axisPerp = deltaPerp = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    deltaNormal = n;
    axisPerp = n.crossProduct(axis);
    deltaPerp = d.crossProduct(n);
}

// deltaNormal, axisPerp and deltaPerp are not carried over. Run setupDeltaNormal on the new tube,
// with the movement expressed in the new frame, before relying on them.
void SCollisionTube::instance(const SCollisionTube& src, const CVector& P, const CMatrix& M) {
    start = instancePoint(src.start, P, M);
    axis = instanceDir(src.axis, M);
    unitAxis = instanceDir(src.unitAxis, M);
    right = instanceDir(src.right, M);
    up = instanceDir(src.up, M);
    radius = src.radius;
    halfLength = src.halfLength;
    radiusSq = src.radiusSq;
}

void SCollisionTube::calcBoundingBox(CBoundingBox3D& box) const {
    box.empty();
    box.add(start);
    box.add(start + axis);
    box.expand(radius + 0.05f);
}

// The four axis end points, before and after the move, span the swept axis, and growing their box
// by the radius covers the tube around it. The start pose is included whatever the sign of t.
void SCollisionTube::calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const {
    CVector moved = start + CVector(dx, dy, dz) * t;
    box.empty();
    box.add(start);
    box.add(start + axis);
    box.add(moved);
    box.add(moved + axis);
    box.expand(radius + 0.05f);
}

namespace {
// Takes the middle of the tube and stores one end of it, as the rest of the type expects. A centre
// at z = 5 with length 4 along z gives start z = 3 and axis (0, 0, 4). unitAxis has to be of unit
// length already, since it is scaled and not normalized here.
void setupTubeODE(SCollisionTube& tube, const float* centre, float length, float radius, const CVector& unitAxis,
                  const CVector& right, const CVector& up) {
    tube.unitAxis = unitAxis;
    tube.right = right;
    tube.up = up;
    tube.halfLength = length / 2.0f;
    tube.start = CVector(centre[0], centre[1], centre[2]) - unitAxis * tube.halfLength;
    tube.axis = unitAxis * length;
    tube.radius = radius;
    tube.radiusSq = radius * radius;
}
} // namespace

// The capsule's axis is column 2 of R, while the cylinder below uses column 1. The remaining
// columns serve as right and up.
void SCollisionCapsule::setupODE(const float* centre, const float* R, float length, float r) {
    setupTubeODE(*this, centre, length, r, column(R, 2), column(R, 0), column(R, 1));
}

void SCollisionCylinder::setupODE(const float* centre, const float* R, float length, float r) {
    setupTubeODE(*this, centre, length, r, column(R, 1), column(R, 0), column(R, 2));
}

void SCollisionParticle::setup(const CVector& p, const CVector& v, const CVector& a) {
    position = p;
    velocity = v;
    acceleration = a;
}

void SCollisionParticle::instance(const SCollisionParticle& src, const CVector& P, const CMatrix& M) {
    position = instancePoint(src.position, P, M);
    velocity = instanceDir(src.velocity, M);
    acceleration = instanceDir(src.acceleration, M);
}

CVector SCollisionParticle::positionAt(float s) const {
    return position + velocity * s + acceleration * (0.5f * s * s);
}

// Start and end positions alone miss the top of an arc, so each axis is also checked for a turning
// point. With p = 0, v = 10, a = -10 and T = 2, both ends lie at 0, but at s = 1 the particle
// reaches 5. No margin is added here, unlike the other boxes.
void SCollisionParticle::calcBoundingBox(CBoundingBox3D& box, float T) const {
    box.setToPoint(position);
    box.add(positionAt(T));
    const float* p = &position.x;
    const float* v = &velocity.x;
    const float* a = &acceleration.x;
    float* mn = &box.min.x;
    float* mx = &box.max.x;
    for (int k = 0; k < 3; ++k) {
        // The velocity on an axis can reach zero after the start just when v and a have opposite
        // signs. The test also rules out a = 0, so the division below is defined.
        if (v[k] * a[k] < 0.0f) {
            float s = -v[k] / a[k];
            if (s > 0.0f && s < T) {
                float x = p[k] + v[k] * s + 0.5f * a[k] * s * s;
                if (x < mn[k]) {
                    mn[k] = x;
                } else if (x > mx[k]) {
                    mx[k] = x;
                }
            }
        }
    }
}

// Bit i of k picks the side along axis i: set means +half, clear means -half. Corner 5 (binary
// 101) is on the plus side of axes 0 and 2 and the minus side of axis 1.
void getBoxVertex(float& x, float& y, float& z, const SBaseBox& box, int k) {
    CVector v = box.centre;
    for (int i = 0; i < 3; ++i) {
        const SBaseBox::SAxis& r = box.rows[i];
        v += r.axis * ((k >> i) & 1 ? r.half : -r.half);
    }
    x = v.x;
    y = v.y;
    z = v.z;
}

void SCollisionBox::setupODE(const float* c, const float* R, const float* sides) {
    for (int i = 0; i < 3; ++i) {
        rows[i].axis = column(R, i);
        // sides holds full lengths.
        rows[i].half = sides[i] / 2.0f;
    }
    centre = CVector(c[0], c[1], c[2]);
}

void SCollisionBox::instance(const SCollisionBox& src, const CVector& P, const CMatrix& M) {
    centre = instancePoint(src.centre, P, M);
    for (int i = 0; i < 3; ++i) {
        rows[i].axis = instanceDir(src.rows[i].axis, M);
        rows[i].half = src.rows[i].half;
    }
}

void SCollisionBox::computeVertices(float* out) const {
    for (int k = 0; k < 8; ++k) {
        getBoxVertex(out[3 * k], out[3 * k + 1], out[3 * k + 2], *this, k);
    }
}

// Returns 1 outside, 0 on the surface and -1 inside, with a tolerance band of 0.01 on both sides
// of each face. For half = 1 about the origin, a coordinate of 1.02 is outside, 1.005 is on the
// surface and 0.5 is inside.
int SCollisionBox::containsPoint(const CVector& p) const {
    const float kTol = 0.01f;
    bool onSurface = false;
    for (int i = 0; i < 3; ++i) {
        float c = centre * rows[i].axis;
        float q = p * rows[i].axis;
        float h = rows[i].half;
        if (q > c + h + kTol || q < c - h - kTol) {
            return 1;
        }
        // Being near one face doesn't settle the result, because a later axis may still put the
        // point outside; hence a flag and not an early return.
        if (q > c + h - kTol || q < c - h + kTol) {
            onSurface = true;
        }
    }
    return onSurface ? 0 : -1;
}

// Finds the face whose outward normal points most directly against dir. best receives that
// normal's dot product with dir, which is negative. Face 2*i is the minus side of axis i and 2*i +
// 1 the plus side, so dir (0, 0, -1) on an axis-aligned box gives face 5. Ties keep the earlier
// axis. A zero dir returns -1 and leaves normal unwritten.
int SCollisionBox::mostParallelFace(const CVector& dir, float& best, CVector* normal) const {
    best = 0.0f;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        float g = rows[i].axis * dir;
        if (g < 0.0f && g < best) {
            best = g;
            face = 2 * i + 1;
            if (normal) {
                *normal = rows[i].axis;
            }
        } else if (g >= 0.0f && -g < best) {
            best = -g;
            face = 2 * i;
            if (normal) {
                *normal = -rows[i].axis;
            }
        }
    }
    return face;
}

void SCollisionBox::calcBoundingBox(CBoundingBox3D& box) const {
    box.empty();
    for (int k = 0; k < 8; ++k) {
        CVector v;
        getBoxVertex(v.x, v.y, v.z, *this, k);
        box.add(v);
    }
    box.expand(0.05f);
}

// Extends the resting box, margin included, towards the movement on each axis and leaves the
// opposite side where it was.
void SCollisionBox::calcBoundingBox(CBoundingBox3D& box, float t, float dx, float dy, float dz) const {
    calcBoundingBox(box);
    sweepAxis(box.min.x, box.max.x, t * dx);
    sweepAxis(box.min.y, box.max.y, t * dy);
    sweepAxis(box.min.z, box.max.z, t * dz);
}

// ---- Moving mesh ---------------------------------------------------------------------------

// Corners numbered as CBoundingBox3D::corner numbers them; every triangle faces out.
constinit const uint16_t kBoxTri[12][3] = {{0, 2, 3}, {0, 3, 1}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
                                           {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3}, {5, 7, 6}, {5, 6, 4}};

// vertices points into this object's own boxVertices, so it is good only as long as the object
// lives. The indices come from the shared kBoxTri table.
SCollisionCollideMesh::SMeshSetup::SMeshSetup(const CBoundingBox3D& box)
    : vertices(boxVertices), vertexCount(8), indices(&kBoxTri[0][0]), triCount(12) {
    for (int k = 0; k < 8; ++k) {
        boxVertices[k] = box.corner(k);
    }
}

// Overwrites the array pointers without freeing them, so it is meant for raw storage or for use
// after the arrays are deleted, as in reset. It must run before the first resize or reset, since
// both delete whatever the pointers hold. Mode -1 is none of the modes calcBoundingBox accepts.
void SCollisionCollideMesh::constructor() {
    mode = -1;
    displacement = centroid = reserved = CVector(0.0f, 0.0f, 0.0f);
    faceCount = 0;
    faces = nullptr;
    ends = nullptr;
}

void SCollisionCollideMesh::reset() {
    delete[] faces;
    delete[] ends;
    constructor();
}

// Reuses the arrays when they are large enough and the presence of ends matches the request;
// otherwise it replaces both, and their old contents are lost. Callers refill the faces
// afterwards.
void SCollisionCollideMesh::resize(int n, bool withEnds) {
    if (faceCount >= n && faces && (ends != nullptr) == withEnds) {
        return;
    }
    delete[] faces;
    delete[] ends;
    faces = new SFaceStart[n];
    ends = withEnds ? new SFaceEnd[n] : nullptr;
    faceCount = n;
}

void SCollisionCollideMesh::copy(const SCollisionCollideMesh& src) {
    mode = src.mode;
    displacement = src.displacement;
    centroid = src.centroid;
    reserved = src.reserved;
    if (!src.faces) {
        return;
    }
    // Mode 2 is the one in which each corner has its own movement, so it alone gets the ends
    // array.
    resize(src.faceCount, src.mode == 2);
    for (int i = 0; i < src.faceCount; ++i) {
        faces[i] = src.faces[i];
    }
    if (src.ends && ends) {
        for (int i = 0; i < src.faceCount; ++i) {
            ends[i].tri = src.ends[i].tri;
            for (int k = 0; k < 3; ++k) {
                ends[i].vertexDelta[k] = src.ends[i].vertexDelta[k];
            }
        }
    }
}

// Fills already allocated faces, so resize must come first: the smaller of the two triangle counts
// is used, and without faces nothing is written but a zero centroid.
void SCollisionCollideMesh::initStart(const SMeshSetup& setup, const CXForm& xf) {
    centroid = CVector(0.0f, 0.0f, 0.0f);
    int count = setup.triCount < faceCount ? setup.triCount : faceCount;
    for (int i = 0; i < count; ++i) {
        SFaceStart& f = faces[i];
        for (int k = 0; k < 3; ++k) {
            f.vertex(k) = setup.vertices[setup.indices[3 * i + k]] * xf;
            centroid += f.vertex(k);
        }
        // The normal below is built from E0 and E1, so the edges must be computed first.
        f.computeEdges();
        CVector n = f.E0.crossProduct(f.E1);
        collide_Normalize(n);
        f.setNormal(n);
        // Every edge and corner of a set-up mesh may touch: its triangles carry no neighbour
        // information to hand edges to.
        f.flags = kTriAllFlags;
    }
    if (count > 0) {
        // This is the mean over triangle corners, three per triangle, so a shared vertex weighs in
        // once for each triangle that uses it. In the box set-up, corner 0 counts six times and
        // corner 4 three times out of 36.
        centroid *= 1.0f / float(3 * count);
    }
}

namespace {
// The normal is rotated along instead of being derived again from the moved corners, while the
// edges are recomputed from them.
void instanceEdgeTri(STriEdges& dst, const STriEdges& src, const CVector& P, const CMatrix& M) {
    for (int k = 0; k < 3; ++k) {
        dst.vertex(k) = M.xformI2B(src.vertex(k) - P);
    }
    dst.setNormal(M.xformI2B(src.normal()));
    dst.computeEdges();
}
} // namespace

void SCollisionCollideMesh::instance(const SCollisionCollideMesh& src, const CVector& P, const CMatrix& M) {
    mode = src.mode;
    // A displacement is a direction, so P is not subtracted.
    displacement = M.xformI2B(src.displacement);
    centroid = M.xformI2B(src.centroid);
    reserved = M.xformI2B(src.reserved);
    if (!src.faces) {
        return;
    }
    resize(src.faceCount, src.mode == 2);
    for (int i = 0; i < src.faceCount; ++i) {
        instanceEdgeTri(faces[i], src.faces[i], P, M);
    }
    if (src.ends && ends) {
        for (int i = 0; i < src.faceCount; ++i) {
            instanceEdgeTri(ends[i].tri, src.ends[i].tri, P, M);
        }
    }
}

void SCollisionCollideMesh::interpolateTri(SCollisionTri& out, int face, float t, bool perVertex) const {
    const SFaceStart& f = faces[face];
    for (int k = 0; k < 3; ++k) {
        CVector d = mode == 2 ? (perVertex ? ends[face].vertexDelta[k] : ends[face].commonDelta) : displacement;
        out.vertex(k) = f.vertex(k) + d * t;
    }
    out.computeNormal();
}

// The counterpart of interpolateTri: it starts at the end triangle and goes back by t. The ends
// array must exist in every mode, because the end triangle is read from it.
void SCollisionCollideMesh::backInterpolateTri(SCollisionTri& out, int face, float t, bool perVertex) const {
    const SFaceEnd& e = ends[face];
    for (int k = 0; k < 3; ++k) {
        CVector d = mode == 2 ? (perVertex ? e.vertexDelta[k] : e.commonDelta) : displacement;
        out.vertex(k) = e.tri.vertex(k) - d * t;
    }
    out.computeNormal();
}

void SCollisionCollideMesh::calcAABBLinear(CBoundingBox3D& box, int face, float t) const {
    if (!faces) {
        return;
    }
    // Bounds the resting triangle first, then stretches the box by the shared displacement.
    const SFaceStart& f = faces[face];
    box.empty();
    box.add(f.V0);
    box.add(f.V1);
    box.add(f.V2);
    sweepAxis(box.min.x, box.max.x, t * displacement.x);
    sweepAxis(box.min.y, box.max.y, t * displacement.y);
    sweepAxis(box.min.z, box.max.z, t * displacement.z);
    box.expand(0.05f);
}

void SCollisionCollideMesh::calcAABBRotate(CBoundingBox3D& box, int face, float t) const {
    if (!faces || !ends) {
        return;
    }
    const SFaceStart& f = faces[face];
    box.empty();
    // Corners move separately, so both positions of each are added. The box covers straight-line
    // movement from the start corner to its place at t.
    for (int k = 0; k < 3; ++k) {
        box.add(f.vertex(k));
        box.add(f.vertex(k) + ends[face].vertexDelta[k] * t);
    }
    box.expand(0.05f);
}

// Besides the total box, this refreshes the bounds stored in each face, even though the method is
// const. Mode 0 is at rest and ignores t, mode 1 moves as a whole and mode 2 moves corner by
// corner. Without faces the box stays empty and mode isn't looked at.
void SCollisionCollideMesh::calcBoundingBox(CBoundingBox3D& box, float t) const {
    box.empty();
    if (!faces) {
        return;
    }
    for (int i = 0; i < faceCount; ++i) {
        SFaceStart& f = faces[i];
        switch (mode) {
        case 0:
            f.bounds.empty();
            f.bounds.add(f.V0);
            f.bounds.add(f.V1);
            f.bounds.add(f.V2);
            f.bounds.expand(0.05f);
            break;
        case 1:
            calcAABBLinear(f.bounds, i, t);
            break;
        case 2:
            calcAABBRotate(f.bounds, i, t);
            break;
        default:
            GTFO("Unknown mesh type");
        }
        box.add(f.bounds);
    }
}

// Returns the start corner farthest along dir, which need not be of unit length. Ties keep the
// first one found. When there are no faces or a pointer is null, out is left unwritten.
void SCollisionCollideMesh::getSupportPoint(float* out, const float* dir) const {
    if (!out || !dir || faceCount <= 0 || !faces) {
        return;
    }
    CVector d(dir[0], dir[1], dir[2]);
    float best = -FLT_MAX;
    const CVector* chosen = nullptr;
    for (int i = 0; i < faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            float s = faces[i].vertex(k) * d;
            if (s > best) {
                best = s;
                chosen = &faces[i].vertex(k);
            }
        }
    }
    if (chosen) {
        out[0] = chosen->x;
        out[1] = chosen->y;
        out[2] = chosen->z;
    }
}

// ---- Convex hull ---------------------------------------------------------------------------

void SCollisionConvexHull::constructorConvexHull() {
    // Zeroing gives null pointers, no owned vertices and no valid planes, which the other methods
    // rely on when they decide what to delete. Running it on a hull that holds arrays would lose
    // them.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Planes always belong to the hull, vertices only when ownsVertices is set. The edge array and
// face lists are borrowed and never freed here.
void SCollisionConvexHull::destructorConvexHull() {
    delete[] planes;
    planes = nullptr;
    planeCapacity = 0;
    planesValid = 0;
    if (ownsVertices) {
        delete[] vertices;
        vertices = nullptr;
        ownsVertices = 0;
    }
}

// Stores the arrays without copying, so they must outlive the hull's use of them. Vertices owned
// from an earlier instancing are released first, and planes are marked stale so that the next
// query rebuilds them.
void SCollisionConvexHull::setupConvexHull(const CVector& c, CVector* verts, int nVerts, unsigned char (*faces)[16],
                                           int nFaces, SEdge* edgeArray, int nEdges) {
    ProfileScope scope(ourSetupConvexHullTag);
    if (ownsVertices) {
        delete[] vertices;
    }
    vertexCount = nVerts;
    edgeCount = nEdges;
    faceCount = nFaces;
    centre = c;
    vertices = verts;
    faceLists = faces;
    edges = edgeArray;
    ownsVertices = 0;
    planesValid = 0;
}

// A face list ends at 255 or after 16 entries, so a full list has no end mark. Since 255 is the
// mark, it can't serve as a vertex index.
int SCollisionConvexHull::faceListCount(int face) const {
    int n = 0;
    while (n < 16 && faceLists[face][n] != 255) {
        ++n;
    }
    return n;
}

// Rebuilds the cached plane of each face; it is const because queries call it on demand. The
// buffer grows when needed and is otherwise reused. The false return tells that at least one face
// has no plane, yet the cache still counts as valid.
bool SCollisionConvexHull::setupConvexHullFaces() const {
    ProfileScope scope(ourSetupConvexHullFacesTag);
    if (faceCount > planeCapacity) {
        delete[] planes;
        planes = new SFace[faceCount];
        planeCapacity = faceCount;
    }
    bool allUsable = true;
    for (int f = 0; f < faceCount; ++f) {
        SFace& plane = planes[f];
        int n = faceListCount(f);
        CVector sum(0.0f, 0.0f, 0.0f);
        if (n > 0) {
            // Starting from the last vertex closes the loop. The summed cross products give the
            // face normal times twice its area, using every vertex and not just three. For the
            // square (0,0,1), (1,0,1), (1,1,1), (0,1,1) the sum is (0, 0, 2), so the normal is (0,
            // 0, 1) and d is 1.
            const CVector* prev = &vertices[faceLists[f][n - 1]];
            for (int i = 0; i < n; ++i) {
                const CVector* cur = &vertices[faceLists[f][i]];
                sum += prev->crossProduct(*cur);
                prev = cur;
            }
        }
        float lenSq = sum.lengthSq();
        // A face without area (too few vertices, repeated or collinear ones) has no plane: it
        // is kept out of every test rather than given a NaN normal.
        if (!(lenSq > 0.0f) || !std::isfinite(lenSq)) {
            plane.normal = CVector(0.0f, 0.0f, 0.0f);
            plane.d = 0.0f;
            plane.vertexCount = 0;
            allUsable = false;
            continue;
        }
        plane.normal = sum / std::sqrt(lenSq);
        plane.d = plane.normal * vertices[faceLists[f][n - 1]];
        plane.vertexCount = n;
    }
    planesValid = 1;
    return allUsable;
}

void SCollisionConvexHull::copyConvexHull(const SCollisionConvexHull& src) {
    instanceConvexHull(src, CVector(0.0f, 0.0f, 0.0f), kMatrixIdentity);
}

// Makes a hull with its own transformed vertices that shares src's edges and face lists, so those
// arrays must stay alive as long as this hull uses them.
void SCollisionConvexHull::instanceConvexHull(const SCollisionConvexHull& src, const CVector& P, const CMatrix& M) {
    ProfileScope scope(ourInstanceConvexHullTag);
    CVector* moved = new CVector[src.vertexCount > 0 ? src.vertexCount : 1];
    for (int i = 0; i < src.vertexCount; ++i) {
        moved[i] = instancePoint(src.vertices[i], P, M);
    }
    // The new points are complete before the old ones are freed, so src may be this same hull.
    if (ownsVertices) {
        delete[] vertices;
    }
    vertexCount = src.vertexCount;
    edgeCount = src.edgeCount;
    faceCount = src.faceCount;
    edges = src.edges;
    faceLists = src.faceLists;
    vertices = moved;
    ownsVertices = 1;
    // The planes were built from the former vertices and no longer fit.
    planesValid = 0;
    centre = instancePoint(src.centre, P, M);
}

void SCollisionConvexHull::calcBoundingBox(CBoundingBox3D& box) const {
    box.empty();
    for (int i = 0; i < vertexCount; ++i) {
        box.add(vertices[i]);
    }
}

// Returns 1 outside, 0 on the surface and -1 inside, like the box test. Planes are built on first
// use.
int SCollisionConvexHull::containsPointCH(const CVector* p) const {
    if (!planesValid) {
        setupConvexHullFaces();
    }
    // The tolerance grows with the distance from the origin to allow for rounding, but the floor
    // of 0.01 decides until p is about 41,000 units away.
    float tol = 2.0f * (0.0001f + FLT_EPSILON * p->length());
    if (tol < 0.01f) {
        tol = 0.01f;
    }
    bool onSurface = false;
    for (int f = 0; f < faceCount; ++f) {
        if (!isFaceUsable(f)) {
            continue;
        }
        float s = planes[f].normal * *p - planes[f].d;
        if (s > tol) {
            return 1;
        }
        if (s > -tol) {
            onSurface = true;
        }
    }
    return onSurface ? 0 : -1;
}

// Requires the same face list the plane was built from. First p must lie within 0.01 of the plane,
// then on the inner side of each edge.
bool SCollisionConvexHull::SFace::containsPointCH(const CVector* p, const unsigned char* list,
                                                  const CVector* verts) const {
    if (vertexCount <= 0 || std::fabs(normal * *p - d) > 0.01f) {
        return false;
    }
    const CVector* prev = &verts[list[vertexCount - 1]];
    for (int i = 0; i < vertexCount; ++i) {
        const CVector* cur = &verts[list[i]];
        // normal × edge points into the face, and it isn't normalized, so the allowed overshoot
        // shrinks with edge length. On an edge of length 2, a point 0.004 outside gives -0.008 and
        // passes, while 0.006 gives -0.012 and fails.
        if (normal.crossProduct(*cur - *prev) * (*p - *cur) < -0.01f) {
            return false;
        }
        prev = cur;
    }
    return true;
}

bool SCollisionConvexHull::faceHasVert(int face, int vertex) const {
    int n = faceListCount(face);
    for (int i = 0; i < n; ++i) {
        if (faceLists[face][i] == vertex) {
            return true;
        }
    }
    return false;
}

float SCollisionConvexHull::computeIntervalMinVert(float dx, float dy, float dz, int& index) const {
    // Negation is exact, so the smallest along d is the largest along -d, ties alike.
    return -computeIntervalMaxVert(-dx, -dy, -dz, index);
}

// Needs at least one vertex, as vertex 0 is read unconditionally. Ties keep the lowest index.
float SCollisionConvexHull::computeIntervalMaxVert(float dx, float dy, float dz, int& index) const {
    CVector d(dx, dy, dz);
    float best = vertices[0] * d;
    index = 0;
    for (int i = 1; i < vertexCount; ++i) {
        float s = vertices[i] * d;
        if (s > best) {
            best = s;
            index = i;
        }
    }
    return best;
}

// Calls visit(other end, edge vector) for every face-polygon edge that has vertex at one end,
// each face walked from its last listed vertex; stops when visit returns true.
template <class Visit> void SCollisionConvexHull::forEachEdgeAt(unsigned char vertex, Visit visit) const {
    for (int f = 0; f < faceCount; ++f) {
        int n = faceListCount(f);
        if (n == 0) {
            continue;
        }
        unsigned char prev = faceLists[f][n - 1];
        for (int i = 0; i < n; ++i) {
            unsigned char cur = faceLists[f][i];
            // An edge shared by two faces is offered once from each. The edge vector runs in the
            // direction the face is walked, not away from vertex, so visitors must not depend on
            // its sign.
            if ((prev == vertex || cur == vertex) &&
                visit(prev == vertex ? cur : prev, vertices[cur] - vertices[prev])) {
                return;
            }
            prev = cur;
        }
    }
}

// Looks for an edge at vertex that runs along dir and returns its other end, or 255 if there is
// none.
unsigned char SCollisionConvexHull::findEdgeVert(unsigned char vertex, const CVector& dir) const {
    float dirSq = dir.lengthSq();
    unsigned char found = 255;
    forEachEdgeAt(vertex, [&](unsigned char other, const CVector& e) {
        float denom = e.lengthSq() * dirSq;
        float along = e * dir;
        // This is cos² of the angle, so opposite directions match too and no square root is
        // needed. The limit allows a deviation of about 0.16 degrees.
        if (denom > 0.0f && along * along / denom > 0.999992f) {
            found = other;
            return true;
        }
        return false;
    });
    return found;
}

unsigned char SCollisionConvexHull::findEdgeVert(unsigned char vertex, SEdge edge) const {
    return findEdgeVert(vertex, vertices[edge.v[1]] - vertices[edge.v[0]]);
}

// Picks the edge at vertex closest to perpendicular to dir. Returns 255 with best at 0 when there
// is no edge or all are parallel to dir.
unsigned char SCollisionConvexHull::getEdgeVertPerp(unsigned char vertex, const CVector& dir, float& best) const {
    best = 0.0f;
    unsigned char chosen = 255;
    forEachEdgeAt(vertex, [&](unsigned char other, const CVector& e) {
        float eSq = e.lengthSq();
        if (eSq > 0.0f) {
            // Equals |dir|² * sin² of the angle, independent of edge length. For a dir of length
            // 2, an edge at 90 degrees scores 4 and one at 30 degrees scores 1.
            float v = dir.crossProduct(e).lengthSq() / eSq;
            if (v > best) {
                best = v;
                chosen = other;
            }
        }
        return false;
    });
    return chosen;
}

// Same contract as the box version: the most negative dot product wins, ties keep the lower face
// number, and -1 means no usable face opposes dir, with normal left unwritten.
int SCollisionConvexHull::mostParallelFace(const CVector& dir, float& best, CVector* normal) const {
    if (!planesValid) {
        setupConvexHullFaces();
    }
    best = 0.0f;
    int face = -1;
    for (int f = 0; f < faceCount; ++f) {
        if (!isFaceUsable(f)) {
            continue;
        }
        float s = planes[f].normal * dir;
        if (s < best) {
            best = s;
            face = f;
            if (normal) {
                *normal = planes[f].normal;
            }
        }
    }
    return face;
}
