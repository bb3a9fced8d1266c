// The start-up offers of the effects: every script group and entity class the folder registers
// (see engine/script/class_offers.h; engine/game/class_registration.cpp orders them).
#include "engine/media/effects/effects_classes.h"
#include "engine/script/class_offers.h"

void registerEffectsClasses() {
    offerClass("ParticleFxGlobals", &ParticleFxGlobals::initClass);
}
