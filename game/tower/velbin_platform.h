// VelbinPlatform: one platform of the tower's column, a level actor named
// "VelbinPlatform%i" (0 at the top: the chute platform; the last: the
// terminal). It carries a ring of the tower's N slots (slot k takes shape kind
// k), turns by whole notches, and is driven by the tower: its own process does
// nothing. This file holds its data, properties, life cycle, small queries and
// script natives; its per-frame update and geometry, landing, events and
// drawing come with their own files.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "game/core/level_table.h"
#include "game/core/notch_rotation.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_actor.h"
#include "game/tower/platform_blockers.h"
#include "game/tower/velbin_airspace.h"

#include <cstdint>

class CDisplayList;
class CModel;
struct SDisplayListCallbackInfo;
class CXForm;
class VelbinStackMgr;
class VelbinTower;

// The pickup a platform offers: none, one that doubles the collecting stack's shapes, or one that
// is only collected.
namespace TowerDef {
enum EPickupType : int32_t { ePickupNone = 0, ePickupDoubler = 1, ePickupCollectOnly = 2 };
}

class VelbinPlatform : public VelbinActor {
  public:
    static constexpr int kMaxSlots = 5;
    static constexpr float kSlotRingRadius = 3.725f; // feet from the centre to a slot

    enum EPlatformType : int32_t {
        eStandard = 0,
        eChute = 1,
        eTrampolineStart = 2,
        eTrampolineStop = 3,
        eTerminal = 4,
        eFlipping = 5,
        eClamshell = 6,
        eDrillable = 7,
        eTwirlingStart = 8,
        eTwirlingStandard = 9,
        eTwirlingEnd = 10,
    };

    // The lowest falling stack (over one ring position, or over the whole
    // platform).
    struct ClosestStack {
        int32_t mStack;
        float mHeight;
        int32_t mRadialPos;
    };

