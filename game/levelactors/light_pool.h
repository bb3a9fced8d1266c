// The level's pool of light actors, emptied once per pre-physics step.
#pragma once

class VelbinLightPool {
  public:
    static void clear();
};
