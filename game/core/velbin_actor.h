// The game's actor bases: an engine actor that is at the same time a listener on the game's
// event bus, from its construction to its destruction, and the game actor a level places, which
// may name a parent actor to move with.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "game/core/velbin_events.h"

class VelbinBlocker; // what an actor offers the tower's airspaces to stop falling stacks

class VelbinActorBase : public CActor, public VelbinEventListener {
  public:
    ~VelbinActorBase() override;

    // Null: the actor blocks nothing.
    virtual VelbinBlocker* getBlocker();
    // The kind of game actor; 25 for every actor without a kind of its own.
    virtual int getVelbinActorType();
    // The bus's operations are these: a subclass overrides them once for both roles. By default
    // every event is received and ignored, and none is vetoed.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent& ev) override;
    // Told of every actor about to leave the level during play, so that references to it can be
    // dropped; nothing by default.
    virtual void aboutToRemoveActor(CActor* actor);
};

class VelbinActor : public VelbinActorBase {
  public:
    ~VelbinActor() override;
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The engine's set-up; then, when "ParentActor" names a live actor, attaches to it.
    bool setup(String& error, CStrList& warnings) override;

    CEntityHandle<CActor> mParentActor; // empty: not attached

    ENTITY_CLASS_MEMBERS();
};
