// Entity replication: sending changed rows, receiving property packets, seeding histories
// (see replication.h).
#include "engine/actors/replication.h"

#include "engine/actors/entity.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/byte_order.h"

#include <cstring>

// Sends changed property rows of an entity to the other hosts and takes in theirs. sync() copies a
// due value into a packet, records it in the row's history and sends it; receive() finds the
// entity by slot and serial, checks the length and passes the value to the row's function, its
// call or its history. Both measure values with replicatedValueLength(), so the hosts must share
// the same class tables. The lock count declared here is shared by both directions and keeps a
// received change from starting a send.
int CReplicationLock::lockCount = -1;

CPacketTypeInfo CPacket_CEntityProperty::typeInfo("CPacket_CEntityProperty", 520, CPacketTypeInfo::kFlagVariableSize);
CPacketTypeInfo CPacket_KelvoRPC::typeInfo("CPacket_KelvoRPC", 516, 2);

namespace {

// Reverses the bytes of `count` words of type W in place.
template <class W> void reverseWords(unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        W v;
        // The word goes through a local copy because a byte array gives no promise of the
        // alignment a direct access would need.
        std::memcpy(&v, bytes + sizeof(W) * size_t(i), sizeof(W));
        if constexpr (sizeof(W) == 2) {
            v = byteReverse16(v);
        } else {
            v = byteReverse32(v);
        }
        std::memcpy(bytes + sizeof(W) * size_t(i), &v, sizeof(W));
    }
}

CNetworkHistory* historyOf(const CEntityProperty& row, CEntity* entity) {
    // A history offset of 0 means the row keeps no ring, and calls have none whatever their offset
    // says, so callers must test for null.
    if (row.type == CEntityProperty::eDataRPC || row.historyOffset == 0) {
        return nullptr;
    }
    return static_cast<CNetworkHistory*>(row.getAs_networkHistory(entity));
}

// The bytes that go out for a row: the member, a call's packed arguments, or a network
// object's packed data.
const void* outgoingValue(CEntityProperty& row, CEntity* entity) {
    void* member = row.getAs_void(entity);
    if (row.type == CEntityProperty::eDataRPC) {
        return static_cast<CRPC*>(member)->packedData();
    }
    if (row.type == CEntityProperty::eDataNetObject) {
        CNetObject* object = static_cast<CNetObject*>(member);
        // pack() has to come first: getPackedData() then returns what the object has just packed
        // for this owner.
        object->pack(entity);
        return object->getPackedData();
    }
    return member;
}

// The row a packet names; a bad index means the hosts run different class definitions.
CEntityProperty* rowOf(CEntity* entity, int index) {
    CEntityClassType* type = entity->getClassType();
    // The index may come straight from a packet as a signed 16-bit number, so negative values are
    // tested as well as those past the end.
    if (index < 0 || index >= type->numProperties) {
        GTFO("%s Property Index %d Out of Bounds", type->className, index);
    }
    return &type->properties[index];
}

} // namespace

// ---- Histories and calls --------------------------------------------------------------------

CNetworkHistory::~CNetworkHistory() = default;

void CNetworkHistory::push(const void* value, int length) {
    // The mask wraps correctly only while kEntries is a power of two. The index moves first, since
    // getCurrentHistory() picks the entry by it, and length must not exceed the size of one entry.
    index = (index + 1) & (kEntries - 1);
    std::memcpy(getCurrentHistory(), value, size_t(length));
}

CRPC::~CRPC() = default;

CNetObject::~CNetObject() = default;

int replicatedValueLength(const CEntityProperty& row) {
    // Simple kinds have a fixed length whatever row.size says; arrays, calls and network objects
    // take it from row.size. A raw row of 512 bytes gives 512, one of 513 gives -1, and so do
    // strings and event commands.
    int length = -1;
    switch (row.type) {
    case CEntityProperty::eDataInt:
    case CEntityProperty::eDataUnsigned:
    case CEntityProperty::eDataFloat:
    case CEntityProperty::eDataActorHandle:
        length = 4;
        break;
    case CEntityProperty::eDataBool:
        length = 1;
        break;
    case CEntityProperty::eDataVector:
    case CEntityProperty::eDataEulerAngles:
        length = 12;
        break;
    case CEntityProperty::eDataCharArray:
    case CEntityProperty::eDataRawBytes:
    case CEntityProperty::eDataRPC:
    case CEntityProperty::eDataNetObject:
        length = row.size;
        break;
    default:
        return -1;
    }
    // A value that does not fit the packet has no replicated form.
    return length >= 0 && length <= kMaxReplicatedValue ? length : -1;
}

// ---- Sending --------------------------------------------------------------------------------

