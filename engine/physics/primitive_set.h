// The level's static world as one geom: the triangle trees of the level set's rooms seen
// through the collision query. Movable geoms meet it through their set colliders, which hand
// their shape to a query, run it against the level-wide tree and turn its results into
// contacts after the tunnelling check; the sweep space gathers the tree leaves near slow geoms
// itself and runs the narrow phase on them.
#pragma once

#include "engine/physics/geom.h"

class CBoundingVolumeNode;
class CCollisionInfo;
struct SCollisionResult;
struct STunnelingData;

class dxSet : public dxGeom {
  public:
    explicit dxSet(dxSpace* space);
    // The whole world: every geom's box overlaps the set.
    void computeAABB() override;
};

dxGeom* CreateSet(dxSpace* space);

// The query purpose for a geom against the level: 10 for geoms with collide bit 0x20000,
// else 11; the purpose selects the room-part flags the walk skips.
int setQueryPurpose(const dxGeom* geom);

// One level contact from a query result: point, normal (from the world toward the geom),
// depth, ground type, struck breaker (-1 for none) and the collision part the face belongs to.
void setContactFromResult(const SCollisionResult& r, ContactGeom* c);

// The query has its primitive: it runs against the level with the geom's purpose, opposed
// normals are settled, the tunnelling contact (when found) joins the results, and every
// result becomes one contact (count returned, at most 12).
int createContactList(CCollisionInfo* query, SCollisionResult (*results)[12], dxGeom* geom, dxGeom* set,
                      ContactGeom* contacts, int stride, bool, STunnelingData& tunnel);

// The tree leaves under a slow geom's box, written from list on; returns the end of what was
// written, or null when the geom needs its full set collider (it may have tunnelled).
CBoundingVolumeNode** CollideSetCreateTriList(dxGeom* geom, CBoundingVolumeNode** list);
