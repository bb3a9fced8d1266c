// The visibility camera: projection, view and window kept as the renderer has them.
#include "engine/visibility/visibility_camera.h"

#include "engine/ground/math/geometry.h"
#include "engine/render/mini3d.h"
#include "engine/visibility/convex_polyhedron.h"

#include <cstring>

// Keeps the matrices, window mapping and near and far planes that take world points to pixels and
// back, and derives clip planes and a frustum volume from them. The setters store state that the
// const queries read. setView multiplies the stored projection into the view, so a changed
// projection reaches the point mappings only after another setView, while setWindow is independent
// of both. The side planes are built from points given by screenToWorld; the volume uses the
// zoom-scaled view inverse instead.
void CVisibilityCamera::setProjection(int mode, float zoomX, float zoomY, float nearDist, float farDist) {
    mProjectionMode = mode;
    mZoomX = zoomX;
    mZoomY = zoomY;
    mNear = nearDist;
    mFar = farDist;
    std::memset(mProjMatrix, 0, sizeof(mProjMatrix));
    mProjMatrix[0][0] = zoomX;
    mProjMatrix[1][1] = zoomY;
    // Both forms send the near distance to z = 0 and the far distance to z = w, so the two must
    // differ. Perspective with near 1 and far 101 gives a point at 101 z = 1.01 * 101 - 1.01 =
    // 101, equal to its w.
    if (mode == 1) {
        mProjMatrix[2][2] = 1.0f / (farDist - nearDist);
        mProjMatrix[3][2] = -nearDist / (farDist - nearDist);
        mProjMatrix[3][3] = 1;
    } else {
        mProjMatrix[2][2] = farDist / (farDist - nearDist);
        mProjMatrix[2][3] = 1;
        mProjMatrix[3][2] = -nearDist * farDist / (farDist - nearDist);
    }
}

void CVisibilityCamera::setView(const CVector& pos, const CMatrix& orient) {
    mPos = pos;
    mOrient = orient;
    const float* o = &orient.m0;
    float scaled[4][4];
    // Scaling view x and y by the zooms turns the perspective side planes into |x| = z and |y| =
    // z, the space get3DVolumeForViewFrustum starts from.
    const float zoom[3] = {mZoomX, mZoomY, 1};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            mViewMatrix[i][j] = o[i * 3 + j];
            scaled[i][j] = o[i * 3 + j] * zoom[j];
        }
        mViewMatrix[i][3] = 0;
        scaled[i][3] = 0;
    }
    for (int j = 0; j < 3; j++) {
        // The translation row is minus the eye position along the view axes, which puts the eye at
        // the view origin.
        mViewMatrix[3][j] = -(pos.x * mViewMatrix[0][j] + pos.y * mViewMatrix[1][j] + pos.z * mViewMatrix[2][j]);
        scaled[3][j] = mViewMatrix[3][j] * zoom[j];
    }
    mViewMatrix[3][3] = 1;
    scaled[3][3] = 1;
    invertMatrix(&mScaledViewInverse[0][0], &scaled[0][0]);
    matrixMult(&mViewProjMatrix[0][0], &mViewMatrix[0][0], &mProjMatrix[0][0]);
    invertMatrix(&mViewProjInverse[0][0], &mViewProjMatrix[0][0]);

    // Forward is the third column of the orientation. Both normals point out of the frustum, so a
    // point lies between the planes when normal · p <= dist, the reverse of the side planes' test.
    // With the eye at the origin and near 1, the near dist is -1, and a point 5 ahead gives -5.
    CVector forward(orient.m2, orient.m5, orient.m8);
    mNearPlaneNormal = -forward;
    mNearPlaneDist = -(forward * pos + mNear);
    mFarPlaneNormal = forward;
    mFarPlaneDist = forward * pos + mFar;
}

void CVisibilityCamera::setWindow(float x, float y, float width, float height) {
    mWindow[0] = x;
    mWindow[1] = y;
    mWindow[2] = x + width;
    mWindow[3] = y + height;
    mScreenCentre[0] = x + 0.5f * width;
    mScreenCentre[1] = y + 0.5f * height;
    mScreenScale[0] = 0.5f * width;
    // Negative because pixel y grows downwards: with y 0 and height 480, clip y = w lands on 240 -
    // 240 = 0.
    mScreenScale[1] = -0.5f * height;
}

void CVisibilityCamera::setCameraFromMini3D() {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    setWindow(x1, y1, x2 - x1, y2 - y1);
    setProjection(CMini3D::projectionMode, CMini3D::zoomX, CMini3D::zoomY, CMini3D::nearClip, CMini3D::farClip);
    CMatrix orient;
    CMini3D::getViewOrientation(&orient);
    // Last, because setView reads what setProjection has just stored.
    setView(CMini3D::getViewPosition(), orient);
}

