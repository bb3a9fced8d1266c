// The effects manager's pool of running instances and its cache of effect definitions, shared by
// the manager's files (and read by tests): the pool's used list runs from the newest instance to
// the oldest, its free list hands out the most recently freed slot first.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"

extern StaticHeap<CEffectInstance, CFlarion::kMaxEffectInstances> effectInstances;
extern Array<CEffect*> cachedEffects;

// The instance's slot in the pool, 0 to 255.
inline int flarionSlotOf(CEffectInstance* instance) {
    return int(reinterpret_cast<HeapNode<CEffectInstance>*>(instance) - effectInstances.mNodes);
}

// The name without its extension; false for a null name or one longer than 255 characters.
bool flarionBaseName(const char* name, char (&out)[kPathBufferSize]);