    VelbinPlatform();
    ~VelbinPlatform() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 5; }

    // Every property and member to its default, the splines reset.
    void resetVars();
    // The game actor's set-up, flags 9 (the engine never processes it), and the
    // two script commands bound; false with the binding's message when one cannot
    // be bound.
    bool setup(String& error, CStrList& warnings) override;
    // The tower drives the platform; nothing happens here.
    void process(float) override {}
    // The camera-rotation key is read and written as nothing, so it stays false.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    bool writePropertyText(const char* key, COutStream& out, String& error) override;

    // The tower's first frame, top-down: owner and index, the notch turn for the
    // tower's slot count, and whether the platform turns itself.
    void finalizeInit(VelbinTower* tower, int index);

    // The geometry, top-down once the platform above is finalised: the initial and final up
    // vectors and slot-0 offsets, the five shape paths, the core path, the camera rails, the
    // mid-path ring, and the flip and twirl axes.
    void setInitialVectorsAndShapePaths();
    // World positions of slot k in the current, initial and final sets: the slot-0 offset turned
    // about the set's up vector by the slot's angle (360 - k (360 / N) degrees).
    CVector getCurPlatformSlotPos(PlatformSlot k) const;
    CVector getInitialPlatformSlotPos(PlatformSlot k) const;
    CVector getFinalPlatformSlotPos(PlatformSlot k) const;
    static CVector rotPointAroundAxis(const CVector& axis, int degrees, const CVector& point);
    // The shape path's length for ring positions 0 to 4, the core path's for 5 (or any other).
    float getShapePathLength(RadialPos r) const;
    // The gameplay and butterfly cameras' up vectors.
    CVector getCamUp() const;
    CVector getButterflyCamUp() const;
    // The trapdoor strength: 9001 while a boss locks it or the lock condition answers 1 for this
    // platform, else "mTDS".
    int TDS();
    // Whether the tower may go back to the chute: the condition's answer (1) when it names a
    // script function or is "true"; without one, unless a boss blocks it. A script function is
    // asked only while the script machine runs (this and TDS fall back without it).
    bool allowedToReturnToChute();
    CVector getCurUp() const { return mCurUp; }
    CVector getInitialUp() const { return mInitialUp; }
    CVector getFinalUp() const { return mFinalUp; }
    // The tower's platform base model for its slot count; null without an owner.
    CModel* getBaseModel() const;

    // The frame update the tower runs: the turn eased and the spinner run, then, unless gameplay
    // is paused, the rotation composed from turn, flip and tilt, the closest stacks found, the
    // self-turning request raised (event 25 to match, 52 to avoid) and the active slots marked.
    void update(float dt);
    // The drawn and the wanted angle of the turn, in [0, 360).
    int getCurAngle() const;
    int getDesiredAngle() const;
    // The tilt, on a springboard blended toward the springboard's tilt.
    CQuat getCurBaseOrientation() const;
    // The lowest falling stack over each ring position and over the whole platform.
    void scanForClosestStacks();
    // Ring positions whose stack is about as low as the lowest (all of them while the view rises
    // along a butterfly path); the n-th of them in ring order, 5 for none.
    void findActiveSlots();
    int findNthActiveSlot(int n) const;
    bool anyMidAirShapes() const;
    // A height measured on the core path, mapped proportionally onto ring position r's path.
    void getShapePathPosAndUp(RadialPos r, float h, CVector& position, CVector& up) const;
    // The core path's length toward the platform above, or the next one's toward the one below;
    // 0 at the ends of the tower.
    float getDistToPlat(bool toPrevious) const;
    // Where the gameplay camera's line of sight passes the platform.
    CVector getCamTargetPos() const;
    CVector getButterflySpawnPos(RadialPos r) const;
    // Spins the turn for 2 s, n notches a click, the clicks slowing from 0.08 to 0.3 s apart.
    void spinPlat(int notchesPerClick);
    float getRiseDelay() const;
    // Landing and transfer. What meets the platform in one of its columns: a stack lands or
    // passes; another platform only prints (a stack grew too tall).
    void handleCollision(VelbinAirspace::EType kind, int id);
    // The landing rule: events decide whether the stack lands, passes, or loses its lowest shape.
    void handleStackCollision(int stack);
    // Moves a stack to another platform's air, onto its slot here, or off its slot (up into
    // this platform's air, or down through the trapdoor).
    void transferStack(int stack, int toPlatform, bool land);
    // A new stack in the chute over ring position rp (the chute platform's).
    void spawnStack(RadialPos rp, Velbin::EShape shape, int size);
    void popShapebackOnToLandedStack(PlatformSlot s, bool withEffect);
    void disappearMidAirStack(int stack);
    void disappearAllStacks();
    void dropAllLandedStacksToDeath();
    void removeReferenceToLandedStack(int stack);
    void levelBonusTransferLandedStacksToAirspace();
    void levelBonusTransferToPrevAirspaceAndLand(int stack);
    void addBonusLevelStackToAirspace(RadialPos r, int stack);
    int getNumLandedShapesOnSlot(PlatformSlot s) const;
    int getNumLandedShapes() const;
    int getNumMidAirShapes() const;
    int getTotalOwnedShapes() const { return getNumLandedShapes() + getNumMidAirShapes(); }
    int getNumShapesOnSlot(RadialPos r) const;
    // out holds 128 entries.
    void getMidAirShapes(int& n, int* out) const;
    // Slot 5 or more: any slot.
    bool hasLandedStack(PlatformSlot s) const;
    int getTallestLandedStack() const;
    float getHeightOfLandedStack(PlatformSlot s) const;
    float getHeightOfLandedStack(RadialPos r) const;
    bool isAnyStackCloserToPlatformThanHeightInCorePathSpace(float y) const;
    bool isMidAirStackPokingUpFromNextPlatform(PlatformSlot s) const;
    void playStackLandedSound(int n) const;

    // The blockers' hand-over: an active blocker of this platform listed in the columns it spans.
    void addBlockerToAirspace(int id, VelbinBlocker* blocker);
    void removeBlockersFromAllAirspaces();
    // The flipping or clamshell lid; null for other kinds.
    VelbinBlocker* getBlocker() override;
    // Pickups: the height its pickup floats at in its column (-100 without one), and a stack
    // collecting it.
    float getPickupAirspaceY() const;
    void handleStackPickupCollision(int stack);

    // The bus: the platform's own events and its vetoes.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent& ev) override;

    // Starts the effect for ever at the platform (an empty name starts nothing), in place of a
    // running one.
    void addPlatformEffect(const char* name);

    int getType() const { return mType; }
    bool isInvisible() const { return mIsInvisible; }
    bool doesFlip() const { return mType == eFlipping; }
    // A flip under way.
    bool isFlipping() const { return mFlipping; }
    // The drawn turn still eases toward the notch asked for.
    bool isTurning() const { return mNotchAspect.mRotating; }
    // Springboards: the tower triggers one as it opens the trapdoors; it rises when the chute is
    // spent and a slot holds a stack heavy enough to fall through (TDS shapes or more).
    void triggerSpringboard();
    bool springboardRotatingIntoPos() const { return mSpringboardState == 1; }
    bool isSpringboardTriggered() const { return mSpringboardState != 0; }
    // Turns the stacks held under a loaded shooter by the player's turn (ring position p goes to
    // p - notches); false, and nothing moves, unless the shooter is loaded.
    bool tryToRotateMidAirShapesForShooter(int notches);
    // Fires the highest stack of column r once the shooter above is loaded: the shooter's ammo
    // split off its bottom, boosted, or the whole stack when it holds no more.
    void shootShape(RadialPos r);
    bool hasClamshells() const { return mType == eClamshell; }
    bool isDrillable() const { return mType == eDrillable; }
    CVector getTwirlAxis() const { return mTwirlAxis; }
    bool isTwirlingPlatform() const {
        return mType == eTwirlingStart || mType == eTwirlingStandard || mType == eTwirlingEnd;
    }
    VelbinTower* getOwnerTower() const { return mOwnerTower; }
    int getPlatformIdx() const { return mPlatformIdx; }
    // The platform above (itself for the top one) and below (itself for the last
    // one); null when the neighbour's index is outside the tower's list.
    VelbinPlatform* getPrevPlat() const;
    VelbinPlatform* getNextPlat() const;
    // The tower's slot count; 0 before the platform has an owner.
    int numSlots() const;
    // The starting creatures on a slot; 0 for a slot past the tower's count, and
    // on platform 1 when the chute drops in bursts of two or more.
    int getNumStartingPibbetOnSlot(PlatformSlot slot) const;
    void unlockTotalTDSLock() { mUseTotalTDSLock = false; }
    // The top shape of the stack landed on the slot; -1 for an empty slot, a
    // one-shape stack (which keeps its shape) and a slot outside the ring.
    int popShapeFromLandedStack(int slot);
    // The shapes landed on the slot (0 for none or a slot outside the ring) and
    // on all slots.
    int numShapesOnSlot(int slot) const;
    int numShapesOnPlatform() const;

    // The settings (property rows).
    bool mShouldCamerasRotateWithPlatform;
    CVector mCamPos;
    CEulerAngles mCamOrient;
    float mCamPathTension;
    float mDefaultCamAng;
    float mOrbitCamPitch;
    float mOrbitCamHeading;
    float mOrbitCamLengthToPlat;
    CVector mButterflyCamPos;
    CEulerAngles mButterflyCamOrient;
    float mButterflyCamPathTension;
    CVector mBonusCamPos;
    CEulerAngles mBonusCamOrient;
    int32_t mType;
    int32_t mRotToMatch;
    CVector mPartyPlayCurrentPlayerOffset;
    bool mIsInvisible;
    bool mPlatformDoesNotDraw;
    bool mIsInvisibleToShapes;
    bool mIsInvisibleToCameras;
    bool mIsBooster;
    bool mSolveIncorrectly;
    int32_t mTDS;
    bool mUseTotalTDSLock;
    float mTDDelay;
    float mFlipAxisDeg;
    float mFlipDur;
    float mFlipIdleDur;
    float mClamShellClosedDur;
    float mClamShellOpenDur;
    int32_t mNumPibbetOnStar;
    int32_t mNumPibbetOnTriangle;
    int32_t mNumPibbetOnSquare;
    int32_t mNumPibbetOnCircle;
    int32_t mNumPibbetOnHeart;
    float mShapePathTensionNear;
    float mShapePathTensionFar;
    int32_t mPickupSpawnCount;
    float mPickupInitialSpawnDelay;
    int32_t mPickupType;
    bool mIsShooter;
    bool mShooterFiresInSeq;
    bool mPlayerSpinsShooter;
    int32_t mShooterAmmoSize;
    bool mIsSpringBoard;
    bool mShouldSpringBoardRotate;
    float mIsSpringBoardRotDur;
    int32_t mNumTwirlsRequired;
    float mTwirlAxisAngInDeg;
    int32_t mTwirlDir;
    bool mTogglePlayerPlatform;
    CEventCommand mLandedEvent;
    CEventCondition mLockTD;
    CEventCondition mRetToChute;
    CEventCommand mShapePathTriggerEvent;
    float mShapePathTriggerPosition;
    float mFallMult;
    float mFallBoostMult;

    // Owner, turn and self-turning.
    VelbinTower* mOwnerTower;
    int32_t mPlatformIdx;
    bool mIsInitialised;
    float mTimeAlive;
    NotchRotatingAspect mNotchAspect;
    NotchRotatingAspectSpinner mSpinner;
    bool mAutoSolve;
    bool mAutoSolveCorrectly; // matches (true) or avoids (false) the falling stack

    // Geometry.
    CVector mCurUp;
    CVector mCurSlotOffset;
    CEulerAngles mBaseTilt;
    CVector mInitialUp;
    CVector mInitialSlotOffset;
    CEulerAngles mSpringboardTilt;
    CVector mFinalUp;
    CVector mFinalSlotOffset;
    CQuat mCurOrientation;
    CVector mFlipAxis;
    float mFlipAngle;
    CVector mMidPathNormal;
    CVector mMidPathCentre;
    CVector mMidPathRadius;
    VelbinSplineSegment mShapePaths[kMaxSlots];
    VelbinSplineSegment mCorePath;
    float mMaxShapePathLength;
    VelbinSplineSegment mCamRail;
    VelbinSplineSegment mButterflyCamRail;
    VelbinSplineSegment mCamRailFromFirst;
    VelbinSplineSegment mButterflyCamRailFromFirst;

    // Set by tower bosses.
    bool mTDSLocked;
    bool mSkipNextScramble;
    bool mReturnToChuteBlocked;
    bool mTwistLock; // holds the platform's turn

    // Stacks and play state.
    int32_t mLandedStacks[kMaxSlots]; // stack index landed on each slot, -1 none
    bool mActiveSlots[kMaxSlots];
    ClosestStack mClosestStack;
    ClosestStack mClosestStacks[kMaxSlots];
    int32_t mShooterState;
    int32_t mSpringboardState;
    float mSpringboardBlend;
    CVector mTwirlAxis;
    int32_t mPlatformEffect;
    VelbinAirspace mAirspaces[kMaxSlots];
    VelbinPlatformBlocker mPlatformBlocker;

    // ---- Flippers, clamshells, drill caps, the air mine and drawing ----
    enum EClamState : int32_t { eClamClosing = 0, eClamShut = 1, eClamOpening = 2, eClamOpen = 3 };
    // A shell's hinge sits this far out along its slot's direction and this high above the
    // platform; the shell reaches its length from the hinge.
    static constexpr float kClamShellLength = 2.84f;
    static constexpr float kClamHingeHeight = 0.0f;
    // The flip's timers: idle for "mFlipIdleDur", then one turn over in "mFlipDur" (angle 0 to
    // 360); a flip due while the tower rises, or on the platform just above the one in play, is
    // skipped. Nothing on other kinds.
    void updateFlipping(float dt);
    // The shells' timers: open for "mClamShellOpenDur", then a closed period of
    // "mClamShellClosedDur" (0.2 s closing, shut, 0.2 s opening). Held open while a landed stack
    // has not sunk or a stack that fell through still reaches up from the column below; never
    // closing below 0.4 s. Nothing on other kinds.
    void updateClamshells(float dt);
    // Seconds until the lid next blocks; 0 while it does.
    float getFlipperRemainingTimeOpen() const;
    float getClamshellRemainingTimeOpen() const;
    // The tower's air-mine attack targets this platform.
    bool hasActiveAirMine() const;
    // The mine's angle about the tower axis: it rests one second over a column, then circles a
    // full turn and one column on in two.
    float getCurAirMineAngInDeg() const;
    // The mine's height up the column: a quarter of the core path, or above the tallest pile of
    // creatures, kept 1.8 feet from either end, with a small bob.
    float getAirMineHeight() const;
    // The mine's world pose, at its height and angle round the core path.
    void getLocalAirMinePosAndOrient(CVector& position, CEulerAngles& orientation) const;
    // "PibbetPoof" at the mine's pose, as the attack starts and ends.
    void startAirMinePopInEffect() const;
    void startAirMinePopOutEffect() const;
    // Every drill cap to that state (the script natives' reset to 0 and kill to 4).
    void setDrillStates(int state);
    // The base model, features, clamshell blocks, drill holes, pickup and mine this frame; the
    // result is whether the base model was added (0 when nothing is drawn).
    int addPlatformToDisplayList(CDisplayList& list);
    void addToDisplayList(CDisplayList& list) override { addPlatformToDisplayList(list); }
    // The platform's own node draws nothing.
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}

    VelbinDrillableBlocker mDrillableBlockers[kMaxSlots]; // cap k over slot k
    VelbinAirMineBlocker mAirMineBlocker;
    bool mFlipping;
    float mFlipTime;    // seconds into the flip or the idle period
    bool mClamClosed;   // the shells are in their closed period
    float mClamAngle;   // degrees: 0 open, 90 shut
    float mClamTime;    // seconds into the closed or open period
    int32_t mClamState; // EClamState
    // Springboards, shooters, twirling and pickups, each run by the update once a frame
    // (platform_springboard.cpp, platform_shooter.cpp, platform_twirl.cpp, platform_pickups.cpp).
    // A triggered springboard tilts over "mIsSpringBoardRotDur" seconds (at once without rotation
    // or without a positive duration) and stays raised while a stack top in the column below is
    // within 6.65 feet of it.
    void updateSpringboards(float dt);
    // Under a shooter: every column's lowest stack drawn up under the shooter and held; loaded
    // once all are held.
    void updateShooter(float dt);
    // On a twirling platform in play: the pointer's angle handed to the lowest stack's twirl.
    void updateTwirling(float dt);
    // The pickup spawned, moved with its slot, and removed by the par-time period.
    void updatePickups(float dt);
    bool pickupIsActive() const { return mPickupActive; }
    // The pickup's world pose, halfway up its slot's column and spinning; the tower's far point
    // and no turn without one.
    void getPickupPosAndOrient(CVector& position, CQuat& rot) const;
    CXForm getPickupXForm() const;
    // A random slot whose column is clear up to half its height; 5 after 100 misses or for a
    // type without pickups. The platform's own type decides.
    PlatformSlot findPickupSpawnSlot(TowerDef::EPickupType type);

    float mPickupSpin;             // degrees about world up
    float mPickupTimer;            // seconds since the last spawn
    bool mPickupActive;            // a pickup is present
    PlatformSlot mPickupSlot{5};   // 5: none
    RadialPos mPickupRadialPos{5}; // the column listing it; 5: none
    int32_t mPickupEffect;

    ENTITY_CLASS_MEMBERS();

  private:
    // The stack manager of the owning tower; null without one.
    VelbinStackMgr* stacks() const;
    // A stack index in the pool whose record names this platform.
    bool isOwnStack(int stack) const;
    // The local player of the owning tower, -1 without one.
    int player() const;
    // The race gate: another player's event in race mode.
    bool isOtherRacePlayer(const VelbinEvent& ev) const;
    void turnBy(int notches);
    void landStack(const VelbinEvent& ev);
    void smashStack(const VelbinEvent& ev);
    void releaseRisingStacks();
    void shootOrBoost();
    bool allowTrapdoor(const VelbinEvent& ev);
    bool allowStackPasses(int stack);
    bool allowLanding(int stack);
    bool twirlVetoes(int stack) const;
    // Springboards, shooters, twirling and pickups.
    void resetFeatureVars();
    bool stackTopNearSpringboard() const;
    void removePickup();
    void placePickupEffect();
    // The condition names something to call: a script function, a native or the constant true
    // (a name not bound yet binds at its call).
    static bool asks(const CEventCondition& condition);
    // The condition, asked about this platform, answers 1.
    bool answersOne(const CEventCondition& condition);
};

// The angle of slot `slot` on a ring of `numSlots`: 360 - (360 / numSlots) slot whole degrees.
int GetAngle(int slot, int numSlots);

// The platform's script natives (argument blocks as the script machine passes
// them).
void VelbinPlatform_isInvisible_proxy(void* block);
void VelbinPlatform_setIsInvisible_proxy(void* block);
void VelbinPlatform_isInvisibleToShapes_proxy(void* block);
void VelbinPlatform_setIsInvisibleToShapes_proxy(void* block);
void VelbinPlatform_resetDrillableBlockers_proxy(void* block);
void VelbinPlatform_killDrillableBlockers_proxy(void* block);
void VelbinPlatform_popShapeFromLandedStack_proxy(void* block);
void VelbinPlatform_numShapesOnSlot_proxy(void* block);
void VelbinPlatform_numShapesOnSlotByRadialPos_proxy(void* block);
void VelbinPlatform_numShapesOnPlatform_proxy(void* block);
void VelbinPlatform_rotatePlatform_proxy(void* block);
void VelbinPlatform_unlockTotalTDSLock_proxy(void* block);
void VelbinPlatform_stackOverTriggerPositionOnSlot_proxy(void* block);
