// VelbinSkyRing: one ring of a sky-diving course. The game type orders the level's rings into
// the course and links each to the piece of the core path (the one curve all players fall along)
// that ends at it; the ring carries what hangs on it (shape chains, obstacle chains, ring
// obstacles, ring Pibbets, boosters, a locked shape door) and the per-ring settings the game
// type reads when the players reach it. Each frame the ring swings its door, turns its Pibbets
// and obstacles, and draws everything it carries. Everything on a ring stands at the ring-radius
// offset of its angle in whole degrees.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_actor.h"
#include "game/skydiving/sky_movement.h"
#include "game/skydiving/sky_values.h"

class CModel;
class VelbinSkydivingGameType;

class VelbinSkyRing : public VelbinActor {
  public:
    static constexpr float kRadius = 1.0f; // feet
    static constexpr int kMaxShapeChains = 4;
    static constexpr int kMaxObstacleChains = 5;
    static constexpr int kClockTextSize = 64;

    // ---- What a ring carries ---------------------------------------------------------------
    // One element of a chain: a shape the players collect or an obstacle that hurts them.
    class ChainObject {
      public:
        virtual ~ChainObject() = default;
        virtual const CModel* getModel() const = 0;
        // chainAngle + (±index × the kind's angle step), reduced into [0, 360), less 180.
        virtual float calculateShapeAngle(bool clockwise, int chainAngle, int index,
                                          const VelbinSkyRing& ring) const = 0;

        // A shape of 5 becomes a random shape (the engine generator modulo 5).
        void init(bool present, Velbin::EShape shape, bool clockwise, int chainAngle, int index,
                  const CVector& worldPosition, const CMatrix& orientation, VelbinSkyRing* ring);
        float getAngle() const { return mAngle; }
        const CVector& getWorldSpacePosition() const { return mWorldPosition; }

        bool mIsPresent = false;
        Velbin::EShape mShapeType = Velbin::eShapeStar;
        CMatrix mOrientation = kMatrixIdentity;
        VelbinSkyRing* mRing = nullptr;
        float mAngle = 0.0f; // degrees, in [-180, 180)
        CVector mWorldPosition = CVector(0.0f, 0.0f, 0.0f);

      protected:
        static float angleOnRing(bool clockwise, int chainAngle, int index, int step);
    };

    class Shape : public ChainObject {
      public:
        // The sky-diving set's model of the shape.
        const CModel* getModel() const override;
        float calculateShapeAngle(bool clockwise, int chainAngle, int index, const VelbinSkyRing& ring) const override;
    };

    class Obstacle : public ChainObject {
      public:
        // The ring's chain-obstacle model.
        const CModel* getModel() const override;
        float calculateShapeAngle(bool clockwise, int chainAngle, int index, const VelbinSkyRing& ring) const override;
    };

    // A chain of objects laid along the ring's core-path segment: object 0 at the ring, each next
    // one 1/count further back toward the previous ring and one angle step further round.
    template <class T> class Chain {
      public:
        // Spirals clockwise by one draw of the engine generator (the ring-list build sets it).
        Chain();
        virtual ~Chain() = default;
        virtual float calculateShapeAngle(int index, const VelbinSkyRing& ring) const;
        // Lays out `count` objects of the shape (5: a random shape each) on the ring; the chain
        // index and the game type are not used.
        void finalizeInit(int count, int chainIndex, Velbin::EShape shape, VelbinSkydivingGameType* gameType,
                          VelbinSkyRing* ring);
        // How far along the ring's segment object `index` stands from its start (the previous
        // ring): segment length × (1 - index / count).
        float calculateShapeDistanceAlongCorePathRelativeToCurrentRing(int index,
                                                                       const VelbinSplineSegment& segment) const;

        int32_t mStartAngle = 0; // degrees
        bool mSpiralsClockwise = true;
        Array<T> mObjects;
    };

