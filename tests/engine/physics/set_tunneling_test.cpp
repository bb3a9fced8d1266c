// The tunnelling check: which motions are traced, and what a hit does to the body (put back
// once before the wall with a contact, or a restoring contact when jointed).
#include "engine/collision/collide_main.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/physics/set_tunneling.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh world. The helpers build on each other in order: body places a body,
// sphereOn hangs geoms on it, travel moves it while leaving lastPos behind, and hit fills a query
// with the trace of that motion, ready for settleTunnelHit.
struct TunnelTest : ::testing::Test {
    dxWorld* world = WorldCreate();
    ~TunnelTest() override { WorldDestroy(world); }

    dxBody* body(float x) {
        dxBody* b = BodyCreate(world);
        BodySetPosition(b, x, 0, 0);
        return b;
    }
    // offset only has an effect when transformed is true; a plain sphere sits at the body's
    // centre.
    dxGeom* sphereOn(dxBody* b, float r, float offset = 0.0f, bool transformed = false) {
        dxGeom* g = CreateSphere(nullptr, r);
        if (transformed) {
            float pos[3] = {offset, 0, 0};
            GeomCreateTransform(g, pos, nullptr);
        }
        GeomSetBody(g, b);
        // The transformed position depends on the body, so it is worked out after the attachment
        // and before the box is computed from it.
        if (transformed) {
            GeomUpdateTransform(g);
        }
        g->computeAABB();
        return g;
    }
    // The body travelled dx along x since the step began.
    static void travel(dxBody* b, float dx) {
        // Measured from lastPos, not from the current position, so a second call replaces the
        // first motion instead of adding to it.
        b->pos[0] = b->lastPos[0] + dx;
        for (dxGeom* g = b->firstGeom; g; g = g->mBodyNext) {
            if (g->mTransform) {
                GeomUpdateTransform(g);
            }
            g->computeAABB();
        }
    }
    // A query that traced the motion of g stretched to length e and hit at fraction t; with
    // a recorded face when normal is given.
    static void hit(CCollisionInfo& q, dxGeom* g, float e, float t, const CVector* normal, SCollisionResult* list) {
        const float* L = g->mLastPos;
        const float* C = g->mPos;
        // Length of the motion, along x only. It divides below, so the geom must have moved before
        // a hit is built.
        const float m = std::sqrt((C[0] - L[0]) * (C[0] - L[0]));
        // The ray keeps the direction of the motion but has length e: a motion of 1 with e = 1.01
        // ends 1.01 from the start. The fraction t is therefore a share of e, and callers pass
        // distance / e.
        q.setupRay(CVector(L[0], L[1], L[2]), CVector(L[0] + (C[0] - L[0]) * e / m, L[1], L[2]));
        q.setResultList(list, 0, 12);
        q.updateIntersectT(t);
        // Without a normal the result list stays empty and only the fraction tells of the hit.
        if (normal) {
            SCollisionResult* r = q.nextResult();
            r->normal = *normal;
            q.resultCount = 1;
        }
    }
};

