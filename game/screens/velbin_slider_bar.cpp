// Volume sliders (see velbin_slider_bar.h).
#include "game/screens/velbin_slider_bar.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/os/revision.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/menu_platform.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>

namespace {

// Turns pointer rays into a value on a vertical column of steps and draws that column. update
// finds the step under each controller's pointer, starts or ends a drag and moves the value;
// render draws the steps from that value and the hover; displayTextForSlider queues the caption
// and arrow. The hover lasts from update to the next render, which clears it after drawing, so
// update has to run first in a frame. One drag is tracked at a time, by mDragController.
constexpr int kControllers = 4;
constexpr unsigned kEmptyStepTint = 0xFFA19B83u;
constexpr float kCaptionY = 335.0f;
constexpr float kSliderHintY = kCaptionY + 32.0f;
constexpr float kArrowOffsetX = 36.0f;
constexpr float kArrowSize = 32.0f;

void drawStep(CModel* model, const CMatrix& orient, const CVector& pos) {
    // The instance is opened and restored even for a null model, so a missing model draws nothing
    // and leaves no instance open.
    CMini3D::instance(orient, pos);
    if (model) {
        model->render(nullptr);
    }
    CMini3D::instanceRestore();
}

} // namespace

void VelbinSliderBar::init(int value, int min, int max, CModel* filledModel, CModel* emptyModel, textureStruct* icon,
                           int stringIdA, int stringIdB, int captionId) {
    mValue = value;
    mMin = min;
    mMax = max;
    mFilledModel = filledModel;
    mEmptyModel = emptyModel;
    mIcon = icon;
    mStringIdA = stringIdA;
    mStringIdB = stringIdB;
    mCaptionId = captionId;
    mHoveredStep = -1;
    mChanged = false;
    mDragging = false;
    mDragController = -1;
}

void VelbinSliderBar::update(float) {
    // Cleared on entry, so a change is visible to the owner until the next update and no longer.
    mChanged = false;
    // A step is a shape at rest on the column: its sphere is a shape's height across.
    const float radius = GetShapeHeight(Velbin::EShape(0), Velbin::EShapeSet(0));
    for (int c = 0; c < kControllers; ++c) {
        const SControlInstance* controls = gGame->getControlInstance(c);
        const bool pressed = controls && controls->justPressed(eControlActionBtn);
        const bool released = controls && controls->justReleased(eControlActionBtn);
        CVector origin, dir;
        gVelbinInput->getPointerRay(origin, dir, c);
        // Hits are not compared by distance: where a ray crosses several spheres the highest step
        // wins, and a later controller's hit replaces an earlier one's.
        for (int k = 0; k <= mMax; ++k) {
            float t;
            if (!rayIntersectSphere(origin, dir, stepPos(k), radius, &t)) {
                continue;
            }
            mHoveredStep = k;
            gVelbinInput->mUICursorOverride[c] = eUICursorOpen;
            if (pressed) {
                SetMenuCursor(c, eUICursorGrab);
                mDragging = true;
                mDragController = c;
            }
        }
        // Tested outside the step loop, so letting go ends the drag even when the pointer has left
        // the column. Another controller's release leaves the drag alone.
        if (released && mDragController == c) {
            SetMenuCursor(c, eUICursorPoint);
            mDragging = false;
            mDragController = -1;
        }
    }
    if (!mDragging) {
        return;
    }
    float topX, topY, belowX, belowY;
    // The pointer is compared with the screen heights of the top filled step and the one beneath
    // it. With the value at 5, a pointer between steps 5 and 6 raises it to 6 and then rests,
    // being now below step 6 and above step 5.
    const bool topShown = MenuPlatform::projectToScreen(stepPos(mValue), topX, topY);
    const bool belowShown = MenuPlatform::projectToScreen(stepPos(std::max(mValue - 1, mMin)), belowX, belowY);
    const float y = gVelbinInput->getY2D(mDragController);
    if (topShown && y <= topY) {
        if (mValue < mMax) {
            ++mValue;
            mChanged = true;
        }
    } else if (belowShown && y >= belowY) {
        // At mMin both projections are of the same step, and this check keeps the value from
        // leaving the range.
        if (mValue > mMin) {
            --mValue;
            mChanged = true;
        }
    }
}

void VelbinSliderBar::render() {
    CMatrix orient;
    orient.fromQuatL2P(euler2quat_L2P(mOrient));
    auto place = [this](int k) { return k == mHoveredStep ? stepPos(k) - kUnitVectorZ : stepPos(k); };
    // The release draws an empty bar's one step apart, tinted; the 0.8 build through the loop.
    if (mValue == 0 && !isEarlyRevision()) {
        CMini3D::setARGB(kEmptyStepTint);
        drawStep(mEmptyModel, orient, place(0));
        CMini3D::setARGB(0xFFFFFFFFu);
    } else {
        // Step 0 counts as filled: a value of 3 with a maximum of 10 draws steps 0 to 3 here and 4
        // to 10 as empty ones below.
        for (int k = 0; k <= mValue; ++k) {
            drawStep(mFilledModel, orient, place(k));
        }
    }
    CMini3D::setARGB(kEmptyStepTint);
    for (int k = mValue + 1; k <= mMax; ++k) {
        drawStep(mEmptyModel, orient, place(k));
    }
    // The colour is shared drawing state, so white goes back in before the icon and later drawing.
    CMini3D::setARGB(0xFFFFFFFFu);
    mHoveredStep = -1;
    float x, y;
    if (mIcon && MenuPlatform::projectToScreen(stepPos(mMax + 2), x, y)) {
        DrawQuad(*mIcon, x, y, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    }
}

void VelbinSliderBar::displayTextForSlider() {
    float x, y;
    // The caption and arrow go together: with no caption id, or with the top filled step not
    // projecting to the screen, neither is queued.
    if (mCaptionId == -1 || !MenuPlatform::projectToScreen(stepPos(mValue), x, y)) {
        return;
    }
    const float cx = (CMini3D::winX2 - CMini3D::winX1) / 2.0f;
    gVelbinOverlay->addText(mCaptionId, cx, kCaptionY, 0xFFFCE95Cu, 0xFF342C2Au, 5.0f, eAnchorCentre, 2);
    // The 0.8 build's settings hint, under the title at its full size.
    if (isEarlyRevision()) {
        gVelbinOverlay->addText(kSettingsHintStringId, cx, kSliderHintY, 0xFFFEFFFFu, 0xFF342C2Au, 4.5f, eAnchorCentre,
                                2);
    }
    CHUDPoly arrow;
    arrow.texture = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiArrowLeft);
    arrow.x = x + kArrowOffsetX;
    arrow.y = y;
    arrow.width = arrow.height = kArrowSize;
    arrow.colour = 0xFFFFFFFFu;
    arrow.uMin = arrow.vMin = 0.0f;
    arrow.uMax = arrow.vMax = 1.0f;
    arrow.alignX = arrow.alignY = 3;
    if (arrow.texture) {
        gVelbinOverlay->addImage(arrow);
    }
}
