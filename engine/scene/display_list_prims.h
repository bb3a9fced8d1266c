// Debug primitives: small plain records describing one shape or text for one frame. The
// display list copies a record into its arena and adds a node whose callback draws it; kinds
// 0 to 7 are screen-space (2D nodes), 8 to 21 world-space (3D nodes with a box). Whoever
// fills a record sets its kind; setDefaults() sets the other fields and leaves the kind alone.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CBitFont;
struct SDisplayListCallbackInfo;
struct SDisplayListCallbackInfo2D;
struct textureStruct;

struct CDisplayListPrim {
    int mKind;
};
struct CDisplayListPrim2D : CDisplayListPrim {};
struct CDisplayListPrim3D : CDisplayListPrim {};

// ---- Screen space (pixels) ----

struct CDisplayListPrim_X2D : CDisplayListPrim2D {
    static constexpr int kKind = 0;
    int mX, mY, mSize;
    unsigned int mColor;
};

struct CDisplayListPrim_X3DPos : CDisplayListPrim2D {
    static constexpr int kKind = 1;
    CVector mPosition;
    int mSize;
    unsigned int mColor;
};

// The text records keep their text inline; only its used length is copied per frame.
struct CDisplayListPrim_Text2D : CDisplayListPrim2D {
    static constexpr int kKind = 2;
    static constexpr int kTextSize = 224;
    void setDefaults();
    CBitFont* mFont;
    unsigned int mColor;
    unsigned int mShadowColor; // 0: no shadow
    int mX, mY;
    char mText[kTextSize];
};

struct CDisplayListPrim_Text3DPos : CDisplayListPrim2D {
    static constexpr int kKind = 3;
    static constexpr int kTextSize = 208;
    void setDefaults(); // leaves the position alone
    CBitFont* mFont;
    unsigned int mColor;
    unsigned int mShadowColor;
    float mOffsetX, mOffsetY;
    bool mBackground;
    CVector mPosition;
    char mText[kTextSize];
};

struct CDisplayListPrim_BoxOutline2D : CDisplayListPrim2D {
    static constexpr int kKind = 4;
    void setDefaults();
    int mX1, mY1, mX2, mY2;
    unsigned int mColor;
};

struct CDisplayListPrim_BoxSolid2D : CDisplayListPrim2D {
    static constexpr int kKind = 5;
    float mX1, mY1, mX2, mY2;
    unsigned int mColor;
};

// Corner k of (x1, y1), (x2, y1), (x2, y2), (x1, y2) takes the k-th u and v.
struct CDisplayListPrim_BoxTextured2D : CDisplayListPrim2D {
    static constexpr int kKind = 6;
    float mX1, mY1, mX2, mY2;
    textureStruct* mTexture;
    unsigned int mColor;
    float mU[4];
    float mV[4];
    float mZ;
    float mRhw;
    int mClampMode;
};

struct CDisplayListPrim_Gauge2D : CDisplayListPrim2D {
    static constexpr int kKind = 7;
    void setDefaults();
    int mX1, mY1, mX2, mY2;
    float mValue;
    unsigned int mFrameColor;
    unsigned int mBackgroundColor;
    unsigned int mFillColor;
    bool mVertical; // fills from the top edge down
    float mMin, mMax;
};

// ---- World space (in the display list's current instance frame) ----

struct CDisplayListPrim_Axis : CDisplayListPrim3D {
    static constexpr int kKind = 8;
    float mLength;
    CVector mPosition;
    CMatrix mOrientation;
    unsigned int mColor;
    int mPolyType;
};

struct CDisplayListPrim_ColoredAxis : CDisplayListPrim3D {
    static constexpr int kKind = 9;
    float mLength;
    CVector mPosition;
    CMatrix mOrientation;
    int mPolyType;
};

struct CDisplayListPrim_Sphere : CDisplayListPrim3D {
    static constexpr int kKind = 10;
    void setDefaults();
    float mRadius;
    unsigned int mColor;
    CVector mPosition; // the centre
    int mDetail;       // segments
    bool mUnlit;
    int mPolyType;
};

struct CDisplayListPrim_Ellipsoid : CDisplayListPrim3D {
    static constexpr int kKind = 11;
    float mRadiusX, mRadiusY, mRadiusZ;
    unsigned int mColor;
    CVector mPosition;
    CMatrix mOrientation;
    int mSegments;
    bool mUnlit;
    int mPolyType;
};

