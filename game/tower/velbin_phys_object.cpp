// The game's physics-object actor (see velbin_phys_object.h).
#include "game/tower/velbin_phys_object.h"

#include "engine/game/game_base.h"

namespace {
// Gives the tower's bodies a shared set-up, event handlers that ignore what they receive, and a
// deletion step that waits for mDeleteMe.
constexpr unsigned kTowerBodyActorFlags = 9;
} // namespace

float VelbinPhysObject::getMaxLifespan() {
    return 0.0f;
}

void VelbinPhysObject::doEvent(const VelbinEvent&) {}

bool VelbinPhysObject::allowEvent(const VelbinEvent&) {
    return true;
}

bool VelbinPhysObject::setupAsTowerBody(String& error, CStrList& warnings) {
    if (!CPhysicsObject::setup(error, warnings)) {
        return false;
    }
    actorFlags = kTowerBodyActorFlags;
    restOnActorValid = false;
    return true;
}

void VelbinPhysObject::deleteMyselfAsNeeded() {
    if (!mDeleteMe) {
        return;
    }
    // The actor leaves the list before it is deleted, so the list keeps no pointer to freed
    // memory.
    if (gGameBase) {
        gGameBase->removeActorFromList(this);
    }
    deleteActor(this);
}
