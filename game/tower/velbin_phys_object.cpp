// The game's physics-object actor (see velbin_phys_object.h).
#include "game/tower/velbin_phys_object.h"

#include "engine/runtime/game_base.h"

float VelbinPhysObject::getMaxLifespan() {
    return 0.0f;
}

void VelbinPhysObject::doEvent(const VelbinEvent&) {}

bool VelbinPhysObject::allowEvent(const VelbinEvent&) {
    return true;
}

void VelbinPhysObject::deleteMyselfAsNeeded() {
    if (!mDeleteMe) {
        return;
    }
    if (gGameBase) {
        gGameBase->removeActorFromList(this);
    }
    deleteActor(this);
}
