// Pictures of a written level set drawn by the real back end: a view builds the frame's display
// list (visibility, the set's nodes), the main scene is culled and sorted, and its nodes run in
// the lit pass as the view runs them. What reaches the frame buffer shows which rooms were
// drawn, the fog, the order of transparent over opaque parts and the debris pieces the set flies.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/level/set_chunks.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A quad facing the eye as the set's brush mesh, with a material of that texture and kind.
struct SQuad {
    int room;
    float x0, y0, x1, y1, z;
    const char* texture;
    int transparency;
};

class SetPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUpScreenPicture(kWidth, kHeight);
        killTexture();
        initTexture(16);
        mDisc = std::make_unique<CTempDisc>();
        const struct {
            const char* name;
            unsigned rgba; // 0xRRGGBBAA
        } textures[] = {{"white", 0xFFFFFFFFu},
                        {"_swatch_gray_000", 0x000000FFu},
                        {"red", 0xFF0000FFu},
                        {"green", 0x00FF00FFu},
                        {"blue", 0x0000FF80u}};
        for (const auto& t : textures) {
            const unsigned rgba = t.rgba;
            mDisc->add(std::string("art/") + t.name + ".tex",
                       makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })}));
        }
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLighting = CMini3D::useLighting;
        mSavedScratch = CMini3D::tempVertexBuffer;
        CMini3D::tempVertexBuffer = mScratch.data();
    }
    void TearDown() override {
        gPortalSet->unload();
        gPortalSet->mNumLightContextsUsed = 0;
        CMini3D::tempVertexBuffer = mSavedScratch;
        CMini3D::setFogEnable(0);
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mLighting);
        mDisc.reset();
        tearDownScreenPicture();
    }

    // Rooms side by side along z, 40 feet deep each, each naming the others as potentially
    // visible, with no doorway between them.
    void loadSet(int rooms, const std::vector<SQuad>& quads) {
        SLevelSetDesc d;
        for (int r = 0; r < rooms; ++r) {
            SSetRoom room;
            room.name = "room" + std::to_string(r);
            room.box = CBoundingBox3D(CVector(-20, -20, 40.0f * float(r)), CVector(20, 20, 40.0f * float(r + 1)));
            for (int other = 0; other < rooms; ++other) {
                if (other != r) {
                    room.pvs.push_back(other);
                }
            }
            d.rooms.push_back(room);
        }
        for (size_t i = 0; i < quads.size(); ++i) {
            const SQuad& q = quads[i];
            // The kind is kept as written, not settled from the texture's alpha.
            d.materials.push_back(SMaterialDesc{"", std::string(q.texture) + ".tga", q.transparency, 0x80});
            d.brushMeshes.push_back(quadPart("quad", 0, q.x0, q.y0, q.x1, q.y1, q.z).mesh);
            SSetBrushInstance instance;
            instance.mesh = int(i);
            d.brushInstances.push_back(instance);
            SSetRenderPart part;
            part.materialIndex = int(i);
            part.brushInstance = int(i);
            d.rooms[size_t(q.room)].renderParts.push_back(part);
        }
        mDisc->add("sets/pic.bst", writeLevelSet(d));
        mDisc->mount();
        CMini3D::resetTextureCache();
        CMini3D::cache2DTextures();
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("pic", error, messages)) << static_cast<const char*>(error);
        for (int m = 0; m < gPortalSet->mNumMaterials; ++m) {
            ASSERT_TRUE(gPortalSet->mMaterials[m]->cache(error, messages)) << static_cast<const char*>(error);
        }
    }

    // One frame from an eye in the first room looking down +z: the view's display list, the
    // main scene's cull and sort, the clear, then the opaque and transparent passes.
    void drawFrame(bool portalVisibility) {
        mView.setWindow(0, 0, float(kWidth), float(kHeight));
        mView.mPos = CVector(0, 0, 1);
        mView.mVisPos = mView.mPos;
        // Full-bright lighting: every part is drawn with its texture as it is.
        mView.mRenderOptions.setLightingMode(ELightingMode(1));
        mView.mRenderOptions.usePortalVisibility = portalVisibility;
        mView.createDisplayList(mList);
        CDisplayListScene& main = mList.scenes[0];
        mView.cullAndSortOneSceneDisplayList(mList, &main);

        SDisplayListCallbackInfo info;
        info.reset();
        info.setRenderOptions(mList.renderOptions);
        info.mode = ERenderMode(0);
        info.displayList = &mList;
        info.view = &mView;
        info.scene = &main;
        info.clipVolume = &main.visibility.mClipVolume;
        CMini3D::beginScene();
        gPortalSet->applyFog();
        gPortalSet->clearDisplayList(&info, false);
        CMini3D::setLightEnable(0);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        // The opaque pass, then the transparent pass, each in the scene's sorted order.
        for (int flag : {kNodeOpaque, kNodeTransparent}) {
            for (int i = 0; i < main.renderCount; ++i) {
                CDisplayListNode* node = main.renderList[i].node;
                if (!(node->flags & flag)) {
                    continue;
                }
                info.node = node;
                CMini3D::setOrigin(node->position);
                CMini3D::instance(node->orientation, CVector(0, 0, 0));
                node->callback(&info);
                CMini3D::instanceRestore();
                CMini3D::setOrigin(CVector(0, 0, 0));
            }
        }
        CMini3D::endScene();
    }
    // The frame-buffer pixel of a world point, under the camera the frame used.
    SRGBPixel pixelAt(float x, float y, float z) {
        const float p[3] = {x, y, z};
        STVertex out{};
        CMini3D::setOrigin(CVector(0, 0, 0));
        CMini3D::rotatePoint(p, &out);
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY)));
    }

    std::unique_ptr<CTempDisc> mDisc;
    CBaseView mView;
    CDisplayList mList;
    float mAmbient[3] = {0, 0, 0};
    int mLighting = 0;
    std::vector<SD3DLVertex> mScratch = std::vector<SD3DLVertex>(16384);
    void* mSavedScratch = nullptr;
};

