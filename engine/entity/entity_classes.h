// The start-up registration of the entity folder's script groups and entity classes: the
// entities and actors themselves (entity.h, actor_base.h, actor.h), the trigger (trigger.h) and
// the script machine's globals (script/kelvo_globals.h).
#pragma once

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerEntityClasses();
