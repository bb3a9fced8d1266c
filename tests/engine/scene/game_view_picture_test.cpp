// A game view draws a world into the frame: a written textured model added to the display list
// as a node, and a 2D node, rendered through the view's passes by the real back end. The model
// shows its texture where it projects and the 2D node lies over it. With render textures made,
// a mirrored mirror camera renders with the mirrored cull mode and a node shadow is drawn in
// the grey of its distance.
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/one_room_level.h"
#include "tests/support/shadow_caster.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The 2D node: a green square of 16 virtual pixels about a screen point.
struct SSquare {
    float x, y;
};

// A view that notes the cull mode its render-to-texture scene is drawn with.
class CCullRecordingView : public CBaseView {
  public:
    // Runs while renderOneScene has its own cull mode set, so the mode noted here can differ from
    // the one seen after that call. The field starts at -1, which neither expected mode equals, so
    // a scene that is never drawn fails the test.
    void renderRTTScene(CDisplayList&, CDisplayListScene*) override { cullModeInScene = CMini3D::cullMode; }
    int cullModeInScene = -1;
};

void drawNothing(SDisplayListCallbackInfo*) {}

// Truncates the centre to whole virtual pixels: a point at 320.7 fills from 312 to 328. The node
// holds only a pointer to the SSquare, so that object has to live until the list is rendered.
void drawSquare(SDisplayListCallbackInfo2D* info) {
    const SSquare* s = static_cast<const SSquare*>(info->node->userData);
    CMini3D::selectWhiteTexture(ETextureStage(0));
    CMini3D::setARGB(0xFF00FF00u);
    CMini3D::boxFill(int(s->x) - 8, int(s->y) - 8, int(s->x) + 8, int(s->y) + 8);
}

class GameViewPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
        initScratchMemory();
        // Kept because the tests change the ambient light and the lighting switch; TearDown hands
        // both values to the renderer's teardown.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLightEnable = CMini3D::useLighting;
        CTempDisc& disc = mLevel.disc();
        // Image words carry red in the low byte, unlike the words given to setARGB: 0xFF0000FF is
        // the colour the first test reads back as (255, 0, 0).
        disc.add("art/red.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
        disc.add("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        SModelDesc desc;
        desc.materials = {SMaterialDesc{"", "red.tga", 0, 0}};
        // The quad reaches 2 to each side of its origin. Placed at x = 50 it covers 48 to 52, so
        // the first test's point at 51.5 is on it and the one at 54 is off it.
        desc.parts = {quadPart("face", 0, -2, -2, 2, 2, 0)};
        disc.add("models/face.smb", writeModelFile(desc));
        std::string levelError;
        ASSERT_TRUE(mLevel.load(&levelError)) << levelError;
        CModelCache::init();
        CMini3D::cache2DTextures();
        CMini3D::removeTextureFromCache(nullptr);
    }
    // The order matters: the model instance goes before the model cache it was loaded through, and
    // the renderer goes last, after the textures and models that were made while it was up.
    void TearDown() override {
        CMini3D::freeSpecialTextures();
        gSpecialTextures.clear();
        mInstance.reset();
        CModelCache::kill();
        killScratchMemory();
        tearDownRendererAfterPictures(mAmbient, mLightEnable);
    }
    // The frame-buffer pixel of a virtual-screen point.
    static void toFrame(float x, float y, int* px, int* py) {
        *px = int(std::lround(x * scaleX));
        *py = int(std::lround(y * scaleY));
    }
    // The bound is strict and applies to each channel: 226 passes for 255, 225 does not.
    static bool is(const SRGBPixel& p, int r, int g, int b) {
        return std::abs(p.r - r) < 30 && std::abs(p.g - g) < 30 && std::abs(p.b - b) < 30;
    }

    // Members are destroyed in reverse order after TearDown, so the level and its disc are gone
    // before the file system reset ends.
    CFileSystemReset mFileSystem;
    CMini3DCameraGuard mCamera;
    COneRoomLevel mLevel;
    // Held by pointer so that TearDown can end it ahead of CModelCache::kill; a plain member would
    // outlive the cache.
    std::unique_ptr<CModelInstance> mInstance = std::make_unique<CModelInstance>();
    CDisplayList mList;
    float mAmbient[3];
    int mLightEnable = 0;
};

