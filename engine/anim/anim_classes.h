// The script groups and entity classes of the skeletal animation subsystem as the start-up
// registers them.
#pragma once

#include "engine/anim/animated_model.h"
#include "engine/anim/bone_sim_actor.h"

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerAnimClasses();
