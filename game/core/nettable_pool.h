// The nettable-object pool: what a player's net can catch this frame. Shapes, props, model
// particles and boids register each frame; when a net catches one, the input models raise game
// event 75 with its id. The tower empties the pool after the nets' checks, so ids are indices
// of the current frame.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"
#include "game/core/level_table.h"

#include <cstdint>

enum ENettableObjectTypes : int32_t {
    eNettableShape = 0,   // a falling shape: a catch counts it into the net
    eNettableOther = 1,   // a prop, model particle or boid: caught for show
    eNettablePenalty = 2, // a catch takes shapes away
};

struct NettableObject {
    int32_t mId; // what Add returned
    ENettableObjectTypes mType;
    CVector mPos;
    float mRadius;
    uint32_t mPlayerMask; // bit p: player p's net may catch it
    Velbin::EShape mShape;
    float mAge; // seconds; negative: no age rule
    float mMaxDist;
    float mMinDist;
    bool mPlayEffect;
};

class VelbinNettableObjectsPool {
  public:
    static constexpr int kMaxObjects = 1000;

    struct Options {
        uint32_t mPlayerMask = 0xFFFF; // bit p: player p's net may catch it
        Velbin::EShape mShape = Velbin::eShapeNone;
        float mAge = -1.0f;     // negative: no age rule
        float mMaxDist = -1.0f; // greatest distance from the camera; negative: no limit
        float mMinDist = 0.0f;  // least distance from the camera
        bool mPlayEffect = true;
    };

    // The object's id for this frame (0 to kMaxObjects); -1, storing nothing, once the pool holds
    // more than kMaxObjects, so no catch can ever name a refused object.
    int Add(const CVector& position, float radius, ENettableObjectTypes type, const Options& options);
    // Whether an object of the type is registered this frame.
    bool isObjectTypeInPool(ENettableObjectTypes type) const;
    int count() const { return mObjects.mCount; }
    const NettableObject& operator[](int i) const { return mObjects[i]; }
    void clear() { mObjects.n(0); }

  private:
    Array<NettableObject> mObjects;
};

extern VelbinNettableObjectsPool gNettableObjectPool;
