// The set's BSP: its file section, point and box descents, world collision through the one
// entry collisionDetection, and the actors filed at its nodes. The tree is file-static: one
// tree for the one loaded set.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/water.h"
#include "engine/visibility/portal_visibility.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// These three describe one tree and change together: loadBspBinary fills them and resetBsp empties
// them. Nodes refer to each other by index into this array, and -1 stands for no node, so a root
// of -1 means an empty tree.
SBspNode* bspNodeList = nullptr;
int bspNodeCount = 0;
int bspRoot = -1;
// Scratch for the query in progress, one mark per room. Several nodes can name the same room, and
// the mark keeps its triangles from being tested again. The array is shared by all queries, so one
// query has to finish before the next begins.
unsigned char visitedRoomList[kMaxSetRooms];

ProfileTag ourDetectionTag("CPortalSet_collisionDetection");
ProfileTag ourBspNodeTag("CPortalSet_collideWithBspNode");
ProfileTag ourBspActorsTag("CPortalSet_collideWithBspNode_actors");
ProfileTag ourCallActorTag("CPortalSet_collisionDetection_callActorCollideWithMe");
ProfileTag ourRayTag("CPortalSet_collisionDetection_ray");
ProfileTag ourMovingSphereTag("CPortalSet_collisionDetection_movingSphere");
ProfileTag ourCapsuleTag("CPortalSet_collisionDetection_capsule");
ProfileTag ourMeshTag("CPortalSet_collisionDetection_mesh");

// Record layout as loadBspBinary unpacks it: bytes 0 to 15 hold the plane, 16 to 21 three 16-bit
// values for room, front and back, 22 and 23 two reserved bytes, and 24 to 47 the six floats of
// the bounds.
constexpr int kBspNodeRecordSize = 48;

// Turns any index outside the array, -1 included, into null. The descents rely on this: their
// loops end on null, so a missing child or an empty tree needs no test of its own.
SBspNode* nodeAt(int index) {
    return (index >= 0 && index < bspNodeCount) ? &bspNodeList[index] : nullptr;
}

// Positive in front of the plane, negative behind. Callers compare the result with radii, which
// holds as a distance only while the plane normal has unit length.
float side(const SBspNode& n, const CVector& p) {
    return n.planeNormal * p - n.planeDist;
}

// ---- Node contents ------------------------------------------------------------------------------

bool rayRejectsActor(const CCollisionInfo& q, const SBspNode::SActorPosRad& e) {
    CVector d = e.pos - q.ray.start;
    // Squared radius minus squared distance from the ray's start to the centre. A positive value
    // means the ray starts inside the sphere, so the actor has to be kept whatever the direction.
    float c = e.radius * e.radius - d.lengthSq();
    if (c > 0.0f) {
        return false;
    }
    // s is how far along the ray the centre lies, and c + s * s is the squared half chord the line
    // cuts through the sphere. A negative half chord means the line misses; a negative s means the
    // sphere lies behind the start.
    float s = d * q.ray.dir;
    if (s < 0.0f || c + s * s < 0.0f) {
        return true;
    }
    // Only the part of the ray before the nearest hit still matters. With radius 1 and the centre
    // 10 ahead on the line, the half chord is 1: a reach of 8 gives 1 < 4 and rejects, while a
    // reach of 9.5 gives 1 < 0.25, which is false, and keeps the actor.
    float reach = q.ray.length * q.nearestT;
    return s > reach && c + s * s < (s - reach) * (s - reach);
}

// Tests what belongs to one node: first the triangles of its room, then the actors filed there.
// Internal nodes matter too, since an actor cut by a node's plane is filed at that node and not in
// a leaf.
bool collideNodeContents(const SBspNode& node, CCollisionInfo& q) {
    ProfileScope scope(ourBspNodeTag);
    bool hit = false;
    if (!q.skipLevelGeometry && node.room >= 0 && node.room < gPortalSet->mNumRooms && !visitedRoomList[node.room]) {
        visitedRoomList[node.room] = 1;
        CBoundingVolumeTree* tree = gPortalSet->mRooms[node.room]->mTriangleTree;
        if (tree && !tree->isEmpty()) {
            // The flags to ignore are set outside the query, so they must be set before
            // intersectBVT runs. Masking with 15 keeps the table index between 0 and 15.
            bvt_setRoomPartFlagsToIgnore(ignoreRoomPartFlagsForPurposeTable[q.purpose & 15]);
            // The room is put in the query's context for the length of the triangle test, so that
            // a result recorded meanwhile can carry it. The context is put back afterwards, or a
            // later actor hit would carry this room's values.
            q.context.room = node.room;
            bool treeHit = q.intersectBVT(tree->getTree());
            q.context.room = -1;
            q.context.part = -1;
            q.context.groundType = 0;
            if (treeHit) {
                hit = true;
                if (q.stopAtFirstHit) {
                    q.context.breaker = -1;
                    return true;
                }
            }
        }
    }
    // A negative ignoreCount, or purpose 3, leaves actors out altogether. A triangle hit found
    // above is still reported.
    if (q.ignoreCount < 0 || q.purpose == 3) {
        return hit;
    }
    ProfileScope actorScope(ourBspActorsTag);
    for (int i = 0; i < node.actorCount; ++i) {
        const SBspNode::SActorPosRad& e = node.actors[i];
        // The cheap sphere test comes first and uses the position and radius stored in the node,
        // so most of the cost of the actor's own test is avoided for distant ones. These are the
        // values from the last putActorIntoBsp, not the actor's live ones.
        bool rejected =
            q.primitiveType == eCollisionPrimitiveRay ? rayRejectsActor(q, e) : q.trivialRejectSphere(e.pos, e.radius);
        if (rejected || !(e.actor->actorFlags & kActorFlag_Collidable) || q.isActorIgnored(e.actor)) {
            continue;
        }
        ProfileScope callScope(ourCallActorTag);
        q.context.actor = e.actor;
        bool actorHit = e.actor->collideWithMe(q);
        q.context.actor = nullptr;
        if (actorHit) {
            hit = true;
            if (q.stopAtFirstHit) {
                return true;
            }
        }
    }
    return hit;
}

