// The box actor: set-up, self-damping, contacts into impacts and scrapes, buoyancy, saved state,
// remote warps, the anchor and script joints, mobility and the script natives.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/water.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/water_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Calls the box actor's methods directly, without stepping the world, and reads the results back
// from the actor, its body and its geom. The usual course is to take a box from the fixture, put
// speeds or fields straight into it, call one method and compare with values worked out by hand.
// Tables of cases reuse one box, so each pass first resets the state that the pass before may have
// changed. The script natives are reached through an argument block and report errors in the
// virtual machine's static fields, which outlive a single call.
class BoxActorTest : public PhysicalActorTest {
  protected:
    // The cast is unchecked, so the type name passed to make must go on naming a CBoxActor.
    CBoxActor* box(const CVector& at) { return static_cast<CBoxActor*>(make("CBoxActor", at)); }
    static CVector vel(dxBody* b) {
        const float* v = BodyGetLinearVel(b);
        return CVector(v[0], v[1], v[2]);
    }
};

// Builds the actor by hand instead of through box(), so that the warning list of set-up can be
// read afterwards.
TEST_F(BoxActorTest, SetsUpAsASleeping32PoundBoxAtItsPose) {
    auto* b = static_cast<CBoxActor*>(createActorOfType("CBoxActor", nullptr, 0));
    ASSERT_NE(b, nullptr);
    const CVector at(1.0f, 5.0f, 2.0f);
    // The pose goes in before set-up; the body has to hold exactly this position afterwards.
    b->setPos(&at, &kMatrixIdentity);
    String error;
    CStrList warnings;
    ASSERT_TRUE(b->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(b->weightLBS, 32.0f);
    ASSERT_NE(b->body, nullptr);
    // The actor keeps a weight in pounds and the body a mass, so the two can only be compared
    // through the conversion.
    EXPECT_NEAR(BodyGetMassValue(b->body), CPhysics::convertLbsToMass(32.0f), 1e-6f);
    EXPECT_FALSE(BodyIsEnabled(b->body));
    EXPECT_FALSE(GeomIsEnabled(b->geoms->getSingleGeom()));
    const float* p = BodyGetPosition(b->body);
    EXPECT_EQ(CVector(p[0], p[1], p[2]), at);
    // Masking with both flags and comparing with both requires the two together; a plain truth
    // test would pass with either one.
    EXPECT_EQ(b->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), kActorFlag_Draws | kActorFlag_Collidable);
    // No cue names: three warnings, and the actor still sets up.
    ASSERT_EQ(warnings.count(), 3);
    // With a start position of 0, rfind can match only at the beginning, so this checks a prefix
    // and leaves the rest of the warning free.
    EXPECT_EQ(std::string(warnings.get(0)).rfind("Can't cache ''.", 0), 0u) << warnings.get(0);
    deleteActor(b);
}

// The expected torques follow L/4 up to 25 and L²/100 beyond it: 10 gives 2.5 and 50 gives 25. At
// 25 both formulas give 6.25, so the curve has no jump where it changes.
TEST_F(BoxActorTest, DampingTorqueIsLinearUpToMomentum25AndQuadraticBeyond) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    Mass unit;
    MassSetParameters(&unit, 1.0f, 0, 0, 0, 5.0f, 5.0f, 5.0f, 0, 0, 0); // L = 5ω, ω within the speed limit
    BodySetMass(b->body, &unit);
    const struct { float momentum, torque; } cases[] = {{10.0f, 2.5f}, {25.0f, 6.25f}, {50.0f, 25.0f}};
    for (const auto& c : cases) {
        // Spin about y alone: a momentum of 50 becomes 10 rad/s. Both velocities are written again
        // in each pass, so no case depends on the one before.
        BodySetAngularVel(b->body, 0.0f, c.momentum / 5.0f, 0.0f);
        BodySetLinearVel(b->body, 2.0f, 0.0f, 0.0f);
        CVector torque, force;
        b->computeSelfDamping(torque, force);
        EXPECT_NEAR(torque.y, -c.torque, 1e-4f) << c.momentum;
        EXPECT_EQ(torque.x, 0.0f);
        // At 2 ft/s the force is half the box's mass, which is a quarter of mass times speed, and
        // it points against the motion.
        EXPECT_NEAR(force.x, -0.5f * CPhysics::convertLbsToMass(32.0f), 1e-6f);
    }
}

