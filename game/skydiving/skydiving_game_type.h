// VelbinSkydivingGameType: the game-type actor of a sky-diving level. It turns the level's sky
// rings into one ordered course, owns up to four falling players, the shapes they fire, the
// creatures and bombs, keeps the list of flying enemies and a pointer to the level's sky boss,
// and decides the course's start, end and failure. This file holds its data, set-up, states,
// events and script natives; the frame update, the hit rules and the drawing are in files of
// their own.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/velbin_game_type.h"
#include "game/skydiving/sky_creatures.h"
#include "game/skydiving/sky_movement.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiver.h"

class VelbinSkyBossBase;
class VelbinTargetingReticle;
class VelbinSkyFlyingEnemy;
class VelbinSkyRing;

class VelbinSkydivingGameType : public VelbinGameType {
  public:
    using VelbinSkydiver = ::VelbinSkydiver;
    using MovementAlongCorePathAspect = ::MovementAlongCorePathAspect;
    using MovementAroundRingAspect = ::MovementAroundRingAspect;
    using FreeformMovementAspect = ::FreeformMovementAspect;
    using PibbetFormation = ::PibbetFormation;
    using PibbetRocketeer = ::PibbetRocketeer;
    using PibbetSkydiver = ::PibbetSkydiver;
    using Bomb = ::Bomb;

    static constexpr int kMaxPlayers = 4;
    static constexpr int kLevelNameSize = 128;
    static constexpr float kShotSpeedOverFall = 15.0f; // feet per second a fired shape outruns the fall

    enum EState : int32_t {
        eStart = 0,
        eInGame = 1,
        eCourseCompleted = 2,
        eAllPlayersOut = 3,
    };

    // One shape a player fired.
    struct BulletShape {
        int32_t mPlayerIndex; // the slot that fired it
        CVector mPosition;
        CVector mVelocity;    // feet per second
        CMatrix mOrientation; // the current ring's when fired
        int32_t mRandomValue; // 0..4, drawn when fired
    };

    // A ring found while the course is built.
    struct SkyRingSortObj {
        bool mUsed = false;
        VelbinSkyRing* mRing = nullptr;
    };

