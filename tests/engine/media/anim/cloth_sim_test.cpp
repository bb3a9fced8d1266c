// Bone-chain cloth: the definition of every version, binding to a model, and the step (time
// clamp, sleep, ground modes, capsules, angle limits, root bones, impulses).
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "tests/engine/media/anim/rope_fixture.h"
#include "tools/content/skeletal_sim_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Writes cloth definitions as text, loads them into a simulation, binds that to a rope model and
// steps it. Load has to come before setup, which resolves the bones against an instance, and setup
// before process, which moves the points and writes the turned bones back into the instance's
// pose. The rope hangs straight down with its bones one foot apart: bone0 at height 5, bone1 at 4,
// and so on. The loaded version and the world ground height live outside the cloth objects, so
// they carry over from one cloth to the next.
class ClothTest : public RopeTest {
  protected:
    // The tip lies one foot below the bone, where the rope's next bone begins. At home the point
    // of bone1 is therefore at height 3, that of bone2 at 2 and that of bone3 at 1.
    static SClothBoneDesc hanging(int bone, float gravity = 32.0f) {
        SClothBoneDesc b;
        b.name = "bone" + std::to_string(bone);
        b.boneIndex = bone;
        b.gravity = gravity;
        b.tip[1] = -1.0f;
        return b;
    }
    static bool load(CClothSim& cloth, const SClothDesc& desc, String& error) {
        // Kept in a local until the load returns, since the stream is given only a pointer and a
        // length.
        const std::string text = writeClothFile(desc);
        CInStreamMemory stream(text.data(), int(text.size()));
        return cloth.load(stream, error);
    }
    // A failed ASSERT leaves this helper but not the test that called it, which would then go on
    // with a cloth that is not set up.
    static void loadAndSetup(CClothSim& cloth, const SClothDesc& desc, CDeformableModelInstance& instance) {
        String error;
        ASSERT_TRUE(load(cloth, desc, error)) << (const char*)error;
        ASSERT_TRUE(cloth.setup(&instance, error));
    }
};
using ClothDeathTest = ClothTest;

