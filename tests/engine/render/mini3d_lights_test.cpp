// The renderer's lighting model: stored directions, colours and what reaches the back end,
// directions in object space, the omni light and the processor's lighting of one vertex.
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Mini3DLightsTest : public ::testing::Test {
  protected:
    void SetUp() override { installRecordingBackEnd(); }
    void TearDown() override {
        unloadDLL();
        CMini3D::iptr = 0;
        CMini3D::vptr = &CMini3D::viewStack[0];
        CMini3D::setValidStates();
        CMini3D::useLighting = 1;
    }
};

TEST_F(Mini3DLightsTest, DirectionsAreStoredNormalisedAndZeroTurnsALightOff) {
    CMini3D::setLightVector(CVector(0.0f, -2.0f, 0.0f), 1);
    EXPECT_EQ(CMini3D::iLightDir[1], CVector(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(CMini3D::isLightActive(1));
    CMini3D::setLightColor(1.0f, 0.5f, 0.25f, 3);
    CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), 3);
    EXPECT_FALSE(CMini3D::isLightActive(3)) << "a coloured light without a direction is off";
    EXPECT_TRUE(backEndCalls == std::vector<std::string>{"setLightColor(3,1,0.5,0.25)"});
    float r = 0, b = 0;
    CMini3D::getLightColor(&r, nullptr, &b, 3);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(b, 0.25f);
    // The reset leaves light 0 pointing down and forward and the others dark.
    CMini3D::setValidStates();
    EXPECT_TRUE(CMini3D::isLightActive(0));
    EXPECT_NEAR(CMini3D::iLightDir[0].y, -0.57735f, 1e-5f);
    EXPECT_FALSE(CMini3D::isLightActive(1));
}

TEST(Mini3DLightsDeathTest, LightNumbersOutsideTheEightStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (int light : {8, -1}) {
        EXPECT_EXIT(CMini3D::isLightActive(light), ::testing::ExitedWithCode(1), "CMini3D::isLightActive - Bad index")
            << light;
    }
}

TEST_F(Mini3DLightsTest, LightingOneVertex) {
    for (int i = 0; i < 8; ++i) {
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
    }
    CMini3D::setAmbientLight(0.5f);
    CMini3D::constantColorA = 0.75f;
    CMini3D::setLightVector(CVector(0.0f, -1.0f, 0.0f), 0);
    CMini3D::setLightColor(1.0f, 1.0f, 1.0f, 0);
    SVertex up{0, 0, 0, 0, 1, 0, 0, 0};
    float out[4];
    CMini3D::lightPoint(&up, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 0.75f);

    // Facing along the light gets nothing from it; a negative colour darkens; channels keep
    // their order blue, green, red.
    SVertex down{0, 0, 0, 0, -1, 0, 0, 0};
    CMini3D::lightPoint(&down, out);
    EXPECT_EQ(out[2], 0.5f);
    CMini3D::setAmbientLight(0.5f, 0.4f, 0.3f);
    CMini3D::setLightColor(-0.25f, 0.0f, 0.5f, 0);
    CMini3D::lightPoint(&up, out);
    EXPECT_FLOAT_EQ(out[0], 0.8f);  // blue 0.3 + 0.5
    EXPECT_FLOAT_EQ(out[1], 0.4f);  // green
    EXPECT_FLOAT_EQ(out[2], 0.25f); // red 0.5 - 0.25
}

TEST_F(Mini3DLightsTest, DirectionsAndTheOmniLightFollowTheObjectFrame) {
    CMini3D::setLightVector(CVector(1.0f, 0.0f, 0.0f), 2);
    EXPECT_EQ(CMini3D::getLightVector(2), CVector(1.0f, 0.0f, 0.0f));
    // An object turned 90 degrees about y: its x axis is the world's -z, its z axis the world's x.
    CMatrix turned(0, 0, 1, 0, 1, 0, -1, 0, 0);
    CMini3D::instance(turned, CVector(3.0f, 0.0f, 0.0f));
    CVector d = CMini3D::getLightVector(2);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, 1.0f, 1e-6f);

    backEndCalls.clear();
    CMini3D::setOmniLight(CVector(3.0f, 0.0f, 2.0f), 10.0f, 0x80ff8000u);
    EXPECT_EQ(backEndCalls, std::vector<std::string>{"setOmniLight(10,1," + fmt(128.0f / 255.0f) + ",0)"});
    EXPECT_EQ(CMini3D::wOmniPos, CVector(3.0f, 0.0f, 2.0f));
    CVector* local = CMini3D::getOmniPosObjectSpace();
    EXPECT_NEAR(local->x, -2.0f, 1e-5f); // two along the world's z is minus two along the object's x
    EXPECT_NEAR(local->z, 0.0f, 1e-5f);
    EXPECT_TRUE(CMini3D::matricesValid & 0x10);
    CMini3D::instanceRestore();
    EXPECT_EQ(*CMini3D::getOmniPosObjectSpace(), CVector(3.0f, 0.0f, 2.0f));
}

TEST_F(Mini3DLightsTest, AmbientAndEnableReachTheBackEnd) {
    CMini3D::setAmbientLight(0.2f, 0.3f, 0.4f);
    float r, g, b;
    CMini3D::getAmbientLight(&r, &g, &b);
    EXPECT_EQ(g, 0.3f);
    CMini3D::setLightEnable(1); // already on
    CMini3D::setLightEnable(0);
    CMini3D::setLightEnable(0);
    CMini3D::setLightEnable(1);
    EXPECT_EQ(backEndCalls, (std::vector<std::string>{"setAmbientLightColor(0.2,0.3,0.4)", "enableLighting(0)",
                                                      "enableLighting(1)"}));
    APImode = 0;
    backEndCalls.clear();
    CMini3D::setAmbientLight(0.1f);
    EXPECT_TRUE(backEndCalls.empty());
    EXPECT_EQ(CMini3D::ambientBlue, 0.1f);
}

} // namespace
