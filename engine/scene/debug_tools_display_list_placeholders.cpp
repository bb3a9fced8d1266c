// The display list's primitive defaults and its addPrim, as far as the debug queue needs them
// before the display list itself is built: the records take their kinds and neutral values,
// and adding a primitive draws nothing yet.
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
