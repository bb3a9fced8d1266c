// Frame instances: the two transforms of one reference frame for one running effect instance,
// recomputed each time the instance is processed, and the instance's array of them (at most
// 96). The four shared frames have one shared instance each, identity except the screen's.
#pragma once

#include "engine/ground/math/xform.h"

#include <cstdint>

class CEffectInstance;

struct SQfxFrameInstance {
    CXForm mLocalToParent;            // the frame's local coordinates into world space
    CXForm mParentToLocal;            // the inverse
    CEffectInstance* mEffectInstance; // the owner; null for the shared instances

    // Identity transforms, no owner.
    void reset();
};

extern SQfxFrameInstance theQfxWorldFrameInstance;
extern SQfxFrameInstance theQfxScreenFrameInstance; // set from the camera by the manager
extern SQfxFrameInstance theQfxVelocityFrameInstance;
extern SQfxFrameInstance theQfxFaceCameraFrameInstance;
extern SQfxFrameInstance* const gQfxWorldFrameInstance;
extern SQfxFrameInstance* const gQfxScreenFrameInstance;
extern SQfxFrameInstance* const gQfxVelocityFrameInstance;
extern SQfxFrameInstance* const gQfxFaceCameraFrameInstance;
// The shared instance of the frame of index −1, −2, −4 or −5; null for any other index.
SQfxFrameInstance* getSharedFrameInstance(int index);

struct SQfxFrameInstanceArray {
    static constexpr int kMaxFrameInstances = 96;

    SQfxFrameInstanceArray();
    ~SQfxFrameInstanceArray();
    SQfxFrameInstanceArray(const SQfxFrameInstanceArray&) = delete;
    SQfxFrameInstanceArray& operator=(const SQfxFrameInstanceArray&) = delete;

    // Frees the present frame instances, then allocates `count` new ones, identity and without
    // owner, from the instance's memory. False, with nothing left allocated, when count is
    // negative or above 96 ("*** ERROR *** ... exceeds max ...") or the memory runs out
    // ("Flarion heap full, cannot allocate frame instances.").
    bool setFrameInstanceCount(int count, CEffectInstance* instance);
    // −1, −2, −4, −5: the shared instance of that frame; 0 to count − 1: this instance's own;
    // null for any other index.
    SQfxFrameInstance* getFrameInstance(int index);
    // Frees every frame instance; count 0, no owner.
    void reset();
    int getInstanceMemoryUsed() const;

    CEffectInstance* mEffectInstance; // whose memory the frame instances come from
    int32_t mCount;
    SQfxFrameInstance* mInstances[kMaxFrameInstances];
};