void CEntity::sync(float dt) {
    // An entity marked as a remote replica sends nothing from this host.
    if (isRemoteReplica == 1) {
        return;
    }
    // The first holder raises lockCount from -1 to 0 and counts as outermost. If receive() already
    // holds a lock, this one raises it to 1 and the pass ends without sending.
    CReplicationLock lock;
    if (!lock.isOutermost()) {
        return;
    }
    // One packet serves the whole pass: slot and serial stay, while index, value and payload size
    // are set again for each row sent.
    CPacket_CEntityProperty packet;
    packet.slot = handleSlot;
    packet.serial = handleSerial;
    CEntityClassType* type = getClassType();
    for (int i = 0; i < type->numProperties; ++i) {
        CEntityProperty& row = type->properties[i];
        if (!row.hasFlag(CEntityProperty::eFlagNetworked) || row.hasFlag(CEntityProperty::eFlagNoSync)) {
            continue;
        }
        // A reckoning function replaces the dirty bit as the test, so such a row can go out
        // without having been marked dirty.
        const bool send = row.reckoningFunction ? row.reckoningFunction(this, &row, dt) : isDirty(row.index);
        if (!send) {
            continue;
        }
        const int length = replicatedValueLength(row);
        if (length < 0) {
            return; // a networked row of a kind without a replicated form ends the pass
        }
        // The receiver uses this number directly as a position in its own property array, so
        // row.index must equal the row's place in the table.
        packet.propertyIndex = int16_t(row.index);
        // The length was checked above; a -1 turned into size_t would be a huge copy.
        std::memcpy(packet.value, outgoingValue(row, this), size_t(length));
        packet.setPayloadSize(CPacket_CEntityProperty::kHeaderBytes + length);
        // The history records the packet's bytes and not the member, so it holds what was copied
        // for sending.
        if (CNetworkHistory* history = historyOf(row, this)) {
            history->push(packet.value, length);
        }
        if (row.sendFunction) {
            row.sendFunction(this, &row, packet.value);
        }
        packet.sendToAllRemote();
        // The bit is cleared after the send, so rows that an early return leaves out stay dirty
        // for a later pass.
        clearDirtyBit(row.index);
    }
}

void CEntity::initNetworkHistory() {
    CEntityClassType* type = getClassType();
    for (int i = 0; i < type->numProperties; ++i) {
        CEntityProperty& row = type->properties[i];
        // Seeding overwrites the current entry without advancing the ring, so a history has a real
        // starting value before the first push. Network objects get packed on the way, through
        // outgoingValue().
        CNetworkHistory* history = row.hasFlag(CEntityProperty::eFlagNetworked) ? historyOf(row, this) : nullptr;
        const int length = replicatedValueLength(row);
        if (history && length >= 0) {
            std::memcpy(history->getCurrentHistory(), outgoingValue(row, this), size_t(length));
        }
    }
}

// ---- Receiving ------------------------------------------------------------------------------

CPacket_CEntityProperty::CPacket_CEntityProperty() : CPacket(typeInfo), slot(0), serial(0), propertyIndex(0), value{} {}

CPacket_CEntityProperty::~CPacket_CEntityProperty() {
    slot = serial = 0;
}

void CPacket_CEntityProperty::receive() {
    // Slot and serial together name the entity, and they must be in this host's byte order by now.
    CEntity* entity = CEntityHandleBase(slot, serial).ptr();
    if (!entity) {
        return; // the entity has gone since the packet was sent
    }
    CEntityProperty* row = rowOf(entity, propertyIndex);
    const int length = replicatedValueLength(*row);
    // The payload comes from a peer: it must hold the whole value before anything is copied.
    if (length < 0 || payloadSize < kHeaderBytes + length || payloadSize > kHeaderBytes + kMaxReplicatedValue) {
        debugPrintf("CPacket_CEntityProperty - payload of %d bytes does not fit property %s of %s, dropped\n",
                    int(payloadSize), row->key ? row->key : "", entity->getClassName());
        return;
    }
    CReplicationLock lock; // what the change sets off is not sent back
    // A receive function that returns true has dealt with the value, and neither the call nor the
    // history below sees it.
    if (row->receiveFunction && row->receiveFunction(entity, row, value)) {
        return;
    }
    if (row->type == CEntityProperty::eDataRPC) {
        static_cast<CRPC*>(row->getAs_void(entity))->unpack_exec_local(value);
    } else if (CNetworkHistory* history = historyOf(*row, entity)) {
        history->push(value, length);
    }
}

void CPacket_CEntityProperty::swapEndian() {
    // The header is turned round first because the payload's layout depends on the row, and
    // finding the row needs a readable slot, serial and index. This suits a packet that has
    // arrived in the other byte order.
    slot = byteReverse16(slot);
    serial = byteReverse16(serial);
    propertyIndex = int16_t(byteReverse16(uint16_t(propertyIndex)));
    CEntity* entity = CEntityHandleBase(slot, serial).ptr();
    // Without the entity the payload's type is unknown and it stays as it came; receive() drops
    // such a packet too.
    if (!entity) {
        return;
    }
    const CEntityProperty* row = rowOf(entity, propertyIndex);
    switch (row->type) {
    case CEntityProperty::eDataInt:
    case CEntityProperty::eDataUnsigned:
    case CEntityProperty::eDataFloat:
        reverseWords<uint32_t>(value, 1);
        break;
    case CEntityProperty::eDataActorHandle:
        // A handle is two 16-bit halves, so each is reversed by itself: bytes 1 2 3 4 become 2 1 4
        // 3, where a 32-bit reversal would swap the halves.
        reverseWords<uint16_t>(value, 2);
        break;
    case CEntityProperty::eDataVector:
    case CEntityProperty::eDataEulerAngles:
        reverseWords<uint32_t>(value, 3);
        break;
    // Single bytes, character arrays, raw bytes, calls and packed objects pass through in the
    // order they were sent.
    default:
        break;
    }
}

CPacket_KelvoRPC::CPacket_KelvoRPC() : CPacket(typeInfo), payload{} {}

void CPacket_KelvoRPC::receive() {}

void CPacket_KelvoRPC::swapEndian() {}
