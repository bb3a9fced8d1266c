// Light records: defaults and derived sizes, bounds and volumes, the box test, the texture
// slots, assignment, and the dynamic light queue.
#include "engine/ground/memory/heap.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/dynamic_light.h"
#include "engine/visibility/clip_volume.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {
// Compares axis by axis, so the error on each axis may reach e by itself; the distance between the
// points may be a little larger.
bool near(const CVector& a, const CVector& b, float e = 1e-4f) {
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

// precomputeStuff() has to come last: it derives the falloff and the world bounds from the type,
// size and position set before it. A test that changes one of those later must derive again.
CBasicLightInfo makeLight(int type, const CVector& size, const CVector& pos = CVector(0, 0, 0)) {
    CBasicLightInfo light;
    light.setDefaults();
    light.lightType = type;
    light.size = size;
    light.position = pos;
    light.precomputeStuff();
    return light;
}

// Picks one of the evenly spaced steps between lo and hi; the divisor is one less than the bound
// given to below(), so hi itself can come up.
float range(SXorShift32& rng, float lo, float hi) {
    return lo + (hi - lo) * float(rng.below(100001)) / 100000.0f;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const char* what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}
} // namespace

// The falloff is half the side, 32 / 2 = 16, and the bounds reach that far from the position on
// each axis: 5 - 16 = -11 and 5 + 16 = 21 for x.
TEST(LightInfo, TheDefaultLightIsAnOmniWithACubeOfSide32) {
    CBasicLightInfo light;
    light.setDefaults();
    light.position = CVector(5, 6, 7);
    light.precomputeStuff();
    EXPECT_EQ(light.lightType, int(eLightOmni));
    EXPECT_EQ(light.fallOff, 16.0f);
    EXPECT_TRUE(near(light.worldBounds.min, CVector(-11, -10, -9)));
    EXPECT_TRUE(near(light.worldBounds.max, CVector(21, 22, 23)));
    EXPECT_EQ(light.precomputed, 1);
    // No setDefaults() call here: construction alone gives a dynamic light blend mode 2 and leaves
    // it marked as not yet precomputed.
    CDynamicLightInfo dynamic;
    EXPECT_EQ(dynamic.precomputed, 0);
    EXPECT_EQ(dynamic.blendMode, 2);
}

// Size gives range and range gives size, but not without loss. The omni's falloff is 10 / 2 = 5,
// and going back makes a cube of side 10, so the 20 and 30 are gone.
TEST(LightInfo, SizesAndRangesDeriveBothWays) {
    CBasicLightInfo omni = makeLight(eLightOmni, CVector(10, 20, 30));
    EXPECT_EQ(omni.fallOff, 5.0f);
    omni.deriveSize();
    EXPECT_EQ(omni.size, CVector(10, 10, 10));

    // A spot's range is its z size and its aspect is width over height, 2 / 1. The focal length
    // fits 36 * range / width: 36 * 10 / 2 = 180.
    CBasicLightInfo spot = makeLight(eLightSpot, CVector(2, 1, 10));
    EXPECT_EQ(spot.fallOff, 10.0f);
    EXPECT_EQ(spot.aspect, 2.0f);
    EXPECT_EQ(spot.focalLength, 180.0f);
    // With the size wiped, deriveSize() can only use the range, aspect and focal length: the width
    // is 36 * 10 / 180 = 2, the height 2 / 2 = 1 and the depth 10.
    spot.size = CVector(0, 0, 0);
    spot.deriveSize();
    EXPECT_TRUE(near(spot.size, CVector(2, 1, 10)));

    CBasicLightInfo bad;
    bad.setDefaults();
    bad.lightType = 7;
    // EXPECT_DEATH runs its statement in a child process, so the light in this process is
    // unchanged and can serve the checks that follow.
    EXPECT_DEATH(bad.precomputeStuff(), "CBasicLightInfo::deriveSize - Shouldn't have type here 7");
    EXPECT_DEATH(bad.computeWorldToLightMatrix(nullptr), "Don't know light of 7 type");
    EXPECT_DEATH(bad.isBoxVisible(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1))), "Unknown light type 7");
    CVector normals[6];
    float distances[6];
    // Unlike the calls above, this one survives an unknown type and reports no planes, so a caller
    // has to look at the count before reading the arrays.
    EXPECT_EQ(bad.getWorldSpaceClipPlanes(normals, distances), 0);
}

