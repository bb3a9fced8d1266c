// VelbinTower: the game-type actor of a tower level. It owns the rules of a tower game, its
// chute and stage parameters, and drives every platform of the level from its own per-frame
// processing. The platforms are level actors named "VelbinPlatform%i" that the tower only
// points at. This file holds its data, life cycle, queries, property rows and script natives;
// the frame update, state machine, events, cameras and drawing come with their own files.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_game_type.h"
#include "game/core/velbin_stats.h"
#include "game/screens/coop_progress_bar.h"
#include "game/screens/underwater_cam_shaker.h"
#include "game/tower/mp_attack.h"
#include "game/tower/physics_object_pool.h"
#include "game/tower/velbin_ai_tower_controller.h"
#include "game/tower/velbin_chute.h"
#include "game/tower/velbin_ssr.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/ui/interval_timer.h"
#include "game/ui/sprite.h"

#include <cstdint>

class CModel;
class CQuat;
class CDisplayList;
struct SDisplayListCallbackInfo;
class VelbinBlocker;
class VelbinPibbet;
class VelbinTowerHudScreen;
class VelbinPlatform;
class VelbinInputModels;

class VelbinTower : public VelbinGameType {
  public:
    static constexpr int kMaxPlatforms = 32;
    static constexpr int kMaxStates = 20;
    static constexpr int kNumSlotRecords = 5;
    static constexpr int kMaxControllers = 4;
    static constexpr int kLevelNameSize = 96;
    static constexpr int kNumSATriggers = 3;
    static constexpr int kNumAttackKinds = 7; // kind 0 has no switch of its own
    static constexpr int kMaxBlockers = 80;
    static constexpr int kNumButterflies = 5; // one per ring position

    // The tower's states (tower_states.cpp moves between them).
    enum ETowerState : int32_t {
        eTowerStartup = 0,
        eChuteActive = 1,
        eDropping = 2,
        eRising = 3,
        eSwitchToRising = 4,
        eReturningToChuteFromRising = 5,
        eReturningToChute = 6,
        ePrepareTrapdoors = 7,
        eActivateTrapdoors = 8,
        ePostGameWinWaitToSink = 9,
        ePostGameWinFallToDeath = 10,
        ePostGameLostWaitForCollapse = 11,
        ePostGameLostIdle = 12,
        ePostGameWinIdle = 13,
        eBonusPrep = 14,
        eBonusIntro = 15,
        eBonusRising = 16,
        eBonusPlaying = 17,
        eBonusResults = 18,
        eWaitForNetObjects = 19,
    };
    // The camera's rails.
    enum ECamRailType : int32_t {
        eStandardRail = 0,
        eButterflyRail = 1,
        eReturnRail = 2,
        eSwitchToRisingRail = 3,
        eReturnFromButterflyRail = 4,
        eWhatsAllThisNow = 5, // no rail
    };
    // The scripted ending armed by AlternateWin / AlternateLose.
    enum EAlternateResult : int32_t { eAlternateWin = 0, eAlternateLose = 1, eAlternateNone = 2 };

    // One slot selection ring's record: where it is drawn, and over which ring position.
    struct SlotRecord {
        CVector mPos;
        bool mActive;
        int32_t mRadialPos; // 5: none
        CVector mUp;
    };

    // A butterfly that carries stacks up the tower, one per ring position.
    struct Butterfly {
        enum EState : int32_t { eParked = 0, eFlyingToStack = 1, eCarrying = 2, eFlyingBack = 3 };
        int32_t mState;
        float mTimer; // in the current state
        int32_t mStack;
        int32_t mPlatform;
        CVector mStart; // where the flight back begins
        CVector mPosition;
        CEulerAngles mOrientation;
    };
    // The attacks thrown at the tower (mp_attack.h), by the tower's own names.
    using EMPAttack = TowerDef::EMPAttack;
    static constexpr EMPAttack eAttackNone = TowerDef::eMPAttackNone;
    static constexpr EMPAttack eAttackScreenScrub = TowerDef::eMPAttackScreenScrub;
    static constexpr EMPAttack eAttackPibbet = TowerDef::eMPAttackPibbet;
    static constexpr EMPAttack eAttackAnvil = TowerDef::eMPAttackAnvil;
    static constexpr EMPAttack eAttackFeather = TowerDef::eMPAttackParachute;
    static constexpr EMPAttack eAttackColorSwap = TowerDef::eMPAttackWrongColor;
    static constexpr EMPAttack eAttackAirMine = TowerDef::eMPAttackAirMine;

    // The level music: "mLevelMusicEnum" picks four consecutive entries, the layers of a piece;
    // "NULL" entries have no cue.
    static const char* const* const LevelMusicNames;
    static const int LevelMusicNameCount;

