// The standard primitive geoms (sphere, box, capsule, plane) and the pair generators between
// them (box-box and capsule-box in files of their own), plus the generators of the pairs with
// cylinders, convex hulls and the level's triangle set, which live beside those shapes.
#pragma once

#include "engine/physics/geom.h"

class dxSphere : public dxGeom {
  public:
    dxSphere(dxSpace* space, float radius);
    void computeAABB() override;
    float mRadius;
};

class dxBox : public dxGeom {
  public:
    dxBox(dxSpace* space, float lx, float ly, float lz);
    void computeAABB() override;
    float mSide[3]; // full lengths
};

// Axis: the local z axis; length between the centres of the end caps.
class dxCapsule : public dxGeom {
  public:
    dxCapsule(dxSpace* space, float radius, float length);
    void computeAABB() override;
    float mRadius;
    float mLength;
};

// a·x + b·y + c·z = d with a unit normal; solid where the left side is below d.
class dxPlane : public dxGeom {
  public:
    dxPlane(dxSpace* space, float a, float b, float c, float d);
    void computeAABB() override;
    float mP[4];
};

dxGeom* CreateSphere(dxSpace* space, float radius);
dxGeom* CreateBox(dxSpace* space, float lx, float ly, float lz);
dxGeom* CreateCapsule(dxSpace* space, float radius, float length);
dxGeom* CreatePlane(dxSpace* space, float a, float b, float c, float d);

void GeomSphereSetRadius(dxGeom* g, float radius);
void GeomBoxSetLengths(dxGeom* g, float lx, float ly, float lz);
void GeomCapsuleSetParams(dxGeom* g, float radius, float length);
void GeomPlaneGetParams(dxGeom* g, float* out);
int GeomGetSizeInBytes(dxGeom* g);

// Generators: (geom 1, geom 2, flags whose low 16 bits are the contact budget, contacts,
// stride in bytes) → contacts written; normals point from geom 2 toward geom 1.
int CollideSphereSphere(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSphereBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSpherePlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideBoxPlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCapsuleSphere(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCapsuleCapsule(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCapsulePlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
// Up to 8 contacts within the budget (box_box.h).
int CollideBoxBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
// Ignores the budget: up to 2 contacts, so the caller has room for two.
int CollideCapsuleBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);

// Cylinder pairs (primitive_cylinder.cpp, cylinder_box.cpp, cylinder_cylinder.cpp), convex hull
// pairs (primitive_convex.cpp) and the level set's pairs (primitive_set.cpp).
int CollideCylPlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCylBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCylS(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCylCyl(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideCylCapsule(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexPlane(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexSphere(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexCylinder(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexCapsule(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexConvex(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSetBox(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSetSphere(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSetCylinder(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideSetCapsule(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
int CollideConvexSet(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);