// The light's position is the centre of its box. The source sits half the y size higher, 1 + 6 / 2
// = 4, while the bounds stay centred on the position.
TEST(LightInfo, AFakeSpotShinesFromHalfItsHeightAboveItsCentre) {
    CBasicLightInfo light = makeLight(eLightFakeSpot, CVector(4, 6, 8), CVector(1, 1, 1));
    EXPECT_TRUE(near(light.getLightPos(), CVector(1, 4, 1)));
    EXPECT_TRUE(near(light.worldBounds.center(), CVector(1, 1, 1)));
    EXPECT_TRUE(light.useCubeShadow());
    EXPECT_FALSE(makeLight(eLightSpot, CVector(2, 2, 8)).useCubeShadow());
}

TEST(LightInfo, BoxVisibilityCountsTouchingAndSurroundingBoxes) {
    // Side 4 means the light reaches 2 units each way. A box starting at x = 2 still counts, one
    // starting at 2.01 does not.
    CBasicLightInfo light = makeLight(eLightOmni, CVector(4, 4, 4));
    EXPECT_TRUE(light.isBoxVisible(CBoundingBox3D(CVector(2, 0, 0), CVector(3, 1, 1)))) << "touching a face";
    EXPECT_FALSE(light.isBoxVisible(CBoundingBox3D(CVector(2.01f, 0, 0), CVector(3, 1, 1))));
    EXPECT_TRUE(light.isBoxVisible(CBoundingBox3D(CVector(-9, -9, -9), CVector(9, 9, 9)))) << "surrounding";
    // Overlaps the light in x and z but starts at y = 3, above the reach of 2. One separated axis
    // is enough to reject.
    EXPECT_FALSE(light.isBoxVisible(CBoundingBox3D(CVector(-9, 3, -9), CVector(9, 9, 9))));
}

// A tall spot lights as high as its height allows: its bounds and its box test use the y extent
// for y, not the x half-width.
TEST(LightInfo, ATallSpotReachesItsFullHeight) {
    CBasicLightInfo spot = makeLight(eLightSpot, CVector(2, 10, 10)); // looks down +z
    EXPECT_NEAR(spot.worldBounds.max.y, 5.0f, 1e-4f);
    EXPECT_NEAR(spot.worldBounds.max.x, 1.0f, 1e-4f);
    // At z = 9 the beam has opened to nine tenths of its end size, a half-height of 4.5, so a box
    // from 4.0 to 4.2 is lit. Testing y against the half-width of 0.9 would reject it.
    const CBoundingBox3D high(CVector(-0.1f, 4.0f, 9.0f), CVector(0.1f, 4.2f, 9.2f));
    EXPECT_TRUE(spot.isBoxVisible(high));
    // At y = 0 only the width matters. The half-width is 1 even at the far end, so x = 1.5 lies
    // outside.
    const CBoundingBox3D wide(CVector(1.5f, 0.0f, 9.0f), CVector(1.7f, 0.2f, 9.2f));
    EXPECT_FALSE(spot.isBoxVisible(wide));
    // Centred on the beam's axis but behind the source: the beam must not open backwards as well.
    const CBoundingBox3D behind(CVector(-0.1f, -0.1f, -3.0f), CVector(0.1f, 0.1f, -2.0f));
    EXPECT_FALSE(spot.isBoxVisible(behind));
}

// Every point inside a light's clip planes lies in its clip volume, for every light type.
TEST(LightInfo, ClipVolumesHoldWhatTheClipPlanesHold) {
    // The fixed seed gives the same points on each run, so a failure can be repeated. The sequence
    // runs on from one type to the next.
    SXorShift32 rng{7};
    for (int type = 0; type <= 4; ++type) {
        CBasicLightInfo light;
        light.setDefaults();
        light.lightType = type;
        // Three different sides, an offset and a turn about each axis make swapped axes or a
        // missed rotation show up.
        light.size = CVector(3, 5, 12);
        light.position = CVector(4, -2, 1);
        light.angles = CEulerAngles(0.3f, 1.1f, -0.2f);
        light.precomputeStuff();
        CVector normals[6];
        float distances[6];
        ASSERT_EQ(light.getWorldSpaceClipPlanes(normals, distances), 6);
        CClipVolume volume;
        light.getWorldSpaceClipVolume(&volume);
        ASSERT_GE(volume.numSlabs, 3);
        int inside = 0;
        for (int i = 0; i < 4000; ++i) {
            // Samples reach 2 units past the bounds on each side, so points beyond the planes are
            // tried as well as points within them.
            const CBoundingBox3D& b = light.worldBounds;
            const CVector q(range(rng, b.min.x - 2, b.max.x + 2), range(rng, b.min.y - 2, b.max.y + 2),
                            range(rng, b.min.z - 2, b.max.z + 2));
            // A point is inside while its dot product with each normal does not exceed that
            // plane's distance. The margin of 0.001 leaves out points so near a plane that
            // rounding could put them on either side.
            bool in = true;
            for (int k = 0; k < 6; ++k) {
                in = in && q * normals[k] <= distances[k] - 1e-3f;
            }
            if (!in) {
                continue;
            }
            ++inside;
            // With radius 0 the sphere is the point itself. The check goes one way only: the
            // volume may hold more than the planes do, never less.
            EXPECT_FALSE(volume.rejectSphere(q, 0.0f)) << "type " << type;
            // A zero code means the point is within the bounds. Spots are exempt from this half of
            // the check.
            EXPECT_TRUE(light.worldBounds.codePoint(q) == 0 || type == eLightSpot) << "type " << type;
        }
        // Guards against an empty pass: if hardly any sample fell inside the planes, the checks
        // above would have proved nothing.
        EXPECT_GT(inside, 50) << type;
    }
}

