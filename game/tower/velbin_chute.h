// The chute: the top of the tower, where new stacks of shapes come in. The tower owns one; a
// level sets its three settings through the tower's property rows ("mChute.<member>").
#pragma once

#include <cstdint>

class CActor;

class VelbinChute {
  public:
    // Binds the tower and its chute platform; false for no platform (-1) or no tower. The tower
    // calls it for every chute platform, top first, so the last one wins.
    bool finalizeInit(CActor* tower, int chutePlatformIdx);
    // A chute platform is bound: the tower's level check asks this.
    bool isValidToRun(bool verbose) const;

    CActor* mTower = nullptr;
    int32_t mChutePlatformIdx = -1;
    bool mInitialised = false;
    float mStackSpawnInterval = 10.0f; // seconds between bursts
    int32_t mStacksPerBurst = 1;       // 0 drops nothing (an inert tower)
    int32_t mInitalStackSize = 1;      // shapes in each new stack
};
