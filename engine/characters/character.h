// Walking characters: an animated skinned model on a physics capsule, with an optional rag-doll
// and cloth, voice and footstep sounds and script hooks. CCharacterBase is the actor that also
// poses its model; CCharacter holds everything every character shares: set-up from a character
// info file, the per-frame order (processAutonomy advances animation and timers, process
// collides and turns), hurt and death, the body in its three physics modes, the floor probe,
// animation ranges, events and syncing, the rag-doll's start, step and get-up, and the cloth.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/characters/character_lookat_controller.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/physics/contact_actors.h"

#include <cstdint>

class CAiControllerBase;
class CAINode;
class CCharacterInfo;
class CCharacterInfoVariant;
class CClothSim;
class CGameView;
class CSoftBodySim;
class CSplinePath;
class CXForm;
struct dxJoint;
class dxGeom;

// The walk record scripts fill and pass to a character's walking and AI natives. Scripts see it
// in its console layout (48 bytes, the actor and the event function as 32-bit words), so it keeps
// that layout here.
class SScriptWalkInfo {
  public:
    SScriptWalkInfo();
    static void initClass();

    CVector wDest;
    CVector orient;     // Euler angles: pitch, heading, bank
    uint32_t destActor; // engine address of the destination actor, 0 for none
    float atDestTol;    // feet; on a follow spline, the speed
    float runDistTol;   // feet
    float facingTolInRadians;
    uint32_t eventFunction;       // script function address, 0 for none
    uint32_t cancelScriptControl; // a script bool: non-zero is true
};
static_assert(sizeof(SScriptWalkInfo) == 48, "scripts allocate the walk record at its console size");

class CCharacterBase : public CActor, public IDeformableModelPoser {
  public:
    CCharacterBase();
    ~CCharacterBase() override;
    CEntityClassType* getClassType() const override { return &registryEntry; }

    virtual float getCapsuleHeight() { return 0.0f; }
    virtual float getCapsuleRadius() { return 0.0f; }
    virtual bool isJumping() const = 0;
    bool isSoftBodyActive() override;
    int getDeadState() override = 0;

    ENTITY_CLASS_MEMBERS();

    CSoftBodySim* mSoftBodySim; // owned
    CGameView* mView;           // the game view that follows this character, when one does
    CVector mCog;               // centre of gravity, body space
    CVector mWorldDisplacement; // requested this frame; cleared by every processAutonomy
};

// Voice situations (index 0 unused).
enum EVoice : int32_t { eVoiceCount = 22 };

enum EBleedType : int32_t {};
enum EPartFxType : int32_t {};
enum EInventoryItem : int32_t { eInventoryInvalid = -1, eInventoryNothing = 0, kMaxInventoryItems = 1 };
enum ENavigationAnimationSet : int32_t {};
// What animationForControls answers: stand, the two turns, then the eight move directions
// clockwise from forward.
enum ENavigationAnimation : int32_t {
    eNavStand = 0,
    eNavTurnLeft = 1,
    eNavTurnRight = 2,
    eNavForward = 3,
    eNavForwardRight = 4,
    eNavRight = 5,
    eNavBackRight = 6,
    eNavBack = 7,
    eNavBackLeft = 8,
    eNavLeft = 9,
    eNavForwardLeft = 10,
};

struct SCharacterPartInfo {
    int32_t mNubPart;
    int32_t mIdentifier;
    float mDamage;
    EBleedType mBleedType;
    int32_t mPartFxState; // -1 unset, 0 with an effect type, -666 without
    EPartFxType mPartFxType;
};

struct SVoiceSituation {
    int32_t mChance; // per cent
    float mMinInterval;
    float mTimer;
    bool mEnabled;
};

class CCharacter : public CCharacterBase, public CCharacterContactView {
  public:
    enum EPhysicsMode : int32_t {
        ePhysicsModeSimulated = 0,
        ePhysicsModeLocked = 1,
        ePhysicsModeFree = 2,
    };
    // Slots of mAniRanges, in the order of kAniRangeNames.
    enum EAniRange : int32_t {
        eRangeStand,
        eRangeTurn,
        eRangeDodge,
        eRangeJump,
        eRangeNoGravity,
        eRangeNoCollision,
        eRangeHurt,
        eRangeBigHurt,
        eRangeGetup,
        eRangeWeapon,
        eRangeFiring,
        eRangeRecoil,
        eRangeMasterSync,
        eRangeSlaveSync,
        eRangeLockedTrans,
        eRangeNoCodeLookAt,
        eAniRangeCount
    };
    static constexpr int kMaxParts = 200;
    static constexpr int kGroundTypes = 30;
    static constexpr int kMaxOverlapping = 8;

