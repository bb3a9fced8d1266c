// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/ai/ai_classes.h"

void AIGlobals::initClass() {}

void STerrainTypeInfo::initClass() {}

void CNavMesh::initClass() {}

CEntityClassType CAINode::registryEntry("CAINode");

void CAINode::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CMediumPeople::registryEntry("CMediumPeople");

void CMediumPeople::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CAiSplinePath::registryEntry("CAiSplinePath");

void CAiSplinePath::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
