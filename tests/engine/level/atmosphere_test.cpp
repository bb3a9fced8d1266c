// The set's fog with its ramp, the ambient light of rooms, the moon light, the volumetric fog
// sprites, and the set's frame step carrying the sky and the water along.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/water.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/rate_limit.h"
#include "engine/scene/skybox.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/still_game.h"
#include "tests/support/temp_disc.h"
#include "tests/support/water_writer.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests the atmosphere through the global gPortalSet, which all the tests here share. SetUp
// unloads the set and applies a known fog and ambient light with a ramp time of 0, and the
// expected numbers in the tests start from those values. The setters give a target,
// processAtmosphere moves the current values toward it by the frame time, and expectFog reads back
// the current values rather than the target. Because the set outlives a test, TearDown drops the
// fog sprites and unloads, and tests that lend it local rooms take them out first.
class Atmosphere : public ::testing::Test {
  protected:
    void SetUp() override {
        gPortalSet->unload();
        // A level with fog, whatever the last set loaded had.
        gPortalSet->mFogEnabled = 1;
        gPortalSet->mFogAllowed = 1;
        // A ramp time of 0 puts the values in force at once, with no processAtmosphere call needed
        // before they are read.
        gPortalSet->setFog(10, 20, 30, 100, 500, 0.5f, 0);
        gPortalSet->setAmbientLight(0.2f, 0.3f, 0.4f, 0);
    }
    void TearDown() override {
        gPortalSet->killVolFog();
        gPortalSet->mVolFogEnabled = 0;
        gPortalSet->unload();
    }
    static void expectFog(int r, int g, int b, float begin, float end, float max) {
        int fr, fg, fb;
        float fbegin, fend, fmax;
        gPortalSet->getFog(&fr, &fg, &fb, &fbegin, &fend, &fmax);
        EXPECT_EQ(fr, r);
        EXPECT_EQ(fg, g);
        EXPECT_EQ(fb, b);
        EXPECT_FLOAT_EQ(fbegin, begin);
        EXPECT_FLOAT_EQ(fend, end);
        EXPECT_FLOAT_EQ(fmax, max);
    }
};

} // namespace

TEST_F(Atmosphere, NegativeFogValuesKeepTheirTargetAndTheMaximumIsClamped) {
    // The clamp warning prints at most once a second, and an earlier test may have printed it
    // lately: one clamp a second ago settles its clock, so the next one is due.
    const bool wasVirtual = OSIsVirtualTime();
    // With virtual time the clock moves by exactly what the test adds, so the once-a-second limit
    // can be crossed without waiting. The earlier mode is put back at the end of the test.
    OSSetVirtualTime(true);
    const OSTime second = OSTime(SOnceASecond::kTicks) * kTimeBasePerEngineTick;
    OSAdvanceVirtualTime(second);
    gPortalSet->setFog(-1, -1, -1, -1, -1, 2.0f, 0);
    OSAdvanceVirtualTime(second);
    CReportCapture capture;
    gPortalSet->setFog(-1, -1, -1, -1, -1, 2.0f, 0);
    expectFog(10, 20, 30, 100, 500, 1.0f);
    EXPECT_NE(capture.text().find("CPortalSet::setFog - Clamping maxValue of 2.000000 to 1.0\n"), std::string::npos);
    // Green, start and maximum are negative and stay at 20, 100 and the 1.0 left by the clamp,
    // while red, blue and end take their new values.
    gPortalSet->setFog(40, -5, 60, -1, 800, -1, 0);
    expectFog(40, 20, 60, 100, 800, 1.0f);
    OSSetVirtualTime(wasVirtual);
}

