// The display list (see display_list.h).
#include "engine/scene/display_list.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "engine/scene/rate_limit.h"
#include "engine/scene/scene_level_set.h"

#include <cstring>

namespace {
// Collects what a frame will draw into fixed pools: nodes, 2D nodes, scenes and a byte arena for
// their callback data. Callers push transforms on the instance stack and add boxes in the local
// space of its top entry; a box is tested against the clip volumes and, if any pass still wants
// it, becomes a node with a callback. Scenes later cull those nodes against their own visibility.
// Nothing is freed singly: reset() rewinds every counter, so node, scene and arena pointers hold
// good only until then.
ProfileTag tagCheckBox("CDisplayList_checkBox");
ProfileTag tagAddNode("CDisplayList_addNodeNoTrivialReject");
ProfileTag tagCullNode("CDisplayListScene_cullNode");
ProfileTag tagCullNodeFast("CDisplayListScene_cullNodeFast");

// Every element is default-constructed here, so a pool must be released with delete[].
template <typename T> T* allocPool(int count) {
    T* pool = new (std::nothrow) T[count];
    if (!pool) {
        GTFO("Out of memory");
    }
    return pool;
}
} // namespace

// ---- Scenes ----------------------------------------------------------------------------------

void CDisplayListScene::reset() {
    // The scene's visibility is not touched here, so a claimed scene keeps the volume of its last
    // use until a new one is set; cull only after that.
    kind = 0;
    view = nullptr;
    light = nullptr;
    mirror = nullptr;
    rttGizmo = nullptr;
    cubeFace = -1;
    renderCount = 0;
    skipPortalCulling = false;
}

// True means culled. Only the bounding sphere is tested, so this can keep a node that cullNode
// would drop.
bool CDisplayListScene::cullNodeFast(const CDisplayListNode& node) const {
    ProfileScope scope(tagCullNodeFast);
    return visibility.mVisibleVolume.rejectSphere(node.centre, node.radius);
}

// True means culled. The cheap sphere test comes first, so the costlier box test against the
// level's visibility runs only for nodes that pass it.
bool CDisplayListScene::cullNode(const CDisplayListNode& node) const {
    ProfileScope scope(tagCullNode);
    if (visibility.mVisibleVolume.rejectSphere(node.centre, node.radius)) {
        return true;
    }
    // Such a scene settles for the sphere test alone.
    if (skipPortalCulling) {
        return false;
    }
    return cullOrientedBoxWithLevelVisibility(node.centre, node.orientation, node.halfExtents, node.radius,
                                              &visibility);
}

// Runs the callback that chainNodeCallback displaced. That callback looks for its data in
// node->userData, so the old pointer is swapped in for the call and the chain block put back
// afterwards; without that, drawing the node a second time would hand the outer callback the wrong
// block.
void SDisplayListChainData::chain(SDisplayListCallbackInfo* info) const {
    CDisplayListNode* node = info->node;
    const void* block = node->userData;
    node->userData = userData;
    callback(info);
    node->userData = block;
}

// ---- Construction and reset --------------------------------------------------------------------

CDisplayList::CDisplayList() {
    renderOptions.setDefaults();
    userDataArena = static_cast<unsigned char*>(ourMalloc(kArenaSize));
    if (!userDataArena) {
        GTFO("Out of memory");
    }
    // The pools must exist before reset() below, which writes to every scene.
    scenes = allocPool<CDisplayListScene>(kMaxScenes);
    nodes = allocPool<CDisplayListNode>(kMaxNodes);
    nodes2D = allocPool<CDisplayListNode2D>(kMaxNodes2D);
    activeLights = allocPool<CActiveLightInfo>(kMaxActiveLights);
    reset();
}

CDisplayList::~CDisplayList() {
    // Has to come before the frees, since it still writes to the scenes.
    reset();
    ourFree(userDataArena);
    delete[] scenes;
    delete[] nodes;
    delete[] nodes2D;
    delete[] activeLights; // each frees its light memory
}

