// Object factory synchronisation (see object_factory.h).
#include "engine/entity/object_factory.h"

#include "engine/entity/actor.h"
#include "engine/entity/actor_base.h"
#include "engine/entity/network.h"
#include "engine/physobj/physobj_classes.h"
#include "engine/runtime/diagnostics/debug_print.h"

#include <cstring>

namespace {
// Copies the factory's recorded object into a packet for the remote machines and, on receipt,
// checks such a packet and creates an actor of the class it names. The receiver reserves the
// sender's slot and serial before it creates the actor, and a refused packet changes nothing but
// the debug output.
CObjectFactory ourObjectFactory;

// Why a received record cannot be recreated, or null when it can.
const char* refusal(const CPacket_ObjectFactorySync& p, CEntityClassType** type) {
    if (p.count != 1) {
        return "record count is not 1";
    }
    // Has to come before the next test, which uses the slot as an index into sCollSlotEntries.
    if (p.slot == 0 || p.slot >= kMaxEntitySlotEntries) {
        return "slot out of range";
    }
    // A non-zero entry with bit 0 clear counts as occupied; a zero or odd entry lets the slot be
    // taken.
    if (CEntityHandleBase::sCollSlotEntries[p.slot] != 0 && !(CEntityHandleBase::sCollSlotEntries[p.slot] & 1u)) {
        return "slot in use";
    }
    if (p.serial == 0) {
        return "serial 0";
    }
    *type = gActorClassRegistry.findByHash(p.classHash);
    // The order matters: the record must exist before its factory is read or its ancestry walked.
    // The caller's type may already be set when this refuses, so it is meaningful only after a
    // null result.
    if (!*type || !(*type)->createFunc ||
        !CEntityClassTypeRegistry::isOfTypeHash(*type, CPhysicsObject::registryEntry.nameHash)) {
        return "class is no physics object";
    }
    return nullptr;
}
} // namespace

CObjectFactory* gObjectFactory = &ourObjectFactory;
bool CObjectFactory::networkSpawningAllowed = false;

CPacketTypeInfo CPacket_ObjectFactorySync::typeInfo("CPacket_ObjectFactorySync", 44, 2);

void CObjectFactory::addPhysicsObject(const CPhysicsObject*, const CPhysicsObjectBase*) {
    if (!gMultiplayer || !networkSpawningAllowed || !gNetwork->isSessionMaster()) {
        return;
    }
    // Recording the object's handle, definition and pose needs the physics objects themselves,
    // which are still name-only class records; nothing is recorded or sent until they exist.
}

void CObjectFactory::sync() {
    // A count of zero means no object is recorded, so no packet is built.
    if (count == 0) {
        return;
    }
    CPacket_ObjectFactorySync packet;
    packet.count = uint16_t(count);
    packet.slot = handle.slot;
    packet.serial = handle.serial;
    packet.classHash = classHash;
    packet.definitionFile = definitionFile;
    packet.definitionIndex = definitionIndex;
    packet.position[0] = position.x;
    packet.position[1] = position.y;
    packet.position[2] = position.z;
    packet.orientation[0] = orientation.pitch;
    packet.orientation[1] = orientation.heading;
    packet.orientation[2] = orientation.bank;
    packet.parentSlot = parentHandle.slot;
    packet.parentSerial = parentHandle.serial;
    packet.sendToAllRemote();
}

CPacket_ObjectFactorySync::CPacket_ObjectFactorySync()
    : CPacket(typeInfo), count(0), slot(0), serial(0), classHash(0), definitionFile(0),
      definitionIndex(0), position{}, orientation{}, parentSlot(0), parentSerial(0) {}

void CPacket_ObjectFactorySync::receive() {
    CEntityClassType* type = nullptr;
    if (const char* reason = refusal(*this, &type)) {
        debugPrintf("CPacket_ObjectFactorySync - %s, record dropped\n", reason);
        return;
    }
    // Stays set through both reservation and creation, and is cleared below on every outcome,
    // including a failed reservation.
    gObjectFactory->receiving = true;
    if (CEntityHandleBase::reserveNext(slot, serial)) {
        // Runs only once the reservation has succeeded; a null actor leaves nothing to mark as
        // remote.
        if (CActor* actor = createActorOfType(type->className, nullptr, 0)) {
            actor->isRemoteReplica = 1;
            actor->createdByRemote = 1;
            std::strcpy(actor->name, "OFA");
        }
    }
    gObjectFactory->receiving = false;
}
