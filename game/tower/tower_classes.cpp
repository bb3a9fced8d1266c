// Start-up registration of the tower game (see tower_classes.h).
#include "game/tower/tower_classes.h"

#include "engine/entity/actor.h"
#include "engine/physobj/physics_object.h"
#include "game/core/core_classes.h"

ENTITY_STAND_IN_CLASS(VelbinBlockingVolumeShooter, VelbinActor);
