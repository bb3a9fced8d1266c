// LatchedValue<T>: a value that latches at T() (false, 0): once it holds T() no assignment
// changes it again. The latch callback is called with the value itself at the moment it
// latches, before T() is stored. Used as an all-succeeded flag (LatchedValue<bool>, starting
// true, cleared by any failure) and as a health counter that fires once on death.
#pragma once

#include "engine/ground/strings/callback.h"

template <class T> class LatchedValue;

// The do-nothing latch callback.
template <class T> void NullFunction(LatchedValue<T>*) {}

template <class T> class LatchedValue {
  public:
    typedef Callback<LatchedValue<T>*> LatchCallback;

    explicit LatchedValue(T initial, LatchCallback onLatch = CallbackFunc(&NullFunction<T>))
        : mValue(initial), mOnLatch(onLatch) {}

    // Stores v unless already latched; assigning T() to a live value runs the callback first.
    // Returns the value now held.
    T operator=(T v) {
        if (mValue == T()) {
            return mValue;
        }
        if (v == T()) {
            mOnLatch(this);
        }
        mValue = v;
        return mValue;
    }
    operator T() const { return mValue; }
    bool isLatched() const { return mValue == T(); }

    T mValue; // leading field: owners that extend the value read it here
    LatchCallback mOnLatch;
};
