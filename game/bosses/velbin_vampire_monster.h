// VelbinVampireMonster ("Mordle"): the boss of one tower level. He sleeps in a coffin above
// platform 2 until its slots are filled, then alternates between a swarm of bats that steal
// shapes off the attack platform and an in-person form that hovers beside it, drains stolen
// shapes and can be hit with the hammer. Attack phases 1 to 4 move him over platforms 2, 4, 5
// and 5; netting the last bat captures him. Timed events follow the bosses' one-countdown-per-
// event rule: a running countdown is never restarted.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/bosses/flock.h"
#include "game/bosses/velbin_flock_actor.h"

#include <cstdint>

class VelbinPlatform;
class VelbinTower;

class VelbinVampireMonster : public VelbinFlockActor {
  public:
    enum EMordleState : int32_t {
        eAsleep,
        eIntroGlare,
        eIntroIdle,
        eSuckingShape,
        ePoofIn,
        eJustHit,
        eIdleBranch,
        eIdle,
        eIdleWeak,
        eIdleWeakest,
        ePoofOut,
        eIsBats,
        eCaptured,
        eNumMordleStates
    };
    enum ETimedEvent : int32_t {
        ePoofToBats,
        ePoofToBatsWaiting,
        eSuckShape,
        eDropSuckedShape,
        eThrowDeadShape,
        ePoofFromIdle,
        eIncAttackPhase,
        ePopShapeOnStack,
        eGotoNetCineCam,
        eReturnFromNetCineCam,
        eResumePlayAfterNettingMordle,
        eMordleWins,
        eFadeToBlack,
        eTriggerLose,
        eLerpToAwaken,
        eAwakenMordle,
        eLerpBackAfterAwaken,
        eStartMordleAwaken,
        eResumeGameplayAfterAwaken,
        eRespawnWaitingBats,
        ePoofToSingleBat,
        eSndBatGrabbedShape,
        eSndHit,
        eSndCoffinLand,
        eSndSuck,
        eSndCreak,
        eNumTimedEvents
    };
    // Where the bats' attractor pulls them.
    enum EAttractorState : int32_t {
        eAttractorOff,
        eAttractorGather,
        eAttractorLoopRight,
        eAttractorLoopLeft,
        eAttractorCollapse,
        eAttractorCircleWon,
        eAttractorWait
    };
    static constexpr int kMaxCarriedShapes = 18;
    static constexpr int kMaxDyingShapes = 18;
    static constexpr int kNumBatModels = 5;
    static constexpr int kNoShape = 5;

