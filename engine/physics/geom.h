// The geom: one piece of collision geometry (sphere, box, capsule, cylinder, convex hull, plane,
// level triangle set, or a space holding other geoms). The base record with its pose, body link,
// offset transform, filtering bits and hooks; the contact record the pair generators fill; the
// 10 × 10 pair-collider table and its dispatch; the ground-type table.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/vector.h"

class CActor;
class dxGeom;
class dxSpace;
struct dxBody;
struct dxJointContactGroup;

// Geom classes as GeomGetClass reports them; the id indexes the collider table.
enum EGeomClass : int {
    eGeomSphere = 0,
    eGeomBox = 1,
    eGeomCapsule = 2,
    eGeomCylinder = 3,
    eGeomConvex = 4,
    eGeomPlane = 5,
    eGeomSet = 6,
    eGeomSpaceReserved1 = 7,
    eGeomSpaceReserved2 = 8,
    eGeomSpace = 9,
    eGeomClassCount = 10,
};

// Surface materials; contact processing picks friction and bounce by them.
enum EGeomMaterial : int {
    eGeomMaterialDefault = 0,
    eGeomMaterialSoftBodyBone = 1,
    eGeomMaterialSticky = 2,
    eGeomMaterialSlick = 4,
    eGeomMaterialConveyor = 5, // handed second by the pair test
    eGeomMaterialTyre = 6,
    eGeomMaterialGlass = 8,
    eGeomMaterialCopyContacts = 11,
    eGeomMaterialCharacter = 12,
    eGeomMaterialCount = 17,
};

// Geom flags.
constexpr unsigned kGeomDirty = 0x1;
constexpr unsigned kGeomBoxStale = 0x2;
constexpr unsigned kGeomOwnPose = 0x4;
constexpr unsigned kGeomEnabled = 0x8;
constexpr unsigned kGeomSkipSetOnce = 0x10;
constexpr unsigned kGeomMoved = 0x20;

// An offset placement: final = source × offset. The geom's pose pointers point at the finals.
struct SGeomTransform {
    float finalR[12];
    float finalPos[4];
    float lastPos[4];
    float offsetR[12];
    float offsetPos[4];
    float* sourceR;
    float* sourcePos;
};

// One contact as a pair generator reports it. The normal points from the second geom toward
// the first; the last three words are only written by the level-set generators.
struct ContactGeom {
    float pos[4];
    float normal[4];
    float depth;
    int groundType;
    int struckEntityIndex;
    int surfaceWord;
};

// Contact i of a caller's array whose entries lie stride bytes apart.
inline ContactGeom* contactAt(ContactGeom* contacts, int i, int stride) {
    return reinterpret_cast<ContactGeom*>(reinterpret_cast<char*>(contacts) + i * stride);
}

typedef void (*GeomContactCallback)(void* context, const dxJointContactGroup* group);
typedef bool (*GeomCollideFilter)(void* context, dxGeom* self, dxGeom* other);

class dxGeom {
  public:
    dxGeom(dxSpace* space, int placeable);
    virtual ~dxGeom();
    virtual void computeAABB() = 0;
    virtual bool AABBTest(dxGeom* other, float box[6]);

    bool isSpace() const { return mClass >= eGeomSpaceReserved1 && mClass <= eGeomSpace; }

    int mClass;
    int mSweepSlot; // -1 while not in the sweep broad phase
    EGeomMaterial mMaterial;
    dxGeom* mNext;  // in the parent space's list
    dxGeom** mTome; // the pointer that points at this geom in that list
    dxSpace* mParentSpace;
    unsigned mFlags;
    float mAABB[6]; // min x, max x, min y, max y, min z, max z
    CActor* mActor;
    int mGroundType;
    dxBody* mBody;
    dxGeom* mBodyNext;
    float* mR;       // 3 rows of 4
    float* mPos;     // 4 floats
    float* mLastPos; // null when neither on a body nor transformed
    int mIslandStamp;
    void* mNotifyContext;
    GeomContactCallback mContactCallback;
    float mContactThreshold;
    GeomCollideFilter mCollideFilter;
    SGeomTransform* mTransform;
    int mCacheSlot; // the level set's triangle-leaf cache entry, -1 for none
    unsigned mCategoryBits;
    unsigned mCollideBits;
};

// The solid cylinder: axis along the local y axis (the rotation's second column), centred on
// the position. mOther is the convex prism that stands in for it against convex hulls.
class dxCylinder : public dxGeom {
  public:
    dxCylinder(dxSpace* space, float radius, float length);
    ~dxCylinder() override;
    void computeAABB() override;
    float mRadius;
    float mLength;
    dxGeom* mOther = nullptr;
};

