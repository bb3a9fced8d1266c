// Triangle-tree services for rigid geoms (see bounding_volume_node.h).
#include "engine/world/bounding_volume_node.h"

#include "engine/physics/geom.h"

void CBoundingVolumeNode::releaseGeom(dxGeom* geom) {
    // The leaf cache is filled by the level-set pass; until a level has one there is nothing
    // to free, and a geom that never collided with the level holds no slot.
    if (geom->mCacheSlot != -1) {
        geom->mCacheSlot = -1;
    }
}
