// A whole-skeleton pose on the scratch stack for one scope: posing code takes its temporary
// poses here instead of from the heap, and releases them in reverse order by scope.
#pragma once

#include "engine/ground/memory/scratch_memory.h"
#include "engine/media/anim/skeleton.h"

class CScratchPose {
  public:
    explicit CScratchPose(int bones)
        : mBytes((bones > 0 ? bones : 1) * int(sizeof(SPoseBone))),
          mPose(static_cast<SPoseBone*>(pushScratchMemoryFunction(mBytes, __FILE__, __LINE__))) {}
    ~CScratchPose() { popScratchMemoryFunction(mBytes, __FILE__, __LINE__); }
    CScratchPose(const CScratchPose&) = delete;
    CScratchPose& operator=(const CScratchPose&) = delete;

    SPoseBone* get() const { return mPose; }

  private:
    int mBytes;
    SPoseBone* mPose;
};