    CCharacter();
    ~CCharacter() override;

    // ---- Actor operations -----------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    bool writeText(CWriter& writer, String& error) override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void processAutonomy(float dt) override;
    void stopProcessing(EStopProcessingReason reason) override;
    void beginCinematControl() override;
    void endCinematControl() override;
    void onCinematApplied() override;
    int getLocalPlayerIndex() const override { return mLocalPlayerIndex; }
    void setLocalPlayerIndex(int index) override { mLocalPlayerIndex = index; }
    void prepareRender(bool prepare) override;
    void setMipDemand(EMipDemand demand) override;
    void addToDisplayList(CDisplayList& list) override;
    float getFloorHeight() override;
    bool collideWithMe(CCollisionInfo& info) override;
    bool getHurt(SDamageInfo& damage) override;
    bool isAIObstacle(CActor*) override { return true; }
    void notifySetGeometryChanged(const CVector& point, float radius) override;
    void notifyYouHurtMe(CActor*, const SDamageInfo&) override {}
    void attachNotify() override;
    void stopRestingOnActor() override;
    void restingOnActorNotify(SRestingOnActorNotify&) override {}
    int getSaveStateSize() override;
    void saveState(COutStream& out) override;
    bool loadState(CInStream& in, String& error) override;
    dxBody* getODEBody(CVector*) override { return mBody; }
    CVector getBodyCog() override { return mCog; }
    CVector getLookAtPoint() override;
    int getAimPointList(CVector* out) override;
    CVector getFocusPoint() override;
    void* getDFMInstancePtr() override { return &modelInstance; }
    void detachMe() override;
    CVector getInertialVelocity() override;
    int getDeadState() override;
    bool canSpawn() override;
    void spawn(const CVector& pos, const CEulerAngles& orient) override;

    // ---- Base character operations ----------------------------------------------------------
    float getCapsuleHeight() override { return mCapsuleHeight; }
    float getCapsuleRadius() override { return mCapsuleRadius; }
    bool isJumping() const override;