// A contact group of one contact between the box and another geom (null: the level).
struct SContactGroup {
    // Storage for the group header with one contact behind it. The zero fill gives a defined value
    // to the fields that the constructor below does not set.
    alignas(16) unsigned char bytes[sizeof(dxJointContactGroup) + sizeof(dxJointContact)] = {};
    // The pointer leads into this object, so it is valid only while the SContactGroup lives.
    dxJointContactGroup* group() { return reinterpret_cast<dxJointContactGroup*>(bytes); }
    SContactGroup(dxGeom* mine, dxGeom* other, const CVector& at, const CVector& normal) {
        group()->geom1 = mine;
        group()->geom2 = other;
        // Must not exceed the number of contacts that bytes has room for, which is one.
        group()->count = 1;
        ContactGeom& c = group()->contacts()[0].contact.geom;
        c.pos[0] = at.x, c.pos[1] = at.y, c.pos[2] = at.z;
        c.normal[0] = normal.x, c.normal[1] = normal.y, c.normal[2] = normal.z;
    }
};

// Contacts are handed straight to the callback, so it sees exactly the velocities set just before
// the call.
TEST_F(BoxActorTest, ImpactsNeedARelativeSpeedAbove5AndSlidingIsAScrape) {
    CSoundCueSetup cues({"hit", "scrape"});
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    String error;
    CStrList warnings;
    // The names must be among those given to cues above; the test counts live instances of these
    // two cues to learn which effect was played.
    ASSERT_TRUE(b->impactSfx.cache("hit", error, warnings, true));
    ASSERT_TRUE(b->scrapeSfx.cache("scrape", error, warnings, true));
    dxBody* otherBody = BodyCreate(gPhysics->mWorld);
    dxGeom* otherGeom = CreateBox(gPhysics->mSpace, 1.0f, 1.0f, 1.0f);
    GeomSetBody(otherGeom, otherBody);
    // A 1 ft cube centred at 3.5 has its top at y = 4, where the bottom of the box (5 - 1) and the
    // contact point also lie.
    BodySetPosition(otherBody, 0.0f, 3.5f, 0.0f);
    const CVector at(0.0f, 4.0f, 0.0f); // under the box's centre: no turning in the point speeds
    const struct {
        CVector mine;
        bool withOther;
        CVector other;
        int impacts, scrapes;
    } cases[] = {
        {CVector(0, -5, 0), false, CVector(0, 0, 0), 0, 0},    // exactly 5 ft/s: nothing
        {CVector(0, -5.1f, 0), false, CVector(0, 0, 0), 1, 0}, // into the level
        {CVector(6, 0, 0), false, CVector(0, 0, 0), 0, 1},     // sliding along the level
        {CVector(4, 0, 0), true, CVector(4, 0, 0), 0, 0},      // moving together: no relative speed
        {CVector(0, -3, 0), true, CVector(0, 3, 0), 1, 0},     // closing at 6 ft/s
    };
    for (const auto& c : cases) {
        // Instances from earlier cases may still be live, so only the difference across the call
        // is compared.
        const int hits = CSoundCueSetup::liveInstancesOf(b->impactSfx);
        const int scrapes = CSoundCueSetup::liveInstancesOf(b->scrapeSfx);
        BodySetLinearVel(b->body, c.mine.x, c.mine.y, c.mine.z);
        BodySetLinearVel(otherBody, c.other.x, c.other.y, c.other.z);
        // One second is past the 0.25 s pause, so the effect of one case cannot silence the next.
        // The value also serves as a marker: it stays 1 if nothing played.
        b->nonImpactTimer = 1.0f;
        SContactGroup g(b->geoms->getSingleGeom(), c.withOther ? otherGeom : nullptr, at, CVector(0, 1, 0));
        CBoxActor::notifyContactFunc(b, g.group());
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b->impactSfx) - hits, c.impacts) << c.mine.x << " " << c.mine.y;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b->scrapeSfx) - scrapes, c.scrapes) << c.mine.x << " " << c.mine.y;
        // The sum is evaluated before the question mark, so an effect of either kind expects the
        // timer at 0.
        EXPECT_EQ(b->nonImpactTimer, c.impacts + c.scrapes ? 0.0f : 1.0f);
    }
    // Within 0.25 s of the last effect a contact only counts.
    b->nonImpactTimer = 0.1f;
    // Cleared so that the count of 1 below comes from this contact alone. At 20 ft/s the contact
    // would be an impact if the timer allowed it.
    b->contactCount = 0;
    BodySetLinearVel(b->body, 0.0f, -20.0f, 0.0f);
    SContactGroup g(b->geoms->getSingleGeom(), nullptr, at, CVector(0, 1, 0));
    const int hits = CSoundCueSetup::liveInstancesOf(b->impactSfx);
    CBoxActor::notifyContactFunc(b, g.group());
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(b->impactSfx), hits);
    EXPECT_EQ(b->contactCount, 1);
    // The geom goes first, while the body it is attached to still exists.
    GeomDestroy(otherGeom);
    BodyDestroy(otherBody);
}

