// The entity classes of the level's props and machinery as the start-up registers them (the
// tower's bosses and flocks are in game/bosses, the level switch among them).
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/actors/animated_tag_attachments.h"
#include "game/actors/cine_cam.h"
#include "game/actors/environment_prop.h"
#include "game/actors/light_switch.h"
#include "game/actors/linear_actuator.h"
#include "game/actors/model_emitter.h"
#include "game/actors/pirate_jousting.h"
#include "game/actors/underwater_bubbles.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/actors/velbin_clouds.h"
#include "game/actors/velbin_light.h"
#include "game/actors/velbin_pivot.h"
#include "game/actors/velbin_prop.h"
#include "game/bosses/velbin_switch.h"