    // A thrown hammer: where it is and how it flies, its head (the spin turns it about the
    // hammer's X axis), who threw it, its age and death timer (-1: not set), whether the pointer
    // still steers it (cleared by whatever deflects it; it then falls), whether it was destroyed
    // (removed in the next flight update) and whether its thrower got a hammer back for it.
    struct ThrowingHammer {
        CVector mPos;
        CVector mVel;
        CVector mHead;
        int32_t mPlayer = 0;
        CQuat mSpin{1.0f, 0.0f, 0.0f, 0.0f};
        CQuat mOrientation{1.0f, 0.0f, 0.0f, 0.0f};
        float mSpinAngle = 0.0f;
        float mAge = 0.0f;
        float mDeathTimer = -1.0f;
        bool mSteerable = false;
        bool mDestroyed = false;
        bool mReturned = false;
        // Marks the hammer destroyed; with the effect, its break effect starts where it is.
        void destroyHammer(bool withEffect);
    };

    // The time a player's results show.
    struct ResultTime {
        int32_t mMinutes;
        int32_t mSeconds;
    };

    VelbinTower();
    ~VelbinTower() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 18; }

    // Every field to its default, all statistics cleared, and the local player from the game
    // mode (the first player's controller; the next active one for the race's "MP" tower).
    void resetVars();
    // The actor's set-up, the current game type taken, the script events bound, the hero, the
    // level music and ambience cached, an inert tower's chute emptied and the difficulty's group
    // copied into the stage.
    bool setup(String& error, CStrList& warnings) override;
    // The game events every listener allowed: most moves between states, the statistics, turn and
    // drop requests, creatures, hammer throws, the race attack and the ends of the level. In the
    // race only this tower's player counts.
    void doEvent(const VelbinEvent& ev) override;
    // The tower leaving the level gives up the current-game-type place and forgets the platforms.
    void aboutToRemoveActor(CActor* actor) override;
    // Once a frame: the first frames finish the tower's set-up (finalizeInit) until the level
    // passes its rules; a level that fails prints "!!! Tower Init Failure !!!" every frame.
    void process(float dt) override;
    // The first frame's set-up: the platforms listed, finalised top-down and checked against the
    // level rules; then the slot rings, the butterfly paths, the world's gravity, the path lengths
    // and the meters. False (retried next frame) for a gap in the platforms or a broken rule.
    bool finalizeInit();

    // The platforms "VelbinPlatform<i>" ("MPVelbinPlatform<i>" for the race's second tower), by
    // the number in their names; the count is one more than the highest number found.
    void cachePlatforms();
    // The level rules, in order: the first that fails is printed as "!!<message>!!" and the check
    // stops. The flag has no effect.
    bool isValidToRun(bool verbose);
    // A rule's message to the debug output as "!!<message>!!"; the flag is not used.
    void error(bool verbose, const char* format, ...);
    // The environment's platform model for the slot count: Plat3 for three slots, Plat5 for
    // five, Plat4 for anything else; null while no environment is loaded.
    CModel* getPlatformBaseModel() const;

    // Stacks on the tower. The platforms forget a stack the manager killed.
    void landedStackWasKilledSoRemoveReferences(int stack);
    // This frame's active blocker i; null outside the table.
    VelbinBlocker* getBlocker(int i) const;
    using VelbinActorBase::getBlocker;
    // Creatures standing on a platform's slot.
    int getNumPibbetOnPos(int platform, PlatformSlot slot) const;
    // The stacks' speeds, feet per second, negative down: the stage's fall speed by the current
    // platform's multipliers and the running attack.
    float getBaseSpeed(int speedMode) const;
    float getStackSpeed(int stack) const;
    // Butterflies: their flights once a frame, and which one holds a stack (5: none).
    void updateButterflies(float dt);
    int whichButterflyHasThisStack(int stack) const;
    // While the anvil or feather attack runs, the lowest stacks of the chute's and the current
    // platform's columns carry its rider.
    void setStacksThatNeedRidersToHaveRiders();

    CVector getViewPos() const override { return mViewPos; }
    CEulerAngles getViewOrient() const override { return mViewOrient; }

    // Cameras and the platform in play (tower_camera.cpp, tower_selection.cpp). The gameplay
    // camera rides rails made of the platforms' camera segments: standard (platform above's
    // camera to this one's), butterfly, return (from platform 1's camera) and return from the
    // butterflies; its place on the rail is one distance in feet, mCamRailPos.
    //
    // Puts the camera on a rail switched for a platform and places it on that rail. A switch
    // from the standard rail to the return rail is refused while the camera is still above
    // platform 1.
    void switchCamRail(ECamRailType rail, int platform);
    // The rail distance at which the camera sits at the platform's own camera (0 for no rail).
    float getRailPosForPlatformCam(ECamRailType rail, int platform) const;
    // The distance the camera eases toward now: the platform in play's camera, the stack on a
    // twirling platform, the start of a return rail.
    float getCurRailTargetPos() const;
    // The standard-rail distance that keeps the stack over a twirling platform in view.
    float getStdRailPosForCurStack() const;
    // The platform whose segment holds mCamRailPos and the parameter (0..1) within it.
    void getCurRailPlatformandSegT(int& platform, float& t) const;
    // The view for the rail's distance (the bonus states' poses first); no rail leaves it.
    void getCurRailView(CVector& pos, CEulerAngles& orient) const;
    // The debugging view that looks along the stacks over the platform in play.
    void updateShapeCamera(float dt);
    // The platform in play from the stacks falling now (the average of their platforms).
    void findSelectedPlatform();
    // Makes platform i (1 .. N-1) the one in play, raising event 28, and finds the visible one
    // past invisible platforms in the direction of travel.
    void selectPlatform(int i);
    int curVisiblePlatform() const { return mVisiblePlatformIdx; }
    // A far point 50 feet behind the view, for aims that must pass the camera.
    CVector theVoid() const;

    // The tower's work of one frame after its set-up, every step in a fixed order: later steps
    // see what earlier ones did. While gameplay is paused the platforms, the camera, the
    // selection and the per-frame extras still run; the chute, stacks, states and meters stand.
    void update(float dt);
    // The approach of x toward y at rate r over dt, landing on y rather than passing it.
    static float approach(float x, float y, float rate, float dt);

    // The state machine, once a frame while gameplay is not paused: the state's timers, then its
    // own work (most play states raise an event each frame that the handler turns into the next
    // state when no listener vetoes it).
    void updateState(float dt);
    // A state change restarts the state's timer; only a different state counts as entered.
    void setState(ETowerState state);
    // The state's name; "Unknown" outside 0..18.
    const char* getStateStr(ETowerState state) const;
    // The bonus stage's shot at a slot of the platform above the terminal: a stack no taller than
    // the bonus size drops whole, a taller one sends that many shapes down as a new stack.
    void shootBonusShape(PlatformSlot slot);

    // Null for an index outside 0 .. numPlatforms() - 1.
    VelbinPlatform* getPlatform(int i) const;
    VelbinPlatform* curPlatform() const { return getPlatform(mCurPlatformIdx); }
    int numPlatforms() const { return mNumPlatforms; }
    int curSelectedPlatform() const { return mCurPlatformIdx; }
    int numSlots() const { return mStage.mNumSlots; }
    ETowerState getState() const { return mState; }
    bool curStateisActivePlayState() const { return (mState >= 1 && mState <= 8) || mState == 19; }
    bool isInBonusLevelState() const { return mState >= 14 && mState <= 18; }
    bool goingUp() const { return mState == 3 || mState == 4; }
    bool hasButterflies() const { return mHasButterflies; }
    // The level has a bonus stage: "mStage.mHasBonusLevel" in game modes 0 and 1.
    bool hasBonusLevel() const;
    bool wasFinalizeInitCalled() const { return mFinalizeInitDone; }
    float getLoseMeterPercentFull() const { return mLoseMeter; }
    float getLostMeterNettedShapesPercentFull() const;
    float getActualPlayTime() const { return mPlayTime; }
    // True while the pause counter is above 0, the debug menu is open or the screen-saver
    // developer flag is set; platforms, bosses, props and screens ask this.
    bool isGameplayPaused() const;
    // The platforms on a butterfly path, top to bottom: from a TrampolineStop down to the next
    // TrampolineStart, both ends included; and whether any platform uses the all-slot trapdoor
    // lock. Part of the first frame's work, once the platforms are cached.
    void markButterflyPathsAndTDSLocks();
    // Whether the name begins with "MP": the race's second tower.
    bool isSecondRaceTower() const;
    // The tower an actor of that name belongs to: "MPVelbinTower0" for a name beginning with
    // "MP", else "VelbinTower0"; null when it is missing or not a tower.
    static VelbinTower* findTowerFor(const char* actorName);
    // The collision radius of a thrown hammer.
    float getThrownHammerRadius() const { return mThrownHammerRadius; }
    // A thrown hammer's collision radius from the environment's hammer model: the length of its
    // box's size / 2.2 (kept when the environment has no hammer model).
    void cacheThrownHammerRadius();
    // Thrown hammers and nets, once a frame (tower_hammers.cpp): the pointer models, the hammer
    // each player steers, every hammer's flight in array order, and the hammers' hits on the
    // creatures of the debris pool (one hammer per creature and frame).
    void updateThrownHammers(float dt);
    // Whose net is live this frame, their catches, and the nettable pool emptied at the end.
    void updateInputModelCollision(float dt);

    // The script natives' work.
    void pauseGameplay() { ++mPauseCount; }
    void unpauseGameplay();
    void setFallSpeed(float speed) { mStage.mFallSpeed = speed; }
    float remainingParTime() const { return mStage.mParTime - getActualPlayTime(); }
    void alternateWin(float delay) { armAlternateResult(eAlternateWin, delay); }
    void alternateLose(float delay) { armAlternateResult(eAlternateLose, delay); }
    // The two scripted 2D animations: loadSA reads sprite file `file` under "data" into slot 0
    // or 1 (false for another slot or a name that would leave "data"); playSA shows one and
    // pauses play until the player dismisses it with the action button.
    bool loadSA(int index, const char* file);
    void playSA(int index, float timer);
    // The player's dismissal of the SA shown: a pause it made ends, and the second SA is next.
    void dismissSA();

    // Platforms and the platform in play.
    VelbinPlatform* mPlatforms[kMaxPlatforms];
    int32_t mNumPlatforms;
    int32_t mCurPlatformIdx;
    int32_t mVisiblePlatformIdx;
    bool mInButterflyPath[kMaxPlatforms];
    bool mHasButterflies;
    bool mAnyTotalTDSLock;

    // Life cycle and clocks.
    bool mFinalizeInitDone;
    // Seconds of active, unpaused play; the game type's own counter (VelbinGameType::mPlayTime)
    // runs in every state from the end of the count-in.
    float mPlayTime;
    ETowerState mState;
    float mStateTimer;
    bool mStateEntered;
    float mStartupTimer;
    float mTimeInState[kMaxStates];
    int32_t mPauseCount;
    float mBlinkTimer;
    int32_t mBlinkOn;
    float mBonusDropTimer;
    bool mBonusShotRolled;
    int32_t mAlternateResult;
    float mAlternateResultDelay;
    bool mCollapseOnLoss;
    float mStartupPulse;
    float mStartupPulseTarget;
    float mStartupPulseMin;
    float mStartupPulseMax;
    float mStartupPulseRate;

    // Meters and progress.
    float mLoseMeter;
    float mLoseMeterShown;
    float mLoseMeterShownRate;
    float mNettedMeter; // percent
    float mNettedMeterShown;
    float mNettedMeterShownRate;
    float mRaceProgress;
    int32_t mBestProgressPercent;

    // Camera and shape path.
    CVector mViewPos;
    CEulerAngles mViewOrient;
    int32_t mCamRailType;
    int32_t mCamRailPlatform;
    float mCamRailPos;
    float mTotalPlatformSplineLength;
    CVector mShapeCamPos; // the shape camera's pose (debug flag "UseShapeCam")
    CEulerAngles mShapeCamOrient;
    float mTotalShapePathLength;
    float mShapePathMarkerDist;
    CVector mShapePathMarkerPos;
    CVector mShapePathMarkerUp;
    SlotRecord mSlotRecords[kNumSlotRecords];

    // Per player.
    VelbinInputModels* mInputModels[kMaxControllers];
    int32_t mHammersAvailable[kMaxControllers];
    int32_t mSteeredHammer[kMaxControllers];
    Array<ThrowingHammer> mThrownHammers; // in flight, in the order thrown
    float mThrownHammerRadius = 0.0f;     // from the environment's hammer model, at finalizeInit
    int32_t mCoopPlayer;
    bool mAIEnabled;
    float mNetWaitTime;
    bool mNetWaitFromRising; // the early build also waits after a rise, and returns as from one
    bool mPointerClaimed;
    bool mTogglePending;
    ResultTime mResultTime[kMaxControllers]; // written when that player wins or loses
    bool mRaceLost;                          // race: this tower's lose meter filled
    bool mRaceChuteEmpty;                    // race: this tower's chute has no kind left
    bool mChuteHeld;                         // a boss holds the chute: it may not spawn
    bool mToggleOnShapeLost;
    bool mToggleOnPlatformChange;

    // Owned parts.
    VelbinUnderwaterCamShaker mUnderwaterCamShaker; // the game's shaker in the underwater environment
    CDeformableModelInstance mButterflyModel;       // the butterfly and bonus-stage creature
    CDeformableModelInstance mEnvModel;             // the environment's main animated model
    IntervalTimer mPrinceAttackTimer;               // fires when a timed attack may come
    VelbinStackMgr mStackMgr;
    Butterfly mButterflies[kNumButterflies];
    VelbinBlocker* mBlockers[kMaxBlockers]; // this frame's active blockers, not owned
    int32_t mNumBlockers;
    int32_t mCurAttack; // EMPAttack running on this tower
    VelbinChute mChute;
    VelbinStage mStage;
    HSound mLevelMusic[4];
    HSound mAmbience;

    // The level's settings (property rows).
    bool mBias;
    bool mUseAnimatedPibbet;
    bool mIsInert;
    bool mEveryoneCanThrowHammers;
    float mCamSpeed;
    float mReturnCamSpeed;
    int32_t mShapeSet;
    int32_t mEnvType;
    float mNormalFallSpeed;
    int32_t mNormalNumShapesToLose;
    int32_t mNormalParTime;
    float mCasualFallSpeed;
    int32_t mCasualNumShapesToLose;
    int32_t mCasualParTime;
    float mBinVelFallSpeed;
    int32_t mBinVelNumShapesToLose;
    int32_t mBinVelParTime;
    char mLevelNameStringID[kLevelNameSize];
    float mNumberOfSecondsBetweenPossiblePrinceAttacks;
    float mPercentChanceOfAnyPrinceAttackEachInterval;
    bool mPrinceAttacksEnabledOnThisLevel[kNumAttackKinds];
    static constexpr int kNumScriptedAnims = 2;
    Sprite mScriptedAnims[kNumScriptedAnims];
    int32_t mCurSA;     // shown in mid-game, 0 then 1
    float mSATime;      // above 0 while an SA is shown
    bool mSAShowing;    // an SA has been shown: the final drawing draws it
    bool mStoryShowing; // the game screen's story pages are up: no level banner
    int32_t mSATrigger[kNumSATriggers];
    float mSATriggerTimers[kNumSATriggers];
    CModelInstance mLevelPlatformDeco;
    bool mDisableHammer;
    bool mDisableNet;
    bool mUseNetFocusPositionOverride;
    CVector mNetFocusPositionOverride;
    CEntityHandle<CActor> mPlayerCameraEffect;
    String mPlatformEffectFileName;
    int32_t mLevelMusicEnum;
    CEventCommand mLevelWon;
    CEventCommand mPlatAboutToDrop;
    CEventCommand mAboutToReturnToChute;
    CEventCommand mParTimeExpired;
    CEventCommand mGameplayStarted;
    int32_t mAlternateHUDType;

    // ---- The players' pointers: cursor depth and pointer models ----
    // The current platform's position.
    bool getCursorDepthPoint(CVector& point) const override;
    // The model kind of the player's input-model actor, if it has one.
    void setInputModelKind(int player, int kind) override;

    // ---- Vetoes, creatures on slots, hammer throws and the HUD prompt chain ----
    // The tower's rule book, asked once per event before any delivery: false drops the event for
    // every listener. In the race another player's event is the other tower's to judge. Asking
    // about event 7 may raise event 26 and trigger a springboard; nothing else changes.
    bool allowEvent(const VelbinEvent& ev) override;
    // The pause flag of the game screen shown; false without one.
    bool isGameScreenPaused() const;
    // A prompt trigger of that kind (0 action button, 1 turned both ways, 2 drop request, 3 the
    // script) advances the tower HUD's prompt chain when the HUD is the overlay shown and the
    // chain's next trigger is of that kind; other kinds are ignored.
    void fireSATrigger(int kind);
    void fireScriptSATrigger() { fireSATrigger(kScriptSATrigger); }
    // Whether one more creature may stand on the slot: every slot during the count-in; never
    // after a loss, on the chute, the terminal, a flipping or clamshell platform, on a pile of
    // five, under a falling stack, or where the pile would leave less than 14.6 of the path.
    bool pibbetAllowedOnSlot(int platform, PlatformSlot slot) const;
    // The creature on top of the pile on the slot, among this frame's blockers; null for none.
    VelbinPibbet* getTopPibbet(int platform, PlatformSlot slot) const;
    // A creature due to jump onto the slot a second or more from now; the same slot queued again
    // waits afresh, and a request finding all 32 entries taken is dropped. Nothing after a loss.
    void addToAttackQueue(int platform, PlatformSlot slot);
    // A lost level's collapse (event 46), with "mCollapseOnLoss" set: every platform still seen
    // becomes invisible and a "Platform.phys2" body with its base model takes its place, kicked
    // upward and fading over 7 s. A platform whose body cannot be made is skipped with a line.
    void towerCollapse();

    // The character that pops up beside the camera when a timed attack starts, then slides off
    // to the side after two seconds. Its offsets are from the camera.
    struct PrinceAttackCharacter {
        static constexpr float kEaseRate = 8.0f; // per second
        static constexpr float kSlideOffTime = 2.0f;
        static constexpr float kTilt = 0.3490658f; // 20 degrees
        static constexpr float kNeverShown = 1.0e9f;

        // Owner set, eased in at the usual rate; not shown yet.
        void resetVars(VelbinGameType* owner);
        // In at the camera offset with its voice and its animation from the start.
        void showThyself();
        // The clock, the slide-off, the model's animation and the ease toward the target.
        void update(float dt);

        VelbinGameType* mOwner = nullptr;
        CDeformableModelInstance mModel;
        float mAngles[2] = {0.0f, 0.0f};
        CVector mTargetOffset = CVector(0.0f, 0.0f, 0.0f);
        CVector mCurOffset = CVector(0.0f, 0.0f, 0.0f);
        float mRate = kEaseRate;
        float mTimer = kNeverShown; // seconds since shown
    };
    PrinceAttackCharacter mAttackCharacter;

    static constexpr int kScriptSATrigger = 3;
    static constexpr int kNoSATriggerFired = -1;
    int32_t mSATriggerIndex; // the last prompt trigger fired, -1 before the first, at most 2
    float mSATriggerTimer;   // seconds since the chain last advanced
    // The race charge bar: 0 charging, 1 just full, 2 full (may fire), 3 firing, 4 launch.
    int32_t mChargeBarState;
    float mChargeBarTimer;

    // ---- Drawing and the selection rings (tower_draw.cpp, tower_rings.cpp) ----
    // What the platform selection ring's node draws: the marker's pose it was placed at.
    struct SPlatSelRingSnapshot {
        CVector mMarkerPos;
        CVector mMarkerUp;
    };
    // What the shape paths' node draws: the marker, the rings, their sparkles and the platforms
    // whose trails show, as they were when the display list was built.
    struct SShapePathsSnapshot {
        CVector mMarkerPos;
        CVector mMarkerUp;
        SlotRecord mRings[kNumSlotRecords];
        int32_t mDots[kNumSlotRecords];
        uint32_t mColour[kNumSlotRecords];
        int32_t mShape[kNumSlotRecords];
        int32_t mFirstPlatform;    // the current platform (below it while rising)
        int32_t mNumPlatforms;     // |current - visible| + 1
        int32_t mStep;             // -1 while rising, else +1
        const VelbinTower* mTower; // whose platforms' paths the trails follow
        CEulerAngles mViewOrient;  // the view camera the sparkles face
    };
    void prepareRender(bool prepare) override;
    // The stacks, the butterflies, the thrown hammers, the slot rings, the platform ring and the
    // shape paths, then the input's nodes and the attack character. Nothing in screen-saver mode.
    void addToDisplayList(CDisplayList& list) override;
    // Every hammer in flight: the environment's hammer model at its place, turned by its spin and
    // orientation, each node with the hammers' sort bias.
    void addThrownHammersToDisplayList(CDisplayList& list) const;
    // The tower's own node draws nothing.
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    // The shooter prompt's pad image now (tower image 32 or 33 with the blink), -1 for none.
    int shooterPromptImage() const;
    // The 2D parts of the level view, after the scene.
    void renderLast() override;
    // In the start-up state, unless an SA shows or the game screen holds play paused: the level's
    // number and name queued on the overlay, pulsing.
    void renderStartupTitle();
    // The ring texture as a 19 x 19 square in the X-Z plane of the current transform.
    void renderPlatSelRing();
    static void renderPlatSelRing(const SPlatSelRingSnapshot& ring);
    // The sparkle trails: on every platform from the current to the visible one, each active ring's
    // shape path dotted with its count of camera-facing sparkles of its shape and colour.
    static void renderShapePaths(const SShapePathsSnapshot& paths);
    // Once a frame: the rings' sparkle counts from the visible platform's longest path (the one
    // below while rising; at most 21), their shape and colour eased toward the lowest stack of
    // their column; a column without one keeps both.
    void updateShapePaths(float dt);
    SPlatSelRingSnapshot platSelRingSnapshot() const;
    SShapePathsSnapshot shapePathsSnapshot() const;
    // The size of stack likely to reach platform i: the chute's initial size grown, platform by
    // platform from 2 to i, to the smallest multiple that breaks each non-zero trapdoor strength.
    int getStackSizeLikelyToLandOnPlatformBasedOnTDS(int platform) const;
    // Once a frame: the five rings over the active slots of the platform in view (of the next
    // one while rising), eased toward their places; the widgets follow.
    void updateSlotSelectionRings(float dt);

    VelbinSSR mSSRs[kNumSlotRecords];
    bool mSuppressSlotRings; // for one display-list pass
    int32_t mSelectedRadialPos;
    int32_t mShapePathDots[kNumSlotRecords];
    uint32_t mShapePathColour[kNumSlotRecords];
    int32_t mShapePathShape[kNumSlotRecords];

    // ---- Creatures and blockers on the tower (tower_creatures.cpp, tower_blockers.cpp) ----
    static constexpr int kAttackQueueSize = 32;
    static constexpr float kAttackQueueDelay = 1.0f; // seconds a queued creature waits at least
    // A creature waiting to jump onto the tower; free with slot 5 and platform -1.
    struct PibbetAttackEntry {
        int32_t mSlot = 5;
        int32_t mPlatform = -1;
        float mTimer = 0.0f; // seconds since queued
        bool isFree() const { return mSlot == 5 && mPlatform == -1; }
    };
    // Where a creature standing on its slot is and how it is turned: on the landed stack, one
    // creature height up per creature below it; the origin and no turn off a platform.
    void getPibbetPosAndOrient(const VelbinPibbet* creature, CVector& pos, CQuat& orient) const;
    // Where a creature that wants (platform, slot) may go: there, another slot of that platform,
    // a random slot of the next, or anywhere; platform -1 and slot 5 when nowhere.
    void getMistakePibbetSpawnPos(int& outPlatform, PlatformSlot& outSlot, int platform, PlatformSlot slot);
    // The local co-op player: the game's first player controller.
    int getLocalCoopPlayerIndex() const;
    // Knocks off every creature of the slot from pile index `pileIndex` up, scoring each.
    void killPibbetsOnSlotAboveMe(int platform, PlatformSlot slot, int pileIndex);
    // The active blockers of this tower's side, in the actor list's order; the airspaces get them.
    void scanForBlockersAndAssignToAirspaces();
    // The queue's clocks; a creature whose time has come and who has a place is placed (event 41).
    void updatePibbet(float dt);
    PibbetAttackEntry mAttackQueue[kAttackQueueSize];

    // ---- Players' pointer actors, the computer player, the co-op bar and the HUD's alpha ----
    // The alpha of the tower HUD while it is the overlay shown; set does nothing and get answers
    // 0 without it.
    void setHUDAlpha(float alpha);
    float getHUDAlpha() const;
    // The level music's evolved percentage: statistic 55 of all players (the player is not used).
    int getPercentageInPlay(int player) const;
    // A loose shape of that kind at the position, flying at the velocity, turned a random way;
    // nothing (and no random draw) for a kind outside 0..4 or a position or velocity that is not
    // finite within +-32767.
    void spawnPhysicsShape(int shape, const CVector& position, const CVector& velocity);

    // The class's own property rows, after the inherited ones; the script natives.
    static void initProperties();
    static void initClass_IMPL();

    VelbinAITowerController mAIController;
    CoopProgressBar mCoopProgressBar; // game modes 1 and 2
    // ---- Loose shapes and debris: the short-lived rigid bodies (physics_object_pool.h) ----
    VelbinPhysicsObjectPool mPhysicsObjectPool; // cleared by resetVars, updated every frame

    // ---- The air-mine attack's fields and the drill effect the platforms' drill caps share ----
    // The running attack ends at the next attack update.
    void clearAttack() { mAttackTimer = 0.0f; }
    float mAttackTimer = 0.0f;       // seconds left of the running attack
    int32_t mAttackPlatformIdx = -1; // the platform the attack was aimed at, -1 none
    int32_t mDrillEffect = 0;        // the drill caps' effect while a stack drills, 0 none

    // ---- The pointers' share of the render-last layer (tower_draw_input.cpp) ----
    // With the targeting HUD (type 2): the environment's target image on every cursor on screen.
    void renderTargetCursors();
    // Whether the controller's pointer model draws over the scene: not with the net disabled, in
    // the race, under cinematic bars, in an "MP" tower, for an inactive controller or one whose
    // open hand shows, nor for the first player on the first two levels.
    bool drawsInputModelOverlay(int controller) const;
    // The pointer models of the controllers that may draw, over the scene.
    void renderInputModelOverlays();
    // In co-op and party play, with the normal HUD and a platform in view, outside the results
    // screen: the bar is given the local player's place among the active controllers and the
    // platform in view's anchor, icon offset and camera, then drawn.
    void renderCoopProgressBar();
    // The early build's co-op HUD in the same place: the tower itself picks the side of the
    // platform in view on which the floating player picture shows (tower_coop_hud.cpp).
    void renderUICoop();
    // Where the early build's picture went: 0 left of the platform, 1 right, 2 neither (then at
    // the right point's screen position, or the screen's centre when that point lies behind the
    // near plane), in whole pixels. The bar places the picture from these.
    int32_t mCoopPicPosition = 2;
    int32_t mCoopPicX = 0;
    int32_t mCoopPicY = 0;
    // The platform the co-op bar hangs from: the one in view, in game modes 1 and 2 with the
    // normal HUD and outside the results screen; null otherwise.
    const VelbinPlatform* coopBarPlatform() const;
    // The local player's place among the active controllers from the first player's, -1 when
    // it is not met within four steps.
    int coopBarPlace() const;

    // ---- Attacks, the race's charge bar, progress and verdict (tower_attacks.cpp, tower_race.cpp) ----
    // Landed stacks that fill the race's charge bar: 9, 7 or 5 for difficulty 0, 1 or 2; 7 else.
    static int chargeDivisor(int difficulty);
    // Starts an attack on this tower unless one runs (statistic 36 of the local player = kind):
    // kinds 1, 3 and 4 run 5 s, the colour swap 5 s with every stack wrong-coloured, the air mine
    // 12 s on the current platform; the creature queues one over the current platform's lowest
    // stack (or a random ring position) and ends at the next update.
    void triggerAttack(EMPAttack kind);
    // Every frame: riders for the anvil and feather, the colour swap held on every stack, and the
    // attack's clock; at its end the air mine pops out where it began and the colours come back.
    void updateAttacks(float dt);
    // The race only: charging (statistic 33 / divisor reaching 0.99), just full, full (event 54
    // fires), firing (0.3 s) and the launch of the next attack at the opponent's tower.
    void updateChargeBarState(float dt);
    // Statistic 33 of the local player / the divisor, clamped to 0..1.
    float getMPBarChargeVal() const;
    // The attack the local player fires next, after statistic 34 in the cycle 1..6: no creature
    // when no slot of this tower allows one, no colour swap for a level with a shape set.
    EMPAttack getCurMPAttack() const;
    // The race track's place of this tower: landed shapes and the depth of the lowest stack of
    // every ring position; eased by the fraction dt, snapped within 0.01.
    void updateRacePos(float dt);
    // The race's outcome of the two towers' states (0 playing, 1 won, 2 lost, 3 unknown).
    enum ERaceOutcome : int32_t { eRaceNone = 0, eRaceLeftWins = 1, eRaceRightWins = 2, eRaceFlip = 3 };
    static ERaceOutcome raceOutcome(int leftStatus, int rightStatus);
    // This tower's race status: 0 playing, 1 won (chute empty), 2 lost (meter full), 3 both.
    int raceStatus() const;
    // The race HUD's call, every frame, on the first race tower: once an outcome has held 0.2 s,
    // event 18 for the loser and 17 for the winner, once (the game's race-decided flag).
    void processMultiplayerRaceVictoryConditions(float dt);
    // Party play: the turn may pass in game mode 2 while the current platform is visible.
    bool canTogglePlayer() const;
    // The turn passes to the next active player's controller; the one it leaves is remembered.
    void togglePlayer();
    int getPrevLocalPlayerIndex() const { return mPrevLocalPlayerIndex; }

    // The end of every frame's process (tower_extras.cpp). While an attack runs outside the race,
    // its icon pulses once a second of play in the safe area's bottom right corner.
    void addAttackIcon();
    // Each period of the timed attacks' timer: with the level's chance, one of its enabled kinds
    // (a random pick) starts, and the attack character shows itself.
    void updateTimedAttacks(float dt);
    // Party play: once the trapdoors opened and no shape is in the air over the current platform,
    // a lost shape or a change of platform passes the turn.
    void updateTurnSwitch();

    float mRaceResultTimer = 0.0f;      // how long the race's present outcome has held
    int32_t mPrevLocalPlayerIndex = -1; // the player whose party-play turn passed last, -1 none

    ENTITY_CLASS_MEMBERS();

  private:
    // Vetoes and event handling of the block above.
    void resetVetoVars();
    bool allowActivateTrapdoors();
    bool allowChuteSpawn(const VelbinEvent& ev) const;
    bool allowHammerThrow(const VelbinEvent& ev) const;
    bool allowRaceAttack(const VelbinEvent& ev) const;
    // Mid-air shapes on any platform but the two named.
    bool anyMidAirShapesExcept(int skipA = -1, int skipB = -1) const;
    void placeCreature(const VelbinEvent& ev);
    void knockOffTopCreature(const VelbinEvent& ev);
    void afterCollapse();
    void fireRaceAttack();
    void turnControl(const VelbinEvent& ev);
    void hammerControl(const VelbinEvent& ev);
    void throwHammer(int player);
    // The tower HUD when it is the overlay shown; null otherwise.
    static VelbinTowerHudScreen* towerHudOverlay();

    // The level rules by group, in the order isValidToRun runs them.
    bool checkButterflyPaths(bool verbose);
    bool checkCameras(bool verbose);
    bool checkFlippersAndClamshells(bool verbose);
    bool checkSpringboardsAndShooters(bool verbose);
    bool checkTwirlingAndBursting(bool verbose);
    void armAlternateResult(EAlternateResult result, float delay);
    // The event handler's longer cases.
    void returnToChute();
    void shapeLost(const VelbinEvent& ev);
    void stackLanded(const VelbinEvent& ev);
    void turnRequest(const VelbinEvent& ev);
    void startLevelMusic();
    // The early build's end of a level stops the music, but the race's second tower leaves it to
    // the first.
    void stopLevelMusicAtEnd();
    // The early build's debug win and loss: straight to the results and the idle state.
    void endLevelAtOnce(bool won);
    // The frame update's steps.
    void updateStartupPulse(float dt);
    void updateCamRail(float dt);
    void updateShapePathMarker(float dt);
    void updateMeters(float dt);
    void updateAlternateResult(float dt);
    // The scripted animations' mid-game triggers and the timed prompt triggers.
    void updateMiddleOfGameSAs(float dt);
    void updateTimerTriggers(float dt);
    // Steps of the thrown hammers (tower_hammers.cpp).
    void updateHammerPointerModels(float dt);
    void updateHammerFlight(ThrowingHammer& hammer, int index, float dt);
    void updateHammerHitsOnCreatures();
    // A new hammer's orientation: the view camera's, turned so that its lean (a tenth to the
    // side of the pointer's half of the screen) points along the throw.
    CQuat thrownHammerOrientation(const CVector& direction, int player) const;
    // The state machine's longer states.
    void updateActivateTrapdoors();
    void updateBonusIntro(bool entered);
    void updateBonusRising(bool entered, float dt);
    void updateBonusPlaying(float dt);
    // The effects of the hammer and the platforms; false when one does not cache.
    bool cacheEffects(String& error, CStrList& warnings);
    // The level music's four layers from the music table; "NULL" entries are skipped.
    void cacheLevelMusic(String& error, CStrList& warnings);
    // The difficulty group of the game's setting copied into the stage.
    void applyDifficulty();
    // Set-up's pointer actors: "HammerNet<c>" for each signed-in controller c, with its net.
    void createPointerActors();
    // The first frame's co-op bar: the players from the local one on, with their pictures.
    void initCoopProgressBar();
    // The end of every frame's process, whatever the first-frame set-up did (tower_extras.cpp).
    void updatePerFrameExtras(float dt);
    // The charge bar's launch: the next attack at the opponent's tower.
    void launchRaceAttack();
};

// Where the attack character stands in front of the camera.
extern const CVector kPrinceAttackCharacterOffsetFromCamera;

// The tower's script natives (argument blocks as the script machine passes them).
void VelbinTower_pauseGameplay_proxy(void* block);
void VelbinTower_unpauseGameplay_proxy(void* block);
void VelbinTower_fireScriptSATrigger_proxy(void* block);
void VelbinTower_setFallSpeed_proxy(void* block);
void VelbinTower_spawnPhysicsShape_proxy(void* block);
void VelbinTower_remainingParTime_proxy(void* block);
void VelbinTower_jumpToCineCam_proxy(void* block);
void VelbinTower_lerpToCineCam_proxy(void* block);
void VelbinTower_lerpToRecordedCam_proxy(void* block);
void VelbinTower_jumpToGameplayCam_proxy(void* block);
void VelbinTower_lerpToGameplayCam_proxy(void* block);
void VelbinTower_AlternateWin_proxy(void* block);
void VelbinTower_AlternateLose_proxy(void* block);
void VelbinTower_loadSA_proxy(void* block);
void VelbinTower_playSA_proxy(void* block);

// Whether the player on `controller` is signed in and playing (their nets and pointer tools).
bool isSignedInTowerController(int controller);