    // ---- Character operations, in slot order ----------------------------------------------
    virtual void init();
    virtual void processPresentationPostPose(float dt);
    virtual void processViewDependent(float dt);
    virtual bool needsSoftBody() const { return false; }
    virtual bool setupSoftBody(String& error, CStrList& messages);
    virtual void onSoftBodySimStart();
    virtual void onSoftBodySimStop();
    virtual void addCrystalPartsToDisplayList(CDisplayList& list);
    virtual bool collideWithMyGeomShape(CCollisionInfo& info);
    virtual void setSimPos();
    virtual void teleport(const CXForm&) {}
    virtual void simUpdate();
    virtual bool shouldUpdateSimFromLastFrame() { return false; }
    virtual bool shouldAddGravity();
    virtual bool verifyCollisionSetup(CStrList& messages);
    virtual void getCapsule(CVector* a, CVector* b, float* r);
    virtual void getCylinder(CVector* a, CVector* b, float* r);
    virtual bool shouldTurnoffCollision() { return false; }
    virtual void handleCollisionDetection(float dt, bool force);
    virtual void collisionDetection(CVector& disp);
    virtual void updateBodyForDisp(CVector& disp);
    virtual void updateBodyForDisp(CVector& disp, float);
    virtual void updateBodyForRotation(CQuat& rot, float);
    virtual bool isCollisionDisabled();
    virtual float getCollisionRadius() { return mCapsuleRadius; }
    virtual void computeCog();
    virtual void createBody();
    virtual void createGeom();
    virtual void createBallGeom() {}
    virtual void enableGeoms(bool on);
    virtual void updateGeom();
    virtual void killBodyAndGeom();
    virtual const char* getVoiceSituationName(EVoice situation);
    virtual int boneForPart(int part) const;
    virtual void assignMotions() {}
    virtual int getAni(int n) { return n; }
    virtual void findAniRanges();
    virtual void setAnimation(int anim, float frame, float tween, int channel);
    virtual void setAnimation(CAnimInfo& info);
    virtual void setCollideBits();
    virtual void setPhysicsMode(EPhysicsMode mode);
    virtual bool shouldGeomsBeEnabled();
    virtual int getClothFidelity() { return 0; }
    virtual void startSoftBodySim(CVector* vel1, CVector* vel2, int);
    virtual bool earlyOutFromSoftBodySim() { return false; }
    virtual void processSoftBodySim(float dt);
    virtual int getGetupFromSoftbodyAni(float& frame);
    virtual int getGetupFromSoftbodyDir();
    virtual void processNotifyContactCallBack(const dxJointContactGroup* group);
    virtual void processSoftBodyCollisionCallBack(const dxJointContactGroup* group);
    virtual int getLeftFootBone() { return -1; }
    virtual int getLeftToeBone() { return -1; }
    virtual int getRightFootBone() { return -1; }
    virtual int getRightToeBone() { return -1; }
    virtual bool playFootstep(int code, int bone);
    virtual int getGroundTypeForFootstepSfx() { return mGroundType; }
    virtual const char* getFootstepBaseName();
    virtual void advanceAnimation(float dt);
    virtual float getSpeedForAdvanceAnimation() { return mAnimSpeedScale; }
    void animationEventHandler(const SAnimationEvent* event) override;
    virtual void processAnimationSignal(const SAnimationEvent* event);
    virtual int getPosture() { return 2; }
    virtual void setDeadState(int state) { mDeadState = state; }
    virtual bool shouldIDieNow() { return false; }
    virtual void dieNow();
    virtual CVector getEyeWPos();
    // `fov`: degrees to either side of forward; 360 or more looks all round.
    virtual int canSeeActor(CActor* other, float fov);
    virtual bool canSeePoint(const CVector& p);
    virtual void findSomethingToLookAt(float, const CVector*, CActor*) {}
    virtual const char* getTagNameForAiming(EInventoryItem) { return "R_hand"; }
    virtual void applyDeltaHeading();
    virtual int processControlOverride(float dt);
    // Filters the walk/run blend of the frame; characters without one do nothing.
    virtual void filterWalkRunPct(float) {}
    virtual bool shouldStrafe() { return (mControlFlags & 0x8) != 0; }
    virtual bool processCurrentAction(float) { return getDeadState() != 0; }
    virtual void updateTimers(float dt);
    virtual void unspawn();
    virtual int resolveAnimationForSyncing(const char* name);
    virtual bool okToSyncMe();

    // ---- Contact view (what contact processing reads of a character) ------------------------
    CVector getContactCogOffset() const override { return mCog; }
    CVector getDisplacementRequest() const override { return mWorldDisplacement; }

    // ---- Plain operations -----------------------------------------------------------------
    void initPartInfo();
    void setupPartInfo(int part, int identifier, EBleedType bleed, EPartFxType fx);
    // A character keeps no walk requests: always false.
    bool queueScriptWalkInfo(SScriptWalkInfo& walk, bool replace);
    // Starts following the camera path the record names (its atDestTol is the speed); without
    // one, stops following. False when the actor is not a camera path.
    bool setFollowSplineInfo(SScriptWalkInfo& info, bool shouldWalk);
    virtual bool processFollowSpline(float) { return true; }
    // Calls the event with the character and `dest` as a script String.
    void callEventCommandPassingThisAndDestName(const CEventCommand& event, const char* dest);
    CVector getIAimDir() const;
    // Interaction nodes. Claiming one (available to this character, its animation names found in
    // the character's skeleton, the first slot with an animation) makes it the character's node:
    // the arrival event runs and the node's animations play in turn as script animations that
    // follow the skeleton's exits, each one's node signal asking for the next, until a slot
    // without one releases the node. False, and nothing changes, when it cannot be claimed.
    bool useNode(CAINode* node);
    void releaseNode(bool completed);
    bool inNodeInteractionMode() const { return mNode != nullptr; }
    // The dialog entry's talk time (no speech starts); 0 for an unknown tag.
    float startTalking(const char* tag);
    bool isTalking() const { return mTalkTime > 0.0f; }
    // The button queries of the character's local player; a character without one raises a
    // script exception and answers false.
    bool debounce(int control);
    bool isPressed(int control);
    bool justReleased(int control);
    bool justPressed(int control);
    // Empties the name and gives the character a unique one made from `prefix`.
    void setNewSpawnName(const char* prefix);
    float getMovementPct() const;
    bool inAimMode() const { return mAimMode; }
    void setAimMode(bool on) { mAimMode = on; }
    void setAimDir(const CVector& dir, const char*);
    void stopTalking();

