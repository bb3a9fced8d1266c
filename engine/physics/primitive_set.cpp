// The level triangle set geom and its colliders (see primitive_set.h).
#include "engine/physics/primitive_set.h"

#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/primitive_convex.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/physics/set_tunneling.h"
#include "engine/physics/sweep_space.h"

#include <new>

namespace {

ProfileTag profileTag_CollideSetSphere("CPhysics_CollideSetSphere");
ProfileTag profileTag_CollideSetBox("CPhysics_CollideSetBox");
ProfileTag profileTag_CollideSetCapsule("CPhysics_CollideSetCapsule");
ProfileTag profileTag_CollideSetCylinder("CPhysics_CollideSetCylinder");
ProfileTag profileTag_CollideConvexSet("CPhysics_CollideConvexSet");
ProfileTag profileTag_CollideSetCreateTriList("CPhysics_CollideSetCreateTriList");
ProfileTag profileTag_createContactList("CPhysics_primitive_set_createContactList");
ProfileTag profileTag_gSet_collisionDetection("CPhysics_gSet_collisionDetection");
ProfileTag profileTag_setupBoxODE("CPhysics_CollideSetBox_setupBoxODE");
ProfileTag profileTag_setupBoxHintODE("CPhysics_CollideSetBox_setupBoxHintODE");
ProfileTag profileTag_CollideSetMesh("CPhysics_CollideSetMesh"); // registered, no mesh collider

// createContactList takes a pointer to an array of exactly 12 results, so the call below compiles
// only while this constant is 12.
constexpr int kMaxSetResults = SCollisionInfoODE::kMaxContactResults;
constexpr float kWorldExtent = 999999.0f;

// The frame of every set collider: the query on the scratch stack, the tunnelling check
// (which may move the body), the primitive from the geom's current pose, then the contacts.
// setup returns false when the geom gives no primitive.
template <class Setup>
int collideWithSet(dxGeom* geom, dxGeom* set, ContactGeom* contacts, int stride, float size, const ProfileTag& tag,
                   Setup setup) {
    ProfileScope profile(tag);
    CScratchLocalCleanupHelper<CCollisionInfo> query;
    SCollisionResult results[kMaxSetResults];
    STunnelingData tunnel;
    // Must run before setup. A hit can move the body, and the setup lambdas read the geom's pose
    // only when they are called, so the primitive is built at the corrected place.
    checkTunneling(query.get(), geom, size, tunnel);
    if (!setup(query.get(), results)) {
        // Both exits reset the query before the results array of this frame goes away.
        query->setDefaults();
        return 0;
    }
    const int n = createContactList(query.get(), &results, geom, set, contacts, stride, false, tunnel);
    query->setDefaults();
    return n;
}

} // namespace

dxSet::dxSet(dxSpace* space) : dxGeom(space, 0) {
    mClass = eGeomSet;
}

// The bounds are constants and depend on no pose, so the box computed once in CreateSet stays
// right.
void dxSet::computeAABB() {
    for (int i = 0; i < 3; ++i) {
        mAABB[2 * i] = -kWorldExtent;
        mAABB[2 * i + 1] = kWorldExtent;
    }
}

dxGeom* CreateSet(dxSpace* space) {
    dxSet* s = new (std::nothrow) dxSet(space);
    if (!s) {
        GTFO("Out of memory");
    }
    s->computeAABB();
    return s;
}

int setQueryPurpose(const dxGeom* geom) {
    return (geom->mCollideBits & 0x20000) ? 10 : 11;
}

// Besides the geometry and ground type this fills struckEntityIndex and surfaceWord, which the
// cylinder's own generators leave untouched through write.
void setContactFromResult(const SCollisionResult& r, ContactGeom* c) {
    c->pos[0] = r.point.x;
    c->pos[1] = r.point.y;
    c->pos[2] = r.point.z;
    c->normal[0] = r.normal.x;
    c->normal[1] = r.normal.y;
    c->normal[2] = r.normal.z;
    c->depth = r.depth;
    c->groundType = r.context.groundType;
    c->struckEntityIndex = r.context.breaker;
    c->surfaceWord = r.context.part;
}

int createContactList(CCollisionInfo* query, SCollisionResult (*results)[12], dxGeom* geom, dxGeom*,
                      ContactGeom* contacts, int stride, bool, STunnelingData& tunnel) {
    ProfileScope profile(profileTag_createContactList);
    // Set first, because the purpose is also the index into the flag table below.
    query->purpose = setQueryPurpose(geom);
    query->ignoreAllActors();
    // An exact comparison, not a bit test: a geom with bits 0x20001 does not qualify.
    if (geom->mCollideBits == 1) {
        // A geom that meets only the level leaves the parts breakers own alone.
        query->skipBreakableParts = true;
    }
    // The tunnelling trace used a list of its own, so this one starts at index 0 with none of the
    // ray's hits.
    query->setResultList(*results, 0, kMaxSetResults);
    // The filter is set through a free function and not on the query, so it has to be set again
    // before each walk; CollideSetCreateTriList does the same.
    bvt_setRoomPartFlagsToIgnore(ignoreRoomPartFlagsForPurposeTable[query->purpose]);
    // Without a level there is no walk. checkTunneling gives up on the same null root, so no
    // tunnelling contact can appear then either.
    if (CBoundingVolumeNode* root = CBoundingVolumeNode::root) {
        ProfileScope walk(profileTag_gSet_collisionDetection);
        query->intersectBVT(root);
    }
    opposingNormals(*results, query->resultCount);
    // Added after opposingNormals has run, so the tunnelling contact takes no part in that step
    // and keeps the normal the trace chose.
    if (tunnel.state != 0) {
        const float* p = tunnel.position;
        const float* n = tunnel.normal;
        query->createResult(p[0], p[1], p[2], n[0], n[1], n[2], tunnel.depth, nullptr, 0.0f, 0.0f, "tunnel");
    }
    // Clamps the count so that the loop cannot read past the 12 results. The caller's contacts
    // need room for as many.
    const int count = query->resultCount < kMaxSetResults ? query->resultCount : kMaxSetResults;
    for (int i = 0; i < count; ++i) {
        setContactFromResult((*results)[i], contactAt(contacts, i, stride));
    }
    return count;
}

