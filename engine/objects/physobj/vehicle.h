// CVehicle: the base of the level actors that are one rigid body with a model on it and that a
// local player may drive (car, boat, physics ball). It owns the body and the geoms made on it,
// copies the body's pose to the actor whenever the physics step moves it, keeps the body in
// step when other code moves or warps the actor, answers queries with the actor's box, wakes
// the body when something touches it and pushes it away from characters that bump it. The
// subclasses build body, mass and geoms in their own setup.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/replication.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/geom_container.h"

class CModelInstance;
struct dxBody;

// Below this height a vehicle has fallen out of the world and stops simulating.
constexpr float kVehicleFallOutHeight = -1000.0f;

class CVehicle : public CActor {
  public:
    // The warp received from another host. The argument block right after the call's own
    // header is 48 bytes: the position, then the orientation matrix.
    class CRPC_warpTo : public CRPC {
      public:
        static constexpr int kArgumentBytes = 48;
        explicit CRPC_warpTo(CVehicle* vehicle)
            : position(0.0f, 0.0f, 0.0f), orientation(kMatrixIdentity), owner(vehicle) {}
        // Applies the warp only when the position is finite and the matrix a proper rotation:
        // a damaged or hostile block must not put the body at NaN or shear it.
        void unpack_exec_local(void* data) override;

        CVector position;
        CMatrix orientation;
        CVehicle* owner;
        static int propertyIndex;
    };

    CVehicle();
    ~CVehicle() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    void warpTo(const CVector& pos, const CMatrix& matrix) override;
    void startProcessing() override;
    void stopProcessing(EStopProcessingReason reason) override;
    int getLocalPlayerIndex() const override { return localPlayerIndex; }
    void setLocalPlayerIndex(int index) override { localPlayerIndex = index; }
    bool collideWithMe(CCollisionInfo& query) override;
    bool isAIObstacle(CActor* asker) override;

    // ---- Virtual operations of vehicles --------------------------------------------------
    using CActor::collisionNotify;
    // Wakes the vehicle; a character bumping it pushes it away along the contact normal.
    virtual void collisionNotify(SCollisionNotify& notification);
    // Copies the body's pose to the actor; the body's moved callback calls it.
    virtual void simUpdate();
    virtual float getSpeed() const; // ft/s, 0 without a body
    // The force that brings the body's linear velocity to `velocity` in one simulation tick.
    virtual void calcInertialForce(const CVector& velocity, CVector& force);

    // ---- Operations ----------------------------------------------------------------------
    void wake();
    // The body's place for an actor pose: position + matrix·cogOffset, and the matrix.
    void placeBody(const CVector& position, const CMatrix& matrix);
    // The moved callback subclasses give the body; the context is the vehicle.
    static void bodyMovedCallback(void* context);
    // Hides the model's chunk, damaged and wheel parts: vehicles draw intact and bring their
    // own wheels.
    static void hideDamageAndWheelParts(CModelInstance& model);

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CRPC_warpTo warpToCall;
    CGeomContainer geomContainer;
    dxBody* body;
    CVector cogOffset; // actor origin to the body's position, in the actor's frame
    int32_t lastAttackId;
    int32_t localPlayerIndex; // -1 none
};
