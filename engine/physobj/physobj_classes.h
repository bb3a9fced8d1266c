// The script groups and entity classes of the physics objects and physical actors as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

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

class CPhysicsObjectBase {
  public:
    // Resets the physics objects' shared state at the start of a game loop.
    static void reset();
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class CPhysicsObject {
  public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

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