    // A mine circling the ring, in the ring's frame.
    class SkyRingObstacle {
      public:
        void init(float spinRate, float angle, VelbinSkyRing* ring);
        const CModel* getModel() const;
        CVector getWorldSpacePosition() const; // the ring's position plus the offset, unrotated
        const CMatrix& getWorldSpaceOrientation() const { return mOrientation; }

        CVector mOffset = CVector(0.0f, 0.0f, 0.0f);
        float mSpinRate = 0.0f; // degrees per second
        float mAngle = 0.0f;    // degrees
        VelbinSkyRing* mRing = nullptr;
        CMatrix mOrientation = kMatrixIdentity;
    };

    // A Pibbet circling the ring until a fired shape knocks it off.
    class SkyRingPibbet : public FreeformMovementAspect {
      public:
        enum EState : int32_t {
            eOnRing = 0,
            eKnockedOff = 1,
            eInactive = 2,
        };

        SkyRingPibbet() { resetVars(); }
        // Ring none, inactive, angle 0, the free flight reset, no place on the ring.
        void resetVars() override;
        // On the ring at the angle.
        void init(float angle, VelbinSkyRing* ring);
        // State time 0 and the state. Knocked off, it takes the free flight from where it is with
        // a downward kick, "SkydivePibbetKilled" and an explosion.
        void setState(EState state);
        EState getState() const { return mState; }
        bool isAlive() const { return mState == eOnRing; }
        // On the ring its place there, otherwise the free flight's.
        const CVector& getPosition() const;
        // On the ring turned to face along the ring at its angle, otherwise the free flight's.
        CMatrix getOrientation() const;

        float mAngle;
        CVector mPositionOnRing;
        float mStateTime;
        VelbinSkyRing* mRing;
        EState mState;
    };

    // A booster at a ring position, in world space.
    class SkyBooster {
      public:
        void init(VelbinSkyRing* ring, float angle);
        // Spins: the heading grows by 90 × dt (radians).
        void update(float dt) { mOrientation.heading += 90.0f * dt; }
        void render(CDisplayList& list) const;

        CEulerAngles mOrientation = CEulerAngles(0.0f, 0.0f, 0.0f);
        CVector mWorldPosition = CVector(0.0f, 0.0f, 0.0f);
        CVector mOffset = CVector(0.0f, 0.0f, 0.0f);
        VelbinSkyRing* mRing = nullptr;
    };

    // The optional door across the ring, opened by one fired shape.
    class LockedShapeDoor {
      public:
        void resetVars();

        bool mExists = false;
        bool mIsLocked = true;
        CVector mShapePosition = CVector(0.0f, 0.0f, 0.0f);
        Velbin::EShape mShapeType = Velbin::eShapeStar; // 5 is made a random shape by the ring-list build
        CVector mAxis = CVector(0.0f, 0.0f, 1.0f);
        AnimatedVariable<float> mAngle = AnimatedVariable<float>(0.0f, 0.0f, 8.0f); // degrees
    };

