// Contact processing: the surface table by material, the character and conveyor rules behind
// their class checks, material 7 and 13 details, records copied whole, heavy-on-light, joined
// bodies, waking in each world, the group's layout and the warm start.
#include "engine/actors/actor.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_actors.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/physics.h"
#include "tests/support/physics_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Feeds hand-made contacts to gPhysics->processContacts and checks the joints that come out:
// surface values, altered normals and depths, body flags and the wake queue. The actor classes
// here supply conveyor and character data through view interfaces that the fixture registers in
// global hooks, so the rules can read them without knowing the classes. Most tests use the
// fixture's process(), which submits one contact and returns the resulting group from the owning
// body's current contacts. The later tests cover group layout, attachment and the forces inherited
// from the previous group.
class CTestBelt : public CActor, public CConveyorContactView {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getCurrentDirection() const override { return direction; }
    float getMovementSpeed() const override { return speed; }
    // The view is a second base class, so its address differs from that of the CActor part. The
    // cast has to go through CTestBelt to adjust the pointer, and is only valid when the actor
    // really is one, so the class check must come first.
    static const CConveyorContactView* view(const CActor* a) { return static_cast<const CTestBelt*>(a); }
    static CEntityClassType registryEntry;
    int direction = 0;
    float speed = 0.0f;
};

class CTestWalker : public CActor, public CCharacterContactView {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    CVector getContactCogOffset() const override { return cog; }
    CVector getDisplacementRequest() const override { return request; }
    // The same pointer adjustment as for the belt: only valid for an actor whose class was checked
    // to be CTestWalker.
    static const CCharacterContactView* view(const CActor* a) { return static_cast<const CTestWalker*>(a); }
    static CEntityClassType registryEntry;
    CVector cog{0.0f, 0.0f, 0.0f};
    CVector request{0.0f, 0.0f, 0.0f};
};

// Any other actor class.
class CTestCrate : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
};

// All three test classes name CActor's entry as their parent and none names another, so a crate
// counts as an actor but as neither belt nor walker.
CEntityClassType CTestBelt::registryEntry("CTestBelt", nullptr, nullptr, 1, &CActor::registryEntry,
                                          int(sizeof(CTestBelt)));
CEntityClassType CTestWalker::registryEntry("CTestWalker", nullptr, nullptr, 1, &CActor::registryEntry,
                                            int(sizeof(CTestWalker)));
CEntityClassType CTestCrate::registryEntry("CTestCrate", nullptr, nullptr, 1, &CActor::registryEntry,
                                           int(sizeof(CTestCrate)));

struct ContactProcessTest : ::testing::Test {
    // Members are built in declaration order, so the scene has to stay ahead of the members below
    // that read gPhysics in their initialisers.
    CPhysicsScene scene;
    dxWorld* w = gPhysics->mWorld;
    SPhysicsContext main{gPhysics->mWorld, gPhysics->mSpace, gPhysics->mContactGroup};
    std::string why;

    ContactProcessTest() {
        // The hooks are globals that pair a class entry with its cast. The destructor clears them
        // so that no later test finds these classes registered.
        gConveyorContactClass = {&CTestBelt::registryEntry, CTestBelt::view};
        gCharacterContactClass = {&CTestWalker::registryEntry, CTestWalker::view};
    }
    ~ContactProcessTest() override {
        gConveyorContactClass = {nullptr, nullptr};
        gCharacterContactClass = {nullptr, nullptr};
    }

    dxGeom* geomOf(dxBody* b) { return b->firstGeom; }
    // One contact at the point with normal (0, ny, nz-ish), processed for the pair.
    dxJointContactGroup* process(dxGeom* g1, dxGeom* g2, float px, float py, float pz, float ny = 1.0f,
                                 float depth = 0.01f, SPhysicsContext* context = nullptr) {
        Contact c[1] = {};
        initContactRecords(c, 1);
        c[0].geom.pos[0] = px;
        c[0].geom.pos[1] = py;
        c[0].geom.pos[2] = pz;
        c[0].geom.normal[1] = ny;
        // The x component completes the unit length: ny = 0.6 gives 0.8. The fmax keeps rounding
        // from putting a negative value under the root.
        c[0].geom.normal[0] = std::sqrt(std::fmax(0.0f, 1.0f - ny * ny));
        c[0].geom.depth = depth;
        const int made = gPhysics->processContacts(context ? context : &main, g1, g2, c, 1);
        if (!made) {
            return nullptr;
        }
        // The first geom's body owns the link if there is one, otherwise the second's. Its current
        // link leads to the group that was just made.
        dxBody* owner = g1->mBody ? g1->mBody : g2->mBody;
        return owner->currentContacts->group;
    }
};

} // namespace