TEST_F(BoxActorTest, BuoyancyStartsBelowTheWaterline) {
    CBoxActor* b = box(CVector(0.0f, 10.0f, 0.0f));
    // Switched on before the first call, so the zero results below come from missing water or zero
    // depth and not from disabled buoyancy.
    b->buoyData.enabled = 1;
    const float M = BodyGetMassValue(b->body);
    CVector force, torque;
    b->calculateBuoyantFM(force, torque); // no water in the level
    EXPECT_EQ(force, CVector(0, 0, 0));
    // The surface lies at the height the box was placed at, which makes the depth exactly 0 until
    // the waterline is moved.
    CFlatSea sea(10.0f);
    // Gives the box linear and angular speed, so that any drag applied at depth 0 would show up in
    // the force or the torque.
    BodySetLinearVel(b->body, 3.0f, 0.0f, 0.0f);
    BodySetAngularVel(b->body, 1.0f, 0.0f, 0.0f);
    b->calculateBuoyantFM(force, torque); // depth 0: not even drag
    EXPECT_EQ(force, CVector(0, 0, 0));
    EXPECT_EQ(torque, CVector(0, 0, 0));
    // Stopped again, so that the next result is the lift alone, without drag.
    BodySetLinearVel(b->body, 0.0f, 0.0f, 0.0f);
    BodySetAngularVel(b->body, 0.0f, 0.0f, 0.0f);
    b->buoyData.waterline = -0.5f; // the waterline point half a foot under the surface
    b->calculateBuoyantFM(force, torque);
    EXPECT_NEAR(force.y, 64.0f * M * 0.5f, 1e-4f); // k = 2·M·32 / 1 ft
    EXPECT_EQ(force.x, 0.0f);
    // The force reaches the body through its derivative callback, with pending impulses.
    b->pendingImpulse = CVector(0.0f, 0.0f, 0.06f);
    float f[3], t[3];
    // An impulse is handed over as a force spread across the step: 0.06 over 0.02 s gives 3 along
    // z. The lift of 32·M arrives in the same call.
    CBoxActor::fetchFM(b, f, t, 0.02f);
    EXPECT_NEAR(f[1], 32.0f * M, 1e-4f);
    EXPECT_NEAR(f[2], 3.0f, 1e-4f);
    // The impulse is cleared once handed over; otherwise the next call would apply it a second
    // time.
    EXPECT_EQ(b->pendingImpulse, CVector(0, 0, 0));
}

