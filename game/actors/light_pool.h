// The level's pool of light actors, emptied once per pre-physics step.
#pragma once

class VelbinLightPool {
  public:
    static void clear();
    // Leaves `slot` free and places the pool's lights after it; the pool holds no lights yet.
    static void setMini3DLightsFromPool(char& slot);
};