TEST_F(ContactProcessTest, SurfaceTableByMaterial) {
    constexpr float kStick = 1.0e30f;
    // Each row gives a pair of materials and the surface expected for it. The kStick rows lack the
    // 0x3000 bits and have a practically unlimited friction. The order of a pair can be either way
    // round: 6 with 0 gives the same surface as 0 with 0.
    struct Case {
        int m1, m2;
        unsigned mode;
        float mu, softErp, softCfm;
    } cases[] = {
        {0, 0, 0x3014, 0.82f, 0.5f, 0.00001f},   {0, 2, 0x14, kStick, 0.5f, 0.00001f},
        {4, 6, 0x3014, 0.2f, 0.5f, 0.00001f},    {6, 0, 0x3014, 0.82f, 0.5f, 0.00001f},
        {1, 0, 0x301c, 0.82f, 0.5f, 0.00001f},   {3, 0, 0x3014, 0.82f, 0.5f, 0.00001f},
        {9, 4, 0x3018, 0.1f, 1.0f, 0.0f},        {10, 10, 0x18, 0.05f, 0.1f, 0.00001f},
        {10, 0, 0x18, kStick, 0.1f, 0.00001f},   {14, 0, 0x3010, 0.82f, 0.5f, 0.00001f},
        {15, 16, 0x3010, 0.82f, 0.5f, 0.00001f}, {16, 8, 0x3014, 0.82f, 0.5f, 0.00001f},
        {13, 0, 0x3018, 0.05f, 0.1f, 0.01f},
    };
    dxBody* a = scene.sphere(0.5f, 0, 5, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    // The same two geoms serve every case, so both materials are set again each time.
    for (const Case& k : cases) {
        GeomSetMaterial(geomOf(a), EGeomMaterial(k.m1));
        GeomSetMaterial(geomOf(b), EGeomMaterial(k.m2));
        dxJointContactGroup* g = process(geomOf(a), geomOf(b), 0, 0.5f, 0);
        ASSERT_NE(g, nullptr);
        const SurfaceParameters& s = g->contacts()[0].contact.surface;
        EXPECT_EQ(s.mode, k.mode) << k.m1 << "/" << k.m2;
        EXPECT_EQ(s.mu, k.mu) << k.m1 << "/" << k.m2;
        EXPECT_EQ(s.softErp, k.softErp) << k.m1 << "/" << k.m2;
        EXPECT_EQ(s.softCfm, k.softCfm) << k.m1 << "/" << k.m2;
        EXPECT_EQ(s.bounce, 0.1f);
    }
    // Material 3 sticks to geoms that collide with the level only.
    GeomSetMaterial(geomOf(a), EGeomMaterial(3));
    GeomSetMaterial(geomOf(b), eGeomMaterialDefault);
    // The other geom's collide bits decide here: with the bits left alone, materials 3 and 0 gave
    // 0x3014 in the table above.
    GeomSetCollideBits(geomOf(b), 1);
    EXPECT_EQ(process(geomOf(a), geomOf(b), 0, 0.5f, 0)->contacts()[0].contact.surface.mode, 0x14u);
}

TEST_F(ContactProcessTest, UncoveredPairsStopTheProgram) {
    dxBody* a = scene.sphere(0.5f, 0, 5, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    GeomSetMaterial(geomOf(a), eGeomMaterialGlass);
    GeomSetMaterial(geomOf(b), eGeomMaterialGlass);
    // The death test runs the call in a child process, so the abort leaves this process and its
    // scene untouched.
    EXPECT_DEATH(process(geomOf(a), geomOf(b), 0, 0.5f, 0), "CPhysics::nearCallback - Unknown material");
}

TEST_F(ContactProcessTest, MaterialSevenUprightTestUsesTheGeomsOwnRotationWithoutABody) {
    dxBody* a = scene.sphere(0.5f, 0, 5, 0);
    // The post has no body, so its orientation can only come from the geom, and the sphere's body
    // owns the contact.
    dxGeom* post = CreateBox(gPhysics->mSpace, 1, 1, 1);
    GeomSetMaterial(post, EGeomMaterial(7));
    float R[12];
    dRSetIdentity(R);
    GeomSetRotation(post, R);
    // Copied by value so that the surface outlives the next process() call. Upright, the post is
    // slippery with mu 0.05; lying down, it sticks with 1e30.
    const SurfaceParameters up = process(geomOf(a), post, 0, 0.5f, 0)->contacts()[0].contact.surface;
    EXPECT_EQ(up.mode, 0x3004u);
    EXPECT_EQ(up.mu, 0.05f);
    dRFrom2Axes(R, 1, 0, 0, 0, 0, 1); // local y now points along world z
    GeomSetRotation(post, R);
    const SurfaceParameters lying = process(geomOf(a), post, 0, 0.5f, 0)->contacts()[0].contact.surface;
    EXPECT_EQ(lying.mode, 0x14u);
    EXPECT_EQ(lying.mu, 1.0e30f);
}

TEST_F(ContactProcessTest, MaterialThirteenFlattensShallowNormals) {
    dxBody* a = scene.sphere(0.5f, 0, 5, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    GeomSetMaterial(geomOf(b), EGeomMaterial(13));
    // Seen from the material-13 geom (second) the normal is negated.
    const ContactGeom shallow = process(geomOf(a), geomOf(b), 0, 0.5f, 0, -0.6f)->contacts()[0].contact.geom;
    EXPECT_EQ(shallow.normal[1], 0.0f);
    EXPECT_FLOAT_EQ(shallow.normal[0], 1.0f);
    const ContactGeom steep = process(geomOf(a), geomOf(b), 0, 0.5f, 0, -0.8f)->contacts()[0].contact.geom;
    // At 0.8 the normal is steep enough to be kept, so the limit lies between 0.6 and 0.8.
    EXPECT_EQ(steep.normal[1], -0.8f);
}

TEST_F(ContactProcessTest, CopiedRecordsStartFromTheDefaultSurface) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    GeomSetMaterial(geomOf(a), eGeomMaterialCopyContacts);
    // Runs the full callback, which generates its own contacts: centres 0.9 apart with radii of
    // 0.5 overlap by 0.1.
    nearCallback(&main, geomOf(a), geomOf(b));
    ASSERT_NE(a->currentContacts, nullptr);
    const dxJointContact& j = a->currentContacts->group->contacts()[0];
    const SurfaceParameters d = defaultContactSurface();
    // A byte comparison covers every field, including those that the mode does not use.
    EXPECT_EQ(std::memcmp(&j.contact.surface, &d, sizeof(d)), 0);
    EXPECT_EQ(j.contact.surface.mode, 0x3014u);
    EXPECT_EQ(j.contact.fdir1[0], 0.0f);
    EXPECT_NEAR(j.contact.geom.depth, 0.1f, 1e-5f);
}

TEST_F(ContactProcessTest, ConveyorRuleOnlyForConveyorActors) {
    dxBody* box = scene.sphere(0.5f, 0, 1, 0);
    dxGeom* beltGeom = CreateBox(gPhysics->mSpace, 4, 1, 4);
    GeomSetMaterial(beltGeom, eGeomMaterialConveyor);
    std::unique_ptr<CTestBelt> beltOwner(new CTestBelt); // actors live in engine memory
    CTestBelt& belt = *beltOwner;
    belt.speed = 3.5f;
    GeomSetActor(beltGeom, &belt);
    // Directions 1 to 4 map to +z, -z, -x and +x, and the belt's speed goes into motion1.
    struct Case {
        int direction;
        float fdir[3];
    } cases[] = {{1, {0, 0, 1}}, {2, {0, 0, -1}}, {3, {-1, 0, 0}}, {4, {1, 0, 0}}};
    for (const Case& k : cases) {
        belt.direction = k.direction;
        // Set below 1 before each case, so that the check further down shows the timer being
        // refilled each time.
        box->autoDisableTimer = 0.3f;
        const Contact& c = process(geomOf(box), beltGeom, 0, 0.5f, 0)->contacts()[0].contact;
        // A running belt adds the 0x76 bits to the default mode; a stopped one leaves 0x3014
        // alone.
        EXPECT_EQ(c.surface.mode, 0x3014u | 0x76u) << k.direction;
        EXPECT_EQ(c.fdir1[0], k.fdir[0]);
        EXPECT_EQ(c.fdir1[2], k.fdir[2]);
        EXPECT_EQ(c.surface.motion1, 3.5f);
        EXPECT_EQ(box->autoDisableTimer, 1.0f); // a running belt never lets it sleep
    }
    // Direction 0 means that the belt stands still, so the speed of 3.5 has no effect.
    belt.direction = 0;
    EXPECT_EQ(process(geomOf(box), beltGeom, 0, 0.5f, 0)->contacts()[0].contact.surface.mode, 0x3014u);
    belt.direction = 2;
    // A disabled belt is treated as stopped too, even though its direction is set again.
    belt.createStatus = kCreateStatusDisabled;
    EXPECT_EQ(process(geomOf(box), beltGeom, 0, 0.5f, 0)->contacts()[0].contact.surface.mode, 0x3014u);

    // Another actor class wearing the conveyor material gets the default surface.
    std::unique_ptr<CTestCrate> crateOwner(new CTestCrate); // actors live in engine memory
    CTestCrate& crate = *crateOwner;
    GeomSetActor(beltGeom, &crate);
    const Contact& other = process(geomOf(box), beltGeom, 0, 0.5f, 0)->contacts()[0].contact;
    EXPECT_EQ(other.surface.mode, 0x3014u);
    EXPECT_EQ(other.surface.motion1, 0.0f);
    // With no actor at all the conveyor rule stops the program, unlike an actor of the wrong
    // class. Clearing the pointer also keeps the geom from referring to an actor that is destroyed
    // before the scene.
    GeomSetActor(beltGeom, nullptr);
    EXPECT_DEATH(process(geomOf(box), beltGeom, 0, 0.5f, 0), "nearCallback - Material is conveyor but actor isn't");
}

TEST_F(ContactProcessTest, RunningBeltCarriesABoxAndKeepsItAwake) {
    WorldSetGravity(w, 0, -32, 0);
    dxBody* box = scene.box(1.0f, 0, 0.99f, 0);
    dxGeom* beltGeom = CreateSphere(gPhysics->mSpace, 100.0f); // a wide, nearly flat top
    // Puts the top of the sphere at -99.5 + 100 = 0.5, just under the box.
    GeomSetPosition(beltGeom, 0, -99.5f, 0);
    GeomSetMaterial(beltGeom, eGeomMaterialConveyor);
    std::unique_ptr<CTestBelt> beltOwner(new CTestBelt); // actors live in engine memory
    CTestBelt& belt = *beltOwner;
    belt.direction = 2;
    belt.speed = 2.0f;
    GeomSetActor(beltGeom, &belt);
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(scene.frame(&why)) << why;
        // Checked in every frame, because a box that fell asleep would stop being carried.
        ASSERT_TRUE(BodyIsEnabled(box)) << "frame " << i;
    }
    // Direction 2 drives along -z, so the box's z must fall.
    EXPECT_LT(BodyGetPosition(box)[2], -2.0f); // carried along -forward
}

TEST_F(ContactProcessTest, CharacterRuleOnlyForCharacters) {
    dxBody* walker = scene.sphere(0.5f, 0, 1, 0);
    dxGeom* floor = scene.ground();
    GeomSetMaterial(geomOf(walker), eGeomMaterialCharacter);
    std::unique_ptr<CTestWalker> actorOwner(new CTestWalker); // actors live in engine memory
    CTestWalker& actor = *actorOwner;
    actor.cog = CVector(0.0f, 0.1f, 0.0f);
    GeomSetActor(geomOf(walker), &actor);
    // The y is the height of the contact point; the walker's origin is at 1 and its offset adds
    // 0.1. Every case submits a depth of 0.05, and only the standing ones lose 0.01 of it.
    struct Case {
        float y;
        CVector request;
        float mu, depth;
    } cases[] = {
        {1.35f, CVector(0, 0, 0), 0.001f, 0.05f},  // 0.35 + 0.1 above the origin: no grip
        {0.5f, CVector(1, 0, 0), 0.05f, 0.05f},    // walking
        {0.5f, CVector(0, 0, 0), 0.82f, 0.04f},    // standing: sinks in a little less
        {0.5f, CVector(0, 3, 0), 0.82f, 0.04f},    // only x and z count as walking
        {0.5f, CVector(0, 0, 0.1f), 0.05f, 0.05f}, // walking along z
    };
    for (const Case& k : cases) {
        actor.request = k.request;
        const Contact& c = process(geomOf(walker), floor, 0, k.y, 0, 1.0f, 0.05f)->contacts()[0].contact;
        // Mode, softErp and softCfm are the same in all cases; only friction and depth depend on
        // height and movement.
        EXPECT_EQ(c.surface.mode, 0x3018u) << k.y;
        EXPECT_EQ(c.surface.softErp, 1.0f);
        EXPECT_EQ(c.surface.softCfm, 0.0f);
        EXPECT_FLOAT_EQ(c.surface.mu, k.mu) << k.y;
        EXPECT_FLOAT_EQ(c.geom.depth, k.depth) << k.y;
    }
    std::unique_ptr<CTestCrate> crateOwner(new CTestCrate); // actors live in engine memory
    CTestCrate& crate = *crateOwner;
    // A crate with the character material falls back to the default surface, and its depth stays
    // at the 0.05 that was passed in.
    GeomSetActor(geomOf(walker), &crate);
    const Contact& other = process(geomOf(walker), floor, 0, 0.5f, 0, 1.0f, 0.05f)->contacts()[0].contact;
    EXPECT_EQ(other.surface.mode, 0x3014u);
    EXPECT_EQ(other.surface.mu, 0.82f);
    EXPECT_EQ(other.geom.depth, 0.05f);
    GeomSetActor(geomOf(walker), nullptr);
    EXPECT_DEATH(process(geomOf(walker), floor, 0, 0.5f, 0), "nearCallback - Bad actor cast to character");
}

TEST_F(ContactProcessTest, HeavyOnLightAsksForMoreIterations) {
    // A mass ratio of 10 sets the flag and 9 does not. The contact must also be steep: a normal y
    // of 0.9 qualifies and 0.7 does not. In the last case the normal points down and the second
    // body is the heavy one, so it rests on the first.
    struct Case {
        float upper, lower, ny;
        bool flagged;
    } cases[] = {{100, 10, 0.9f, true}, {90, 10, 0.9f, false}, {100, 10, 0.7f, false}, {10, 100, -0.9f, true}};
    for (const Case& k : cases) {
        dxBody* a = scene.sphere(0.5f, 0, 5, 0, k.upper);
        dxBody* b = scene.sphere(0.5f, 0, 0, 0, k.lower);
        process(geomOf(a), geomOf(b), 0, 0.5f, 0, k.ny);
        EXPECT_EQ((a->flags & kBodyExtraIterations) != 0, k.flagged) << k.upper << "/" << k.lower;
        // Both bodies of the pair get the flag, not only the light one.
        EXPECT_EQ((b->flags & kBodyExtraIterations) != 0, k.flagged);
        // Fresh bodies for each case, so that a flag set earlier can't carry over.
        BodyDestroy(a);
        BodyDestroy(b);
    }
}

TEST_F(ContactProcessTest, JoinedBodiesNeverTouchAndWakeNothing) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    BodyDisable(b);
    dxJoint* j = createJoint(w, nullptr, &__contact_vtable);
    JointAttach(j, a, b);
    gPhysics->mNumActivate = 0;
    // A joint between the two bodies suppresses the contact completely: no group, no link and no
    // entry in the wake queue.
    EXPECT_EQ(process(geomOf(a), geomOf(b), 0, 0.5f, 0), nullptr);
    EXPECT_EQ(a->currentContacts, nullptr);
    EXPECT_EQ(gPhysics->mNumActivate, 0);
    EXPECT_FALSE(BodyIsEnabled(b));
    // The joint was created without a group, so it is destroyed by hand.
    JointDestroy(j);
}

