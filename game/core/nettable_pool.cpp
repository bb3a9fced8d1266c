// The nettable-object pool (see nettable_pool.h).
#include "game/core/nettable_pool.h"

// Collects the objects nets can catch during a frame and numbers each by its place in the array,
// so an id leads straight back to its object until the pool is emptied and numbering restarts at
// 0.
VelbinNettableObjectsPool gNettableObjectPool;

int VelbinNettableObjectsPool::Add(const CVector& position, float radius, ENettableObjectTypes type,
                                   const Options& options) {
    // Full only once it holds more than kMaxObjects: ids run 0 to kMaxObjects.
    if (mObjects.mCount > kMaxObjects) {
        return -1;
    }
    NettableObject& object = mObjects.add();
    // The id is taken after the add, so the first object gets 0 and the 1001st gets 1000; the next
    // one is refused.
    object.mId = mObjects.mCount - 1;
    object.mType = type;
    object.mPos = position;
    object.mRadius = radius;
    object.mPlayerMask = options.mPlayerMask;
    object.mShape = options.mShape;
    object.mAge = options.mAge;
    object.mMaxDist = options.mMaxDist;
    object.mMinDist = options.mMinDist;
    object.mPlayEffect = options.mPlayEffect;
    return object.mId;
}

bool VelbinNettableObjectsPool::isObjectTypeInPool(ENettableObjectTypes type) const {
    for (int i = 0; i < mObjects.mCount; ++i) {
        if (mObjects[i].mType == type) {
            return true;
        }
    }
    return false;
}
