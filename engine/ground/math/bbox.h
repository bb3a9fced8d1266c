// CBoundingBox3D: the axis-aligned box of models, actors, rooms and effects, stored as min then
// max (six floats). The empty box is min = +1e37, max = -1e37 on every axis, so that adding any
// point makes it that point; a default-constructed box is empty.
#pragma once

#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CXForm;

class CBoundingBox3D {
  public:
    CVector min;
    CVector max;

    CBoundingBox3D() { empty(); }
    CBoundingBox3D(const CVector& mn, const CVector& mx) : min(mn), max(mx) {}

    void empty();
    void setToPoint(const CVector& p);
    CVector center() const; // (min + max)·0.5
    CVector size() const;   // max - min
    float ySize() const;
    float computeBoundingSphereRadiusFromCenter() const; // half the diagonal
    // Touching counts as intersecting.
    bool intersectsSphere(const CVector& c, float r) const;

    void add(const CVector& p);
    void add(const CBoundingBox3D& b);
    void add(const CVector& p, float r); // the box of the sphere about p
    // Bit 0 of i picks max.x (set) or min.x (clear), bit 1 y, bit 2 z: 0 is min, 7 is max.
    CVector corner(int i) const;
    // The fraction t in [0, 1] at which origin + t·delta enters the box, with the entry face's
    // outward normal; 0 with normal = -delta normalised when origin is inside; 1e37 on a miss.
    // normal may be null.
    float rayIntersect(const CVector& origin, const CVector& delta, CVector* normal) const;
    float distanceSqToPoint(const CVector& p) const; // 0 inside
    float computeBoundingSphereRadiusFromOrigin() const;
    // Outcode: 1 x < min.x, else 2 x > max.x; 4 / 8 for y; 16 / 32 for z; 0 inside or on it.
    int codePoint(const CVector& p) const;
    // The axis-aligned box of src transformed by x (src may be this box).
    void setToTransformedBox(const CBoundingBox3D& src, const CXForm& x);
    void expand(float m);
    // Every side moves in by m; an axis left thinner than minSize is reset to minSize, centred.
    void shrink(float m, float minSize);
    // +1: wholly on the side n points to (n·p ≥ d everywhere); -1: wholly behind (n·p ≤ d);
    // 0: the plane cuts the box.
    int classifyPlane(const CVector& n, float d) const;
    // Three draws of the engine generator (z, then y, then x).
    CVector randomPoint() const;
};

// True when two oriented boxes overlap (touching counts). Each box is given in its own frame and
// placed by a rotation (columns = local axes) and a position.
bool boxesIntersect(const CBoundingBox3D& boxA, const CVector& posA, const CMatrix& rotA, const CBoundingBox3D& boxB,
                    const CVector& posB, const CMatrix& rotB);

// SwapBytes/SwapBytesBE: file order -> host order, min then max (see byte_order.h).
// FixBytes<CBoundingBox3D> is the exception among the math types: the engine's files keep boxes
// read through it in the console's order, so it converts BIG-endian data, like FixBytesBE.
void SwapBytes(CBoundingBox3D& b);
void SwapBytesBE(CBoundingBox3D& b);
template <> inline void FixBytes<CBoundingBox3D>(CBoundingBox3D& b) {
    SwapBytesBE(b);
}
template <> inline void FixBytesBE<CBoundingBox3D>(CBoundingBox3D& b) {
    SwapBytesBE(b);
}

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline void CBoundingBox3D::empty() {
    min = CVector(1e37f, 1e37f, 1e37f);
    max = CVector(-1e37f, -1e37f, -1e37f);
}
inline void CBoundingBox3D::setToPoint(const CVector& p) {
    min = max = p;
}
inline CVector CBoundingBox3D::center() const {
    return (min + max) * 0.5f;
}
inline CVector CBoundingBox3D::size() const {
    return max - min;
}
inline float CBoundingBox3D::ySize() const {
    return max.y - min.y;
}
inline float CBoundingBox3D::computeBoundingSphereRadiusFromCenter() const {
    return 0.5f * (max - min).length();
}
inline bool CBoundingBox3D::intersectsSphere(const CVector& c, float r) const {
    float gap = c.x < min.x ? min.x - c.x : (c.x > max.x ? c.x - max.x : 0.0f);
    if (gap > r)
        return false;
    float sum = gap * gap;
    float rr = r * r;
    gap = c.y < min.y ? min.y - c.y : (c.y > max.y ? c.y - max.y : 0.0f);
    sum += gap * gap;
    if (sum > rr)
        return false;
    gap = c.z < min.z ? min.z - c.z : (c.z > max.z ? c.z - max.z : 0.0f);
    sum += gap * gap;
    return !(sum > rr);
}