std::string describe(const SRGBPixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

} // namespace

TEST_F(SetPictureTest, TheSeenRoomCoversItsRegionAndAnUnreachedRoomDrawsNothing) {
    loadSet(2, {{0, -10, -5, -2, 5, 20, "red", 0}, {1, 2, -5, 10, 5, 60, "green", 0}});
    gPortalSet->mFogEnabled = 0;
    drawFrame(true);
    for (float y : {-4.0f, 0.0f, 4.0f}) {
        for (float x : {-9.5f, -6.0f, -2.5f}) {
            const SRGBPixel p = pixelAt(x, y, 20);
            EXPECT_TRUE(p.r > 200 && p.g < 40 && p.b < 40) << x << "," << y << ": " << describe(p);
        }
    }
    const SRGBPixel unreached = pixelAt(6, 0, 60);
    EXPECT_TRUE(unreached.r < 30 && unreached.g < 30 && unreached.b < 30) << describe(unreached);
    const SRGBPixel between = pixelAt(0, 0, 20);
    EXPECT_TRUE(between.r < 30 && between.g < 30) << describe(between);

    // With every room visible the far room's part does show where it projects.
    drawFrame(false);
    const SRGBPixel shown = pixelAt(6, 0, 60);
    EXPECT_TRUE(shown.g > 200 && shown.r < 40) << describe(shown);
}

TEST_F(SetPictureTest, FogPullsDistantPixelsTowardTheFogColour) {
    loadSet(1, {{0, -10, -5, -2, 5, 8, "white", 0}, {0, 2, -5, 10, 5, 36, "white", 0}});
    gPortalSet->mFogEnabled = 1;
    gPortalSet->setFog(0, 0, 255, 5.0f, 40.0f, 1.0f, 0.0f);
    drawFrame(true);
    const SRGBPixel near = pixelAt(-6, 0, 8);
    const SRGBPixel far = pixelAt(6, 0, 36);
    EXPECT_GT(near.r, 150) << describe(near);
    EXPECT_LT(far.r, near.r - 60) << describe(near) << " / " << describe(far);
    EXPECT_GT(far.b, 200) << describe(far);
    // Without fog both are white.
    gPortalSet->mFogEnabled = 0;
    drawFrame(true);
    const SRGBPixel clear = pixelAt(6, 0, 36);
    EXPECT_GT(clear.r, 200) << describe(clear);
}