void CVisibilityCamera::setCameraToMini3D() const {
    CMini3D::setWindow(mWindow[0], mWindow[1], mWindow[2], mWindow[3]);
    CMini3D::setProjectionMode(mProjectionMode);
    CMini3D::setZoomValues(mZoomX, mZoomY);
    CMini3D::setNearFarClippingPlane(mNear, mFar);
    CMini3D::setViewPosition(mPos);
    CMini3D::setViewOrientation(mOrient);
}

int CVisibilityCamera::worldToScreen(float* out, const float* in) const {
    float c[4];
    for (int j = 0; j < 4; j++)
        c[j] = in[0] * mViewProjMatrix[0][j] + in[1] * mViewProjMatrix[1][j] + in[2] * mViewProjMatrix[2][j] +
               mViewProjMatrix[3][j];
    float x = c[0], y = c[1], z = c[2], w = c[3];
    int code = 0;
    if (x >= w)
        code |= kOutRight;
    if (-x >= w)
        code |= kOutLeft;
    if (y >= w)
        code |= kOutTop;
    if (-y >= w)
        code |= kOutBottom;
    // Orthographic w is 1, so only perspective points leave here, before the divide and with out
    // untouched.
    if (w <= 0)
        return code | kOutNear | kOutBehind;
    out[0] = mScreenCentre[0] + mScreenScale[0] * x / w;
    out[1] = mScreenCentre[1] + mScreenScale[1] * y / w;
    if (z < 0)
        code |= kOutNear;
    if (z >= w)
        code |= kOutFar;
    return code;
}

// Depth is the distance along the view direction, not a projected z. Multiplying by w undoes the
// perspective divide beforehand, so the inverse needs no divide of its own. The window must have a
// non-zero width and height.
CVector CVisibilityCamera::screenToWorld(float sx, float sy, float depth) const {
    float w = depth * mProjMatrix[2][3] + mProjMatrix[3][3];
    float z = depth * mProjMatrix[2][2] + mProjMatrix[3][2];
    float c[4] = {w * (sx - mScreenCentre[0]) / mScreenScale[0], w * (sy - mScreenCentre[1]) / mScreenScale[1], z, w};
    float r[3];
    for (int j = 0; j < 3; j++)
        r[j] = c[0] * mViewProjInverse[0][j] + c[1] * mViewProjInverse[1][j] + c[2] * mViewProjInverse[2][j] +
               c[3] * mViewProjInverse[3][j];
    return CVector(r[0], r[1], r[2]);
}

namespace {
// The order of p and q decides which side the normal faces; the callers go round the rectangle so
// that it faces inwards.
CVector planeNormal(const CVector& from, const CVector& p, const CVector& q) {
    CVector n = (from - p).crossProduct(p - q);
    n.normalize();
    return n;
}
} // namespace

void CVisibilityCamera::getSideClipPlanesFor2DRegion(float x1, float y1, float x2, float y2, CVector* normals,
                                                     float* dists) const {
    CVector a = screenToWorld(x1, y1, mFar);
    CVector b = screenToWorld(x2, y1, mFar);
    CVector c = screenToWorld(x1, y2, mFar);
    CVector e = screenToWorld(x2, y2, mFar);
    CVector eyes[4] = {mPos, mPos, mPos, mPos};
    if (mProjectionMode == 1) {
        // Parallel rays: each plane goes through a near point on its own edge instead.
        eyes[0] = screenToWorld(x1, 0, mNear);
        eyes[1] = screenToWorld(0, y1, mNear);
        eyes[2] = screenToWorld(x2, 0, mNear);
        eyes[3] = screenToWorld(0, y2, mNear);
    }
    normals[0] = planeNormal(eyes[0], a, c);
    dists[0] = normals[0] * c;
    normals[1] = planeNormal(eyes[1], b, a);
    dists[1] = normals[1] * a;
    normals[2] = planeNormal(eyes[2], e, b);
    dists[2] = normals[2] * b;
    normals[3] = planeNormal(eyes[3], c, e);
    dists[3] = normals[3] * e;
}

void CVisibilityCamera::get3DVolumeForViewFrustum(CConvexPolyhedron* out, bool box) const {
    auto toWorld = [this](float x, float y, float z) {
        const float(&m)[4][4] = mScaledViewInverse;
        return CVector(x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
                       x * m[0][2] + y * m[1][2] + z * m[2][2]) +
               mPos;
    };
    if (mProjectionMode == 0 && !box) {
        float f = mFar;
        CVector pts[5] = {toWorld(-f, -f, f), toWorld(f, -f, f), toWorld(-f, f, f), toWorld(f, f, f), mPos};
        out->setToPyramidFrustum(pts);
        return;
    }
    // The box takes the far plane's half-width at the near end too, so in perspective it encloses
    // the frustum rather than matching it.
    float side = mProjectionMode == 1 ? 1.0f : mFar;
    CVector corners[8];
    for (int i = 0; i < 8; i++)
        corners[i] = toWorld(i & 1 ? side : -side, i & 2 ? side : -side, i & 4 ? mFar : mNear);
    out->setToBox(corners);
}