TEST_F(ClothTest, EveryVersionReadsItsOwnFields) {
    SClothBoneDesc b;
    b.name = "bone2";
    b.boneIndex = 2;
    b.spring = 3.5f;
    b.damping = 0.75f;
    b.gravity = 20.0f;
    b.inertia = 0.25f;
    b.collide = 1;
    b.tip[0] = 0.5f;
    b.tip[1] = -1.5f;
    b.tip[2] = 2.5f;
    b.reserved = 7;
    b.tipRadius = 0.2f;
    b.pitchMin = -0.4f;
    b.pitchMax = 0.6f;
    b.headingMin = -0.7f;
    b.headingMax = 0.8f;
    b.groundFriction = 0.3f;
    b.reservedFloat = 0.1f;
    b.limitAngles = 1;
    b.collideSegment = 1;
    b.segmentRadius = 0.3f;
    b.useVerlet = 1;
    // The same description is written in every version. A field must come back with its value from
    // the version that introduced it, and with its default in older ones.
    for (int v = 1; v <= 18; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        SClothDesc desc;
        desc.version = v;
        // Two equal bones in a row: if a version read one field too many or too few, the second
        // bone would start at the wrong place in the text.
        desc.bones = {b, b};
        desc.capsules = {{"bone1", 0.3f, 0.4f, {1, 2, 3}, 0.1f, 0.2f, 0.3f, 1.5f}};
        desc.links = {{0, 1, "bone2", "bone3", 4.0f}};
        desc.reserved = 9;
        desc.linkScale = 0.5f;
        CClothSim cloth;
        String error;
        ASSERT_TRUE(load(cloth, desc, error)) << (const char*)error;
        EXPECT_EQ(currentVersion, v);
        ASSERT_EQ(cloth.mNumSims, 2);
        for (int i = 0; i < 2; ++i) {
            const SBoneSim& s = cloth.mSims[i];
            // Version 1 gives both name and number, versions 2 to 7 the number alone, and from
            // version 8 on the name alone, with the number left at 0.
            EXPECT_STREQ(s.mBoneName, v >= 2 && v <= 7 ? "" : "bone2");
            EXPECT_EQ(s.mBoneIndex, v < 8 ? 2 : 0);
            EXPECT_EQ(s.mSpring, 3.5f);
            EXPECT_EQ(s.mDamping, 0.75f);
            EXPECT_EQ(s.mGravity, v >= 3 ? 20.0f : 32.0f);
            EXPECT_EQ(s.mInertia, v >= 5 ? 0.25f : 0.01f);
            EXPECT_EQ(s.mCollide, v >= 6 ? 1 : 0);
            EXPECT_EQ(s.mTipOffset.y, v >= 4 ? -1.5f : 0.0f);
            EXPECT_EQ(s.mTipOffset.z, v >= 4 ? 2.5f : 0.0f);
            EXPECT_EQ(s.mReservedInt, v >= 7 ? 7 : 0);
            EXPECT_EQ(s.mTipRadius, v >= 10 ? 0.2f : 0.0625f);
            // Older files get a range so wide that no angle in radians reaches its ends.
            EXPECT_EQ(s.mPitchMin, v >= 11 ? -0.4f : -9999.9f);
            EXPECT_EQ(s.mHeadingMax, v >= 11 ? 0.8f : 9999.9f);
            EXPECT_EQ(s.mGroundFriction, v >= 11 ? 0.3f : 0.5f);
            EXPECT_EQ(s.mLimitAngles, v >= 12 ? 1 : 0);
            EXPECT_EQ(s.mCollideSegment, v >= 14 ? 1 : 0);
            EXPECT_EQ(s.mSegmentRadius, v >= 14 ? 0.3f : 0.0625f);
            EXPECT_EQ(s.mUseVerlet, v >= 17 ? 1 : 0);
        }
        ASSERT_EQ(cloth.mNumCollideBones, v >= 6 ? 1 : 0);
        if (v >= 6) {
            const SCollideBone& c = cloth.mCollideBones[0];
            EXPECT_STREQ(c.mBoneName, "bone1");
            EXPECT_EQ(c.mRadiusY, 0.4f);
            EXPECT_EQ(c.mOffset.z, 3.0f);
            // The file lists pitch, bank, heading.
            EXPECT_EQ(c.mAngles.pitch, 0.1f);
            EXPECT_EQ(c.mAngles.bank, 0.2f);
            EXPECT_EQ(c.mAngles.heading, 0.3f);
            EXPECT_EQ(c.mLengthOverride, 1.5f);
        }
        ASSERT_EQ(cloth.mNumLinks, v >= 9 ? 1 : 0);
        if (v >= 9) {
            const SBoneLink& l = cloth.mLinks[0];
            EXPECT_EQ(l.mRest, 4.0f);
            EXPECT_STREQ(l.mBoneNameA, v >= 13 ? "bone2" : "");
            EXPECT_STREQ(l.mBoneNameB, v >= 13 ? "bone3" : "");
            // Versions 9 to 12 name the ends of a link by their place among the simulated bones,
            // here 0 and 1. From version 13 on the bone names are read instead and the number
            // stays 0 until setup.
            EXPECT_EQ(l.mSimB, v >= 13 ? 0 : 1);
        }
        EXPECT_EQ(cloth.mReservedInt, v >= 15 ? 9 : 0);
        EXPECT_EQ(cloth.mLinkScale, v >= 16 ? 0.5f : 1.0f);
    }
}