TEST_F(BoxActorTest, SavedStateRestoresTheBodyExactlyAndCutStreamsNameTheirField) {
    CBoxActor* a = box(CVector(1.0f, 2.0f, 3.0f));
    // The 96 bytes are two timers (8), position (12), rotation (48), linear and angular velocity
    // (12 each) and the enabled flag (4). A new saved field changes this sum and the cut offsets
    // further down.
    EXPECT_EQ(a->getSaveStateSize(), a->CActor::getSaveStateSize() + 96);
    BodySetPosition(a->body, 1.25f, 2.5f, -3.75f);
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.1f, 0.7f, -0.2f));
    float R[12];
    matrixToRotation(turned, R);
    BodySetRotation(a->body, R);
    BodySetLinearVel(a->body, 1.5f, -2.0f, 0.125f);
    BodySetAngularVel(a->body, 0.25f, 0.5f, -0.75f);
    // A new box is asleep, so finding the second one awake after loading proves that the flag came
    // from the record.
    BodyEnable(a->body);
    a->nonImpactTimer = 0.375f;
    // A negative timer is a legal value and must come back as it is, not clamped to zero.
    a->tumbleTimer = -0.125f;
    COutStreamMemory out;
    a->saveState(out);
    ASSERT_EQ(out.getLength(), a->getSaveStateSize());
    // Built from a pointer and a length, because the record is binary and may hold zero bytes that
    // would end a C string.
    const std::string bytes(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));

    // A second box at another place, so that no comparison can pass just because the value was
    // already there.
    CBoxActor* b = box(CVector(0.0f, 0.0f, 0.0f));
    {
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        ASSERT_TRUE(b->loadState(in, error)) << static_cast<const char*>(error);
    }
    // Compared bit for bit, without tolerance: a rotation that was normalised or rebuilt from
    // angles on loading could differ in its last bits and fail.
    EXPECT_EQ(std::memcmp(BodyGetPosition(b->body), BodyGetPosition(a->body), 12), 0);
    EXPECT_EQ(std::memcmp(BodyGetRotation(b->body), BodyGetRotation(a->body), 48), 0);
    EXPECT_EQ(std::memcmp(BodyGetLinearVel(b->body), BodyGetLinearVel(a->body), 12), 0);
    EXPECT_EQ(std::memcmp(BodyGetAngularVel(b->body), BodyGetAngularVel(a->body), 12), 0);
    EXPECT_TRUE(BodyIsEnabled(b->body));
    EXPECT_EQ(b->nonImpactTimer, 0.375f);
    EXPECT_EQ(b->tumbleTimer, -0.125f);

    const int base = a->CActor::getSaveStateSize();
    // Each length ends inside a field or right before it, and the error must name the field that
    // could not be read whole. With base + 6 the first timer is complete and the second has 2 of
    // its 4 bytes; base + 30 is 10 bytes into the rotation, which starts at base + 20. Position
    // and both velocities are all reported as t.
    const struct {
        int length;
        const char* field;
    } cuts[] = {{base, "nonImpactTimer"}, {base + 6, "tumbleTimer"}, {base + 8, "t"},           {base + 30, "r"},
                {base + 68, "t"},         {base + 90, "t"},          {base + 92, "bodyEnabled"}};
    for (const auto& c : cuts) {
        CInStreamMemory in(bytes.data(), c.length);
        String error;
        EXPECT_FALSE(b->loadState(in, error)) << c.length;
        EXPECT_EQ(std::string(error), std::string("CBoxActor::loadState - error reading ") + c.field) << c.length;
    }
    // A record cut inside the actor base's part fails there, before any box field is read.
    b->nonImpactTimer = 9.0f;
    CInStreamMemory in(bytes.data(), 2);
    String error;
    EXPECT_FALSE(b->loadState(in, error));
    EXPECT_EQ(std::string(error).find("CBoxActor"), std::string::npos) << static_cast<const char*>(error);
    // The record holds 0.375 for this timer, so an untouched 9 shows that loading stopped before
    // the box's own part.
    EXPECT_EQ(b->nonImpactTimer, 9.0f);
}

