// The script groups and entity classes of the tower game as the start-up registers them.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/tower/velbin_blocking_volume_shooter.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_shape.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_tower.h"
