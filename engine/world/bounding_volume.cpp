// The tree walks of the collision query. The room triangle tree that owns the nodes is not
// built yet, so no node has leaves and every walk reports nothing.
#include "engine/world/bounding_volume.h"

#include "engine/physics/geom.h"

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
