// The tunnelling check against the level set (see set_tunneling.h).
#include "engine/physics/set_tunneling.h"

#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/float3.h"
#include "engine/physics/geom.h"
#include "engine/physics/primitive_convex.h"

#include <cmath>

ProfileTag profileTag_CPhysics_checkTunneling("CPhysics_checkTunneling");

namespace {

// Left squared so that callers can compare it with a squared limit and need no root.
float distanceSquared(const float* a, const float* b) {
    float d[3];
    sub3(a, b, d);
    return dot3(d, d);
}

// Shifts a geom's cached world data by D; a geom without an offset record has the body's
// position as its own, which the caller has shifted already.
void shiftGeom(dxGeom* g, const float* D) {
    // Both ends of each axis move equally, which is right only because the correction is a pure
    // translation.
    for (int i = 0; i < 3; ++i) {
        g->mAABB[2 * i] += D[i];
        g->mAABB[2 * i + 1] += D[i];
    }
    if (g->mTransform) {
        for (int i = 0; i < 3; ++i) {
            g->mTransform->finalPos[i] += D[i];
        }
    }
    if (g->mClass == eGeomConvex) {
        dxConvex* c = static_cast<dxConvex*>(g);
        const CVector d(D[0], D[1], D[2]);
        // The hull also caches its centre in world space; the vertices are shifted only when the
        // hull keeps a separate local set.
        c->mCentre = c->mCentre + d;
        if (c->mLocalVertices) {
            for (int i = 0; i < c->mVertexCount; ++i) {
                c->mVertices[i] = c->mVertices[i] + d;
            }
        }
    }
}

} // namespace

CBoundingVolumeNode* tunnelingLevelRoot() {
    return CBoundingVolumeNode::root;
}

// A box counts as half its shortest side, so 2 by 1 by 0.4 gives 0.2. Classes not listed get -1,
// which checkTunnelingTrivialReject takes as never needing a trace.
float tunnelingSize(dxGeom* g) {
    switch (g->mClass) {
    case eGeomSphere:
        return GeomSphereGetRadius(g);
    case eGeomBox: {
        float s[3];
        GeomBoxGetLengths(g, s);
        return 0.5f * std::fmin(s[0], std::fmin(s[1], s[2]));
    }
    case eGeomCapsule: {
        float r, l;
        GeomCapsuleGetParams(g, &r, &l);
        return r;
    }
    case eGeomCylinder: {
        float r, l;
        GeomCylinderGetParams(g, &r, &l, nullptr);
        return std::fmin(r, l);
    }
    case eGeomConvex:
        return GeomConvexMinDistOut(g);
    default:
        return -1.0f;
    }
}

int checkTunnelingTrivialReject(dxGeom* geom, float size) {
    dxBody* b = geom->mBody;
    if (!b || b->fidelity == eSimFidelityLow) {
        return 1;
    }
    if (size < 0.0f) {
        return 1;
    }
    const float moved = distanceSquared(geom->mPos, geom->mLastPos);
    // Besides saving work, this keeps a zero length out of checkTunneling and settleTunnelHit,
    // which both divide by the distance moved.
    if (moved == 0.0f) {
        return 1;
    }
    // With size 0.5 the limit is 0.45, so a move of 0.4 (0.16 against 0.2025 squared) needs no
    // trace. Geoms smaller than 0.1, and bodies whose tunnelState is set, are traced after any
    // move at all.
    const float limit = 0.9f * size;
    if (size >= 0.1f && moved <= limit * limit && b->tunnelState == 0) {
        return 1;
    }
    return 0;
}