TEST_F(ContactProcessTest, StruckSleeperIsQueuedInTheMainWorldAndWokenAtOnceInTheDebrisWorld) {
    dxBody* mover = scene.sphere(0.5f, 0, 0.9f, 0);
    dxBody* sleeper = scene.sphere(0.5f, 0, 0, 0);
    BodyDisable(sleeper);
    gPhysics->mNumActivate = 0;
    process(geomOf(mover), geomOf(sleeper), 0, 0.5f, 0);
    process(geomOf(mover), geomOf(sleeper), 0, 0.5f, 0); // an immediate repeat is not queued twice
    // In the main world being hit only queues the sleeper; it wakes when enableCollidedBodies
    // runs.
    EXPECT_FALSE(BodyIsEnabled(sleeper));
    ASSERT_EQ(gPhysics->mNumActivate, 1);
    // The queue stores the geom that was struck, not its body.
    EXPECT_EQ(gPhysics->mActivate[0], geomOf(sleeper));
    // A low value, so that the refill to 1 on waking can be seen.
    sleeper->autoDisableTimer = 0.2f;
    enableCollidedBodies(&main);
    EXPECT_TRUE(BodyIsEnabled(sleeper));
    EXPECT_EQ(sleeper->autoDisableTimer, 1.0f);
    enableCollidedBodies(&main); // already awake: the entry is consumed
    EXPECT_EQ(gPhysics->mActivate[0], nullptr);

    dxBody* chunk = BodyCreate(gPhysics->mChunkWorld);
    dxBody* chunkMover = BodyCreate(gPhysics->mChunkWorld);
    // Enabled explicitly so that the striking body is awake when the contact is processed.
    BodyEnable(chunkMover);
    dxGeom* cg = CreateSphere(gPhysics->mChunkSpace, 0.5f);
    dxGeom* mg = CreateSphere(gPhysics->mChunkSpace, 0.5f);
    GeomSetBody(cg, chunk);
    GeomSetBody(mg, chunkMover);
    // The context names the debris world, and that is what selects waking at once instead of
    // queueing.
    SPhysicsContext debris{gPhysics->mChunkWorld, gPhysics->mChunkSpace, gPhysics->mChunkContactGroup};
    gPhysics->mNumActivate = 0;
    process(mg, cg, 0, 0.5f, 0, 1.0f, 0.01f, &debris);
    EXPECT_TRUE(BodyIsEnabled(chunk));
    EXPECT_EQ(gPhysics->mNumActivate, 0);
}

