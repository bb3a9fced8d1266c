// HealthAspect: the hit points of the sky bosses' detachable parts and balloon Pibbets. It is a
// latched health counter (dead at 0, and no assignment brings it back) with the hit points the
// owner started it with and a second callback that hears of every point of damage.
#pragma once

#include "engine/ground/strings/callback.h"
#include "engine/ground/strings/latched_value.h"

class HealthAspect : public LatchedValue<int> {
  public:
    typedef Callback<HealthAspect&> DamageCallback;

    // Binds nothing to the damage; owners that need no reaction bind this.
    static void NullOnDamagedCallback(HealthAspect&) {}

    explicit HealthAspect(int health = 0, LatchCallback onDeath = CallbackFunc(&NullFunction<int>),
                          DamageCallback onDamage = CallbackFunc(&HealthAspect::NullOnDamagedCallback))
        : LatchedValue<int>(health, onDeath), mStartingHealth(health), mOnDamaged(onDamage) {}

    // 0 assigned to a live aspect calls the death callback (before it is stored); a dead one
    // stays at 0. The value now held.
    int operator=(int v) { return LatchedValue<int>::operator=(v); }
    // One point: a live aspect reaching 0 dies through the death callback; then the damage
    // callback hears of it with the aspect as it was before (also when it was dead already).
    void takeDamage();

    int mStartingHealth; // as the owner set it; damage leaves it
    DamageCallback mOnDamaged;
};

inline void HealthAspect::takeDamage() {
    HealthAspect before = *this;
    int n = mValue - 1;
    if (mValue != 0 && n == 0) {
        mOnLatch(this);
    }
    if (mValue == 0) {
        n = 0;
    }
    mValue = n;
    mOnDamaged(before);
}
