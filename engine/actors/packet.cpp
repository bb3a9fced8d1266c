// Packets and the packet-type registry (see packet.h).
#include "engine/actors/packet.h"

#include "engine/ground/strings/string_utils.h"

// Gives each packet its type's name hash, format number and payload size, and keeps a table of the
// registered types. The table holds pointers, so a registered CPacketTypeInfo must outlive its
// use. Sending hands the packet to gPacketSendObserver if one is set and does nothing otherwise.
CPacketTypeInfo* gPacketTypeList[kMaxPacketTypes];
int gPacketTypeCount = 0;
PacketSendObserver gPacketSendObserver = nullptr;

// The hash keeps its low 16 bits: 0x12345678 would become 0x5678.
CPacketTypeInfo::CPacketTypeInfo(const char* aName, int aPayloadSize, int aFlags)
    : name(aName), formatNumber(1), payloadSize(aPayloadSize), flags(aFlags), reserved(0),
      nameHash(uint16_t(computeStringHashIgnoreCase(aName, 0) & 0xFFFFu)) {}

void registerPacketType(CPacketTypeInfo* info) {
    for (int i = 0; i < gPacketTypeCount; ++i) {
        if (gPacketTypeList[i] == info) {
            return; // a second start-up must not list a type twice
        }
    }
    // A type that comes after the table is full is left out.
    if (gPacketTypeCount < kMaxPacketTypes) {
        gPacketTypeList[gPacketTypeCount++] = info;
    }
}

CPacket::CPacket(const CPacketTypeInfo& info)
    : nameHash(info.nameHash), formatNumber(info.formatNumber), payloadSize(info.payloadSize) {}

CPacket::~CPacket() = default;

void CPacket::receive() {}

void CPacket::swapEndian() {}

void CPacket::setPayloadSize(int size) {
    // The virtual call finds the packet's own type; without the variable-size flag the size from
    // the constructor stands.
    if (getPacketTypeInfo()->flags & CPacketTypeInfo::kFlagVariableSize) {
        payloadSize = size;
    }
}

// No transport on this console: the packet goes nowhere.
void CPacket::broadcast() const {
    if (gPacketSendObserver) {
        gPacketSendObserver(*this, ePacketBroadcast, nullptr);
    }
}

void CPacket::sendTo(const CNetHost* host) const {
    if (gPacketSendObserver) {
        gPacketSendObserver(*this, ePacketSendTo, host);
    }
}

void CPacket::sendToAllRemote() const {
    if (gPacketSendObserver) {
        gPacketSendObserver(*this, ePacketSendToAllRemote, nullptr);
    }
}