void CDisplayList::reset() {
    renderOptions.setDefaults();
    numNodes = 0;
    numNodes2D = 0;
    userDataUsed = 0;
    instanceDepth = 0;
    numActiveLights = 0;
    numExtraScenes = 0;
    numScenes = 0;
    // Only the bottom entry needs a value: each push writes the entry above before the depth
    // reaches it.
    instanceStack[0].identity();
    masterClipVolume.numSlabs = 0;
    visibleVolume.numSlabs = 0;
    moonInUse = false;
    moonLight.setDefaults();
    spareLight.setDefaults();
    // Goes over the whole pool, not just the claimed scenes, so no stale light, view or
    // render-order pointer outlives the frame.
    for (int i = 0; i < kMaxScenes; ++i) {
        scenes[i].reset();
        sceneRenderOrder[i] = nullptr;
    }
    std::memset(roomFlags, 0, sizeof(roomFlags));
}

// Returns null once all kMaxScenes are taken, so callers must check. The pool never moves, so the
// pointer stays good while later scenes are claimed.
CDisplayListScene* CDisplayList::claimScene() {
    if (numScenes >= kMaxScenes) {
        return nullptr;
    }
    CDisplayListScene* scene = &scenes[numScenes++];
    scene->reset();
    return scene;
}

// ---- Instance stack ----------------------------------------------------------------------------

namespace {
// The stack has four entries: a deeper push would write past it.
void checkPush(int depth) {
    // With four entries, a push at depth 2 fills entry 3 and passes; at depth 3 it would need
    // entry 4 and stops here. Entry 0 is the base, which leaves three pushes.
    if (depth + 1 >= CDisplayList::kInstanceDepth) {
        GTFO("CDisplayList::instance - instance stack overflow (more than %d pushes)",
             CDisplayList::kInstanceDepth - 1);
    }
}
} // namespace

void CDisplayList::translate(const CVector& offset) {
    checkPush(instanceDepth);
    const CXForm& c = instanceStack[instanceDepth];
    CXForm& next = instanceStack[instanceDepth + 1];
    next = c;
    // The offset is given in the current local space, so it goes through the current transform
    // first; the orientation copied above stays as it was.
    next.setTrans(offset * c);
    ++instanceDepth;
}

void CDisplayList::instance(const CXForm& local) {
    checkPush(instanceDepth);
    // Points are multiplied from the left (p * transform), so local stands first: a point passes
    // through it and then through the parent.
    instanceStack[instanceDepth + 1] = local * instanceStack[instanceDepth];
    ++instanceDepth;
}

void CDisplayList::instance(const CVector& position, const CMatrix& orientation) {
    CXForm local;
    local.setupLocalToParent(position, orientation);
    instance(local);
}

void CDisplayList::instanceRestore() {
    if (instanceDepth <= 0) {
        GTFO("CDisplayList::instanceRestore - instance stack underflow");
    }
    --instanceDepth;
}

// ---- Visibility tests --------------------------------------------------------------------------

int CDisplayList::checkBox(const CBoundingBox3D& box, int flags) const {
    ProfileScope scope(tagCheckBox);
    const CXForm& current = instanceStack[instanceDepth];
    const CVector c = box.center();
    // Half the diagonal, the radius of the sphere round the box. It is measured before the
    // transform and used with the world centre, so it relies on instances that do not scale.
    const float r = (box.max - box.min).length() * 0.5f;
    const CVector w = c * current;
    // A shadow caster outside the master volume is dropped from every pass at once.
    if ((flags & kNodeCastsShadows) && masterClipVolume.rejectSphere(w, r)) {
        return 0;
    }
    if (flags & (kNodeOpaque | kNodeTransparent)) {
        CVector corners[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] = box.corner(i) * current;
        }
        // Only the drawing bits go. A caster out of view keeps its shadow bit, because its shadow
        // may still fall where it can be seen.
        if (visibleVolume.rejectCorners(corners)) {
            flags &= ~(kNodeOpaque | kNodeTransparent);
        }
    }
    if (flags & (kNodeOpaque | kNodeTransparent)) {
        float z = CMini3D::rotateZ(&w.x);
        // Keeps the divisor from being zero or negative when the centre is beside or behind the
        // camera; a negative size would drop a large box that surrounds the viewer.
        if (z < CMini3D::nearClip) {
            z = CMini3D::nearClip;
        }
        // Projected size of the sphere's diameter. With r = 1 and zoomY = 1, depth 100 gives 4.8
        // and the box is drawn; depth 200 gives 2.4, under the limit, and it loses its drawing
        // bits.
        const float size = 240.0f * (2.0f * r) * CMini3D::zoomY / z;
        if (size < 2.5f) {
            flags &= ~(kNodeOpaque | kNodeTransparent);
        }
    }
    return flags;
}