TEST_F(ClothTest, QuotedNamesLongerThanTheirFieldsFailTheLoad) {
    // 31 characters is the longest name that loads and 32 the shortest that fails. The cases try
    // the capsule name and both link names in turn, the last one far over the limit.
    const std::string fits(31, 'n'), tooLong(32, 'n');
    const struct {
        std::string capsule, linkA, linkB;
        bool ok;
    } cases[] = {
        {fits, fits, fits, true},
        {tooLong, "a", "b", false},
        {"c", tooLong, "b", false},
        {"c", "a", tooLong + "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
    };
    for (const auto& c : cases) {
        SClothDesc desc;
        desc.capsules = {{c.capsule}};
        desc.links = {{0, 0, c.linkA, c.linkB, 1.0f}};
        desc.linkScale = 0.25f;
        CClothSim cloth;
        String error;
        EXPECT_EQ(load(cloth, desc, error), c.ok) << c.capsule << " " << c.linkA << " " << c.linkB;
        if (c.ok) {
            EXPECT_EQ(std::string(cloth.mCollideBones[0].mBoneName), fits);
            EXPECT_EQ(std::string(cloth.mLinks[0].mBoneNameB), fits);
            EXPECT_EQ(cloth.mLinkScale, 0.25f); // the rest of the file still read
        } else {
            EXPECT_NE(std::string((const char*)error).find("is longer than 31 characters"), std::string::npos)
                << (const char*)error;
        }
    }
}

TEST_F(ClothTest, OversizedCountsFailTheLoad) {
    SClothDesc desc;
    // Writes a count with no bones behind it. The load has to refuse the number itself, before it
    // takes it as the count of simulated bones, so mNumSims is still 0 afterwards.
    desc.boneCountOverride = 100000;
    CClothSim cloth;
    String error;
    EXPECT_FALSE(load(cloth, desc, error));
    EXPECT_STREQ((const char*)error, "CClothSim::load - 100000 simulated bones is more than 150");
    EXPECT_EQ(cloth.mNumSims, 0);
}

TEST_F(ClothTest, LoadByNameGoesThroughTheCache) {
    addRope();
    SClothDesc desc;
    desc.bones = {hanging(1)};
    mDisc.add("skeletal/rope.jug", writeClothFile(desc));
    mDisc.mount();
    CClothSim cloth;
    String error;
    // The file was added in lower case, so the lookup by name must ignore case. The load leaves
    // one used entry in the cache.
    ASSERT_TRUE(cloth.load("ROPE.JUG", error)) << (const char*)error;
    EXPECT_EQ(cloth.mNumSims, 1);
    EXPECT_EQ(CSkeletalSimFileCache::cacheUsedCount, 1);
    EXPECT_FALSE(cloth.load("other.jug", error));
    EXPECT_STREQ((const char*)error, "Can't find file other.jug");
}

TEST_F(ClothTest, SetupPlacesPointsAndMeasuresScaledLinks) {
    addRope();
    CDeformableModelInstance instance;
    bind(instance);
    // Version 7 binds its bones by number and has no links yet; version 13 binds by name and has
    // them.
    for (int version : {7, 13}) {
        SCOPED_TRACE(version);
        SClothDesc desc;
        desc.version = version;
        desc.bones = {hanging(1), hanging(2), hanging(3)};
        desc.links = {{0, 2, "bone1", "bone3", 99.0f}};
        desc.linkScale = 0.5f; // only read from version 16: 1.0 here
        CClothSim cloth;
        loadAndSetup(cloth, desc, instance);
        // After setup both name and number are filled in, whichever of the two the file gave.
        EXPECT_STREQ(cloth.mSims[0].mBoneName, "bone1");
        EXPECT_EQ(cloth.mSims[0].mBoneIndex, 1);
        EXPECT_EQ(cloth.mSims[0].mParentBone, 0);
        EXPECT_EQ(cloth.mSims[0].mLength, 1.0f);
        EXPECT_EQ(cloth.mSims[0].mPoint, CVector(0, 3, 0)); // the tip of bone1 at home
        EXPECT_EQ(cloth.mPoseBoneCount, 5);
        ASSERT_NE(cloth.mSimPose, nullptr);
        const int links = version >= 9 ? 1 : 0;
        ASSERT_EQ(cloth.mSims[0].mNumLinks, links);
        ASSERT_EQ(cloth.mSims[2].mNumLinks, links);
        if (links) {
            // The rest is measured between the bone origins; the file's value is dropped.
            EXPECT_FLOAT_EQ(cloth.mLinks[0].mRest, 2.0f);
            // A link is entered at both of its ends, each pointing at the other's entry in mSims.
            EXPECT_EQ(cloth.mSims[0].mLinks[0], &cloth.mSims[2]);
            EXPECT_EQ(cloth.mSims[2].mLinks[0], &cloth.mSims[0]);
        }
    }
    SClothDesc scaled;
    scaled.bones = {hanging(1), hanging(2), hanging(3)};
    scaled.links = {{0, 0, "bone1", "bone3", 0.0f}, {0, 0, "bone2", "bone3", 0.0f}};
    scaled.linkScale = 0.5f;
    CClothSim cloth;
    loadAndSetup(cloth, scaled, instance);
    // bone1 and bone3 are two feet apart, which the scale of 0.5 turns into 1.0; bone2 and bone3
    // are one foot apart, which gives 0.5. bone3 takes part in both links, and the second in file
    // order lands in its slot 1.
    EXPECT_FLOAT_EQ(cloth.mSims[0].mLinkRest[0], 1.0f);
    EXPECT_FLOAT_EQ(cloth.mSims[1].mLinkRest[0], 0.5f);
    EXPECT_FLOAT_EQ(cloth.mSims[2].mLinkRest[1], 0.5f);
}

TEST_F(ClothDeathTest, BadBindingsStop) {
    // Eleven bones, bone0 to bone10, so that one bone can be given nine links.
    addRope(11);
    // Everything is built inside the lambda because EXPECT_DEATH runs it in a child process.
    // Nothing it does there reaches the objects of this test.
    auto run = [](const SClothDesc& desc) {
        CDeformableModelInstance instance;
        bind(instance);
        CClothSim cloth;
        loadAndSetup(cloth, desc, instance);
    };
    SClothDesc notTwo;
    notTwo.bones = {hanging(1), hanging(2)};
    // bone4 is in the rope but is not simulated, so only one end of the link can be found.
    notTwo.links = {{0, 0, "bone1", "bone4", 0.0f}};
    EXPECT_DEATH(run(notTwo), "CClothSim::setupLinks - Didn't find two");

    SClothDesc nine;
    for (int i = 1; i <= 10; ++i) {
        nine.bones.push_back(hanging(i));
    }
    // bone1 is linked to bone2 through bone10, which is nine links, one more than a bone can hold.
    for (int i = 2; i <= 10; ++i) {
        nine.links.push_back({0, 0, "bone1", "bone" + std::to_string(i), 0.0f});
    }
    EXPECT_DEATH(run(nine), "Too many bone links");
    nine.links.pop_back();
    run(nine); // eight links on one bone are fine

    SClothDesc unknown;
    unknown.bones = {hanging(1)};
    unknown.bones[0].name = "tail";
    EXPECT_DEATH(run(unknown), "tail");

    SClothDesc badNumber;
    // Version 7 goes by the bone number, so the number is what gets checked. 11 is one past the
    // last bone.
    badNumber.version = 7;
    badNumber.bones = {hanging(1)};
    badNumber.bones[0].boneIndex = 11;
    EXPECT_DEATH(run(badNumber), "SBoneSim::setup - invalid bone index");

    SClothDesc badLink;
    // Version 12 still reads link ends as numbers. Only 0 and 1 exist here, so 5 is out of range.
    badLink.version = 12;
    badLink.bones = {hanging(1), hanging(2)};
    badLink.links = {{0, 5, "", "", 0.0f}};
    EXPECT_DEATH(run(badLink), "CClothSim::setupLinks - Bad simulated bone 5");

    SClothDesc leaf;
    leaf.bones = {hanging(1)};
    // The last bone of the rope has no child that could give the capsule its direction.
    leaf.capsules = {{"bone10"}};
    EXPECT_DEATH(run(leaf), "Can't orient bone with no children!");
}

TEST_F(ClothTest, StepTimeIsClamped) {
    addRope();
    // A step is held between 1/60 and 1/30 of a second: 0.5 is cut to 1/30, while 0.001 and 0 are
    // raised to 1/60.
    const struct { float dt, clamped; } cases[] = {{0.5f, 1.0f / 30.0f}, {0.001f, 1.0f / 60.0f}, {0.0f, 1.0f / 60.0f}};
    SClothDesc desc;
    desc.bones = {hanging(1), hanging(2)};
    desc.bones[0].tip[0] = 1.0f; // starts sideways: gravity swings it
    for (const auto& c : cases) {
        // Each cloth needs its own instance. Process writes into the pose, so on a shared one the
        // second cloth would start from the result of the first.
        CDeformableModelInstance a, b;
        bind(a);
        bind(b);
        CClothSim ca, cb;
        loadAndSetup(ca, desc, a);
        loadAndSetup(cb, desc, b);
        for (int i = 0; i < 3; ++i) {
            ca.process(c.dt, &a, nullptr, nullptr, nullptr, 0);
            cb.process(c.clamped, &b, nullptr, nullptr, nullptr, 0);
        }
        // Compared exactly, not within a tolerance: with the time clamped, both cloths run the
        // same arithmetic.
        EXPECT_EQ(ca.mSims[0].mPoint, cb.mSims[0].mPoint) << c.dt;
        EXPECT_EQ(ca.mSims[1].mVel, cb.mSims[1].mVel) << c.dt;
        EXPECT_NE(ca.mSims[0].mPoint, CVector(0, 3, 0));
    }
}

TEST_F(ClothTest, StillClothFallsAsleepAndWakes) {
    addRope();
    CDeformableModelInstance instance;
    bind(instance);
    SClothDesc desc;
    // Without gravity nothing moves the points, so the cloth is still from the first step on.
    desc.bones = {hanging(1, 0.0f), hanging(2, 0.0f)};
    CClothSim cloth;
    loadAndSetup(cloth, desc, instance);
    // 25 steps make 0.83 seconds, after which the cloth is still awake. The six below bring it to
    // 1.03 seconds, by which time it has to be asleep.
    for (int i = 0; i < 25; ++i) {
        cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
    }
    EXPECT_GT(cloth.mActivity, 0.0f);
    for (int i = 0; i < 6; ++i) {
        cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
    }
    EXPECT_EQ(cloth.mActivity, 0.0f);
    // Asleep: a push on the velocity moves nothing until something wakes the cloth.
    const CVector rest = cloth.mSims[0].mPoint;
    cloth.mSims[0].mVel = CVector(3, 0, 0);
    cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(cloth.mSims[0].mPoint, rest);
    // A movement vector of zero length counts as no movement and does not wake the cloth, just
    // like a null one.
    CVector zero = vzero;
    cloth.process(1.0f / 30.0f, &instance, &zero, nullptr, nullptr, 0);
    EXPECT_EQ(cloth.mSims[0].mPoint, rest);
    // The velocity set above was kept while asleep. Once pump wakes the cloth, the next step
    // carries the point along with it.
    cloth.pump();
    cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(cloth.mSims[0].mPoint, rest);
    EXPECT_EQ(cloth.mActivity, 1.0f);

    // A movement vector wakes it too.
    cloth.mActivity = 0.0f;
    const CVector before = cloth.mSims[0].mPoint;
    CVector moved(0.1f, 0, 0);
    cloth.process(1.0f / 30.0f, &instance, &moved, nullptr, nullptr, 0);
    EXPECT_NE(cloth.mSims[0].mPoint, before);
}

TEST_F(ClothTest, GroundModesHoldPointsAboveTheirGround) {
    addRope();
    const CMatrix identity = kMatrixIdentity;
    // The point starts at (1, 4, 0), level with its bone. Mode 0 ignores a ground even at height
    // 10. Modes 1 and 3 lift the point to 4.5 plus the radius, and the owner at -100 makes no
    // difference to mode 3. Mode 2 subtracts the owner's height: -6 - (-10) = 4, and -20 - (-10) =
    // -10, which is too low to matter.
    const struct {
        int mode;
        float ground;
        float positionY;
        float expectedY; // body-space height of bone1's point after one step; NAN: below 3
    } cases[] = {
        {0, 10.0f, 0.0f, NAN},
        // Body-space ground: the point rests at the ground height plus the tip radius.
        {1, 4.5f, 0.0f, 4.5f + 0.0625f},
        {3, 4.5f, -100.0f, 4.5f + 0.0625f},
        {1, 0.0f, 0.0f, NAN},
        // World plane: the owner 10 ft down puts the plane at body height 4.
        {2, -6.0f, -10.0f, 4.0f + 0.0625f},
        {2, -20.0f, -10.0f, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CDeformableModelInstance instance;
        bind(instance);
        SClothDesc desc;
        desc.bones = {hanging(1)};
        desc.bones[0].tip[0] = 1.0f; // sideways: it swings down under gravity without a ground
        desc.bones[0].tip[1] = 0.0f;
        CClothSim cloth;
        loadAndSetup(cloth, desc, instance);
        // The height is shared by all cloths, so each case has to set its own before the step.
        cloth.setWorldGroundHeight(c.ground);
        const CVector position(0, c.positionY, 0);
        cloth.process(1.0f / 30.0f, &instance, nullptr, &position, &identity, c.mode);
        EXPECT_EQ(worldGroundHeight, c.ground);
        // NAN marks the cases without contact. It compares unequal even to itself, so it has to be
        // asked for with isnan. A free point only has to fall below its starting height of 4.
        if (std::isnan(c.expectedY)) {
            EXPECT_LT(cloth.mSims[0].mPoint.y, 4.0f);
        } else {
            EXPECT_FLOAT_EQ(cloth.mSims[0].mPoint.y, c.expectedY);
        }
    }
}

TEST_F(ClothTest, VerletStepActsThirtyTwoTimesStronger) {
    addRope();
    float y[2];
    for (int verlet : {0, 1}) {
        CDeformableModelInstance instance;
        bind(instance);
        SClothDesc desc;
        desc.bones = {hanging(1)};
        desc.bones[0].tip[0] = 1.0f; // sideways from its origin at (0, 4, 0)
        desc.bones[0].tip[1] = 0.0f;
        desc.bones[0].useVerlet = verlet;
        CClothSim cloth;
        loadAndSetup(cloth, desc, instance);
        cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
        const SBoneSim& s = cloth.mSims[0];
        y[verlet] = s.mPoint.y;
        EXPECT_NEAR(distance(s.mPoint, CVector(0, 4, 0)), 1.0f, 1e-5f); // the length holds
        if (verlet) {
            // The two points are equal after the step, so their difference carries no motion into
            // the next one.
            EXPECT_EQ(s.mPrevPoint, s.mPoint);
        }
    }
    // Spring step: 32 * dt^2 = 0.036 ft down; Verlet: 32 times that before the length pulls back.
    EXPECT_NEAR(y[0], 4.0f - 32.0f / 900.0f, 2e-3f);
    // 32 times 0.0356 is a drop of 1.14 ft. Pulled back to one foot from the bone at height 4, the
    // point ends about 0.75 below it, near 3.25.
    EXPECT_LT(y[1], 3.5f);
}

TEST_F(ClothTest, RootBoneWritesOriginAndIdentity) {
    addRope();
    CDeformableModelInstance instance;
    bind(instance);
    SClothDesc desc;
    // A bone without a parent is simulated by its own origin. Setup drops the tip offset that
    // hanging gives it, and the point starts at the root's height of 5.
    desc.bones = {hanging(0)};
    CClothSim cloth;
    loadAndSetup(cloth, desc, instance);
    EXPECT_EQ(cloth.mSims[0].mParentBone, -1);
    EXPECT_EQ(cloth.mSims[0].mPoint, CVector(0, 5, 0));
    EXPECT_EQ(cloth.mSims[0].mTipOffset, vzero);
    // A turn about x that the step has to overwrite: afterwards the root's rotation is the
    // identity, and its origin has followed the falling point.
    instance.setBoneOrientInParentBoneSpace(0, CQuat(0.8f, 0.6f, 0, 0));
    cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
    const CVector p = cloth.mSims[0].mPoint;
    const CVector origin = instance.getBoneOrgInBodySpace(0);
    EXPECT_FLOAT_EQ(origin.y, p.y);
    EXPECT_EQ(instance.mPose[0].mRot.w, 1.0f);
    EXPECT_EQ(instance.mPose[0].mRot.x, 0.0f);
}

TEST_F(ClothTest, CapsulesPushPointsOutRadially) {
    // Filled in by hand, since no setup runs here: a capsule along z from 0 to 2 with radius 0.5.
    // The values that setup would derive, such as the mean radius and the length, have to be given
    // too.
    SCollideBone c{};
    c.mRadiusX = c.mRadiusY = 0.5f;
    c.mRadiusMean = 0.5f;
    c.mLength = 2.0f;
    c.mBodyToLocal = kMatrixIdentity;
    c.mOrigin = CVector(0, 0, 0);
    // A point exactly one radius away is no hit. The ends are round: (0, 0, 2.25) lies 0.25 past
    // the far end and goes out to 2.5, while (0.4, 0, -0.4) is 0.57 from the near end and is
    // missed although both parts are below 0.5.
    const struct {
        CVector in;
        bool hit;
        CVector out;
    } cases[] = {
        {{0.5f, 0, 1}, false, {0.5f, 0, 1}}, // on the side surface: left alone
        {{0.25f, 0, 1}, true, {0.5f, 0, 1}}, // inside the side: out along x
        {{0, -0.1f, 0.5f}, true, {0, -0.5f, 0.5f}},  {{0, 0, -0.25f}, true, {0, 0, -0.5f}}, // near cap
        {{0, 0, 2.25f}, true, {0, 0, 2.5f}},                                                // far cap
        {{0.4f, 0, -0.4f}, false, {0.4f, 0, -0.4f}}, {{0, 0, 3.0f}, false, {0, 0, 3.0f}},
    };
    for (const auto& k : cases) {
        CVector p = k.in;
        EXPECT_EQ(c.pushOut(p, 0.0f), k.hit) << k.in.x << " " << k.in.y << " " << k.in.z;
        EXPECT_NEAR(p.x, k.out.x, 1e-6f);
        EXPECT_NEAR(p.y, k.out.y, 1e-6f);
        EXPECT_NEAR(p.z, k.out.z, 1e-6f);
    }
    // The point's radius widens the capsule.
    CVector p(0.55f, 0, 1);
    // 0.55 is outside the bare radius of 0.5 but inside 0.5 + 0.1, so the point goes out to 0.6.
    EXPECT_TRUE(c.pushOut(p, 0.1f));
    EXPECT_FLOAT_EQ(p.x, 0.6f);
}

TEST_F(ClothTest, AngleLimitsHoldThePitch) {
    addRope();
    for (int limit : {0, 1}) {
        CDeformableModelInstance instance;
        bind(instance);
        SClothDesc desc;
        // The first version that reads the switch for the angle limits.
        desc.version = 12;
        SClothBoneDesc b = hanging(1);
        b.tip[1] = 0.0f;
        b.tip[2] = 1.0f; // sticks out forward; gravity pulls it down (positive pitch)
        b.limitAngles = limit;
        b.pitchMin = -0.5f;
        b.pitchMax = 0.5f;
        desc.bones = {b};
        CClothSim cloth;
        loadAndSetup(cloth, desc, instance);
        float maxPitch = -10.0f;
        for (int i = 0; i < 40; ++i) {
            instance.poseToHome(nullptr); // the animation's pose each frame
            cloth.process(1.0f / 30.0f, &instance, nullptr, nullptr, nullptr, 0);
            const CVector d = cloth.mSims[0].mPoint - CVector(0, 4, 0);
            // The largest pitch of the whole swing is kept, so passing the limit for a single
            // frame would show.
            maxPitch = std::max(maxPitch, delta2Orient(d).pitch);
        }
        if (limit) {
            EXPECT_LE(maxPitch, 0.5f + 1e-4f);
            // The point must also come close to the limit. Otherwise a cloth that hardly moved
            // would pass.
            EXPECT_GT(maxPitch, 0.45f);
        } else {
            // Without the limit the same swing goes past twice the allowed pitch, so it is the
            // limit that holds it in the other run.
            EXPECT_GT(maxPitch, 1.0f);
        }
    }
}

TEST_F(ClothTest, ImpulsesReachTheNearestPointOrAll) {
    addRope();
    CDeformableModelInstance instance;
    bind(instance);
    SClothDesc desc;
    desc.bones = {hanging(1), hanging(2), hanging(3)};
    desc.bones[1].inertia = 0.5f;
    CClothSim cloth;
    loadAndSetup(cloth, desc, instance);
    cloth.mActivity = 0.0f;
    // The points are at heights 3, 2 and 1, so bone2 is nearest, 0.2 away. It takes the force
    // times one minus its inertia: 4 * (1 - 0.5) = 2.
    cloth.applyForceToLocation(CVector(0, 2.2f, 0), CVector(4, 0, 0));
    EXPECT_EQ(cloth.mSims[1].mVel, CVector(2, 0, 0));
    EXPECT_EQ(cloth.mSims[0].mVel, vzero);
    EXPECT_EQ(cloth.mActivity, 1.0f);
    // Equally near: the first wins.
    cloth.applyForceToLocation(CVector(0, 2.5f, 0), CVector(1, 0, 0));
    EXPECT_FLOAT_EQ(cloth.mSims[0].mVel.x, 0.99f);
    // Spread: the force plus at most a tenth of each component either way.
    cloth.applyForceToSystem(CVector(10, -5, 0));
    for (int i = 0; i < 3; ++i) {
        const SBoneSim& s = cloth.mSims[i];
        // The spread is a share of each component, so a component of zero stays exactly zero.
        EXPECT_EQ(s.mVel.z, 0.0f);
    }
    // Read on the third bone, which no earlier push has touched. For x the force of 10 gives 9 to
    // 11, and inertia takes a hundredth off.
    const float k = 1.0f - 0.01f;
    EXPECT_GE(cloth.mSims[2].mVel.x, 9.0f * k);
    EXPECT_LE(cloth.mSims[2].mVel.x, 11.0f * k);
    EXPECT_GE(cloth.mSims[2].mVel.y, -5.5f * k);
    EXPECT_LE(cloth.mSims[2].mVel.y, -4.5f * k);

    CClothSim empty;
    empty.mActivity = 0.0f;
    // With no points there is none to push, but the call still raises the activity to 1.
    empty.applyForceToLocation(vzero, CVector(1, 0, 0));
    EXPECT_EQ(empty.mActivity, 1.0f);
}

TEST_F(ClothTest, SubStepsEndOnTheAnimatedPoseBlend) {
    addRope();
    CDeformableModelInstance instance;
    bind(instance);
    SClothDesc desc;
    desc.bones = {hanging(1)};
    desc.bones[0].tip[0] = 1.0f;
    desc.bones[0].tip[1] = 0.0f;
    CClothSim cloth;
    loadAndSetup(cloth, desc, instance);
    // The number after the time is the count of sub-steps. The last of them must leave the same
    // rotation in the cloth's own buffer and in the instance.
    cloth.process(1.0f / 30.0f, 2, &instance, nullptr, nullptr, nullptr, 0);
    // The buffer keeps what the simulation wrote last.
    SPoseBone pose[5];
    instance.getPose(pose);
    EXPECT_EQ(cloth.mSimPose[1].mRot.w, pose[1].mRot.w);
    EXPECT_EQ(cloth.mSimPose[1].mRot.z, pose[1].mRot.z);
    EXPECT_NE(pose[1].mRot.z, 0.0f); // the point fell: the bone turned about z
}

} // namespace
