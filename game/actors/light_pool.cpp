// Level light pool (see light_pool.h).
#include "game/actors/light_pool.h"

void VelbinLightPool::clear() {}

void VelbinLightPool::setMini3DLightsFromPool(char& slot) {
    ++slot;
}
