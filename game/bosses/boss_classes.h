// The entity classes of the tower's bosses and flocks as the start-up registers them. Each name
// stands for its class until the class itself is built: an entity class only enters its name in
// the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "game/bosses/velbin_flock.h"
#include "game/bosses/velbin_robot_boss.h"
#include "game/bosses/velbin_squid_boss.h"
#include "game/bosses/velbin_yeti.h"
#include "game/core/velbin_actor.h"

class VelbinVampireMonster {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinRavoDevi {
  public:
    ENTITY_CLASS_MEMBERS();
};
