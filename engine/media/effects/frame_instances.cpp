// Frame instances (see frame_instances.h).
#include "engine/media/effects/frame_instances.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/ref_frames.h"

#include <new>

namespace {

// Built here rather than copied from kXFormIdentity, so that the shared instances are set
// before any code runs.
constexpr SQfxFrameInstance identityInstance() {
    // The braces zero every element, so only the three diagonal ones have to be set.
    CXForm x{};
    x.X[0] = x.X[5] = x.X[10] = 1.0f;
    return SQfxFrameInstance{x, x, nullptr};
}

} // namespace

// constinit makes the build fail if the initialiser ever needs run-time code. The objects stay
// writable; only the pointers to them below are const.
constinit SQfxFrameInstance theQfxWorldFrameInstance = identityInstance();
constinit SQfxFrameInstance theQfxScreenFrameInstance = identityInstance();
constinit SQfxFrameInstance theQfxVelocityFrameInstance = identityInstance();
constinit SQfxFrameInstance theQfxFaceCameraFrameInstance = identityInstance();
SQfxFrameInstance* const gQfxWorldFrameInstance = &theQfxWorldFrameInstance;
SQfxFrameInstance* const gQfxScreenFrameInstance = &theQfxScreenFrameInstance;
SQfxFrameInstance* const gQfxVelocityFrameInstance = &theQfxVelocityFrameInstance;
SQfxFrameInstance* const gQfxFaceCameraFrameInstance = &theQfxFaceCameraFrameInstance;

void SQfxFrameInstance::reset() {
    mLocalToParent = kXFormIdentity;
    mParentToLocal = kXFormIdentity;
    mEffectInstance = nullptr;
}

SQfxFrameInstanceArray::SQfxFrameInstanceArray() : mEffectInstance(nullptr), mCount(0) {
    for (SQfxFrameInstance*& p : mInstances) {
        p = nullptr;
    }
}

// While frame instances are held, the effect instance they came from must still be alive here,
// since reset hands the memory back to it.
SQfxFrameInstanceArray::~SQfxFrameInstanceArray() {
    reset();
}

void SQfxFrameInstanceArray::reset() {
    // With a count of 0 the owner is not touched, so reset works on a new array and may be
    // repeated.
    for (int i = 0; i < mCount; ++i) {
        mInstances[i]->reset();
        mEffectInstance->freeInstanceMemory(mInstances[i]);
        mInstances[i] = nullptr;
    }
    mCount = 0;
    mEffectInstance = nullptr;
}

bool SQfxFrameInstanceArray::setFrameInstanceCount(int count, CEffectInstance* instance) {
    // Must run before the owner is replaced: the old frame instances have to go back to the effect
    // instance that supplied them.
    reset();
    mEffectInstance = instance;
    if (count > kMaxFrameInstances) {
        debugPrintf("*** ERROR *** SQfxFrameInstanceArray::setFrameInstanceCount - count %d exceeds max of %d\n", count,
                    kMaxFrameInstances);
        return false;
    }
    // A count of 0 with an instance passes this test and succeeds without allocating.
    if (count < 0 || !instance) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        void* memory = instance->allocInstanceMemory(int(sizeof(SQfxFrameInstance)));
        if (!memory) {
            debugTextFunc(DEBUG_CHANNEL_FLARION, "SQfxFrameInstanceArray::setFrameInstanceCount",
                          "Flarion heap full, cannot allocate frame instances.\n");
            // mCount has been 0 since the reset above, so it is set to the number already made for
            // reset to free exactly those. If the fourth allocation fails, i is 3 and entries 0 to
            // 2 are released.
            mCount = i;
            reset();
            return false;
        }
        mInstances[i] = new (memory) SQfxFrameInstance(identityInstance());
    }
    // Set only once every entry exists, so getFrameInstance never reaches an unfilled slot.
    mCount = count;
    return true;
}

SQfxFrameInstance* getSharedFrameInstance(int index) {
    switch (index) {
    case kQfxScreenFrameIndex:
        return gQfxScreenFrameInstance;
    case kQfxWorldFrameIndex:
        return gQfxWorldFrameInstance;
    case kQfxVelocityFrameIndex:
        return gQfxVelocityFrameInstance;
    case kQfxFaceCameraFrameIndex:
        return gQfxFaceCameraFrameInstance;
    default:
        return nullptr;
    }
}

SQfxFrameInstance* SQfxFrameInstanceArray::getFrameInstance(int index) {
    if (index >= 0) {
        // Own frames use indices from 0 and shared ones negative indices. With a count of 3, index
        // 2 is the last own frame and 3 gives null.
        return index < mCount ? mInstances[index] : nullptr;
    }
    return getSharedFrameInstance(index);
}

// Covers the allocated frame instances only, not the pointer table inside this object.
int SQfxFrameInstanceArray::getInstanceMemoryUsed() const {
    return mCount * int(sizeof(SQfxFrameInstance));
}
