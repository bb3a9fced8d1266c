// Rag-dolls: the definition of every version, construction (shapes, parents, collide bits),
// starting with a push, the bone-simulation step, the fall-out guard, the stretch guard and the
// rest tests.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"
#include "tests/engine/media/anim/rope_fixture.h"
#include "tests/support/physics_scene.h"
#include "tests/support/report_capture.h"
#include "tools/content/skeletal_sim_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Takes a CSoftBodySim from definition text to resting bodies. A test puts a rope model on the
// scratch disc, binds an instance to it and describes its bones in an SRagdollDesc; build writes
// that as text, loads it and sets the simulation up on the instance. startSBS then enables the
// bodies, and process or processBonesim carries them on. The order matters: setup finds the bones
// by name in the instance's skeleton, so addRope and bind come first, and the scene is declared
// before the simulation so that it is destroyed after it. The tests that only load need neither.
class RagdollTest : public RopeTest {
  protected:
    // The description goes through the real text format, so the writer and the parser are tested
    // together. The text is a local that outlives the stream reading it.
    static bool load(CSoftBodySim& sim, const SRagdollDesc& desc, String& error) {
        const std::string text = writeRagdollFile(desc);
        CInStreamMemory stream(text.data(), int(text.size()));
        return sim.load(stream, error);
    }
    // ASSERT needs a function returning void, and its failure leaves only this helper, not the
    // test that called it. The error text is streamed so that a refusal shows its reason.
    void build(CSoftBodySim& sim, const SRagdollDesc& desc, CDeformableModelInstance& instance) {
        String error;
        ASSERT_TRUE(load(sim, desc, error)) << (const char*)error;
        ASSERT_TRUE(sim.setup(&instance, error, nullptr, nullptr)) << (const char*)error;
    }
    static CVector bodyPos(dxBody* b) {
        const float* p = BodyGetPosition(b);
        return CVector(p[0], p[1], p[2]);
    }
};

TEST_F(RagdollTest, EveryVersionReadsItsOwnFields) {
    SRagdollBoneDesc b;
    b.name = "spine";
    // A 3-4-5 triangle: the tip is 5 long, so the halfway body offset expected before version 2 is
    // exactly 2.5.
    b.tip[0] = 3;
    b.tip[1] = 0;
    b.tip[2] = 4;
    // The stops run 0.1, 0.2 up to 0.6, all different, so a value read into the wrong slot shows:
    // index 3 must hold 0.4 and index 5 must hold 0.6.
    for (int k = 0; k < 6; ++k) {
        b.stops[k] = 0.1f * float(k + 1);
    }
    b.bodyOffset[1] = 0.25f;
    b.size[0] = 0.75f;
    b.size[2] = 1.5f;
    b.weight = 40.0f;
    b.jointType = 2;
    b.hingeAxis = 0;
    b.shape = 2;
    b.pinned = 1;
    b.lockedMotor = 1;
    b.fixedParams[0] = 0.3f;
    b.fixedParams[1] = 0.2f;
    // The same description is written in every version from 1 to 14. A field the version does not
    // carry must come out as the loader's default, which is why the values above differ from those
    // defaults.
    for (int v = 1; v <= 14; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        SRagdollDesc desc;
        desc.version = v;
        desc.bones = {b, b};
        desc.links = {{"spine", "head"}};
        CSoftBodySim sim;
        String error;
        ASSERT_TRUE(load(sim, desc, error)) << (const char*)error;
        EXPECT_EQ(CSoftBodySim::currentVersion, v);
        ASSERT_EQ(sim.mNumSimBones, 2);
        for (int i = 0; i < 2; ++i) {
            const CSoftBodyBone& s = *sim.mSimBones[i];
            EXPECT_STREQ(s.mBoneName, "spine");
            EXPECT_EQ(s.mTipOffset, CVector(3, 0, 4));
            EXPECT_EQ(s.mStops[3], 0.4f);
            // The last stop arrives with version 7; before that the field holds -9999.9 instead of
            // a limit.
            EXPECT_EQ(s.mStops[5], v >= 7 ? 0.6f : -9999.9f);
            // Before version 2 the body sits halfway along the tip.
            EXPECT_EQ(s.mBodyOffset, v < 2 ? CVector(0, 0, 2.5f) : CVector(0, 0.25f, 0.5f));
            // Only x and z were set above; the 0.5 in y is the description's own default, as is
            // the 0.5 in z of the body offset.
            EXPECT_EQ(s.mSize, CVector(0.75f, 0.5f, 1.5f));
            // Version 8 is an exception in the middle of the range: versions 3 to 7 and 9 to 14
            // give the 40 from the file, but 8 gives the default 16, like versions 1 and 2.
            EXPECT_EQ(s.mWeightLbs, v >= 3 && v != 8 ? 40.0f : 16.0f);
            EXPECT_EQ(s.mJointType, v >= 4 ? 2 : 0);
            EXPECT_EQ(s.mHingeAxis, v >= 4 ? 0 : 1);
            EXPECT_EQ(s.mShape, v >= 5 ? 2 : 0);
            EXPECT_EQ(s.mPinned, v >= 10 ? 1 : 0);
            EXPECT_EQ(s.mLockedMotor, v >= 11 ? 1 : 0);
            EXPECT_EQ(s.mFixedParams[0], v >= 13 ? 0.3f : 0.5f);
        }
        // Links exist from version 12 on. This is an ASSERT because the lines below index
        // mLinks[0].
        ASSERT_EQ(sim.mNumLinks, v >= 12 ? 1 : 0);
        if (v >= 12) {
            EXPECT_STREQ(sim.mLinks[0]->mBoneNameA, "spine");
            EXPECT_STREQ(sim.mLinks[0]->mBoneNameB, "head");
        }
    }
}