TEST_F(ContactProcessTest, GroupLayoutAndAttachment) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxGeom* floor = scene.ground();
    const int before = w->stepContactCount;
    Contact c[3] = {};
    initContactRecords(c, 3);
    // The floor is passed as the first geom and normals point towards the first, so these point
    // down.
    for (Contact& k : c) {
        k.geom.normal[1] = -1.0f; // from the floor (second) toward... the floor is first below
    }
    // The floor first: its side has no body, so the joints carry (a, none) reversed.
    ASSERT_EQ(gPhysics->processContacts(&main, floor, geomOf(a), c, 3), 3);
    // The counter grows by the number of contacts, not by one per group.
    EXPECT_EQ(w->stepContactCount, before + 3);
    const dxJointContactGroup* g = a->currentContacts->group;
    // The group follows its link directly in memory, with exactly one link between the two
    // addresses. Code that walks this memory relies on that spacing.
    EXPECT_EQ(reinterpret_cast<const char*>(g) - reinterpret_cast<const char*>(a->currentContacts),
              std::ptrdiff_t(sizeof(dxContactGroupLink)));
    // The group keeps the geoms in the order they were passed, while the joints below swap their
    // sides.
    EXPECT_EQ(g->geom1, floor);
    EXPECT_EQ(g->geom2, geomOf(a));
    EXPECT_EQ(g->count, 3);
    for (int i = 0; i < 3; ++i) {
        const dxJointContact& j = g->contacts()[i];
        // Node 0 must hold a body. The floor has none, so the sphere's body moves there and
        // kJointReversed records the swap.
        EXPECT_EQ(j.node[0].body, a);
        EXPECT_EQ(j.node[1].body, nullptr);
        EXPECT_EQ(j.flags, kJointInGroup | kJointReversed);
        EXPECT_EQ(j.vtable, &__contact_vtable);
        EXPECT_EQ(j.world, w);
    }
    EXPECT_EQ(a->firstJoint, nullptr); // contact joints stay out of joint lists
}

