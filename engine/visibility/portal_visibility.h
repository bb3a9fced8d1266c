// CPortalVisibility: which rooms of the level set a camera sees. Each display-list scene owns
// one and the set keeps one of its own. A caller sets the camera, the eye, the 2D clip region
// and a 3D clip volume, then runs the trivial, PVS-only or full portal computation; the results
// are the visible rooms with a screen rectangle and four side planes each, the PVS list and a
// visible volume.
#pragma once

#include "engine/visibility/clip_volume.h"
#include "engine/visibility/visibility_camera.h"

#include <cstdint>

class CBoundingBox3D;

constexpr int kMaxVisRooms = 512;
constexpr int kMaxVisDoorways = 1000;
constexpr int kPortalQueueSize = 256;
constexpr int32_t kDoorwayNodeBit = static_cast<int32_t>(0x80000000u); // scene-link entry names a doorway

// Flood state of one room or doorway; rectangles are x1, y1, x2, y2 in pixels.
struct SPortalVisInfo {
    int state; // 0 not visible, 1 potentially visible, 2 visible
    float projectedRegion[4];
    float visibleRegion[4];
    uint8_t inQueue;
    CVector clipPlaneNormals[4]; // rooms: left, top, right, bottom; inside when n · p >= d
    float clipPlaneDists[4];
};

// The set's slab test: outside when, for some slab, the box's smallest projection on the
// normal is at or above the maximum or its largest at or below the minimum. No slabs: inside.
bool boxOutsideClipVolume(const CClipVolume& volume, const CBoundingBox3D& box);

class CPortalVisibility : public CVisibilityCamera {
  public:
    CPortalVisibility();

    int setVisPos(const CVector& pos);
    int setDefaultVisPos();
    void setDefaultClipRegion2D();
    void setClipRegion2D(float x1, float y1, float x2, float y2);
    void get3DClipVolumeFromViewFrustum(CConvexPolyhedron* out, bool box) const;

    void computeVisibility();
    void computeTrivialVisibility();
    void computeSimpleVisibility();
    void computePvsRoomList(bool unused);
    void computeVisibleVolume(bool useClipVolume);
    void copyToPortalGlobals() const;

    int32_t mNumVisibleRooms = 0;
    int32_t mVisibleRooms[kMaxVisRooms];
    int32_t mNumPvsRooms = 0;
    int32_t mPvsRooms[kMaxVisRooms];
    SPortalVisInfo mDoorwayInfo[kMaxVisDoorways];
    SPortalVisInfo mRoomInfo[kMaxVisRooms];
    CClipVolume mVisibleVolume;
    float mClipRegion[4] = {0, 0, 0, 0};
    CVector mVisPos{0, 0, 0};
    int32_t mVisRoom = -1;
    CClipVolume mClipVolume;

  private:
    void resetInfo(SPortalVisInfo& info) const;
    void appendVisible(int room);
    // Projects a node's hull and sets its state; false when it cannot be seen.
    void classifyPvsEntry(int32_t entry);
    void computeRoomClipPlanes();
    void finishVisibility(bool useClipVolume);
    SPortalVisInfo* infoForEntry(int32_t entry);
};
