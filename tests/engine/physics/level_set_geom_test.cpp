// The level triangle set geom on written levels: every shape's set collider against the
// level's triangles, the purpose masks and owned parts, the contact cap, the tunnelling
// put-back against a wall, and the sweep space's batched level pass against the full colliders.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_convex.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/physics/primitive_set.h"
#include "engine/physics/sweep_objects.h"
#include "engine/physics/sweep_space.h"
#include "tests/support/physics_constants.h"
#include "tests/support/physics_scene.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One room (-20..20, 0..12, -20..20) with inward walls in part 0.
SLevelSetDesc oneRoom(int floorFlags = 0, int partId = 7) {
    // The arguments feed the one collision part: floorFlags goes on all its triangles, walls and
    // ceiling included, and partId is what a contact on it reports as groundType.
    SLevelSetDesc d;
    SSetRoom r;
    r.box = CBoundingBox3D(CVector(-20, 0, -20), CVector(20, 12, 20));
    SSetCollisionPart walls;
    walls.name = "walls";
    walls.partId = partId;
    walls.flags = floorFlags;
    walls.box = r.box;
    r.collisionParts = {walls};
    // Triangles name their part by its index in collisionParts, here 0. That index is separate
    // from partId.
    r.triangles = boxTriangles(r.box, 0, true);
    d.rooms.push_back(r);
    return d;
}

// A floor at y = 0 over [-2, 2]² cut into n × n squares, two triangles each, facing up.
std::vector<SSetTriangle> fineFloor(int n, int part) {
    std::vector<SSetTriangle> out;
    // n = 8 gives squares 0.5 ft wide and 128 triangles, n = 16 squares 0.25 ft wide and 512.
    const float step = 4.0f / float(n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const float x0 = -2 + step * float(i), z0 = -2 + step * float(k);
            const CVector a(x0, 0, z0), b(x0 + step, 0, z0), c(x0 + step, 0, z0 + step), e(x0, 0, z0 + step);
            // The winding makes the floor face up: (e - a) × (c - a) = (0, 0, step) × (step, 0,
            // step) = (0, step², 0). Swapping two corners would turn the face down.
            out.push_back({a, e, c, part, 63});
            out.push_back({a, c, b, part, 63});
        }
    }
    return out;
}

// Each test writes a level and calls load(), which puts it on a temporary disc, loads it and
// builds a new physics scene over it. Tests then make geoms in that scene and compare them with
// the global odeSetID.
class LevelSetGeomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scratch memory is global and TearDown leaves it in place, so the first test sets it up
        // and later ones reuse it.
        if (!gScratchMemory) {
            initScratchMemory();
        }
    }
    void TearDown() override {
        // The scene goes before the level, the reverse of the order in load(), so that no scene is
        // left standing over an unloaded level.
        scene.reset();
        gPortalSet->unload();
    }
    // Loads d in place of any level loaded before.
    void load(const SLevelSetDesc& d) {
        // A test may call load() several times, as the purpose mask test does for each of its
        // cases, so the old scene and level are dropped here as well.
        scene.reset();
        gPortalSet->unload();
        mDisc.add("sets/world.bst", writeLevelSet(d));
        mDisc.mount();
        String error;
        CStrList messages;
        // A failing ASSERT returns from the enclosing function without a value, so load() has to
        // stay void.
        ASSERT_TRUE(gPortalSet->load("world", error, messages)) << static_cast<const char*>(error);
        ASSERT_NE(CBoundingVolumeNode::root, nullptr);
        scene = std::make_unique<CPhysicsScene>();
        ASSERT_NE(odeSetID, nullptr);
        ASSERT_EQ(odeSetID->mClass, eGeomSet);
    }
    // Contacts of g against the level through the collider table.
    std::vector<ContactGeom> collide(dxGeom* g) {
        // Sixteen slots leave room above the twelve contacts expected at most. The list is then
        // cut to the number returned, so an empty vector means no touch.
        std::vector<ContactGeom> c(16);
        c.resize(size_t(Collide(g, odeSetID, 0xFFFF, c.data(), kStride)));
        return c;
    }
    static dxBody* bodyFor(dxGeom* g, float x, float y, float z) {
        dxBody* b = BodyCreate(gPhysics->mWorld);
        // The geom is attached before the body is placed, so it takes its position from the body.
        // Its box is then recomputed by hand, because no simulation step does it here.
        GeomSetBody(g, b);
        BodySetPosition(b, x, y, z);
        BodyEnable(b);
        g->computeAABB();
        return b;
    }

    CTempDisc mDisc;
    std::unique_ptr<CPhysicsScene> scene;
};

