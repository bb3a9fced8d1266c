// The display list: the per-frame render queue that every drawable fills. There is one,
// gTheDisplayList, built with the game object. The view resets it each frame, stores its
// camera, scenes, lights and clip volumes in it, and every drawable tests its box against the
// clip volumes and adds nodes (a box, a callback, pass flags and a block of per-frame user data
// in the list's arena). Everything added lives until the next reset.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/xform.h"
#include "engine/render/render_context.h"
#include "engine/scene/dynamic_light.h"
#include "engine/visibility/clip_volume.h"
#include "engine/visibility/convex_polyhedron.h"
#include "engine/visibility/portal_visibility.h"

struct CDisplayListPrim;
struct CDisplayListPrim2D;
struct CDisplayListPrim3D;
class CBaseView;
class CMaterial;
class CMesh;
class CMirrorGizmo;
class CRTTGizmo;
struct SDisplayListCallbackInfo;
struct SDisplayListCallbackInfo2D;

typedef void (*DisplayListCallback)(SDisplayListCallbackInfo* info);
typedef void (*DisplayListCallback2D)(SDisplayListCallbackInfo2D* info);

// Node flag bits.
enum : int {
    kNodeOpaque = 0x1,
    kNodeTransparent = 0x2,
    kNodeCastsShadows = 0x4,
    kNodeWorldSpace = 0x8,
    kNodeOwnTransform = 0x10,
    kNodeLevelSet = 0x20,
    kNodeUnlit = 0x40,
    kNodeDebugPrim = 0x100,
    kNodeCheapShadowCaster = 0x800,
    kNodeCheapShadowReceiver = 0x1000,
    kNodeSortByDepth = 0x2000,
    kNodeAnyPass = 0x807, // a node is kept only while one of these remains
};

class CDisplayListNode {
  public:
    CVector position;    // translation of the instance it was added under
    CMatrix orientation; // rotation and scale of that instance (columns are the local axes)
    CVector centre;      // world centre of the box
    CVector halfExtents; // local
    float radius;        // length of the half extents, unscaled
    int flags;
    float sortBias;
    int tag0;
    int tag1;
    DisplayListCallback callback;
    const void* ownerKey;
    const void* userData;
    CDisplayListNode* linkedNode;
    void* extension; // the adder's own; the add operations leave it alone
};

struct CDisplayListNode2D {
    DisplayListCallback2D callback;
    const void* userData;
    int layer;
};

struct SDisplayListRenderEntry {
    CDisplayListNode* node;
    float key;
};

// Scene kinds.
enum : int {
    kSceneMain = 1,
    kSceneShadow = 2,
    kSceneMirror = 3,
    kSceneRTT = 4,
    kSceneDepthRTT = 6,
};

class CDisplayListScene {
  public:
    static constexpr int kMaxEntries = 2048;

    CDisplayListScene() { reset(); }
    void reset();
    // True when the node cannot be seen in this scene.
    bool cullNode(const CDisplayListNode& node) const;
    bool cullNodeFast(const CDisplayListNode& node) const;

    CPortalVisibility visibility;
    int kind;
    CBaseView* view;
    CBasicLightInfo* light;
    CMirrorGizmo* mirror;
    CRTTGizmo* rttGizmo;
    int cubeFace;
    int renderCount;
    SDisplayListRenderEntry renderList[kMaxEntries];
    CDisplayListNode* visibleNodes[kMaxEntries];
    bool skipPortalCulling;
};

// A light admitted to the frame, with the region it lights and the region its shadow casters
// can stand in.
class CActiveLightInfo : public CBasicLightInfo {
  public:
    CActiveLightInfo() : shadowSceneIndex(-1) {}
    ~CActiveLightInfo() { freeMemory(); }
    CActiveLightInfo(const CActiveLightInfo&) = delete;
    CActiveLightInfo& operator=(const CActiveLightInfo&) = delete;
    using CBasicLightInfo::operator=;

    CClipVolume litVolume;
    CClipVolume shadowVolume;
    int shadowSceneIndex;
};

// Head of a chained node's user data: what the node drew with before it was chained.
struct SDisplayListChainData {
    // Runs the previous callback with the previous user data.
    void chain(SDisplayListCallbackInfo* info) const;

    DisplayListCallback callback;
    const void* userData;
};

