// Transient physics objects (spawned from a definition at run time, named "TPO" and a number,
// recycled when they die) and the physics objects' network packets.
#include "engine/actors/entity_handle.h"
#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/objects/physobj/object_factory.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/objects/physobj/physics_object_packets.h"

#include <algorithm>
#include <cstdio>

// ---- Transients ------------------------------------------------------------------------------

CPhysicsObjectBase* CPhysicsObjectBase::createTransient(const char* name, const CVector& p, const CMatrix& matrix,
                                                        const char* className, String& error, CStrList& warnings) {
    // A name that yields no definition gives null, before an actor is taken or created.
    const CPhysicsObjectDefinition* def = getPhysicsObjectDefinition(name, error, warnings);
    return def ? createTransient(def, p, matrix, className) : nullptr;
}

// Takes an actor of the class from the recycler if there is one, otherwise creates it, then sets
// it up afresh. The object keeps the def pointer itself, so the definition must outlive it.
CPhysicsObjectBase* CPhysicsObjectBase::createTransient(const CPhysicsObjectDefinition* def, const CVector& p,
                                                        const CMatrix& matrix, const char* className) {
    if (!className) {
        className = "CPhysicsObject";
    }
    CActor* actor = getActorFromTransientRecycler(className);
    const bool recycled = actor != nullptr;
    if (!actor) {
        actor = createActorOfType(className, nullptr, 0);
    }
    auto* object = static_cast<CPhysicsObject*>(CEntity::cast(actor, CPhysicsObject::registryEntry.nameHash));
    if (!object) {
        return nullptr;
    }
    // Defaults come first so that the definition, position and flag set below are not overwritten
    // by them.
    object->setDefaults();
    object->definitionName.empty();
    object->definition = def;
    // A recycled actor keeps its earlier name and is not added to the actor list a second time.
    // New ones count up from nextTransientID: starting at 0 they become TPO0, TPO1 and so on.
    if (!recycled) {
        std::snprintf(object->name, sizeof(object->name), "TPO%d", nextTransientID++);
        if (gGameBase) {
            addActorToList(object);
        }
    }
    // The definition and the position are in place before the setup call runs.
    object->setPos(&p, &matrix);
    object->setupUngracefully();
    object->actorFlags |= kActorFlag_Transient;
    object->wakeUp();
    if (gObjectFactory) {
        gObjectFactory->addPhysicsObject(object, gTransferGeomsFromParent);
    }
    return object;
}

void CPhysicsObjectBase::reset() {
    // The next newly created transient is named TPO0 again; existing objects keep their names.
    nextTransientID = 0;
}

// ---- Packets ---------------------------------------------------------------------------------

CPacketTypeInfo CPacket_CPhysicsObjectBase_die::typeInfo("CPacket_CPhysicsObjectBase_die", 4, 2);
// The size covers the fields declared in the packet: three 2-byte values (6), 24 attached entries
// (48), pad0 (2), 24 floats (96), and the bool with its padding (4) make 156. Changing
// kUpdatePacketComponents or a field means changing this number.
CPacketTypeInfo CPacket_CPhysicsObjectBase_update::typeInfo("CPacket_CPhysicsObjectBase_update", 156, 2);
CPacketTypeInfo CPacket_CPhysicsObjectBase_gibObject::typeInfo("CPacket_CPhysicsObjectBase_gibObject", 4, 2);

CPacket_CPhysicsObjectBase_die::CPacket_CPhysicsObjectBase_die() : CPacket(typeInfo), slot(0), serial(0) {}

CPacket_CPhysicsObjectBase_update::CPacket_CPhysicsObjectBase_update()
    : CPacket(typeInfo), slot(0), serial(0), count(0), attached{}, pad0(0), hitPoints{},
      geometryChanged(false), pad1{} {}

CPacket_CPhysicsObjectBase_gibObject::CPacket_CPhysicsObjectBase_gibObject() : CPacket(typeInfo), slot(0), serial(0) {}