float deepest(const std::vector<ContactGeom>& c) {
    // Starting below zero makes an empty list give -1, which cannot pass for a real depth.
    float d = -1.0f;
    for (const ContactGeom& k : c) {
        d = std::max(d, k.depth);
    }
    return d;
}

TEST_F(LevelSetGeomTest, CreatedOnceOutsideEverySpaceCoveringTheWorld) {
    load(oneRoom());
    EXPECT_EQ(odeSetID->mParentSpace, nullptr);
    EXPECT_EQ(odeSetID->mCategoryBits, 1u);
    EXPECT_EQ(odeSetID->mCollideBits, ~0u);
    EXPECT_EQ(odeSetID->mFlags & (kGeomDirty | kGeomBoxStale | kGeomMoved), 0u);
    // The box holds a low and a high value for each axis in turn, so index 0 is the low x and
    // index 5 the high z.
    EXPECT_EQ(odeSetID->mAABB[0], -999999.0f);
    EXPECT_EQ(odeSetID->mAABB[5], 999999.0f);
    dxGeom* before = odeSetID;
    gPhysics->initSet();
    EXPECT_EQ(odeSetID, before) << "a second set-up keeps the set";
}

TEST_F(LevelSetGeomTest, EveryShapeRestingOnTheFloorMeetsIt) {
    load(oneRoom());
    const float R[12] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}; // local y (a capsule's z) along world z
    float cube[24];
    const unsigned short cubeTris[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                         2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    // Corners 0 to 3 run round the face z = -0.5 and 4 to 7 lie behind them at z = 0.5. The index
    // triples wind outward: 0, 2, 1 gives the normal (0, 0, -1).
    for (int i = 0; i < 8; ++i) {
        cube[3 * i] = (i == 1 || i == 2 || i == 5 || i == 6) ? 0.5f : -0.5f;
        cube[3 * i + 1] = (i == 2 || i == 3 || i == 6 || i == 7) ? 0.5f : -0.5f;
        cube[3 * i + 2] = i >= 4 ? 0.5f : -0.5f;
    }
    char message[200] = {};
    bool warning = false;
    // The depth follows from the height: half the shape's height, or its radius when round or
    // lying, minus y. The sphere gives 0.5 - 0.4 = 0.1 and the lying capsule 0.3 - 0.25 = 0.05.
    struct Case {
        const char* name;
        dxGeom* geom;
        float y;     // centre height
        float depth; // how far it sinks into the floor
        bool lying;  // turned so its axis lies along z
    } cases[] = {
        {"sphere", CreateSphere(gPhysics->mSpace, 0.5f), 0.4f, 0.1f, false},
        {"box", CreateBox(gPhysics->mSpace, 1, 1, 1), 0.45f, 0.05f, false},
        {"capsule lying", CreateCapsule(gPhysics->mSpace, 0.3f, 1.0f), 0.25f, 0.05f, false},
        {"cylinder upright", CreateCylinder(gPhysics->mSpace, 0.5f, 1.0f), 0.45f, 0.05f, false},
        {"cylinder lying", CreateCylinder(gPhysics->mSpace, 0.5f, 1.0f), 0.45f, 0.05f, true},
        {"convex cube", CreateConvex(gPhysics->mSpace, cube, 8, cubeTris, 12, message, &warning), 0.48f, 0.02f, false},
    };
    for (const Case& k : cases) {
        // The spot (3, -4) is far from the walls at ±20, so the floor is the one face within
        // reach.
        dxBody* b = bodyFor(k.geom, 3, k.y, -4);
        if (k.lying) {
            BodySetRotation(b, R);
        }
        // Turning the body came after bodyFor computed the box, so the box is computed again
        // before colliding.
        k.geom->computeAABB();
        const std::vector<ContactGeom> c = collide(k.geom);
        ASSERT_FALSE(c.empty()) << k.name;
        EXPECT_NEAR(deepest(c), k.depth, 2e-3f) << k.name;
        for (const ContactGeom& x : c) {
            EXPECT_NEAR(x.normal[1], 1.0f, 1e-4f) << k.name << ": from the floor toward the shape";
            // A contact may lie on the floor plane or as deep as the shape's lowest point, so the
            // tolerance grows with the depth.
            EXPECT_NEAR(x.pos[1], 0.0f, k.depth + 1e-3f) << k.name;
            EXPECT_EQ(x.groundType, 7) << k.name;
            EXPECT_EQ(x.struckEntityIndex, -1) << k.name;
            EXPECT_EQ(x.surfaceWord, 0) << k.name;
        }
        // The table hands the set second: asked the other way round, the normals turn.
        std::vector<ContactGeom> flipped(16);
        ASSERT_EQ(Collide(odeSetID, k.geom, 0xFFFF, flipped.data(), kStride), int(c.size())) << k.name;
        EXPECT_NEAR(flipped[0].normal[1], -1.0f, 1e-4f) << k.name;
        // Lifted clear of the floor it meets nothing.
        BodySetPosition(b, 3, k.y + k.depth + 0.01f, -4);
        // The sphere's centre is now at 0.4 + 0.1 + 0.01 = 0.51, which leaves its lowest point
        // 0.01 ft above the floor.
        k.geom->computeAABB();
        EXPECT_TRUE(collide(k.geom).empty()) << k.name;
    }
}