TEST_F(GameViewPictureTest, AModelNodeShowsWhereItProjectsAndTheTwoDNodeLiesOverIt) {
    ASSERT_TRUE(mInstance->setModelName("face.smf"));
    String error;
    CStrList warnings;
    ASSERT_TRUE(mInstance->cache(error, warnings, false)) << static_cast<const char*>(error);

    CGameView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.setFocalLength(18.0f, eZoomAuto);
    // No process call runs in this test, so the visibility position is set by hand along with the
    // eye.
    view.mPos = view.mVisPos = CVector(50.0f, 6.0f, 2.0f);
    view.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    view.mRenderOptions.usePortalVisibility = false;
    view.mRenderOptions.setLightingMode(ELightingMode(2)); // unlit: the ambient colour is white
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);

    // Comes before the rotatePoint calls below, which project with the camera this view sets up.
    view.createDisplayList(mList);
    mList.translate(CVector(50.0f, 6.0f, 22.0f)); // 20 feet ahead
    SModelRenderOptions options;
    ASSERT_NE(mInstance->addToDisplayList(mList, options), nullptr);
    // Ends the translation, so that it places the model alone and not what is added later.
    mList.instanceRestore();

    // Where the model's centre and a point on its face beside the square project.
    const float centre[3] = {50.0f, 6.0f, 22.0f};
    const float side[3] = {51.5f, 6.0f, 22.0f};
    const float outside[3] = {54.0f, 6.0f, 22.0f};
    STVertex c{}, s{}, o{};
    CMini3D::rotatePoint(centre, &c);
    CMini3D::rotatePoint(side, &s);
    CMini3D::rotatePoint(outside, &o);
    // The square reaches 8 from the centre, so 12 leaves at least 4 to spare even after rounding;
    // any closer and the side pixel could read green instead of the model's red.
    ASSERT_GT(s.sx - c.sx, 12.0f) << "the side point lies outside the square";
    static SSquare square;
    square = {c.sx, c.sy};
    ASSERT_NE(mList.addNode2D(drawSquare, 0, &square, 0), nullptr);

    CMini3D::beginScene();
    CMini3D::clear(3);
    view.renderDisplayList(mList);
    CMini3D::endScene();

    int x, y;
    toFrame(c.sx, c.sy, &x, &y);
    const SRGBPixel atCentre = readEFBPixel(x, y);
    EXPECT_TRUE(is(atCentre, 0, 255, 0)) << atCentre.r << " " << atCentre.g << " " << atCentre.b;
    toFrame(s.sx, s.sy, &x, &y);
    const SRGBPixel atSide = readEFBPixel(x, y);
    EXPECT_TRUE(is(atSide, 255, 0, 0)) << atSide.r << " " << atSide.g << " " << atSide.b;
    // At x = 54 the point is 2 past the quad's edge, so the background shows there.
    toFrame(o.sx, o.sy, &x, &y);
    const SRGBPixel beyond = readEFBPixel(x, y);
    // The level has fog, so the set clears the frame to the fog colour before the scene.
    int fog[3];
    float start, end, maximum;
    gPortalSet->getFog(&fog[0], &fog[1], &fog[2], &start, &end, &maximum);
    EXPECT_TRUE(is(beyond, fog[0], fog[1], fog[2])) << beyond.r << " " << beyond.g << " " << beyond.b;
}

