// The effects manager as at start-up for the life of the object: started on construction, its
// instance pool in slot order, its handle serial, timings, debug switch and the screen frame as
// at start-up; stopped on destruction (every instance and cached effect destroyed) and put back
// as it was found.
#pragma once

#include "engine/media/effects/frame_instances.h"

#include <cstdint>

class CFlarionRun {
  public:
    CFlarionRun();
    ~CFlarionRun();
    CFlarionRun(const CFlarionRun&) = delete;
    CFlarionRun& operator=(const CFlarionRun&) = delete;

    // Live instances in the pool, of every group.
    static int liveInstances();
    // The effect heap's check; false with the fault in `problem`.
    static bool heapValid(const char** problem = nullptr);

  private:
    int32_t mSerial;
    bool mShowDebug;
    float mProcessTime;
    float mRenderTime;
    SQfxFrameInstance mScreen;
};
