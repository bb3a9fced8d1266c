// The menu camera (see menu_camera_rail.h).
#include "game/screens/menu_camera_rail.h"

#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"

namespace {

constexpr float kLookAbovePlatform = 2.0f; // feet above a platform's centre
constexpr float kMenuFocalLength = 23.0f;
constexpr float kMenuAmbient = 0.9f;
const CVector kMenuLightColour(0.37f, 0.28f, 0.25f);
const CVector kMenuLightDir(0.35f, -0.93f, -0.13f);

CVector unitOrZero(CVector v) {
    v.normalize();
    return v;
}

} // namespace

CVector MenuCameraRail::getDirection() const {
    return unitOrZero(mEnd - mStart);
}

// Raises the changed flag only on a real transition, so asking for the state already held leaves
// the flag as it was.
void MenuCameraRail::setState(EMenuRailState state) {
    if (state != mState) {
        mState = state;
        mStateChanged = true;
    }
}

// Sets the view by measuring railDistance straight down Y from the start, not along the rail's
// direction; the approach state then eases out any difference from the goal computed in update.
void MenuCameraRail::placeAtPlatform(float railDistance, CVector camOffset) {
    mDistance = railDistance;
    mViewPos = mStart - CVector(0.0f, railDistance, 0.0f) + camOffset;
    setState(eRailApproach);
}

// Runs one step of the cycle back off, travel, approach, at platform. The changed flag is cleared
// first, so it must be read before the next update. Nothing here leaves the at-platform state;
// that takes a setState or placeAtPlatform call.
void MenuCameraRail::update(float dt, CVector approachOffset, CVector approachLookAt, CVector backOffLookAt) {
    mStateChanged = false;
    const CVector dir = getDirection();
    const float easeStep = mApproachRate * dt;
    switch (mState) {
    case eRailTravel: {
        const float goal = (mTarget - mStart).length();
        if (mDistance > goal) {
            mDistance -= mTravelSpeed * dt;
            if (mDistance < goal) {
                // Clamping stops an overshoot from oscillating: at distance 10 with goal 12 and a
                // step of 3, 13 becomes 12 and the approach begins. An exact landing changes state
                // one update later.
                mDistance = goal;
                setState(eRailApproach);
            }
        } else if (mDistance < goal) {
            mDistance += mTravelSpeed * dt;
            if (mDistance > goal) {
                mDistance = goal;
                setState(eRailApproach);
            }
        } else {
            setState(eRailApproach);
        }
        mViewPos = mStart + dir * mDistance;
        break;
    }
    case eRailApproach:
    case eRailBackOff: {
        const bool approaching = mState == eRailApproach;
        // Backing off drops the platform offset, bringing the camera onto the rail so that travel
        // starts without a jump.
        const CVector goal = mStart + dir * mDistance + (approaching ? approachOffset : kZeroVector);
        mViewPos += (goal - mViewPos) * easeStep;
        mViewDir = unitOrZero((approaching ? approachLookAt : backOffLookAt) + CVector(0.0f, kLookAbovePlatform, 0.0f) -
                              mViewPos);
        // The step fraction doubles as the arrival radius: at 0.1, a gap of 1 shrinks to 0.9, 0.81
        // and so on, ending once it is within 0.1.
        if ((mViewPos - goal).lengthSq() <= easeStep * easeStep) {
            setState(approaching ? eRailAtPlatform : eRailTravel);
        }
        break;
    }
    case eRailAtPlatform:
        break;
    }
    // The menus never look upwards.
    if (mViewDir * kUnitVectorY > 0.0f) {
        // The replacement looks about 14 degrees down along +Z, discarding any sideways heading.
        mViewDir = unitOrZero(CVector(0.0f, -1.0f, 4.0f));
    }
    // The 0.8 build's rail moves the renderer's view itself; its screens set no view to draw.
    if (isEarlyRevision()) {
        CMini3D::setViewPosition(mViewPos);
        CMini3D::setViewOrientation(delta2Orient(mViewDir));
    }
}

void MenuCameraRail::setRenderViewPosAndSettings() {
    CMini3D::setAmbientLight(kMenuAmbient);
    CMini3D::setLightColor(kMenuLightColour.x, kMenuLightColour.y, kMenuLightColour.z, 0);
    CMini3D::setLightVector(kMenuLightDir, 0);
    CMini3D::setFocalLength(kMenuFocalLength, eZoomAuto);
    CMini3D::setViewPosition(mViewPos);
    CMini3D::setViewOrientation(delta2Orient(mViewDir));
    // Last: the view position reaches the projection through the origin.
    CMini3D::setOrigin(kZeroVector);
}