TEST_F(RagdollTest, CountsBeyondTheTablesFailTheLoad) {
    // One past each limit, then both limits exactly. An empty error marks the case that must load,
    // and the message must then stay empty too.
    const struct {
        int bones, links;
        const char* error;
    } cases[] = {
        {33, 0, "CSoftBodySim::load - 33 bones is more than 32"},
        {1, 11, "CSoftBodySim::load - 11 links is more than 10"},
        {32, 10, ""},
    };
    for (const auto& c : cases) {
        SRagdollDesc desc;
        desc.bones.assign(size_t(c.bones), ragdollBone(1));
        desc.links.assign(size_t(c.links), {"bone1", "bone1"});
        CSoftBodySim sim;
        String error;
        EXPECT_EQ(load(sim, desc, error), c.error[0] == 0);
        EXPECT_STREQ((const char*)error, c.error);
        // A refused load must not leave a count beyond the table either, since other code loops up
        // to mNumSimBones.
        EXPECT_LE(sim.mNumSimBones, kMaxSoftBodyBones);
    }
    // A longer name is cut to the field, the rest of its line dropped.
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1)};
    desc.bones[0].name = std::string(40, 'x');
    CSoftBodySim sim;
    String error;
    ASSERT_TRUE(load(sim, desc, error));
    EXPECT_EQ(std::string(sim.mSimBones[0]->mBoneName), std::string(23, 'x'));
    // The tip is read after the overlong name, so its correct value shows that the 17 dropped
    // characters did not spill into the next fields.
    EXPECT_EQ(sim.mSimBones[0]->mTipOffset, CVector(0, -1, 0));
}

