// The pieces players shoot off a sky boss: a DetachablePart sits on a named tag of a host model
// with hit points of its own; shot to nothing it breaks away in free flight, explodes for a while
// and leaves smoke on the stump. A DetachablePartsAspect holds the parts of one host (the boss, or
// a balloon Pibbet's balloons) and decides which part a fired shape hits.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"
#include "game/actors/tag_pose.h"
#include "game/screens/targeting_reticle.h"
#include "game/skydiving/sky_health.h"
#include "game/skydiving/sky_movement.h"
#include "game/skydiving/skydiving_game_type.h"

class CDeformableModelInstance;
class String;

// A boss model's animation started at frame 0, no tween, channel 0; and its frame's advance and
// pose. Both do nothing for a model that is not loaded (it has no skeleton to drive).
void StartBossModelAnimation(CDeformableModelInstance& model, int animation);
void AdvanceBossModel(CDeformableModelInstance& model, float dt);

class DetachablePartsAspect;

class DetachablePart : public IUseMovementAspect {
  public:
    static constexpr int kNoEffect = 2147483647;

    DetachablePart();
    // Its two damage smokes and its stump smoke end with it: the stump smoke follows the boss's
    // placement, which must not be read once the part is gone.
    ~DetachablePart() override;
    DetachablePart(const DetachablePart&) = delete;
    DetachablePart& operator=(const DetachablePart&) = delete;

    // Binds the part (the strings and pointers must outlive it), health and starting health,
    // the reticle restarted and the model's animation 1 started. Always true.
    bool init(DetachablePartsAspect& owner, CDeformableModelInstance& model, const CVector& hostPosition,
              const CMatrix& hostOrientation, const char* tagName, CDeformableModelInstance& hostModel, int health,
              String* error, const char* damagedEffect, const char* badlyDamagedEffect, const char* explosionEffect,
              const char* hitEffect);
    // Alive it follows its tag; dead it flies free, explodes once per 0.3 s until 5 s after
    // death, when its damage smokes end. The damage smokes follow the part.
    void update(float dt);
    // The damage smokes by the thresholds 0.8 and 0.4 of the starting health.
    void onDamaged(HealthAspect& before);
    // Breaks away: spun off or tumbling (boss parts, half the time each) or dropping (balloons),
    // with the stump smoke on the host's tag while there is a boss.
    void onDeath(LatchedValue<int>*);
    // The callbacks bound to this object where it now lives.
    void bindCallbacks();

    const IMovementAspect& getCurrentMovementAspect() const override { return mMovement; }
    using IUseMovementAspect::getCurrentMovementAspect;
    const CVector& getPosition() const { return mMovement.mPosition; }
    const CMatrix& getOrientation() const { return mMovement.mOrientation; }
    bool isAlive() const { return mHealth.mValue > 0; }

    DetachablePartsAspect* mOwner;
    HealthAspect mHealth;
    const CVector* mHostPosition;
    const CMatrix* mHostOrientation;
    float mTimeSinceDeath;
    FreeformMovementAspect mMovement;
    CDeformableModelInstance* mModel;
    VelbinTargetingReticle mReticle;
    const char* mTagName;
    CDeformableModelInstance* mHostModel;
    const char* mDamagedEffectName;
    int mDamagedEffect;
    const char* mBadlyDamagedEffectName;
    int mBadlyDamagedEffect;
    const char* mExplosionEffectName; // null for parts that do not explode (balloons)
    const char* mHitEffectName;       // also enables the hit score
    int mTrailEffect;
};

class DetachablePartsAspect {
  public:
    static constexpr int kReservedParts = 12;

    DetachablePartsAspect();
    // Empties the parts and binds the game type.
    void init(VelbinSkydivingGameType& gameType);
    // The parts emptied and the game type unbound.
    void reset();
    // A default part appended (the caller inits it).
    DetachablePart& addPart();
    // The first living part the shape touches (any living part with skipTheHitTest) takes one
    // point; with a hit effect the shooter scores 50 and the effect and hit sound play at the
    // shape. True when a part took it.
    bool didTheBulletDamageAPart(const VelbinSkydivingGameType::BulletShape& shape, bool skipTheHitTest);
    int getNumParts() const { return mParts.mCount; }
    DetachablePart& getPart(int i) { return mParts[i]; }
    const DetachablePart& getPart(int i) const { return const_cast<Array<DetachablePart>&>(mParts)[i]; }
    int getNumLivingParts() const;

    VelbinSkydivingGameType* mGameType;
    Array<DetachablePart> mParts;
};
