// The shapes about the z axis (see shapes.h): cylinder, disk and cone.
#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_random.h"
#include "engine/media/effects/shapes.h"

#include <cmath>

namespace {

float angleDraw() {
    // Draws one angle over a full turn, uniform in angle.
    return kTwoPi * qfxUnitDraw();
}

// (sin θ ρ, cos θ ρ, z): the axial shapes measure θ from the y axis.
CVector around(float theta, float rho, float z) {
    // At θ = 0 the point lies on +y, and at a quarter turn on +x. A normal paired with the point
    // must use the same sin-for-x, cos-for-y order.
    return CVector(mathf::sin(theta) * rho, mathf::cos(theta) * rho, z);
}

// A circular cylinder of radius r and height h: θ, then the radius, then the height.
void cylinderPoint(float r, float h, bool surface, float thickness, CVector* point, CVector* normal) {
    const float theta = angleDraw();
    *normal = CVector(mathf::sin(theta), mathf::cos(theta), 0.0f);
    // The square root spreads filled points evenly by area: draws below 0.25 land within half the
    // radius, which holds a quarter of the disk. On the surface the spread is centred on r, so r =
    // 10 and thickness 2 give 9 to 11.
    const float rho = surface ? r + thickness * (qfxUnitDraw() - 0.5f) : r * mathf::sqrt(qfxUnitDraw());
    *point = around(theta, rho, 0.0f);
    point->z = h * (qfxUnitDraw() - 0.5f);
}

bool readFloats(CInStream& stream, float* a, float* b, float* c) {
    // The first failed read ends the chain and leaves the later outputs unwritten. The argument
    // order is the stream order.
    return readLittleEndianFloat(stream, a) && readLittleEndianFloat(stream, b) && readLittleEndianFloat(stream, c);
}

} // namespace

// ---- Cylinder -------------------------------------------------------------------------------

int CFlarionCylinder::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionCylinder::getPoint() const {
    CVector point, normal;
    // Goes through the full sampler and drops the normal, so both calls use up the same number of
    // random draws.
    getPointAndNormal(&point, &normal);
    return point;
}

void CFlarionCylinder::getPointAndNormal(CVector* point, CVector* normal) const {
    // A round cylinder takes its radius from mRadiusX alone; mRadiusY counts only when mElliptical
    // is set.
    if (!mElliptical) {
        cylinderPoint(mRadiusX, mHeight, mSurfaceOnly, mThickness, point, normal);
        return;
    }
    const float theta = angleDraw();
    const float s = mathf::sin(theta), c = mathf::cos(theta);
    if (mSurfaceOnly) {
        const float k = mThickness * (qfxUnitDraw() - 0.5f);
        *point = CVector(s * (mRadiusX + k), c * (mRadiusY + k), 0.0f);
    } else {
        // One factor scales both axes, so the point stays inside the ellipse and the spread stays
        // even by area.
        const float q = mathf::sqrt(qfxUnitDraw());
        *point = CVector(q * s * mRadiusX, q * c * mRadiusY, 0.0f);
    }
    // An ellipse's normal is not its radial direction: each component takes the other axis's
    // radius. With radii 3 and 1 at 45 degrees, (0.71, 2.12) normalizes to (0.32, 0.95), leaning
    // towards the flatter side.
    CVector n(s * mRadiusY, c * mRadiusX, 0.0f);
    n.normalize();
    *normal = n;
    point->z = mHeight * (qfxUnitDraw() - 0.5f);
}

// Tests the filled solid centred on the origin, whatever mSurfaceOnly and mThickness say. Points
// exactly on the boundary count as inside.
bool CFlarionCylinder::containsPoint(const CVector& p) const {
    if (std::fabs(p.z) > 0.5f * mHeight) {
        return false;
    }
    if (mElliptical) {
        const float x = p.x / mRadiusX;
        const float y = p.y / mRadiusY;
        return x * x + y * y <= 1.0f;
    }
    return p.x * p.x + p.y * p.y <= mRadiusX * mRadiusX;
}

bool CFlarionCylinder::loadBinary(CInStream& stream) {
    // The radii and height are read whatever the flag says, so the stream stays in step for round
    // cylinders too.
    return CFlarionShape::loadBinary(stream) && readEffectFlag(stream, &mElliptical) &&
           readFloats(stream, &mRadiusX, &mRadiusY, &mHeight);
}

// ---- Disk -----------------------------------------------------------------------------------

namespace {

// The rim (surface) or the filled ellipse at angle θ, then the spread across the thickness.
CVector diskPoint(const CFlarionDisk& disk, float theta) {
    const float s = mathf::sin(theta), c = mathf::cos(theta);
    CVector p;
    if (disk.mSurfaceOnly) {
        const float k = disk.mThickness * (qfxUnitDraw() - 0.5f);
        p = CVector(s * (disk.mRadiusX + k), c * (disk.mRadiusY + k), 0.0f);
    } else {
        const float q = mathf::sqrt(qfxUnitDraw());
        p = CVector(q * s * disk.mRadiusX, q * c * disk.mRadiusY, 0.0f);
    }
    // Runs from -mThickness to +mThickness: thickness 0.5 and a draw of 0.75 give z = 0.25.
    p.z = -disk.mThickness + 2.0f * disk.mThickness * qfxUnitDraw();
    return p;
}

} // namespace

