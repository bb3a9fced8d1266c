// VelbinYeti ("Grummet"): the boss of one tower level. It sleeps beside the tower until every slot
// of platform 1 holds a shape, wakes under a cinematic camera, walks to the tower along a
// three-segment curve and then harasses the player in phases: an icicle dropped onto platform 1,
// platform 2 held and twisted, then torn out and thrown to the bottom, ice breath on stacks that
// fall through the gap, and a sway in front of the tower behind a blocking volume. It holds back
// the tower's win for a cut scene and gets mad before a collapse. Body states follow the
// animation playing; 41 countdowns carry the cut scenes.
#pragma once

#include "engine/ground/math/quat.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/bosses/velbin_yeti_bvh.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinBlockingVolume;
class VelbinPlatform;
class VelbinTower;

class VelbinYeti : public VelbinActor {
  public:
    enum EGrummetBodyState : int32_t {
        eBodyAsleep,
        eBodyAwaken,
        eBodyWalkToTower,
        eBodyHappyIdle,
        eBodyGetMad,
        eBodyAngyIdle,
        eBodyGrabPlatform,
        eBodyHoldingPlatform,
        eBodyTwistLeft,
        eBodyTwistRight,
        eBodyThrowPlatform,
        eBodyIceBreath,
        eBodyBlocking,
        eBodyMoveLeftAndRight,
        eBodyWin,
        eBodyWinIdle,
        eBodyChuckle,
        eBodyReturnFromBlocking,
        kNumBodyStates,
    };
    enum ETimedEvent : int32_t {
        eClearCineBars,
        eKillSnowBurstEffect,
        eLerpToIntroCineCam,
        eAwakenGrummet,
        eLerpBackToGameplay,
        eResumeGameplayAfterIntro,
        eLerpToIcicleCam,
        eDropIcicle,
        eGetMad,
        eDoPlatformTwist,
        eLerpFromIcicleCam,
        eGrabPlatform,
        eLetGoOfPlatform,
        eGetMadBeforeThrow,
        eLerpToThrowCam,
        eGrabPlatformToThrow,
        eHideThrownPlatform,
        eLerpFromThrowCam,
        eResumeGameplayAfterThrownCam,
        eShowLastPlatform,
        eStartIceBreath,
        eStartIceBreathIgnoringStacks,
        eFreezeClosestStack,
        eGetMadPriorToCollapse,
        eCollapseTower,
        eLerpToLastCam,
        eLerpFromLastCam,
        eSoundGrunt,
        eSoundPain,
        eSoundYell,
        eSoundUpset,
        eSoundLaugh,
        eSoundIceBreath,
        eDoChuckle,
        eLerpToWinCam,
        eTriggerWin,
        eSoundGrowl,
        eSoundPlatformHit,
        eSoundPlatformLand,
        eSoundIntroGrowl,
        eIntroCamShake,
        kNumTimedEvents,
    };
    enum ECue : int32_t {
        eCueGrunt,
        eCuePain,
        eCueUpset,
        eCueYell,
        eCueSplash,
        eCueFootFall,
        eCueLaugh,
        eCueIceBreath,
        eCueCry,
        eCueIdleBreath,
        eCueGrowl,
        eCuePlatformHit,
        eCuePlatformLand,
        kNumCues,
    };
    static constexpr int kNumFootsteps = 8;
    static const int kFootstepFrames[kNumFootsteps];

