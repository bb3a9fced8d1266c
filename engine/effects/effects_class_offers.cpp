// The start-up offers of the effects: every script group and entity class the folder registers
// (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp orders them).
#include "engine/effects/effects_classes.h"
#include "engine/entity/script/class_offers.h"

void registerEffectsClasses() {
    offerClass("ParticleFxGlobals", &ParticleFxGlobals::initClass);
}