int CollideSetSphere(dxGeom* g, dxGeom* set, int, ContactGeom* contacts, int stride) {
    // The radius serves both as the sphere's shape and as the size for the tunnelling check.
    const float radius = GeomSphereGetRadius(g);
    return collideWithSet(g, set, contacts, stride, radius, profileTag_CollideSetSphere,
                          [&](CCollisionInfo* q, SCollisionResult*) {
                              q->setupSphereODE(GeomGetPosition(g), radius);
                              return true;
                          });
}

int CollideSetBox(dxGeom* g, dxGeom* set, int, ContactGeom* contacts, int stride) {
    float sides[3];
    GeomBoxGetLengths(g, sides);
    return collideWithSet(g, set, contacts, stride, tunnelingSize(g), profileTag_CollideSetBox,
                          [&](CCollisionInfo* q, SCollisionResult*) {
                              // Only a box with a body has a velocity to pass as a hint, and the
                              // null test guards the read. The tunnelling check may have changed
                              // the body's position by now, but it leaves the velocity alone.
                              if (!g->mBody) {
                                  ProfileScope setup(profileTag_setupBoxODE);
                                  q->setupBoxODE(GeomGetPosition(g), GeomGetRotation(g), sides);
                              } else {
                                  ProfileScope setup(profileTag_setupBoxHintODE);
                                  const float* v = BodyGetLinearVel(g->mBody);
                                  q->setupBoxHintODE(GeomGetPosition(g), GeomGetRotation(g), sides, v[0], v[1], v[2]);
                              }
                              return true;
                          });
}

int CollideSetCapsule(dxGeom* g, dxGeom* set, int, ContactGeom* contacts, int stride) {
    float radius, length;
    GeomCapsuleGetParams(g, &radius, &length);
    return collideWithSet(g, set, contacts, stride, radius, profileTag_CollideSetCapsule,
                          [&](CCollisionInfo* q, SCollisionResult*) {
                              // The setup takes length before radius, the reverse of
                              // GeomCapsuleGetParams. Both are floats, so the compiler would not
                              // notice a swap.
                              q->setupCapsuleODE(GeomGetPosition(g), GeomGetRotation(g), length, radius);
                              return true;
                          });
}

// Collides the true cylinder and not its prism, so no prism pointer is asked for. With radius 2,
// length 0.5 and a move of 1, the sweep's size of 0.5 allows only 0.45 and sends the geom here,
// where the radius allows 1.8 and no trace is made unless the body's tunnelState is set.
int CollideSetCylinder(dxGeom* g, dxGeom* set, int, ContactGeom* contacts, int stride) {
    float radius, length;
    GeomCylinderGetParams(g, &radius, &length, nullptr);
    // The full collider measures a cylinder by its radius (the sweep's fast path by the
    // smaller of radius and length).
    return collideWithSet(g, set, contacts, stride, radius, profileTag_CollideSetCylinder,
                          [&](CCollisionInfo* q, SCollisionResult*) {
                              q->setupCylinderODE(GeomGetPosition(g), GeomGetRotation(g), length, radius);
                              return true;
                          });
}

// The one collider here whose setup can refuse: when setupInfoConvex returns false, collideWithSet
// ends with no contacts.
int CollideConvexSet(dxGeom* g, dxGeom* set, int, ContactGeom* contacts, int stride) {
    return collideWithSet(g, set, contacts, stride, tunnelingSize(g), profileTag_CollideConvexSet,
                          [&](CCollisionInfo* q, SCollisionResult* results) { return setupInfoConvex(q, results, g); });
}

// The result has three meanings: null asks for the full collider, list itself means an empty
// range, and any later pointer is the end of the leaves. Callers must test for null before taking
// the difference from list. No capacity is passed, so the caller has to supply enough room.
CBoundingVolumeNode** CollideSetCreateTriList(dxGeom* geom, CBoundingVolumeNode** list) {
    ProfileScope profile(profileTag_CollideSetCreateTriList);
    // A zero return means that the motion needs a trace, which only the full collider makes.
    if (!checkTunnelingTrivialReject(geom, tunnelingSize(geom))) {
        return nullptr;
    }
    CBoundingVolumeNode* root = CBoundingVolumeNode::root;
    if (!root) {
        return list;
    }
    // mAABB holds minimum and maximum in turn for x, y and z, so the even entries form the low
    // corner and the odd ones the high corner. The box is taken as it stands, without an update.
    const float* b = geom->mAABB;
    const CBoundingBox3D box(CVector(b[0], b[2], b[4]), CVector(b[1], b[3], b[5]));
    // Uses the same purpose as createContactList, so both routes to the level skip the same room
    // parts.
    bvt_setRoomPartFlagsToIgnore(ignoreRoomPartFlagsForPurposeTable[setQueryPurpose(geom)]);
    return root->intersectAABBCreateTriListList(box, list);
}
