// The query state the triangle tree's walks share with the mesh-tree test (engine/characters/ai): the room
// whose part flags filter the faces, and whether the query has hit. Walks are not re-entrant.
#pragma once

#include <cstdint>

class CCollisionInfo;
class CRoom;

namespace bvt_walk {

extern CRoom* testRoom;
extern bool intersectEvent;
// The face filter; rigid geoms also collide with breaker parts unless the mask excludes them.
bool acceptFace(uint32_t face, const CCollisionInfo* info, bool rigid);

} // namespace bvt_walk
