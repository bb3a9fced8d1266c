// Vehicles: the base's pose copying, falling out of the world, queries, bumps and warps (local
// and remote); the car's set-up from its model, steering, drive and a drive on a box; the
// physics ball's sphere, stick, jump and burst.
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/water.h"
#include "engine/objects/physobj/barrier.h"
#include "engine/objects/physobj/boat.h"
#include "engine/objects/physobj/car.h"
#include "engine/objects/physobj/phys_ball_actor.h"
#include "engine/objects/physobj/prop.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"
#include "tests/support/water_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A character for the bump tests.
class CTestWalker : public CCharacter {
  public:
    // The bump test needs a class whose registry entry derives from CCharacter's, because the
    // vehicle pushes for characters and merely wakes for other actors.
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
};
CEntityClassType CTestWalker::registryEntry("CTestWalker", nullptr, nullptr, 1, &CCharacter::registryEntry,
                                            int(sizeof(CTestWalker)));

// Wheel tags at (±2.8, 0, 5.9) in front and (±2.8, 0, -5.15) behind.
const float kWheelTagX = 2.8f;
// Front and rear distances differ on purpose of the checks: an offset taken from the wrong axle
// shows as 5.9 against 5.15, not just as a wrong sign.
const float kWheelTagFront = 5.9f;
const float kWheelTagRear = -5.15f;

// A 4 x 2 x 3 ft model standing on its origin: one collision box and a 1 ft quad about the
// origin, which takes the model's box down to -0.5.
const float kBallBoxCentreY = 0.75f;
// The collision box covers y 0 to 2 and the quad reaches down to -0.5, so the middle is (2 - 0.5)
// / 2 = 0.75, which is kBallBoxCentreY. The widest side is 4 ft, and the ball tests expect half of
// it, 2, as the radius.
SModelDesc ballModel() {
    const float centre[3] = {0.0f, 1.0f, 0.0f};
    const float size[3] = {4.0f, 2.0f, 3.0f};
    return collisionPartsModel({{"shell", boxCollisionMesh(centre, size)}});
}

// A car: a body quad, a "Wheel" part 1 ft wide and 2 ft across, `collisionParts` chassis boxes
// one behind the other along a 14 ft long, 5.6 ft wide chassis (and one part of another name),
// and the first `tags` wheel tags (LF, RF, LR, RR in that order).
SModelDesc carModel(int collisionParts, int tags = 4, bool withWheel = true) {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "", 0, 0}};
    desc.parts = {quadPart("Chassis", 0, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f)};
    // Leaving the wheel out gives the models for the two set-up failures, one for the chassis and
    // one for the tyres.
    if (withWheel) {
        SModelPartDesc wheel = quadPart("Wheel", 0, -0.5f, -1.0f, 0.5f, 1.0f, 0.0f);
        // The quad is flat in z, so the box is set by hand to give the wheel its depth. The car
        // tests read its size back: half of the 2 ft height is the radius 1, and a quarter of the
        // 1 ft width is the 0.25 shift of the wheels.
        const float box[6] = {-0.5f, -1.0f, -1.0f, 0.5f, 1.0f, 1.0f};
        std::copy(box, box + 6, wheel.mesh.box);
        desc.parts.push_back(wheel);
    }
    for (int i = 0; i < collisionParts; ++i) {
        // The centres run evenly from z = -3 to 3: two parts sit at -3 and 3, seven at -3, -2 and
        // so on up to 3. The divisor falls back to 1 for a single part, which would otherwise
        // divide by zero and here lands at -3.
        const float centre[3] = {0.0f, 1.5f,
                                 -3.0f + 6.0f * float(i) / float(collisionParts > 1 ? collisionParts - 1 : 1)};
        const float size[3] = {4.0f, 1.0f, 6.0f / float(collisionParts)};
        desc.collisionMeshes.push_back(
            {"Chassis_Intact.Collision" + std::to_string(i + 1), boxCollisionMesh(centre, size)});
    }
    // This mesh lacks the "Chassis_Intact.Collision" prefix that the other boxes share.
    const float bumper[3] = {0.0f, 1.0f, 7.5f};
    const float bumperSize[3] = {5.6f, 0.5f, 1.0f};
    desc.collisionMeshes.push_back({"Bumper_BOX", boxCollisionMesh(bumper, bumperSize)});
    const char* const names[4] = {"Chassis_Wheel_LF", "Chassis_Wheel_RF", "Chassis_Wheel_LR", "Chassis_Wheel_RR"};
    const float at[4][3] = {{-kWheelTagX, 0.0f, kWheelTagFront},
                            {kWheelTagX, 0.0f, kWheelTagFront},
                            {-kWheelTagX, 0.0f, kWheelTagRear},
                            {kWheelTagX, 0.0f, kWheelTagRear}};
    // A frame holds one transform for each part, then one for each collision mesh, then one for
    // each tag. The first two groups keep the default transform, and the loop below must append
    // tag names and transforms in step or the wheels would land on the wrong tags.
    std::vector<SNodeTransform> frame(desc.parts.size() + desc.collisionMeshes.size());
    for (int t = 0; t < tags; ++t) {
        desc.tags.push_back(names[t]);
        SNodeTransform x;
        std::copy(at[t], at[t] + 3, x.translation);
        frame.push_back(x);
    }
    desc.frames = {frame};
    return desc;
}

// A boat: its "body" part spans (-2, 0, -4)-(2, 2, 4) and one box collision part fills it.
SModelDesc boatModel() {
    SModelDesc desc;
    desc.materials = {SMaterialDesc{"", "", 0, 0}};
    SModelPartDesc hull = quadPart("body", 0, -2.0f, 0.0f, 2.0f, 2.0f, 0.0f);
    // As with the wheel, the flat quad gets its real extent by hand. The six buoyancy points
    // expected by the boat test, at x ±2 and z -4, 0 and 4, follow this box.
    const float box[6] = {-2.0f, 0.0f, -4.0f, 2.0f, 2.0f, 4.0f};
    std::copy(box, box + 6, hull.mesh.box);
    desc.parts = {hull};
    const float centre[3] = {0.0f, 1.0f, 0.0f};
    const float size[3] = {4.0f, 2.0f, 8.0f};
    desc.collisionMeshes = {{"hull_BOX", boxCollisionMesh(centre, size)}};
    return desc;
}