TEST_F(ContactProcessTest, WarmStartFromContactsThatStayedPut) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    // Forces carry over when the contact point has moved by up to 0.19, but not by 0.25.
    struct Case {
        float moved;
        bool inherits;
    } cases[] = {{0.1f, true}, {0.19f, true}, {0.25f, false}};
    for (const Case& k : cases) {
        // Clears both lists so that a group from the previous case can't supply the forces.
        a->currentContacts = a->previousContacts = nullptr;
        dxJointContactGroup* old = process(geomOf(a), geomOf(b), 0, 0.5f, 0);
        for (int i = 0; i < 6; ++i) {
            // Distinct values from 1 to 6, so that slot 2 must read exactly 3 if the forces are
            // copied in place.
            old->contacts()[0].rowForces[i] = float(i + 1);
        }
        // Does by hand what separates two steps: the current contacts become the previous ones and
        // the new list starts empty.
        a->previousContacts = a->currentContacts;
        a->currentContacts = nullptr;
        dxJointContactGroup* now = process(geomOf(a), geomOf(b), k.moved, 0.5f, 0);
        EXPECT_EQ(now->contacts()[0].rowForces[2], k.inherits ? 3.0f : 0.0f) << k.moved;
        // point1 is the contact relative to the first body: x is the shift and y is 0.5 - 0.9 =
        // -0.4.
        EXPECT_FLOAT_EQ(now->contacts()[0].contact.point1[0], k.moved);
        EXPECT_FLOAT_EQ(now->contacts()[0].contact.point1[1], 0.5f - 0.9f);
    }
    // Another pair's old group gives nothing.
    dxBody* c = scene.sphere(0.5f, 3, 0, 0);
    a->currentContacts = a->previousContacts = nullptr;
    dxJointContactGroup* old = process(geomOf(a), geomOf(c), 0, 0.5f, 0);
    // The old contact is at the same point but belongs to the pair a and c, so position alone is
    // not enough for a match.
    old->contacts()[0].rowForces[0] = 5.0f;
    a->previousContacts = a->currentContacts;
    a->currentContacts = nullptr;
    EXPECT_EQ(process(geomOf(a), geomOf(b), 0, 0.5f, 0)->contacts()[0].rowForces[0], 0.0f);
}

TEST_F(ContactProcessTest, TunnellingBodyGetsAHardContactWithTheLevel) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxGeom* level = scene.ground();
    level->mClass = eGeomSet; // stands in for the level's triangle set
    // The table gives this pair of materials a softCfm of 0.00001. With tunnelState set and a
    // level of class eGeomSet it drops to 0, while the mode stays 0x3014.
    a->tunnelState = 1;
    const SurfaceParameters s = process(geomOf(a), level, 0, 0.4f, 0)->contacts()[0].contact.surface;
    // Put back before the scene is torn down, because the object is still a plane.
    level->mClass = eGeomPlane;
    EXPECT_EQ(s.mode, 0x3014u);
    EXPECT_EQ(s.softCfm, 0.0f);
}