// ---- Walks --------------------------------------------------------------------------------------

// The shared shape of the ray, sphere, moving-sphere and particle walks at an internal node:
// the near child, the node's contents, then the far child when farTest allows it (read after
// the near side ran, so the nearest time found so far prunes the far side).
typedef bool (*SBspWalk)(int index, CCollisionInfo& q);
typedef bool (*SBspFarTest)(const SBspNode& node, const CCollisionInfo& q, bool frontFirst);

// Going near side first lets an early hit shorten the query before the far side is considered.
// With stopAtFirstHit set, a hit in any stage ends the walk and the later stages are not run.
bool walkNearContentsFar(const SBspNode& node, CCollisionInfo& q, bool frontFirst, SBspWalk walk, SBspFarTest farTest) {
    bool hit = walk(frontFirst ? node.front : node.back, q);
    if (hit && q.stopAtFirstHit) {
        return true;
    }
    if (collideNodeContents(node, q)) {
        hit = true;
        if (q.stopAtFirstHit) {
            return true;
        }
    }
    if (farTest(node, q, frontFirst) && walk(frontFirst ? node.back : node.front, q)) {
        hit = true;
    }
    return hit;
}

// The node to walk, counted; null for an empty subtree.
const SBspNode* enter(int index, CCollisionInfo& q) {
    const SBspNode* node = nodeAt(index);
    if (node) {
        ++q.stats[0];
    }
    return node;
}

bool collideWithBspNode_recursive_ray(int index, CCollisionInfo& q) {
    const SBspNode* node = enter(index, q);
    // The ray walk is the one that also prunes by the node's bounds. A rejected node skips its
    // subtree and its own actors, though enter has already counted it.
    if (!node || q.trivialRejectBox(node->bounds)) {
        return false;
    }
    if (node->front < 0) {
        return collideNodeContents(*node, q);
    }
    // A start on the plane takes the back first.
    bool frontFirst = node->planeNormal * q.ray.start > node->planeDist;
    return walkNearContentsFar(*node, q, frontFirst, collideWithBspNode_recursive_ray,
                               [](const SBspNode& n, const CCollisionInfo& c, bool ff) {
                                   // Height of the ray's current end against the plane. Starting
                                   // 10 in front with a delta of -20 along the normal, the end at
                                   // time 1 is at -10 and the back is walked; after a hit at time
                                   // 0.3 it is at 4 and the back is skipped.
                                   float dp = n.planeNormal * (c.ray.start + c.ray.delta * c.nearestT);
                                   return ff ? dp <= n.planeDist : dp >= n.planeDist;
                               });
}

bool collideWithBspNode_recursive_sphere(int index, CCollisionInfo& q) {
    const SBspNode* node = enter(index, q);
    if (!node) {
        return false;
    }
    if (node->front < 0) {
        return collideNodeContents(*node, q);
    }
    bool frontFirst = side(*node, q.sphere.centre) > 0.0f;
    return walkNearContentsFar(*node, q, frontFirst, collideWithBspNode_recursive_sphere,
                               [](const SBspNode& n, const CCollisionInfo& c, bool ff) {
                                   // The far side is walked only when the sphere really crosses
                                   // the plane. With the centre 3 in front and radius 5 both sides
                                   // are walked; with the centre exactly 5 in front only the front
                                   // is.
                                   float s = side(n, c.sphere.centre);
                                   return ff ? s < c.sphere.radius : s > -c.sphere.radius;
                               });
}

bool collideWithBspNode_recursive_movingSphere(int index, CCollisionInfo& q) {
    const SBspNode* node = enter(index, q);
    if (!node) {
        return false;
    }
    if (node->front < 0) {
        return collideNodeContents(*node, q);
    }
    bool frontFirst = node->planeNormal * q.sphere.centre > node->planeDist;
    return walkNearContentsFar(*node, q, frontFirst, collideWithBspNode_recursive_movingSphere,
                               [](const SBspNode& n, const CCollisionInfo& c, bool ff) {
                                   // Signed distance of the centre at the nearest hit time so far.
                                   // Starting 10 in front and moving -20 along the normal, a hit
                                   // at 0.25 leaves the centre at 5, so a radius of 2 does not
                                   // reach the back. Unlike the resting sphere, exact touching
                                   // counts as reaching.
                                   float e = n.planeNormal * c.sphere.centre + (n.planeNormal * c.delta) * c.nearestT -
                                             n.planeDist;
                                   return ff ? -e + c.sphere.radius >= 0.0f : e + c.sphere.radius >= 0.0f;
                               });
}

bool collideWithBspNode_recursive_particle(int index, CCollisionInfo& q) {
    const SBspNode* node = enter(index, q);
    if (!node) {
        return false;
    }
    if (node->front < 0) {
        return collideNodeContents(*node, q);
    }
    // The position only picks the order of the children. What is pruned is decided by the query
    // box, so a hit found on the near side does not shorten the far test here.
    bool frontFirst = node->planeNormal * q.particle.position > node->planeDist;
    return walkNearContentsFar(*node, q, frontFirst, collideWithBspNode_recursive_particle,
                               [](const SBspNode& n, const CCollisionInfo& c, bool ff) {
                                   // A corner of the query box strictly on the far side.
                                   for (int k = 0; k < 8; ++k) {
                                       float v = n.planeNormal * c.queryBox.corner(k);
                                       if (ff ? v < n.planeDist : v > n.planeDist) {
                                           return true;
                                       }
                                   }
                                   return false;
                               });
}

