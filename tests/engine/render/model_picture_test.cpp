// A written two-part textured model, cached through an instance and drawn through the render
// context by the real back end: its texture shows where its parts project, and the animated part
// moves between frames.
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Draws a small model through the real back end and judges the result by reading single
// frame-buffer pixels. SetUp writes the texture and model to a temporary disc and starts the
// texture, scratch and model caches. A test then caches mInstance, sets the camera, and asks
// projected for the pixels to look at. Only after that does it draw, by drawFrame or by a
// display-list callback. The camera has to be set before projected is called, because both the
// projection and the drawing use the current view.
class ModelPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetBackEndUnderVirtualTime();
        unloadDLL();
        CMini3D::idleCheckOnToggle = 0;
        String error;
        ASSERT_TRUE(CMini3D::setAcceleration(error)) << static_cast<const char*>(error);
        initTexture(8);
        initScratchMemory();
        // Drawing overwrites the ambient colour and the lighting flag, so both are saved here for
        // TearDown to put back.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLightEnable = CMini3D::useLighting;
        mDisc = std::make_unique<CTempDisc>();
        // Every texel has the same value, so a sample taken anywhere inside a quad gives the same
        // colour whatever its texture coordinates.
        mDisc->add("art/red.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
        SModelDesc desc;
        desc.materials = {SMaterialDesc{"", "red.tga", 0, 0}};
        // Base covers x -3 to -1 and flap x 1 to 3, both y -1 to 1 at depth 20. The strip between
        // them stays empty, which is why x 0 can serve as the gap.
        desc.parts = {quadPart("base", 0, -3, -1, -1, 1, 20), quadPart("flap", 0, 1, -1, 3, 1, 20)};
        desc.frameCount = 2;
        desc.frames.assign(2, std::vector<SNodeTransform>(2));
        // Only node 1 of frame 1 differs. Lifted by 4, the flap covers y 3 to 5 and shares nothing
        // with its first place at y -1 to 1.
        desc.frames[1][1].translation[1] = 4.0f; // the flap rises
        mDisc->add("models/pic.smb", writeModelFile(desc));
        mDisc->mount();
        CModelCache::init();
    }
    void TearDown() override {
        // The instance goes first, while the model cache and the textures it was cached from still
        // exist.
        mInstance.reset();
        CModelCache::kill();
        killScratchMemory();
        killTexture();
        mDisc.reset();
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mLightEnable);
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    }

    // The frame-buffer pixel where a model point projects: the renderer's virtual-screen
    // position scaled to the back end's frame buffer.
    void projected(float x, float y, float z, int* px, int* py) {
        const float p[3] = {x, y, z};
        STVertex out{};
        CMini3D::rotatePoint(p, &out);
        *px = int(std::lround(out.sx * scaleX));
        *py = int(std::lround(out.sy * scaleY));
    }
    // Leaves lighting off and the ambient colour white; TearDown reverts both. Pixels are read
    // after this returns, when the scene has ended.
    void drawFrame(float frame) {
        mInstance->setToFrame(frame);
        CMini3D::beginScene();
        CMini3D::clear(3);
        // Unlit, the colour channel is the ambient colour: white shows the texture as it is.
        CMini3D::setLightEnable(0);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        mInstance->render();
        CMini3D::endScene();
    }
    // The limits allow some colour loss on the way to the frame buffer. A half-blended pixel with
    // r 120 passes neither this nor isBlack, so an edge cannot count as either.
    bool isRed(int x, int y) {
        const SRGBPixel p = readEFBPixel(x, y);
        return p.r > 220 && p.g < 30 && p.b < 30;
    }
    bool isBlack(int x, int y) {
        const SRGBPixel p = readEFBPixel(x, y);
        return p.r < 30 && p.g < 30 && p.b < 30;
    }

    // Declared first, so it is destroyed last, after the disc.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CModelInstance> mInstance = std::make_unique<CModelInstance>();
    float mAmbient[3];
    int mLightEnable = 0;
};

