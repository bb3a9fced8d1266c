// The start-up offers of AI and navigation: every script group and entity class the folder
// registers (see engine/script/class_offers.h; engine/game/class_registration.cpp
// orders them).
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/ai/ai_spline_path.h"
#include "engine/characters/ai/medium_people.h"
#include "engine/script/class_offers.h"

void registerAIClasses() {
    offerClass("AIGlobals", &AIGlobals::initClass);
    offerClass("CActorGroup", &CActorGroup::initClass);
    offerClass("STerrainTypeInfo", &STerrainTypeInfo::initClass);
    offerClass("CAINode", &CAINode::initClass);
    offerClass("CMediumPeople", &CMediumPeople::initClass);
    offerClass("CAiSplinePath", &CAiSplinePath::initClass);
    offerClass("CNavMesh", &CNavMesh::initClass);
}
