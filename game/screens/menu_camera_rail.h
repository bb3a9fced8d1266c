// The camera of the 3D menus: it rides a straight rail past a column of menu platforms, backs
// off to the rail before travelling, travels along it at a fixed speed without turning, then
// closes in on the platform it stopped at. The owning screen sets the target every frame (see
// DriveMenuRail in menu_platform.h) and moves to another platform by putting the rail into
// eRailBackOff.
#pragma once

#include "engine/ground/math/vector.h"

enum EMenuRailState : int {
    eRailTravel = 0,     // moving along the rail
    eRailApproach = 1,   // closing in on the current platform
    eRailAtPlatform = 2, // resting at it
    eRailBackOff = 3,    // returning from a platform to the rail
};

class MenuCameraRail {
  public:
    // One step. `approachOffset` is where the camera stands relative to its rail point at the
    // platform, `approachLookAt` the platform it approaches, `backOffLookAt` the one it leaves;
    // the camera looks 2 feet above either. The 0.8 build then sets the renderer's view to the
    // camera's.
    void update(float dt, CVector approachOffset, CVector approachLookAt, CVector backOffLookAt);
    // The lights, lens and view of the 3D menu (the release's screens call it to draw).
    void setRenderViewPosAndSettings();

    // The changed flag is set only when the state differs from the current one.
    void setState(EMenuRailState state);
    // The unit vector from the start toward the end; zero when the two coincide.
    CVector getDirection() const;
    // A screen being built puts the camera at once at the platform viewed from that rail
    // distance (the menu rails run straight down), approaching it.
    void placeAtPlatform(float railDistance, CVector camOffset);

    CVector mStart;
    CVector mEnd;
    float mTravelSpeed;  // feet a second
    float mApproachRate; // fraction of the remaining way a second
    CVector mTarget;     // its distance from the start is where the camera travels to
    float mDistance;     // along the rail
    CVector mViewPos;
    CVector mViewDir; // unit
    EMenuRailState mState;
    bool mStateChanged; // only in the update that changed the state
};
