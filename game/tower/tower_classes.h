// The script groups and entity classes of the tower game as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_shape.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_tower.h"

class VelbinBlockingVolumeShooter {
  public:
    ENTITY_CLASS_MEMBERS();
};
