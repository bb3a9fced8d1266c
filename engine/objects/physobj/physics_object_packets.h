// The packets that keep physics objects in step between the machines of a multiplayer game:
// die, update (component status) and gibObject. Payloads travel in the machine's own order.
#pragma once

#include "engine/actors/packet.h"

#include <cstdint>

class CPhysicsObjectBase;

constexpr int kUpdatePacketComponents = 24;

class CPacket_CPhysicsObjectBase_die : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_die();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    void receive() override;
    void swapEndian() override {}
    static void send(CPhysicsObjectBase* object);
    static CPacketTypeInfo typeInfo;

    uint16_t slot;
    uint16_t serial;
};

class CPacket_CPhysicsObjectBase_update : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_update();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    void receive() override;
    void swapEndian() override {}
    // Sends the object's component status; only the session master of a multiplayer game does.
    static void buildAndSend(CPhysicsObjectBase* object, bool geometryChanged);
    static CPacketTypeInfo typeInfo;

    uint16_t slot;
    uint16_t serial;
    uint16_t count; // at most 24
    int16_t attached[kUpdatePacketComponents];
    uint16_t pad0;
    float hitPoints[kUpdatePacketComponents];
    bool geometryChanged;
    uint8_t pad1[3];
};

class CPacket_CPhysicsObjectBase_gibObject : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_gibObject();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    void receive() override;
    void swapEndian() override {}
    static CPacketTypeInfo typeInfo;

    uint16_t slot;
    uint16_t serial;
};