TEST_F(GameViewPictureTest, AMirroredMirrorCameraCullsTheOtherWayAndPutsItBack) {
    // Emptied first so that the one texture requested next takes slot 0, the slot the gizmo names.
    gSpecialTextures.clear();
    ASSERT_TRUE(gSpecialTextures.request(256, 256, 0));
    CMini3D::createSpecialTextures();
    auto gizmo = std::make_unique<CMirrorGizmo>();
    gizmo->renderTextureSlot = 0;
    gizmo->planeNormal = CVector(0.0f, 0.0f, -1.0f);
    gizmo->planeDistance = -30.0f;
    CCullRecordingView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.mPos = view.mVisPos = CVector(50.0f, 6.0f, 2.0f);
    view.mRenderOptions.usePortalVisibility = false;
    for (bool mirrored : {true, false}) {
        // Each pass claims its scene from an emptied list, so nothing of the mirrored pass reaches
        // the plain one.
        mList.reset();
        view.setupViewSettings(mList);
        CDisplayListScene* scene = mList.claimScene();
        ASSERT_NE(scene, nullptr);
        scene->kind = kSceneMirror;
        scene->mirror = gizmo.get();
        // Copies the camera that setupViewSettings has just put in place, so it has to follow that
        // call and precede the change to the matrix.
        scene->visibility.setCameraFromMini3D();
        if (mirrored) {
            // Negating one axis of an unturned camera makes the determinant -1. That reverses the
            // winding of triangles on screen, so the faces to cull are those of the opposite mode,
            // 1 instead of 0.
            scene->visibility.mOrient.m0 = -1.0f;
        }
        // A known starting mode, so that the check after the render can tell that it was put back.
        CMini3D::setCullMode(0);
        view.renderOneScene(mList, scene);
        EXPECT_EQ(view.cullModeInScene, mirrored ? 1 : 0);
        EXPECT_EQ(CMini3D::cullMode, 0);
        EXPECT_EQ(CMini3D::renderToTextureFlag, 0) << "the texture is let go";
    }
}

TEST_F(GameViewPictureTest, ANodeShadowFadesWithTheDistanceOfTheNodesSurface) {
    gSpecialTextures.clear();
    ASSERT_TRUE(gSpecialTextures.request(256, 256, 0));
    CMini3D::createSpecialTextures();
    CBaseView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.mPos = view.mVisPos = CVector(50.0f, 6.0f, 2.0f);
    view.mRenderOptions.usePortalVisibility = false;
    view.setupViewSettings(mList);
    // Half the diagonal of the box from -1 to 1: the root of 1 + 1 + 1, about 1.73. Adding it to
    // the 25 puts the node's centre about 26.73 from the eye and the near side of its bounding
    // sphere at 25.
    const float radius = std::sqrt(3.0f);
    mList.translate(CVector(50.0f, 6.0f, 2.0f + 25.0f + radius)); // its surface 25 feet away
    CDisplayListNode* node = mList.addNodeNoTrivialReject(CBoundingBox3D(CVector(-1, -1, -1), CVector(1, 1, 1)),
                                                          drawNothing, kNodeOpaque | kNodeCastsShadows, 0, nullptr);
    mList.instanceRestore();
    ASSERT_NE(node, nullptr);
    SShadowCaster caster(mList, node, CVector(50.0f, 11.0f, 20.0f));
    SDisplayListCallbackInfo& info = caster.info;
    CBasicLightInfo& light = caster.light;
    // A colour unlike the expected grey, so that the last checks can tell a restored colour from
    // one left over.
    CMini3D::setARGB(0xFF123456u);
    ASSERT_EQ(view.beginRenderNodeShadowGen2(&light, info, &mList.scenes[0]), 1);
    EXPECT_EQ(light.lightType, int(eLightSpot)) << "aimed at the node";
    // 255 x 0.3 x 0.5 is 38.25, cut to 38, which is 0x26 in each colour channel.
    EXPECT_EQ(CMini3D::constantColorARGB, 0xFF262626u) << "grey 38: 255 x 0.3 x half the fade";
    EXPECT_EQ(CMini3D::useLighting, 0);
    // Pairs with the successful begin above: it lets go of the render texture and brings back the
    // colour and lighting that begin changed.
    view.endRenderNodeShadowGen2(info);
    EXPECT_EQ(CMini3D::renderToTextureFlag, 0);
    EXPECT_EQ(CMini3D::constantColorARGB, 0xFF123456u) << "the colour comes back";
    EXPECT_EQ(CMini3D::useLighting, 1);
}

} // namespace
