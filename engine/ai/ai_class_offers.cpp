// The start-up offers of AI and navigation: every script group and entity class the folder
// registers (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp
// orders them).
#include "engine/ai/actor_group.h"
#include "engine/ai/ai_classes.h"
#include "engine/entity/script/class_offers.h"

void registerAIClasses() {
    offerClass("AIGlobals", &AIGlobals::initClass);
    offerClass("CActorGroup", &CActorGroup::initClass);
    offerClass("STerrainTypeInfo", &STerrainTypeInfo::initClass);
    offerClass("CAINode", &CAINode::initClass);
    offerClass("CMediumPeople", &CMediumPeople::initClass);
    offerClass("CAiSplinePath", &CAiSplinePath::initClass);
    offerClass("CNavMesh", &CNavMesh::initClass);
}
