// Typed network packets: a static type record per packet class (name, payload size, delivery
// flags, the name's hash that travels in the header), the registry of types a host understands,
// and the packet base with its sending operations. This console has no transport, so sending
// hands the packet to nobody; tests watch what would go out through the send observer.
#pragma once

#include <cstdint>

class CNetHost;

class CPacketTypeInfo {
  public:
    static constexpr int kFlagVariableSize = 0x1; // setPayloadSize may change the size per packet

    CPacketTypeInfo(const char* aName, int aPayloadSize, int aFlags);

    const char* name;
    unsigned short formatNumber; // 1 for every type
    int payloadSize;
    int flags;
    int reserved;
    unsigned short nameHash; // low 16 bits of the case-insensitive hash of the name
};

constexpr int kMaxPacketTypes = 64;
extern CPacketTypeInfo* gPacketTypeList[kMaxPacketTypes];
extern int gPacketTypeCount;
// Appends a type; a type already listed or a full list changes nothing.
void registerPacketType(CPacketTypeInfo* info);

class CPacket {
  public:
    virtual ~CPacket();
    virtual void receive();    // what the receiving host does with the packet
    virtual void swapEndian(); // byte-order fix-up of the payload; empty for most types
    virtual const CPacketTypeInfo* getPacketTypeInfo() const = 0;

    // Only types whose size varies per packet take a new size.
    void setPayloadSize(int size);
    void broadcast() const;
    void sendTo(const CNetHost* host) const;
    void sendToAllRemote() const;

    // Header as it travels.
    uint16_t nameHash;
    uint16_t formatNumber;
    int32_t payloadSize;

  protected:
    explicit CPacket(const CPacketTypeInfo& info);
    CPacket(const CPacket&) = default;
    CPacket& operator=(const CPacket&) = default;
};

// How a packet would leave this host.
enum EPacketSendKind : int {
    ePacketBroadcast = 0,
    ePacketSendTo = 1,
    ePacketSendToAllRemote = 2,
};
// Called with every packet handed to the (empty) transport; null in the game. `host` is the
// addressee of sendTo, else null.
typedef void (*PacketSendObserver)(const CPacket& packet, EPacketSendKind kind, const CNetHost* host);
extern PacketSendObserver gPacketSendObserver;
