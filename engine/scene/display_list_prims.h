// The display list's primitive records that the debug queue fills: a 256-byte record whose
// first word is the kind (kinds below 8 are 2D). Only the kinds the debug drawing queues and
// the physics debug view draws are laid out here.
#pragma once

#include "engine/math/bbox.h"
#include "engine/math/matrix.h"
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

// The box, cylinder and mesh records are added through their own addPrim3D (the box has a
// constructed member, the mesh outgrows a 256-byte record).
struct CDisplayListPrim_BoxSolid3D {
    void setDefaults();
    int mKind; // 12
    CBoundingBox3D mBox;
    unsigned int mColor;
    CVector mPosition;
    CMatrix mOrientation;
    bool mUnlit;
    int mPolyType;
};

struct CDisplayListPrim_Cylinder {
    void setDefaults();
    int mKind; // 18
    CVector mEnd0;
    CVector mEnd1;
    float mRadius;
    unsigned int mColor;
    int mPolyType;
    bool mUnlit;
    int mSegments;
    bool mCap0;
    bool mCap1;
};

struct CDisplayListPrim_SimpleMesh {
    static constexpr int kMaxVertices = 100;
    static constexpr int kMaxFaceData = 400;
    void setDefaults();
    int mKind; // 21
    int mVertexCount;
    CVector mVertices[kMaxVertices];
    int mFaceCount;
    int mFaceData[kMaxFaceData]; // per face: its vertex count n, then its n vertex indices
    unsigned int mColor;
    int mPolyType;
    bool mOutline;
    unsigned int mOutlineColor;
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
