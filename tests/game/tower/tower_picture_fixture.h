// Written tower levels drawn offscreen by the real back end: the renderer brought up for
// pictures, the tower's normal shape models replaced by flat one-foot squares of one colour per
// kind (facing -z), the platform ring, crosshair and target images plain colours, the tower
// inside the set's room, views that draw the level's display list, and the frame read back
// where world points project.
// Everything it replaces (models, images, the input, scripted controls) is put back.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/velbin_input.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_vertex_buffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One flat colour per shape kind (RGBA), far from each other and from the level's fog.
constexpr uint32_t kPicShapeColour[5] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFF00FFFFu};
constexpr uint32_t kPicRingColour = 0x00FFFF80u; // cyan, half transparent
constexpr uint32_t kPicCursorColour = 0xFFFFFFFFu;
constexpr uint32_t kPicTargetColour = 0x00FF00FFu;

struct SPicRGB {
    int r, g, b;
};
SPicRGB picRGB(uint32_t rgba);
bool picNear(const SRGBPixel& p, const SPicRGB& c, int tolerance = 30);
std::string picText(const SRGBPixel& p);

class CTowerPictureFixture : public CTowerPlayFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The level of those platforms in play, its shapes, ring and cursors in their plain colours.
    void picPlay(const std::vector<int>& types = {eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal},
                 const CLevelFileWriter::Pairs& towerRows = {});
    // A view of the level from pos with that orientation, unlit, drawn into the frame.
    void picRenderView(const CVector& pos, const CEulerAngles& orient);
    // The same straight down +z from `distance` feet in front of `at`.
    void picRender(const CVector& at, float distance);
    // The frame pixel where a world point lands in the last view; false outside the window.
    static bool picProject(const CVector& p, SRGBPixel* out);
    // The frame pixel of a point of the 640 x 480 screen.
    static SRGBPixel picScreen(float x, float y);
    // What the level clears the frame to.
    SPicRGB picBackground() const;
    CVector picShapePos(int stack, int shape);
    // Scripted controls on the renderer's clock, stopped at tear-down.
    CScriptedControls& picControls();

    std::unique_ptr<CGameView> mView;
    std::unique_ptr<CDisplayList> mList;

  private:
    std::vector<std::pair<int, std::string>> mShapeSlots; // model slot, the name it had
    std::vector<std::pair<int, std::string>> mBaseSlots;  // the environment's platform bases
    float mAmbient[3] = {};
    int mLightEnable = 0;
    int mSavedType = -1;
    bool mSavedGlobalsLoaded = false;
    VelbinInput mSavedInput;
    CScriptedControls mControls;
    bool mControlsUp = false;
    std::unique_ptr<CMini3DCameraGuard> mCamera;
    std::unique_ptr<CTempVertexBuffer> mQuadVertices; // the 2D quads build in it
};
