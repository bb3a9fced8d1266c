// Start-up registration of the environment actors (see envactor_classes.h).
#include "engine/envactors/envactor_classes.h"

CEntityClassType CCurtain::registryEntry("CCurtain");

void CCurtain::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CEmitter::registryEntry("CEmitter");

void CEmitter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CGlass::registryEntry("CGlass");

void CGlass::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CGrass::registryEntry("CGrass");

void CGrass::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CLiteBulb::registryEntry("CLiteBulb");

void CLiteBulb::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CPathPoint::registryEntry("CPathPoint");

void CPathPoint::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CSign::registryEntry("CSign");

void CSign::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CWaterActorBase::registryEntry("CWaterActorBase");

void CWaterActorBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CWaterActor::registryEntry("CWaterActor");

void CWaterActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CWayPoint::registryEntry("CWayPoint");

void CWayPoint::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CWindActor::registryEntry("CWindActor");

void CWindActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