TEST_F(LevelSetGeomTest, ManyTrianglesStillGiveAtMostTwelveContacts) {
    SLevelSetDesc d = oneRoom();
    d.rooms[0].triangles = fineFloor(8, 0); // 128 small triangles under the box
    load(d);
    // The box spans -1.9 to 1.9 and the outermost squares start at 1.5, so it overlaps each of the
    // 128 triangles and the cap really has to act.
    dxGeom* g = CreateBox(gPhysics->mSpace, 3.8f, 1, 3.8f);
    bodyFor(g, 0, 0.45f, 0);
    const std::vector<ContactGeom> c = collide(g);
    EXPECT_GE(c.size(), 4u);
    // The Contact arrays of twelve that other tests here hand to collideGeomTriLists have room for
    // exactly this many.
    EXPECT_LE(c.size(), 12u);
}

TEST_F(LevelSetGeomTest, PurposeMasksAndOwnedPartsSelectTheFacesMet) {
    // A part's flags and the geom's collide bits together decide a meeting. 0xFFFDFFFF is every
    // bit but 0x20000, so the second and third cases differ in that bit's effect. The last case
    // keeps just bit 1, the set's own category.
    struct Case {
        const char* name;
        int partFlags;
        unsigned collideBits;
        bool ownedByBreaker;
        bool meets;
    } cases[] = {
        {"plain part", 0, 0xFFFDFFFFu, false, true},
        {"flag only the default purpose skips", 0x20000000, 0xFFFDFFFFu, false, false},
        {"same flag, geom with bit 0x20000", 0x20000000, 0x20001u, false, true},
        {"flag every rigid purpose skips", 0x4, 0xFFFFFFFFu, false, false},
        {"breaker part, geom meeting more than the level", 0, 0xFFFDFFFFu, true, true},
        {"breaker part, geom meeting only the level", 0, 1u, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Part flags are written into the level itself, so each case needs a level of its own.
        SLevelSetDesc d = oneRoom(k.partFlags);
        if (k.ownedByBreaker) {
            SSetBreaker br;
            br.pieces.resize(1);
            br.links.push_back({0, 0, 0x8000}); // collision part 0 of room 0
            d.breakers.push_back(br);
        }
        load(d);
        dxGeom* g = CreateSphere(gPhysics->mSpace, 0.5f);
        GeomSetCollideBits(g, k.collideBits);
        bodyFor(g, 3, 0.4f, -4);
        // The sphere sinks 0.1 ft into the floor in each case, so a missing contact can come from
        // the masks alone.
        EXPECT_EQ(!collide(g).empty(), k.meets);
        if (!k.ownedByBreaker) {
            // The sweep's leaf gathering uses the same masks.
            CBoundingVolumeNode* leaves[CBoundingVolumeNode::kMaxGatheredLeaves];
            CBoundingVolumeNode** end = CollideSetCreateTriList(g, leaves);
            // A null end means the geom was refused for the batch, not that nothing was found. A
            // face the masks reject still gives a non-null end, and then zero contacts below.
            ASSERT_NE(end, nullptr) << "a resting geom takes the fast path";
            Contact out[12];
            EXPECT_EQ(collideGeomTriLists(g, leaves, end, out) > 0, k.meets);
        }
    }
}

TEST_F(LevelSetGeomTest, SmallSphereCrossingAWallIsPutBackBeforeIt) {
    load(oneRoom()); // the wall x = 20 faces -x
    const float r = 0.05f;
    // With r = 0.05 the free body ends at 20 - 0.025 - 0.02 = 19.955 and its contact is 0.025
    // deep. The jointed body stays at 20.5 and gets a depth of 2 × (20.5 - 19.955) = 1.09.
    struct Case {
        const char* name;
        bool jointed;
        float expectX;     // where the body ends
        float expectDepth; // the restoring contact's depth
        float contactX;
    } cases[] = {
        {"free: put back 0.5 r + 0.02 before the hit", false, 20.0f - 0.5f * r - 0.02f, 0.5f * r,
         20.0f - 0.5f * r - 0.02f},
        {"jointed: stays, pushed back twice the way", true, 20.5f, 2.0f * (20.5f - (20.0f - 0.5f * r - 0.02f)), 20.5f},
    };
    for (const Case& k : cases) {
        dxGeom* g = CreateSphere(gPhysics->mSpace, r);
        dxBody* b = bodyFor(g, 19.5f, 5, 0);
        dxJoint* j = nullptr;
        if (k.jointed) {
            j = JointCreateBall(gPhysics->mWorld, nullptr);
            // Attached to no second body, the joint ties the sphere to the world. Having a joint
            // is what makes the collider leave the body where it is.
            JointAttach(j, b, nullptr);
        }
        // The sphere now spans 20.45 to 20.55 and no longer overlaps the wall, so a contact can
        // come only from tracing the way from 19.5.
        b->pos[0] = 20.5f; // one step straight through the wall
        g->computeAABB();
        const std::vector<ContactGeom> c = collide(g);
        // Colliding has a side effect here: it moves the free body itself, so the position is read
        // after the call.
        EXPECT_NEAR(b->pos[0], k.expectX, 1e-4f) << k.name;
        EXPECT_NEAR(g->mAABB[1], k.expectX + r, 1e-4f) << k.name << ": its box follows";
        EXPECT_EQ(b->tunnelState, 2) << k.name;
        // The contact is looked up by depth because others may come with it: put back at 19.955,
        // the sphere still reaches 20.005, 0.005 ft past the wall.
        const auto restoring = std::find_if(
            c.begin(), c.end(), [&](const ContactGeom& x) { return std::fabs(x.depth - k.expectDepth) < 1e-3f; });
        ASSERT_NE(restoring, c.end()) << k.name;
        EXPECT_NEAR(restoring->normal[0], -1.0f, 1e-5f) << k.name;
        EXPECT_NEAR(restoring->pos[0], k.contactX, 1e-4f) << k.name;
        if (j) {
            // The joint goes before the body it holds, and the next case starts with a new sphere.
            JointDestroy(j);
        }
        BodyDestroy(b);
        GeomDestroy(g);
    }
    // The same sphere at fidelity 0 passes through: nothing traces it.
    dxGeom* g = CreateSphere(gPhysics->mSpace, r);
    dxBody* b = bodyFor(g, 19.5f, 5, 0);
    b->fidelity = eSimFidelityLow;
    b->pos[0] = 20.5f;
    g->computeAABB();
    EXPECT_TRUE(collide(g).empty());
    EXPECT_EQ(b->pos[0], 20.5f);
}

// The pass's data: the context contact processing needs, then the geoms handed back.
struct SPassRecorder {
    // The sweep is given just the address of this record, so the context stays the first member:
    // the same pointer then serves as the context and, in recordFull, as the whole record.
    SPhysicsContext context;
    std::vector<dxGeom*> full;
};

void recordFull(void* data, dxGeom* g, dxGeom* set) {
    EXPECT_EQ(set, odeSetID);
    static_cast<SPassRecorder*>(data)->full.push_back(g);
}

bool touchesLevel(const dxBody* b) {
    // A body may hold contact groups with other geoms, or a group with no contacts, so a touch
    // needs both the level as second geom and a count above zero.
    for (const dxContactGroupLink* l = b->currentContacts; l; l = l->next) {
        if (l->group->geom2 == odeSetID && l->group->count > 0) {
            return true;
        }
    }
    return false;
}

TEST_F(LevelSetGeomTest, BatchedPassCollidesSlowGeomsAndHandsBackTheOthers) {
    SLevelSetDesc d = oneRoom();
    d.rooms[0].triangles = fineFloor(16, 0); // 512 triangles in 32 leaves
    load(d);
    CSweepObjects& s = *gSweepObjects;
    SPassRecorder rec{{gPhysics->mWorld, gPhysics->mSpace, gPhysics->mContactGroup}, {}};
    s.setCallback(&rec, recordFull);

    dxGeom* resting = CreateSphere(gPhysics->mSpace, 0.5f);
    dxBody* restingBody = bodyFor(resting, 0.3f, 0.4f, 0.2f);
    dxGeom* outside = CreateSphere(gPhysics->mSpace, 0.5f);
    // At x = 100 this sphere is far off the floor, which ends at 2. It must get no contacts and
    // still not be handed back.
    dxBody* outsideBody = bodyFor(outside, 100, 0.4f, 0);
    dxGeom* fast = CreateSphere(gPhysics->mSpace, 0.05f);
    bodyFor(fast, 1, 3, 1);
    fast->mBody->pos[1] = 2.0f; // moved: it may tunnel, so it takes the full collider
    fast->computeAABB();
    // Enough big boxes that the leaf buffer must grow and the fill start again.
    std::vector<dxBody*> boxes;
    // Each box spans -1.95 to 1.95 and overlaps all the squares, so it gathers all 32 leaves: 60
    // boxes make 1920 entries.
    for (int i = 0; i < 60; ++i) {
        dxGeom* box = CreateBox(gPhysics->mSpace, 3.9f, 1, 3.9f);
        boxes.push_back(bodyFor(box, 0, 0.45f, 0));
    }
    // The list is emptied first, so the pass sees exactly the 63 geoms added below.
    s.mSetGeomCount = 0;
    for (dxGeom* g : {resting, outside, fast}) {
        ASSERT_TRUE(s.addSetGeom(g));
    }
    for (dxBody* b : boxes) {
        ASSERT_TRUE(s.addSetGeom(b->firstGeom));
    }
    EXPECT_EQ(s.collideGeomSet(s.mSetGeomCount), 1);
    // Comparing the whole vector also shows that the fast sphere comes back just once and that
    // none of the others do.
    EXPECT_EQ(rec.full, std::vector<dxGeom*>{fast});
    EXPECT_TRUE(touchesLevel(restingBody));
    EXPECT_FALSE(touchesLevel(outsideBody));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(touchesLevel(boxes[i])) << "box " << i;
    }
    // Both working buffers are gone after the pass, so the next one cannot depend on their
    // contents.
    EXPECT_EQ(s.setTriListList, nullptr);
    EXPECT_EQ(s.setGeomTriList, nullptr);
    s.mSetGeomCount = 0;
    EXPECT_EQ(s.collideGeomSet(0), 1) << "an empty list does nothing";
}

