// The nettable-object pool in its least form (see nettable_pool.h).
#include "game/core/nettable_pool.h"

VelbinNettableObjectsPool gNettableObjectPool;

int VelbinNettableObjectsPool::Add(const CVector&, float, ENettableObjectTypes, const Options&) {
    return -1;
}

bool VelbinNettableObjectsPool::isObjectTypeInPool(ENettableObjectTypes) const {
    return false;
}