bool collideWithBspNode_recursive_capsule(int index, CCollisionInfo& q) {
    bool hit = false;
    // Tests each node's contents on the way down, loops into one child and recurses only when the
    // box straddles the plane. In that case the back is finished first and the front is continued
    // in the loop.
    while (const SBspNode* node = nodeAt(index)) {
        ++q.stats[0];
        // A hit in the contents is remembered; the walk still goes on into the children.
        hit = collideNodeContents(*node, q) || hit;
        if (node->front < 0) {
            break;
        }
        // Negative when the box lies wholly behind the plane, positive when wholly in front, zero
        // when it straddles. The mesh walk and the box descent read the value the same way.
        int c = q.queryBox.classifyPlane(node->planeNormal, node->planeDist);
        if (c < 0) {
            index = node->back;
        } else if (c > 0) {
            index = node->front;
        } else {
            if (collideWithBspNode_recursive_capsule(node->back, q)) {
                hit = true;
                if (q.stopAtFirstHit) {
                    return true;
                }
            }
            index = node->front;
        }
    }
    return hit;
}

// Children first, front before back, and the node's own contents last. A box that straddles the
// plane gives 0 and passes both child tests.
bool collideWithBspNode_recursive_mesh(int index, CCollisionInfo& q) {
    const SBspNode* node = nodeAt(index);
    if (!node) {
        return false;
    }
    ++q.stats[0];
    bool hit = false;
    if (node->front >= 0) {
        int c = q.queryBox.classifyPlane(node->planeNormal, node->planeDist);
        if (c >= 0 && collideWithBspNode_recursive_mesh(node->front, q)) {
            hit = true;
            if (q.stopAtFirstHit) {
                return true;
            }
        }
        if (c <= 0 && collideWithBspNode_recursive_mesh(node->back, q)) {
            hit = true;
            if (q.stopAtFirstHit) {
                return true;
            }
        }
    }
    // The contents call stands on the left of the or, so it runs even when a child has already
    // hit. Swapped around, a hit below would skip this node's triangles and actors.
    return collideNodeContents(*node, q) || hit;
}

// ---- Box descent and actor rooms ----------------------------------------------------------------

void findRoomsForBoundingBoxRecursive(int index, const CBoundingBox3D& box, int& count, int* rooms, int maxRooms) {
    // A node that names a room ends the descent. One room can be reached through several nodes, so
    // it is looked up in the list first. Once maxRooms are listed, further rooms are dropped
    // without notice and the count stays at maxRooms.
    while (const SBspNode* node = nodeAt(index)) {
        if (node->room >= 0) {
            bool listed = false;
            for (int i = 0; i < count; ++i) {
                listed = listed || rooms[i] == node->room;
            }
            if (!listed && count < maxRooms) {
                rooms[count++] = node->room;
            }
            return;
        }
        int c = box.classifyPlane(node->planeNormal, node->planeDist);
        if (c > 0) {
            index = node->front;
        } else if (c < 0) {
            index = node->back;
        } else {
            findRoomsForBoundingBoxRecursive(node->front, box, count, rooms, maxRooms);
            index = node->back;
        }
    }
}

// Returns -1 for behind, 1 for in front and 0 for cut by the plane. The bounding sphere settles
// the clear cases, and the eight corners of the turned box are worked out only when the sphere
// crosses the plane.
int classifyActorOnPlane(const CActor* actor, const SBspNode* node) {
    float s = side(*node, actor->wBoundsCenter);
    float r = actor->boundingSphereRadius;
    if (s <= -r) {
        return -1;
    }
    if (s >= r) {
        return 1;
    }
    for (int c = 0; c < 8; ++c) {
        CVector local = actor->boundingBox.corner(c);
        const CMatrix& m = actor->bodyMatrix;
        CVector world = actor->pos + m.xformB2I(local);
        float v = side(*node, world);
        // The centre gives the side, and one corner strictly across makes it a straddle. With the
        // centre 3 in front and radius 5 the sphere crosses, but if the nearest corner is still 1
        // in front the actor counts as in front.
        if (s > 0.0f ? v < 0.0f : v > 0.0f) {
            return 0;
        }
    }
    return s > 0.0f ? 1 : -1;
}

// Adds each room the actor's box reaches below the given node to actor->bspRooms, without
// duplicates. It appends to what is there, so the caller has to set bspRoomCount to 0 first.
void findActorRoomsRecursive(CActor* actor, int index) {
    while (const SBspNode* node = nodeAt(index)) {
        if (node->room >= 0) {
            int room = node->room;
            for (int i = 0; i < actor->bspRoomCount; ++i) {
                if (actor->bspRooms[i] == room) {
                    return;
                }
            }
            if (actor->bspRoomCount < CActorBase::kMaxBspRooms) {
                actor->bspRooms[actor->bspRoomCount++] = room;
                return;
            }
            // Full: the room farthest from play gives way to a nearer one.
            float newDist = room < gPortalSet->mNumRooms ? gPortalSet->mRooms[room]->mSimDistance : 9000.0f;
            // Starting worstDist at the new room's distance means that only a strictly farther
            // room can be replaced. With a new room at 40 and listed rooms at 10, 60 and 90, the
            // one at 90 goes; if none is beyond 40, the new room is left out.
            int worst = -1;
            float worstDist = newDist;
            for (int i = 0; i < actor->bspRoomCount; ++i) {
                int listed = actor->bspRooms[i];
                float d = listed < gPortalSet->mNumRooms ? gPortalSet->mRooms[listed]->mSimDistance : 9000.0f;
                if (d > worstDist) {
                    worstDist = d;
                    worst = i;
                }
            }
            if (worst >= 0) {
                actor->bspRooms[worst] = room;
            }
            return;
        }
        int c = classifyActorOnPlane(actor, node);
        if (c < 0) {
            index = node->back;
        } else if (c > 0) {
            index = node->front;
        } else {
            findActorRoomsRecursive(actor, node->back);
            index = node->front;
        }
    }
}

