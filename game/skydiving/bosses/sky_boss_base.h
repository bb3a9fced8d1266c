// VelbinSkyBossBase: what every sky boss shares. It waits until the players reach the ring that
// calls it, flies in to a station point ahead of them, fights while everyone falls (presenting
// its parts on the players' ring in turn, or following an authored tags path) and fires on its
// timer, and once every part is shot off crashes in free flight, exploding. The subclass names
// the body model, adds the parts and fires the projectile. The boss keeps its own state only:
// the game type tests the players' shots against its parts and balloon Pibbets.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "game/actors/animated_tags.h"
#include "game/core/velbin_actor.h"
#include "game/skydiving/bosses/sky_balloon_pibbet.h"
#include "game/skydiving/bosses/sky_boss_parts.h"
#include "game/skydiving/sky_movement.h"
#include "game/ui/interval_timer.h"

#include <initializer_list>
#include <new>

class CVector;
class VelbinSkydivingGameType;
class VelbinTargetingReticle;

class VelbinSkyBossBase : public VelbinActor {
  public:
    using DetachablePartsAspect = ::DetachablePartsAspect;
    using DetachablePart = ::DetachablePart;
    using PibbetHoldingBalloons = ::PibbetHoldingBalloons;

    enum EState : int32_t {
        eWaiting = 0,  // not moved, not drawn, parts not updated
        eFlyingIn = 1, // to the station point
        eFighting = 2, // keeping station, presenting parts, firing
        eDefeated = 3, // crashing in free flight with explosions
    };
    static constexpr int kZeppelinType = 0;
    static constexpr int kAirplaneType = 1;
    static constexpr int kPrinceType = 2; // its parts and balloons show no reticles
    static constexpr int kBaseType = 3;
    static constexpr int kBalloonPibbets = 12;
    static constexpr float kExplosionPeriod = 0.3f; // seconds between the defeated boss's explosions

    VelbinSkyBossBase();
    ~VelbinSkyBossBase() override;
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The game type found (and told of this boss), the tags model cached when named, the bomb
    // model, the parts bound. Always true.
    bool setup(String& error, CStrList& warnings) override;
    // See the class comment; nothing but the bomb model and the state time while waiting.
    void process(float dt) override;
    // The parts, the flying balloon Pibbets with their balloons and the HUD picture; nothing
    // while waiting.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    // The game type leaving: the boss, its parts and its balloon Pibbets let go of it, so that
    // nothing reads it once it is gone.
    void aboutToRemoveActor(CActor* actor) override;

    // Every member at its start value.
    virtual void resetVars();
    // 0 zeppelin, 1 airplane, 2 prince; 3 for the base.
    virtual int getType() { return kBaseType; }
    // With a tags model, flying in is fighting at once (the subclass's reaction runs first).
    virtual void setState(EState state);
    // The subclass's projectile, on each trigger of the fire timer while it may fire.
    virtual void fireProjectile() {}

    EState getState() const { return mState; }
    bool hasAnimatedTags() const { return mAnimatedTagsModel.isModelLoaded(); }
    // The station point shared by every boss of the run.
    static CVector& StationPoint();
    // Asks the game type to draw a target's reticle at its position.
    static bool DrawPartReticle(VelbinSkydivingGameType& gameType, float dt, const CVector& position,
                                VelbinTargetingReticle& reticle);

    VelbinSkydivingGameType* mGameType;
    float mTimeInState; // seconds since the last setState
    EState mState;
    float mDistanceInFront; // feet ahead of the players
    CVector mRingPlacementOffset;
    int32_t mCurrentPartIndex; // the part the ring placement presents
    FreeformMovementAspect mDefeatedMovement;
    AnimatedTagsForMovementAndBehavior mAnimatedTags; // bound to mAnimatedTagsModel
    CDeformableModelInstance mAnimatedTagsModel;      // no name: the ring placement
    CDeformableModelInstance mBodyModel;
    DetachablePartsAspect mDetachableParts;
    PibbetHoldingBalloons mPibbetsHoldingBalloons[kBalloonPibbets];
    CDeformableModelInstance mBombModel;
    IntervalTimer mFireTimer;

    ENTITY_CLASS_MEMBERS();

  protected:
    // The model named after the loaded environment's animated model (no name without one).
    static void NameAfterEnvironmentModel(CDeformableModelInstance& model, int environmentModel);
    // Cached with its messages; false when it cannot be.
    static bool CacheModel(CDeformableModelInstance& model, String& error, CStrList& warnings);
    // The animation of that name started at frame 0 on channel 0: false when the model has no
    // skeleton or no such animation (the lookup's message, if any, added to `error`).
    static bool StartNamedAnimation(CDeformableModelInstance& model, const char* name, float tween, String& error);
    // A bomb dropped from the boss toward the first player with the fuse and the proximity
    // radius given.
    void dropBomb(CDeformableModelInstance& model, float fuseTime, float proximity);
    // The model drawn at the boss's body place, unless the boss still waits to fly in.
    void addModelAtBody(CDisplayList& list, CDeformableModelInstance& model);
    // The crash flight the airplane and the prince share, when the first player still skydives.
    void prepareTumblingCrash();

    // What the two aircraft, the airplane and the prince, share.
    // The smoke their shot parts trail, and its fire.
    static constexpr const char* kAircraftSmoke = "SkyPlaneSmoke.qfx";
    static constexpr const char* kAircraftSmokeAndFire = "SkyPlaneSmokeAndFire.qfx";
    struct SAircraftModel {
        CDeformableModelInstance* model;
        int environmentModel;
    };
    // A boss of the class made with its variables reset; null without memory.
    template <class T> static CEntity* CreateBoss();
    // Flags 9, not for resting on; each model named after the environment's and cached, with
    // animation 1 started on each where `animateEach`. False when a model is missing.
    bool cacheAircraftModels(std::initializer_list<SAircraftModel> models, bool animateEach, String& error,
                             CStrList& warnings);
    // The smoke effects cached; false when one is missing.
    static bool CacheAircraftSmoke(String& error, CStrList& warnings);
    static void UncacheAircraftSmoke();
    // A part the players shoot off, at the tag of the body model, trailing the smoke and then `fire`.
    void addAircraftPart(CDeformableModelInstance& model, const char* tag, int health, const char* fire, String& error);
    // The set-up's end: the body's box, the fire period and the log line; `ok` passed on.
    bool finishAircraftSetup(float firePeriod, bool ok);
    // The first player's skydiver on its ring place, or null.
    const VelbinSkydiver* skydivingFirstPlayer() const;

  private:
    void updateStationPoint();
    void flyIn(float dt);
    // False when the fight ended this frame.
    bool fightByTags(float dt);
    void fightByRingPlacement(float dt);
    void fireOnTimer(float dt);
    void crash(float dt);
    void updateParts(float dt);
    void queueHudPicture();
};

template <class T> CEntity* VelbinSkyBossBase::CreateBoss() {
    T* boss = new (std::nothrow) T;
    if (boss) {
        boss->resetVars();
    }
    return boss;
}
