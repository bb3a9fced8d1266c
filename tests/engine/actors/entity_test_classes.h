// Actor classes for the entity tests: a concrete prop and an actor whose set-up fails, both
// registered with the real actor registry together with the engine's own base classes.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/trigger.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/prop.h"

#include <cstdio>

class CTestProp : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* CreateFunc() { return new CTestProp; }
    static void initClass(CEntityClassTypeRegistry* registry) { registerDerivedEntityClass(registry, &registryEntry); }
    static CEntityClassType registryEntry;
};

// Its set-up fails with a fixed reason after the base set-up.
class CTestFailingActor : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override {
        if (!CActor::setup(error, warnings)) {
            return false;
        }
        error = "no model";
        return false;
    }
    static CEntity* CreateFunc() { return new CTestFailingActor; }
    static void initClass(CEntityClassTypeRegistry* registry) { registerDerivedEntityClass(registry, &registryEntry); }
    static CEntityClassType registryEntry;
};

// A class whose factory is out of memory.
class CTestNoMemory {
  public:
    static CEntity* CreateFunc() { return nullptr; }
    static CEntityClassType registryEntry;
};

// The registry as the start-up leaves it for these classes, base before derived.
inline void registerTestClasses() {
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CProp::initClass(&gActorClassRegistry);
    CTrigger::initClass(&gActorClassRegistry);
    CTestProp::initClass(&gActorClassRegistry);
    CTestFailingActor::initClass(&gActorClassRegistry);
    gActorClassRegistry.registerEntityClassType(&CTestNoMemory::registryEntry);
}