int CFlarionDisk::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionDisk::getPoint() const {
    return diskPoint(*this, angleDraw());
}

void CFlarionDisk::getPointAndNormal(CVector* point, CVector* normal) const {
    const float theta = angleDraw();
    // Scatter takes precedence over double-sided. The normal shares θ with the point, so it tilts
    // in the vertical plane through the z axis and that point; it has unit length because sin² +
    // cos² = 1 for both angles. Since phi is uniform in angle, normals gather towards the z axis.
    if (mScatterNormal) {
        const float phi = angleDraw();
        const float sp = mathf::sin(phi);
        *normal = CVector(sp * mathf::sin(theta), sp * mathf::cos(theta), mathf::cos(phi));
    } else if (mDoubleSided) {
        *normal = CVector(0.0f, 0.0f, qfxUnitDraw() < 0.5f ? 1.0f : -1.0f);
    } else {
        *normal = CVector(0.0f, 0.0f, 1.0f);
    }
    *point = diskPoint(*this, theta);
}

bool CFlarionDisk::loadBinary(CInStream& stream) {
    // The chain follows the stream layout: the last two flags come after the radii, so reordering
    // the reads would misread the data.
    return CFlarionShape::loadBinary(stream) && readEffectFlag(stream, &mElliptical) &&
           readLittleEndianFloat(stream, &mRadiusX) && readLittleEndianFloat(stream, &mRadiusY) &&
           readEffectFlag(stream, &mDoubleSided) && readEffectFlag(stream, &mScatterNormal);
}

// ---- Cone -----------------------------------------------------------------------------------

int CFlarionCone::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CVector CFlarionCone::getPoint() const {
    CVector point, normal;
    getPointAndNormal(&point, &normal);
    return point;
}

void CFlarionCone::getPointAndNormal(CVector* point, CVector* normal) const {
    const float r0 = mRadiusBottom, r1 = mRadiusTop, h = mHeight;
    const float delta = r1 - r0;
    // Equal radii would divide by a zero delta below, so a straight cone is sampled as a cylinder,
    // where the thickness does apply. Zero height takes the same path with the bottom radius,
    // putting every point at z = 0.
    if (delta == 0.0f || h == 0.0f) {
        cylinderPoint(r0, h, mSurfaceOnly, mThickness, point, normal);
        return;
    }
    // Scales the side normal (h, -delta) to unit length. For radii 3 to 0 over height 4, k is 1/5,
    // giving 0.8 outwards and 0.6 upwards.
    const float k = 1.0f / mathf::sqrt(h * h + delta * delta);
    const auto slanted = [&](float theta) {
        return CVector(mathf::sin(theta) * h * k, mathf::cos(theta) * h * k, -delta * k);
    };
    // The height follows from the drawn radius. With radii 3 to 0, height 4 and a draw of 0.75,
    // rho is 1.5 and z is 0: three quarters of the side's area lies below mid-height.
    if (mSurfaceOnly) {
        // Spread by area over the slanted side; the thickness does not apply.
        const float rho = mathf::sqrt(r0 * r0 + (r1 * r1 - r0 * r0) * qfxUnitDraw());
        const float theta = angleDraw();
        *point = around(theta, rho, h * ((rho - r0) / delta - 0.5f));
        *normal = slanted(theta);
        return;
    }
    const float rMax = r0 > r1 ? r0 : r1;
    constexpr int kTries = 100;
    // Draws a squared radius and a height fraction in the enclosing cylinder, and keeps the pair
    // if it fits the cone there. With radii 3 to 0 at f = 0.5 the edge is 1.5, so q passes up to
    // 2.25 of 9. For non-negative radii at least a third of the tries pass on average, so the
    // fallback is very rare.
    for (int i = 0; i < kTries; ++i) {
        const float q = rMax * rMax * qfxUnitDraw();
        const float f = qfxUnitDraw();
        const float edge = r0 + f * delta;
        if (q <= edge * edge) {
            const float theta = angleDraw();
            *point = around(theta, mathf::sqrt(q), h * (f - 0.5f));
            *normal = slanted(theta);
            return;
        }
    }
    // Bounded rejection: the cylinder inside the cone instead.
    cylinderPoint(r0 < r1 ? r0 : r1, h, false, 0.0f, point, normal);
}

bool CFlarionCone::containsPoint(const CVector& p) const {
    const float h = mHeight;
    // The negated test also turns away a NaN height, and it guards the division by h below.
    if (!(h > 0.0f)) {
        return false;
    }
    // Fraction of the way from bottom to top: height 4 and z = -1 give 0.25.
    const float f = (p.z + 0.5f * h) / h;
    if (f < 0.0f || f > 1.0f) {
        return false;
    }
    const float r = mRadiusBottom + f * (mRadiusTop - mRadiusBottom);
    // Without this a negative radius would pass the squared test below. It also puts the tip of a
    // pointed cone outside.
    if (r <= 0.0f) {
        return false;
    }
    return p.x * p.x + p.y * p.y <= r * r;
}

bool CFlarionCone::loadBinary(CInStream& stream) {
    return CFlarionShape::loadBinary(stream) && readFloats(stream, &mRadiusBottom, &mRadiusTop, &mHeight);
}