// Maps the driving controls of player 0 onto port 0: axes 0 (turn), 1 (sideways), 2 (forward),
// buttons 0 (jump) and 1 (burst); the player's and the port's state come back afterwards.
class CDrivingControls {
  public:
    static constexpr int kTurn = 19, kSideways = 20, kForward = 21, kJump = 6, kBurst = 8;
    // The initialisers take copies of the port number and of the whole controller before the body
    // changes either.
    CDrivingControls() : mControls(gGame->getControlInstance(0)), mSavedPort(mControls->mPort), mSaved(gController[0]) {
        // The old mappings must be copied out before the array is resized and overwritten.
        mSavedMappings.assign(mControls->mMappings.mData, mControls->mMappings.mData + mControls->mMappings.mCount);
        mControls->mMappings.n(CGame::kLogicalControlCount);
        // Every control is unmapped first, so nothing but the five controls set below can reach
        // the vehicle.
        for (int i = 0; i < CGame::kLogicalControlCount; ++i) {
            mControls->mMappings[i] = SControlMapping{-1, eControlUnmapped, -1};
        }
        const struct {
            int control, index, type;
        } maps[] = {{kTurn, 0, eControlAxis},
                    {kSideways, 1, eControlAxis},
                    {kForward, 2, eControlAxis},
                    {kJump, 0, eControlButton},
                    {kBurst, 1, eControlButton}};
        for (const auto& m : maps) {
            mControls->mMappings[m.control] = SControlMapping{m.index, m.type, -1};
        }
        mControls->mPort = 0;
        // Clears axes and buttons left by an earlier test, since a button already down would spoil
        // the checks on a first press.
        gController[0].resetState();
    }
    // Puts the length back before the entries, so that each saved index exists when it is written;
    // the port and the controller follow. As a local object this also runs when a fatal assertion
    // leaves the test early.
    ~CDrivingControls() {
        mControls->mMappings.n(int(mSavedMappings.size()));
        for (size_t i = 0; i < mSavedMappings.size(); ++i) {
            mControls->mMappings[int(i)] = mSavedMappings[i];
        }
        mControls->mPort = mSavedPort;
        gController[0] = mSaved;
    }
    // The index is the port's own axis, not the logical control: 0 turns, 1 goes sideways and 2
    // goes forward through the mappings above. The value stays until it is set again.
    static void axis(int index, float value) { gController[0].mAxis[index] = value; }
    static void button(int index, bool down) { gController[0].mButton[index] = down ? 1 : 0; }

  private:
    // Must stay the first member: mSavedPort is initialised through it, and members are
    // initialised in the order of their declaration.
    SControlInstance* mControls;
    int mSavedPort;
    SController mSaved;
    std::vector<SControlMapping> mSavedMappings;
};

// Fixture for all vehicle tests: it puts the models on a test disc, registers the character
// classes, swaps in its own main view and owns one vehicle of each kind. The place helpers run the
// real set-up, so a test starts from a vehicle with its physics bodies built.
class VehicleTest : public PhysicalActorTest {
  protected:
    // The base set-up comes first because it provides the disc. Files are added as .smb and then
    // mounted, while the actors ask for the same models by .smf names.
    void SetUp() override {
        PhysicalActorTest::SetUp();
        disc->add("models/ball.smb", writeModelFile(ballModel()));
        disc->add("models/car.smb", writeModelFile(carModel(2)));
        disc->add("models/car7.smb", writeModelFile(carModel(7)));
        disc->add("models/car3tags.smb", writeModelFile(carModel(2, 3)));
        disc->add("models/nowheel.smb", writeModelFile(carModel(2, 4, false)));
        // The car takes its tyre model from this path, whatever its own model is, so every car
        // test needs the file. One test replaces it with a model that has no wheel.
        disc->add("models/vehicles/LTD_Red/LTD_Red.smb", writeModelFile(carModel(2)));
        disc->add("models/boat.smb", writeModelFile(boatModel()));
        disc->mount();
        // Base classes are registered before the classes derived from them: CCharacterBase, then
        // CCharacter, then the walker.
        CCharacterBase::initClass(&gActorClassRegistry);
        CCharacter::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestWalker::registryEntry);
        savedMainView = gMainView;
        // The ball steers relative to the main view, so the tests need one whose direction they
        // can set.
        gMainView = &view;
        view.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f); // looking along +z
    }
    // The actors must go while the physics world still stands. Left to the fixture's destructor,
    // they would be deleted only after the base TearDown.
    void TearDown() override {
        ball.reset();
        car.reset();
        boat.reset();
        gMainView = savedMainView;
        PhysicalActorTest::TearDown();
    }
    // Model name and position are given before the set-up, which builds the body from them. The
    // fixture keeps ownership: the returned pointer ends with TearDown, a ball.reset() or the next
    // placeBall. A failed set-up marks the test as failed but still returns the ball.
    CPhysBallActor* placeBall(const CVector& at) {
        ball.reset(static_cast<CPhysBallActor*>(CPhysBallActor::CreateFunc()));
        ball->modelInstance.setModelName("ball.smf");
        ball->setPos(&at, &kMatrixIdentity);
        String error;
        CStrList warnings;
        EXPECT_TRUE(ball->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return ball.get();
    }
    // Works as placeBall does. The boat needs no water to be set up, so a test can call water()
    // before or after this.
    CBoat* placeBoat(const CVector& at) {
        boat.reset(static_cast<CBoat*>(CBoat::CreateFunc()));
        boat->modelInstance.setModelName("boat.smf");
        boat->setPos(&at, &kMatrixIdentity);
        String error;
        CStrList warnings;
        EXPECT_TRUE(boat->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return boat.get();
    }
    // The level's water as a still sea at that height until the test ends.
    void water(float height) {
        // The old sea is destroyed before the new one is built. With the assignment alone the new
        // sea would be constructed first, and the old one's destructor would run after it.
        sea.reset();
        sea = std::make_unique<CFlatSea>(height);
    }
    // Hands the result and the error text back instead of checking them, because some tests want
    // the set-up to fail. The car stays in the fixture even then.
    bool placeCar(const char* model, const CVector& at, String& error) {
        car.reset(static_cast<CCar*>(CCar::CreateFunc()));
        car->modelInstance.setModelName(model);
        car->setPos(&at, &kMatrixIdentity);
        CStrList warnings;
        return car->setupGracefully(error, warnings);
    }
    // Reads three floats, so it serves the body's arrays whether or not they carry a fourth
    // padding element.
    static CVector vec(const float* v) { return CVector(v[0], v[1], v[2]); }
    // Forces add up in these fields until a physics step uses them. Tests that call process()
    // without a step clear them first, so that they read the force of that one call. Impulses
    // collect in facc, which this leaves alone.
    static void clearExternal(dxBody* b) {
        std::memset(b->extForce, 0, sizeof(b->extForce));
        std::memset(b->extTorque, 0, sizeof(b->extTorque));
    }

    CGameView view;
    CGameView* savedMainView = nullptr;
    std::unique_ptr<CPhysBallActor> ball;
    std::unique_ptr<CCar> car;
    std::unique_ptr<CBoat> boat;
    std::unique_ptr<CFlatSea> sea;
};

// A tolerance of 0 asks for equal values, with 0 and -0 counting as equal. A NaN fails at any
// tolerance.
void expectNear(const CVector& a, const CVector& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// ---- The vehicle base ----------------------------------------------------------------------

TEST_F(VehicleTest, TheActorFollowsTheBodyAndStopsBelowTheWorld) {
    // The limit applies to the actor's own height, not the body's. With the body at -999.25 the
    // actor is at exactly -1000 and still runs; 0.01 lower, body and geom are both switched off.
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    expectNear(b->cogOffset, CVector(0.0f, kBallBoxCentreY, 0.0f), 1e-5f, "cog");
    const struct {
        float bodyY;
        bool enabled;
    } cases[] = {{5.0f, true}, {-1000.0f + kBallBoxCentreY, true}, {-1000.0f + kBallBoxCentreY - 0.01f, false}};
    for (const auto& c : cases) {
        // Starts each case from an enabled body and geom, so a disabled state can only come from
        // the simUpdate() below.
        b->wake();
        BodySetPosition(b->body, 3.0f, c.bodyY, 0.0f);
        b->simUpdate();
        // The actor's position is the body's less the centre offset: a body at height 5 puts the
        // actor at 4.25.
        EXPECT_EQ(b->pos, CVector(3.0f, c.bodyY - kBallBoxCentreY, 0.0f));
        EXPECT_EQ(BodyIsEnabled(b->body) != 0, c.enabled) << c.bodyY;
        EXPECT_EQ(GeomIsEnabled(b->geomContainer.getSingleGeom()) != 0, c.enabled) << c.bodyY;
    }
}

TEST_F(VehicleTest, QueriesByPurposeHitAndOnlyPurposeZeroWakesTheBody) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    const struct {
        int purpose;
        bool hit, wakes;
    } cases[] = {{0, true, true}, {1, false, false}, {4, false, false}, {2, true, false}, {7, true, false}};
    for (const auto& c : cases) {
        // Body and geom are both off before each query, so the hits show that a sleeping vehicle
        // can still be found.
        BodyDisable(b->body);
        b->geomContainer.disable();
        CCollisionInfo query;
        // The query sphere lies wholly inside the ball, whose centre is at 0.75 with radius 2, so
        // a miss can only be due to the purpose.
        query.setupSphere(CVector(0.0f, 1.0f, 0.0f), 0.5f);
        query.purpose = c.purpose;
        // A value other than the expected 0, so that the check after a hit proves the query's
        // context was written.
        query.context.groundType = 9;
        EXPECT_EQ(b->collideWithMe(query), c.hit) << c.purpose;
        EXPECT_EQ(BodyIsEnabled(b->body) != 0, c.wakes) << c.purpose;
        if (c.hit) {
            EXPECT_EQ(query.context.groundType, 0);
        }
    }
    EXPECT_TRUE(b->isAIObstacle(nullptr));
}

// The push is k times the bumper's velocity along the normal less the vehicle's own velocity. Here
// (-3, 2, 0) keeps (-3, 0, 0), and taking away (0, 0, 1) gives (-3, 0, -1) times k.
TEST_F(VehicleTest, ACharacterBumpPushesAlongTheNormalAndOthersOnlyWake) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    std::unique_ptr<CTestWalker> walker(new CTestWalker);
    // This ball is never set up and has no body; it only stands for a bumper that is not a
    // character.
    std::unique_ptr<CPhysBallActor> other(static_cast<CPhysBallActor*>(CPhysBallActor::CreateFunc()));
    const float k = 0.1f * BodyGetMassValue(b->body) * gPhysics->getImpulseScalar();
    for (CActor* bumper : {static_cast<CActor*>(walker.get()), static_cast<CActor*>(other.get())}) {
        // The first pass leaves the body awake and pushed, so sleep, velocity and gathered impulse
        // are all reset for the second bumper.
        BodyDisable(b->body);
        BodySetLinearVel(b->body, 0.0f, 0.0f, 1.0f);
        std::memset(b->body->facc, 0, sizeof(b->body->facc));
        SCollisionNotify n;
        n.result.normal = CVector(1.0f, 0.0f, 0.0f);
        n.otherVelocity = CVector(-3.0f, 2.0f, 0.0f); // only the part along the normal pushes
        n.other.actor = bumper;
        b->collisionNotify(n);
        EXPECT_TRUE(BodyIsEnabled(b->body));
        if (bumper == walker.get()) {
            expectNear(vec(b->body->facc), CVector(-3.0f * k, 0.0f, -1.0f * k), 1e-3f, "pushed");
        } else {
            expectNear(vec(b->body->facc), CVector(0.0f, 0.0f, 0.0f), 0.0f, "only woken");
        }
    }
}