    // Animation queries and selection.
    bool isPlayingRange(int slot) const;
    bool isPlayingTurnAni() const { return isPlayingRange(eRangeTurn); }
    bool isDodging() const { return isPlayingRange(eRangeDodge); }
    bool isPlayingBigHurtAni() const { return isPlayingRange(eRangeBigHurt); }
    bool isPlayingGetUpAni() const { return isPlayingRange(eRangeGetup); }
    bool isPlayingLockedTransAni() const { return isPlayingRange(eRangeLockedTrans); }
    bool isPlayingHurtAni() const;
    bool isPlayingWeaponHandlingAni() const;
    void selectAnimation(int anim, int channel);
    void selectAnimation(CAnimInfo& info);
    void handleFootSteps(int code, int leftFoot, int leftToe, int rightFoot, int rightToe);
    int animationForControls(ENavigationAnimationSet set, CVector input);
    bool isSyncing() const { return mSyncMaster || mSyncSlave; }
    bool isDead() { return getDeadState() != 0; }

    // What the script natives ask of the animation: an animation by name on channel 0 (kept
    // as the script animation; with the skeleton exit its follow-ups continue it), back to the
    // default, the length of a named animation in seconds, and whether script drives it.
    void setAnimation(const char* name, bool useSkelFileExit);
    void setDefaultAnimation();
    float getAnimationLength(const char* name);
    void setScriptAnimationControl(bool on) { mScriptAnimationControl = on; }
    // Simulated when on, locked when off.
    void setSimEnable(bool on) { setPhysicsMode(on ? ePhysicsModeSimulated : ePhysicsModeLocked); }

    // Syncing.
    static bool startSyncingAnimation(CCharacter* master, CCharacter* slave, const char* name, String& err);
    bool startSyncingAsSlave(CCharacter* master, int anim, String& err);
    static void stopSyncingAnimation(CCharacter* master, CCharacter* slave);
    void syncAnimation(float dt);

    // Rag-doll and cloth.
    void processClothSim(float dt);
    static void notifyContactFunc(void* ctx, const dxJointContactGroup* group);
    static void notifySBSContactFunc(void* ctx, const dxJointContactGroup* group);

    // Body and movement.
    void addGravity(float dt, float scale);
    void invalidateFloorHeight() { mFloorHeight = kFloorUnknown; }
    bool isTouchingFloor() const { return mTouchingFloor; }
    bool isOnTopOfAnotherGeom() const { return mOnTopOfAnotherGeom; }
    void bumpAround(CVector disp, int n);
    void disableCharacterCollision(bool off);
    bool shouldCollideWithCharacter(CCharacter* other);
    bool isIntersectingCharacter(CCharacter* other);
    static void notifyMovedFunc(void* character);

    static constexpr float kFloorUnknown = 9999.0f;

    static CEntity* CreateFunc() { return nullptr; }
    ENTITY_CLASS_MEMBERS();
    // The script natives of "CCharacter" (character_natives.cpp).
    static void initClass_IMPL();
    static int fileVersion;

    // Model and looks.
    CDeformableModelInstance modelInstance;
    String charInfoFilename;
    String charInfoVariantName;
    CCharacterInfo* mCharInfo;
    CCharacterInfoVariant* mCharInfoVariant;
    int32_t mHeadBone;
    int32_t mVoiceBone;
    CClothSim* mClothSim; // owned
    CCharacterLookatController mLookatController;
    float mLookatRescanTimer; // seconds until the look-at controller looks for targets again
    SCharacterPartInfo mPartInfo[kMaxParts];

