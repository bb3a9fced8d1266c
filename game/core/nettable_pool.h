// The nettable-object pool: what a player's net can catch this frame. Shapes, props, model
// particles and boids register each frame; when the net catches one, the input models raise
// game event 75 with its id. Least form until the net exists: nothing is kept, and Add answers
// -1, an id no record has, so no catch is ever reported.
#pragma once

#include "engine/math/vector.h"
#include "game/core/level_table.h"

#include <cstdint>

enum ENettableObjectTypes : int32_t {
    eNettableShape = 0,   // a falling shape: a catch counts it into the net
    eNettableOther = 1,   // a prop, model particle or boid: caught for show
    eNettablePenalty = 2, // a catch takes shapes away
};

class VelbinNettableObjectsPool {
  public:
    struct Options {
        uint32_t mPlayerMask = 0xFFFF; // bit p: player p's net may catch it
        Velbin::EShape mShape = Velbin::eShapeNone;
        float mAge = -1.0f;     // negative: no age rule
        float mMaxDist = -1.0f; // negative: no limit
        float mMinDist = 0.0f;
        bool mPlayEffect = true;
    };

    // The object's id for this frame; -1 while there is no net to catch it.
    int Add(const CVector& position, float radius, ENettableObjectTypes type, const Options& options);
    // Whether an object of the type is registered this frame.
    bool isObjectTypeInPool(ENettableObjectTypes type) const;
};

extern VelbinNettableObjectsPool gNettableObjectPool;
