// The level water for tests: the animation file's writer (tools/content), and the flat sea the
// floating actors' tests stand their water on.
#pragma once

#include "tools/content/water_animation_writer.h"

#include <cstdint>

// The level's water as a still sea at `height` for a test's lifetime: a one-frame animation of
// zero heights in gWater and the level set's water flag on. The destructor kills the water, puts
// its height back to 0 and the set's flag as it found it.
class CFlatSea {
  public:
    explicit CFlatSea(float height);
    ~CFlatSea();
    CFlatSea(const CFlatSea&) = delete;
    CFlatSea& operator=(const CFlatSea&) = delete;

  private:
    int32_t mSavedWaterFlag;
};
