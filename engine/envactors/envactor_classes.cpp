// Start-up registration of the environment actors (see envactor_classes.h).
#include "engine/envactors/envactor_classes.h"

#include "engine/entity/actor.h"

CEntityClassType CCurtain::registryEntry("CCurtain", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CCurtain::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CEmitter::registryEntry("CEmitter", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CGlass::registryEntry("CGlass", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CGlass::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CGrass::registryEntry("CGrass", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CGrass::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CLiteBulb::registryEntry("CLiteBulb", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CLiteBulb::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CPathPoint::registryEntry("CPathPoint", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CPathPoint::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CSign::registryEntry("CSign", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CSign::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CWayPoint::registryEntry("CWayPoint", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CWayPoint::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
