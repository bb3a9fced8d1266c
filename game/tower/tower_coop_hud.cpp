// The early build's co-op HUD (see velbin_tower.h): the tower picks the side of the platform in
// view for the floating player picture, the bar draws it.
#include "engine/ground/math/matrix.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kCoopHangBelow = 0.55f;        // the anchor below the platform, as the release's bar
constexpr float kCoopSideReach = 6.65f * 1.5f; // the picture's candidate points to each side
constexpr int kCoopBehindNearPlane = 0x10;     // the projection's outcode bit

// The view's side axis, pointing to the left of the view: the camera's forward direction crossed
// with its up row (first and third components negated), normalised; zero when degenerate.
CVector coopViewSideAxis() {
    const CVector forward = orient2Delta(CMini3D::getViewOrientation());
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    const CVector up(-view.m3, view.m4, -view.m5);
    CVector side = forward.crossProduct(up);
    const float length = side.length();
    return length > 0.0f ? side * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// Projects a point seen from the view (the drawing origin at zero): true when it is inside the
// view. Outside the view the point still gets its screen position; behind the near plane, where
// it has none, it gets the screen's centre.
bool coopProjectPoint(const CVector& point, CVector2D& at) {
    const CVector origin(0.0f, 0.0f, 0.0f);
    CMini3D::setOrigin(origin);
    STVertex v;
    const float p[3] = {point.x, point.y, point.z};
    CMini3D::rotatePoint(p, &v);
    if (v.code == 0) {
        at.set(v.sx, v.sy);
        return true;
    }
    if (v.code & kCoopBehindNearPlane) {
        at.set(CMini3D::screenCenterX, CMini3D::screenCenterY);
        return false;
    }
    return worldToScreenFrom(origin, point, at, true);
}

} // namespace

void VelbinTower::renderUICoop() {
    const VelbinPlatform* inView = coopBarPlatform();
    if (!inView) {
        return;
    }
    mCoopProgressBar.mPlace = coopBarPlace();
    const CVector anchor = inView->pos - inView->mCurUp * kCoopHangBelow;
    mCoopProgressBar.mAnchor = anchor;
    const CVector side = coopViewSideAxis();
    CVector2D at(0.0f, 0.0f);
    if (coopProjectPoint(anchor + side * kCoopSideReach, at)) {
        mCoopPicPosition = 0;
    } else {
        mCoopPicPosition = coopProjectPoint(anchor - side * kCoopSideReach, at) ? 1 : 2;
    }
    mCoopPicX = int32_t(at.x);
    mCoopPicY = int32_t(at.y);
    mCoopProgressBar.setPicPosition(CoopProgressBar::CurrentPlayerPicPosition(mCoopPicPosition));
    mCoopProgressBar.mPicX = mCoopPicX;
    mCoopProgressBar.mPicY = mCoopPicY;
    mCoopProgressBar.render();
}
