// The script groups and entity classes of the entity folder as the start-up registers them,
// besides the entities and actors themselves (entity.h, actor_base.h, actor.h) and the script
// machine's globals. The trigger class registers its record under CActor with the rows it
// inherits.
#pragma once

#include "engine/entity/actor.h"
#include "engine/entity/entity.h"
#include "engine/entity/script/kelvo_globals.h"

class CTrigger {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