TEST_F(TunnelTest, WhichMotionsAreTraced) {
    struct Case {
        const char* name;
        float radius;
        float motion;
        ESimFidelity fidelity;
        int tunnelState;
        // 1 when the motion needs no trace. The limit itself still counts as rejected, and a
        // nonzero tunnelState gets even a short motion traced.
        int rejected;
    } cases[] = {
        {"no motion", 1.0f, 0.0f, eSimFidelityNormal, 0, 1},
        {"fidelity 0, however fast", 0.05f, 50.0f, eSimFidelityLow, 0, 1},
        {"small sphere, any motion", 0.05f, 0.001f, eSimFidelityNormal, 0, 0},
        {"radius 1 moving 0.8", 1.0f, 0.8f, eSimFidelityNormal, 0, 1},
        {"radius 1 moving 0.9 (the limit)", 1.0f, 0.9f, eSimFidelityNormal, 0, 1},
        {"radius 1 moving 1.0", 1.0f, 1.0f, eSimFidelityNormal, 0, 0},
        {"radius 1 moving 0.1 after a tunnel", 1.0f, 0.1f, eSimFidelityNormal, 1, 0},
    };
    for (const Case& k : cases) {
        dxBody* b = body(0);
        dxGeom* g = sphereOn(b, k.radius);
        b->fidelity = k.fidelity;
        travel(b, k.motion);
        b->tunnelState = k.tunnelState;
        EXPECT_EQ(checkTunnelingTrivialReject(g, k.radius), k.rejected) << k.name;
        // A negative size rejects every case, including those traced with their real radius.
        EXPECT_EQ(checkTunnelingTrivialReject(g, -1.0f), 1) << k.name << ": negative size";
        BodyDestroy(b);
        GeomDestroy(g);
    }
    // The radius is one that would be traced at the slightest motion, so only the missing body can
    // cause the rejection.
    dxGeom* loose = CreateSphere(nullptr, 0.05f);
    EXPECT_EQ(checkTunnelingTrivialReject(loose, 0.05f), 1) << "no body";
    GeomDestroy(loose);
}

TEST_F(TunnelTest, FreeSphereIsPutBackBeforeTheWall) {
    const float r = 0.05f;
    const CVector slanted(-0.6f, 0.8f, 0.0f);
    struct Case {
        const char* name;
        const CVector* face; // the face the ray recorded, if any
        float wallAt;        // distance of the hit from the last position
        float expectNormal[3];
        // The body stops half a radius plus 0.02 short of the hit: 0.5 - 0.025 - 0.02 = 0.455. A
        // hit at 0.01 would give -0.035, behind the start, so the result is held at 0.
        float expectBack; // distance of the safe point from the last position
    } cases[] = {
        {"hit face normal", &slanted, 0.5f, {-0.6f, 0.8f, 0}, 0.5f - 0.5f * r - 0.02f},
        {"no face recorded: against the motion", nullptr, 0.5f, {-1, 0, 0}, 0.5f - 0.5f * r - 0.02f},
        {"hit at the start: the last position", &slanted, 0.01f, {-0.6f, 0.8f, 0}, 0.0f},
    };
    for (const Case& k : cases) {
        // Starting away from the origin shows that the safe point is measured from the last
        // position.
        dxBody* b = body(2.0f);
        dxGeom* g = sphereOn(b, r);
        travel(b, 1.0f);
        const float e = 1.0f + 0.01f;
        CCollisionInfo q;
        SCollisionResult list[12];
        hit(q, g, e, k.wallAt / e, k.face, list);
        STunnelingData t{};
        settleTunnelHit(&q, g, r, e, t);
        EXPECT_EQ(t.state, 2) << k.name;
        EXPECT_EQ(b->tunnelState, 2) << k.name;
        EXPECT_NEAR(b->pos[0], 2.0f + k.expectBack, 1e-5f) << k.name;
        EXPECT_NEAR(t.position[0], 2.0f + k.expectBack, 1e-5f) << k.name;
        EXPECT_NEAR(t.depth, 0.5f * r, 1e-7f) << k.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t.normal[i], k.expectNormal[i], 1e-6f) << k.name;
        }
        EXPECT_NEAR(g->mAABB[0], b->pos[0] - r, 1e-5f) << k.name << ": the box follows";
        BodyDestroy(b);
        GeomDestroy(g);
    }
}