// A contact's fields rounded, for comparing lists made in different orders.
std::vector<std::vector<long>> keyed(const ContactGeom* c, int stride, int n) {
    std::vector<std::vector<long>> out;
    for (int i = 0; i < n; ++i) {
        // The stride is in bytes, because the contacts lie either in a plain ContactGeom array or
        // inside larger Contact records.
        const ContactGeom& x = *reinterpret_cast<const ContactGeom*>(reinterpret_cast<const char*>(c) + i * stride);
        std::vector<long> k;
        for (float f : {x.pos[0], x.pos[1], x.pos[2], x.normal[0], x.normal[1], x.normal[2], x.depth}) {
            // Values are kept to a thousandth, so depths of 0.1001 and 0.1004 both become 100 and
            // small float differences do not count.
            k.push_back(std::lround(f * 1000.0f));
        }
        k.push_back(x.groundType);
        k.push_back(x.surfaceWord);
        out.push_back(k);
    }
    // The two colliders may visit triangles in different orders, so sorting makes the lists
    // comparable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(LevelSetGeomTest, BatchedContactsEqualTheFullCollidersOnAClutteredLevel) {
    load(generatedLevel(2, 2, 12.0f, 40, 29));
    // The seed is fixed, so a failure can be run again with the same poses.
    std::mt19937 rng(141);
    std::uniform_real_distribution<float> where(0.5f, 23.5f), height(0.2f, 11.8f), unit(-1, 1);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        // The geoms belong to no space and no body, so each is compared alone and removed at the
        // end of its turn.
        dxGeom* g;
        switch (i % 4) {
        case 0:
            g = CreateSphere(nullptr, 0.6f);
            break;
        case 1:
            g = CreateBox(nullptr, 1.2f, 0.5f, 0.8f);
            break;
        case 2:
            g = CreateCapsule(nullptr, 0.3f, 1.0f);
            break;
        default:
            g = CreateCylinder(nullptr, 0.4f, 0.9f);
            break;
        }
        GeomSetPosition(g, where(rng), height(rng), where(rng));
        float q[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
        // dQtoR needs a unit quaternion, and four random values rarely have length one.
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q) {
            v /= len;
        }
        float R[12];
        dQtoR(q, R);
        GeomSetRotation(g, R);
        g->computeAABB();
        ContactGeom full[16];
        const int nFull = Collide(g, odeSetID, 0xFFFF, full, kStride);
        CBoundingVolumeNode* leaves[CBoundingVolumeNode::kMaxGatheredLeaves];
        CBoundingVolumeNode** end = CollideSetCreateTriList(g, leaves);
        ASSERT_NE(end, nullptr) << "a geom without a body never needs the tunnelling check";
        Contact batched[12];
        const int nBatched = collideGeomTriLists(g, leaves, end, batched);
        // The batched contacts start at the geom member of the first Contact and lie
        // sizeof(Contact) apart, unlike the plain array of the full collider.
        EXPECT_EQ(keyed(full, kStride, nFull), keyed(&batched[0].geom, int(sizeof(Contact)), nBatched))
            << "geom " << i << " of class " << g->mClass;
        // Two empty lists also compare equal, so geoms with real contacts are counted to show that
        // the test compared something.
        compared += nFull > 0;
        GeomDestroy(g);
    }
    EXPECT_GT(compared, 30) << "enough of them touch the level";
}

} // namespace

