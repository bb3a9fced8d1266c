// Start-up registration of the level props and machinery (see levelactor_classes.h).
#include "game/actors/levelactor_classes.h"

#include "engine/entity/actor.h"
#include "game/core/core_classes.h"

ENTITY_STAND_IN_CLASS(VelbinAnimatedTagAttachments, VelbinActor);
