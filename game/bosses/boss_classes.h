// The entity classes of the tower's bosses and flocks as the start-up registers them.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/bosses/velbin_flock.h"
#include "game/bosses/velbin_ravo_devi.h"
#include "game/bosses/velbin_robot_boss.h"
#include "game/bosses/velbin_squid_boss.h"
#include "game/bosses/velbin_vampire_monster.h"
#include "game/bosses/velbin_yeti.h"
#include "game/core/velbin_actor.h"