namespace {

TEST_F(LevelSetGeomTest, BodiesComeToRestOnTheLevelFloor) {
    SLevelSetDesc d = oneRoom();
    d.rooms[0].triangles = fineFloor(8, 0);
    load(d);
    const std::vector<dxBody*> stack = scene->boxStacks(1, 3);
    // The ball and the stack stand within the floor's ±2 ft; there are no walls in this level to
    // stop a body that rolls off.
    dxBody* ball = scene->sphere(0.3f, 1.2f, 3.0f, -1.2f);
    for (int f = 0; f < 120; ++f) {
        std::string why;
        ASSERT_TRUE(scene->frame(&why)) << why;
    }
    EXPECT_NEAR(ball->pos[1], 0.3f, 0.02f) << "dropped 2.7 ft, resting on the triangles";
    EXPECT_NEAR(stack[0]->pos[1], 0.5f, 0.02f);
    // Boxes one foot high have centres at 0.5, 1.5 and 2.5, so 2.4 leaves the top one 0.1 ft for
    // settling.
    EXPECT_GT(stack[2]->pos[1], 2.4f) << "the stack stands";
    EXPECT_NEAR(stack[2]->pos[0], 0.0f, 0.05f);
    for (dxBody* b : {stack[0], stack[1], stack[2], ball}) {
        EXPECT_TRUE(b->flags & kBodyDisabled) << "asleep once at rest";
        // Bodies at rest read 0, where the sphere caught at the wall reads 2.
        EXPECT_EQ(b->tunnelState, 0);
    }
}

} // namespace