// Answers 1 or 0 rather than a set of flags, and tests the master volume alone; the flags argument
// has no effect.
int CDisplayList::checkSphere(const CVector& centre, float radius, int) const {
    const CVector w = centre * instanceStack[instanceDepth];
    return masterClipVolume.rejectSphere(w, radius) ? 0 : 1;
}

// ---- Adding nodes ------------------------------------------------------------------------------

void* CDisplayList::allocUserData(int size) {
    // Rounds up to a multiple of 8 so that each block starts at an 8-byte offset in the arena: 13
    // becomes 16, and 16 stays 16.
    const int rounded = (size + 7) & ~7;
    if (userDataUsed + rounded > kArenaSize) {
        GTFO("CDisplayList::allocUserData - Can't allocate %d more bytes", rounded);
    }
    void* block = userDataArena + userDataUsed;
    userDataUsed += rounded;
    return block;
}

// With a positive userDataSize the data is copied into the arena; with 0 the pointer itself is
// stored, and what it points to must live until the node is drawn. Returns null when the node pool
// is full.
CDisplayListNode* CDisplayList::addNodeNoTrivialReject(const CBoundingBox3D& box, DisplayListCallback callback,
                                                       int flags, int userDataSize, const void* userData) {
    ProfileScope scope(tagAddNode);
    // Tested before the arena is touched, so a refused node uses up no data space.
    if (numNodes >= kMaxNodes) {
        static SOnceASecond warning;
        if (warning.due(true)) {
            debugPrint("**WARNING** Display list full!\n");
        }
        return nullptr;
    }
    const void* data = userData;
    if (userDataSize > 0) {
        void* block = allocUserData(userDataSize);
        if (!block) {
            return nullptr;
        }
        // With a size but no source, the block is left unfilled for the caller to write through
        // node->userData.
        if (userData) {
            std::memcpy(block, userData, size_t(userDataSize));
        }
        data = block;
    }
    CDisplayListNode& node = nodes[numNodes++];
    const CVector localCentre = box.center();
    // The bottom entry is the identity, so local space is world space: the transform can be
    // skipped and the node marked as such.
    if (instanceDepth == 0) {
        node.position = CVector(0.0f, 0.0f, 0.0f);
        node.orientation.identity();
        flags |= kNodeWorldSpace;
        node.centre = localCentre;
    } else {
        const CXForm& current = instanceStack[instanceDepth];
        node.position = current.extractTrans();
        current.extractDirMatrix_L2P(&node.orientation);
        node.centre = localCentre * current;
    }
    // Measured along the box's own axes; node.orientation turns them into world space.
    node.halfExtents = (box.max - box.min) * 0.5f;
    node.radius = node.halfExtents.length();
    node.flags = flags;
    node.sortBias = 0.0f;
    node.tag0 = 0;
    node.tag1 = -1;
    node.callback = callback;
    node.ownerKey = nullptr;
    node.userData = data;
    node.linkedNode = nullptr;
    return &node;
}

CDisplayListNode* CDisplayList::addNode(const CBoundingBox3D& box, DisplayListCallback callback, int flags,
                                        int userDataSize, const void* userData) {
    const int kept = checkBox(box, flags);
    if (!(kept & kNodeAnyPass)) {
        return nullptr;
    }
    // Passes on the reduced flags, not the caller's, so the node enters only the passes that
    // checkBox left it.
    return addNodeNoTrivialReject(box, callback, kept, userDataSize, userData);
}

