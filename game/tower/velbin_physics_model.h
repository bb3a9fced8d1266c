// VelbinPhysicsModel: one given model carried by a rigid body, such as a piece of a collapsing
// tower. Its lifespan is long enough that the debris pool practically never retires it; its age
// can be frozen.
#pragma once

#include "game/tower/velbin_phys_object.h"

class CModel;

class VelbinPhysicsModel : public VelbinPhysObject {
  public:
    VelbinPhysicsModel() = default;
    ~VelbinPhysicsModel() override = default;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The physics object's set-up, then flags 9 and nothing may rest on it.
    bool setup(String& error, CStrList& warnings) override;
    // Ages unless frozen; deletes itself once the pool flagged it.
    void process(float dt) override;
    // The model at the body's pose; nothing before a model is given.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    void doEvent(const VelbinEvent& ev) override;
    float getMaxLifespan() override;
    virtual void aboutToRemoveActor(CActor* actor);

    // The model drawn (not owned); its creator sets it before the first drawing.
    void setPhysicsModel(const CModel* model) { mModel = model; }

    const CModel* mModel = nullptr;
    bool mAgeFrozen = false; // mAge stands still while set

    ENTITY_CLASS_MEMBERS();
};