    VelbinSkydivingGameType();
    ~VelbinSkydivingGameType() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 21; }

    // Start state, the players' controllers and count from the game (free play and party play
    // only), the defaults, everything emptied, music not started.
    void resetVars();
    // The actor's set-up, flags, the play-start event bound, the music layers, the shared models
    // and their animations (a failure among these fails the set-up after all are tried), the
    // current game type taken, the enemies and the course built, the fall speed handed to the
    // shared fall, and the finishing step.
    bool setup(String& error, CStrList& warnings) override;
    // The frame: play time, the debug wins and losses, the music; play starts on the first
    // frame; in play (unless paused) the course, the players, the camera, the creatures, the
    // shots, every hit and pickup rule, teleporters and the end of the course; once the course
    // is over the results overlay is asked for.
    void process(float dt) override;
    // Players reset and bound to this course, the formations made for their rings, the boss
    // found and set up once. False for a fall speed not above 0, a course of exactly one ring or
    // a missing ring.
    bool finalizeInit(String& error, CStrList& warnings);
    // The course from the rings of the level: the highest first, each next the nearest, each
    // linked into the core path, and their chains laid out from the last ring to the first.
    // False (changing nothing) without a ring; otherwise the finishing step's result.
    bool rebuildSkyRingList(String& error, CStrList& warnings);
    // Every flying enemy of the level, in the level's order, linked to this course.
    void rebuildSkyEnemyList();
    // Stops what plays, releases the creatures and resets.
    void kill();
    // Unlinks the rings, then deletes the actor.
    void deleteThis() override;
    // This game type leaving gives up the current-game-type place; the boss leaving clears the
    // pointer to it.
    void aboutToRemoveActor(CActor* actor) override;

    void setState(EState state);
    EState getState() const { return mState; }
    // Only in game: the fire button (59) becomes a fire event (55), which fires a shape for the
    // player of that controller.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent&) override { return true; }

    // Drawing: the players (pulled toward the camera for 1.7 s after a hit, with their jet
    // packs), the shapes in flight, bombs not gone off, and the creatures.
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // In game, a target on screen within 1.2 ft of the 50-ft shot line ahead of the course gets
    // the reticle drawn over it; true when it was drawn.
    bool drawTargetingReticleIfPositionIsVulnerableToVelbinFire(float dt, const CVector& position,
                                                                VelbinTargetingReticle& reticle);
    // Within 1.2 ft of the segment from the course position 50 ft along its forward axis.
    static bool IsPositionInReachOfVelbinFire(const CVector& position);
    // Where a player is drawn from its place: toward the camera's near point, growing to half
    // of 1.7 s after a hit and back, kept 0.3 ft from the camera; zero otherwise.
    CVector calculateHitPullOffset(const VelbinSkydiver& player) const;
    // Every player slot's panel queued on the game overlay in its controller's corner of the
    // safe frame (out players keep theirs).
    void queuePlayerPanels();
    // For 2.5 s after a combo level-up, the multiplier beside the player's model on screen.
    void queueComboMultiplier(const VelbinSkydiver& player);
    // The slot's remote cursor 32 wide, green while its pointer ray passes through the player's
    // sphere (the model box's size around its centre), red elsewhere.
    void updatePointerFeedback(int slot);
    // Three fading crosshairs on screen below a falling player, along the ring's up axis.
    void queueRingMarkers(const VelbinSkydiver& player, const VelbinSkyRing& ring);
    // The shared streak (with the combo level from level 2) at each skydiving player, fading
    // over 1 s after its last collected shape.
    void queueStreakTexts();

    CVector getViewPos() const override { return mViewPos; }
    CEulerAngles getViewOrient() const override { return mViewOrient; }

    int getNumSkyRings() const { return mSkyRings.mCount; }
    VelbinSkyRing* getSkyRing(int i) const { return mSkyRings[i]; }
    int getNumShapeChains() const { return mNumPlayers; } // one shape chain per player
    // The distance along the whole course: rings 0 .. ringIndex - 1's segments and the distance
    // into the next.
    float calculateDistanceAlongCorePath(int ringIndex, float distanceInSegment) const;
    // 100 × the ring the players reached ÷ the number of rings; 0 without rings.
    int getPercentageInPlay() const;
    // The effect actor that follows the camera ("mPlayerCameraEffect") put at the game view's eye.
    void updatePlayerCameraEffect();

    // The ring index the players last reached in their normal fall.
    static int curSkyRing;
    // Whether the current ring's jet-pack and falling creatures have been sent out; cleared when
    // the course moves on to another ring and when a level is set up.
    static bool haveCheckedToFlyInRocketPibbetOnThisRingSoFar;
    static bool haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar;
    // The effect of a collected shape, by shape kind (star, triangle, square, circle, heart).
    static const char* const ShapeCollectedEffects[5];

    CVector mViewPos;
    CEulerAngles mViewOrient;
    bool mGameplayPaused;
    Array<VelbinSkyRing*> mSkyRings;
    Array<VelbinSkyRing*> mNearbySkyRings;
    VelbinSkyBossBase* mBoss;
    Array<VelbinSkyFlyingEnemy*> mFlyingEnemies;
    CDeformableModelInstance mSkyRingPibbetModel;
    Array<BulletShape> mBulletShapes;
    Array<Bomb> mBombs;
    CDeformableModelInstance mBombModel;
    CDeformableModelInstance mRocketModel;
    VelbinSkydiver mSkydivers[kMaxPlayers];
    int32_t mNextFormationToFlyIn;
    Array<PibbetFormation> mPibbetFormations;
    CDeformableModelInstance mPibbetFormationModel;
    CDeformableModelInstance mPibbetRocketeerModel;
    Array<PibbetRocketeer*> mPibbetRocketeers;
    Array<PibbetSkydiver*> mPibbetSkydivers;
    CDeformableModelInstance mPibbetSkydiverModel;
    EState mState;
    int32_t mPlayerControllers[kMaxPlayers];
    int32_t mNumPlayers;
    // Properties, in this memory order.
    bool mVelbinHasJetPack;
    float mCameraDistanceFromVelbin;
    float mVelbinFallSpeed;
    int32_t mVelbinStartHealth;
    char mLevelNameStringID[kLevelNameSize];
    int32_t mEnvType;
    CEntityHandle<CActor> mPlayerCameraEffect;
    CEventCommand mKelvoEvent_StateHasBeenSetToInGame;
    bool mLevelMusicNotStarted;
    HSound mLevelMusic[4];
    int32_t mLevelMusicEnum;
    // The times the course took, per player slot.
    int32_t mResultMinutes[kMaxPlayers];
    int32_t mResultSeconds[kMaxPlayers];

    ENTITY_CLASS_MEMBERS();

    // The frame's rules, in the order the frame runs them (distBefore: the course distance
    // before the course moved this frame).
    void updateJetPackCreatures(float dt);
    void updateFallingCreatures(float dt);
    void updateBombs(float dt);
    void hitNearbyObstaclesWithBullets();
    void hitLockedDoorsWithBullets();
    void updateRingCreatures();
    void hitFormationPibbetsWithBullets();
    // The boss's balloon Pibbets against the players and the shots, then its parts.
    void hitBossWithBullets();
    // distBefore and distNow: the course distance before and after the fall moved this frame.
    void updatePlayerHazardsAndPickups(float dt, float distBefore, float distNow);
    void countMissedShapesAndComboLevels(float distBefore, float distNow);

  private:
    void addPlayerToDisplayList(CDisplayList& list, VelbinSkydiver& player);
    // The frame in play, from the shared models' animation to the teleporters.
    void processInGame(float dt);
    void steerPlayer(int slot, float dt);
    void moveCamera(float dt, const CVector& target);
    void spawnRingCreatures(const VelbinSkyRing& ring);
    void teleport(const VelbinSkyRing* previous, const VelbinSkyRing& current, const VelbinSkyRing* next);
    void collectShape(int slot, VelbinSkyRing::Shape& shape);
    // The kill goes to the player slot that fired.
    void creditKill(int slot);
    bool cacheSharedModels(String& error, CStrList& warnings);
    void layOutRingContents(int ringIndex);
    void fireShape(int controller);
    void findBoss();
};

// The ring creatures' shaking: one draw, uniform in [-0.03, 0.03).
float GenerateQuiveringEffectMatrixAngleOffset();
// Three draws: the first gives z, the second y, the third x.
CVector GenerateQuiveringEffectMatrixAxisOffset();

// The script natives (argument blocks as the script machine lays them out).
void VelbinSkydivingGameType_pauseGameplay_proxy(void* block);
void VelbinSkydivingGameType_unpauseGameplay_proxy(void* block);
void VelbinSkydivingGameType_jumpToCineCam_proxy(void* block);
void VelbinSkydivingGameType_lerpToCineCam_proxy(void* block);
void VelbinSkydivingGameType_lerpToRecordedCam_proxy(void* block);
void VelbinSkydivingGameType_jumpToGameplayCam_proxy(void* block);
void VelbinSkydivingGameType_lerpToGameplayCam_proxy(void* block);