// The texture list is static and shared by all lights, so it is emptied before each test and again
// afterwards; otherwise slot numbers would depend on which tests ran earlier.
class LightTextureSlots : public ::testing::Test {
  protected:
    void SetUp() override { CBasicLightInfo::resetTextureList(); }
    void TearDown() override { CBasicLightInfo::resetTextureList(); }
};

TEST_F(LightTextureSlots, NamesShareSlotsIgnoringCaseAndTheLastSlotIsTheLimit) {
    CBasicLightInfo light;
    light.setDefaults();
    light.setFalloffTexture("lights\\Spot.tga");
    const textureStruct* first = light.falloffTexture;
    ASSERT_NE(first, nullptr);
    // Falloff and gobo textures draw on the same list, so a name that differs only in case finds
    // the slot the falloff call took.
    light.setGoboTexture("LIGHTS\\spot.TGA");
    EXPECT_EQ(light.goboTexture, first);
    light.setFalloffTexture("");
    EXPECT_EQ(light.falloffTexture, nullptr);
    // Slot 0 stays with the first name, so t1 lands in slot 1 and the loop fills the list exactly
    // to its end.
    for (int i = 1; i < CBasicLightInfo::kTextureSlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "t%d", i);
        light.setGoboTexture(name);
    }
    EXPECT_EQ(light.goboTexture, &CBasicLightInfo::textureList[CBasicLightInfo::kTextureSlots - 1]);
    // A full list still serves names it already holds; only a new name is fatal.
    light.setGoboTexture("t5");
    EXPECT_EQ(light.goboTexture, &CBasicLightInfo::textureList[5]);
    EXPECT_DEATH(light.setGoboTexture("one too many"), "CBasicLightInfo::findTexture - no free texture slots");
}

TEST(LightInfo, AssignmentCopiesTheOwnTextureRecord) {
    CBasicLightInfo a;
    a.setDefaults();
    // ourMalloc() returns raw memory, so the record is filled by assignment before it is used. The
    // light owns it from here on, and freeMemory() gives it back.
    a.ownTexture = static_cast<textureStruct*>(ourMalloc(int(sizeof(textureStruct))));
    *a.ownTexture = textureStruct();
    a.ownTexture->setName("own");
    CBasicLightInfo b;
    b.setDefaults();
    b = a;
    ASSERT_NE(b.ownTexture, nullptr);
    // Each light needs a record of its own, because both are freed below; a shared pointer would
    // be freed twice.
    EXPECT_NE(b.ownTexture, a.ownTexture);
    EXPECT_STREQ(b.ownTexture->name, "own");
    // Assigns b to itself through a reference. An assignment that released the old record before
    // copying would read freed memory here.
    const CBasicLightInfo& same = b;
    b = same;
    EXPECT_STREQ(b.ownTexture->name, "own") << "self-assignment keeps it";
    a.freeMemory();
    b.freeMemory();
    EXPECT_EQ(b.ownTexture, nullptr);
}

// The queue is global. Setting the count to 0 is enough to empty it, since entries are read only
// below the count.
class DynamicLightQueue : public ::testing::Test {
  protected:
    void SetUp() override { gDynamicLightQueue->mCount = 0; }
    void TearDown() override { gDynamicLightQueue->mCount = 0; }
};

