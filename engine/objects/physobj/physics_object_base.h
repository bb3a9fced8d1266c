// The breakable, data-driven rigid object: one body with one geom per collision part of its
// definition, components with hit points that break off as new objects or shatter into gibs,
// up to four script joints, rolling and sliding sounds, and fading in and out.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CDisplayList;
class CPhysicsObject;
class CPhysicsObjectDefinition;
class CPhysicsObjectProperties;
class SDamageInfo;
class CDisplayListNode;
struct SJointData;
struct SModelDisplayListData;
struct SDisplayListCallbackInfo;
struct dxJoint;
class dxGeom;

// Part status bits, one word per logical part.
constexpr uint32_t kPartDrawn = 0x1;
constexpr uint32_t kPartCollides = 0x2;
constexpr uint32_t kPartGone = 0x4;
constexpr uint32_t kPartHidden = 0x8;

// lockFlags bits.
constexpr uint32_t kLockAnchored = 0x1;
constexpr uint32_t kLockScript = 0x2;

// Work states of the damage pass.
constexpr int kWorkCandidate = 0;
constexpr int kWorkExcluded = 1;
constexpr int kWorkReached = 2;
constexpr int kWorkToss = 4;
constexpr int kWorkQueued = 8;

constexpr int kPhysicsObjectJoints = 4;
constexpr int kWakeUpListSize = 1000;
constexpr float kFallOutHeight = -1000.0f;
constexpr int kDamageTypeCollision = 100;
constexpr int kDamageTypeSilent = 107; // no break or gib sound

// How the drawn parts of an object split into its two display-list nodes.
struct SPhysicsObjectDrawPlan {
    int opaqueCount;
    int translucentCount;
    int flags; // shared node flags; the opaque node drops 0x2, the translucent node 0x1
};

class CPhysicsObjectBase : public CActor {
  public:
    struct SComponentStatus {
        int16_t attached; // 1 still part of this object
        int16_t damageLevel;
        float hitPoints;
    };
    struct ChildGeom {
        dxGeom* geom;
    };

