// The start-up offers of the level sets and portal world: every script group and entity class the
// folder registers (see engine/entity/script/class_offers.h;
// engine/runtime/class_registration.cpp orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/world/breaker.h"
#include "engine/world/room.h"
#include "engine/world/world_classes.h"

void registerWorldClasses() {
    offerClass("CBreaker", &CBreaker::initClass);
    offerClass("CPortalLight", &CPortalLight::initClass);
    offerClass("CRoom", &CRoom::initClass);
    offerClass("PortalGlobals", &PortalGlobals::initClass);
}
