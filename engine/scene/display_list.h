// The display list: the per-frame render queue that every drawable fills. The one list is
// built with the game object. Nodes, the instance stack and the user-data arena are not built
// yet: adding a node answers null and no box is visible.
#pragma once

#include "engine/math/bbox.h"
#include "engine/render/render_context.h"
#include "engine/scene/dynamic_light.h"

union CDisplayListPrim;
class CMaterial;
struct SDisplayListCallbackInfo;

typedef void (*DisplayListCallback)(SDisplayListCallbackInfo* info);

struct SDisplayListNode {
    CVector position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    const void* userData = nullptr;
    int flags = 0; // bit 2 extra fill light, bit 5 no lighting
};
struct CDisplayListPrim_BoxSolid3D;
struct CDisplayListPrim_Cylinder;
struct CDisplayListPrim_SimpleMesh;

class CDisplayList {
  public:
    CDisplayList();
    // Adds a copy of the primitive to the frame's list.
    void addPrim(const CDisplayListPrim& prim);

    SDisplayListNode* addNode(const CBoundingBox3D& box, DisplayListCallback callback, int flags, int sortBias,
                              const void* userData);
    SDisplayListNode* addNodeNoTrivialReject(const CBoundingBox3D& box, DisplayListCallback callback, int flags,
                                             int sortBias, const void* userData);
    // 0 when the box cannot be seen, else the flags.
    int checkBox(const CBoundingBox3D& box, int flags) const;
    // The instance stack: later primitives are drawn at this pose until it is popped.
    void instance(const CVector& position, const CMatrix& orientation);
    void instanceRestore();
    void* allocUserData(int bytes);
    void addPrim3D(const CDisplayListPrim_BoxSolid3D& prim);
    void addPrim3D(const CDisplayListPrim_Cylinder& prim);
    void addPrim3D(const CDisplayListPrim_SimpleMesh& prim);
    // 0x40 unless a material lacks flag bit 0; 2 per material of blend mode 8, 1 per other.
    static int getFlagsForMaterials(int count, CMaterial** materials);

    SRenderOptions renderOptions; // the view's, copied each frame
    bool sunOn = false;
    CBasicLightInfo sun;
};

// What a node's callback receives; it begins with the pass's render context.
struct SDisplayListCallbackInfo {
    SRenderContext context;
    SDisplayListNode* node = nullptr;
    CDisplayList* list = nullptr;
    void* view = nullptr;
    void* scene = nullptr;
};
