// Tower-space positions and notch turns (see notch_rotation.h).
#include "game/core/notch_rotation.h"

#include <cmath>
#include <cstdlib>

// Converts between platform slots and positions relative to the current notch, and turns a notched
// object smoothly. A turn changes the notch at once and moves only a target angle, which later
// updates let the shown angle catch up with. The spinner drives such an object through repeated
// turns, at intervals that blend from a start to an end value, and it needs its own update besides
// the object's.
int WrapNotch(int x, int n) {
    // The remainder keeps the sign of x: -7 with n = 5 gives -2, then 3. n must be positive.
    int r = x % n;
    while (r < 0) {
        r += n;
    }
    return r;
}

PlatformSlot ConvertToPS(RadialPos rp, int curNotch, int numSlots) {
    return PlatformSlot(WrapNotch(curNotch + rp.val(), numSlots));
}

RadialPos ConvertToRP(PlatformSlot ps, int curNotch, int numSlots) {
    // Undoes ConvertToPS: with 5 slots and notch 3, radial position 4 is slot 2, and 5 + 2 - 3
    // gives 4 again.
    return RadialPos(WrapNotch(numSlots + ps.val() - curNotch, numSlots));
}

void NotchRotatingAspect::init(int n) {
    mNumNotches = n;
    // Whole degrees, so n should divide 360: 7 notches would give 51 and a full turn of 357.
    mDegPerNotch = 360 / n;
    mCurNotch = 0;
    mTargetAngle = 0;
    mCurAngle = 0;
    mRotating = false;
}

void NotchRotatingAspect::rotate(int k) {
    mCurNotch = WrapNotch(mCurNotch + k, mNumNotches);
    // The target is not wrapped, so going from notch 4 of 5 to notch 0 runs on to 360 instead of
    // back.
    mTargetAngle += k * mDegPerNotch;
    mRotating = true;
}

void NotchRotatingAspect::setCurrentNotch(int n) {
    const int last = mNumNotches - 1;
    // Between first and last notch the turn is a single step across the seam; other changes go by
    // the plain difference, so 4 to 1 of 5 turns back 216 degrees.
    if (n == last && mCurNotch == 0) {
        mCurNotch = last;
        mTargetAngle -= mDegPerNotch;
    } else if (n == 0 && mCurNotch == last) {
        mCurNotch = 0;
        mTargetAngle += mDegPerNotch;
    } else {
        mTargetAngle += (n - mCurNotch) * mDegPerNotch;
        mCurNotch = WrapNotch(n, mNumNotches);
    }
    mRotating = true;
}

void NotchRotatingAspect::update(float dt) {
    if (dt == 0.0f) {
        return;
    }
    const int diff = mTargetAngle - mCurAngle;
    if (diff > -3 && diff < 3) {
        mCurAngle = mTargetAngle;
        mRotating = false;
        return;
    }
    // About 1.75 times the gap, so the turn slows as it closes in. A gap of 72 at 1/60 s gives e =
    // 126, s = 18.9 and a step of 20.
    const int e = diff + 3 * (diff / 4);
    const float s = 9.0f * (dt * float(e));
    // A frame so long that the step would carry the angle a whole gap past the target could
    // never settle: each step would overshoot further until the angle left the int range.
    if (std::fabs(s) >= 2.0f * float(std::abs(diff))) {
        mCurAngle = mTargetAngle;
        mRotating = false;
        return;
    }
    const int rounded = int(std::trunc(s + 0.5f));
    // The extra degree makes every step move, even when s rounds to zero.
    mCurAngle += s >= 0.0f ? rounded + 1 : rounded - 1;
}

void NotchRotatingAspectSpinner::resetVars() {
    mAspect = nullptr;
    mTimeLeft = 0.0f;
    mDuration = 0.0f;
    mStartInterval = 0.0f;
    mEndInterval = 0.0f;
    mClickTimer = 0.0f;
    mNotchesPerClick = 0;
    mJustClicked = false;
}

void NotchRotatingAspectSpinner::start(NotchRotatingAspect& aspect, int notchesPerClick, float duration,
                                       float startInterval, float endInterval) {
    // Only the address is kept, so the aspect must outlive the spin.
    mAspect = &aspect;
    mNotchesPerClick = notchesPerClick;
    mTimeLeft = duration;
    mDuration = duration;
    mStartInterval = startInterval;
    mEndInterval = endInterval;
}

void NotchRotatingAspectSpinner::update(float dt) {
    mTimeLeft -= dt;
    if (mTimeLeft <= 0.0f) {
        return;
    }
    mJustClicked = false;
    mClickTimer -= dt;
    // The cap ends the loop when the interval is zero and the timer cannot rise.
    for (int clicks = 0; mClickTimer <= 0.0f && clicks < kMaxClicksPerUpdate; ++clicks) {
        if (mAspect) {
            mAspect->rotate(mNotchesPerClick);
        }
        mJustClicked = true;
        float interval = 0.0f;
        if (mDuration > 0.0f && mTimeLeft > 0.0f) {
            float t = mTimeLeft / mDuration;
            t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
            interval = mStartInterval * t + mEndInterval * (1.0f - t);
        }
        // Adding keeps the overrun, so late frames do not stretch the rhythm.
        mClickTimer += interval;
    }
}

bool NotchRotatingAspectSpinner::getJustClicked() const {
    // The time test hides a click flag left set when the spin ran out, since update then returns
    // before clearing it.
    return mAspect && mTimeLeft > 0.0f && mJustClicked;
}
