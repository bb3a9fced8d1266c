// The concrete, placeable and spawnable physics object, and the script's description of a joint
// (SJointData) that an object turns into a rigid-body joint.
#pragma once

#include "engine/objects/physobj/physics_object_base.h"

#include <cstdint>

struct dxJoint;

enum EPhysicsJointType : int32_t {
    ePhysicsJointBasic = 0,
    ePhysicsJointUniversal = 1,
    ePhysicsJointBall = 2,
    ePhysicsJointHinge = 3,
    ePhysicsJointSlider = 4,
    ePhysicsJointFixed = 5,
    ePhysicsJointHinge2 = 6,
    ePhysicsJointMax = 7,
};

// A script structure of 48 bytes; the script machine addresses its members at these offsets.
struct SJointData {
    EPhysicsJointType type;
    float axis[3]; // hinge or slider axis in the object's frame
    float loStop;  // degrees for hinges, feet for sliders
    float hiStop;
    float stopERP;
    float stopCFM;
    float wPos[3];  // anchor in world coordinates
    uint32_t actor; // the other actor as a script word; 0 joins to the world

    void constructor();
    CActor* getActor() const;
    void setActor(CActor* a);
    // False (with the script exception) when the actor is missing or lacks the tag.
    bool setPosFromTag(CActor* actor, const char* tagName);
    static void initClass();
};
static_assert(sizeof(SJointData) == 48, "SJointData is a 48-byte script structure");

// A joint of the type in the main world without a group; null for a type outside the enum.
dxJoint* createJointOfType(EPhysicsJointType type);
// Places and limits a joint made for the joint data: anchor, axes (the data's axis in the
// actor's frame) and stops, hinge stops converted from degrees. Basic and universal joints lay
// their axes across `toOther`, the direction to the other body or the anchor.
void setJointFromData(dxJoint* joint, const SJointData& data, const CMatrix& actorMatrix, CVector toOther,
                      float degreesToRadians);

class PhysicsJointGlobals {
  public:
    static void initClass();
};

class CPhysicsObject : public CPhysicsObjectBase {
  public:
    CPhysicsObject();
    ~CPhysicsObject() override;
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    bool getHurt(SDamageInfo& damage) override;
    void onChunkCreated(CPhysicsObject* chunk, const SDamageInfo* damage) override;

    // Adds velocity × mass as an impulse, at a world point when one is given.
    void addVelocity(const CVector& velocity, const CVector* wImpactPos);

    static void cache();
    static CEntity* createFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CEventCommand chunkCreatedEvent;
    float firstHitTally;
};
