// The general rigid-body actor that levels place: a model carried by one body of the main world,
// colliding through a primitive, a hull or the model's collision parts. It damps itself, floats,
// plays impact, scrape and tumble effects, turns damage into impulses, can be anchored and
// joined by scripts, made static, and saves its dynamic state.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/render/model_instance.h"
#include "engine/services/time/time_factors.h"

class CGeomContainer;
struct dxJoint;
struct dxJointContactGroup;

// What the contact callback hands to impactNotify.
struct SImpactInfo {
    CVector position;
    float speedSq; // squared relative speed at the contact, ft²/s²
    int groundType;
    CVector otherLinearVel; // zero without a body
    CVector otherAngularVel;
    CVector normal;
    CActor* otherActor; // null for the level set or a geom without actor
};

constexpr int kBoxActorJoints = 4; // slot 0 the anchor, 1 to 3 added by scripts
constexpr int kBoxActorSaveStateBytes = 96;

class CBoxActor : public CActor {
  public:
    // A received warp: position, then the nine matrix elements row by row.
    class CRPC_warpTo : public CActorBase::CRPC_warpTo {
      public:
        explicit CRPC_warpTo(CActorBase* actor) : CActorBase::CRPC_warpTo(actor) {}
        // Applied only with a finite position and a proper rotation.
        void unpack_exec_local(void* data) override;
        static int propertyIndex;
    };

    struct SBuoyData {
        int enabled;
        int side; // 1: float upright
        float waterline;
    };

    CBoxActor();
    ~CBoxActor() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    void warpTo(const CVector& pos, const CMatrix& matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void startProcessing() override;
    void stopProcessing(EStopProcessingReason reason) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;
    bool isAIObstacle(CActor* asker) override;
    void notifySetGeometryChanged(const CVector& centre, float radius) override;
    void startBeingCarried(CActor* carrier) override;
    void stopBeingCarried(CVector* velocity) override;
    const char* getTagNameForCarryHand(int hand) override;
    void attachNotify() override;
    int getSaveStateSize() override;
    void saveState(COutStream& out) override;
    bool loadState(CInStream& in, String& error) override;
    dxBody* getODEBody(CVector* point) override;
    CVector getBodyCog() override;
    void setInertialVelocity(const CVector& velocity) override;
    void receiveImpulseForce(const CVector& impulse, const CVector* wPoint) override;
    void* getModelInstancePtr() override;
    CActor* whoIsCarryingMe() override;
    CVector getInertialVelocity() override;

    // ---- Virtual operations of box actors ------------------------------------------------
    virtual void breakIt(CVector);
    virtual void impactNotify(const SImpactInfo& info);
    virtual void addVelocity(const CVector& velocity);
    virtual dxJoint* createAnchorJoint();
    virtual dxJoint* addJoint(SJointData* data);
    virtual void removeJoint(dxJoint* joint);
    virtual void immobilize();
    virtual void mobilize();
    virtual void simUpdate();
    virtual void freeMemory();
    virtual CVector getPhysicalCenter() const;
    virtual void setMyBoundingBox();
    virtual void computeAndSetCog();

    // ---- Operations ----------------------------------------------------------------------
    dxJoint* createJoint(SJointData* data);
    bool enableAnchor(bool enable);
    void removeAnchor();
    void scriptActivate(bool on);
    void calculateBuoyantFM(CVector& force, CVector& torque);
    // The damping torque and force process adds for the body's current motion.
    void computeSelfDamping(CVector& torque, CVector& force);

    static void fetchFM(void* context, float* force, float* torque, float dt);
    static void notifyContactFunc(void* context, const dxJointContactGroup* group);
    static CEntity* CreateFunc();
    static void initProperties();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CRPC_warpTo boxWarpCall;
    CModelInstance modelInstance;
    int isMobile;
    int isHeavy;
    int castShadows;
    float nonImpactTimer;
    float tumbleTimer;
    int contactCount;
    dxJoint* joints[kBoxActorJoints];
    dxBody* body;
    CGeomContainer* geoms;
    int simMaterial;
    int activeFlag;
    CActor* carrier;
    float weightLBS;
    int groundType;
    int geomType;
    int anchorType; // 0 none, 1 to the world, 2 to hAnchorActor
    CVector bAnchorPos;
    CVector cogOffset;
    SJointData anchorJointData;
    CEntityHandle<CActor> hAnchorActor;
    SBuoyData buoyData;
    CLocalTimeFactor timeFactor;
    int anchorCreated;
    HSound impactSfx;
    HSound scrapeSfx;
    HSound tumbleSfx;
    HSoundInstance tumbleSfxInstance;
    String impactSound;
    String scrapeSound;
    String tumbleSound;
    String impactPfxFilename;
    String scrapePfxFilename;
    int obsType;
    unsigned odeCollideFlags;
    CVector pendingImpulse;
    CVector pendingAngularImpulse;
};

// The script natives, in export order.
void CBoxActor_addForceFromActor_proxy(void* block);
void CBoxActor_addForceFromActorAtPos_proxy(void* block);
void CBoxActor_kelvo_addVelocity_proxy(void* block);
void CBoxActor_kelvo_setVelocity_proxy(void* block);
void CBoxActor_kelvo_activate_proxy(void* block);
void CBoxActor_kelvo_removeAnchor_proxy(void* block);
void CBoxActor_kelvo_enableAnchor_proxy(void* block);
void CBoxActor_kelvo_mobilize_proxy(void* block);
void CBoxActor_kelvo_immobilize_proxy(void* block);
void CBoxActor_kelvo_createJoint_proxy(void* block);
void CBoxActor_kelvo_addJoint_proxy(void* block);
void CBoxActor_kelvo_removeJoint_proxy(void* block);
