// The physical actors that bind a body or a static geom to a placed object, as the start-up
// registers them. Each name stands for its class until the class itself is built: an entity
// class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "engine/physobj/barrier.h"
#include "engine/physobj/car.h"
#include "engine/physobj/phys_ball_actor.h"
#include "engine/physobj/prop.h"
#include "engine/physobj/vehicle.h"

class CBoat {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