TEST_F(DynamicLightQueue, The257thLightIsDroppedAndATinyOneSilently) {
    const bool wasVirtual = OSIsVirtualTime(); // put back as found: later tests may rely on it
    OSSetVirtualTime(true);
    OSAdvanceVirtualTime(2 * OS_TIMER_CLOCK); // past any earlier warning's second
    CReportCapture report;
    const CVector at(0, 0, 0);
    // So small a glow is dropped before it takes a place, and no warning is given, unlike the drop
    // from a full queue further down.
    gDynamicLightQueue->addGlowNextFrame(&at, 0.005f, 0xFFFFFF, 0, 0, 0);
    EXPECT_EQ(gDynamicLightQueue->mCount, 0);
    EXPECT_EQ(report.text().find("dynamic lights"), std::string::npos) << "dropped silently";
    for (int i = 0; i < CDynamicLightQueue::kCapacity; ++i) {
        gDynamicLightQueue->addGlowNextFrame(&at, 2.0f, 0xFFFFFF, 0, 0, 0);
    }
    EXPECT_EQ(gDynamicLightQueue->mCount, 256);
    gDynamicLightQueue->addGlowNextFrame(&at, 2.0f, 0xFFFFFF, 0, 0, 0); // may warn, by the clock
    EXPECT_EQ(gDynamicLightQueue->mCount, 256);
    // Moves the clock past the second in which the previous call may have warned, and the report
    // is cleared, so only the next two drops are counted.
    OSAdvanceVirtualTime(2 * OS_TIMER_CLOCK);
    report.clear();
    gDynamicLightQueue->addGlowNextFrame(&at, 2.0f, 0xFFFFFF, 0, 0, 0);
    gDynamicLightQueue->addGlowNextFrame(&at, 2.0f, 0xFFFFFF, 0, 0, 0);
    EXPECT_EQ(gDynamicLightQueue->mCount, 256);
    // Two lights were dropped with no clock advance between them, so the second drop adds no line.
    EXPECT_EQ(countOf(report.text(), "**WARNING** Too many dynamic lights\n"), 1) << "once within the second";
    OSSetVirtualTime(wasVirtual);
}

TEST_F(DynamicLightQueue, GlowsAndSpotsTakeTheirSwitchesAndBlendModes) {
    const CVector at(1, 2, 3);
    struct Case {
        int lights, cast, setFlag, actorFlag, castSet, castActor;
    };
    // Lights 1 means the set only, 2 actors only and 0 both. Shadows are cast only on what is lit:
    // {2, 1} gives actor shadows but no set shadows, and with cast 0 there are none.
    const Case cases[] = {{1, 1, 1, 0, 1, 0}, {2, 1, 0, 1, 0, 1}, {0, 1, 1, 1, 1, 1}, {2, 0, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        // Emptied for each case, so the glow under test is always entry 0.
        gDynamicLightQueue->mCount = 0;
        gDynamicLightQueue->addGlowNextFrame(&at, 4.0f, 0x123456, c.lights, c.cast, 0);
        ASSERT_EQ(gDynamicLightQueue->mCount, 1);
        const CDynamicLightInfo& l = gDynamicLightQueue->mLights[0];
        EXPECT_EQ(l.lightSetFlag, c.setFlag) << c.lights;
        EXPECT_EQ(l.lightActorFlag, c.actorFlag) << c.lights;
        EXPECT_EQ(l.castSetShadows, c.castSet) << c.lights;
        EXPECT_EQ(l.castActorShadows, c.castActor) << c.lights;
        EXPECT_EQ(l.blendMode, 2);
        // The size argument is the radius, not the side, so the bounds start at 1 - 4 = -3, 2 - 4
        // = -2 and 3 - 4 = -1.
        EXPECT_EQ(l.fallOff, 4.0f);
        EXPECT_TRUE(near(l.worldBounds.min, CVector(-3, -2, -1)));
        EXPECT_NE(l.goboTexture, nullptr);
    }
    gDynamicLightQueue->mCount = 0;
    const CEulerAngles angles(0, 0, 0);
    gDynamicLightQueue->addSpotNextFrame(&at, &angles, 36.0f, nullptr, 0, nullptr);
    // The last argument picks the glow's blend mode: 0 gave mode 2 in the cases above, 1 gives
    // mode 1.
    gDynamicLightQueue->addGlowNextFrame(&at, 4.0f, 0x123456, 0, 0, 1);
    ASSERT_EQ(gDynamicLightQueue->mCount, 2);
    const CDynamicLightInfo& spot = gDynamicLightQueue->mLights[0];
    EXPECT_EQ(spot.blendMode, 0);
    EXPECT_EQ(spot.lightType, int(eLightSpot));
    EXPECT_EQ(spot.fallOff, 255.0f);
    EXPECT_EQ(spot.color, 0xFFFFFFFFu);
    EXPECT_EQ(spot.goboTexture, nullptr);
    // The call names no range, and the light gets 255. At focal length 36 the width is 36 * 255 /
    // 36 = 255, as large as the range.
    EXPECT_TRUE(near(spot.size, CVector(255, 255, 255)));
    EXPECT_EQ(gDynamicLightQueue->mLights[1].blendMode, 1);
}