// One shared bit is enough to pass. With allBitsPass, a mask of all ones also lets through an
// actor that has no flags set; without it such an actor fails any mask. A mask of 0 passes
// nothing.
bool actorPassesFlags(const CActor* actor, unsigned int mask, bool allBitsPass) {
    return (allBitsPass && mask == 0xffffffffu) || (actor->actorFlags & mask) != 0;
}

// Collects actors whose filed sphere overlaps the given one, up to maxCount. Lists are checked at
// internal nodes as well as leaves, because an actor may be filed at any level. The accept
// callback runs last, on actors that already passed distance and flags.
void findActorsInVicinityRecursive(int index, const CVector& centre, float radius, CActor** out, int maxCount,
                                   int& found, unsigned int flagMask, bool (*accept)(CActor*), bool firstForm) {
    while (const SBspNode* node = nodeAt(index)) {
        if (found >= maxCount) {
            return;
        }
        for (int i = 0; i < node->actorCount; ++i) {
            const SBspNode::SActorPosRad& e = node->actors[i];
            float reach = e.radius + radius;
            // Squared lengths save the square root. Spheres that merely touch are left out: radii
            // 2 and 3 at distance 5 give 25 >= 25.
            if ((e.pos - centre).lengthSq() >= reach * reach) {
                continue;
            }
            if (!actorPassesFlags(e.actor, flagMask, firstForm) || (accept && !accept(e.actor))) {
                continue;
            }
            out[found++] = e.actor;
            if (found >= maxCount) {
                return;
            }
        }
        if (node->front < 0) {
            return;
        }
        float d = side(*node, centre);
        // The back is taken when the sphere reaches it, and the front is skipped when the sphere
        // lies wholly behind. With radius 5, a centre at 3 visits both sides, one at 8 only the
        // front and one at -8 only the back.
        if (d <= radius) {
            findActorsInVicinityRecursive(node->back, centre, radius, out, maxCount, found, flagMask, accept,
                                          firstForm);
        }
        if (d < -radius) {
            return;
        }
        index = node->front;
    }
}

void notifyActorsGeometryChangedRecursive(int index, const CVector& centre, float radius, float searchRadius) {
    while (const SBspNode* node = nodeAt(index)) {
        for (int i = 0; i < node->actorCount; ++i) {
            const SBspNode::SActorPosRad& e = node->actors[i];
            if ((e.pos - centre).length() < searchRadius - e.radius) {
                // The handler runs in the middle of the loop over this node's list. It should
                // leave the filing alone: a removal shifts the later entries down, and the loop
                // would step past one of them.
                e.actor->notifySetGeometryChanged(centre, radius);
            }
        }
        if (node->front < 0) {
            return;
        }
        float d = side(*node, centre);
        if (d > -searchRadius) {
            notifyActorsGeometryChangedRecursive(node->front, centre, radius, searchRadius);
        }
        // Written as a negation so that a NaN distance also ends the walk instead of continuing
        // into the back.
        if (!(d < searchRadius)) {
            return;
        }
        index = node->back;
    }
}

// What the actor base's removal does: out of its node, bookkeeping reset.
void unfileActor(CActor* actor) {
    if (actor->bspNode >= 0) {
        gPortalSet->removeActorFromBsp(actor);
    }
    // Reset after the removal, since removeActorFromBsp finds the list through bspNode. Clearing
    // it earlier would leave the actor's entry in the node.
    actor->bspNode = -1;
    actor->bspRoom = -1;
    actor->bspRoomCount = 0;
}

// Children below the count and no node reached twice from the root.
bool checkBspShape(CSetReader& in) {
    if (bspNodeCount == 0) {
        return true;
    }
    // A node with two parents, or a loop, would make the descents repeat work or never end. An
    // explicit stack does the walk, so a very deep tree does not use up call stack. Nodes that the
    // root never reaches are not an error.
    std::vector<unsigned char> seen(size_t(bspNodeCount), 0);
    std::vector<int> stack;
    stack.push_back(bspRoot);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        if (i < 0) {
            continue;
        }
        // If both children of a node name node 5, the second visit finds it marked and the load
        // fails. The index is used directly because loadBspBinary has already checked each child
        // against the node count.
        if (seen[size_t(i)]) {
            return in.fail("BSP node %d is reached twice", i);
        }
        seen[size_t(i)] = 1;
        stack.push_back(bspNodeList[i].front);
        stack.push_back(bspNodeList[i].back);
    }
    return true;
}

} // namespace

// ---- Nodes ------------------------------------------------------------------------------------

SBspNode::SBspNode()
    : planeNormal(0.0f, 0.0f, 0.0f), planeDist(0.0f), room(0), front(0), back(0), reserved{0, 0},
      bounds(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f)), actors(nullptr), actorCount(0), actorCapacity(0) {}

SBspNode::~SBspNode() {
    clearActors();
}

// Stores a copy of the position and radius beside the pointer, so walks can reject the actor
// without touching it. It does not look for duplicates; putActorIntoBsp takes the actor out of its
// old node before adding it.
void SBspNode::appendActor(CActor* actor, const CVector& pos, float radius) {
    if (actorCount == actorCapacity) {
        // Capacity goes 4, 8, 16 and so on, so repeated adding seldom has to copy the list.
        int capacity = actorCapacity ? actorCapacity * 2 : 4;
        auto* grown = new (std::nothrow) SActorPosRad[size_t(capacity)];
        if (!grown) {
            GTFO("Attempt to grow array beyond max allowed allocation size of %d", capacity);
        }
        for (int i = 0; i < actorCount; ++i) {
            grown[i] = actors[i];
        }
        delete[] actors;
        actors = grown;
        actorCapacity = capacity;
    }
    actors[actorCount++] = {actor, pos, radius};
}

