// The physical actors that bind a body or a static geom to a placed object, as the start-up
// registers them: the classes that live in files of their own.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "engine/physobj/barrier.h"
#include "engine/physobj/boat.h"
#include "engine/physobj/car.h"
#include "engine/physobj/phys_ball_actor.h"
#include "engine/physobj/prop.h"
#include "engine/physobj/vehicle.h"

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerPhysObjClasses();
