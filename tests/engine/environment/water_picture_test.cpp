// The level water drawn by the real back end: from above, the sea covers the screen below the
// horizon and leaves the sky above it, and stays behind land drawn before it, also in the corner
// its reflection texture is drawn in; the plane over the sky box is the fog's colour from above,
// and from below a dark plane overhead with the fog as a backdrop beyond it.
#include "engine/environment/water_actor.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/display_list.h"
#include "engine/scene/render_switches.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tests/support/water_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSky = 0xFF2040E0u;  // the clear colour standing for the sky
constexpr int kFog[3] = {200, 120, 40}; // an orange fog, unlike sky and sea

class WaterPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
        mDisc.add("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        mDisc.mount();
        initScratchMemory();
        mSavedScratch = CMini3D::tempVertexBuffer;
        CMini3D::tempVertexBuffer = mScratch.data();
        CMini3D::cache2DTextures();
        gSpecialTextures.clear();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(gSpecialTextures.request(256, 256, 0));
        }
        CMini3D::createSpecialTextures();
        mSavedFlag = gPortalSet->mWaterEnabled;
        gPortalSet->mWaterEnabled = 1;
        // The set's water settings as a fresh set has them, whatever an earlier set left.
        std::memcpy(mSavedColour, gPortalSet->mStillWaterColor, sizeof(mSavedColour));
        mSavedOpacity = gPortalSet->mWaterOverSkyLevel;
        mSavedMoon = gPortalSet->mMoonDir;
        const int32_t sea[3] = {2, 136, 130};
        std::memcpy(gPortalSet->mStillWaterColor, sea, sizeof(sea));
        gPortalSet->mWaterOverSkyLevel = 0.75f;
        gPortalSet->mMoonDir = CVector(0.0f, -1.0f, 0.0f);
        gPortalSet->getFog(&mSavedFog[0], &mSavedFog[1], &mSavedFog[2], &mSavedFogRange[0], &mSavedFogRange[1],
                           &mSavedFogRange[2]);
        gPortalSet->setFog(kFog[0], kFog[1], kFog[2], 100.0f, 400.0f, 1.0f, 0.0f);
        gPortalSet->mNumVisibleRooms = 0; // no room shows the sky: the reflection is grey
        String loadError;
        const std::string bytes = writeWaterAnimation(4, 32, 0.02f);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(gWater.loadBinary(in, loadError)) << static_cast<const char*>(loadError);
        gWater.setHeight(0.0f, 0.0f);
    }
    void TearDown() override {
        gWater.kill();
        gPortalSet->mWaterEnabled = mSavedFlag;
        std::memcpy(gPortalSet->mStillWaterColor, mSavedColour, sizeof(mSavedColour));
        gPortalSet->mWaterOverSkyLevel = mSavedOpacity;
        gPortalSet->mMoonDir = mSavedMoon;
        gPortalSet->setFog(mSavedFog[0], mSavedFog[1], mSavedFog[2], mSavedFogRange[0], mSavedFogRange[1],
                           mSavedFogRange[2], 0.0f);
        CMini3D::freeSpecialTextures();
        gSpecialTextures.clear();
        killScratchMemory();
        CMini3D::tempVertexBuffer = mSavedScratch;
        killTexture();
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    }
    // The scene camera at `eye` pitched by `pitch` radians (positive looks down), handed to the
    // renderer.
    void aim(const CVector& eye, float pitch) {
        CMatrix orient;
        orient.genMatrix(CEulerAngles(pitch, 0.0f, 0.0f));
        mScene.visibility.setProjection(0, 1.0f, 1.0f, 1.0f, 2000.0f);
        mScene.visibility.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        mScene.visibility.setView(eye, orient);
        mScene.visibility.setCameraToMini3D();
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    }
    static void clearToSky() {
        CMini3D::setARGB(kSky);
        CMini3D::clear(0x1B);
        CMini3D::setARGB(0xFFFFFFFFu);
    }
    // The frame-buffer pixel at a virtual-screen point.
    static SRGBPixel at(float x, float y) {
        return readEFBPixel(int(std::lround(x * scaleX)), int(std::lround(y * scaleY)));
    }
    static bool near(const SRGBPixel& p, int r, int g, int b, int tolerance = 24) {
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
    }
    static bool isSky(const SRGBPixel& p) { return near(p, (kSky >> 16) & 0xFF, (kSky >> 8) & 0xFF, kSky & 0xFF); }
    static bool isFog(const SRGBPixel& p) { return near(p, kFog[0], kFog[1], kFog[2]); }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CMini3DCameraGuard mCamera;
    std::vector<unsigned char> mScratch = std::vector<unsigned char>(0x80000);
    void* mSavedScratch = nullptr;
    CDisplayList mList;
    CDisplayListScene mScene;
    int32_t mSavedFlag = 0;
    int32_t mSavedColour[3] = {0, 0, 0};
    float mSavedOpacity = 0.0f;
    CVector mSavedMoon{0.0f, 0.0f, 0.0f};
    int mSavedFog[3] = {0, 0, 0};
    float mSavedFogRange[3] = {0.0f, 0.0f, 0.0f};
};