// Shifts the later entries down, which keeps their order. The index must be below actorCount. When
// the last actor goes, the storage is freed as well, so empty nodes hold no memory.
void SBspNode::removeActorAt(int index) {
    for (int i = index + 1; i < actorCount; ++i) {
        actors[i - 1] = actors[i];
    }
    --actorCount;
    if (actorCount == 0) {
        clearActors();
    }
}

// Leaves the node as if new, so a second call does nothing. That matters because resetBsp clears
// each node and the destructor clears it again when the array is deleted.
void SBspNode::clearActors() {
    delete[] actors;
    actors = nullptr;
    actorCount = 0;
    actorCapacity = 0;
}

int bspNodeCountForDebug() {
    return bspNodeCount;
}
const SBspNode* bspNodeForDebug(int index) {
    return nodeAt(index);
}
int bspRootForDebug() {
    return bspRoot;
}

// Empties the tree and can be called when there is none. It writes to each actor still filed, so
// an actor has to be taken out of the tree before it is destroyed.
void CPortalSet::resetBsp() {
    for (int i = 0; i < bspNodeCount; ++i) {
        // Actors filed here forget their node: the tree they point into is going away.
        for (int k = 0; k < bspNodeList[i].actorCount; ++k) {
            CActor* a = bspNodeList[i].actors[k].actor;
            a->bspNode = -1;
            a->bspRoom = -1;
            a->bspRoomCount = 0;
        }
        bspNodeList[i].clearActors();
    }
    bspNodeCount = 0;
    bspRoot = -1;
    delete[] bspNodeList;
    bspNodeList = nullptr;
}

// Reads the node count, the root and then one fixed-size record per node, replacing any earlier
// tree. Rooms are checked against mNumRooms, so that count must already be set. Actors filed in
// the old tree have to be filed again afterwards.
bool CPortalSet::loadBspBinary(CSetReader& in) {
    resetBsp();
    int count = in.count("BSP node", kMaxBspNodes);
    int root = in.i32();
    if (in.failed()) {
        return false;
    }
    debugPrintf("Reading %d BSP nodes\n", count);
    // A set without nodes is valid only when its root is -1.
    if (count < 1) {
        return root == -1 || in.fail("BSP root %d of no nodes", root);
    }
    // A root of -1 is accepted even when there are nodes; each descent then ends at once, as in an
    // empty tree.
    if (root < -1 || root >= count) {
        return in.fail("BSP root %d of %d nodes", root, count);
    }
    bspNodeList = new (std::nothrow) SBspNode[size_t(count)];
    if (!bspNodeList) {
        GTFO("Out of memory");
    }
    bspNodeCount = count;
    bspRoot = root;
    for (int i = 0; i < count; ++i) {
        unsigned char rec[kBspNodeRecordSize];
        if (in.stream().read(rec, kBspNodeRecordSize) != kBspNodeRecordSize) {
            GTFO("Corrupt reading BSP node %d", i);
        }
        SBspNode& n = bspNodeList[i];
        float f[4];
        // Values are copied out of the byte buffer before their bytes are swapped, because the
        // buffer has no alignment guarantee for floats or 16-bit integers.
        std::memcpy(f, rec, 16);
        for (float& v : f) {
            SwapBytes(v);
        }
        n.planeNormal = CVector(f[0], f[1], f[2]);
        n.planeDist = f[3];
        int16_t s[3];
        std::memcpy(s, rec + 16, 6);
        for (int16_t& v : s) {
            SwapBytes(v);
        }
        n.room = s[0];
        n.front = s[1];
        n.back = s[2];
        n.reserved[0] = rec[22];
        n.reserved[1] = rec[23];
        float b[6];
        std::memcpy(b, rec + 24, 24);
        for (float& v : b) {
            SwapBytes(v);
        }
        n.bounds = CBoundingBox3D(CVector(b[0], b[1], b[2]), CVector(b[3], b[4], b[5]));
        // A room of -1 marks a node that names no room, and a child of -1 means no child. These
        // ranges are checked before checkBspShape, which uses the children as array indices.
        if (n.room < -1 || n.room >= mNumRooms) {
            return in.fail("BSP node %d names room %d of %d", i, n.room, int(mNumRooms));
        }
        if (n.front < -1 || n.front >= count || n.back < -1 || n.back >= count) {
            return in.fail("BSP node %d has children %d and %d of %d nodes", i, n.front, n.back, count);
        }
    }
    return checkBspShape(in);
}

// Follows one child per node until a node names a room. A point exactly on a plane goes to the
// front. Returns -1 when the tree is empty or the path runs into a missing child.
int CPortalSet::findRoomForPoint(const CVector& p) {
    int index = bspRoot;
    while (const SBspNode* node = nodeAt(index)) {
        if (node->room >= 0) {
            return node->room;
        }
        // A NaN compares false and goes to the back.
        index = node->planeNormal * p >= node->planeDist ? node->front : node->back;
    }
    return -1;
}

int CPortalSet::findRoomsForBoundingBox(const CBoundingBox3D& box, int* rooms, int maxRooms) {
    if (mNumRooms == 0) {
        return 0;
    }
    int count = 0;
    findRoomsForBoundingBoxRecursive(bspRoot, box, count, rooms, maxRooms);
    return count;
}

