// The moving platform: follows the keys of a camera path, started and stopped by script
// conditions, firing events while it moves and when it arrives. Unless it has no geometry it is
// a body driven by a linear and an angular motor towards the path's pose each frame, so what
// lies on it is carried by contact; actors resting on it move with it.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"

class CCameraPathActor;
class CGeomContainer;
struct dxJoint;

// Platform states.
constexpr int kPlatformAtStart = 0;
constexpr int kPlatformAtEnd = 1;
constexpr int kPlatformStopped = 2;
constexpr int kPlatformForward = 3;
constexpr int kPlatformBackward = 4;

// The motor drive towards a path pose within one frame: linear velocity `v` and the angular
// motor's axis velocities (about y, x, z) `w`, from the body's pose (position p, rotation R) to
// the target (position, Euler angles); heading, pitch and bank differences are wrapped into
// [-pi, pi]. Zero velocities for dt 0 or less.
void platformDrive(const CVector& p, const CMatrix& R, const CVector& target, const CEulerAngles& targetAngles,
                   float dt, CVector* v, CVector* w);

class CPlatform : public CActor {
  public:
    CPlatform();
    ~CPlatform() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    void attachParentMovedNotify(const CXForm& parentToWorld) override;
    void restingOnActorNotify(SRestingOnActorNotify& notification) override;
    bool getTagToBodyMatrix(const char* tag, CXForm* out) override;
    CVector getInertialVelocity() override;

    virtual bool shouldWeGoTransparent();
    virtual bool createODEStuff(String& error);

    void startMoving(float goal, float rate);
    // startMoving on a path of total time T.
    void startMovingWithin(float goal, float rate, float T);
    void stopMoving();
    void setParameter(float value);
    float getPathTotalTime() const;
    int getKeyCount() const;
    void moveToKey(int key, float rate);
    void moveToNextKey(float rate);
    void moveToPrevKey(float rate);
    // Places the platform at `param` on its path (driven through the body when it has one).
    void positionPlatform();
    // The actor follows the body, then the motors drive the body to the target within dt; a body
    // already within 0.01 ft of it is locked instead.
    void driveTowards(const CVector& target, const CEulerAngles& angles, float dt);
    void computeAttachPositionAlongPath(const CVector& female, const CVector& maleLocal);
    void freeODEStuff();

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CModelInstance modelInstance;
    int state;
    int groundType;
    float param; // seconds of path time
    float goalParam;
    float movementRate;
    float forwardMovementRate;
    float backwardMovementRate;
    CEntityHandle<CActor> hPathActor;
    CCameraPathActor* pathActor;
    CEventCondition toStartCondition;
    CEventCondition toEndCondition;
    CEventCondition stopCondition;
    CEventCommand arriveAtEndEvent;
    CEventCommand arriveAtStartEvent;
    String startSound;
    String stopSound;
    String activeSound;
    HSound stopSfx;
    HSound startSfx;
    HSound activeSfx;
    HSoundInstance activeSoundInstance;
    int oneShot; // becomes 2 after the first arrival
    int plotAsBoxInShadow;
    int plotInShadowFlag;
    CEventCommand movingEvent;
    int transparentFlag;
    bool alwaysVisible;
    bool pushCamera;
    int loop;
    int damageStyle;
    int damageType;
    CVector lastTarget;
    float damageTimer;
    int damageAttackId;
    CGeomContainer* geomContainer;
    int geomType;
    int geomMaterial;
    CVector geomOffset;
    dxBody* body;
    dxJoint* angularMotor;
    dxJoint* linearMotor;
    int modelType; // 0 visible, 1 invisible but collidable, 2 none
};

void CPlatform_getParameter_proxy(void* block);
void CPlatform_setParameter_proxy(void* block);
void CPlatform_startMoving_proxy(void* block);
void CPlatform_moveToStart_proxy(void* block);
void CPlatform_moveToEnd_proxy(void* block);
void CPlatform_moveToNextKey_proxy(void* block);
void CPlatform_moveToPrevKey_proxy(void* block);
void CPlatform_moveToKey_proxy(void* block);
void CPlatform_stopMoving_proxy(void* block);
void CPlatform_getPathTotalTime_proxy(void* block);
void CPlatform_getMovementRate_proxy(void* block);
void CPlatform_setMovementRate_proxy(void* block);
void CPlatform_enableParts_proxy(void* block);