// The box has a constructor, so this record lives outside the union below.
struct CDisplayListPrim_BoxSolid3D : CDisplayListPrim3D {
    static constexpr int kKind = 12;
    void setDefaults();
    CBoundingBox3D mBox;
    unsigned int mColor;
    CVector mPosition;
    CMatrix mOrientation;
    bool mUnlit;
    int mPolyType;
};

struct CDisplayListPrim_Cross3D : CDisplayListPrim3D {
    static constexpr int kKind = 13;
    CVector mCentre;
    float mSize;
    unsigned int mColor;
    int mPolyType;
};

struct CDisplayListPrim_Line3D : CDisplayListPrim3D {
    static constexpr int kKind = 14;
    void setDefaults();
    CVector mA;
    CVector mB;
    unsigned int mColor;
    int mPolyType;
};

struct CDisplayListPrim_Circle3D : CDisplayListPrim3D {
    static constexpr int kKind = 15;
    CVector mNormal;
    float mRadius;
    CVector mCentre;
    unsigned int mColor;
    int mPolyType;
    float mTolerance;
};

struct CDisplayListPrim_Ellipse3D : CDisplayListPrim3D {
    static constexpr int kKind = 16;
    CVector mAxisA;
    CVector mAxisB;
    CVector mCentre;
    unsigned int mColor;
    int mPolyType;
    float mTolerance;
};

struct CDisplayListPrim_BoxCorners : CDisplayListPrim3D {
    static constexpr int kKind = 17;
    CBoundingBox3D mBox;
    CVector mPosition;
    CMatrix mOrientation;
    unsigned int mColor;
    int mPolyType;
};

struct CDisplayListPrim_Cylinder : CDisplayListPrim3D {
    static constexpr int kKind = 18;
    void setDefaults();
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

struct CDisplayListPrim_EllipticCylinder : CDisplayListPrim3D {
    static constexpr int kKind = 19;
    CVector mEnd0;
    CVector mEnd1;
    CVector mAxisA;
    CVector mAxisB;
    unsigned int mColor;
    int mPolyType;
    bool mUnlit;
    int mSegments;
    bool mCap0;
    bool mCap1;
};

struct CDisplayListPrim_Cone : CDisplayListPrim3D {
    static constexpr int kKind = 20;
    CVector mEnd0;
    CVector mEnd1;
    float mRadius0;
    unsigned int mColor;
    int mPolyType;
    bool mUnlit;
    float mRadius1;
    int mSegments;
    bool mCap0;
    bool mCap1;
};

struct CDisplayListPrim_SimpleMesh : CDisplayListPrim3D {
    static constexpr int kKind = 21;
    static constexpr int kMaxVertices = 100;
    static constexpr int kMaxFaceData = 400;
    void setDefaults(); // leaves the outline colour alone
    int mVertexCount;
    CVector mVertices[kMaxVertices];
    int mFaceCount;
    int mFaceData[kMaxFaceData]; // per face: its vertex count n, then its n vertex indices
    unsigned int mColor;
    int mPolyType;
    bool mOutline;
    unsigned int mOutlineColor;
};

// Room for any record the debug queue keeps (every kind but the box records and the mesh),
// read through its kind.
union SDisplayListPrimStore {
    int mKind;
    CDisplayListPrim_Sphere mSphere;
    CDisplayListPrim_Line3D mLine3D;
    CDisplayListPrim_Text2D mText2D;
    CDisplayListPrim_Text3DPos mText3DPos;
    unsigned char mBytes[256];

    const CDisplayListPrim& head() const { return *reinterpret_cast<const CDisplayListPrim*>(this); }
};
static_assert(sizeof(SDisplayListPrimStore) == 256, "a stored debug primitive is 256 bytes");

// The drawing callbacks, installed on the nodes the add operations make.
void CDisplayListPrim_X2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_X3DPos_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_Text2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_Text3DPos_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_BoxOutline2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_BoxSolid2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_BoxTextured2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_Gauge2D_callback(SDisplayListCallbackInfo2D* info);
void CDisplayListPrim_Axis_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_ColoredAxis_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Sphere_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Ellipsoid_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_BoxSolid3D_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Cross3D_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Line3D_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Circle3D_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Ellipse3D_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_BoxCorners_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Cylinder_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_EllipticCylinder_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_Cone_callback(SDisplayListCallbackInfo* info);
void CDisplayListPrim_SimpleMesh_callback(SDisplayListCallbackInfo* info);
