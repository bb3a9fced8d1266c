// VelbinClouds: copies of one model scattered once over a band of a sphere around the actor,
// each drifting sideways at its own speed and coming back in at the other side.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinClouds : public VelbinActor {
  public:
    // One cloud: its distance from the actor and its angles, in degrees.
    struct ModelData {
        float mDistance;
        float mXAngle;         // vertical
        float mYAngle;         // horizontal
        float mYRotationSpeed; // degrees per second
    };

    VelbinClouds();
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up and the model; then the clouds placed at random in the band.
    bool setup(String& error, CStrList& warnings) override;
    // Each cloud drifts; one past either limit reappears at the other side.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    CModelInstance mModel;
    float mClosestDistance = 250.0f;
    float mFarthestDistance = 300.0f;
    float mMaxXAngle = 15.0f;
    float mMaxYAngle = 60.0f;
    int32_t mNumberOfModelInstances = 30;
    float mMaxYRotationSpeed = 10.0f;
    float mMinYRotationSpeed = 5.0f;
    Array<ModelData> mModelData;

    ENTITY_CLASS_MEMBERS();
};
