// One saved profile slot on the who-is-playing platform: a sign post with the profile's picture
// that a player who has not joined picks up with the pointer, carries in a vertical plane facing
// the camera and drops on a player's picture box (joining), on the trash can (asking to delete
// the profile) or, for an empty slot, anywhere else (creating a profile for it). The platform
// places the sign at home every update and acts on what processInput reports.
#pragma once

#include "engine/ground/math/vector.h"

class WhoIsPlayingPlatform;

class VelbinProfileSignPost {
  public:
    // What processInput reports.
    enum EResult : int {
        ePickedUp = 0,
        // 1 to 4: dropped on the free picture box of player 1 to 4; the sign is hidden now.
        eTrashed = 5,
        eCreateProfile = 7,
        eNothing = 8,
    };
    static constexpr float kHalfWidth = 2.1f; // the hit rectangle, also while drawn larger
    static constexpr float kHeight = 4.5f;

    virtual ~VelbinProfileSignPost() = default;
    // Shown unless a current player uses the profile; at rest.
    virtual void init(unsigned profile);
    // At home, or following the carrier's pointer while the platform holds it as picked.
    void update(float dt, int picked);
    // Hit test, pick-up and drop for one controller.
    int processInput(int signIndex, int controller);
    void render();

    WhoIsPlayingPlatform* mOwner = nullptr;
    CEulerAngles mHomeOrient = kZeroEulerAngles;
    CEulerAngles mCurOrient = kZeroEulerAngles;
    CVector mHomePos = kZeroVector;
    CVector mCurPos = kZeroVector;
    CVector mGrabOffset = kZeroVector; // home minus the grabbed point
    CVector mDragPlane[3] = {kZeroVector, kZeroVector, kZeroVector};
    unsigned mProfile = 0;
    int mCarrier = 0;
    bool mHeld = false;
    bool mShown = true;
    bool mDragging = false;
    bool mHighlighted = false;
    int mHoverController = -1;

  private:
    // Whether a shown sign of the platform is being dragged, this one counted or not.
    bool signDragged(bool countThis) const;
    // Where the carrier's pointer ray meets the drag plane; false when it does not.
    bool pointOnDragPlane(int controller, CVector& hit) const;
};