    CPhysicsObjectBase();
    ~CPhysicsObjectBase() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    void warpTo(const CVector& pos, const CMatrix& matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void stopProcessing(EStopProcessingReason reason) override;
    void prepareRender(bool prepare) override;
    void setMipDemand(EMipDemand demand) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;
    bool convertCollisionToDamage(int count, SCollisionNotify* notes) override;
    void attachNotify() override;
    dxBody* getODEBody(CVector* point) override;
    CVector getBodyCog() override;
    float getMass() override; // the body's mass, 0 without a body
    void receiveImpulseForce(const CVector& impulse, const CVector* wPoint) override;
    bool getTagToBodyMatrix(const char* tag, CXForm* out) override;
    void detachMe() override;

    // ---- Virtual operations of physics objects -------------------------------------------
    virtual void setDefaults();
    virtual bool needsToProcess();
    // Hooks the fade callback onto a node while the object fades.
    virtual void* setupDisplayListChainData(CDisplayList& list, CDisplayListNode* node, SModelDisplayListData* data);
    virtual void calculateFM(CVector& force, CVector& torque, float dt);
    virtual void onChunkCreated(CPhysicsObject* chunk, const SDamageInfo* damage);
    virtual void die();
    virtual bool blocksLineOfSight() const;
    virtual float collisionToDamageGetColliderInvMass(SCollisionNotify* note);
    virtual void notifyBodyMoved();
    virtual void onDamageChangedGeometry(const SDamageInfo* damage);
    virtual dxJoint* addJoint(SJointData* data);
    virtual void removeJoint(dxJoint* joint);
    virtual void removeAllJoints();
    virtual void addToTransientRecycler();

    // ---- Operations ----------------------------------------------------------------------
    // The display-list nodes of the drawn parts: the opaque node, else the translucent one, else
    // null.
    CDisplayListNode* addPartsToDisplayList(CDisplayList& list);
    // Sorts the render parts of drawn logical parts: group[i] is -1 (not drawn), 0 (opaque) or 1
    // (translucent) for render part i; `group` has room for every render part.
    void planDrawing(SPhysicsObjectDrawPlan* plan, signed char* group) const;
    void beStill();
    float getHitPoints() const { return hitPoints; }
    // Hit points over the definition's maximum; 0 when that maximum is 0 or less.
    float getHitPointsPct() const;
    void wakeUp();
    void lockInPlace(bool lock);
    void updatePartStatus();
    void computeMassDistribution();
    void positionBody();
    void enableBodyAndGeoms();
    void setupContactNotify();
    void freeSimStuff();
    // Every child geom's collide bits become mask AND (bits OR current bits).
    void maskCollideBits(int mask, int bits);
    void fadeAwayAndDie(float seconds);
    dxJoint* createJoint(SJointData* data);
    const CPhysicsObjectProperties* getProperties() const;

    // Damage, components and gibs.
    bool damageComponents(const SDamageInfo& damage);
    void tossMarkedComponents(const SDamageInfo* damage);
    void tossComponent(int component, const SDamageInfo* damage);
    void isolationCheck();
    void floodfillEnabledComponents(int component, int state);
    void gibComponent(const CPhysicsObjectDefinition* def, int component, const SDamageInfo* damage);

    // Transients.
    static CPhysicsObjectBase* createTransient(const char* definitionName, const CVector& pos, const CMatrix& matrix,
                                               const char* className, String& error, CStrList& warnings);
    static CPhysicsObjectBase* createTransient(const CPhysicsObjectDefinition* def, const CVector& pos,
                                               const CMatrix& matrix, const char* className);
    static void reset();

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    static bool wakeUpNow;
    static int wakeUpCount;
    static CPhysicsObjectBase* wakeUpList[kWakeUpListSize];
    static int nextTransientID;
    static bool multiplayer_tossMarkedComponents;

    // ---- Fields ----------------------------------------------------------------------------
    String definitionName; // empty: the creator set the definition
    Array<SComponentStatus> componentStatus;
    Array<uint32_t> partStatus;
    const CPhysicsObjectDefinition* definition;
    Array<ChildGeom> childGeoms;
    float bankAngle; // radians, drawing only
    float fadeInAlpha;
    bool goTransparent;
    float hitPoints;
    float damageTally;
    float fadeOutTime; // seconds left; above 0 the object fades away
    HSoundInstance impactSound;
    HSoundInstance slideSound;
    HSoundInstance rollSound;
    dxBody* body;
    dxJoint* joints[kPhysicsObjectJoints];
    uint32_t lockFlags;
    int32_t rollGeomIndex; // -1 none, -2 while setup has found none
    float rollTimer;
    int32_t contactMode; // 0 none, 1 rolling, 2 sliding, this frame
    CEventCommand breakEvent;
    CVector pendingForce;
    CVector pendingTorque;
    CVector bodyCog; // centre of mass in the object's frame

  protected:
    bool setupDefinition(String& error);

  private:
    void processRollSound(float dt);
    static void wakeQueuedObjects();
    // The damage pass of one call; its work states live in `states` (one per component), not in
    // the shared definition, so a script that damages another object mid-pass cannot disturb it.
    bool distributeDamage(const SDamageInfo& damage, int* states);
    int& workState(int component);

    int* workStates = nullptr; // the running damage pass's, null outside one
};

// The next set-up of an object takes its geometry over from this parent (null: none).
void setTransferGeomsFromParentDuringSetup(CPhysicsObjectBase* parent);
extern CPhysicsObjectBase* gTransferGeomsFromParent;
extern bool gMegaDamage;           // debug: fading away is suppressed
extern bool gRenderPhysicsObjects; // physics objects are drawn only while set

// The fade callback chained onto a fading object's nodes: draws the node's own way at the
// current opacity times the fade value.
void physicsObjectBaseChainCallback(SDisplayListCallbackInfo* info);

// The body's callbacks.
void bodyMovedCallback(void* context);
void derivativeCallback(void* context, float* force, float* torque, float dt);
