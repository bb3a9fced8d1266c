// CBoat: a vehicle that floats on the level's water. The hull body carries the model and its
// geoms; six small buoyancy bodies without geoms hang from it on ball joints, two rows of three
// along the sides at the water line. During integration each turns its depth under the water
// surface into a spring force plus drag, so the hull floats, pitches and rolls. A local player
// drives it with a propeller that only pushes while the stern is under water and a yaw torque.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/objects/physobj/vehicle.h"
#include "engine/render/model_instance.h"

struct dxJoint;

// One buoyancy point: its body and its ball joint to the hull (both owned).
struct SBoatContact {
    SBoatContact() : body(nullptr), joint(nullptr), offset(0.0f, 0.0f, 0.0f), weight(0.0f) {}
    ~SBoatContact();
    SBoatContact(const SBoatContact&) = delete;
    SBoatContact& operator=(const SBoatContact&) = delete;

    // Builds body and joint once for the boat at P, M; `weightLbs` is the share of all six
    // (the body weighs a sixth of it). False when the joint cannot be made.
    bool setup(const CVector& P, const CMatrix& M, dxBody* hull, float weightLbs, String& error, CStrList& warnings);
    // The water's force and torque on the body at `position`: zero when the point is dry or
    // there is no water.
    void applyBuoyancy(const CVector& position, CVector& force, CVector& torque) const;
    // The body's derivative callback; the context is the contact.
    static void derivativeCallback(void* context, float* force, float* torque, float dt);

    dxBody* body;
    dxJoint* joint;
    CVector offset; // in the boat's frame
    float weight;   // pounds handed to setup
};

class CBoat : public CVehicle {
  public:
    static constexpr int kContactCount = 6;

    CBoat();
    ~CBoat() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool getHurt(SDamageInfo& damage) override;

    // ---- Virtual operations of boats -----------------------------------------------------
    virtual void breakIt(CVector at);
    // The box of the model part "body"; a model without one is a fatal stop.
    virtual void setMyBoundingBox();

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static float throttleScale;

    // ---- Fields ----------------------------------------------------------------------------
    CModelInstance modelInstance;
    SBoatContact contacts[kContactCount];
    float weightLBS;
    float waterLine; // feet above the bottom of the actor's box

  private:
    bool buildHull(String& error, CStrList& warnings);
};
