// The engine's random seed as it was when the keeper was made, put back when it goes. A flock
// draws random numbers as soon as it is constructed: a test fixture holding one declares the
// keeper before it.
#pragma once

#include "engine/ground/math/random.h"

class CSeedKeeper {
  public:
    CSeedKeeper() : mSaved(gRandomNumber) {}
    ~CSeedKeeper() { gRandomNumber = mSaved; }
    CSeedKeeper(const CSeedKeeper&) = delete;
    CSeedKeeper& operator=(const CSeedKeeper&) = delete;

  private:
    unsigned mSaved;
};