TEST_F(WaterPictureTest, FromAboveTheSeaCoversTheScreenBelowTheHorizonAndTheSkyStaysAbove) {
    aim(CVector(10.0f, 12.0f, 10.0f), 0.0f); // level: the horizon halves the screen
    CMini3D::beginScene();
    gWater.renderReflection(mList, &mScene);
    clearToSky();
    gWater.render(mList, &mScene);
    CMini3D::endScene();
    EXPECT_EQ(CMini3D::renderToTextureFlag, 0);
    for (float x : {40.0f, 320.0f, 600.0f}) {
        for (float y : {20.0f, 120.0f, 200.0f}) {
            const SRGBPixel p = at(x, y);
            EXPECT_TRUE(isSky(p)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
        for (float y : {300.0f, 400.0f, 470.0f}) {
            const SRGBPixel p = at(x, y);
            EXPECT_FALSE(isSky(p)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
            // The sea's green-blue over the grey reflection: more green than red, not the sky.
            EXPECT_GT(p.g, p.r + 20) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
}

TEST_F(WaterPictureTest, LandDrawnBeforeTheSeaStaysInFrontOfItAlsoWhereTheReflectionWasDrawn) {
    aim(CVector(10.0f, 12.0f, 10.0f), 0.3f); // looking down: the sea fills the screen's lower part
    CMini3D::beginScene();
    // As the view draws a frame: the reflection, the clear and the sky, the land, then the sea.
    gWater.renderReflection(mList, &mScene);
    clearToSky();
    // Land over the left half, nearer than any sea: its depth must hold the sea back in the
    // top-left corner where the reflection texture was drawn too.
    constantColor = GXColor{150, 90, 30, 255};
    setRenderStates(kRenderDepthTest | kRenderDepthWrite, eWiiVertexColorTex, nullptr);
    renderQuad(0.0f, 0.0f, 320.0f, 480.0f, 0.001f * zMax, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
    constantColor = GXColor{255, 255, 255, 255};
    resetRenderStateMemory();
    gWater.render(mList, &mScene);
    CMini3D::endScene();
    // Inside the 256-pixel corner the reflection was drawn in, and below it.
    const float points[][2] = {{40.0f, 200.0f}, {200.0f, 240.0f}, {40.0f, 420.0f}};
    for (const auto& p : points) {
        const SRGBPixel land = at(p[0], p[1]);
        EXPECT_TRUE(near(land, 150, 90, 30, 8))
            << p[0] << "," << p[1] << ": " << land.r << " " << land.g << " " << land.b;
    }
    const SRGBPixel sea = at(480.0f, 420.0f);
    EXPECT_GT(sea.g, sea.r + 20) << "the sea beside the land: " << sea.r << " " << sea.g << " " << sea.b;
}

TEST_F(WaterPictureTest, OverTheSkyBoxTheFogPlaneFromAboveAndTheDarkPlaneAndFogBackdropFromBelow) {
    const int polyFlagBefore = CMini3D::polyFlag;
    // Above: the fog-coloured plane below the horizon, the sky above it.
    aim(CVector(0.0f, 10.0f, 0.0f), 0.0f);
    CMini3D::beginScene();
    clearToSky();
    gWater.renderOverSkyBox();
    CMini3D::endScene();
    for (float x : {40.0f, 320.0f, 600.0f}) {
        EXPECT_TRUE(isSky(at(x, 150.0f))) << x;
        const SRGBPixel below = at(x, 400.0f);
        EXPECT_TRUE(isFog(below)) << x << ": " << below.r << " " << below.g << " " << below.b;
    }

    // Below, looking up at 30 degrees: the surface overhead is near and keeps the backdrop off
    // the top of the screen; beyond it, lower down, the fog wall at the fog's end.
    aim(CVector(0.0f, -30.0f, 0.0f), -0.5236f);
    CMini3D::beginScene();
    clearToSky();
    gWater.renderOverSkyBox();
    CMini3D::endScene();
    for (float x : {60.0f, 320.0f, 580.0f}) {
        const SRGBPixel top = at(x, 20.0f);
        EXPECT_TRUE(isSky(top)) << x << ": " << top.r << " " << top.g << " " << top.b;
        const SRGBPixel bottom = at(x, 460.0f);
        EXPECT_TRUE(isFog(bottom)) << x << ": " << bottom.r << " " << bottom.g << " " << bottom.b;
    }
    EXPECT_EQ(CMini3D::polyFlag, polyFlagBefore) << "the state comes back";
}

TEST_F(WaterPictureTest, NothingIsDrawnWhileTheSwitchIsOffOrIntoARenderTexture) {
    aim(CVector(10.0f, 12.0f, 10.0f), 0.3f);
    for (int c = 0; c < 2; ++c) {
        CMini3D::beginScene();
        clearToSky();
        if (c == 0) {
            gRenderGlobalWater = false;
            gWater.renderReflection(mList, &mScene);
            gWater.render(mList, &mScene);
            gWater.renderOverSkyBox();
            gRenderGlobalWater = true;
        } else {
            CMini3D::renderToTextureFlag = 1; // as while another pass draws into a texture
            gWater.renderReflection(mList, &mScene);
            gWater.render(mList, &mScene);
            CMini3D::renderToTextureFlag = 0;
        }
        CMini3D::endScene();
        EXPECT_TRUE(isSky(at(320.0f, 400.0f))) << c;
    }
}

TEST_F(WaterPictureTest, AWaterVolumeDrawsItsPassesAndPutsTheRendererBack) {
    auto pool = std::make_unique<CWaterActor>(); // actors live at 32-bit addresses
    pool->pos = CVector(0.0f, 0.0f, 30.0f);
    pool->size = CVector(20.0f, 2.0f, 20.0f);
    pool->isReflective = 0;
    pool->opacity = 0.5f;
    pool->color = 0x00FF0000u;
    String error;
    CStrList warnings;
    ASSERT_TRUE(pool->setup(error, warnings)) << static_cast<const char*>(error);
    aim(CVector(0.0f, 15.0f, 10.0f), 0.6f);
    mScene.kind = kSceneMain;
    CDisplayList list;
    CDisplayListScene* scene = list.claimScene();
    ASSERT_NE(scene, nullptr);
    scene->kind = kSceneMain;
    scene->visibility = mScene.visibility;
    pool->addToDisplayList(list);
    ASSERT_EQ(list.numNodes, 1);
    const int cull = CMini3D::cullMode, poly = CMini3D::polyFlag;
    CMini3D::beginScene();
    clearToSky();
    SDisplayListCallbackInfo info;
    info.reset();
    info.node = &list.nodes[0];
    info.displayList = &list;
    info.scene = scene;
    list.nodes[0].callback(&info);
    CMini3D::endScene();
    EXPECT_EQ(CMini3D::renderToTextureFlag, 0);
    EXPECT_EQ(CMini3D::cullMode, cull);
    EXPECT_EQ(CMini3D::polyFlag, poly);
    EXPECT_EQ(CMini3D::iptr, 0) << "the instance is popped";
    // The pool's middle shows the red-tinted screen behind it, not the plain sky.
    const SRGBPixel middle = at(320.0f, 300.0f);
    EXPECT_FALSE(isSky(middle)) << middle.r << " " << middle.g << " " << middle.b;
}

} // namespace
