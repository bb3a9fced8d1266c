// Room visibility of a scene (see portal_visibility.h).
#include "engine/world/portal_visibility.h"

#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/world/portal_set.h"

#include <cstring>

CVisibilityCamera::CVisibilityCamera()
    : window{0.0f, 0.0f, 0.0f, 0.0f}, orthographic(0), zoomX(1.0f), zoomY(1.0f), nearPlane(0.25f), farPlane(2048.0f),
      position(0.0f, 0.0f, 0.0f) {
    orientation.identity();
}

// Takes a snapshot of the renderer's window, projection and view. Later changes in CMini3D do not
// reach this camera until it is called again.
void CVisibilityCamera::setCameraFromMini3D() {
    CMini3D::getWindow(&window[0], &window[1], &window[2], &window[3]);
    orthographic = CMini3D::projectionMode;
    zoomX = CMini3D::zoomX;
    zoomY = CMini3D::zoomY;
    nearPlane = CMini3D::getNearClippingPlane();
    farPlane = CMini3D::getFarClippingPlane();
    position = CMini3D::getViewPosition();
    CMini3D::getViewOrientation(&orientation);
}

void CVisibilityCamera::setCameraToMini3D() const {
    CMini3D::setWindow(window[0], window[1], window[2], window[3]);
    CMini3D::setProjectionMode(orthographic);
    CMini3D::setZoomValues(zoomX, zoomY);
    CMini3D::setNearFarClippingPlane(nearPlane, farPlane);
    CMini3D::setViewPosition(position);
    CMini3D::setViewOrientation(orientation);
    // The origin is not part of the snapshot, so it is set to zero here instead of being restored
    // to what it was.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
}

void CVisibilityCamera::setProjection(int ortho, float zx, float zy, float n, float f) {
    orthographic = ortho;
    zoomX = zx;
    zoomY = zy;
    nearPlane = n;
    farPlane = f;
}

void CVisibilityCamera::setView(const CVector& p, const CMatrix& m) {
    position = p;
    orientation = m;
}

void CVisibilityCamera::setWindow(float x0, float y0, float x1, float y1) {
    window[0] = x0;
    window[1] = y0;
    window[2] = x1;
    window[3] = y1;
}

CPortalVisibility::CPortalVisibility()
    : numVisibleRooms(0), clipRegion{0.0f, 0.0f, 0.0f, 0.0f}, visPos(0.0f, 0.0f, 0.0f), visRoom(-1),
      defaultVisPos(true) {}

// From here on the visibility point is apart from the camera, until setDefaultVisPos() ties them
// together again.
void CPortalVisibility::setVisPos(const CVector& point) {
    visPos = point;
    defaultVisPos = false;
}

// visPos keeps its old value but is ignored while the flag is set.
void CPortalVisibility::setDefaultVisPos() {
    defaultVisPos = true;
}

void CPortalVisibility::setClipRegion2D(float x0, float y0, float x1, float y1) {
    clipRegion[0] = x0;
    clipRegion[1] = y0;
    clipRegion[2] = x1;
    clipRegion[3] = y1;
}

// Copies the camera's window as it is now, so a later setWindow() on the camera needs another call
// for the region to follow.
void CPortalVisibility::setDefaultClipRegion2D() {
    setClipRegion2D(camera.window[0], camera.window[1], camera.window[2], camera.window[3]);
}

// No rooms are flooded yet: the scene sees none and its visible volume stays open.
void CPortalVisibility::computeVisibility() {
    // The room is looked up from the camera's position, or from the point given to setVisPos().
    // Set either one before this call; visRoom is negative when no room holds the point.
    visRoom = gPortalSet->findRoomForPoint(defaultVisPos ? camera.position : visPos);
    numVisibleRooms = 0;
    visibleVolume.numSlabs = 0;
}

// Gives the same result as computeVisibility(), as does the simple variant below.
void CPortalVisibility::computeTrivialVisibility() {
    computeVisibility();
}

void CPortalVisibility::computeSimpleVisibility() {
    computeVisibility();
}

void CPortalVisibility::copyToPortalGlobals() const {}

// The false result tells the caller that no volume was made; the polyhedron passed in is not
// written.
bool CPortalVisibility::get3DClipVolumeFromViewFrustum(CConvexPolyhedron*, bool) const {
    return false;
}

// ---- Least of the set's portal culling, fog and moon --------------------------------------

int CPortalSet::cullOrientedBoxWithPortalVisibility(const CVector&, const CMatrix&, const CVector&, float,
                                                    const CPortalVisibility&) {
    // Returns 0 for any box, whatever the visibility holds.
    return 0;
}

void CPortalSet::getFog(int* r, int* g, int* b, float* start, float* end, float* maximum) const {
    *r = mFogColor[0];
    *g = mFogColor[1];
    *b = mFogColor[2];
    *start = mFogBegin;
    *end = mFogEnd;
    *maximum = mFogMax;
}

// Fills in only the name, type and colour; other fields of the light keep what they held.
void CPortalSet::getMoon(CDisplayList& list) {
    CActiveLightInfo& moon = list.moonLight;
    // The copy has no length limit, so the name field must hold at least 5 bytes, four letters and
    // the terminator.
    std::strcpy(moon.name, "moon");
    moon.lightType = eLightDirectional;
    moon.color = 0;
}