TEST_F(RagdollTest, SetupBuildsShapesParentsAndBits) {
    addRope(6);
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    {
        SRagdollDesc desc;
        // The second argument is the shape: 0 box, 1 sphere, 2 capsule, 3 cylinder. Bone 3 is left
        // out on purpose, to give the parent search a gap to step over.
        desc.bones = {ragdollBone(1), ragdollBone(2, 2), ragdollBone(4, 1), ragdollBone(5, 3)};
        desc.bones[1].size[2] = 2.0f; // capsule 0.5 x 2
        desc.bones[3].size[2] = 0.2f; // a cylinder shorter than it is wide: no negative length
        CSoftBodySim sim;
        build(sim, desc, instance);
        // Box with no depth: as long as the bone.
        float lengths[3];
        GeomBoxGetLengths(sim.mSimBones[0]->mGeom, lengths);
        EXPECT_EQ(lengths[2], 1.0f);
        float radius = 0, length = 0;
        GeomCapsuleGetParams(sim.mSimBones[1]->mGeom, &radius, &length);
        // The capsule's length excludes its round ends: width 0.5 gives radius 0.25, and 2.0 - 2 *
        // 0.25 leaves 1.5. By the same sum the cylinder would get 0.2 - 0.5 = -0.3, which is held
        // at 0.
        EXPECT_EQ(radius, 0.25f);
        EXPECT_EQ(length, 1.5f);
        EXPECT_EQ(GeomSphereGetRadius(sim.mSimBones[2]->mGeom), 0.25f);
        dxGeom* other = nullptr;
        GeomCylinderGetParams(sim.mSimBones[3]->mGeom, &radius, &length, &other);
        EXPECT_EQ(length, 0.0f);
        // bone4's parent bone3 is not listed: its nearest listed ancestor from the second on.
        EXPECT_EQ(sim.mSimBones[0]->mParentSim, nullptr);
        EXPECT_EQ(sim.mSimBones[1]->mParentSim, sim.mSimBones[0]);
        EXPECT_EQ(sim.mSimBones[2]->mParentSim, sim.mSimBones[1]);
        EXPECT_EQ(sim.mSimBones[3]->mParentSim, sim.mSimBones[2]);
        for (int i = 0; i < 4; ++i) {
            // Setup leaves bodies and geoms disabled; they take no part in the scene until
            // startSBS enables them.
            EXPECT_FALSE(BodyIsEnabled(sim.mSimBones[i]->mBody));
            EXPECT_FALSE(GeomIsEnabled(sim.mSimBones[i]->mGeom));
            EXPECT_EQ(GeomGetCollideBits(sim.mSimBones[i]->mGeom), 0x10d7u);
            EXPECT_EQ(GeomGetMaterial(sim.mSimBones[i]->mGeom), eGeomMaterialSoftBodyBone);
        }
        // Self-collision is the bit of value 2: 0x10d7 without it is 0x10d5.
        sim.setSelfCollide(false);
        EXPECT_EQ(GeomGetCollideBits(sim.mSimBones[3]->mGeom), 0x10d5u);
        // The bit has to be back before the mask: 0x10d7 masked by 3 gives 3, while 0x10d5 would
        // give 1.
        sim.setSelfCollide(true);
        sim.maskCollideBits(3, 0);
        EXPECT_EQ(sim.mCollideBits, 3);
        EXPECT_EQ(GeomGetCollideBits(sim.mSimBones[0]->mGeom), 3u);
    }
    {
        // No listed ancestor from the second bone on: the first bone.
        SRagdollDesc desc;
        // Here bone1 is listed third, though it is an ancestor of both bones before it. Nothing
        // above it is listed, so it is attached to the first entry, bone3, against the skeleton's
        // own order. bone5 still finds bone4 at index 1.
        desc.bones = {ragdollBone(3), ragdollBone(4), ragdollBone(1), ragdollBone(5)};
        CSoftBodySim sim;
        build(sim, desc, instance);
        EXPECT_EQ(sim.mSimBones[2]->mParentSim, sim.mSimBones[0]);
        EXPECT_EQ(sim.mSimBones[1]->mParentSim, sim.mSimBones[0]);
        EXPECT_EQ(sim.mSimBones[3]->mParentSim, sim.mSimBones[1]);
    }
    {
        SRagdollDesc desc;
        desc.bones = {ragdollBone(1), ragdollBone(2)};
        desc.bones[1].name = "tail";
        CSoftBodySim sim;
        String error;
        // An unknown name passes the load, which has no skeleton to check against; only setup can
        // refuse it. The bad bone is the second, so the first one's null body shows that no body
        // is made before the names are resolved.
        ASSERT_TRUE(load(sim, desc, error));
        EXPECT_FALSE(sim.setup(&instance, error, nullptr, nullptr));
        EXPECT_STREQ((const char*)error, "Bone 'tail' not found in skeleton.");
        EXPECT_EQ(sim.mSimBones[0]->mBody, nullptr); // nothing was built
    }
}

