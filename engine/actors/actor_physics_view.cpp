// What the rigid-body layer reads of the actors that own its bodies, geoms and joints (declared
// in engine/physics/contact_actors.h).
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/physics/contact_actors.h"

const char* physicsActorName(const CActor* actor) {
    return actor->getName();
}

bool physicsActorIsOfClass(const CActor* actor, const CEntityClassType* type) {
    return CEntity::cast(actor, type->nameHash) != nullptr;
}

bool physicsActorIsEnabled(const CActor* actor) {
    return actor->isEnabled();
}

const CMatrix& physicsActorBodyMatrix(const CActor* actor) {
    return actor->bodyMatrix;
}
