// The start-up offers of skeletal animation: every script group and entity class the folder
// registers (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp
// orders them).
#include "engine/anim/actors/animated_model.h"
#include "engine/anim/actors/bone_sim_actor.h"
#include "engine/entity/script/class_offers.h"

void registerAnimClasses() {
    offerClass("AnimatedModelGlobals", &AnimatedModelGlobals::initClass);
    offerClass("CBoneSimActorBase", &CBoneSimActorBase::initClass);
    offerClass("CBoneSimActor", &CBoneSimActor::initClass);
    offerClass("CAnimatedModel", &CAnimatedModel::initClass);
}