// The rotation must have determinant 1: the scaled matrix has 8, the mirrored one -1 and the
// degenerate one 0. The mirrored matrix still has unit axes at right angles, so testing lengths
// and angles alone would let it through.
TEST_F(BoxActorTest, RemoteWarpsNeedAFinitePoseAndAProperRotation) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        // Three floats of position, then nine of rotation.
        float payload[12];
        bool applied;
    } cases[] = {
        {{3, 4, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},    {{nan, 4, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {{3, 4, 5, 1, 0, 0, 0, inf, 0, 0, 0, 1}, false}, {{3, 4, 5, 2, 0, 0, 0, 2, 0, 0, 0, 2}, false}, // scaled
        {{3, 4, 5, -1, 0, 0, 0, 1, 0, 0, 0, 1}, false},                                                 // mirrored
        {{3, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0, 1}, false},                                                  // degenerate
    };
    for (const auto& c : cases) {
        const CVector start(0.0f, 5.0f, 0.0f);
        // An applied warp leaves the box at (3, 4, 5). Without this reset, a later refused warp
        // would look as if it had been applied.
        b->warpTo(start, kMatrixIdentity);
        float payload[12];
        std::memcpy(payload, c.payload, sizeof(payload));
        b->boxWarpCall.unpack_exec_local(payload);
        // The position alone tells whether the warp took effect: a refused one leaves the start
        // pose, and a NaN coordinate never compares equal.
        EXPECT_EQ(b->pos == CVector(3, 4, 5), c.applied) << c.payload[0] << " " << c.payload[3];
        const float* p = BodyGetPosition(b->body);
        // Checked on the body as well as on the actor, since a non-finite position there would
        // carry on into the simulation.
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    }
}

TEST_F(BoxActorTest, AnchorAndScriptJointsTakeTheirStopsAndSlots) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    b->anchorType = 1;
    b->anchorJointData.type = ePhysicsJointHinge;
    b->anchorJointData.axis[0] = 1.0f;
    // A hinge takes its stops in degrees and hands them to the joint in radians, so 90 becomes
    // 1.570796. For the slider below the same numbers are distances and pass through unchanged.
    b->anchorJointData.loStop = -90.0f;
    b->anchorJointData.hiStop = 90.0f;
    dxJoint* hinge = b->createAnchorJoint();
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(b->anchorCreated, 1);
    EXPECT_NEAR(JointGetHingeParam(hinge, 0), -1.570796f, 1e-6f);
    EXPECT_NEAR(JointGetHingeParam(hinge, 1), 1.570796f, 1e-6f);
    b->anchorJointData.type = ePhysicsJointSlider;
    dxJoint* slider = b->createAnchorJoint(); // replaces the hinge
    // Slot 0 belongs to the anchor; script joints use slots 1 to 3, which is why a fourth one is
    // refused below.
    EXPECT_EQ(b->joints[0], slider);
    EXPECT_EQ(static_cast<dxJointSlider*>(slider)->limot.lostop, -90.0f);
    EXPECT_EQ(static_cast<dxJointSlider*>(slider)->limot.histop, 90.0f);

    // enableAnchor detaches and re-attaches the same joint.
    EXPECT_TRUE(b->enableAnchor(true));
    EXPECT_EQ(JointGetBody(slider, 0), b->body);
    EXPECT_TRUE(b->enableAnchor(false));
    EXPECT_EQ(JointGetBody(slider, 0), nullptr);
    EXPECT_TRUE(b->enableAnchor(true));
    EXPECT_EQ(JointGetBody(slider, 0), b->body);

    SJointData jd;
    // An ordinary call that prepares the data, so the type has to be assigned after it.
    jd.constructor();
    jd.type = ePhysicsJointBall;
    dxJoint* added[3];
    for (dxJoint*& j : added) {
        j = b->addJoint(&jd);
        ASSERT_NE(j, nullptr);
    }
    EXPECT_EQ(b->addJoint(&jd), nullptr); // the fourth
    b->removeJoint(slider);               // the anchor is not a script joint
    EXPECT_EQ(b->joints[0], slider);
    // Frees slot 2 without moving the joint behind it. The next addJoint fills this gap, so slot
    // numbers stay stable while a joint exists.
    b->removeJoint(added[1]);
    EXPECT_EQ(b->joints[2], nullptr);
    dxJoint* again = b->addJoint(&jd);
    EXPECT_EQ(b->joints[2], again);

    // removeAnchor does nothing while the actor is not anchored.
    b->anchorType = 0;
    b->removeAnchor();
    EXPECT_EQ(b->joints[0], slider);
    b->anchorType = 1;
    b->removeAnchor();
    EXPECT_EQ(b->joints[0], nullptr);
    // Removal also resets the type, and without an anchor enableAnchor reports false.
    EXPECT_EQ(b->anchorType, 0);
    EXPECT_FALSE(b->enableAnchor(true));
}

TEST_F(BoxActorTest, JointTypesBeyondTheSliderAreFatal) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    SJointData jd;
    jd.constructor();
    jd.type = ePhysicsJointFixed;
    // The death happens in a child process, so this process carries on and tears down normally.
    // The text is a regular expression in which .* accepts whatever actor name stands between the
    // quotes.
    EXPECT_DEATH(b->addJoint(&jd), "CBoxActor '.*' Invalid Joint Type");
}

