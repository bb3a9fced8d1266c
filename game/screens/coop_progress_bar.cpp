// The co-op progress bar (see coop_progress_bar.h).
#include "game/screens/coop_progress_bar.h"

#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/player_colours.h"

#include <algorithm>
#include <cmath>

namespace {

// Stacks a framed picture and a score for each co-op player up from the bottom right of the safe
// area, and draws a larger picture of the current player elsewhere on the screen. Control is split
// between two calls: render works out where each slot belongs and draws it where it is now, and
// update eases it towards that target, so a change of mPlace starts to move slots with the update
// after the next render. The larger picture is placed from the 3D anchor, or by stepPicPlacement
// in the early revision.
constexpr float kCoopPicSize = 96.0f;

// The point beside the anchor projected to the screen, less half the picture's size. A point
// outside the view is projected all the same.
void calculatePlayerPicScreenPosition(const CVector& anchor, const CVector& offset, const CVector& origin,
                                      const CEulerAngles& orientation, float size, CVector2D& out) {
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    CVector point;
    // A given offset is used as it stands, turned from the view's axes into the world's; only a
    // zero offset leaves the side to be chosen here.
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
        point = anchor + view.xformB2I(offset);
    } else {
        const CMatrix m = GenMatrix(orientation);
        const CVector q = CMini3D::getViewPosition() + view.xformB2I(m.xformB2I(anchor - origin));
        // One picture's distance to the side along the view's own X axis, so left and right are as
        // seen on the screen.
        const CVector r = view.getBodyXAxisInInertialSpace() * 9.975f;
        const CVector left = q - r;
        STVertex v;
        const float p[3] = {left.x, left.y, left.z};
        CMini3D::rotatePoint(p, &v);
        const bool inView = v.code == 0 && v.z > 0.0f;
        const float sx = v.z != 0.0f ? CMini3D::screenCenterX + v.x * CMini3D::screenSizeX / v.z : 0.0f;
        // The left side is preferred. It is given up when that point is out of view or within 64
        // of the safe area's left border; past that limit, a picture 96 wide centred there starts
        // at least 16 inside the border.
        point = inView && sx > float(CGameBase::getSafeAreaBorderX()) + 64.0f ? anchor - r : anchor + r;
    }
    STVertex v;
    const float p[3] = {point.x, point.y, point.z};
    CMini3D::rotatePoint(p, &v);
    // Keeps the division defined for a point at zero depth.
    const float z = v.z != 0.0f ? v.z : 1.0f;
    out.x = CMini3D::screenCenterX + v.x * CMini3D::screenSizeX / z - size / 2.0f;
    out.y = CMini3D::screenCenterY + v.y * CMini3D::screenSizeY / z - size / 2.0f;
}

unsigned coopBorderColour(int controller) {
    // White stands in for a slot without a controller, which slotController reports as -1.
    return controller >= 0 && controller < 4 ? Velbin::kPlayerBorderColor[controller] : 0xFFFFFFFFu;
}

} // namespace

bool CoopProgressBar::init(const textureStruct* pictures, unsigned numPlayers, const int* playerIndices) {
    // Only the count is capped. The loop below still reads kEntries items from both arrays, so the
    // caller must pass full arrays even for fewer players.
    mNumPlayers = std::min(numPlayers, unsigned(kEntries));
    const float x = float(CGameBase::getSafeAreaBorderX() + CGameBase::getSafeAreaSizeX());
    const float y = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
    for (int i = 0; i < kEntries; ++i) {
        mPictures[i] = pictures[i];
        mPlayerIndices[i] = playerIndices[i];
        mScores[i].resetVars();
        if (unsigned(i) >= mNumPlayers) {
            continue;
        }
        // Shown and target positions both start at the corner, so the slots spread out from there
        // once render has set their targets.
        mMotion[i] = SMotion{x, y, x, y, kRate};
        // The 0.8 build reads the score of the slot number, not of the slot's controller.
        mScores[i].finalizeInit(isEarlyRevision() ? i : slotController(i), eStatScore);
    }
    return true;
}

int CoopProgressBar::slotController(int i) const {
    const int player = mPlayerIndices[i];
    return gGame && player >= 0 && player < 4 ? gGame->getCurrentPlayerInfo(player).mController : -1;
}

void CoopProgressBar::slotTarget(int i, float& x, float& y) const {
    // Slot 0 sits on the bottom edge and each further one is another kSlotStep away; the current
    // player's slot is also moved sideways by kCurrentOut.
    x = float(CGameBase::getSafeAreaBorderX() + CGameBase::getSafeAreaSizeX()) - (i == mPlace ? kCurrentOut : 0.0f);
    y = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY()) - kSlotStep * float(i);
}

