// The start-up offers of the level sets and portal world: every script group and entity class the
// folder registers (see engine/script/class_offers.h;
// engine/game/class_registration.cpp orders them).
#include "engine/level/breaker.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/script/class_offers.h"

void registerWorldClasses() {
    offerClass("CBreaker", &CBreaker::initClass);
    offerClass("CPortalLight", &CPortalLight::initClass);
    offerClass("CRoom", &CRoom::initClass);
    offerClass("PortalGlobals", &PortalGlobals::initClass);
}
