// CVisibilityCamera: the visibility code's copy of the renderer's projection, window and view.
// Maps world points to screen pixels with clip outcodes and screen points back into the world,
// builds the planes through the eye and the edges of a screen rectangle, and the convex volume
// around the view frustum. Matrices are four rows of four, used with row vectors.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CConvexPolyhedron;

// Outcode bits of worldToScreen.
constexpr int kOutRight = 1;
constexpr int kOutLeft = 2;
constexpr int kOutTop = 4;
constexpr int kOutBottom = 8;
constexpr int kOutNear = 16;
constexpr int kOutFar = 32;
constexpr int kOutBehind = static_cast<int>(0x80000000u); // with kOutNear: the point is behind the eye

class CVisibilityCamera {
  public:
    // mode 1 orthographic, anything else perspective.
    void setProjection(int mode, float zoomX, float zoomY, float nearDist, float farDist);
    // Call setProjection first: the zooms and distances are read here.
    void setView(const CVector& pos, const CMatrix& orient);
    void setWindow(float x, float y, float width, float height);
    void setCameraFromMini3D();
    void setCameraToMini3D() const;

    // out gets the pixel position unless the point is behind the eye (result negative).
    int worldToScreen(float* out, const float* in) const;
    CVector screenToWorld(float sx, float sy, float depth) const;
    // Left, top, right and bottom planes; p is inside a plane when normal · p >= dist.
    void getSideClipPlanesFor2DRegion(float x1, float y1, float x2, float y2, CVector* normals, float* dists) const;
    void get3DVolumeForViewFrustum(CConvexPolyhedron* out, bool box) const;

    int mProjectionMode = 0;
    float mZoomX = 1, mZoomY = 1;
    float mNear = 1, mFar = 1000;
    CVector mPos{0, 0, 0};
    CMatrix mOrient{1, 0, 0, 0, 1, 0, 0, 0, 1};
    CVector mNearPlaneNormal{0, 0, -1};
    float mNearPlaneDist = 0;
    CVector mFarPlaneNormal{0, 0, 1};
    float mFarPlaneDist = 0;
    float mWindow[4] = {0, 0, 0, 0};
    float mScreenCentre[2] = {0, 0};
    float mScreenScale[2] = {0, 0};
    float mViewMatrix[4][4] = {};
    float mScaledViewInverse[4][4] = {};
    float mProjMatrix[4][4] = {};
    float mViewProjMatrix[4][4] = {};
    float mViewProjInverse[4][4] = {};
};