    struct Waypoint {
        CVector mPos{0.0f, 0.0f, 0.0f};
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f};
        float mWeight = 0.0f;
        void set(const CVector& pos, const CEulerAngles& orient, float weight) {
            mPos = pos;
            mOrient = orient;
            mWeight = weight;
        }
    };

    VelbinYeti();
    ~VelbinYeti() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 11; }

    // The base set-up, flags, the start pose, both models, the three props and the two effects
    // (each failure logged and failing it), then the cues.
    bool setup(String& error, CStrList& warnings) override;
    // Finalises until the tower has; then the frame in its fixed order.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    void doEvent(const VelbinEvent& ev) override;
    // Holds back the first tower win and a collapse while the yeti is at the tower.
    bool allowEvent(const VelbinEvent& ev) override;

    bool finalizeInit();
    void kill();
    void setInitPlatformStates();
    void loadAnimNums();
    void buildSplinesFromWaypoints();
    void getWaypointPosAndOrient(float t, CVector& pos, CQuat& orient) const;
    void setBodyState(EGrummetBodyState s, float blend);
    // A change of body state: logged by name, its clock restarted and its first frame run.
    void enterBodyState(EGrummetBodyState s);
    void doFirstFrameOfState(EGrummetBodyState s);
    void updateStateSpecific(float dt);
    void updatePlatformStates(float dt);
    void updateCamShaker(float dt);
    void updateIdleSounds(float dt);
    void schedule(ETimedEvent e, float seconds);
    void handleTimedEvent(ETimedEvent e);
    void shake(float strength, float duration);
    void play(ECue cue);
    // The platform with that index, or null.
    VelbinPlatform* platform(int index) const;
    // Every slot of platform 1 holds at least n landed shapes.
    bool platform1Filled(int n) const;

    // Set pieces (velbin_yeti_set_pieces.cpp).
    void setupThrownPlat();
    void updateThrownPlat(float dt);
    void startPlatformTwist();
    void updateTwisting(float dt);
    void updateStackIcing(float dt);
    void updateIcicle(float dt);
    void updateStackBlocking(float dt);
    bool getIceBreathPosAndOrient(CVector& pos, CEulerAngles& orient, bool ignoreStacks);

    static const char* getBodyStateName(int s);
    static const char* getGrummetStateAnimName(int s);
    static const char* getTimedEventName(int e);

    VelbinTower* mTower = nullptr;
    bool mInitialized = false;
    int32_t mBodyState = eBodyAsleep;
    float mStateTime = 0.0f;
    int32_t mGetMadCount = 0;
    int32_t mAnimNums[kNumBodyStates];
    float mAnimLengths[kNumBodyStates];
    VelbinYetiBVH mColCaps;
    // Properties.
    CVector mHackOffset{0.0f, 0.0f, 0.0f};
    int32_t mTowerAnimIdx = 0;
    float mTowerAnimTime = 0.0f;
    CVector mGrummetStartPos{0.0f, 0.0f, 0.0f};
    CVector mGrummetWP1Pos{0.0f, 0.0f, 0.0f};
    CVector mGrummetWP2Pos{0.0f, 0.0f, 0.0f};
    CVector mGrummetTowerPos{0.0f, 0.0f, 0.0f};
    CEulerAngles mGrummetStartOrient{0.0f, 0.0f, 0.0f};
    CEulerAngles mGrummetWP1Orient{0.0f, 0.0f, 0.0f};
    CEulerAngles mGrummetWP2Orient{0.0f, 0.0f, 0.0f};
    CEulerAngles mGrummetTowerOrient{0.0f, 0.0f, 0.0f};
    float mGrummetStartCPWeight = 10.0f;
    float mGrummetWP1CPWeight = 10.0f;
    float mGrummetWP2CPWeight = 10.0f;
    float mGrummetTowerCPWeight = 10.0f;
    bool mDrawGrummetsOnWaypoints = false;
    float mThrowPlatPathT0Y = 0.0f;
    float mThrowPlatPathT0Len = 10.0f;
    float mThrowPlatPathT1Y = 0.0f;
    float mThrowPlatPathT1Len = 10.0f;

    CQuat mStartQuat;
    Waypoint mWaypoints[4];
    float mPathCoeffs[3][12] = {};
    float mPathSegLengths[3] = {};
    float mTimedEventTimers[kNumTimedEvents];
    bool mCollapseAllowed = false;
    CVector mPos{0.0f, 0.0f, 0.0f};
    CQuat mOrient;
    CDeformableModelInstance mModel;
    CDeformableModelInstance mAwakenModel;
    bool mAwakening = false;
    float mAwakenTime = 0.0f;
    bool mCineBarsOn = false;
    int32_t mFootstepIndex = 0;
    float mShakeTimer = 0.0f;
    int32_t mHeldWinPlayer = -1;
    float mIntroTimer = -1.0f;
    bool mThrowArmed = false;
    bool mThrownPlatFlying = false;
    CVector mThrownPlatPos{0.0f, 0.0f, 0.0f};
    CEulerAngles mThrownPlatOrient{0.0f, 0.0f, 0.0f};
    CEulerAngles mThrownPlatSpin{0.0f, 0.0f, 0.0f};
    float mThrownPlatDist = 0.0f;
    float mThrownPlatSpeed = 0.0f;
    float mThrowCoeffs[12] = {};
    float mTwistTimer = -1.0f;
    int32_t mTwistCount = 0;
    int32_t mTwistNotches = 0;
    bool mTwistPending = false;
    bool mRelockPlatform2 = false;
    bool mPostThrow = false;
    bool mAttackOnFreeze = false;
    int32_t mFreezeCount = 0;
    bool mBreathIgnoresStacks = false;
    int32_t mBreathEffect = 0;
    float mBreathTimer = -1.0f;
    bool mPlatform5Unlocked = false;
    CModelInstance mIcicleDeco;
    CModelInstance mIcicle;
    CModelInstance mSnowLump;
    float mIcicleTimer = -1.0f;
    CVector mIciclePos{0.0f, 0.0f, 0.0f};
    CQuat mIcicleOrient;
    bool mIcicleVisible = true;
    bool mSnowLumpVisible = false;
    float mSnowLumpAngle = 0.0f; // degrees
    int32_t mSnowBurstEffect = 0;
    bool mChuteBiasDone = false;
    bool mLastCamActive = false;
    HSound mCues[kNumCues];
    HSoundInstance mIdleBreathInstance;
    HSoundInstance mCryInstance;

    ENTITY_CLASS_MEMBERS();
};

// The actor belongs to the second tower of a race level: its name begins with "MP".
bool isThisActorFor2ndPlayer(const CActor* actor);
