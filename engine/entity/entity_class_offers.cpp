// The start-up offers of the entity folder and its script machine: every script group and entity
// class the folder registers (see engine/entity/script/class_offers.h;
// engine/runtime/class_registration.cpp orders them).
#include "engine/entity/actor.h"
#include "engine/entity/actor_base.h"
#include "engine/entity/entity.h"
#include "engine/entity/script/class_offers.h"
#include "engine/entity/script/kelvo_globals.h"
#include "engine/entity/trigger.h"

void registerEntityClasses() {
    offerClass("CEntity", &CEntity::initClass);
    offerClass("CGlobalEntity", &CGlobalEntity::initClass);
    offerClass("ActorBaseGlobals", &ActorBaseGlobals::initClass);
    offerClass("KelvoGlobals", &KelvoGlobals::initClass);
    offerClass("CActorBase", &CActorBase::initClass);
    offerClass("CActor", &CActor::initClass);
    offerClass("CTrigger", &CTrigger::initClass);
}
