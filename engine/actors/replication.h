// Entity replication: the histories that keep the last received values of a replicated row,
// remote calls, the scoped lock that keeps received changes from being sent back, and the
// packet that carries one property value of one entity.
#pragma once

#include "engine/actors/entity_property.h"
#include "engine/actors/packet.h"

#include <cstdint>

class CEntity;

// A ring of four values of a row's type; the derived class holds the entries.
class CNetworkHistory {
  public:
    static constexpr int kEntries = 4;

    virtual ~CNetworkHistory();
    virtual void* getHistory() = 0;        // the first entry
    virtual void* getCurrentHistory() = 0; // the newest entry

    // Advances the ring (3 wraps to 0) and copies the value into the newest entry.
    void push(const void* value, int length);

    int index = 0;
};

// The ring of a row whose value is a T.
template <class T> class CNetworkHistoryOf : public CNetworkHistory {
  public:
    void* getHistory() override { return &entries[0]; }
    void* getCurrentHistory() override { return &entries[index]; }
    T entries[kEntries] = {};
};

// A remote call: the derived call keeps its packed arguments right behind this base.
class CRPC {
  public:
    virtual ~CRPC();
    virtual void unpack_exec_local(void* payload) = 0;

    // The packed arguments.
    unsigned char* packedData() { return reinterpret_cast<unsigned char*>(this) + sizeof(CRPC); }
};

// A replicated object that packs itself before it is sent or its history is seeded.
class CNetObject {
  public:
    virtual ~CNetObject();
    virtual void pack(CEntity* owner) = 0;
    virtual const void* getPackedData() = 0;
};

// Code that may send takes a lock and sends only as the outermost holder; applying a received
// change holds one too, so nothing received is sent back.
class CReplicationLock {
  public:
    CReplicationLock() { ++lockCount; }
    ~CReplicationLock() { --lockCount; }
    CReplicationLock(const CReplicationLock&) = delete;
    CReplicationLock& operator=(const CReplicationLock&) = delete;

    bool isOutermost() const { return lockCount < 1; }

    static int lockCount; // -1 when nobody holds a lock
};

constexpr int kMaxReplicatedValue = 512;

// Bytes a row's value takes in a packet, or -1 for kinds that are not replicated.
int replicatedValueLength(const CEntityProperty& row);

class CPacket_CEntityProperty : public CPacket {
  public:
    static constexpr int kHeaderBytes = 6; // slot, serial, index

    CPacket_CEntityProperty();
    ~CPacket_CEntityProperty() override;
    void receive() override;
    void swapEndian() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    uint16_t slot;
    uint16_t serial;
    int16_t propertyIndex;
    unsigned char value[kMaxReplicatedValue];
};

// Script remote calls: a known type that this program never registers or acts on.
class CPacket_KelvoRPC : public CPacket {
  public:
    CPacket_KelvoRPC();
    void receive() override;
    void swapEndian() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    unsigned char payload[516];
};
