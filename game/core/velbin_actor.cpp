// The game's actor bases (see velbin_actor.h).
#include "game/core/velbin_actor.h"

#include "engine/ground/strings/kstring.h"

namespace {
constexpr int kDefaultVelbinActorType = 25;
}

// The listener base leaves the bus before the engine actor goes.
VelbinActorBase::~VelbinActorBase() = default;

VelbinBlocker* VelbinActorBase::getBlocker() {
    return nullptr;
}

int VelbinActorBase::getVelbinActorType() {
    return kDefaultVelbinActorType;
}

void VelbinActorBase::doEvent(const VelbinEvent&) {}

bool VelbinActorBase::allowEvent(const VelbinEvent&) {
    return true;
}

void VelbinActorBase::aboutToRemoveActor(CActor*) {}

// No create function: a level makes only the subclasses.
ENTITY_CLASS_RECORD(VelbinActor, CActor, nullptr, nullptr, 1, int(sizeof(VelbinActor)));

void VelbinActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    registryEntry.add(CEntityProperty::eDataActorHandle, "ParentActor", "mParentActor",
                      ENTITY_MEMBER_OFFSET(VelbinActor, mParentActor), true, int(sizeof(CEntityHandle<CActor>)));
}

VelbinActor::~VelbinActor() {
    mParentActor = CEntityHandle<CActor>();
}

bool VelbinActor::setup(String& error, CStrList& warnings) {
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    // A name that finds nothing, or an actor gone since, leaves this one where it is.
    if (CActor* parent = mParentActor.get()) {
        parent->attachActor(this);
    }
    return true;
}
