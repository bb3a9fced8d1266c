// Shapes (see shapes.h): the base, the factory, and the kinds centred on the origin: the
// infinite volume, the point, the sphere and the box. The kinds about the z axis are in
// axial_shapes.cpp.
#include "engine/media/effects/shapes.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_random.h"

#include <cmath>

// Creates shapes by id and implements the ones centred on the origin: random points, normals,
// inside tests and body reading. A shape starts with its defaults, then loadBinary overwrites
// them, base fields first. Sampling works in local space, and surface sampling takes mSurfaceOnly
// and mThickness from the base, while the sphere and box inside tests ignore both. Reordering,
// adding or dropping a random draw changes the points an effect gets.
CFlarionShape* CFlarionShape::createNewShape(EFlarionShapeType type) {
    switch (type) {
    case eFlarionShape_InfiniteVolume:
        return new CFlarionInfiniteVolume;
    case eFlarionShape_Point:
        return new CFlarionPoint;
    case eFlarionShape_Sphere:
        return new CFlarionSphere;
    case eFlarionShape_Box:
        return new CFlarionBox;
    case eFlarionShape_Cylinder:
        return new CFlarionCylinder;
    case eFlarionShape_Disk:
        return new CFlarionDisk;
    case eFlarionShape_Cone:
        return new CFlarionCone;
    default:
        // A new kind needs its own case above, since this branch is the fatal stop and yields no
        // shape.
        GTFO("Unknown Flarion shape type");
    }
}

CFlarionShape::~CFlarionShape() {}

EFlarionShapeType CFlarionShape::getType() const {
    return EFlarionShapeType(0);
}

int CFlarionShape::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CFlarionShape::containsPoint(const CVector&) const {
    // The infinite volume, the point and the disk have no override, so they answer false for every
    // point.
    return false;
}

bool CFlarionShape::loadBinary(CInStream& stream) {
    // Derived kinds call this before reading their own fields, because these two lead every body.
    return readEffectFlag(stream, &mSurfaceOnly) && readLittleEndianFloat(stream, &mThickness);
}

// ---- Infinite volume and point --------------------------------------------------------------

int CFlarionInfiniteVolume::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionInfiniteVolume::getPoint() const {
    debugPrint("Trying to get a point in a infinite volume!\n");
    return CVector(0.0f, 0.0f, 0.0f);
}

// Both outputs are still written after the message, so the caller has defined values to go on
// with.
void CFlarionInfiniteVolume::getPointAndNormal(CVector* point, CVector* normal) const {
    debugPrint("Trying to get a point in a infinite volume!\n");
    *point = CVector(0.0f, 0.0f, 0.0f);
    *normal = qfxRandomDirectionVector();
}

int CFlarionPoint::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionPoint::getPoint() const {
    return CVector(0.0f, 0.0f, 0.0f);
}

// A point has no surface to take a normal from, so each call draws a fresh direction.
void CFlarionPoint::getPointAndNormal(CVector* point, CVector* normal) const {
    *point = CVector(0.0f, 0.0f, 0.0f);
    *normal = qfxRandomDirectionVector();
}

// ---- Sphere ---------------------------------------------------------------------------------

namespace {

// Mirrors the lower half upward instead of drawing again, so a hemisphere costs no extra draws:
// (0.3, -0.5, 0.1) becomes (0.3, 0.5, 0.1).
void foldHemisphere(bool hemisphere, CVector* p) {
    if (hemisphere && p->y < 0.0f) {
        p->y = -p->y;
    }
}

// Unit length, or (0, 1, 0) for the zero vector.
CVector unitOrUp(CVector v) {
    // A volume draw that lands exactly on the centre has no direction, so it gets a fixed one.
    if (v.lengthSq() == 0.0f) {
        return CVector(0.0f, 1.0f, 0.0f);
    }
    v.normalize();
    return v;
}

} // namespace

int CFlarionSphere::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionSphere::getPoint() const {
    const CVector& r = mRadii;
    CVector p;
    if (mNonUniform && mSurfaceOnly) {
        // One offset is shared by all three radii: radii (2, 1, 1) with o = 0.1 put the point on
        // the ellipsoid (2.1, 1.1, 1.1).
        const float o = mThickness * qfxSignedDraw(); // the shell offset comes first here
        const CVector d = qfxRandomDirectionVector();
        p = CVector(d.x * (r.x + o), d.y * (r.y + o), d.z * (r.z + o));
    } else if (mNonUniform) {
        const CVector q = qfxRandomPointInUnitSphere();
        p = CVector(q.x * r.x, q.y * r.y, q.z * r.z);
    } else if (mSurfaceOnly) {
        const CVector d = qfxRandomDirectionVector();
        // Here the direction is drawn before the offset, the reverse of the non-uniform case. With
        // radius 2, thickness 0.1 and a draw of -0.5, o is -0.05 and the point lies 1.95 from the
        // centre.
        const float o = mThickness * qfxSignedDraw();
        p = d * (r.x + o);
    } else {
        p = qfxRandomPointInUnitSphere() * r.x;
    }
    foldHemisphere(mHemisphere, &p);
    return p;
}

