// VelbinPhysObject: the game's physics-object actor, a breakable rigid body that also listens on
// the game's event bus. The tower's run-time bodies (flying shapes, creatures, collapse pieces)
// derive from it; the tower's debris pool ages them and flags them, and each deletes itself in
// its own process, never from the pool, so nothing deletes an actor the frame still walks.
// It is no entity class of its own (its class type stays CPhysicsObject's) and exports nothing.
#pragma once

#include "engine/objects/physobj/physics_object.h"
#include "game/core/velbin_events.h"

class VelbinPhysObject : public CPhysicsObject, public VelbinEventListener {
  public:
    VelbinPhysObject() = default;
    ~VelbinPhysObject() override = default;

    // The age at which the debris pool retires the object; 0.0 retires it at the first update.
    virtual float getMaxLifespan();
    // Every event is received and ignored, and none is vetoed.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent& ev) override;

    // Once flagged: off the game's actor list and deleted. The last step of a subclass's
    // process; nothing of the object may be touched after it deleted the object.
    void deleteMyselfAsNeeded();

    bool mDeleteMe = false; // set by the debris pool
    float mAge = 0.0f;      // seconds, in the sense the subclass gives it

  protected:
    // The physics object's set-up, then the flags every tower body carries (9), and nothing may
    // rest on it.
    bool setupAsTowerBody(String& error, CStrList& warnings);
};