// No visibility test and no instance transform apply here. Nodes are handed out in rising address
// order, which node2DCompareByLayerThenStable relies on to keep equal layers in the order they
// were added.
CDisplayListNode2D* CDisplayList::addNode2D(DisplayListCallback2D callback, int userDataSize, const void* userData,
                                            int layer) {
    if (numNodes2D >= kMaxNodes2D) {
        debugPrintf("**WARNING** Too many 2D display list nodes\n");
        return nullptr;
    }
    const void* data = userData;
    if (userDataSize > 0) {
        void* block = allocUserData(userDataSize);
        if (!block) {
            return nullptr;
        }
        if (userData) {
            std::memcpy(block, userData, size_t(userDataSize));
        }
        data = block;
    }
    CDisplayListNode2D& node = nodes2D[numNodes2D++];
    node.callback = callback;
    node.userData = data;
    node.layer = layer;
    return &node;
}

CDisplayListNode* CDisplayList::addMeshList(CMesh** meshes, CMaterial** materials, int count) {
    // Also guards the read of meshes[0] below.
    if (count < 1) {
        return nullptr;
    }
    CBoundingBox3D box = meshes[0]->box;
    for (int i = 1; i < count; ++i) {
        box.add(meshes[i]->box);
    }
    // The list is tested as one box round all its meshes, so it is kept or dropped as a whole.
    const int kept = checkBox(box, getFlagsForMaterials(count, materials));
    if (!(kept & kNodeAnyPass)) {
        return nullptr;
    }
    return addMeshListNoTrivialReject(meshes, materials, count, box, kept);
}

CDisplayListNode* CDisplayList::addMeshListNoTrivialReject(CMesh** meshes, CMaterial** materials, int count,
                                                           const CBoundingBox3D& box, int flags) {
    const int head = int(sizeof(SModelDisplayListData));
    // One block holds the record, then count mesh pointers, then count material pointers. Only the
    // pointers are copied: the caller's arrays may go after this call, but the meshes and
    // materials must last until drawing.
    const int bytes = head + count * int(sizeof(CMesh*) + sizeof(CMaterial*));
    unsigned char* block = static_cast<unsigned char*>(allocUserData(bytes));
    if (!block) {
        return nullptr;
    }
    CMesh** meshCopy = reinterpret_cast<CMesh**>(block + head);
    CMaterial** materialCopy = reinterpret_cast<CMaterial**>(meshCopy + count);
    std::memcpy(static_cast<void*>(meshCopy), meshes, sizeof(CMesh*) * size_t(count));
    std::memcpy(static_cast<void*>(materialCopy), materials, sizeof(CMaterial*) * size_t(count));
    SModelDisplayListData* record = reinterpret_cast<SModelDisplayListData*>(block);
    record->count = count;
    record->meshes = meshCopy;
    record->materials = materialCopy;
    record->transforms = nullptr;
    record->reserved = 0;
    // Size 0, because the record is already in the arena and needs no second copy.
    return addNodeNoTrivialReject(box, SModelDisplayListData::displayListCallback, flags, 0, record);
}

int CDisplayList::getFlagsForMaterials(int count, CMaterial** materials) {
    // Starts as unlit and loses that bit at the first material without flag 1, so one lit material
    // makes the whole list lit. Opaque and transparent add up: a list with both kinds carries both
    // bits.
    int flags = kNodeUnlit;
    for (int i = 0; i < count; ++i) {
        flags |= materials[i]->transparency == 8 ? kNodeTransparent : kNodeOpaque;
        if (!(materials[i]->flags & 1)) {
            flags &= ~kNodeUnlit;
        }
    }
    return flags;
}

// Puts a new callback in front of the node's present one. The size must cover at least
// SDisplayListChainData, which has to lie at the start of the block; the caller fills the rest.
// The new callback reaches the old one through chain(), and chaining again nests, the latest
// running first.
void* CDisplayList::chainNodeCallback(CDisplayListNode* node, DisplayListCallback callback, int size) {
    void* block = allocUserData(size);
    if (!block) {
        return nullptr;
    }
    SDisplayListChainData* head = static_cast<SDisplayListChainData*>(block);
    // The old pair must be saved before the node's fields are overwritten below, or the earlier
    // callback would be lost.
    head->callback = node->callback;
    head->userData = node->userData;
    node->callback = callback;
    node->userData = block;
    return block;
}
