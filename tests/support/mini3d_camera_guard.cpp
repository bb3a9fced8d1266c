// The renderer camera guard (see mini3d_camera_guard.h).
#include "tests/support/mini3d_camera_guard.h"

#include "engine/render/mini3d.h"

// Saves the renderer's global camera state on construction, sets a plain known view, and writes
// the saved values back on destruction. Everything is read before the first setter runs, since the
// setters overwrite the same shared state.
CMini3DCameraGuard::CMini3DCameraGuard() {
    mPos = CMini3D::getViewPosition();
    CMini3D::getViewOrientation(&mOrient);
    mZoomX = CMini3D::zoomX;
    mZoomY = CMini3D::zoomY;
    mNear = CMini3D::getNearClippingPlane();
    mFar = CMini3D::getFarClippingPlane();
    CMini3D::getWindow(&mWindow[0], &mWindow[1], &mWindow[2], &mWindow[3]);
    mProjection = CMini3D::projectionMode;
    CMini3D::setNearFarClippingPlane(0.25f, 2048.0f);
    CMini3D::setZoomValues(1.0f, 1.0f);
    CMini3D::setViewPosition(CVector(0, 0, 0));
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0, 0, 0));
}

CMini3DCameraGuard::~CMini3DCameraGuard() {
    // The constructor leaves the window and projection mode as they are; they are restored because
    // a test may change them during the guard's life.
    CMini3D::setWindow(mWindow[0], mWindow[1], mWindow[2], mWindow[3]);
    CMini3D::setProjectionMode(mProjection);
    CMini3D::setNearFarClippingPlane(mNear, mFar);
    CMini3D::setZoomValues(mZoomX, mZoomY);
    CMini3D::setViewPosition(mPos);
    CMini3D::setViewOrientation(mOrient);
    CMini3D::setOrigin(CVector(0, 0, 0));
}