namespace {
// Turns the slot and serial from a packet back into a local object. The receive methods ignore the
// packet when this gives null.
CPhysicsObjectBase* resolve(uint16_t slot, uint16_t serial) {
    return static_cast<CPhysicsObjectBase*>(
        CEntity::cast(CEntityHandleBase(slot, serial).ptr(), CPhysicsObjectBase::registryEntry.nameHash));
}
} // namespace

// Needs a valid object, since its name is read for the debug line.
void CPacket_CPhysicsObjectBase_die::send(CPhysicsObjectBase* object) {
    CPacket_CPhysicsObjectBase_die packet;
    const CEntityHandleBase h(object);
    packet.slot = h.slot;
    packet.serial = h.serial;
    packet.sendToAllRemote();
    debugPrintf("CPacket_CPhysicsObjectBase_die::send() - slot:%u id:%u %s\n", unsigned(h.slot), unsigned(h.serial),
                object->getName());
}

void CPacket_CPhysicsObjectBase_die::receive() {
    if (CPhysicsObjectBase* object = resolve(slot, serial)) {
        debugPrintf("CPacket_CPhysicsObjectBase_die::receive() - slot:%u id:%u %s\n", unsigned(slot), unsigned(serial),
                    object->getName());
        object->die();
    }
}

void CPacket_CPhysicsObjectBase_update::buildAndSend(CPhysicsObjectBase* object, bool changed) {
    if (!gMultiplayer || !gNetwork || !gNetwork->isSessionMaster()) {
        return;
    }
    CPacket_CPhysicsObjectBase_update packet;
    const CEntityHandleBase h(object);
    packet.slot = h.slot;
    packet.serial = h.serial;
    // count starts at zero in the constructor and grows with each entry stored. An object with 30
    // components sends the first 24 and prints the limit message six times.
    for (int i = 0; i < object->componentStatus.mCount; ++i) {
        if (i < kUpdatePacketComponents) {
            packet.attached[i] = object->componentStatus[i].attached;
            packet.hitPoints[i] = object->componentStatus[i].hitPoints;
            ++packet.count;
        } else {
            debugPrintf("CPacket_CPhysicsObjectBase_update::send() - Hit part limit! - slot:%u id:%u %s\n",
                        unsigned(h.slot), unsigned(h.serial), object->getName());
        }
    }
    packet.geometryChanged = changed;
    packet.sendToAllRemote();
    debugPrintf("CPacket_CPhysicsObjectBase_update::send() - slot:%u id:%u %s\n", unsigned(h.slot), unsigned(h.serial),
                object->getName());
}

// Packets for unknown or disabled objects are dropped. Otherwise the received status overwrites
// the local one, component by component.
void CPacket_CPhysicsObjectBase_update::receive() {
    CPhysicsObjectBase* object = resolve(slot, serial);
    if (!object || !object->isEnabled()) {
        return;
    }
    debugPrintf("CPacket_CPhysicsObjectBase_update::receive() - slot:%u id:%u %s\n", unsigned(slot), unsigned(serial),
                object->getName());
    // A damaged count must not write past either side's components.
    const int n = std::min(std::min(int(count), kUpdatePacketComponents), object->componentStatus.mCount);
    // With a count of 24 and 10 local components, n is 10 and the remaining entries are ignored.
    for (int i = 0; i < n; ++i) {
        object->componentStatus[i].attached = attached[i];
        object->componentStatus[i].hitPoints = hitPoints[i];
    }
    // Runs once, after the loop, so it sees the complete new status; the mass distribution is
    // recomputed after it, and just when the sender reported a geometry change.
    object->updatePartStatus();
    if (geometryChanged) {
        object->computeMassDistribution();
    }
}

// Gibs the components of the definition one after another. The definition is checked first because
// the loop takes its count from it; unlike the update packet, this one does not require the object
// to be enabled.
void CPacket_CPhysicsObjectBase_gibObject::receive() {
    CPhysicsObjectBase* object = resolve(slot, serial);
    if (!object || !object->definition) {
        return;
    }
    debugPrintf("CPacket_CPhysicsObjectBase_gibObject::receive() - slot:%u id:%u %s\n", unsigned(slot),
                unsigned(serial), object->getName());
    for (int i = 0; i < object->definition->components.mCount; ++i) {
        object->gibComponent(object->definition, i, nullptr);
    }
}
