// The display list's primitive defaults, its add operations and instance stack, as far as the
// debug queue and the physics debug view need them before the display list itself is built:
// the records take their kinds and neutral values, and adding a primitive draws nothing yet.
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"

void CDisplayListPrim_Sphere::setDefaults() {
    mKind = 10;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mRadius = 1.0f;
    mDetail = 0;
    mColor = 0xFFFFFFFF;
    mUnlit = false;
}

void CDisplayListPrim_BoxSolid3D::setDefaults() {
    mKind = 12;
    mBox = CBoundingBox3D(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f));
    mColor = 0xFFFFFFFF;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mOrientation.identity();
    mUnlit = true;
    mPolyType = 0xc0;
}

void CDisplayListPrim_Cylinder::setDefaults() {
    mKind = 18;
    mEnd0 = CVector(0.0f, 0.0f, 0.0f);
    mEnd1 = CVector(0.0f, 0.0f, 0.0f);
    mRadius = 0.0f;
    mColor = 0xFFFFFFFF;
    mPolyType = 0xc0;
    mUnlit = true;
    mSegments = 0;
    mCap0 = true;
    mCap1 = true;
}

void CDisplayListPrim_SimpleMesh::setDefaults() {
    mKind = 21;
    mVertexCount = 0;
    mFaceCount = 0;
    mColor = 0xFFFFFFFF;
    mPolyType = 0xc0;
    mOutline = false;
    mOutlineColor = 0;
}

void CDisplayListPrim_Line3D::setDefaults() {
    mKind = 14;
    mA = CVector(0.0f, 0.0f, 0.0f);
    mB = CVector(0.0f, 0.0f, 0.0f);
    mColor = 0xFFFFFFFF;
}

void CDisplayListPrim_Text2D::setDefaults() {
    mKind = 2;
    mX = 0;
    mY = 0;
    mColor = 0xFFFFFFFF;
    mScale = 1.0f;
    mFont = 0;
    mText[0] = '\0';
}

void CDisplayListPrim_Text3DPos::setDefaults() {
    mKind = 3;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mColor = 0xFFFFFFFF;
    mScale = 1.0f;
    mFont = 0;
    mOffset[0] = mOffset[1] = mOffset[2] = 0.0f;
    mText[0] = '\0';
}

void CDisplayList::addPrim(const CDisplayListPrim&) {}

void CDisplayList::addPrim3D(const CDisplayListPrim_BoxSolid3D&) {}

void CDisplayList::addPrim3D(const CDisplayListPrim_Cylinder&) {}

void CDisplayList::addPrim3D(const CDisplayListPrim_SimpleMesh&) {}
