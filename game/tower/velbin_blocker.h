// VelbinBlocker: anything that stops or deflects a falling stack without being a platform (a
// flipping lid, a drill cap, an air mine, a creature, a blocking volume, a boss's weak point). The
// tower gathers the active ones each frame and each owning platform lists them in the airspaces
// they span; an airspace then reports every stack that overlaps one.
#pragma once

#include "game/core/notch_rotation.h"

class VelbinBlocker {
  public:
    enum EBlockerType : int {
        eBlockerPlatform = 0,
        eBlockerFlipper = 1,
        eBlockerPibbet = 2,
        eBlockerVolume = 3,
        eBlockerClamshell = 4,
        eBlockerDrillable = 5,
        eBlockerAirMine = 6,
        eBlockerWeakPoint = 7,
    };

    virtual ~VelbinBlocker();
    virtual void resetVars() = 0;
    virtual int getType() const = 0;
    // Only active blockers are listed in airspaces.
    virtual bool isActive() const = 0;
    // The platform below the columns it may occupy.
    virtual int getOwnerPlatform() const = 0;
    virtual bool isInAirspace(RadialPos rp) const = 0;
    // Its interval in that column's height coordinate; both outputs arrive as 0.
    virtual void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const = 0;
    // A stack touches it, once for every frame of contact.
    virtual void handleStackCollision(int stack) = 0;
};