    struct CarriedShape {
        int32_t mShape = 0; // its kind, which is also its slot on the platform
        int32_t mBoid = -1;
        bool mActive = false;
    };
    struct DyingShape {
        CVector mPos{0.0f, 0.0f, 0.0f};
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f};
        CVector mVel{0.0f, 0.0f, 0.0f};
        CVector mAngVel{0.0f, 0.0f, 0.0f};
        bool mReleased = false;
        int32_t mShape = 0;
        uint32_t mColor = 0xFFFFFFFFu;
        float mAge = 0.0f;
        bool mAlive = false;
        bool mVisible = false;
        int32_t mEffect = 0;
    };

    VelbinVampireMonster();
    ~VelbinVampireMonster() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 10; }

    void resetVars();
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    void doEvent(const VelbinEvent&) override {}
    // Event 53 (the tower's request to lose) while awake is vetoed: Mordle wins instead.
    bool allowEvent(const VelbinEvent& ev) override;
    // A netted bat: counts, gives back its shape, captures Mordle when it was the last.
    void boidKilledCallBack(int boid, int player) override;
    bool allowedToKillBoid(int boid) override;

    static const char* getMordleStateName(int state);
    static const char* getMordleStateAnimName(int state);
    static const char* getTimedEventName(int event);
    // The model a state plays on; null in states 12 and outside the table.
    CDeformableModelInstance* getModelForState(int state);

    void startTimedEvent(ETimedEvent e, float delay);
    void handleTimedEvent(ETimedEvent e);
    EMordleState getCurMordleState() const { return mState; }
    void setState(EMordleState s);
    // 4, 3 -> 7; 2, 1 -> 8; 0 -> 9; anything else 7.
    EMordleState getIdleStateForLives() const;
    // The platform of the current phase (the phase clamped to 0..4 first).
    int getAttackPlatform() const;
    void poofIn(const CVector& pos);
    void poofOut();
    void finallyCatchMordle();
    void nextPhase();
    void lastBatStart();
    // Beside the platform by one of eight offsets (over the selected one once he has won), raised
    // by its tallest stack and swaying; turns mPoofOrient to face out from the tower.
    CVector getHoverPosOnCurAttackPlat();
    CVector getHoverBasePos(const VelbinPlatform& platform) const;
    void setTowerPlatformLocks(int attackPlatform);

    void setAttractorState(EAttractorState s) {
        mAttractorState = s;
        mAttractorTime = 0.0f;
    }
    void setupFlock();
    void updateAttractor(float dt);
    void updateBatFlock(float dt);
    void forgetDeadCarriers();
    void grabShapeFromCurPlat();
    bool grabNextShapeToDrain();
    bool popOffHeldDyingShapeToBeCaughtByNet();
    bool popHeldDyingShapeToDie();
    int getNewDyingShapeSlot() const;
    void updateDyingShapes(float dt);
    // The intro's triangle (states 1 and 2): hidden for 2 s, greying at the cine model's
    // "triangle" tag until 6 s, then thrown away.
    void updateDrainingCineShape(float dt);

    CVector mCineInNetPos{0.0f, 0.0f, 0.0f};
    CEulerAngles mCineInNetOrient{0.0f, 0.0f, 0.0f};
    CVector mCoffinOffset{0.0f, 0.0f, 0.0f};

    VelbinTower* mTower = nullptr;
    bool mInitialized = false;
    float mTotalTime = 0.0f;
    CDeformableModelInstance mInNetModel, mWinsModel, mCineModel, mModel;
    CModelInstance mCoffin;
    CVector mPoofPos{0.0f, 0.0f, 0.0f};
    CEulerAngles mPoofOrient{0.0f, 0.0f, 0.0f};
    int32_t mStateAnims[eNumMordleStates];
    float mStateAnimLengths[eNumMordleStates];
    EMordleState mState = eAsleep;
    EMordleState mTimedState = eAsleep;
    float mTimeInState = 0.0f;
    bool mResumedAfterNet = false;
    bool mLastBat = false;
    float mLastBatTime = 0.0f;
    bool mCaught = false;
    bool mAwakening = false;
    bool mNetCine = false;
    bool mWon = false;
    float mWonTime = 0.0f;
    int32_t mLastBatLoops = 0;
    int32_t mHoverIndex = 0;
    int32_t mHitsLeft = 2;
    float mSwayTime = 0.0f;
    int32_t mAttackPhase = 0;
    int32_t mLastIdlePick = 0;
    int32_t mFrameCounter = 0;
    Flock mFlock;
    CVector mBatHomePos{0.0f, 0.0f, 0.0f};
    int32_t mBatMode = 0; // 0 none, 1 bats out, 2 in person
    CDeformableModelInstance mBatModels[kNumBatModels];
    int32_t mBatsNettedThisSwarm = 0;
    int32_t mNumBats = 100;
    int32_t mLives = 4;
    bool mHitSinceLastPoof = false;
    CVector mAttractorPos{0.0f, 0.0f, 0.0f};
    EAttractorState mAttractorState = eAttractorOff;
    float mAttractorTime = 0.0f;
    CarriedShape mCarriedShapes[kMaxCarriedShapes];
    int32_t mMaxShapesToGrab = 0;
    int32_t mShapesGrabbed = 0;
    int32_t mShapeToPopBack = kNoShape;
    DyingShape mDyingShapes[kMaxDyingShapes];
    int32_t mHeldDyingShape = -1;
    float mIntroShapeTime = 0.0f;
    bool mIntroShapeVisible = false;
    DyingShape mIntroShape; // the triangle the intro drains
    float mTimers[eNumTimedEvents];
    HSound mSndLastBat, mSndPoofIn, mSndPoofOut, mSndCoffinLand, mSndBatCaught, mSndBatWind, mSndCreak, mSndSuck,
        mSndBatGrabbedShape, mSndHit;
    HSoundInstance mBatWindInstance;
    HSoundInstance mBatGrabbedShapeInstance;
    bool mTutorialBatsShown = false;
    bool mTutorialHammerShown = false;

    ENTITY_CLASS_MEMBERS();

    // States 3, 4, 5, 7, 8 and 9: a thrown hammer can reach him.
    bool mordleCanBeHit() const;
    // A hammer reached him: drop the held shape, or lose one of the hits before he poofs away.
    void hitByHammer();

  private:
    // The tower's local player (0 without a tower).
    int localPlayer() const;
    // A shape's pose at the model's "triangle" tag around mPoofPos.
    void placeAtTriangleTag(DyingShape& shape);
    // The throw of a drained shape: up and away, spinning.
    static void throwDyingShape(DyingShape& shape);
    void startPoofEffect(const char* name, const CVector& at, const CEulerAngles& orient);
    // The state whose time runs becomes s (its time from 0 when it changes, said in the debug
    // output with the state's name); the last bat's cue as it becomes bats.
    void enterTimedState(EMordleState s);
    bool mHideOnPoofOut = true;
    bool mEffectsCached = false;
};