TEST_F(Atmosphere, FogRampReachesTheTargetInWholeColourSteps) {
    gPortalSet->setFog(255, 0, 100, 200, 900, 0.9f, 2.0f);
    expectFog(10, 20, 30, 100, 500, 0.5f); // nothing moves before the first frame
    int previous = 10;
    // A ramp of 2 seconds at 30 frames a second takes 60 steps. The loop does 59 of them, so red
    // has to climb from 10 without reaching 255 yet.
    for (int frame = 1; frame < 60; frame++) {
        gPortalSet->processAtmosphere(1.0f / 30.0f);
        int r = gPortalSet->mFogColor[0];
        EXPECT_GE(r, previous);
        EXPECT_LT(r, 255) << frame; // whole steps toward zero stop short
        previous = r;
    }
    // The extra 1e-4 seconds cover the rounding left by 59 float subtractions. Without them a
    // sliver of ramp time could remain and the values would stop just short of the target.
    gPortalSet->processAtmosphere(1.0f / 30.0f + 1e-4f);
    expectFog(255, 0, 100, 200, 900, 0.9f);
    EXPECT_EQ(gPortalSet->mFogRampTime, 0.0f);
}

TEST_F(Atmosphere, AmbientRampLandsOnTheTargetAndRoomsTakeTheirAmbient) {
    gPortalSet->setAmbientLight(1.0f, -1.0f, 0.0f, 0.5f);
    // Half of the 0.5 second ramp has passed, so red has gone half its way: 0.2 + (1.0 - 0.2) ×
    // 0.5 = 0.6.
    gPortalSet->processAtmosphere(0.25f);
    EXPECT_NEAR(gPortalSet->mAmbient[0], 0.6f, 1e-6f);
    EXPECT_NEAR(gPortalSet->mAmbient[1], 0.3f, 1e-6f); // negative channel kept
    gPortalSet->processAtmosphere(0.4f);               // longer than the ramp left
    EXPECT_FLOAT_EQ(gPortalSet->mAmbient[0], 1.0f);
    EXPECT_FLOAT_EQ(gPortalSet->mAmbient[2], 0.0f);

    CRoom indoor, outdoor;
    outdoor.mOutdoor = true;
    gPortalSet->mRooms[0] = &indoor;
    gPortalSet->mRooms[1] = &outdoor;
    gPortalSet->mNumRooms = 2;
    gPortalSet->setMoonAmbient(0.05f, 0.06f, 0.07f);
    float r, g, b;
    gPortalSet->getAmbientForRoom(0, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // The ambient blue is 0 by now, so the 0.07 read for the outdoor room can come only from the
    // moon's ambient.
    gPortalSet->getAmbientForRoom(1, &r, &g, &b);
    EXPECT_FLOAT_EQ(b, 0.07f);
    // Index 2 is past the two rooms and gives black instead of reading a room that is not there.
    gPortalSet->getAmbientForRoom(2, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);
    // The two rooms live on this test's stack. They must be out of the set before TearDown unloads
    // it, or unload would work on objects it does not own.
    gPortalSet->mNumRooms = 0;
    gPortalSet->mRooms[0] = gPortalSet->mRooms[1] = nullptr;
}

TEST_F(Atmosphere, ApplyFogSwitchesTheRendererFog) {
    gPortalSet->applyFog();
    EXPECT_EQ(CMini3D::fogFlag, 1);
    EXPECT_FLOAT_EQ(CMini3D::fogMax, 500);
    // Clearing mFogAllowed alone is enough to switch the fog off, although mFogEnabled is still 1.
    // The start distance then moves out to 1e20, beyond anything drawn.
    gPortalSet->mFogAllowed = 0;
    gPortalSet->applyFog();
    EXPECT_EQ(CMini3D::fogFlag, 0);
    EXPECT_FLOAT_EQ(CMini3D::fogMin, 1e20f);
    gPortalSet->mFogAllowed = 1;
}

TEST_F(Atmosphere, MoonLight) {
    auto list = std::make_unique<CDisplayList>();
    gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-100, 0, -100), CVector(100, 50, 100));
    struct Case {
        int r, g, b;
        float intensity;
        unsigned colour;
    };
    // Intensity is the length of the colour vector over 255, and the colour is that vector scaled
    // back to length 255. For (100, 100, 0) the length is 141.42, so the intensity is about 0.555
    // and each lit channel becomes 100 / 141.42 × 255 = 180, which is 0xb4. An intensity may
    // exceed 1, as the 510 case shows, while the colour stays within a byte a channel.
    const Case cases[] = {
        {0, 0, 0, 0.0f, 0u},
        {255, 0, 0, 1.0f, 0xff0000u},
        {0, 0, 510, 2.0f, 0x0000ffu},
        {100, 100, 0, 141.42136f / 255.0f, 0xb4b400u},
    };
    for (const Case& c : cases) {
        gPortalSet->setMoonColor(c.r, c.g, c.b);
        gPortalSet->getMoon(*list);
        EXPECT_NEAR(list->moonLight.intensity, c.intensity, 1e-5f);
        EXPECT_EQ(list->moonLight.color, c.colour) << c.r << " " << c.g << " " << c.b;
    }
    gPortalSet->setMoonDir(CVector(0, -3, 0));
    EXPECT_FLOAT_EQ(gPortalSet->mMoonDir.y, -1.0f);
    gPortalSet->getMoon(*list);
    EXPECT_STREQ(list->moonLight.name, "moon");
    EXPECT_EQ(list->moonLight.lightType, eLightDirectional);
    // Far up the light's path, clamped into the set's box.
    EXPECT_FLOAT_EQ(list->moonLight.position.y, 50.0f);
    EXPECT_FLOAT_EQ(list->moonLight.position.x, 0.0f);
    // A zero direction has no length to divide by. It has to stay zero, since a NaN would fail
    // this comparison and spread into the light's position.
    gPortalSet->setMoonDir(CVector(0, 0, 0));
    EXPECT_EQ(gPortalSet->mMoonDir.lengthSq(), 0.0f);
}

