// The start-up offers of the entity folder and its script machine: every script group and entity
// class the folder registers (see engine/script/class_offers.h;
// engine/game/class_registration.cpp orders them).
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/entity.h"
#include "engine/actors/trigger.h"
#include "engine/script/class_offers.h"
#include "engine/script/kelvo_globals.h"

void registerEntityClasses() {
    offerClass("CEntity", &CEntity::initClass);
    offerClass("CGlobalEntity", &CGlobalEntity::initClass);
    offerClass("ActorBaseGlobals", &ActorBaseGlobals::initClass);
    offerClass("KelvoGlobals", &KelvoGlobals::initClass);
    offerClass("CActorBase", &CActorBase::initClass);
    offerClass("CActor", &CActor::initClass);
    offerClass("CTrigger", &CTrigger::initClass);
}