TEST_F(TunnelTest, TwoGeomBodyMovesBackOnce) {
    dxBody* b = body(0.0f);
    dxGeom* front = sphereOn(b, 0.05f, 0.5f, true);
    dxGeom* plain = sphereOn(b, 0.05f);
    dxGeom* back = sphereOn(b, 0.05f, -0.5f, true);
    travel(b, 2.0f);
    // Taken after the motion and before the hit is settled, so each box can be checked for the
    // same shift D.
    const float frontBox = front->mAABB[0], plainBox = plain->mAABB[0], backBox = back->mAABB[0];
    const float backPos = back->mPos[0];
    const float e = 2.01f;
    CCollisionInfo q;
    SCollisionResult list[12];
    hit(q, front, e, 1.0f / e, nullptr, list); // the wall 1 ft along the front sphere's path
    STunnelingData t{};
    settleTunnelHit(&q, front, 0.05f, e, t);
    // The front sphere went from 0.5 to 2.5 and its safe point is 1.455, so D = -1.045 and the
    // body ends at 0.955. A shift for each of the three geoms would put it at -1.135.
    const float D = (0.5f + 1.0f - 0.025f - 0.02f) - 2.5f;
    EXPECT_NEAR(b->pos[0], 2.0f + D, 1e-5f) << "shifted once, not once per geom";
    EXPECT_NEAR(front->mPos[0], 2.5f + D, 1e-5f);
    EXPECT_NEAR(back->mPos[0], backPos + D, 1e-5f);
    EXPECT_NEAR(plain->mPos[0], b->pos[0], 0.0f);
    EXPECT_NEAR(front->mAABB[0], frontBox + D, 1e-5f);
    EXPECT_NEAR(plain->mAABB[0], plainBox + D, 1e-5f);
    EXPECT_NEAR(back->mAABB[0], backBox + D, 1e-5f);
    BodyDestroy(b);
    for (dxGeom* g : {front, plain, back}) {
        GeomDestroy(g);
    }
}

TEST_F(TunnelTest, JointedBodyStaysAndGetsARestoringContact) {
    dxBody* b = body(0.0f);
    dxGeom* g = sphereOn(b, 0.05f);
    dxJoint* j = JointCreateBall(world, nullptr);
    // The other side is null, which ties the body to the static world; that is enough to count as
    // jointed.
    JointAttach(j, b, nullptr);
    travel(b, 1.0f);
    const float e = 1.01f;
    CCollisionInfo q;
    SCollisionResult list[12];
    // This face is recorded but must not be used: the expected normal is (-1, 0), straight against
    // the motion.
    const CVector face(0, 1, 0);
    hit(q, g, e, 0.5f / e, &face, list);
    STunnelingData t{};
    settleTunnelHit(&q, g, 0.05f, e, t);
    EXPECT_EQ(t.state, 2);
    EXPECT_FLOAT_EQ(b->pos[0], 1.0f) << "not moved";
    EXPECT_FLOAT_EQ(t.position[0], 1.0f);
    EXPECT_FLOAT_EQ(t.normal[0], -1.0f);
    EXPECT_FLOAT_EQ(t.normal[1], 0.0f);
    const float safe = 0.5f - 0.025f - 0.02f;
    // Depth is twice the distance from the safe point to where the body is now: 2 * (1 - 0.455) =
    // 1.09.
    EXPECT_NEAR(t.depth, 2.0f * (1.0f - safe), 1e-5f);
    JointDestroy(j);
    BodyDestroy(b);
    GeomDestroy(g);
}

TEST(TunnelSizeTest, SizesByClass) {
    dxGeom* s = CreateSphere(nullptr, 0.7f);
    dxGeom* b = CreateBox(nullptr, 3, 0.4f, 2);
    dxGeom* c = CreateCapsule(nullptr, 0.3f, 2);
    dxGeom* flat = CreateCylinder(nullptr, 1.0f, 0.2f);
    EXPECT_FLOAT_EQ(tunnelingSize(s), 0.7f);
    // Half the shortest side, 0.4 / 2.
    EXPECT_FLOAT_EQ(tunnelingSize(b), 0.2f);
    EXPECT_FLOAT_EQ(tunnelingSize(c), 0.3f);
    // The full length counts here, not half of it as with the box.
    EXPECT_FLOAT_EQ(tunnelingSize(flat), 0.2f) << "a flat cylinder is measured by its length";
    for (dxGeom* g : {s, b, c, flat}) {
        GeomDestroy(g);
    }
}

} // namespace