TEST_F(SetPictureTest, TransparentPartsAreDrawnOverOpaqueOnes) {
    // The blue part is nearer and half transparent; it is listed first in the room.
    loadSet(1, {{0, -6, -2, 0, 2, 15, "blue", 8}, {0, -10, -5, -2, 5, 20, "red", 0}});
    gPortalSet->mFogEnabled = 0;
    drawFrame(true);
    const SRGBPixel overRed = pixelAt(-4, 0, 20);
    EXPECT_GT(overRed.r, 60) << describe(overRed);
    EXPECT_GT(overRed.b, 60) << describe(overRed);
    EXPECT_LT(overRed.r, 200) << describe(overRed);
    const SRGBPixel redOnly = pixelAt(-9, 0, 20);
    EXPECT_TRUE(redOnly.r > 200 && redOnly.b < 40) << describe(redOnly);
}

// A breakable model sheds a piece into the set: the set's debris list takes it, the set's
// drawing shows the model's part where the piece is, and the piece has a body of the part's
// size that a sphere dropped onto it meets at its top.
TEST_F(SetPictureTest, AShedModelPieceIsDrawnWhereItFliesAndCollides) {
    loadSet(1, {});
    gPortalSet->mFogEnabled = 0;
    SModelDesc rock;
    rock.materials = {SMaterialDesc{"", "green.tga", 0, 0}};
    rock.parts = {quadPart("chip", 0, 0, 0, 1, 1, 0), quadPart("slab", 0, -2, -2, 2, 2, 0)};
    mDisc->add("models/rock.smb", writeModelFile(rock));
    mDisc->mount();
    CModel model;
    String error;
    CStrList warnings;
    ASSERT_TRUE(model.load("rock", error, warnings)) << static_cast<const char*>(error);
    ASSERT_TRUE(model.cache(error, warnings)) << static_cast<const char*>(error);
    gPhysics->init(); // the chunk world the larger pieces fly in
    gChunks->init();
    {
        CChunkList pieces;
        pieces.setup(&model);
        gPortalSet->resetChunks();
        const int slot = setChunkNextSlot();
        // The slab, 4 ft square, still and level 20 ft ahead of the eye.
        ASSERT_TRUE(pieces.addChunk(1, CVector(0, 0, 20), CEulerAngles(0, 0, 0), CVector(0, 0, 0), 10.0f));
        EXPECT_EQ(setChunkActiveCount(), 1);

        drawFrame(true);
        for (const CVector& p : {CVector(0, 0, 20), CVector(-1.8f, 1.8f, 20), CVector(1.8f, -1.8f, 20)}) {
            const SRGBPixel seen = pixelAt(p.x, p.y, p.z);
            EXPECT_TRUE(seen.g > 200 && seen.r < 40) << p.x << "," << p.y << ": " << describe(seen);
        }
        const SRGBPixel beside = pixelAt(3, 0, 20);
        EXPECT_TRUE(beside.g < 40) << describe(beside);

        const CChunkable* piece = setChunkSlot(slot);
        ASSERT_NE(piece->geom, nullptr) << "a piece over 2 ft across flies as a body";
        dxGeom* ball = CreateSphere(nullptr, 0.5f);
        float firstContact = -1.0f;
        for (float y = 6.0f; y > 0.0f && firstContact < 0.0f; y -= 0.05f) {
            GeomSetPosition(ball, 0.0f, y, 20.0f);
            ContactGeom contacts[4];
            if (Collide(ball, piece->geom, 4, contacts, int(sizeof(ContactGeom))) > 0) {
                firstContact = y;
            }
        }
        GeomDestroy(ball);
        EXPECT_NEAR(firstContact, 2.5f, 0.06f) << "the slab's top at y = 2 under a ball of radius 0.5";
        gPortalSet->resetChunks();
    }
    gChunks->kill();
    gPhysics->kill();
}
