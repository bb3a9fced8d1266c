// The conveyor belt: an invisible box that carries what stands on it. The belt never moves; each
// frame it moves its attached and resting actors as though it had, and contact processing gives
// bodies touching its static box geom the belt's surface motion.
#pragma once

#include "engine/actors/actor.h"
#include "engine/physics/contact_actors.h"

class dxGeom;

class CConbelt : public CActor, public CConveyorContactView {
  public:
    CConbelt();
    ~CConbelt() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    bool writeText(CWriter& writer, String& error) override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    bool collideWithMe(CCollisionInfo& query) override;
    CVector getInertialVelocity() override; // always zero: the belt itself stays put

    int getCurrentDirection() const override { return currentDirection; }
    float getMovementSpeed() const override { return movementSpeed; }

    // The belt's own-frame direction of a direction code; zero for codes outside 1..4.
    static CVector directionOf(int code);
    void updateActorsRestingOnMe(const CVector& newPos, const CEulerAngles& newAngles);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CVector size;        // width, height, length, feet
    float movementSpeed; // ft/s; negative carries backwards
    int currentDirection;
    dxGeom* geom;
};

void CConbelt_setSpeed_proxy(void* block);
