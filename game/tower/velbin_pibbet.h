// VelbinPibbet: a creature of the tower game. Sent by a spawn point, it walks the spawn point's
// spline path out and back, pausing, animating, stealing shapes from the landed stacks and
// throwing them as the waypoint scripts say; put on a platform slot by the tower, it stands in a
// pile on the landed stack and blocks the stacks falling into that slot. Knocked off, it tumbles
// as a free rigid body and is retired three seconds later. Until then the body is locked in
// place and posed by code.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/core/notch_rotation.h"
#include "game/tower/velbin_blocker.h"
#include "game/tower/velbin_floating_shape.h"
#include "game/tower/velbin_phys_object.h"

#include <cstdint>

class CActor;
class VelbinPibbet;
class VelbinPibbetSpawn;
class VelbinPlatform;
class VelbinTower;

// A creature standing on a platform slot, as the airspaces see it.
class VelbinPibbetBlocker : public VelbinBlocker {
  public:
    void resetVars() override { mOwner = nullptr; }
    int getType() const override { return eBlockerPibbet; }
    // While its creature stands on a platform.
    bool isActive() const override;
    int getOwnerPlatform() const override;
    // The column over the creature's slot, as its platform is turned now.
    bool isInAirspace(RadialPos rp) const override;
    // 7.3 feet from the landed stack's top, one creature height up per creature below it.
    void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
    // A falling stack: a boosted one knocks the top creature off (event 42) and bounces, any other
    // loses its lowest shape on it (event 14).
    void handleStackCollision(int stack) override;

    VelbinPibbet* mOwner = nullptr;
};

class VelbinPibbet : public VelbinPhysObject {
  public:
    static constexpr float kHeight = 7.3f;     // feet: creatures of one slot stand on each other
    static constexpr float kLifespan = 3.0f;   // seconds once knocked off
    static constexpr float kForever = 1000.0f; // a pause that only a script ends
    static constexpr float kKnockImpulse = 0.05f;
    static constexpr float kThrowVelocityScale = 0.8f;

    enum EPibbetState : int32_t {
        ePibbetIdle = 0,
        ePibbetOnPlatform = 1,
        ePibbetAtSpawn = 2,
        ePibbetWalking = 3,
        ePibbetKnockedOff = 5,
    };
    enum EWalkState : int32_t { eWalkForward = 0, eWalkBackward = 1, eWalkPaused = 2 };

    VelbinPibbet();
    ~VelbinPibbet() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    virtual VelbinBlocker* getBlocker() { return &mBlocker; }

    void resetVars();
    // The physics object's set-up, flags 9, the tower "VelbinTower0", the two models cached and
    // the platform model's idle animation started.
    bool setup(String& error, CStrList& warnings) override;
    // Binds a creature made during play to its tower.
    void finalizeInit(VelbinTower* tower);
    // On top of the pile already standing on that slot.
    void setAsOnPlatform(int platform, PlatformSlot slot);
    // Off the tower with a puff: a free tumbling body from now on; carried shapes go back.
    void setAsKnockedOffPlatform();
    // The named animation of the walking model; a name the skeleton lacks changes nothing.
    void setPibbetAnimation(const char* name, float frame, float tween);
    // A positive time pauses the walk; anything else changes nothing.
    void stopPibbet(float pauseTime);
    // Steals the first shape the spawn point's platform gives, slot by slot; false for none.
    bool popOffAnyShape();
    float getMaxLifespan() override;

    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;

    // The script natives' work.
    void killPibbet() { mAge = kLifespan; }
    // Carries a shape of that kind lifted from the platform's slot. Only a slot of the ring that
    // holds a landed stack gives one: the script names the slot.
    bool carryShape(int shape, VelbinPlatform* platform, int slot);
    void stopNSetAnimationNPopOffShape(int waypoint, float pauseTime, const char* animation, float frame, float tween);
    bool popOffAnyShape(float pauseTime, const char* animation, float frame, float tween);
    bool popOffRandShapes(float pauseTime, const char* animation, float frame, float tween, int min, int max);
    // The carried shapes thrown toward the waypoint as loose rigid-body shapes; false when
    // nothing was carried.
    bool throwShape(CActor* waypoint);
    void stopPibbetForever();
    bool isAlive() const { return mState != ePibbetKnockedOff; }

    // Walking the spawn point's path (mSegment, mDistance) out and back.
    void walk(float dt);

    static void initClass_IMPL();

    VelbinTower* mTower;
    bool mReady;
    VelbinPibbetBlocker mBlocker;
    int32_t mState;
    int32_t mPlatform;
    PlatformSlot mSlot;
    int32_t mChainPos;     // creatures already on its slot when it arrived
    bool mHoverRumbled[4]; // per player: a pointer is over it and that remote has rumbled
    CVector mKnockImpulse;
    bool mVisible;
    VelbinFloatingShape mCarried;
    float mSpeed; // feet per second
    VelbinPibbetSpawn* mSpawn;
    int32_t mSegment;
    float mDistance; // feet along the segment
    CDeformableModelInstance mWalkModel;
    CDeformableModelInstance mPlatModel;
    int32_t mWalkState;
    int32_t mResumeWalkState;
    CVector mPausePos;
    CVector mPauseTangent;
    float mPauseTime; // seconds left; kForever: until a script says otherwise
    bool mWithoutAttack;
    int32_t mTrailEffect;

    ENTITY_CLASS_MEMBERS();

  private:
    void updateHoverRumble();
    void standOnPath(bool facingBack);
    // The tower uses the animated models: not in the race, and the level allows them.
    bool usesAnimatedModel() const;
    VelbinPlatform* spawnPlatform() const;
};

// The creatures' script natives (argument blocks as the script machine passes them).
void VelbinPibbet_kelvoSetPibbetAnimation_proxy(void* block);
void VelbinPibbet_kelvoStopPibbet_proxy(void* block);
void VelbinPibbet_kelvoKillPibbet_proxy(void* block);
void VelbinPibbet_kelvoPibbetCarryShape_proxy(void* block);
void VelbinPibbet_kelvoStopPibbetNSetAnimationNPopOffShape_proxy(void* block);
void VelbinPibbet_kelvoPopOffAnyShape_proxy(void* block);
void VelbinPibbet_kelvoThrowShape_proxy(void* block);
void VelbinPibbet_kelvoSetSpeed_proxy(void* block);
void VelbinPibbet_kelvoStopPibbetForever_proxy(void* block);
void VelbinPibbet_kelvoPopOffRandShapes_proxy(void* block);
void VelbinPibbet_kelvoIsPibbetAlive_proxy(void* block);
