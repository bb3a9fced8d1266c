// The tree walks of the collision query. The room triangle tree that owns the nodes is not
// built yet, so no node has leaves and every walk reports nothing.
#include "engine/world/bounding_volume.h"

#include "engine/files/stream/stream.h"
#include "engine/math/byte_order.h"
#include "engine/physics/geom.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"

bool CBoundingVolumeNode::raytrace(CCollisionInfo*, const CVector&, const CVector&, float) {
    return false;
}

bool CBoundingVolumeNode::intersectSphere(CCollisionInfo*, const CVector&, float) {
    return false;
}

bool CBoundingVolumeNode::intersectMovingSphere(CCollisionInfo*, const CVector&, float, const CVector&) {
    return false;
}

bool CBoundingVolumeNode::intersectParticle(CCollisionInfo*) {
    return false;
}

bool CBoundingVolumeNode::intersectAABB(CCollisionInfo*, const CBoundingBox3D&) {
    return false;
}

void CBoundingVolumeNode::releaseGeom(dxGeom* geom) {
    // The leaf cache is filled by the level-set pass; until a level has one there is nothing
    // to free, and a geom that never collided with the level holds no slot.
    geom->mCacheSlot = -1;
}

CBoundingVolumeTree::~CBoundingVolumeTree() {
    ourFree(block);
}

// The node layout is the level set's; until it is built the block is kept as read and the walks
// above visit nothing.
void CBoundingVolumeTree::loadBinary(CInStream& stream, CRoom* owner) {
    int32_t words[2];
    for (int32_t& w : words) {
        if (stream.read(&w, 4) != 4) {
            GTFO("CBoundingVolumeTree::loadBinary - short read");
        }
        SwapBytes(w);
    }
    if (words[0] != 3) {
        GTFO("CBoundingVolumeTree::loadBinary - Version mismatch");
    }
    ourFree(block);
    block = nullptr;
    root = nullptr;
    blockSize = 0;
    room = owner;
    const int32_t size = words[1];
    if (size == 0) {
        return;
    }
    block = size > 0 ? ourMalloc(size) : nullptr;
    if (!block) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    if (stream.read(block, size) != size) {
        GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
    }
    blockSize = size;
    root = static_cast<CBoundingVolumeNode*>(block);
}