TEST_F(RagdollTest, StartPushesTheNearestBodyAndShareConnectedOnes) {
    addRope();
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2), ragdollBone(3)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    EXPECT_FALSE(sim.isSBSActive());
    const CVector position(10, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    CVector velocity(1, 0, 0);
    // The bodies are at heights 3.5, 2.5 and 1.5, so this point is 1.1, 0.1 and 0.9 away from
    // them. It is given without the owner's offset of 10 in x.
    CVector hit(0, 2.4f, 0); // body space: bone2's body (2.5 ft up) is nearest
    sim.startSBS(nullptr, &instance, &position, &orient, &velocity, &hit, 0);
    EXPECT_TRUE(sim.isSBSActive());
    EXPECT_EQ(sim.mLifeTimer, 10.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(BodyIsEnabled(sim.mSimBones[i]->mBody));
        EXPECT_TRUE(GeomIsEnabled(sim.mSimBones[i]->mGeom));
    }
    // Bodies hang where the bones are, moved by the owner's placement.
    EXPECT_NEAR(bodyPos(sim.mSimBones[1]->mBody).x, 10.0f, 1e-5f);
    // The expected force is the velocity (1 along x) times the body's mass times the physics
    // impulse scalar.
    const float s = gPhysics->getImpulseScalar() * BodyGetMassValue(sim.mSimBones[1]->mBody);
    EXPECT_FLOAT_EQ(sim.mSimBones[1]->mBody->facc[0], s);
    // Both neighbours are connected to it: bone count / (2 + 1) = 1 share each.
    EXPECT_FLOAT_EQ(sim.mSimBones[0]->mBody->facc[0], s);
    EXPECT_FLOAT_EQ(sim.mSimBones[2]->mBody->facc[0], s);
    EXPECT_GT(s, 0.0f);
    // At rest only after the first second.
    for (int i = 0; i < 3; ++i) {
        BodyDisable(sim.mSimBones[i]->mBody);
    }
    EXPECT_FALSE(sim.isSBSAtRest());
    // The timer started at 10, so 8.9 stands for 1.1 seconds gone. The bodies were already
    // disabled for the check above, so the time alone changes the answer.
    sim.mLifeTimer = 8.9f;
    EXPECT_TRUE(sim.isSBSAtRest());
    sim.stopSBS();
    EXPECT_FALSE(sim.isSBSActive());
    EXPECT_FALSE(GeomIsEnabled(sim.mSimBones[0]->mGeom));
}

