// The sky-diving mode's animated value: a float that eases toward its target.
#pragma once

template <class T> class AnimatedVariable;

// Target, current and rate, in that order. Assigning sets the target; reading gives the current
// value; scaling scales the current value. Each update moves the current value a step of
// dt × rate of the way toward the target, never past it.
template <> class AnimatedVariable<float> {
  public:
    AnimatedVariable() = default;
    AnimatedVariable(float target, float current, float rate) : mTarget(target), mCurrent(current), mRate(rate) {}

    AnimatedVariable& operator=(float target) {
        mTarget = target;
        return *this;
    }
    operator float() const { return mCurrent; }
    AnimatedVariable& operator*=(float f) {
        mCurrent *= f;
        return *this;
    }
    void update(float dt) {
        if (mCurrent == mTarget) {
            return;
        }
        const float k = dt * mRate;
        const float v = mCurrent * (1.0f - k) + mTarget * k;
        if (mTarget > mCurrent) {
            mCurrent = v < mTarget ? v : mTarget;
        } else {
            mCurrent = v > mTarget ? v : mTarget;
        }
    }

    float mTarget = 0.0f;
    float mCurrent = 0.0f;
    float mRate = 0.0f;
};