    // Voice and talking.
    HSound mVoiceSounds[eVoiceCount];
    SVoiceSituation mVoiceSituations[eVoiceCount];
    HSoundInstance mTalkInstance;
    float mTalkTime;

    // Footsteps.
    HSound mFootstepSounds[kGroundTypes];
    int32_t mGroundType;

    // Animation. The frame's root motion in body space is held by the model instance, which adds
    // to it as it advances; these name it.
    CVector& mBodyDisplacement;
    CQuat& mBodyRotation;
    int32_t mAniRanges[eAniRangeCount];
    float mAnimSpeedScale;
    bool mScriptAnimationControl;
    int32_t mScriptAnimation;
    bool mScriptAnimationUseSkelExit;
    int32_t mHurtChannel;
    float mTurnTimer;

    // Body and movement.
    int32_t mCapsuleAxis; // 3 capsule, else cylinder
    float mCapsuleRadius;
    float mCapsuleHeight; // -999: unset
    float mFloorHeight;
    bool mTouchingFloor;
    bool mOnTopOfAnotherGeom;
    float mDeltaHeading;
    float mHeadingAllowance; // radians the character may turn this frame; AI steering consumes it
    float mExtraDeltaHeading;
    CVector mVelocity; // body space; the locked mode's
    CVector mLastPos;
    dxBody* mBody;
    dxJoint* mLinearMotor;
    dxJoint* mAngularMotor;
    dxGeom* mGeom;
    dxGeom* mRaisedGeom;
    dxGeom* mCylinderGeom;
    dxGeom* mBallGeom;
    EPhysicsMode mPhysicsMode;
    bool mCharCollisionDisabled;
    int32_t mOverlappingCount;
    CCharacter* mOverlapping[kMaxOverlapping];
    CVector mSupportVelocity;
    int32_t mGravitySuspended;

    // Aim and view.
    bool mAimMode;
    CVector mAimDir; // body space
    CVector mViewPos;
    CVector mViewDir;

    // Rag-doll.
    bool mSoftBodyStartPending;
    CVector mSoftBodyStartImpulse;
    CVector mSoftBodyStartVelocity;
    CVector mSoftBodyStartPoint;
    float mSoftBodyAnimateTime;
    int32_t mSoftBodyAttackId;
    float mSoftBodyImpactStrength;
    int32_t mSoftBodyImpactType;
    float mSoftBodyImpactSpeed;
    CVector mSoftBodyRestPos;
    float mSoftBodyRestTimer;
    float mSoftBodyContactCooldown;
    bool mSoftBodyHitPending;
    int32_t mSuppressLookAt;
    int32_t mSoftBodyGetupValue; // cleared when the rag-doll ends; the main character reads it
    float mContactTime;
    bool mInContact;

    // Hurt, death and events.
    int32_t mDeadState;
    float mDamageTaken;
    float mHurtTimer;
    CEventCommand deathEvent;
    CEventCommand aiInitEvent;
    CEventCommand mReachedRallyPointNameEvent;
    CEventCommand mReachedRallyPointEvent;
    CEventCommand mCompletedAttackEvent;
    int32_t spawnType;

    // Script and control.
    CSplinePath* mFollowSpline;
    int32_t mFollowMode;
    float mFollowSpeed;
    CEventCommand mFollowEvent;
    CActor* mLookTarget;
    CAiControllerBase* mAiController; // not owned
    bool mAiControlled;
    int32_t mLocalPlayerIndex;
    CAINode* mNode;
    int32_t mNodeState;
    CActor* mNodeActor;
    CVector mMoveInput;
    CVector mLookInput;
    CVector mLaggedMoveInput;
    int32_t mControlFlags;

    // Syncing.
    CCharacter* mSyncMaster;
    CCharacter* mSyncSlave;
    int32_t mSavedProcessPriority;
    int32_t mSavedPhysicsMode;

  private:
    void setBoundsFromModel();
    bool cacheVoiceAndFootsteps(CStrList& messages);
    float heightAboveFloor();
    bool restsOnRestableActor() const;
    void stopSyncAsSlave();
    void moveBy(const CVector& delta);
};

// The turn about the vertical that a rotation makes, radians.
float headingOfRotation(const CQuat& q);

extern float gCharacterForceScale; // scales the motor force of the first hero
