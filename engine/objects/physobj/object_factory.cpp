// Object factory synchronisation (see object_factory.h).
#include "engine/objects/physobj/object_factory.h"

#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"

#include <cstring>

namespace {
// Carries the spawn of one physics object from the session master to the other hosts. On the
// master, addPhysicsObject turns the object's definition pointer into a file and index pair, fills
// the record and calls sync, which copies it into a packet. On the receiving host, receive has
// refusal check the record, reserves the sender's slot and serial, creates the actor and passes it
// to setupPhysicsObject. Both directions share the one factory object, which holds the record and
// the receiving flag.
CObjectFactory ourObjectFactory;

// Why a received record cannot be recreated, or null when it can.
const char* refusal(const CPacket_ObjectFactorySync& p, CEntityClassType** type) {
    if (p.count != 1) {
        return "record count is not 1";
    }
    if (p.slot == 0 || p.slot >= kMaxEntitySlotEntries) {
        return "slot out of range";
    }
    // The range test above must come first, as slot indexes this table. An entry of 0 or any odd
    // value counts as free: 7 passes, 6 is refused.
    if (CEntityHandleBase::sCollSlotEntries[p.slot] != 0 && !(CEntityHandleBase::sCollSlotEntries[p.slot] & 1u)) {
        return "slot in use";
    }
    if (p.serial == 0) {
        return "serial 0";
    }
    *type = gActorClassRegistry.findByHash(p.classHash);
    // The class must have a create function and derive from CPhysicsObject, because receive casts
    // the new actor to that type.
    if (!*type || !(*type)->createFunc ||
        !CEntityClassTypeRegistry::isOfTypeHash(*type, CPhysicsObject::registryEntry.nameHash)) {
        return "class is no physics object";
    }
    // Recreating would stop the game on a definition this host does not have.
    const CPhysicsFile* file = p.definitionFile >= 0 && p.definitionFile < physicsFileCacheCount
                                   ? physicsFileCacheList[p.definitionFile]
                                   : nullptr;
    // The same bounds are fatal in setupPhysicsObject, so a bad index has to be caught here, where
    // it costs only the record.
    if (!file || p.definitionIndex < 0 || p.definitionIndex >= file->definitions.mCount) {
        return "definition not found";
    }
    return nullptr;
}
} // namespace

CObjectFactory* gObjectFactory = &ourObjectFactory;
bool CObjectFactory::networkSpawningAllowed = false;

CPacketTypeInfo CPacket_ObjectFactorySync::typeInfo("CPacket_ObjectFactorySync", 44, 2);

void CObjectFactory::addPhysicsObject(const CPhysicsObject* object, const CPhysicsObjectBase* parent) {
    if (!gMultiplayer || !networkSpawningAllowed || !gNetwork->isSessionMaster()) {
        return;
    }
    // The record holds one object, and count returns to 0 below once it is sent, so spawns go out
    // one at a time.
    if (count >= kMaxObjects) {
        GTFO("Too many objects");
    }
    // Definitions are found by their index in their file's array, never by address arithmetic.
    int file = -1;
    int index = -1;
    for (int i = 0; i < physicsFileCacheCount && file < 0; ++i) {
        const CPhysicsFile* f = physicsFileCacheList[i];
        // Only the file that owns the definition is searched. An object without a definition skips
        // every file, leaves file at -1 and ends in the fatal check below.
        if (!object->definition || f != object->definition->file) {
            continue;
        }
        for (int d = 0; d < f->definitions.mCount; ++d) {
            if (&f->definitions[d] == object->definition) {
                file = i;
                index = d;
                break;
            }
        }
    }
    if (file < 0) {
        GTFO("Invalid pointer");
    }
    // The whole record must be filled before sync, which reads these members and takes no
    // arguments.
    handle = CEntityHandleBase(object);
    classHash = object->getClassType()->nameHash;
    definitionFile = short(file);
    definitionIndex = short(index);
    position = object->pos;
    orientation = object->orient;
    parentHandle = CEntityHandleBase(parent);
    count = 1;
    pending = true;
    sync();
    count = 0;
    pending = false;
    receiving = false;
}

void CObjectFactory::setupPhysicsObject(CPhysicsObject* object, int definitionFile, int definitionIndex,
                                        const CVector& position, const CEulerAngles& orientation,
                                        CPhysicsObjectBase* parent) {
    CPhysicsFile* file =
        definitionFile >= 0 && definitionFile < physicsFileCacheCount ? physicsFileCacheList[definitionFile] : nullptr;
    if (!file) {
        GTFO("NULL pointer");
    }
    if (definitionIndex < 0 || definitionIndex >= file->definitions.mCount) {
        GTFO("Definition not found");
    }
    // The name the receiving side gave ("OFA") stays: an empty one would make the actor list
    // invent another.
    // The definition is given, not looked up by name.
    object->definitionName.empty();
    // Definition and pose must be in place before setupUngracefully runs.
    object->definition = &file->definitions[definitionIndex];
    if (gGameBase) {
        addActorToList(object);
    }
    object->setPosEulerAngles(&position, &orientation);
    // The parent reaches the set-up through this shared setting, not as an argument. It is cleared
    // straight afterwards so that a later object's set-up does not pick it up.
    setTransferGeomsFromParentDuringSetup(parent);
    object->setupUngracefully();
    setTransferGeomsFromParentDuringSetup(nullptr);
    object->actorFlags |= kActorFlag_Transient;
    object->wakeUp();
    // Part status and mass are worked out again only for an object with a parent, once its
    // geometry is set up.
    if (parent) {
        object->updatePartStatus();
        object->computeMassDistribution();
    }
}

void CObjectFactory::sync() {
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
    // The order pitch, heading, bank is fixed by receive, which passes the three values to
    // CEulerAngles in the same order.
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
    gObjectFactory->receiving = true;
    // The reservation applies to the next entity created, so nothing else may be created between
    // this call and createActorOfType.
    if (CEntityHandleBase::reserveNext(slot, serial)) {
        if (CActor* actor = createActorOfType(type->className, nullptr, 0)) {
            // The replica marks and the name are set before setupPhysicsObject, which adds the
            // actor to the list and relies on the name being there.
            actor->isRemoteReplica = 1;
            actor->createdByRemote = 1;
            std::strcpy(actor->name, "OFA");
            if (CEntity::cast(actor, CPhysicsObject::registryEntry.nameHash)) {
                CPhysicsObjectBase* parent = static_cast<CPhysicsObjectBase*>(CEntity::cast(
                    CEntityHandleBase(parentSlot, parentSerial).ptr(), CPhysicsObjectBase::registryEntry.nameHash));
                CObjectFactory::setupPhysicsObject(static_cast<CPhysicsObject*>(actor), definitionFile, definitionIndex,
                                                   CVector(position[0], position[1], position[2]),
                                                   CEulerAngles(orientation[0], orientation[1], orientation[2]),
                                                   parent);
            }
        }
    }
    gObjectFactory->receiving = false;
}