TEST_F(Atmosphere, VolumetricFogSpritesAreCappedAndWrapAroundTheBox) {
    gPortalSet->mBoundingBox = CBoundingBox3D(CVector(0, 0, 0), CVector(10, 20, 30));
    gPortalSet->mVolFogEnabled = 1;
    gPortalSet->mVolFogCount = 5000;
    gRandomNumber = 12345;
    gPortalSet->initVolFog();
    ASSERT_NE(gPortalSet->mVolFogPos, nullptr);
    EXPECT_EQ(gPortalSet->mVolFogCount, 4000);
    for (int i = 0; i < gPortalSet->mVolFogCount; i++) {
        const CVector& p = gPortalSet->mVolFogPos[i];
        ASSERT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 20 && p.z >= 0 && p.z <= 30);
        ASSERT_TRUE(gPortalSet->mVolFogVel[i] >= -0.75f && gPortalSet->mVolFogVel[i] <= 1.25f);
    }
    gPortalSet->mVolFogPos[0] = CVector(9.5f, 1, 29);
    // Over one second x goes 9.5 + 1 = 10.5 and wraps to 0.5, y goes 1 - 2 = -1 and wraps to 19,
    // and z goes 29 + 2 = 31 and wraps to 1. Both ends of the box are crossed this way.
    gPortalSet->mVolFogDrift = CVector(1, -2, 2);
    gPortalSet->processVolFog(1.0f);
    EXPECT_FLOAT_EQ(gPortalSet->mVolFogPos[0].x, 0.5f);
    EXPECT_FLOAT_EQ(gPortalSet->mVolFogPos[0].y, 19.0f);
    EXPECT_FLOAT_EQ(gPortalSet->mVolFogPos[0].z, 1.0f);

    gPortalSet->mVolFogEnabled = 0;
    gPortalSet->initVolFog(); // disabled: the old sprites go and none come
    EXPECT_EQ(gPortalSet->mVolFogPos, nullptr);
}

