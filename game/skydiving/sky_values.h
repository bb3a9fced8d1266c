// The sky-diving mode's small value templates: a range, a value kept inside its range, and a
// float that eases toward its target (with a ranged form).
#pragma once

template <class T> class Range;

template <> class Range<float> {
  public:
    float getMax() const { return mMax; }

    float mMin = 0.0f;
    float mMax = 0.0f;
};

// Min, max and value, in that order. Every value stored goes through the clamp: at or below min
// it becomes min, else at or above max it becomes max.
template <class T> class RangedValue {
  public:
    RangedValue() = default;
    RangedValue(T min, T max, T value) : mMin(min), mMax(max) { *this = value; }

    RangedValue& operator=(T value) {
        mValue = value <= mMin ? mMin : value >= mMax ? mMax : value;
        return *this;
    }
    RangedValue& operator++() { return *this = T(mValue + 1); }
    operator T() const { return mValue; }
    void setMin(T min) {
        mMin = min;
        *this = mValue;
    }
    void setMax(T max) {
        mMax = max;
        *this = mValue;
    }
    T getMin() const { return mMin; }
    T getMax() const { return mMax; }
    T getValue() const { return mValue; }

    T mMin = T();
    T mMax = T();
    T mValue = T();
};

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

template <class T> class RangedAnimatedVariable;

// Min, max, target, current and rate: an eased float whose current value stays in [min, max].
template <> class RangedAnimatedVariable<float> {
  public:
    RangedAnimatedVariable() = default;
    RangedAnimatedVariable(float min, float max, float target, float current, float rate)
        : mMin(min), mMax(max), mTarget(target), mCurrent(current), mRate(rate) {}

    RangedAnimatedVariable& operator=(float target) {
        mTarget = target;
        return *this;
    }
    operator float() const { return mCurrent; }
    void update(float dt) {
        AnimatedVariable<float> eased(mTarget, mCurrent, mRate);
        eased.update(dt);
        const float v = eased;
        mCurrent = v <= mMin ? mMin : v >= mMax ? mMax : v;
    }

    float mMin = 0.0f;
    float mMax = 0.0f;
    float mTarget = 0.0f;
    float mCurrent = 0.0f;
    float mRate = 0.0f;
};
