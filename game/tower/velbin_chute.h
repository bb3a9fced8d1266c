// The chute: the top of the tower, where new stacks of shapes come in. The tower owns one; a
// level sets its three settings through the tower's property rows ("mChute.<member>").
#pragma once

#include <cstdint>

class VelbinChute {
  public:
    float mStackSpawnInterval = 10.0f; // seconds between bursts
    int32_t mStacksPerBurst = 1;       // 0 drops nothing (an inert tower)
    int32_t mInitalStackSize = 1;      // shapes in each new stack
};