TEST_F(BoxActorTest, ImmobileActorsTakeNoImpulseUntilMobilized) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    b->immobilize();
    EXPECT_EQ(b->activeFlag, 0);
    // The impulse is dropped, not saved up: after mobilize the pending value is exactly the one
    // given later.
    b->receiveImpulseForce(CVector(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(b->pendingImpulse, CVector(0, 0, 0));
    EXPECT_FALSE(BodyIsEnabled(b->body));
    EXPECT_EQ(GeomGetBody(b->geoms->getSingleGeom()), nullptr); // static collision meanwhile
    b->mobilize();
    EXPECT_EQ(GeomGetBody(b->geoms->getSingleGeom()), b->body);
    // One foot above the actor's position, so the lever arm has length 1 and the angular impulse
    // is as large as the linear one.
    const CVector at = b->pos + CVector(0.0f, 1.0f, 0.0f);
    b->receiveImpulseForce(CVector(1.0f, 0.0f, 0.0f), &at);
    // The impulse only waits here until fetchFM collects it; waking the body makes sure that a
    // step will ask for it.
    EXPECT_EQ(b->pendingImpulse, CVector(1, 0, 0));
    EXPECT_EQ(b->pendingAngularImpulse, CVector(0, 0, -1)); // (0, 1, 0) × (1, 0, 0)
    EXPECT_TRUE(BodyIsEnabled(b->body));
    // A zero velocity is set without waking the body.
    b->scriptActivate(false);
    b->setInertialVelocity(CVector(0, 0, 0));
    EXPECT_FALSE(BodyIsEnabled(b->body));
    b->setInertialVelocity(CVector(0, 1, 0));
    EXPECT_TRUE(BodyIsEnabled(b->body));
}

TEST_F(BoxActorTest, ForceNativesPushAwayFromAnActorAndIgnoreAMissingOne) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f));
    CBoxActor* pusher = box(CVector(-4.0f, 5.0f, 0.0f));
    // The natives read their arguments at fixed byte offsets: the object at 0, the force at 4 and
    // the pushing actor at 8.
    alignas(4) static unsigned char block[32];
    kelvoSetPointer(block, 0, b);
    kelvoSetFloat(block, 4, 10.0f);
    kelvoSetPointer(block, 8, static_cast<const void*>(nullptr));
    // A missing pusher is no script error, unlike a missing object: both natives leave the body
    // asleep and without force, and the exception code stays 0.
    CBoxActor_addForceFromActor_proxy(block);
    CBoxActor_addForceFromActorAtPos_proxy(block);
    EXPECT_FALSE(BodyIsEnabled(b->body));
    EXPECT_EQ(b->body->facc[0], 0.0f);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
    kelvoSetPointer(block, 8, pusher);
    CBoxActor_addForceFromActor_proxy(block);
    EXPECT_TRUE(BodyIsEnabled(b->body));
    // The pusher stands at x = -4 with the same z, so the push runs along +x and has no z part.
    EXPECT_GT(b->body->facc[0], 0.0f); // away from the pusher
    EXPECT_EQ(b->body->facc[2], 0.0f);

    const struct {
        void (*proxy)(void*);
        const char* message;
    } nulls[] = {
        {CBoxActor_addForceFromActor_proxy, "CBoxActor::addForceFromActor - called on NULL object"},
        {CBoxActor_kelvo_addVelocity_proxy, "CBoxActor::kelvo_addVelocity - called on NULL object"},
        {CBoxActor_kelvo_removeJoint_proxy, "CBoxActor::kelvo_removeJoint - called on NULL object"},
    };
    for (const auto& n : nulls) {
        // Cleared in each pass, so that the -10 must come from this very call.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        // A block of zeros puts a null pointer at offset 0, the place of the object.
        std::memset(block, 0, sizeof(block));
        n.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
        EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage), n.message);
    }
}

TEST_F(BoxActorTest, LevelChangesWakeOnlyTheBoxesTheyTouch) {
    CBoxActor* b = box(CVector(0.0f, 5.0f, 0.0f)); // its box spans (-1, 4, -1)..(1, 6, 1)
    // What counts is the distance from the sphere's centre to the nearest point of the box. At the
    // corner each axis alone is within the radius (0.8 against 1), so a test axis by axis would
    // wake the box, while the true distance is √3 · 0.8, about 1.39.
    const struct {
        CVector centre;
        float radius;
        bool wakes;
    } cases[] = {
        {CVector(0, 5, 0), 0.1f, true},     // inside
        {CVector(2.5f, 5, 0), 1.0f, false}, // 1.5 ft off the x face
        {CVector(2.5f, 5, 0), 2.0f, true},
        {CVector(1.8f, 6.8f, 1.8f), 1.0f, false}, // each axis 0.8 off: 1.39 ft from the corner
        {CVector(1.5f, 6.5f, 1.5f), 1.0f, true},  // 0.87 ft from the corner
    };
    for (const auto& c : cases) {
        // Put back to sleep each time, as a case that woke the box would otherwise let the next
        // one start awake.
        b->scriptActivate(false);
        b->notifySetGeometryChanged(c.centre, c.radius);
        EXPECT_EQ(BodyIsEnabled(b->body) != 0, c.wakes) << c.centre.x << " " << c.radius;
        EXPECT_EQ(b->activeFlag, c.wakes ? 1 : 0);
    }
}

} // namespace