TEST_F(ModelPictureTest, PartsShowTheirTextureWhereTheyProjectAndTheAnimatedPartMoves) {
    mInstance->setModelName("pic.smf");
    String error;
    CStrList warnings;
    ASSERT_TRUE(mInstance->cache(error, warnings, false)) << static_cast<const char*>(error);
    setPictureCamera();

    int baseX, baseY, flapX, flapY, raisedX, raisedY, gapX, gapY;
    projected(-2, 0, 20, &baseX, &baseY);
    projected(2, 0, 20, &flapX, &flapY);
    projected(2, 4, 20, &raisedX, &raisedY);
    projected(0, 0, 20, &gapX, &gapY);
    // Both points share x and depth, so only the row tells them apart. On one row the red and
    // black checks below would contradict each other.
    ASSERT_NE(flapY, raisedY);

    drawFrame(0.0f);
    EXPECT_TRUE(isRed(baseX, baseY));
    EXPECT_TRUE(isRed(flapX, flapY));
    EXPECT_TRUE(isBlack(raisedX, raisedY));
    EXPECT_TRUE(isBlack(gapX, gapY));

    drawFrame(1.0f);
    EXPECT_TRUE(isRed(baseX, baseY));
    // Also shows that the clear removed the flap drawn by the previous frame.
    EXPECT_TRUE(isBlack(flapX, flapY));
    EXPECT_TRUE(isRed(raisedX, raisedY));
}

TEST_F(ModelPictureTest, TheDisplayListNodeDrawsTheShownPartsAtTheInstancesFrame) {
    mInstance->setModelName("pic.smf");
    String error;
    CStrList warnings;
    ASSERT_TRUE(mInstance->cache(error, warnings, false)) << static_cast<const char*>(error);
    setPictureCamera();
    int baseX, baseY, raisedX, raisedY;
    projected(-2, 0, 20, &baseX, &baseY);
    projected(2, 4, 20, &raisedX, &raisedY);

    mInstance->setToFrame(1.0f);
    // The pattern matches base alone, hence the count of 1.
    EXPECT_EQ(mInstance->enablePartsByNamePattern("ba*", false), 1);
    CDisplayList list;
    SModelRenderOptions options;
    options.setDefaults();
    CDisplayListNode* node = mInstance->addToDisplayList(list, options);
    ASSERT_NE(node, nullptr);
    // The mask drops unrelated flags, so the test demands that the opaque bit is set and the
    // transparent bit is clear.
    EXPECT_EQ(node->flags & (kNodeOpaque | kNodeTransparent), kNodeOpaque) << "an opaque material";
    const auto* data = static_cast<const SModelDisplayListData*>(node->userData);
    ASSERT_EQ(data->count, 1) << "the hidden part is left out";
    ASSERT_NE(data->transforms, nullptr);
    // The flap is part 1 of the model but entry 0 here, as the array holds shown parts only.
    EXPECT_EQ(data->transforms[0].extractTrans().y, 4.0f) << "the flap at the instance's frame";
    // If the node read its transforms from the instance, the flap would now be drawn at y 0 and
    // the raised pixel would stay black.
    mInstance->setToFrame(0.0f); // the node keeps the frame it was added at

    // The node's callback draws through the pass's render context.
    CMini3D::beginScene();
    CMini3D::clear(3);
    CMini3D::setLightEnable(0);
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
    // The callback is run by hand, so the node and list it works on are filled in here.
    SDisplayListCallbackInfo info{};
    info.reset();
    info.node = node;
    info.displayList = &list;
    node->callback(&info);
    CMini3D::endScene();
    EXPECT_TRUE(isRed(raisedX, raisedY));
    EXPECT_TRUE(isBlack(baseX, baseY)) << "hidden";

    // Without either pass the model adds no drawing pass.
    options.renderOpaque = false;
    CDisplayListNode* none = mInstance->addToDisplayList(list, options);
    // A null node and a node without either pass flag are both accepted.
    EXPECT_TRUE(!none || !(none->flags & (kNodeOpaque | kNodeTransparent)));
}

} // namespace
