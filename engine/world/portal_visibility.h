// The room visibility of one display-list scene and the camera it is computed from. Least form
// until the portal flood is built: the camera is complete, but no room is ever seen and nothing
// is culled by portals.
#pragma once

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/scene/clip_volume.h"

class CConvexPolyhedron;

class CVisibilityCamera {
  public:
    CVisibilityCamera();

    void setCameraFromMini3D();
    void setCameraToMini3D() const;
    void setProjection(int orthographic, float zoomX, float zoomY, float nearPlane, float farPlane);
    void setView(const CVector& position, const CMatrix& orientation);
    void setWindow(float x0, float y0, float x1, float y1);

    float window[4];
    int orthographic;
    float zoomX, zoomY;
    float nearPlane, farPlane;
    CVector position;
    CMatrix orientation; // columns right, up, forward
};

class CPortalVisibility {
  public:
    static constexpr int kMaxVisibleRooms = 512;

    CPortalVisibility();

    void setVisPos(const CVector& point);
    void setDefaultVisPos();
    void setClipRegion2D(float x0, float y0, float x1, float y1);
    void setDefaultClipRegion2D();
    void computeVisibility();
    void computeTrivialVisibility();
    void computeSimpleVisibility();
    void copyToPortalGlobals() const;
    // False while convex polyhedra are not built: the caller keeps its volume open.
    bool get3DClipVolumeFromViewFrustum(CConvexPolyhedron* polyhedron, bool nearToFar) const;

    CVisibilityCamera camera;
    int numVisibleRooms;
    int visibleRooms[kMaxVisibleRooms];
    CClipVolume visibleVolume;
    float clipRegion[4];
    CVector visPos;
    int visRoom;
    bool defaultVisPos;
    CClipVolume viewFrustumVolume;
};
