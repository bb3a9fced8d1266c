// Shapes: small volumes in the local space of a module's reference frame. Emitters draw start
// points and surface normals from them; shape modules wrap them so that regions can ask
// whether a point is inside. The z axis is the axis of cylinders, disks and cones; boxes and
// spheres are centred on the origin. The draws and their order are part of the behaviour.
#pragma once

#include "engine/ground/math/vector.h"

#include <cstdint>

class CInStream;

enum EFlarionShapeType : int32_t {
    eFlarionShape_InfiniteVolume = 1,
    eFlarionShape_Point = 2,
    eFlarionShape_Sphere = 3,
    eFlarionShape_Box = 4,
    eFlarionShape_Cylinder = 5,
    eFlarionShape_Disk = 6,
    eFlarionShape_Cone = 7,
};

class CFlarionShape {
  public:
    // The kind with its defaults; any other id is the fatal stop "Unknown Flarion shape type".
    static CFlarionShape* createNewShape(EFlarionShapeType type);

    explicit CFlarionShape(EFlarionShapeType type) : mShapeType(type) {}
    virtual ~CFlarionShape();
    CFlarionShape& operator=(const CFlarionShape&) = delete;

    virtual EFlarionShapeType getType() const; // 0 in the base; each kind its own id
    // A new shape of the same kind and fields.
    virtual CFlarionShape* duplicate() const = 0;
    virtual int getMemorySizeInBytes() const;
    // A random point of the shape.
    virtual CVector getPoint() const = 0;
    // A random point and the surface normal there.
    virtual void getPointAndNormal(CVector* point, CVector* normal) const = 0;
    // Inside test in local space, bounds included; false in the base.
    virtual bool containsPoint(const CVector& point) const;
    // The body: i32 surface only, f32 thickness, then the kind's fields. False when the data
    // ended early (the fields not read keep their values).
    virtual bool loadBinary(CInStream& stream);

    int32_t mShapeType;
    bool mSurfaceOnly = false; // points on the surface (or edge) instead of the volume
    float mThickness = 0.0f;   // spread of surface points across the surface

  protected:
    CFlarionShape(const CFlarionShape&) = default; // for duplicate
};

// No point to give: asking prints "Trying to get a point in a infinite volume!\n".
class CFlarionInfiniteVolume : public CFlarionShape {
  public:
    CFlarionInfiniteVolume() : CFlarionShape(eFlarionShape_InfiniteVolume) {}
    EFlarionShapeType getType() const override { return eFlarionShape_InfiniteVolume; }
    CFlarionShape* duplicate() const override { return new CFlarionInfiniteVolume(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;                                      // the origin
    void getPointAndNormal(CVector* point, CVector* normal) const override; // a random normal
};

// The origin, with a random normal.
class CFlarionPoint : public CFlarionShape {
  public:
    CFlarionPoint() : CFlarionShape(eFlarionShape_Point) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Point; }
    CFlarionShape* duplicate() const override { return new CFlarionPoint(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    void getPointAndNormal(CVector* point, CVector* normal) const override;
};

// Radius mRadii.x, or an ellipsoid of radii mRadii; a hemisphere keeps y ≥ 0.
class CFlarionSphere : public CFlarionShape {
  public:
    CFlarionSphere() : CFlarionShape(eFlarionShape_Sphere) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Sphere; }
    CFlarionShape* duplicate() const override { return new CFlarionSphere(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    void getPointAndNormal(CVector* point, CVector* normal) const override;
    bool containsPoint(const CVector& point) const override;
    // i32 non-uniform, f32 radii x, y, z, i32 hemisphere.
    bool loadBinary(CInStream& stream) override;

    bool mNonUniform = false;
    CVector mRadii = CVector(1.0f, 1.0f, 1.0f);
    bool mHemisphere = false;
};

// Spans −mSize/2 to mSize/2. Surface points pick a face with one generator step (seed mod 6),
// every face equally likely whatever its area.
class CFlarionBox : public CFlarionShape {
  public:
    CFlarionBox() : CFlarionShape(eFlarionShape_Box) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Box; }
    CFlarionShape* duplicate() const override { return new CFlarionBox(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    // The normal is (0, 0, 1) with mNormalAlongZ, else the signed axis of the point's largest
    // component (ties go to y, then z; a component of 0 counts as negative).
    void getPointAndNormal(CVector* point, CVector* normal) const override;
    bool containsPoint(const CVector& point) const override;
    bool loadBinary(CInStream& stream) override; // vector size, i32 normal along z

    CVector mSize = CVector(1.0f, 1.0f, 1.0f); // full edge lengths
    bool mNormalAlongZ = false;
};

// About the z axis from −mHeight/2 to mHeight/2; elliptical with both radii.
class CFlarionCylinder : public CFlarionShape {
  public:
    CFlarionCylinder() : CFlarionShape(eFlarionShape_Cylinder) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Cylinder; }
    CFlarionShape* duplicate() const override { return new CFlarionCylinder(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    void getPointAndNormal(CVector* point, CVector* normal) const override;
    bool containsPoint(const CVector& point) const override;
    // i32 elliptical, f32 radius x, f32 radius y, f32 height.
    bool loadBinary(CInStream& stream) override;

    bool mElliptical = false;
    float mRadiusX = 1.0f;
    float mRadiusY = 1.0f;
    float mHeight = 1.0f;
};

// In the xy plane, always with both radii; contains nothing.
class CFlarionDisk : public CFlarionShape {
  public:
    CFlarionDisk() : CFlarionShape(eFlarionShape_Disk) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Disk; }
    CFlarionShape* duplicate() const override { return new CFlarionDisk(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    void getPointAndNormal(CVector* point, CVector* normal) const override;
    // i32 elliptical, f32 radius x, f32 radius y, i32 double sided, i32 scatter normal.
    bool loadBinary(CInStream& stream) override;

    bool mElliptical = false; // stored, not used
    float mRadiusX = 1.0f;
    float mRadiusY = 1.0f;
    bool mDoubleSided = false;
    bool mScatterNormal = false;
};

// A frustum about the z axis: radius mRadiusBottom at z = −h/2, mRadiusTop at z = +h/2.
class CFlarionCone : public CFlarionShape {
  public:
    CFlarionCone() : CFlarionShape(eFlarionShape_Cone) {}
    EFlarionShapeType getType() const override { return eFlarionShape_Cone; }
    CFlarionShape* duplicate() const override { return new CFlarionCone(*this); }
    int getMemorySizeInBytes() const override;
    CVector getPoint() const override;
    void getPointAndNormal(CVector* point, CVector* normal) const override;
    bool containsPoint(const CVector& point) const override;
    // f32 radius bottom, f32 radius top, f32 height.
    bool loadBinary(CInStream& stream) override;

    float mRadiusBottom = 1.0f;
    float mRadiusTop = 2.0f;
    float mHeight = 1.0f;
};