// Picks the walk that suits the primitive, runs it from the root, then tests a ray against the
// water. Hits are gathered in q, whose nearest time shrinks as they are found; the return value
// only says whether there was one.
bool CPortalSet::collisionDetection(CCollisionInfo& q) {
    ProfileScope scope(ourDetectionTag);
    const ECollisionPrimitiveType kind = q.primitiveType;
    // Shortcut for a plain yes or no ray: if the rooms of its two ends cannot see each other, it
    // counts as blocked without a walk. No result is recorded and nearestT stays as it was, so
    // such a caller can use only the return value.
    if (kind == eCollisionPrimitiveRay && q.purpose == 1 && q.stopAtFirstHit) {
        int from = findRoomForPoint(q.ray.start);
        int to = findRoomForPoint(q.ray.end);
        if (!canPossiblySeeRoomFromOtherRoom(from, to)) {
            return true;
        }
    }
    // The marks belong to one query. Left over from the last one, they would make
    // collideNodeContents skip rooms this query has not tested.
    std::memset(visitedRoomList, 0, sizeof(visitedRoomList));
    bool hit = false;
    // Kinds are grouped by the shape the walk prunes with. The capsule and mesh groups both use
    // the query box and differ in when they test a node's contents. A kind not listed walks no
    // nodes.
    switch (int(kind)) {
    case 1: {
        ProfileScope branch(ourRayTag);
        hit = collideWithBspNode_recursive_ray(bspRoot, q);
        break;
    }
    case 2:
    case 5:
    case 14:
        hit = collideWithBspNode_recursive_sphere(bspRoot, q);
        break;
    case 3:
    case 19: {
        ProfileScope branch(ourMovingSphereTag);
        hit = collideWithBspNode_recursive_movingSphere(bspRoot, q);
        break;
    }
    case 4:
        hit = collideWithBspNode_recursive_particle(bspRoot, q);
        break;
    case 6:
    case 7:
    case 8:
    case 15:
    case 16: {
        ProfileScope branch(ourCapsuleTag);
        hit = collideWithBspNode_recursive_capsule(bspRoot, q);
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 17:
    case 18:
    case 23:
    case 24: {
        ProfileScope branch(ourMeshTag);
        hit = collideWithBspNode_recursive_mesh(bspRoot, q);
        break;
    }
    default:
        break;
    }
    if (q.hitWater && getWaterEnable() && kind == eCollisionPrimitiveRay) {
        float dy = q.ray.delta.y;
        // A ray that runs almost level would divide by nearly zero, so it is taken never to meet
        // the water plane.
        if (dy > 9.99999997e-7f || dy < -9.99999997e-7f) {
            // Time at which the ray reaches the water height. From y 15 with a delta of -20 and
            // water at 5, t is 0.5. It counts only within the ray and before the nearest hit, so a
            // wall at 0.3 keeps the water out.
            float t = (gWater.getHeight() - q.ray.start.y) / dy;
            if (t < q.nearestT && t >= 0.0f && t <= 1.0f) {
                q.updateIntersectT(t);
                SCollisionResult* r = q.getResult();
                if (!r) {
                    r = q.nextResult();
                }
                if (r) {
                    // The whole context is copied first and the ground type and room are set after
                    // it; the other way round, the copy would overwrite them.
                    r->context = q.context;
                    r->point = q.ray.start + q.ray.delta * t;
                    r->normal = CVector(0.0f, 1.0f, 0.0f);
                    r->context.groundType = 6;
                    r->context.room = findRoomForPoint(r->point);
                }
                q.context.groundType = 6;
                hit = true;
            }
        }
    }
    return hit;
}

// ---- Actors -----------------------------------------------------------------------------------

void CPortalSet::putActorIntoBsp(CActor* actor) {
    if (!actor) {
        return;
    }
    // An actor in this state is kept out of the tree, and is taken out if it was filed before.
    if (actor->setupState == 1) {
        unfileActor(actor);
        return;
    }
    int index = bspRoot;
    int reached = -1;
    while (const SBspNode* node = nodeAt(index)) {
        reached = index;
        if (node->front < 0) {
            break;
        }
        int c = classifyActorOnPlane(actor, node);
        // An actor cut by the plane stays at this node, so a walk that comes down either side has
        // passed it. Other actors sink until they reach a leaf or a missing child, and reached
        // keeps the last real node.
        if (c == 0) {
            break;
        }
        index = c < 0 ? node->back : node->front;
    }
    if (reached < 0) {
        unfileActor(actor);
        return;
    }
    SBspNode& n = bspNodeList[reached];
    // A new node means removing first and adding second, since unfileActor resets bspNode and the
    // rooms. If the actor stays in its node, only the stored position and radius are refreshed,
    // without touching the list.
    if (reached != actor->bspNode) {
        unfileActor(actor);
        actor->bspNode = reached;
        n.appendActor(actor, actor->wBoundsCenter, actor->boundingSphereRadius);
    } else {
        for (int i = 0; i < n.actorCount; ++i) {
            if (n.actors[i].actor == actor) {
                n.actors[i].pos = actor->wBoundsCenter;
                n.actors[i].radius = actor->boundingSphereRadius;
                break;
            }
        }
    }
    // A second descent, by the centre alone, finds the one room the actor mainly counts in. It may
    // go deeper than the node where the actor is filed.
    int roomNode = reached;
    int centreRoom = -1;
    for (index = reached; const SBspNode* node = nodeAt(index);) {
        if (node->room >= 0) {
            centreRoom = node->room;
            roomNode = index;
            break;
        }
        index = side(*node, actor->wBoundsCenter) >= 0.0f ? node->front : node->back;
    }
    actor->bspRoom = centreRoom;
    // If the filing node itself names the room, the actor fits wholly in it and one entry is
    // enough. Otherwise the box may span several rooms and they are gathered from the filing node
    // down. The count is cleared first, because an actor that stayed in its node still has its old
    // list.
    if (centreRoom >= 0 && roomNode == reached) {
        actor->bspRooms[0] = centreRoom;
        actor->bspRoomCount = 1;
    } else {
        actor->bspRoomCount = 0;
        findActorRoomsRecursive(actor, reached);
    }
}

// Takes the actor out of its node's list but leaves bspNode and the rooms on the actor as they
// were; unfileActor resets those. An actor that is not filed, with bspNode at -1, is ignored.
void CPortalSet::removeActorFromBsp(CActor* actor) {
    SBspNode* node = nodeAt(actor->bspNode);
    if (!node) {
        return;
    }
    for (int i = 0; i < node->actorCount; ++i) {
        if (node->actors[i].actor == actor) {
            node->removeActorAt(i);
            return;
        }
    }
}

int CPortalSet::findActorsInVicinity(const CVector& centre, float radius, CActor** out, int maxCount,
                                     const char* classFilter, unsigned int flagMask) {
    int found = 0;
    if (!classFilter) {
        findActorsInVicinityRecursive(bspRoot, centre, radius, out, maxCount, found, flagMask, nullptr, true);
        return found;
    }
    // With a class filter, candidates go to a scratch list first, because maxCount is meant to
    // limit matches and not everything nearby.
    std::vector<CActor*> all(1024);
    for (;;) {
        found = 0;
        findActorsInVicinityRecursive(bspRoot, centre, radius, all.data(), int(all.size()), found, flagMask, nullptr,
                                      true);
        // A full list may have been cut short, so the search is run again with twice the room,
        // 1024 then 2048, until some space is left over.
        if (found < int(all.size())) {
            break;
        }
        all.resize(all.size() * 2);
    }
    // A filter with operators or a space is evaluated as an expression for each actor. A plain
    // class name is hashed once, so the loop compares hashes instead of text.
    bool expression = std::strpbrk(classFilter, "(|&!* ") != nullptr;
    int hash = expression ? 0 : CEntityClassTypeRegistry::computeHash(classFilter);
    int written = 0;
    for (int i = 0; i < found; ++i) {
        bool keep = expression ? all[size_t(i)]->isOfType(classFilter) : all[size_t(i)]->isOfTypeHash(hash);
        if (!keep) {
            continue;
        }
        out[written++] = all[size_t(i)];
        if (written >= maxCount) {
            return maxCount;
        }
    }
    return written;
}

int CPortalSet::findActorsInVicinity(const CVector& centre, float radius, CActor** out, int maxCount,
                                     unsigned int flagMask, bool (*accept)(CActor*)) {
    int found = 0;
    // Passing false here means that a mask of all ones still asks for at least one flag, unlike
    // the form that takes a class filter.
    findActorsInVicinityRecursive(bspRoot, centre, radius, out, maxCount, found, flagMask, accept, false);
    return found;
}

void CPortalSet::notifyActorsGeometryChanged(const CVector& centre, float radius) {
    if (bspRoot < 0) {
        return;
    }
    // The search goes 50 units beyond the changed area, while the actors are told the original
    // radius.
    notifyActorsGeometryChangedRecursive(bspRoot, centre, radius, radius + 50.0f);
}

// 9000 stands for a room not reached yet. updateSimDistancesFromPoint only lowers distances, so
// without this reset rooms would keep values from an earlier round.
void CPortalSet::resetSimDistances() {
    for (int i = 0; i < mNumRooms; ++i) {
        mRooms[i]->mSimDistance = 9000.0f;
    }
}

float CPortalSet::getRoomSimDistance(int room) const {
    return room >= 0 && room < mNumRooms ? mRooms[room]->mSimDistance : 9000.0f;
}

// Spreads distances from the point's room to its neighbours, nearest room first. Several points
// can be applied in turn after one reset; each room then keeps its smallest distance. Nothing
// happens if the point is in no room or its room is already at 0.
void CPortalSet::updateSimDistancesFromPoint(const CVector& p) {
    int r = findRoomForPoint(p);
    if (r < 0 || r >= mNumRooms || mRooms[r]->mSimDistance <= 0.0f) {
        return;
    }
    mRooms[r]->mSimDistance = 0.0f;
    mRooms[r]->mSimPoint = p;
    for (int i = 0; i < mNumRooms; ++i) {
        mRooms[i]->mInQueue = false;
    }
    // Rooms waiting to be spread from. mInQueue keeps a room from being listed twice, so the array
    // never needs more slots than there are rooms.
    int queue[kMaxSetRooms];
    int queued = 0;
    queue[queued++] = r;
    mRooms[r]->mInQueue = true;
    while (queued > 0) {
        // The nearest room is searched for anew each time, so the queue needs no sorting when the
        // distance of a waiting room drops.
        int best = 0;
        for (int i = 1; i < queued; ++i) {
            if (mRooms[queue[i]]->mSimDistance < mRooms[queue[best]]->mSimDistance) {
                best = i;
            }
        }
        CRoom* c = mRooms[queue[best]];
        for (int i = best + 1; i < queued; ++i) {
            queue[i - 1] = queue[i];
        }
        --queued;
        c->mInQueue = false;
        for (int k = 0; k < c->mNumNearRooms; ++k) {
            CRoom* n = mRooms[c->mNearRooms[k]];
            if (n->mSimDistance <= c->mSimDistance) {
                continue;
            }
            const CBoundingBox3D& b = n->mBoundingBox;
            // Clamping gives the point of the neighbour's box nearest to where the path entered
            // the current room. For x at 2 and a box from 5 to 9 it is 5; a coordinate already
            // inside stays as it is, and overlapping boxes can give a gap of 0.
            CVector q(std::fmin(std::fmax(c->mSimPoint.x, b.min.x), b.max.x),
                      std::fmin(std::fmax(c->mSimPoint.y, b.min.y), b.max.y),
                      std::fmin(std::fmax(c->mSimPoint.z, b.min.z), b.max.z));
            float d = (q - c->mSimPoint).length();
            // The neighbour changes only if the way through this room is shorter. From a room at
            // 10 with a gap of 5, a neighbour at 9000 becomes 15, while one already at 12 stays.
            if (n->mSimDistance * n->mSimDistance <= c->mSimDistance * c->mSimDistance + d * d ||
                n->mSimDistance <= c->mSimDistance + d) {
                continue;
            }
            n->mSimDistance = c->mSimDistance + d;
            // The entry point is kept so that the next gap is measured from there and not from the
            // original point.
            n->mSimPoint = q;
            if (!n->mInQueue && queued < kMaxSetRooms) {
                n->mInQueue = true;
                queue[queued++] = c->mNearRooms[k];
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Oriented-box culling against the rooms a view sees.

namespace {

// Values that stay the same through the walk, so the recursion passes only a node index. localBox
// is in the box's own axes around the origin. screenRect holds the smallest x and y, then the
// largest. The matrix and visibility pointers are borrowed from the caller for the length of the
// call.
struct SCullOrientedBoxRecursiveInfo {
    CVector pos;
    const CMatrix* matrix;
    CBoundingBox3D localBox;
    float radius;
    float screenRect[4];
    const CPortalVisibility* visibility;
};

// True means hidden. The box counts as hidden only if that is so in each room it reaches; one
// overlapping room gives false and ends the walk. A missing child adds no room and so leaves the
// answer at hidden.
bool cullOrientedBoxWithPortalVisibilityRecursive(const SCullOrientedBoxRecursiveInfo& info, int node) {
    while (node >= 0 && node < bspNodeCount) {
        const SBspNode& n = bspNodeList[node];
        if (n.room >= 0) {
            // A room beyond kMaxVisRooms has no entry in mRoomInfo and counts as hidden.
            if (n.room >= kMaxVisRooms)
                return true;
            const float* region = info.visibility->mRoomInfo[n.room].visibleRegion;
            const float* r = info.screenRect;
            // Touching rectangles count as apart.
            return r[0] >= region[2] || r[1] >= region[3] || r[2] <= region[0] || r[3] <= region[1];
        }
        // The sphere settles most nodes cheaply. The turned box is tested only when the sphere
        // crosses the plane.
        float d = n.planeNormal * info.pos - n.planeDist;
        if (d > info.radius) {
            node = n.front;
            continue;
        }
        if (d < -info.radius) {
            node = n.back;
            continue;
        }
        const CMatrix& m = *info.matrix;
        // Instead of turning the box, the plane is brought into the box's axes. This uses the
        // matrix by columns, the reverse of the corner transform, and moves the distance by the
        // box's position. With normal (1, 0, 0), distance 10 and the box at x 8, the local
        // distance is 2, so a half extent of 3 straddles.
        CVector local(m.m0 * n.planeNormal.x + m.m3 * n.planeNormal.y + m.m6 * n.planeNormal.z,
                      m.m1 * n.planeNormal.x + m.m4 * n.planeNormal.y + m.m7 * n.planeNormal.z,
                      m.m2 * n.planeNormal.x + m.m5 * n.planeNormal.y + m.m8 * n.planeNormal.z);
        int side = info.localBox.classifyPlane(local, n.planeDist - n.planeNormal * info.pos);
        if (side > 0) {
            node = n.front;
        } else if (side < 0) {
            node = n.back;
        } else {
            if (!cullOrientedBoxWithPortalVisibilityRecursive(info, n.front))
                return false;
            node = n.back;
        }
    }
    return true;
}

} // namespace

bool CPortalSet::cullOrientedBoxWithPortalVisibility(const CVector& pos, const CMatrix& matrix,
                                                     const CVector& halfExtents, float radius,
                                                     const CPortalVisibility* visibility) {
    const float* region = visibility->mClipRegion;
    // Starts inside out, with the minimums at the region's far edges and the maximums at its near
    // ones, so the first projected corner sets both. For a region 0, 0, 640, 480, a corner at 100,
    // 50 gives 100, 50, 100, 50.
    float rect[4] = {region[2], region[3], region[0], region[1]};
    int orCodes = 0;
    int andCodes = -1;
    static const float kSigns[8][3] = {{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                       {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    for (const auto& sign : kSigns) {
        CVector c(sign[0] * halfExtents.x, sign[1] * halfExtents.y, sign[2] * halfExtents.z);
        CVector world(pos.x + matrix.m0 * c.x + matrix.m1 * c.y + matrix.m2 * c.z,
                      pos.y + matrix.m3 * c.x + matrix.m4 * c.y + matrix.m5 * c.z,
                      pos.z + matrix.m6 * c.x + matrix.m7 * c.y + matrix.m8 * c.z);
        float screen[2];
        int code = visibility->worldToScreen(screen, &world.x);
        // A negative code marks a corner whose screen position is not used. It still goes into
        // both masks below, where it shows as the sign bit.
        if (code >= 0) {
            rect[0] = screen[0] < rect[0] ? screen[0] : rect[0];
            rect[1] = screen[1] < rect[1] ? screen[1] : rect[1];
            rect[2] = screen[0] > rect[2] ? screen[0] : rect[2];
            rect[3] = screen[1] > rect[3] ? screen[1] : rect[3];
        }
        orCodes |= code;
        andCodes &= code;
    }
    // A bit left in andCodes is shared by all eight corners, so the whole box is off the same side
    // and is culled. This has to come before the next test: eight negative codes cull the box,
    // while only some negative ones keep it.
    if (andCodes != 0)
        return true;
    // With part of the corners unprojected, the rectangle would be too small to judge by, so the
    // box is kept.
    if (orCodes < 0)
        return false;
    if (bspRoot < 0)
        return false;
    // A corner beyond an edge of the clip region sets that side of the rectangle to the edge
    // itself. The rectangle then stays within the region when it is compared with the rooms'
    // visible regions.
    if (orCodes & kOutRight)
        rect[2] = region[2];
    if (orCodes & kOutLeft)
        rect[0] = region[0];
    if (orCodes & kOutTop)
        rect[1] = region[1];
    if (orCodes & kOutBottom)
        rect[3] = region[3];
    SCullOrientedBoxRecursiveInfo info;
    info.pos = pos;
    info.matrix = &matrix;
    info.localBox = CBoundingBox3D(-halfExtents, halfExtents);
    info.radius = radius;
    for (int i = 0; i < 4; i++)
        info.screenRect[i] = rect[i];
    info.visibility = visibility;
    return cullOrientedBoxWithPortalVisibilityRecursive(info, bspRoot);
}
