// Mordle's drained shapes drawn offscreen by the real back end: each is drawn in the colour it
// has turned (grey once drained), the intro's triangle too, and a hidden one not at all.
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/vertex_types.h"
#include "game/bosses/velbin_vampire_monster.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/spline_segment.h"
#include "tests/game/bosses/boss_classes_scope.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using M = VelbinVampireMonster;

constexpr int kVampPictureShape = 2; // the square

// SetUp fills one shape-model slot with a white square, and each test then sets up a shape with
// place(), renders one frame with draw() and compares the centre pixel through expectColour(). The
// renderer state, the loaded game type and the slot's model name are global, so SetUp saves them
// and TearDown puts them back.
class VampirePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = std::make_unique<CTempDisc>();
        // The texture is pure white so that it leaves the shape's own colour unchanged when the
        // two are multiplied; a tinted one would shift each expected value.
        mDisc->add("art/vampwhite.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        SModelDesc model;
        model.materials = {SMaterialDesc{"", "vampwhite.tga", 0, 0}};
        model.parts = {quadPart("shape", 0, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f)};
        mDisc->add("models/vampshape.smb", writeModelFile(model));
        mDisc->mount();
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
        mRenderer.save();
        mSavedType = gGameTypeAssets.mLoadedType;
        gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
        // The slot is worked out for the same kind that place() gives its shapes, in shape set 0.
        // With another kind or set the monster would look in a slot that this fixture has not
        // filled.
        mSlot = GetShapeModelIndex(Velbin::EShape(kVampPictureShape), Velbin::EShapeSet(0), Velbin::eShapeSquishA,
                                   Velbin::eShapeDeathNormal);
        CModelInstance& slot = gGameTypeAssets.mModels[mSlot];
        // Kept as a std::string, a copy of its own, because the next line renames the slot's
        // model.
        mSavedModel = slot.getModelName();
        ASSERT_TRUE(slot.setModelName("vampshape.smf"));
        String cacheError;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(cacheError, warnings, false)) << static_cast<const char*>(cacheError);
        mVamp = static_cast<M*>(CBossClassesScope::place("VelbinVampireMonster", "Mordle0"));
        ASSERT_NE(mVamp, nullptr);
        mVamp->mInitialized = true; // drawn without a tower: the shape set is the first
    }
    void TearDown() override {
        gGameTypeAssets.mModels[mSlot].setModelName(mSavedModel.c_str());
        gGameTypeAssets.mLoadedType = mSavedType;
        // The saved state goes back while the renderer is still up; the tear-down then takes the
        // ambient light and light switch from the same saved record.
        mRenderer.putBack();
        tearDownRendererAfterPictures(mRenderer.ambient, mRenderer.lightEnable);
    }
    // A shape of the square's kind, alive and shown, 20 feet ahead of the camera.
    static void place(M::DyingShape& d, uint32_t colour, bool visible = true) {
        d.mAlive = true;
        d.mVisible = visible;
        d.mShape = kVampPictureShape;
        d.mPos = CVector(0.0f, 0.0f, 20.0f);
        d.mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        // This is the colour under test. With white texels, full ambient light and lighting off,
        // the pixel read back should equal it.
        d.mColor = colour;
    }
    // Mordle's node drawn as the display list draws it: from his own frame, unlit.
    SRGBPixel draw() {
        setPictureCamera();
        CMini3D::beginScene();
        CMini3D::clear(3);
        CMini3D::setLightEnable(0);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        CMini3D::setARGB(0xFFFFFFFFu);
        // The monster's frame is pushed for the callback alone and popped by instanceRestore(), so
        // the pair must stay balanced around the call.
        CMini3D::setOriginAndInstance(mVamp->pos, mVamp->bodyMatrix);
        mVamp->basicDisplayListCallback(nullptr, nullptr);
        CMini3D::instanceRestore();
        CMini3D::endScene();
        EXPECT_EQ(CMini3D::constantColorARGB, 0xFFFFFFFFu) << "the colour is put back";
        const float centre[3] = {0.0f, 0.0f, 20.0f};
        // The shape's centre is projected to screen coordinates, then scaled and rounded to a
        // whole frame-buffer pixel. The square reaches one unit to each side of that point, so the
        // pixel lies well inside it.
        STVertex out{};
        CMini3D::rotatePoint(centre, &out);
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY)));
    }
    static void expectColour(const SRGBPixel& p, uint32_t argb, const std::string& what) {
        // Alpha is ignored and each channel may be off by 8: a wanted 0x40, which is 64, accepts
        // 56 to 72. Black is therefore still told apart from the grey.
        const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
        EXPECT_LE(std::abs(p.r - r), 8) << what << ": red " << p.r << ", wanted " << r;
        EXPECT_LE(std::abs(p.g - g), 8) << what << ": green " << p.g << ", wanted " << g;
        EXPECT_LE(std::abs(p.b - b), 8) << what << ": blue " << p.b << ", wanted " << b;
    }

    // Members are destroyed in reverse order, so the camera guard and the disc go before the
    // file-system reset, and the world scope goes last.
    CBossClassesScope mWorld;
    CFileSystemReset mFiles;
    std::unique_ptr<CTempDisc> mDisc;
    CMini3DCameraGuard mCamera;
    SPictureRendererState mRenderer;
    Velbin::EGameType mSavedType = Velbin::EGameType(-1);
    int mSlot = 0;
    std::string mSavedModel;
    M* mVamp = nullptr;
};

TEST_F(VampirePictureTest, ADrainedShapeIsDrawnInTheGreyItHasTurned) {
    // Halfway works out at about red 48, green 112, blue 144. The three differ, so swapped
    // channels would show here, which a plain grey could not reveal.
    const uint32_t halfway = LerpARGB(0xFF20A0E0u, 0xFF404040u, 0.5f);
    struct Case {
        uint32_t colour;
        bool visible;
        // What the pixel should read, which differs from colour for the hidden shape: there the
        // black of the cleared frame remains.
        uint32_t shown;
    };
    for (const Case& c :
         {Case{0xFF404040u, true, 0xFF404040u}, Case{halfway, true, halfway}, Case{0xFF404040u, false, 0xFF000000u}}) {
        SCOPED_TRACE(c.colour);
        place(mVamp->mDyingShapes[3], c.colour, c.visible);
        expectColour(draw(), c.shown, c.visible ? "the held shape" : "a hidden shape is not drawn");
        // All the shapes here are placed at the same point, so this one is retired before the
        // intro's shape is drawn there.
        mVamp->mDyingShapes[3].mAlive = false;
    }
    // The intro's triangle, once shown, in its own colour.
    place(mVamp->mIntroShape, 0xFF808080u);
    // The intro's shape has this switch on the monster besides its own mAlive and mVisible.
    // place() gives it the square's kind too, since that is the slot holding a cached model.
    mVamp->mIntroShapeVisible = true;
    expectColour(draw(), 0xFF808080u, "the intro's triangle");
}

} // namespace
