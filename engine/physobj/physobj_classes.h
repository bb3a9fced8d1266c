// The script groups and entity classes of the physics objects and physical actors as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/actor.h"
#include "engine/entity/entity_class_registry.h"
#include "engine/entity/packet.h"

class PhysicsJointGlobals {
  public:
    static void initClass();
};

class SJointData {
  public:
    static void initClass();
};

class CBarrier {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CBoxActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CBoxTest {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CConbelt {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CFixedJointActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CHingeActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CPhysicsFileCacheEntry;

// One definition of a physics definition file; its file pointer names the file it came from.
struct CPhysicsObjectDef {
    CPhysicsFileCacheEntry* file;
};

// A physics definition file held in the cache: its definitions in file order.
class CPhysicsFileCacheEntry {
  public:
    CPhysicsObjectDef* definitions = nullptr;
    int definitionCount = 0;
};

constexpr int kMaxPhysicsFileCacheEntries = 256;
extern CPhysicsFileCacheEntry* physicsFileCacheList[kMaxPhysicsFileCacheEntries];
extern int physicsFileCacheCount;

class CPhysicsObjectBase : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // The body is built by the physics objects themselves; until then these change nothing.
    void wakeUp();
    void updatePartStatus();
    void computeMassDistribution();

    // Resets the physics objects' shared state at the start of a game loop.
    static void reset();
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CPhysicsObject : public CPhysicsObjectBase {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }

    const CPhysicsObjectDef* definition = nullptr;

    // Caches the physics objects' shared assets; none exist until physics objects are built.
    static void cache();
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

// The physics objects' own packets: known types, never registered and never sent here.
class CPacket_CPhysicsObjectBase_die : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_die();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;
    unsigned char payload[4];
};

class CPacket_CPhysicsObjectBase_update : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_update();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;
    unsigned char payload[156];
};

class CPacket_CPhysicsObjectBase_gibObject : public CPacket {
  public:
    CPacket_CPhysicsObjectBase_gibObject();
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;
    unsigned char payload[4];
};

// The next set-up of an object takes its geometry over from this parent (null: none).
void setTransferGeomsFromParentDuringSetup(CPhysicsObjectBase* parent);
extern CPhysicsObjectBase* gTransferGeomsFromParent;

class CPlatform {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CProp {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CSpinner {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CUniversalJointActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CVehicle {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CBoat {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CCar {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CPhysBallActor {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

// The "phy2" chunk handler.
class CInStream;
void packageHandler_phy2(int size, const char* name, CInStream& stream);

// Forgets every physics object's shared state between levels; nothing until they are built.
void resetPhysicsManager();
