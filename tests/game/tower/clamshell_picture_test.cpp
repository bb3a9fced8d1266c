// A clamshell platform drawn offscreen through a game view by the real back end: a shut shell
// stands over its slot and covers where the slot shows on screen; an open one lies flat and
// leaves the slot in view.
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/asset_sets.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The renderer and scratch memory are up before the tower fixture starts and go down after it
// ends, so the level never outlives what it draws with. useRedShell swaps in a shell of a colour
// that isRed can pick out of a read-back pixel.
class ClamshellPictureTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(64, &error)) << error;
        // Scratch memory is made only when none exists, and the flag makes TearDown kill only what
        // this fixture made.
        mOwnScratch = !gScratchMemory;
        if (mOwnScratch) {
            initScratchMemory();
        }
        // Saved before the test raises the ambient light to full white, and handed back in
        // TearDown so that later tests find the old values.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLightEnable = CMini3D::useLighting;
        CTowerPlayFixture::SetUp();
    }
    void TearDown() override {
        CTowerPlayFixture::TearDown();
        if (mOwnScratch) {
            killScratchMemory();
        }
        tearDownRendererAfterPictures(mAmbient, mLightEnable);
    }
    // A red two-foot square standing in the shell's place, cached in the environment's slot.
    void useRedShell() {
        CTempDisc& disc = mLevel->disc();
        // The texel's first and last bytes are full and the middle two zero, which is opaque red
        // in either byte order.
        disc.add("art/picturered.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
        SModelDesc shell;
        shell.materials = {SMaterialDesc{"", "picturered.tga", 0, 0}};
        // The quad lies flat at z = 0, so the box gives it a hundredth of a foot on each side.
        const float box[6] = {-1.0f, -1.0f, -0.01f, 1.0f, 1.0f, 0.01f};
        std::copy(box, box + 6, shell.box);
        shell.parts = {quadPart("shell", 0, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f)};
        disc.add("models/PictureShell.smb", writeModelFile(shell));
        // Both files are added before the mount, and the mount precedes the caching that reads
        // them.
        disc.mount();
        CModelInstance& slot = gEnvironmentAssets.mModels[EnvironmentAsset::Model::ClamBlock];
        ASSERT_TRUE(slot.setModelName("PictureShell.smf"));
        String error;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    // The wide margins allow for colour rounding in the frame buffer; white still fails, its green
    // and blue being far above 60.
    static bool isRed(const SRGBPixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; }

    CMini3DCameraGuard mCamera;
    bool mOwnScratch = false;
    float mAmbient[3] = {};
    int mLightEnable = 0;
};

TEST_F(ClamshellPictureTest, AShutShellCoversItsSlotOnScreen) {
    // The tower inside the level's one room (100 feet square, 12 high), where the lights are.
    std::vector<std::pair<int, CLevelFileWriter::Pairs>> rows = {{1, clamshellRows(1.0f, 1.0f)}};
    // Heights run 11, 6 and 1, all inside the 12-foot room, so the clamshell in row 1 sits in the
    // middle at 6.
    for (int i = 0; i < 3; ++i) {
        const std::string y = std::to_string(11.0f - 5.0f * float(i));
        rows.push_back({i, {{"pos", "50, " + y + ", 50"}, {"mCamPos", "50, " + y + ", 30"}}});
    }
    playTypes({eTowerPlatChute, eTowerPlatClamshell, eTowerPlatTerminal}, {}, rows);
    ASSERT_NE(mTower, nullptr);
    useRedShell();
    VelbinPlatform* p = platform(1);
    const int k = 1;
    const CVector slot = p->getCurPlatformSlotPos(PlatformSlot(k));
    // The direction from the platform's centre through the slot; the eye goes 12 feet further
    // along it and looks back the opposite way.
    CVector out = slot - p->pos;
    out.normalize();

    // Outside the ring, level with the platform, looking in across slot k.
    CGameView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.setFocalLength(18.0f, eZoomAuto);
    view.mPos = view.mVisPos = slot + out * 12.0f;
    view.mOrient = delta2Orient(out * -1.0f);
    view.mRenderOptions.usePortalVisibility = false;
    // Unlit drawing under full ambient light keeps the red near full strength, which isRed needs.
    view.mRenderOptions.setLightingMode(ELightingMode(2)); // unlit
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);

    const struct {
        float angle;
        bool covered;
    } cases[] = {{90.0f, true}, {0.0f, false}};
    for (const auto& c : cases) {
        p->mClamAngle = c.angle;
        auto list = std::make_unique<CDisplayList>();
        view.createDisplayList(*list);
        p->addPlatformToDisplayList(*list);
        const float at[3] = {slot.x, slot.y, slot.z};
        STVertex onScreen{};
        // The slot's world point goes through the renderer's own projection, so the pixel to test
        // follows the view instead of being fixed by hand.
        CMini3D::rotatePoint(at, &onScreen);
        CMini3D::beginScene();
        // Without the clear, red from the shut picture could remain and spoil the open one.
        CMini3D::clear(3);
        view.renderDisplayList(*list);
        CMini3D::endScene();
        // Window coordinates are scaled to frame-buffer size and rounded to the nearest pixel;
        // with a scale of 1, 320.4 reads column 320.
        const SRGBPixel pixel =
            readEFBPixel(int(std::lround(onScreen.sx * scaleX)), int(std::lround(onScreen.sy * scaleY)));
        EXPECT_EQ(isRed(pixel), c.covered) << c.angle << ": " << pixel.r << " " << pixel.g << " " << pixel.b;
    }
}

} // namespace