// A local warp takes any pose it is given, while the remote call checks its twelve floats first
// and changes nothing when they do not form a finite position and a proper rotation.
TEST_F(VehicleTest, WarpsMoveTheBodyAndRemoteWarpsMustBeSound) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    BodySetLinearVel(b->body, 1.0f, 2.0f, 3.0f);
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f));
    turned.m1 = turned.m3 = 0.0f; // keep it exact: y up
    const CVector target(10.0f, 5.0f, -2.0f);
    b->warpTo(target, turned);
    EXPECT_EQ(b->pos, target);
    // The warp places the actor and moves the body to match, turning the centre offset with it.
    // The offset lies along y, which this turn leaves alone, so the body ends at (10, 5.75, -2).
    expectNear(vec(BodyGetPosition(b->body)), target + turned.xformB2I(b->cogOffset), 1e-5f, "warped body");
    expectNear(vec(BodyGetLinearVel(b->body)), CVector(1.0f, 2.0f, 3.0f), 0.0f, "velocity kept");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // Three floats of position followed by the nine of the matrix, row by row. Each refused
        // case breaks one thing: a number that is not finite, a row of length 2, a determinant of
        // -1, or a matrix of zeros.
        float block[12];
        bool applied;
    } cases[] = {
        {{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},    {{nan, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {{1, inf, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false}, {{1, 2, 3, 1, 0, 0, 0, nan, 0, 0, 0, 1}, false},
        {{1, 2, 3, 2, 0, 0, 0, 1, 0, 0, 0, 1}, false},  // stretched
        {{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, -1}, false}, // mirrored
        {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // Returns to a known pose before each case, so a refused warp must show exactly this pose
        // and not the one from the case before.
        b->warpTo(target, turned);
        b->warpToCall.unpack_exec_local(const_cast<float*>(c.block));
        if (c.applied) {
            EXPECT_EQ(b->pos, CVector(1.0f, 2.0f, 3.0f));
            EXPECT_TRUE(b->bodyMatrix == kMatrixIdentity);
            expectNear(vec(BodyGetPosition(b->body)), CVector(1.0f, 2.0f + kBallBoxCentreY, 3.0f), 1e-5f,
                       "remote warp");
        } else {
            EXPECT_EQ(b->pos, target) << c.block[0] << " " << c.block[3];
            expectNear(vec(BodyGetPosition(b->body)), target + turned.xformB2I(b->cogOffset), 1e-5f, "refused");
        }
    }
}

// A created car has no bodies until it is set up. Speed, warp and destruction must all cope with
// that.
TEST_F(VehicleTest, AVehicleWithoutABodyWorksOnTheActorAlone) {
    std::unique_ptr<CCar> idle(static_cast<CCar*>(CCar::CreateFunc()));
    EXPECT_EQ(idle->getSpeed(), 0.0f);
    const CVector at(1.0f, 2.0f, 3.0f);
    idle->warpTo(at, kMatrixIdentity);
    EXPECT_EQ(idle->pos, at);
    EXPECT_EQ(idle->getLocalPlayerIndex(), -1);
    // A vehicle that goes leaves the hero list.
    const int heroCount = gHeroCount;
    // The hero list is global, so slot 0 and the count are kept and put back at the end. The
    // checks in between are not fatal, so the restoring lines are always reached.
    CActor* hero0 = gHeroList[0];
    gHeroList[0] = idle.get();
    gHeroCount = 1;
    // The destructor has to take the car out of the list; otherwise slot 0 would point at a
    // deleted actor.
    idle.reset();
    EXPECT_EQ(gHeroCount, 0);
    EXPECT_EQ(gHeroList[0], nullptr);
    gHeroList[0] = hero0;
    gHeroCount = heroCount;
}

// ---- The car ---------------------------------------------------------------------------------

TEST_F(VehicleTest, ACarIsBuiltFromItsModel) {
    String error;
    ASSERT_TRUE(placeCar("car7.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    EXPECT_EQ(car->geomContainer.getGeomCount(), 5); // the first five matching parts only
    EXPECT_NEAR(BodyGetMassValue(car->body), CPhysics::convertLbsToMass(2000.0f), 1e-6f);
    EXPECT_EQ(car->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), kActorFlag_Draws | kActorFlag_Collidable);
    // Offsets from the tags, moved out by a quarter of the wheel's width.
    const CVector expected[4] = {CVector(-3.05f, 0.0f, 5.9f), CVector(3.05f, 0.0f, 5.9f), CVector(-3.05f, 0.0f, -5.15f),
                                 CVector(3.05f, 0.0f, -5.15f)};
    // For the left front wheel, the tag's x of -2.8 moves out by 0.25 to -3.05, while y and z stay
    // as in the tag. The tyre's body then sits at that offset from the car, which is unrotated at
    // height 10.
    for (int i = 0; i < CCar::kTireCount; ++i) {
        const SCarTire& t = car->tires[i];
        expectNear(t.offset, expected[i], 1e-5f, "offset");
        EXPECT_NEAR(t.radius, 1.0f, 1e-6f);
        ASSERT_NE(t.joint, nullptr);
        // Contacts find the car through the tyre's geom, so the actor pointer must be set on the
        // wheels as well as on the chassis.
        EXPECT_EQ(GeomGetActor(t.geom), car.get());
        EXPECT_EQ(GeomGetMaterial(t.geom), eGeomMaterialTyre);
        expectNear(vec(BodyGetPosition(t.body)), CVector(0.0f, 10.0f, 0.0f) + expected[i], 1e-5f, "tire body");
        EXPECT_TRUE(BodyIsEnabled(t.body));
    }
    // Wheel parts are hidden on the chassis: the car draws its wheels itself.
    EXPECT_FALSE(car->modelInstance.getPartStatus(car->modelInstance.findPartByName("Wheel")));
    EXPECT_TRUE(car->modelInstance.getPartStatus(car->modelInstance.findPartByName("Chassis")));

    // A second set-up keeps the bodies.
    dxBody* chassis = car->body;
    CStrList warnings;
    // Unlike the ball, which builds a new body when it is set up again, the car keeps the one it
    // has.
    ASSERT_TRUE(car->setupGracefully(error, warnings));
    EXPECT_EQ(car->body, chassis);
}

// The model has the first three tags only, so the right rear wheel falls back. The default offset
// is used as it is, without the quarter-width shift that the tagged wheels get.
TEST_F(VehicleTest, AMissingWheelTagKeepsTheDefaultOffset) {
    String error;
    ASSERT_TRUE(placeCar("car3tags.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    expectNear(car->tires[CCar::eTireLeftRear].offset, CVector(-3.05f, 0.0f, -5.15f), 1e-5f, "tagged");
    expectNear(car->tires[CCar::eTireRightRear].offset, CVector(2.8f, -0.25f, -5.15f), 0.0f, "default");
}

TEST_F(VehicleTest, ATyreModelWithoutAWheelFailsTheSetUp) {
    // Replaces the tyre model on the disc and mounts again. The chassis model car.smf still has
    // its wheel, so the failure comes from the tyre model alone, and it is reported through the
    // error text rather than ending the program.
    disc->add("models/vehicles/LTD_Red/LTD_Red.smb", writeModelFile(carModel(2, 4, false)));
    disc->mount();
    String error;
    EXPECT_FALSE(placeCar("car.smf", CVector(0.0f, 10.0f, 0.0f), error));
    EXPECT_NE(std::string(error).find("doesn't have a part 'Wheel'"), std::string::npos)
        << static_cast<const char*>(error);
}

using VehicleDeathTest = VehicleTest;

// GoogleTest runs suites whose name ends in DeathTest before the others. The alias gives this test
// that name while it shares the fixture.
TEST_F(VehicleDeathTest, AChassisModelWithoutAWheelIsFatal) {
    // The disc's reader thread runs: only a fresh child process is safe.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the set-up does not end the process, the block exits with 0, which does not match the
    // wanted code 1, so the test fails instead of passing unnoticed.
    EXPECT_EXIT(
        {
            String error;
            placeCar("nowheel.smf", CVector(0.0f, 10.0f, 0.0f), error);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "model nowheel.smf doesn't have a part 'Wheel'");
}

TEST_F(VehicleTest, SteeringSetsTheFrontStopsWithTheOuterWheelFurther) {
    String error;
    ASSERT_TRUE(placeCar("car.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    const struct {
        float steer, left, right;
    } cases[] = {
        {1.0f, -0.5235988f, -0.6544985f},
        {-1.0f, 0.6544985f, 0.5235988f},
        {0.01f, -0.0052360f, -0.0052360f},
        {-0.01f, 0.0052360f, 0.0052360f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        car->setSteer(c.steer);
        // The joints are read after process(), with the steer set just before it.
        car->process(1.0f / 30.0f);
        const auto* left = reinterpret_cast<const dxJointHinge2*>(car->tires[CCar::eTireLeftFront].joint);
        const auto* right = reinterpret_cast<const dxJointHinge2*>(car->tires[CCar::eTireRightFront].joint);
        // Equal low and high stops leave the steering axis no play, so the wheel is held at that
        // angle.
        EXPECT_NEAR(left->limot1.lostop, c.left, 1e-6f) << c.steer;
        EXPECT_NEAR(left->limot1.histop, c.left, 1e-6f) << c.steer;
        EXPECT_NEAR(right->limot1.lostop, c.right, 1e-6f) << c.steer;
        EXPECT_NEAR(right->limot1.histop, c.right, 1e-6f) << c.steer;
        const auto* rear = reinterpret_cast<const dxJointHinge2*>(car->tires[CCar::eTireLeftRear].joint);
        // The rear wheels keep their stop at 0 whatever the steer.
        EXPECT_EQ(rear->limot1.lostop, 0.0f);
    }
}

// A throttle of 0.05 either way is still dead, and 0.06 drives with the full force of 2. The force
// is also cut when the throttle's sign is against a forward speed of 30, but not at 20.
TEST_F(VehicleTest, TheMotorDrivesOutsideTheDeadZoneAndNotAgainstFastMotion) {
    String error;
    ASSERT_TRUE(placeCar("car.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    const struct {
        float throttle, forwardSpeed, force;
    } cases[] = {
        {0.05f, 0.0f, 0.0f},  {-0.05f, 0.0f, 0.0f}, {0.06f, 0.0f, 2.0f},  {-0.4f, 30.0f, 0.0f},
        {-0.4f, 20.0f, 2.0f}, {0.4f, 30.0f, 2.0f},  {0.4f, -30.0f, 0.0f},
    };
    for (const auto& c : cases) {
        car->setThrottle(c.throttle);
        BodySetLinearVel(car->body, 0.0f, 0.0f, c.forwardSpeed); // the car faces +z
        car->process(1.0f / 30.0f);
        for (const SCarTire& t : car->tires) {
            const auto* j = reinterpret_cast<const dxJointHinge2*>(t.joint);
            // With a force limit of 0 the hinge motor does nothing, so the wheel rolls freely
            // although the wanted speed is still set below.
            EXPECT_EQ(j->limot2.fmax, c.force) << c.throttle << " at " << c.forwardSpeed;
            EXPECT_EQ(j->limot2.vel, -100.0f * c.throttle);
        }
    }
}

TEST_F(VehicleTest, TheDownforceGrowsWithTheSquareOfTheSpeedUpToACap) {
    String error;
    ASSERT_TRUE(placeCar("car.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    // Speed 3 gives 3 x 3 = 9. Speed 10 would give 100 but stops at the cap of 25. The motion is
    // sideways, so the force depends on speed in any direction and not just on driving forward.
    for (const auto& c : {std::pair<float, float>{3.0f, 9.0f}, {10.0f, 25.0f}, {0.0f, 0.0f}}) {
        clearExternal(car->body);
        BodySetLinearVel(car->body, c.first, 0.0f, 0.0f);
        car->process(1.0f / 30.0f);
        EXPECT_NEAR(car->body->extForce[1], -c.second, 1e-4f) << c.first;
    }
}

// The same record is handed in twice. The first call pushes and returns true; the second belongs
// to an attack already taken, so it returns false and must leave the impulse as it was.
TEST_F(VehicleTest, ACarDamageRecordPushesOncePerAttack) {
    String error;
    ASSERT_TRUE(placeCar("car.smf", CVector(0.0f, 10.0f, 0.0f), error)) << static_cast<const char*>(error);
    SDamageInfo hit;
    hit.reset();
    hit.collision.otherVelocity = CVector(1.0f, 0.0f, 0.0f);
    std::memset(car->body->facc, 0, sizeof(car->body->facc));
    EXPECT_TRUE(car->getHurt(hit));
    // The struck velocity is 1 along x, so the impulse is a tenth of the car's mass times the
    // impulse scalar.
    const float expected = CPhysics::convertLbsToMass(2000.0f) * gPhysics->getImpulseScalar() * 0.1f;
    EXPECT_NEAR(car->body->facc[0], expected, 1e-4f);
    EXPECT_FALSE(car->getHurt(hit));
    EXPECT_NEAR(car->body->facc[0], expected, 1e-4f);
}

TEST_F(VehicleTest, ACarDrivenOnABoxStaysUprightOnFourWheels) {
    scene.groundBox(400.0f, 0.0f);
    String error;
    // The wheel centres start at 1.05 with a radius of 1, so the car drops only 0.05 ft and does
    // not bounce.
    ASSERT_TRUE(placeCar("car.smf", CVector(0.0f, 1.05f, 0.0f), error)) << static_cast<const char*>(error);
    car->setThrottle(-0.4f);
    std::string why;
    // Runs three seconds. process() comes before the physics frame in each turn, so that the step
    // uses the motor and steering set for it.
    for (int frame = 0; frame < 90; ++frame) {
        car->process(1.0f / 30.0f);
        ASSERT_TRUE(scene.frame(&why)) << why;
    }
    const CMatrix R = rotationToMatrix(BodyGetRotation(car->body));
    // The y part of the car's up axis is the cosine of its tilt; 0.98 allows about 11 degrees.
    EXPECT_GT(R.getBodyYAxisInInertialSpace().y, 0.98f);
    // Only the distance matters here, so the test does not fix which way a negative throttle
    // drives.
    EXPECT_GT(std::fabs(car->pos.z), 1.0f) << "the car did not drive";
    EXPECT_LT(std::fabs(car->pos.x), 0.5f) << "the car did not drive straight";
    for (const SCarTire& t : car->tires) {
        // Resting on the box: the wheel's centre one radius above it.
        EXPECT_NEAR(BodyGetPosition(t.body)[1], t.radius, 0.15f);
    }
}

// ---- The physics ball ------------------------------------------------------------------------

TEST_F(VehicleTest, TheBallIsASphereAroundItsModelsBox) {
    // The model is 4 ft wide, 2.5 high and 3 long, so the radius is half its widest side. The body
    // stands at the middle of that box, 0.75 above the actor's origin.
    CPhysBallActor* b = placeBall(CVector(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(b->radius, 2.0f);
    dxGeom* g = b->geomContainer.getSingleGeom();
    EXPECT_EQ(GeomGetClass(g), eGeomSphere);
    EXPECT_NEAR(static_cast<const dxSphere*>(g)->mRadius, 2.0f, 0.05f); // and the collision skin
    EXPECT_NEAR(BodyGetMassValue(b->body), 5.0f, 1e-5f);
    expectNear(vec(BodyGetPosition(b->body)), CVector(0.0f, 5.0f + kBallBoxCentreY, 0.0f), 1e-5f,
               "body at the box centre");

    // setMass changes the total, not the inertia; a new set-up builds a new body with it.
    Mass before;
    BodyGetMass(b->body, &before);
    b->setMass(8.0f);
    Mass after;
    BodyGetMass(b->body, &after);
    EXPECT_EQ(after.mass, 8.0f);
    // Byte for byte the same, so setMass must not scale or rebuild the inertia along with the
    // mass.
    EXPECT_EQ(std::memcmp(after.I, before.I, sizeof(after.I)), 0);
    String error;
    CStrList warnings;
    // The new body is made with the mass of 8 set above, not the 5 the ball began with.
    ASSERT_TRUE(b->setupGracefully(error, warnings));
    EXPECT_NEAR(BodyGetMassValue(b->body), 8.0f, 1e-5f);
}

// A stick value of 0.1 is still dead. Beyond that the torque is 500 times the full value, not the
// part past the edge: 0.11 gives 55. Each axis is judged alone, so (0.11, 0.1) turns about z only,
// and a full diagonal gives 500 on both axes.
TEST_F(VehicleTest, StickTorquesStartBeyondTheDeadZoneOnTheirOwnAxis) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 5.0f, 0.0f));
    // The camera looks along +z: forward rolls about -x, sideways about -z.
    const struct {
        float x, z;
        CVector torque;
    } cases[] = {
        {0.1f, 0.1f, CVector(0.0f, 0.0f, 0.0f)},    {-0.1f, -0.1f, CVector(0.0f, 0.0f, 0.0f)},
        {0.0f, 0.11f, CVector(-55.0f, 0.0f, 0.0f)}, {0.11f, 0.0f, CVector(0.0f, 0.0f, -55.0f)},
        {0.11f, 0.1f, CVector(0.0f, 0.0f, -55.0f)}, {-1.0f, 1.0f, CVector(-500.0f, 0.0f, 500.0f)},
    };
    for (const auto& c : cases) {
        clearExternal(b->body);
        // No local player is set, so process() works from these values instead of reading the
        // controls.
        b->inputX = c.x;
        b->inputZ = c.z;
        b->process(1.0f / 30.0f);
        expectNear(vec(b->body->extTorque), c.torque, 1e-3f, "torque");
    }
}

// Jump and burst act on the press, not while held. The jump fires in the first frame, stays quiet
// while held, and needs the release in the fourth before it fires again in the fifth. There the
// burst adds 5000 along the view's +z, and holding it on gives nothing in the sixth.
TEST_F(VehicleTest, AHeldJumpFiresOnceAndJumpAndBurstShareAFrame) {
    CDrivingControls controls;
    CPhysBallActor* b = placeBall(CVector(0.0f, 5.0f, 0.0f));
    // From here on process() reads player 0's controls through the mappings set up above.
    b->setLocalPlayerIndex(0);
    const struct {
        bool jump, burst;
        CVector force;
    } frames[] = {
        {true, false, CVector(0.0f, 1000.0f, 0.0f)},   {true, false, CVector(0.0f, 0.0f, 0.0f)},
        {true, false, CVector(0.0f, 0.0f, 0.0f)},      {false, false, CVector(0.0f, 0.0f, 0.0f)},
        {true, true, CVector(0.0f, 1000.0f, 5000.0f)}, {false, true, CVector(0.0f, 0.0f, 0.0f)},
    };
    int n = 0;
    for (const auto& f : frames) {
        clearExternal(b->body);
        CDrivingControls::button(0, f.jump);
        CDrivingControls::button(1, f.burst);
        b->process(1.0f / 30.0f);
        expectNear(vec(b->body->extForce), f.force, 1e-3f, ("frame " + std::to_string(n++)).c_str());
    }
    // The stick comes from the controls too.
    CDrivingControls::axis(2, 1.0f);
    // The burst button is still down from the last frame, but it is held and adds nothing new.
    // Only the torque is checked here.
    clearExternal(b->body);
    b->process(1.0f / 30.0f);
    expectNear(vec(b->body->extTorque), CVector(-500.0f, 0.0f, 0.0f), 1e-3f, "stick");
    b->setLocalPlayerIndex(-1);
}

// The ball takes its forward direction from the camera's heading over the ground, and a view
// straight down has none. Torques and burst then have no direction and must stay zero, while the
// jump goes up in the world and needs no heading.
TEST_F(VehicleTest, WithTheCameraStraightDownOnlyTheJumpActs) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 5.0f, 0.0f));
    view.mOrient = CEulerAngles(1.5707964f, 0.3f, 0.0f);
    EXPECT_EQ(CPhysBallActor::getCameraHeading(), CVector(0.0f, 0.0f, 0.0f));
    // With no player set, the held flags can be written directly and process() takes them as
    // pressed.
    b->jumpHeld = b->burstHeld = true;
    b->inputX = b->inputZ = 1.0f;
    clearExternal(b->body);
    b->process(1.0f / 30.0f);
    expectNear(vec(b->body->extForce), CVector(0.0f, 1000.0f, 0.0f), 1e-3f, "jump only");
    expectNear(vec(b->body->extTorque), CVector(0.0f, 0.0f, 0.0f), 0.0f, "no torque");
}

} // namespace

namespace {

// ---- The boat --------------------------------------------------------------------------------

TEST_F(VehicleTest, AThirdOfTheBoatIsHullAndTwoThirdsHangInSixBuoyancyPoints) {
    CBoat* b = placeBoat(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(b->body, nullptr);
    // The boat weighs 320 lb by default, and a third of it is 106.67. The body's mass value is in
    // thousandths of that figure, hence the factor of 1000.
    EXPECT_NEAR(BodyGetMassValue(b->body) * 1000.0f, 106.67f, 0.01f);
    expectNear(b->cogOffset, CVector(0.0f, 1.0f, 0.0f), 1e-5f, "cog");
    // Two rows of three along the sides, a foot above the bottom.
    const CVector offsets[CBoat::kContactCount] = {CVector(-2, 1, 4), CVector(2, 1, 4),   CVector(-2, 1, 0),
                                                   CVector(2, 1, 0),  CVector(-2, 1, -4), CVector(2, 1, -4)};
    for (int i = 0; i < CBoat::kContactCount; ++i) {
        const SBoatContact& c = b->contacts[i];
        ASSERT_NE(c.body, nullptr);
        ASSERT_NE(c.joint, nullptr);
        // The other two thirds are shared by six points: 320 x 2/3 / 6 = 35.56.
        EXPECT_NEAR(BodyGetMassValue(c.body) * 1000.0f, 35.56f, 0.01f) << i;
        // The points add inertia but no weight of their own, so in the water they have to carry
        // just the hull's third.
        EXPECT_EQ(c.body->gravityScale, 0.0f);
        expectNear(c.offset, offsets[i], 1e-5f, "offset");
        expectNear(vec(BodyGetPosition(c.body)), offsets[i], 1e-5f, "placed");
    }
}

TEST_F(VehicleTest, BuoyancyIsASpringToALimitThatNeverPullsPlusDrag) {
    CBoat* b = placeBoat(CVector(0.0f, 100.0f, 0.0f));
    const SBoatContact& c = b->contacts[0];
    const float m = BodyGetMassValue(c.body);
    CVector force;
    CVector torque;
    c.applyBuoyancy(CVector(0.0f, -0.5f, 0.0f), force, torque);
    expectNear(force, CVector(0.0f, 0.0f, 0.0f), 0.0f, "no water, no force");
    water(0.0f);
    const struct {
        float y;
        CVector velocity;
        CVector force;
    } cases[] = {
        {0.5f, CVector(0, 0, 0), CVector(0, 0, 0)},                           // dry
        {-0.5f, CVector(0, 0, 0), CVector(0, 32.0f * m, 0)},                  // at rest half a foot under
        {-1.5f, CVector(0, 0, 0), CVector(0, 96.0f * m, 0)},                  // at the limit
        {-2.0f, CVector(0, 0, 0), CVector(0, 96.0f * m, 0)},                  // beyond it no harder
        {-0.5f, CVector(0, 100, 0), CVector(0, 32.0f * m, -0.0f)},            // rising fast: the spring alone
        {-0.5f, CVector(0, -1, 0), CVector(0, 40.0f * m, 0)},                 // sinking: damped harder
        {-0.5f, CVector(3, 0, 4), CVector(-0.15f * m, 32.0f * m, -0.2f * m)}, // drag ~ |v| v
    };
    for (const auto& k : cases) {
        BodySetLinearVel(c.body, k.velocity.x, k.velocity.y, k.velocity.z);
        BodySetAngularVel(c.body, 0.0f, 8.0f, 0.0f);
        // Force and torque are set on each call and not added to, which is why the same two
        // variables can serve all the cases.
        c.applyBuoyancy(CVector(0.0f, k.y, 0.0f), force, torque);
        expectNear(force, k.force, 1e-5f, "force");
        // Height 0.5 is above the surface at 0, where even the spin gets no drag. Under water a
        // spin of 8 gives a torque of -m.
        const bool wet = k.y < 0.0f;
        expectNear(torque, CVector(0.0f, wet ? -m : 0.0f, 0.0f), 1e-6f, "spin drag");
    }
}

// The boat is never stepped here, so it stays at height 0 while the sea is moved around it. A
// surface level with the stern's bottom still counts as under water.
TEST_F(VehicleTest, ThePropellerPushesOnlyWithTheSternUnderWater) {
    CDrivingControls controls;
    CBoat* b = placeBoat(CVector(0.0f, 0.0f, 0.0f));
    b->setLocalPlayerIndex(0);
    CDrivingControls::axis(2, 1.0f); // full ahead
    CDrivingControls::axis(0, 0.5f); // half right
    Mass mass;
    BodyGetMass(b->body, &mass);
    for (float surface : {1.0f, 0.0f, -0.5f}) {
        water(surface);
        clearExternal(b->body);
        // process() also damps spin and side slip, so both motions are cleared to leave the
        // propeller and rudder alone in the readings.
        BodySetAngularVel(b->body, 0.0f, 0.0f, 0.0f);
        BodySetLinearVel(b->body, 0.0f, 0.0f, 0.0f);
        b->process(1.0f / 30.0f);
        const float expected = surface >= 0.0f ? -5.0f : 0.0f; // the stern's bottom is at 0
        EXPECT_NEAR(b->body->extForce[2], expected, 1e-5f) << surface;
        // Half right gives half of 3 times the inertia about y, which is I[5] in the matrix's rows
        // of four. It is expected at all three water heights, so steering does not depend on the
        // stern being wet.
        EXPECT_NEAR(b->body->extTorque[1], 1.5f * mass.I[5], 1e-6f) << surface;
    }
    // Spin and side slip are damped.
    clearExternal(b->body);
    // With turn and forward back at 0, whatever force is left comes from the damping.
    CDrivingControls::axis(0, 0.0f);
    CDrivingControls::axis(2, 0.0f);
    BodySetAngularVel(b->body, 0.0f, 2.0f, 0.0f);
    BodySetLinearVel(b->body, 3.0f, 0.0f, 0.0f);
    b->process(1.0f / 30.0f);
    // The spin damping scales with the length of the inertia's diagonal, not with the y entry
    // alone, so the expected value needs all three.
    const float inertia = std::sqrt(mass.I[0] * mass.I[0] + mass.I[5] * mass.I[5] + mass.I[10] * mass.I[10]);
    EXPECT_NEAR(b->body->extTorque[1], -2.0f * inertia, 1e-5f);
    EXPECT_NEAR(b->body->extForce[0], -10.0f * mass.mass * 3.0f, 1e-5f);
    b->setLocalPlayerIndex(-1);
}

TEST_F(VehicleTest, ABoatDamageRecordPushesOncePerAttack) {
    CBoat* b = placeBoat(CVector(0.0f, 0.0f, 0.0f));
    SDamageInfo hit;
    hit.reset();
    hit.collision.otherVelocity = CVector(0.0f, 0.0f, 2.0f);
    std::memset(b->body->facc, 0, sizeof(b->body->facc));
    EXPECT_TRUE(b->getHurt(hit));
    // The 320 is the boat's whole weight, not the hull's third: 2 x 320 x 0.03125 = 20 times the
    // impulse scalar.
    const float expected = 2.0f * 320.0f * 0.03125f * gPhysics->getImpulseScalar();
    EXPECT_NEAR(b->body->facc[2], expected, 1e-3f);
    EXPECT_FALSE(b->getHurt(hit));
    EXPECT_NEAR(b->body->facc[2], expected, 1e-3f);
}

TEST_F(VehicleTest, ABoatOnStillWaterFloatsAtASteadyDepth) {
    water(0.0f);
    // The points sit 1 ft above the boat's origin, so they start half a foot above the sea, and
    // the boat first drops in and then has to settle.
    CBoat* b = placeBoat(CVector(0.0f, -0.5f, 0.0f));
    std::string why;
    float low = 1e9f, high = -1e9f;
    for (int frame = 0; frame < 180; ++frame) {
        ASSERT_TRUE(scene.frame(&why)) << why;
        // Only the last 30 of the 180 frames count, which leaves five seconds for the bobbing to
        // die down.
        if (frame >= 150) {
            low = std::fmin(low, b->pos.y);
            high = std::fmax(high, b->pos.y);
        }
    }
    // Height and spread are both checked: a boat still passing through the right depth would fail
    // here.
    EXPECT_LT(high - low, 0.02f);
    // The points carry the hull a quarter of a foot under the surface: 6 x 64 x (2/9 W / 6) x d
    // equals the hull's weight of W/3 x 32.
    EXPECT_NEAR(b->pos.y + 1.0f, -0.25f, 0.05f);
    const CMatrix R = rotationToMatrix(BodyGetRotation(b->body));
    EXPECT_GT(R.getBodyYAxisInInertialSpace().y, 0.999f);
}

// ---- Property rows ---------------------------------------------------------------------------

TEST_F(VehicleTest, EveryClassAppendsItsRowsAndTheyReadAndWriteBack) {
    // A property's key and its value as text, spelled as the writer prints it, because the same
    // string is used for reading and for the search in the output.
    struct Row {
        const char* key;
        std::string text;
    };
    const struct {
        const char* className;
        const char* baseName;
        std::vector<Row> rows;
    } cases[] = {
        {"CProp",
         "CActor",
         {
             {"modelInstance", "lamp.smf"},
             {"useCollisionParts", "1"},
             {"propFlags", "6"},
#if VELBIN_PROP_SORT_BIAS
             {"mUseStupidVelbinBias", "0"},
#endif
         }},
        {"CBarrier",
         "CActor",
         {{"size", "10, 4, 2"},
          {"ignoredClasses", "CCharacter"},
          {"filterBaseName", "guard*"},
          {"ignoreHeroes", "1"},
          {"pushCamera", "3"}}},
        {"CCar", "CVehicle", {{"modelInstance", "car.smf"}}},
        {"CBoat", "CVehicle", {{"modelInstance", "boat.smf"}, {"weightLBS", "500"}, {"waterLine", "1.5"}}},
        {"CPhysBallActor",
         "CVehicle",
         {{"modelInstance", "ball.smf"},
          {"mass", "7"},
          {"torque", "250"},
          {"maxAngularVelocity", "12"},
          {"maxLinearVelocity", "40"},
          {"dampeningForce", "0.5"},
          {"burstForce", "100"},
          {"jumpForce", "200"}}},
    };
    // The vehicle base adds its warp call alone.
    const CEntityClassType* vehicle = gActorClassRegistry.findByClassName("CVehicle");
    ASSERT_NE(vehicle, nullptr);
    // A class's table holds its base's properties first and its own after them, so the one added
    // row is the last.
    ASSERT_EQ(vehicle->numProperties, CActor::registryEntry.numProperties + 1);
    EXPECT_STREQ(vehicle->properties[vehicle->numProperties - 1].key, "CVehicle_CRPC_warpTo");
    EXPECT_EQ(vehicle->properties[vehicle->numProperties - 1].type, CEntityProperty::eDataRPC);
    // The base cannot be created by name; only the classes derived from it can.
    EXPECT_EQ(vehicle->createFunc, nullptr);

    for (const auto& c : cases) {
        const CEntityClassType* type = gActorClassRegistry.findByClassName(c.className);
        ASSERT_NE(type, nullptr) << c.className;
        ASSERT_STREQ(type->baseType->className, c.baseName);
        const int first = type->baseType->numProperties;
        // The count must match exactly, so a property added to one of these classes needs a row in
        // the table above, in the same place in the order.
        ASSERT_EQ(type->numProperties, first + int(c.rows.size())) << c.className;
        std::string lines;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_STREQ(type->properties[first + int(i)].key, c.rows[i].key) << c.className;
            lines += std::string(c.rows[i].key) + " = " + c.rows[i].text + "\n";
        }
        std::unique_ptr<CEntity> read(type->createFunc());
        ASSERT_EQ(readText(*read, "<actor>\n" + lines + "</actor>\n"), "") << c.className;
        const std::string written = writeText(*read);
        for (const Row& r : c.rows) {
            // The line break is part of the search, so a longer value that merely begins with the
            // expected text does not pass.
            EXPECT_NE(written.find(std::string(r.key) + " = " + r.text + "\n"), std::string::npos)
                << c.className << " " << r.key << "\n"
                << written;
        }
        // A fresh object read from the written text must write the same text again, which also
        // covers the inherited properties that the table leaves out.
        std::unique_ptr<CEntity> again(type->createFunc());
        ASSERT_EQ(readText(*again, written), "") << c.className;
        EXPECT_EQ(writeText(*again), written) << c.className;
    }
}

} // namespace

namespace {

// A view reset to follow the ball hands the ball itself; a view following something else does not.
TEST_F(VehicleTest, AViewFollowingTheBallIsTheBallsView) {
    // Resetting a view onto the ball also stores that view in the ball. The second view has no
    // target, so it must not disturb the link to the first.
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    CGameView follower;
    follower.reset(b);
    EXPECT_EQ(b->view, &follower);
    CGameView other;
    other.reset(nullptr);
    EXPECT_EQ(b->view, &follower);
}

// A view and the ball it follows let go of each other, whichever goes first; a view turned to
// another target lets go of the ball too.
TEST_F(VehicleTest, AFollowingViewAndItsBallLetGoOfEachOther) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 0.0f, 0.0f));
    {
        // The inner scope destroys the view while the ball lives on, and its destructor has to
        // clear the ball's pointer.
        CGameView gone;
        gone.reset(b);
    }
    EXPECT_EQ(b->view, nullptr) << "the view went first";
    CGameView turned;
    turned.reset(b);
    turned.reset(nullptr);
    EXPECT_EQ(b->view, nullptr) << "the view follows something else";
    CGameView follower;
    follower.reset(b);
    // After this line b points to deleted memory, so the checks below go through the view only.
    ball.reset();                   // the ball goes first
    follower.process(1.0f / 30.0f); // under the sanitizer, the deleted ball read here is caught
    EXPECT_EQ(follower.mTarget, nullptr);
}

TEST_F(VehicleTest, TheBallsNativesSetItsTuningAndRefuseANullReceiver) {
    CPhysBallActor* b = placeBall(CVector(0.0f, 5.0f, 0.0f));
    const struct {
        // Each row ties a script call to the field it should set, so one loop can check them all
        // and name the method in the message.
        void (*proxy)(void*);
        const char* method;
        float CPhysBallActor::*member;
    } natives[] = {
        {CPhysBallActor_setMass_proxy, "setMass", &CPhysBallActor::mass},
        {CPhysBallActor_setTorque_proxy, "setTorque", &CPhysBallActor::torque},
        {CPhysBallActor_setMaxAngularVelocity_proxy, "setMaxAngularVelocity", &CPhysBallActor::maxAngularVelocity},
        {CPhysBallActor_setMaxLinearVelocity_proxy, "setMaxLinearVelocity", &CPhysBallActor::maxLinearVelocity},
        {CPhysBallActor_setDampening_proxy, "setDampening", &CPhysBallActor::dampeningForce},
        {CPhysBallActor_setBurstForce_proxy, "setBurstForce", &CPhysBallActor::burstForce},
        {CPhysBallActor_setJumpForce_proxy, "setJumpForce", &CPhysBallActor::jumpForce},
    };
    // The argument block for one call: the receiver in the four bytes at 0 and the float at 4.
    alignas(4) static unsigned char block[8];
    // Rises by 2 after each native, giving 3, 5, 7 and so on, so that a proxy cannot pass on a
    // value left by the one before.
    float value = 3.0f;
    for (const auto& n : natives) {
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        kelvoSetPointer(block, 0, b);
        kelvoSetFloat(block, 4, value);
        n.proxy(block);
        EXPECT_EQ(b->*n.member, value) << n.method;
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0) << n.method;
        kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
        // A different value goes with the null receiver, so a write to the ball would show. The
        // call must only leave the exception message.
        kelvoSetFloat(block, 4, value + 1.0f);
        n.proxy(block);
        EXPECT_EQ(b->*n.member, value) << n.method;
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("CPhysBallActor::") + n.method + " - called on NULL object");
        value += 2.0f;
    }
    // The mass was set first, with 3, and none of the later natives changes it, so the body still
    // has that value.
    EXPECT_EQ(BodyGetMassValue(b->body), 3.0f); // setMass reaches the body at once
    // The last null call leaves its exception code in a global, which is cleared for the tests
    // that follow.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

} // namespace