void CoopProgressBar::setPicPosition(CurrentPlayerPicPosition position) {
    mPicPosition = position;
    if (position == ePicLeft || position == ePicRight) {
        mPicEase = kPicEaseStart;
    }
}

void CoopProgressBar::stepPicPlacement(float& x, float& y) {
    if (mPicPosition == ePicLeft || mPicPosition == ePicRight) {
        // Beside the point, vertically centred on it.
        mPicShownX = float(mPicX) - (mPicPosition == ePicLeft ? kPicSize : 0.0f);
        mPicShownY = float(mPicY) - kPicSize / 2.0f;
    } else {
        const float cornerX = float(CGameBase::getSafeAreaBorderX());
        const float cornerY = float(CGameBase::getSafeAreaBorderY());
        // Each call covers the share mPicEase of the distance left, with no dt: at 0.5, a gap of
        // 100 becomes 50, then 25. It starts from the last position shown beside the point, so the
        // picture glides away without a jump.
        mPicShownX += (cornerX - mPicShownX) * mPicEase;
        mPicShownY += (cornerY - mPicShownY) * mPicEase;
    }
    x = mPicShownX;
    y = mPicShownY;
}

void CoopProgressBar::update(float dt) {
    for (unsigned i = 0; i < mNumPlayers; ++i) {
        SMotion& m = mMotion[i];
        if (std::fabs(m.shownX - m.targetX) > 0.01f || std::fabs(m.shownY - m.targetY) > 0.01f) {
            // Covers the share rate x dt of what is left: at 0.25, a gap of 40 becomes 30, then
            // 22.5, so the slot slows as it arrives.
            m.shownX += (m.targetX - m.shownX) * m.rate * dt;
            m.shownY += (m.targetY - m.shownY) * m.rate * dt;
        }
        mScores[i].update(dt);
        // Careful: a frame with rate x dt of 1 or more lands on or past the target; these snap it.
        if (std::fabs(m.shownX - m.targetX) < 0.007f || m.rate * dt >= 1.0f) {
            m.shownX = m.targetX;
            if (std::fabs(m.shownY - m.targetY) < 0.007f || m.rate * dt >= 1.0f) {
                m.shownY = m.targetY;
            }
        }
    }
}

void CoopProgressBar::render() {
    textureStruct* box = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiProfileSelectBox);
    textureStruct* arrow = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiUIArrowLeft);
    for (unsigned i = 0; i < mNumPlayers; ++i) {
        slotTarget(int(i), mMotion[i].targetX, mMotion[i].targetY);
        // Whole pixels, so the box, picture and score of a slot move together.
        const float dx = float(int(mMotion[i].shownX));
        const float dy = float(int(mMotion[i].shownY));
        if (box) {
            // The box spans dx - 80 to dx + 16 and the picture below dx - 56 to dx - 8, so both
            // are centred on dx - 32; the same holds vertically, and the score and arrow use that
            // height too.
            DrawQuad(*box, dx + 16.0f, dy + 16.0f, 96.0f, 96.0f, coopBorderColour(slotController(int(i))), eHAlignRight,
                     eVAlignBottom, 0.0f, true);
        }
        // An empty texture name means the slot has no picture; its box and score are still drawn.
        if (mPictures[i].name[0] != '\0') {
            DrawQuad(mPictures[i], dx - 8.0f, dy - 8.0f, 48.0f, 48.0f, 0xFFFFFFFFu, eHAlignRight, eVAlignBottom, 0.0f,
                     true);
        }
        mScores[i].setOverride(dx - 65.0f, dy - 32.0f, EAnchorPoint(0x24));
        mScores[i].render(1.0f);
        if (int(i) == mPlace && arrow) {
            DrawQuad(*arrow, dx + 1.0f, dy - 32.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignLeft, eVAlignCenter, 0.0f, true);
        }
    }
    // Without a valid current player there is no larger picture. The sign is tested first, and the
    // index into mPictures below relies on this check.
    if (mPlace < 0 || unsigned(mPlace) >= mNumPlayers) {
        return;
    }
    CVector2D p;
    if (isEarlyRevision()) {
        stepPicPlacement(p.x, p.y);
    } else {
        calculatePlayerPicScreenPosition(mAnchor, mIconOffset, mCamPos, mCamOrient, kCoopPicSize, p);
    }
    if (box) {
        DrawQuad(*box, p.x, p.y, 96.0f, 96.0f, coopBorderColour(slotController(mPlace)), eHAlignLeft, eVAlignTop, 0.0f,
                 true);
    }
    // The inset of 24 is half of 96 - 48, which centres the picture in its box.
    DrawQuad(mPictures[mPlace], p.x + 24.0f, p.y + 24.0f, 48.0f, 48.0f, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f,
             true);
}
