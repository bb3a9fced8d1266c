// CCar: a four-wheeled vehicle. A chassis body carries the car's model; four sphere wheel
// bodies hang from it on hinge-2 joints whose first axis steers (through its stops) and
// suspends the wheel, and whose second axis drives it (through its motor). A local player
// drives it with the character-movement controls.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/objects/physobj/vehicle.h"
#include "engine/render/model_instance.h"

class CMaterial;
class CMesh;
class dxGeom;
struct dxJoint;

// One wheel: its body, sphere geom and joint (all owned), and what drawing it needs.
struct SCarTire {
    SCarTire();
    ~SCarTire();
    SCarTire(const SCarTire&) = delete;
    SCarTire& operator=(const SCarTire&) = delete;

    // Caches the wheel model and builds body, geom and joint once; false with `error` set.
    // `front` changes nothing.
    bool setup(const CVector& position, const CMatrix& matrix, dxBody* chassis, int front, String& error,
               CStrList& warnings);
    void destroy();

    dxGeom* geom;
    dxBody* body;
    dxJoint* joint;
    CModelInstance modelInstance;
    int32_t wheelPart; // the model part "Wheel"
    CMaterial* wheelMaterial;
    CMesh* wheelMesh;
    CVector wheelCentre;
    CVector wheelSize;
    CVector offset; // attachment point in the car's frame
    float radius;
    float suspensionERP;
    float suspensionCFM;
    CVector position; // the wheel body's pose, copied every frame for drawing
    CMatrix rotation;
};

class CCar : public CVehicle {
  public:
    enum { eTireLeftFront, eTireRightFront, eTireLeftRear, eTireRightRear, kTireCount };

    CCar();
    ~CCar() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool getHurt(SDamageInfo& damage) override;

    // ---- Virtual operations of cars ------------------------------------------------------
    virtual void breakIt(CVector at);
    virtual void setSteer(float value) { steer = value; }
    virtual void setThrottle(float value) { throttle = value; }
    virtual void setMyBoundingBox();

    // ---- Operations ----------------------------------------------------------------------
    // The steering stops of both front joints for the current steer input.
    void applySteering();
    // The motor velocity and force of every joint for the current throttle and speed.
    void applyDrive();
    float getForwardSpeed() const;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CModelInstance modelInstance;
    SCarTire tires[kTireCount];
    float chassisWeight; // pounds
    float steer;         // -1 .. 1
    float throttle;      // the player's forward axis times -0.4

  private:
    bool buildChassis(String& error, CStrList& warnings);
};
