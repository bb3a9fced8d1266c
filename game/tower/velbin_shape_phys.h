// VelbinShapePhys: a single shape flying as a rigid body after it left its stack. The physics
// world moves it; it offers itself to the players' nets every frame, collides on bit 2 again
// once it is clear of the stack it left, and the tower's debris pool retires it after 3 s. Caught by a net, it rumbles,
// sounds and is retired at the pool's next update.
#pragma once

#include "game/core/level_helpers.h"
#include "game/tower/velbin_phys_object.h"

class VelbinShapePhys : public VelbinPhysObject {
  public:
    static constexpr float kLifespan = 3.0f;          // seconds
    static constexpr float kCollideMaskDelay = 0.16f; // seconds after spawning until bit 2 is back

    VelbinShapePhys() = default;
    ~VelbinShapePhys() override = default;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The physics object's set-up, then flags 9 and nothing may rest on it.
    bool setup(String& error, CStrList& warnings) override;
    // Offered to the nets (unless caught), collide bit 2 back past 0.16 s, aged unless frozen;
    // deletes itself once the pool flagged it.
    void process(float dt) override;
    // The shape model at the body's pose, while visible.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    // A net's catch of this frame's entry (event 75).
    void doEvent(const VelbinEvent& ev) override;
    float getMaxLifespan() override;
    virtual void aboutToRemoveActor(CActor* actor);

    // Stores the kind and look; the bounding box becomes the shape model's.
    void setShape(Velbin::EShape shape, Velbin::EShapeSet set);

    Velbin::EShape mShape = Velbin::eShapeSquare;
    Velbin::EShapeSet mShapeSet = Velbin::eShapeSetNormal;
    bool mAgeFrozen = false; // mAge stands still while set
    float mSpawnTime = 0.0f; // seconds since created
    bool mVisible = true;
    bool mNetted = false;
    int32_t mNetId = -1; // this frame's entry in the nettable pool; -1 none

    ENTITY_CLASS_MEMBERS();
};