TEST_F(Atmosphere, RoomsSeeThemselvesAndTheirPvs) {
    CRoom a, b;
    b.mNumPvsRooms = 1;
    b.mPvsRooms[0] = 0;
    gPortalSet->mRooms[0] = &a;
    gPortalSet->mRooms[1] = &b;
    gPortalSet->mNumRooms = 2;
    EXPECT_TRUE(gPortalSet->canPossiblySeeRoomFromOtherRoom(0, 0)); // empty list
    EXPECT_TRUE(gPortalSet->canPossiblySeeRoomFromOtherRoom(1, 1));
    EXPECT_TRUE(gPortalSet->canPossiblySeeRoomFromOtherRoom(1, 0));
    // The relation has a direction: the list of the first room is searched for the second. Room 1
    // lists room 0, but room 0 lists nothing, so only one of the two orders holds.
    EXPECT_FALSE(gPortalSet->canPossiblySeeRoomFromOtherRoom(0, 1));
    EXPECT_FALSE(gPortalSet->canPossiblySeeRoomFromOtherRoom(-1, 0));
    // The range check wins over the rule that a room sees itself, so equal indices past the last
    // room still give false.
    EXPECT_FALSE(gPortalSet->canPossiblySeeRoomFromOtherRoom(2, 2));
    gPortalSet->mNumRooms = 0;
    gPortalSet->mRooms[0] = gPortalSet->mRooms[1] = nullptr;
}

// A second of frames moves a cloud of the set's sky as its velocity says and plays the water's
// animation a frame a frame.
TEST_F(Atmosphere, TheFrameStepMovesTheSkyAndTheWater) {
    SLevelSetDesc d = generatedLevel(1, 1, 20.0f, 0, 1);
    SSkyLayerDesc cloud;
    cloud.type = 3;
    cloud.texture = "cloud.tga";
    cloud.start[1] = 400.0f;
    cloud.velocity[0] = 30.0f; // feet a second
    cloud.radius = 5000.0f;
    cloud.fadeDistance = 6000.0f;
    d.sky.layers.push_back(cloud);
    d.waterEnabled = true;
    CTempDisc disc;
    disc.add("sets/sea.bst", writeLevelSet(d));
    // The animation file shares the set's base name, and loading "sea" brings in its 40 frames
    // along with the set.
    disc.add("sets/sea.wdf", writeWaterAnimation(40, 4, 0.05f));
    disc.mount();
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("sea", error, messages)) << static_cast<const char*>(error);
    ASSERT_EQ(gWater.getNumFrames(), 40);
    ASSERT_TRUE(gPortalSet->getWaterEnable());
    SkyBoxLayerTranslating* drift = gSkyBox.mLayers[0] ? gSkyBox.mLayers[0]->GetTranslation() : nullptr;
    ASSERT_NE(drift, nullptr);
    const CVector before = drift->GetCurrentPosition();
    CStillGame game; // its frame time is the first frame's, a thirtieth of a second
    ASSERT_FLOAT_EQ(game.getGameFrameTime(), 1.0f / 30.0f);
    for (int frame = 0; frame < 30; ++frame) {
        gPortalSet->process();
    }
    const CVector after = drift->GetCurrentPosition();
    // Thirty frames of a thirtieth of a second at 30 feet a second make 30 feet. The tolerance
    // allows for the rounding of thirty float additions.
    EXPECT_NEAR(after.x - before.x, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(after.z, before.z);
    EXPECT_EQ(gWater.getCurrentFrame(), 30);
    // Ten more steps after the thirty bring the total to 40, the number of frames in the file, so
    // the index wraps from 39 to 0.
    for (int frame = 0; frame < 10; ++frame) {
        gPortalSet->process();
    }
    EXPECT_EQ(gWater.getCurrentFrame(), 0) << "the fortieth step starts the animation over";
    // Points gGameBase at gGame while the local game still exists; the local's destructor runs
    // after this line.
    gGameBase = gGame;
}
