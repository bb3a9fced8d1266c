// Generators of shape pairs whose contact code comes with their own shapes (convex
// hulls, the level set): each makes no contacts until then.
#include "engine/physics/collision_std.h"

#define VELBIN_LATER_COLLIDER(name)                                                                                    \
    int name(dxGeom*, dxGeom*, int, ContactGeom*, int) {                                                               \
        return 0;                                                                                                      \
    }

VELBIN_LATER_COLLIDER(CollideSetBox)
VELBIN_LATER_COLLIDER(CollideSetSphere)
VELBIN_LATER_COLLIDER(CollideSetCylinder)
VELBIN_LATER_COLLIDER(CollideSetCapsule)
VELBIN_LATER_COLLIDER(CollideConvexSet)