    // ---- The ring ----------------------------------------------------------------------------
    VelbinSkyRing();
    ~VelbinSkyRing() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 2; }

    // Every member to its default; the chains' start angles and directions drawn afresh.
    void resetVars();
    // Asks the game type to rebuild the course, then caches the ring's models, sounds and
    // effects (a failure fails the set-up, after every cache has been tried) and builds the ring
    // obstacles and boosters from their clock strings.
    bool setup(String& error, CStrList& warnings) override;
    // Links the ring into the course: the core-path segment from start to end with the ring's
    // tension at both ends. False without a game type, the segment then kept.
    bool finalizeInit(VelbinSkydivingGameType* gameType, const CVector& start, const CVector& end,
                      const CVector& startDirection, const CVector& endDirection);
    const VelbinSplineSegment& getCorePathSegment() const { return mCorePathSegment; }
    // "mNumObstacleChains" within 0 to 5 (set-up clamps the property; a course built before the
    // ring's set-up reads it through this).
    int getNumObstacleChains() const;
    // The door swing, then the ring Pibbets and obstacles turned.
    void process(float dt) override;
    void prepareRender(bool prepare) override { mModel.prepareRender(prepare); }
    void addToDisplayList(CDisplayList& list) override;
    // Draws nothing: it leaves the renderer at the ring's own place and turn instead of the node's.
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    void aboutToRemoveActor(CActor* actor) override;
    // Deletes the ring; a game type that linked it rebuilds the course without it, unless the
    // level is unloading.
    void deleteThis() override;

    // The ring-radius offset at the angle (degrees, whole degrees only): the ring's forward turned
    // about its down axis.
    static CVector GetPositionOnRingRadiusRelativeToTheRing(const CMatrix& directionMatrix, float angle);

    VelbinSkydivingGameType* mGameType = nullptr;
    CModelInstance mModel;
    float mSplineTolerance;
    VelbinSplineSegment mCorePathSegment;
    Array<SkyRingPibbet> mSkyRingPibbets;
    Array<SkyRingObstacle> mSkyRingObstacles;
    Array<SkyBooster> mSkyBoosters;
    LockedShapeDoor mLockedShapeDoor;
    Chain<Shape> mShapeChains[kMaxShapeChains];
    Chain<Obstacle> mObstacleChains[kMaxObstacleChains];

    // ---- Properties, in the level file's order -----------------------------------------------
    char mStaticPibbetPositions[kClockTextSize];
    float mStaticPibbetRotationRate;
    char mRocketPibbetPositions[kClockTextSize];
    char mPibbetSkydiverPositions[kClockTextSize];
    bool mFlysInPibbetFormation;
    CDeformableModelInstance mPibbetFormationAnimatedTags;
    CDeformableModelInstance mPibbetFormationAnimatedModel;
    String mPibbetFormationFlyInSoundFileName;
    HSound mPibbetFormationFlyInSound;
    String mPibbetFormationPositionalSoundFileName;
    HSound mPibbetFormationPositionalSound;
    CDeformableModelInstance mPibbetFormationProjectile;
    String mPibbetFormationProjectileEffectFileName;
    String mPibbetFormationDamagingFlakEffectFileName;
    float mPibbetFormationProjectileFuseTime;
    float mPibbetFormationProjectileDetonationDistanceFromCorePath;
    float mPibbetFormationBombCameraShakeAmount;
    float mPibbetFormationFireDelay;
    String mPibbetFormationShootingSoundFileName;
    HSound mPibbetFormationShootingSound;
    String mPibbetFormationHurtSoundFileName;
    HSound mPibbetFormationHurtSound;
    int32_t mPibbetFormationHealth;
    String mPibbetFormationDestructionSoundFileName;
    HSound mPibbetFormationDestructionSound;
    String mPibbetFormationDeadEffectFileName;
    String mPibbetFormationDestructionEffectFileName;
    int32_t mPibbetFormationHealthDamagedThreshold;
    String mPibbetFormationDamagedEffectFileName;
    bool mPibbetFormationHasTargetingReticule;
    bool mFlyInBosses;
    bool mSkyRingObstacleExists;
    CModelInstance mSkyRingObstacleModel;
    bool mSkyRingObstaclesAreDestructable;
    float mSkyRingObstacleSpinRate;
    char mSkyRingObstaclePositions[kClockTextSize];
    bool mSkyRingObstaclesOrientsOutward;
    int32_t mLockedShapeDoorInitialNumLocks;
    char mSkyBoosterPositions[kClockTextSize];
    int32_t mShapeChainInitialNumShapes;
    int32_t mShapeChainInitiallySpiralsClockwise;
    int32_t mShapeChainInitialAngleOffset;
    int32_t mShapeChainInitialShapeType;
    int32_t mNumObstacleChains;
    int32_t mObstacleChainInitialNumObstacles;
    int32_t mObstacleChainInitiallySpiralsClockwise;
    int32_t mObstacleChainInitialAngleOffset;
    CModelInstance mObstacleChainModel;
    float mCameraDistanceFromVelbinOffset;
    bool mIsTeleporter;
    int32_t mSkyRingIndexToTeleportTo;
    bool mIsInvisible;

    ENTITY_CLASS_MEMBERS();
};
