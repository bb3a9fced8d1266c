// Network spawning of run-time physics objects: the session master records a spawned object
// and sends one CPacket_ObjectFactorySync; the other hosts recreate it with the same handle,
// class, definition, place and parent. Dormant on this console (no multiplayer session).
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/actors/packet.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CActor;
class CPhysicsObject;
class CPhysicsObjectBase;

class CObjectFactory {
  public:
    static constexpr int kMaxObjects = 1;

    // Records and sends a spawn; only as master of a multiplayer game that allows network
    // spawning.
    void addPhysicsObject(const CPhysicsObject* object, const CPhysicsObjectBase* parent);
    // Sends the recorded object to every remote host.
    void sync();
    // Gives a created object its definition, pose and geometry and sets it up as a transient
    // object. A missing definition file or definition is fatal.
    static void setupPhysicsObject(CPhysicsObject* object, int definitionFile, int definitionIndex,
                                   const CVector& position, const CEulerAngles& orientation,
                                   CPhysicsObjectBase* parent);

    bool pending = false;
    bool receiving = false; // set while received objects are created
    int count = 0;
    CEntityHandleBase handle;
    int classHash = 0;
    short definitionFile = 0;
    short definitionIndex = 0;
    CVector position;
    CEulerAngles orientation;
    CEntityHandleBase parentHandle;
    int reserved = 0;

    // The game's switch that allows network spawning; never set in this program.
    static bool networkSpawningAllowed;
};

extern CObjectFactory* gObjectFactory;

class CPacket_ObjectFactorySync : public CPacket {
  public:
    CPacket_ObjectFactorySync();
    // Recreates the recorded object; a record a peer could not have sent is refused with a debug
    // line before anything touches the handle table.
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    uint16_t count;
    uint16_t slot;
    uint16_t serial;
    int32_t classHash;
    int16_t definitionFile;
    int16_t definitionIndex;
    float position[3];
    float orientation[3];
    uint16_t parentSlot;
    uint16_t parentSerial;
};