void checkTunneling(CCollisionInfo* query, dxGeom* geom, float size, STunnelingData& tunnel) {
    ProfileScope profile(profileTag_CPhysics_checkTunneling);
    // Cleared before the first return, because createContactList reads state in every case. The
    // other fields hold nothing useful while it is 0.
    tunnel.state = 0;
    if (checkTunnelingTrivialReject(geom, size)) {
        return;
    }
    CBoundingVolumeNode* root = tunnelingLevelRoot();
    if (!root) {
        return;
    }
    const float* L = geom->mLastPos;
    float M[3];
    sub3(geom->mPos, L, M);
    const float m = std::sqrt(dot3(M, M));
    // The ray runs 0.01 past the current position, so a surface just touched is still found. A
    // move of 0.49 gives a ray of 0.5.
    const float e = m + 0.01f;
    const float s = e / m;
    query->setupRay(CVector(L[0], L[1], L[2]), CVector(L[0] + M[0] * s, L[1] + M[1] * s, L[2] + M[2] * s));
    if (geom->mCategoryBits & 0x2000) {
        query->ignoreActorType("!CPhysicsObjectBase");
    } else {
        query->ignoreAllActors();
    }
    // The ray records its hits in a list of its own, so the hit normal read below is written.
    SCollisionResult results[SCollisionInfoODE::kMaxContactResults];
    query->setResultList(results, 0, SCollisionInfoODE::kMaxContactResults);
    if (!query->intersectBVT(root)) {
        // A miss resets the query here and a hit does so in settleTunnelHit, so the collider's
        // setup does not start from the ray.
        query->setDefaults();
        return;
    }
    settleTunnelHit(query, geom, size, e, tunnel);
}

// Relies on checkTunnelingTrivialReject having ruled out a missing body and zero motion. Must be
// called while the array behind the query's result list is still alive.
void settleTunnelHit(CCollisionInfo* query, dxGeom* geom, float size, float stretchedLength, STunnelingData& tunnel) {
    dxBody* b = geom->mBody;
    const float* L = geom->mLastPos;
    const float* C = geom->mPos;
    float M[3];
    sub3(C, L, M);
    const float m = std::sqrt(dot3(M, M));
    const float against[3] = {-M[0] / m, -M[1] / m, -M[2] / m};
    b->tunnelState = 2;
    tunnel.state = 2;
    // The face the ray hit gives the normal; without a recorded face, push back against the
    // motion.
    float hitNormal[3] = {against[0], against[1], against[2]};
    if (query->resultList && query->resultCount > 0) {
        const SCollisionResult& r = query->resultList[query->resultCount - 1];
        hitNormal[0] = r.normal.x;
        hitNormal[1] = r.normal.y;
        hitNormal[2] = r.normal.z;
    }
    // Distance along the motion at which the geom is put, short of the hit by half its size and
    // 0.02, and never behind the last position. With nearestT 0.5, a stretched length of 2.01 and
    // size 0.4 it is 1.005 - 0.2 - 0.02 = 0.785.
    const float back = std::fmax(0.0f, query->nearestT * stretchedLength - 0.5f * size - 0.02f);
    float P[3], D[3];
    for (int i = 0; i < 3; ++i) {
        P[i] = L[i] + M[i] * (back / m);
    }
    // Only now may the query be reset, as nearestT and the results have been read.
    query->setDefaults();
    sub3(P, C, D);
    // A jointed body stays where it is and gets a contact at its current position, with twice the
    // pull-back distance as depth: after a move of 2 with back at 0.785 that is 2.43.
    if (b->firstJoint) {
        for (int i = 0; i < 3; ++i) {
            tunnel.position[i] = C[i];
            tunnel.normal[i] = against[i];
        }
        tunnel.depth = 2.0f * dot3(D, against);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        tunnel.position[i] = P[i];
        tunnel.normal[i] = hitNormal[i];
    }
    tunnel.depth = 0.5f * size;
    // The body moves back once; its geoms then follow it.
    for (int i = 0; i < 3; ++i) {
        b->pos[i] += D[i];
    }
    // Every geom of the body is shifted, not just the traced one, so their cached data keeps
    // matching the body.
    for (dxGeom* g = b->firstGeom; g; g = g->mBodyNext) {
        shiftGeom(g, D);
    }
}
