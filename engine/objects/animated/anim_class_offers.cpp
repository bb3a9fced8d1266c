// The start-up offers of skeletal animation: every script group and entity class the folder
// registers (see engine/script/class_offers.h; engine/game/class_registration.cpp
// orders them).
#include "engine/objects/animated/animated_model.h"
#include "engine/objects/animated/bone_sim_actor.h"
#include "engine/script/class_offers.h"

void registerAnimClasses() {
    offerClass("AnimatedModelGlobals", &AnimatedModelGlobals::initClass);
    offerClass("CBoneSimActorBase", &CBoneSimActorBase::initClass);
    offerClass("CBoneSimActor", &CBoneSimActor::initClass);
    offerClass("CAnimatedModel", &CAnimatedModel::initClass);
}
