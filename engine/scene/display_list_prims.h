// The display list's primitive records that the debug queue fills: a 256-byte record whose
// first word is the kind (kinds below 8 are 2D). Only the four kinds the debug drawing queues
// are laid out here.
#pragma once

#include "engine/math/vector.h"

struct CDisplayListPrim_Sphere {
    void setDefaults();
    int mKind; // 10
    CVector mPosition;
    float mRadius;
    int mDetail; // the sphere's tessellation argument
    unsigned int mColor;
    bool mUnlit;
};

struct CDisplayListPrim_Line3D {
    void setDefaults();
    int mKind; // 14
    CVector mA;
    CVector mB;
    unsigned int mColor;
};

struct CDisplayListPrim_Text2D {
    static constexpr int kTextSize = 232;
    void setDefaults();
    int mKind; // 2
    int mX;
    int mY;
    unsigned int mColor;
    float mScale;
    int mFont;
    char mText[kTextSize];
};

struct CDisplayListPrim_Text3DPos {
    static constexpr int kTextSize = 216;
    void setDefaults();
    int mKind; // 3
    CVector mPosition;
    unsigned int mColor;
    float mScale;
    int mFont;
    float mOffset[3];
    char mText[kTextSize];
};

union CDisplayListPrim {
    int mKind;
    CDisplayListPrim_Sphere mSphere;
    CDisplayListPrim_Line3D mLine3D;
    CDisplayListPrim_Text2D mText2D;
    CDisplayListPrim_Text3DPos mText3DPos;
    unsigned char mBytes[256];
};
static_assert(sizeof(CDisplayListPrim) == 256, "a display-list primitive is 256 bytes");