// A rag-doll that collides with the hero never times out (its life timer stays), yet it comes to
// rest like any other once its first second has run: with every body disabled it is at rest, and
// near rest while its bodies wait to be disabled. A human lying in one gets up from there.
TEST_F(RagdollTest, ARagdollThatCollidesWithTheHeroComesToRestAfterItsFirstSecond) {
    addRope();
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    // Set before the start. The life timer then stays at 10, so the first second cannot be read
    // from it as in the test above.
    sim.setCollideWithHero(true);
    const CVector position(0, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    sim.startSBS(nullptr, &instance, &position, &orient, nullptr, nullptr, 0);
    // Disables the bodies by hand instead of waiting for them to settle, so that elapsed time is
    // the only thing left to decide the rest tests.
    auto disableBodies = [&] {
        for (int i = 0; i < 2; ++i) {
            BodyDisable(sim.mSimBones[i]->mBody);
        }
    };
    for (int step = 0; step < 20; ++step) { // two thirds of a second
        sim.process(1.0f / 30.0f, &instance, nullptr, &position, &orient, 0, 0);
    }
    disableBodies();
    EXPECT_FALSE(sim.isSBSAtRest()) << "within the first second";
    EXPECT_FALSE(sim.isSBSNearRest()) << "within the first second";
    // Another 20 steps make 40 / 30, about 1.33 seconds since the start, past the first second.
    for (int step = 0; step < 20; ++step) {
        sim.process(1.0f / 30.0f, &instance, nullptr, &position, &orient, 0, 0);
    }
    EXPECT_EQ(sim.mLifeTimer, 10.0f) << "no time-out";
    disableBodies();
    EXPECT_TRUE(sim.isSBSAtRest());
    EXPECT_TRUE(sim.isSBSNearRest());
    // A start begins the first second again.
    sim.startSBS(nullptr, &instance, &position, &orient, nullptr, nullptr, 0);
    disableBodies();
    EXPECT_FALSE(sim.isSBSAtRest());
}

TEST_F(RagdollTest, RestartReplacesBodiesOnlyAfterASidewaysJump) {
    addRope();
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    const CMatrix orient = kMatrixIdentity;
    const CVector start(0, 0, 0), sideways(3, 0, 0), up(3, 3, 0);
    sim.startSBS(nullptr, &instance, &start, &orient, nullptr, nullptr, 0);
    // bone1 is at height 4 and its body hangs half a foot lower, at 3.5.
    EXPECT_NEAR(bodyPos(sim.mSimBones[0]->mBody).y, 3.5f, 1e-5f);
    sim.startSBS(nullptr, &instance, &sideways, &orient, nullptr, nullptr, 0);
    EXPECT_NEAR(bodyPos(sim.mSimBones[0]->mBody).x, 3.0f, 1e-5f);
    // Compared with the previous start only the height changes, by 3. Had the bodies been placed
    // anew, this one would be at 6.5.
    sim.startSBS(nullptr, &instance, &up, &orient, nullptr, nullptr, 0);
    EXPECT_NEAR(bodyPos(sim.mSimBones[0]->mBody).y, 3.5f, 1e-5f); // left where it was
}

TEST_F(RagdollTest, TweenBackEndsStoppedOnTheRequestedFrame) {
    addRope(5, "", true);
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    const CVector position(0, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    sim.startSBS(nullptr, &instance, &position, &orient, nullptr, nullptr, 0);
    // Animation 1 is "sway", the second that addRope adds; the tween goes to its frame 0 over half
    // a second. The two steps of 0.25 below add up to exactly 0.5, so the second one ends it with
    // no rounding left over.
    sim.tweenToAnimation(1, 0.0f, 0.5f);
    EXPECT_TRUE(sim.isTweeningActive());
    EXPECT_EQ(sim.mJointsAttached, 0);
    EXPECT_EQ(sim.getDelta(), vzero); // no re-centring while tweening
    sim.process(0.25f, &instance, nullptr, &position, &orient, 0, 0);
    EXPECT_TRUE(sim.isTweeningActive());
    // During the tween the bodies are already out of the physics, although the simulation still
    // counts as tweening.
    EXPECT_FALSE(BodyIsEnabled(sim.mSimBones[0]->mBody));
    sim.process(0.25f, &instance, nullptr, &position, &orient, 0, 0);
    EXPECT_FALSE(sim.isTweeningActive());
    EXPECT_FALSE(sim.isSBSActive());
    EXPECT_EQ(instance.mChannels[0].mAnimation, 1);
    EXPECT_EQ(instance.mChannels[0].mFrame, 0.0f);
}

TEST_F(RagdollTest, BoneStepDrivesTheModelAndFallOutDisables) {
    addRope();
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    const CVector position(0, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    sim.startSBS(nullptr, &instance, &position, &orient, nullptr, nullptr, 0);
    // Move the second body: the model's bone follows it.
    dxBody* body = sim.mSimBones[1]->mBody;
    const CVector before = bodyPos(body);
    // Moving the body directly stands in for a physics step, so the bone's expected shift is known
    // exactly.
    BodySetPosition(body, before.x + 0.5f, before.y, before.z);
    const CVector boneBefore = instance.getBoneOrgInBodySpace(2);
    sim.processBonesim(1.0f / 30.0f, &instance, nullptr, &position, &orient);
    EXPECT_NEAR(instance.getBoneOrgInBodySpace(2).x, boneBefore.x + 0.5f, 1e-4f);
    EXPECT_NEAR(sim.getMass(true), 2.0f * CPhysics::convertLbsToMass(16.0f), 1e-5f);
    EXPECT_EQ(sim.getClosestBodyToPoint(bodyPos(body)), body);

    // Only the owner's position passed in is far down; the test does not move the bodies there.
    // The guard must react to that position.
    const CVector lost(0, -1001, 0);
    sim.processBonesim(1.0f / 30.0f, &instance, nullptr, &lost, &orient);
    EXPECT_EQ(sim.mLifeTimer, 0.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(BodyIsEnabled(sim.mSimBones[i]->mBody));
        EXPECT_FALSE(GeomIsEnabled(sim.mSimBones[i]->mGeom));
    }
    EXPECT_EQ(sim.getMass(false), 0.0f);
    // The timer at 0 also satisfies the first-second condition, so a rag-doll that fell out counts
    // as at rest at once.
    EXPECT_TRUE(sim.isSBSAtRest());
}

TEST_F(RagdollTest, StretchedJointsWarnOnceAndCollideWithTheRagdollOnly) {
    addRope();
    CPhysicsScene scene;
    CDeformableModelInstance instance;
    bind(instance);
    SRagdollDesc desc;
    desc.bones = {ragdollBone(1), ragdollBone(2)};
    CSoftBodySim sim;
    build(sim, desc, instance);
    const CVector position(0, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    sim.startSBS(nullptr, &instance, &position, &orient, nullptr, nullptr, 0);
    CSoftBodyBone& child = *sim.mSimBones[1];
    const CVector p = bodyPos(child.mBody);
    // The body is pulled 2.5 ft sideways from its joint, the distance the warning must print.
    BodySetPosition(child.mBody, p.x + 2.5f, p.y, p.z);
    CReportCapture report;
    sim.processBonesim(0.25f, &instance, nullptr, &position, &orient);
    EXPECT_NE(report.text().find("Warning!  Bone bone2 stretch too far (2.5)\n"), std::string::npos) << report.text();
    EXPECT_EQ(GeomGetCollideBits(child.mGeom), 2u);
    // The timer is at its full second after the step that raised the warning; that step's 0.25 is
    // not taken off. The three steps below leave 1.0 - 0.75 = 0.25, still without a second
    // warning.
    EXPECT_EQ(child.mStretchTimer, 1.0f);
    report.clear();
    for (int i = 0; i < 3; ++i) {
        sim.processBonesim(0.25f, &instance, nullptr, &position, &orient);
    }
    EXPECT_EQ(report.text().find("stretch too far"), std::string::npos);
    EXPECT_EQ(GeomGetCollideBits(child.mGeom), 2u);
    // The second is over when the timer reaches 0: the bits come back.
    sim.processBonesim(0.25f, &instance, nullptr, &position, &orient);
    EXPECT_EQ(GeomGetCollideBits(child.mGeom), 0x10d7u);
    // Still stretched: the guard warns again and keeps the real bits to give back.
    sim.processBonesim(0.25f, &instance, nullptr, &position, &orient);
    EXPECT_NE(report.text().find("stretch too far"), std::string::npos);
    EXPECT_EQ(GeomGetCollideBits(child.mGeom), 2u);
    // The saved bits must be the full set. Had the guard saved the reduced 2 instead, the bone
    // would never get its other collisions back.
    EXPECT_EQ(child.mSavedCollideBits, 0x10d7);
}

} // namespace
