// Tower-space positions and notch turns. Everything on the tower sits at whole notches around
// its vertical axis, N per platform (the tower's slot count). A `RadialPos` is a place on the
// ring fixed in the world (where the chute drops, which column a blocker covers); a
// `PlatformSlot` is a slot of one platform and turns with it. The two convert into each other
// only through the platform's current notch.
//
// `NotchRotatingAspect` is a platform's turn: the notch changes at once, the drawn angle (whole
// degrees, never wrapped) eases toward it over the next frames. `NotchRotatingAspectSpinner`
// turns an aspect by itself for a while, one click at a time, the clicks slowing from a start
// interval to an end interval. Owners update the aspect first, then the spinner, with one dt.
#pragma once

#include <cstdint>

class VelbinPlatform;

class RadialPos {
  public:
    explicit RadialPos(int value) : mValue(value) {}
    int val() const { return mValue; }

  private:
    int32_t mValue;
};

class PlatformSlot {
  public:
    explicit PlatformSlot(int value) : mValue(value) {}
    int val() const { return mValue; }

  private:
    int32_t mValue;
};

// The remainder of x by n taking x's sign, then raised into [0, n).
int WrapNotch(int x, int n);

// The slot of a platform at notch `curNotch` (of `numSlots`) that is at ring position rp now.
PlatformSlot ConvertToPS(RadialPos rp, int curNotch, int numSlots);
// The ring position that slot ps of such a platform is at now.
RadialPos ConvertToRP(PlatformSlot ps, int curNotch, int numSlots);
// The same through a platform: its aspect's notch and its tower's slot count (defined with the
// platform).
PlatformSlot ConvertToPS(RadialPos rp, const VelbinPlatform* platform);
RadialPos ConvertToRP(PlatformSlot ps, const VelbinPlatform* platform);

// Plain record, embedded by value; starts zeroed, the owner calls init before use.
struct NotchRotatingAspect {
    int32_t mNumNotches;
    int32_t mCurNotch;    // in [0, N)
    int32_t mDegPerNotch; // 360 / N, integer division
    int32_t mTargetAngle; // degrees; keeps counting past +-360
    int32_t mCurAngle;    // degrees drawn; users reduce it modulo 360
    bool mRotating;       // from a turn request until the drawn angle reaches the target

    // n >= 1; notch, angles and the rotating flag cleared.
    void init(int n);
    // Turns by k notches either way: the notch at once, the target by k notches.
    void rotate(int k);
    // Turns to notch n: across the seam between the last notch and 0 the short way, otherwise
    // by the direct difference whatever its size.
    void setCurrentNotch(int n);
    // Eases the drawn angle toward the target, at least a degree a frame; snaps within two
    // degrees. dt 0 (a paused frame) changes nothing.
    void update(float dt);
};

// Plain record, embedded by value beside the aspect it spins; the owner calls resetVars.
struct NotchRotatingAspectSpinner {
    static constexpr int kMaxClicksPerUpdate = 11;

    NotchRotatingAspect* mAspect; // null while idle; not owned
    float mTimeLeft;
    float mDuration;
    float mStartInterval;
    float mEndInterval;
    float mClickTimer; // a click is due at 0 or less
    int32_t mNotchesPerClick;
    bool mJustClicked;

    void resetVars();
    void stop() { resetVars(); }
    // Leaves the click timer alone: after a stop the first click comes on the first update, a
    // start during a spin keeps the running timer.
    void start(NotchRotatingAspect& aspect, int notchesPerClick, float duration, float startInterval,
               float endInterval);
    void update(float dt);
    // Whether this frame's update clicked; false once idle or out of time.
    bool getJustClicked() const;
};