// A convex hull. mVertices, mFaces and mEdges are the world-space data the queries read;
// mLocalVertices and mBlock own the built data (null for hulls assembled by hand).
class dxConvex : public dxGeom {
  public:
    explicit dxConvex(dxSpace* space);
    ~dxConvex() override;
    void computeAABB() override;
    // Same from a given pose, without refreshing a transformed pose first.
    void computeAABB(const float* R, const float* pos);
    // The build; false (geom left empty, *warning set, message written) when the mesh exceeds
    // a capacity of the build.
    bool setParams(const float* vertices, int vertexCount, const unsigned short* triangles, int triangleCount,
                   char* messageBuffer, bool* warning);
    CVector* mVertices = nullptr;
    int mVertexCount = 0;
    unsigned char (*mFaces)[16] = nullptr;
    int mFaceCount = 0;
    SCollisionConvexHull::SEdge* mEdges = nullptr;
    int mEdgeCount = 0;
    CVector mCentre{0.0f, 0.0f, 0.0f};
    CVector mLocalCentre{0.0f, 0.0f, 0.0f};
    float mMinDistOut = 0.0f;
    CVector* mLocalVertices = nullptr;
    void* mBlock = nullptr;
};

typedef int (*GeomCollider)(dxGeom* a, dxGeom* b, int flags, ContactGeom* contacts, int stride);

struct SColliderEntry {
    GeomCollider fn;
    short reverse;
    short count; // declared, not read by dispatch
};

extern SColliderEntry colliders[eGeomClassCount][eGeomClassCount];
void initColliders();
int Collide(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride);

void GeomDestroy(dxGeom* g);
void GeomSetPosition(dxGeom* g, float x, float y, float z);
void GeomSetRotation(dxGeom* g, const float* R);
float* GeomGetPosition(dxGeom* g);
float* GeomGetRotation(dxGeom* g);
// The world box, six floats: min x, max x, min y, max y, min z, max z.
const float* GeomGetAABB(dxGeom* g);

void GeomSetBody(dxGeom* g, dxBody* b);
dxBody* GeomGetBody(dxGeom* g);
dxGeom* GeomGetBodyNext(dxGeom* g);

SGeomTransform* CreateGeomTransform();
void GeomCreateTransform(dxGeom* g, float* pos, float* R);
void GeomSetTransform(dxGeom* g, SGeomTransform* t);
bool GeomIsTransformed(dxGeom* g);
float* GeomGetTransformPosition(dxGeom* g);
void GeomSetTransformPosition(dxGeom* g, float x, float y, float z);
// Recomputes a transformed geom's final pose from its source and offset.
void GeomUpdateTransform(dxGeom* g);

void GeomEnable(dxGeom* g);
void GeomDisable(dxGeom* g);
int GeomIsEnabled(dxGeom* g);

int GeomGetClass(dxGeom* g);
void GeomSetCategoryBits(dxGeom* g, unsigned long bits);
void GeomSetCollideBits(dxGeom* g, unsigned long bits);
unsigned long GeomGetCollideBits(dxGeom* g);
void GeomSetMaterial(dxGeom* g, EGeomMaterial material);
EGeomMaterial GeomGetMaterial(dxGeom* g);
void GeomSetGroundType(dxGeom* g, int type);
int GeomGetGroundType(dxGeom* g);
void GeomSetActor(dxGeom* g, CActor* actor);
CActor* GeomGetActor(dxGeom* g);
void GeomSetNotifyContext(dxGeom* g, void* context);
void GeomSetNotifyContactThreshold(dxGeom* g, float threshold);
void GeomSetCollideFilterCallback(dxGeom* g, GeomCollideFilter filter);
void GeomSetNotifyContactCallback(dxGeom* g, GeomContactCallback callback);

// Every change of pose, enabling or membership: marks the geom and the spaces above it.
void GeomMoved(dxGeom* g);

// Shape parameters; the caller passes a geom of the right class.
float GeomSphereGetRadius(dxGeom* g);
void GeomBoxGetLengths(dxGeom* g, float* lengths);
void GeomCapsuleGetParams(dxGeom* g, float* radius, float* length);
// other may be null.
void GeomCylinderGetParams(dxGeom* g, float* radius, float* length, dxGeom** other);
void GeomConvexGetParams(dxGeom* g, CVector** vertices, int* vertexCount, unsigned char (**faces)[16], int* faceCount,
                         SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre);

// Two-letter code and debug colour (0xAARRGGBB) of a ground type; out of range gives "df".
const char* getGroundTypeCode(int type);
unsigned getGroundTypeDebugColor(int type);