void CFlarionSphere::getPointAndNormal(CVector* point, CVector* normal) const {
    const CVector& r = mRadii;
    if (mNonUniform) {
        *point = getPoint();
        // The normal follows the gradient of x²/a² + y²/b² + z²/c². With radii (2, 1, 1) the point
        // (1.2, 0.8, 0) gives (0.3, 0.8, 0) before it is made unit length. getPoint has already
        // folded the point, so the normal needs no fold of its own.
        const CVector& p = *point;
        *normal = unitOrUp(CVector(p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)));
    } else if (mSurfaceOnly) {
        CVector d = qfxRandomDirectionVector();
        const float o = mThickness * qfxSignedDraw();
        // The direction is folded before point and normal are built from it; folding the point
        // alone would leave the normal aimed at the removed half.
        foldHemisphere(mHemisphere, &d);
        *point = d * (r.x + o);
        *normal = d;
    } else {
        CVector q = qfxRandomPointInUnitSphere();
        foldHemisphere(mHemisphere, &q);
        *point = q * r.x;
        *normal = unitOrUp(q);
    }
}

bool CFlarionSphere::containsPoint(const CVector& p) const {
    if (mHemisphere && p.y < 0.0f) {
        return false;
    }
    if (mNonUniform) {
        // Dividing by the radii, which must not be zero, turns the ellipsoid into a unit sphere:
        // with radii (2, 1, 1) the point (1, 0.5, 0) gives 0.25 + 0.25 = 0.5, inside.
        const float x = p.x / mRadii.x;
        const float y = p.y / mRadii.y;
        const float z = p.z / mRadii.z;
        return x * x + y * y + z * z <= 1.0f;
    }
    return p.lengthSq() <= mRadii.x * mRadii.x;
}

bool CFlarionSphere::loadBinary(CInStream& stream) {
    // The radii are in the body of a uniform sphere too, although only x is then used, so the
    // hemisphere flag follows them in either case.
    return CFlarionShape::loadBinary(stream) && readEffectFlag(stream, &mNonUniform) &&
           readEffectVector(stream, &mRadii) && readEffectFlag(stream, &mHemisphere);
}

// ---- Box ------------------------------------------------------------------------------------

int CFlarionBox::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionBox::getPoint() const {
    const CVector& s = mSize;
    const float t = mThickness;
    if (!mSurfaceOnly) {
        // Separate statements fix the draw order as z, y, x; as constructor arguments the calls
        // could run in any order.
        const float sz = qfxSignedDraw();
        const float sy = qfxSignedDraw();
        const float sx = qfxSignedDraw();
        return CVector(sx * s.x, sy * s.y, sz * s.z) * 0.5f;
    }
    const float a = qfxSignedDraw();
    const float b = qfxSignedDraw();
    // Zero thickness skips this draw, so the face is then picked one draw earlier. The factor 2
    // makes up for the halving at the end: size 4, thickness 0.5 and a draw of 0.5 give d = 0.5
    // and x = 4.5 / 2 = 2.25, which is the face at 2 plus 0.25.
    const float d = t != 0.0f ? 2.0f * t * qfxSignedDraw() : 0.0f;
    CVector v;
    switch (inlineRand() % 6) {
    case 0:
        v = CVector(s.x + d, a * (s.y + t), b * (s.z + t));
        break;
    case 1:
        v = CVector(-(s.x + d), a * (s.y + t), b * (s.z + t));
        break;
    case 2:
        v = CVector(a * (s.x + t), s.y + d, b * (s.z + t));
        break;
    case 3:
        v = CVector(a * (s.x + t), -(s.y + d), b * (s.z + t));
        break;
    case 4:
        v = CVector(a * (s.x + t), b * (s.y + t), s.z + d);
        break;
    default:
        v = CVector(a * (s.x + t), b * (s.y + t), -(s.z + d));
        break;
    }
    return v * 0.5f;
}

void CFlarionBox::getPointAndNormal(CVector* point, CVector* normal) const {
    *point = getPoint();
    // The point is drawn before this test, so the flag changes the normal but not the sequence of
    // draws.
    if (mNormalAlongZ) {
        *normal = CVector(0.0f, 0.0f, 1.0f);
        return;
    }
    const CVector& p = *point;
    const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
    // The strict comparisons decide ties: (-0.5, 0.5, 0.1) fails ax > ay and passes ay > az, so
    // the axis is y and the normal (0, 1, 0).
    int axis = 2;
    if (ax > ay) {
        axis = ax > az ? 0 : 2;
    } else {
        axis = ay > az ? 1 : 2;
    }
    const float component = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    const float sign = component > 0.0f ? 1.0f : -1.0f;
    *normal = CVector(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f);
}

bool CFlarionBox::containsPoint(const CVector& p) const {
    const CVector& s = mSize;
    // The point is doubled instead of halving the size: with an edge of 3, x = 1.5 gives 3 <= 3
    // and is still inside.
    return -s.x <= 2.0f * p.x && 2.0f * p.x <= s.x && -s.y <= 2.0f * p.y && 2.0f * p.y <= s.y && -s.z <= 2.0f * p.z &&
           2.0f * p.z <= s.z;
}

bool CFlarionBox::loadBinary(CInStream& stream) {
    return CFlarionShape::loadBinary(stream) && readEffectVector(stream, &mSize) &&
           readEffectFlag(stream, &mNormalAlongZ);
}
