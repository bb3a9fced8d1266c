// The script groups and entity classes of the entity folder as the start-up registers them,
// besides the entities and actors themselves (entity.h, actor_base.h, actor.h), the trigger
// (trigger.h) and the script machine's globals.
#pragma once

#include "engine/entity/actor.h"
#include "engine/entity/entity.h"
#include "engine/entity/script/kelvo_globals.h"
#include "engine/entity/trigger.h"

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerEntityClasses();
