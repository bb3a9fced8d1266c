// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/ai/ai_classes.h"

#include "engine/characters/character_classes.h"
#include "engine/entity/actor.h"

void AIGlobals::initClass() {}

ENTITY_STAND_IN_CLASS(CAINode, CActor);

ENTITY_STAND_IN_CLASS(CMediumPeople, CActor);

ENTITY_STAND_IN_CLASS(CAiSplinePath, CSplinePath);