class CDisplayList {
  public:
    static constexpr int kMaxNodes = 2048;
    static constexpr int kMaxNodes2D = 256;
    static constexpr int kMaxActiveLights = 128;
    static constexpr int kMaxScenes = 3;
    static constexpr int kMaxRooms = 512;
    static constexpr int kInstanceDepth = 4;
    static constexpr int kArenaSize = 524288;

    CDisplayList();
    ~CDisplayList();
    CDisplayList(const CDisplayList&) = delete;
    CDisplayList& operator=(const CDisplayList&) = delete;

    void reset();

    // The instance stack: nodes added while a transform is pushed are placed by it.
    void translate(const CVector& offset);
    void instance(const CXForm& local);
    void instance(const CVector& position, const CMatrix& orientation);
    void instanceRestore();

    // The flags a node of this box keeps this frame; 0 when it can contribute nothing.
    int checkBox(const CBoundingBox3D& box, int flags) const;
    // 1 when the sphere reaches the master clip volume, else 0.
    int checkSphere(const CVector& centre, float radius, int flags) const;

    // userDataSize > 0: the data is copied into the arena (a null source only reserves the
    // block); otherwise the node keeps the caller's pointer. Null when the box is rejected or
    // the pool is full.
    CDisplayListNode* addNode(const CBoundingBox3D& box, DisplayListCallback callback, int flags, int userDataSize,
                              const void* userData);
    CDisplayListNode* addNodeNoTrivialReject(const CBoundingBox3D& box, DisplayListCallback callback, int flags,
                                             int userDataSize, const void* userData);
    CDisplayListNode* addMeshList(CMesh** meshes, CMaterial** materials, int count);
    CDisplayListNode* addMeshListNoTrivialReject(CMesh** meshes, CMaterial** materials, int count,
                                                 const CBoundingBox3D& box, int flags);
    CDisplayListNode2D* addNode2D(DisplayListCallback2D callback, int userDataSize, const void* userData, int layer);
    static int getFlagsForMaterials(int count, CMaterial** materials);

    // A block of the arena, valid until the next reset (a size rounded up to 8 bytes).
    void* allocUserData(int size);
    // The node now calls callback with a new block of `size` bytes that begins with an
    // SDisplayListChainData holding what it had before; null when the arena gives none.
    void* chainNodeCallback(CDisplayListNode* node, DisplayListCallback callback, int size);

    // The debug primitives: the record is copied into the arena. Kinds below 8 go to the 2D
    // path in layer 10000, the others to the 3D path; null for an unknown kind or when the
    // node is not added.
    void* addPrim(const CDisplayListPrim& prim);
    CDisplayListNode2D* addPrim2D(const CDisplayListPrim2D& prim, int layer);
    CDisplayListNode* addPrim3D(const CDisplayListPrim3D& prim);

    const CXForm& currentInstance() const { return instanceStack[instanceDepth]; }
    // The next unused scene slot, counted in; null when all three are in use.
    CDisplayListScene* claimScene();

    CBaseView* view = nullptr;
    int numNodes;
    CDisplayListNode* nodes;
    int numNodes2D;
    CDisplayListNode2D* nodes2D;
    int numActiveLights;
    CActiveLightInfo* activeLights;
    CActiveLightInfo moonLight;
    CActiveLightInfo spareLight;
    bool moonInUse;
    CClipVolume masterClipVolume;
    CClipVolume visibleVolume;
    CConvexPolyhedron visiblePolyhedron; // the view's working model for the two volumes
    int numExtraScenes;
    int numScenes;
    CDisplayListScene* scenes;
    CDisplayListScene* sceneRenderOrder[kMaxScenes];
    unsigned char roomFlags[kMaxRooms];
    SRenderOptions renderOptions;
    CXForm instanceStack[kInstanceDepth];
    int instanceDepth;
    int userDataUsed;
    unsigned char* userDataArena;
};

// What a node's callback receives: the pass's render context, then where it is drawn.
struct SDisplayListCallbackInfo : SRenderContext {
    CDisplayListNode* node;
    CDisplayList* displayList;
    CBaseView* view;
    CDisplayListScene* scene;
    const CClipVolume* clipVolume;
};

struct SDisplayListCallbackInfo2D {
    CDisplayListNode2D* node;
    CDisplayList* displayList;
    CBaseView* view;
};
