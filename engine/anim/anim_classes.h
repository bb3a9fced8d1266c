// The start-up registration of the skeletal animation subsystem's script groups and entity
// classes (the animated model's in animated_model.h, the bone-simulation actors' in
// bone_sim_actor.h).
#pragma once

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerAnimClasses();
