// The script groups and entity classes of the game core as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/actor.h"
#include "engine/entity/entity_class_registry.h"

class CGameView;

class VelbinGameTypeGlobals {
  public:
    static void initClass();
};

class VelbinInputGlobals {
  public:
    static void initClass();
};

class VelbinStatGlobals {
  public:
    static void initClass();
};

// The game's actor base: an actor and its class record so far.
class VelbinActor : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }

    ENTITY_CLASS_MEMBERS();
};

// A level's game type: the actor that holds the rules of play and the local player's controller.
class VelbinGameType : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getLocalPlayerIndex() const override { return mLocalPlayerIndex; }
    void setLocalPlayerIndex(int index) override { mLocalPlayerIndex = index; }

    // The gameplay camera for this frame; every game type places its own.
    virtual CVector getViewPos() const = 0;
    virtual CEulerAngles getViewOrient() const = 0;

    int mLocalPlayerIndex = -1; // controller port of the local player, -1 for none
    CGameView* mView = nullptr; // the game view that follows this game type
    ENTITY_CLASS_MEMBERS();
};
