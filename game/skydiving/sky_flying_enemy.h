// Two small level actors of the sky-diving mode. VelbinSkyFlyingEnemy waits until the players
// have reached a ring and a time has passed, then rides a camera path placed in the level to its
// end; it draws a placeholder model and does not attack. VelbinSpline is an empty actor through
// which a level carries a named path object.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinSkydivingGameType;

class VelbinSkyFlyingEnemy : public VelbinActor {
  public:
    enum EPathState : int32_t {
        eWaiting = 0,
        eFollowing = 1,
        eAtEnd = 2,
    };

    VelbinSkyFlyingEnemy();
    ~VelbinSkyFlyingEnemy() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 3; }

    // The actor's set-up, its model cached (a failure fails it), and the game type asked to
    // relink its enemies.
    bool setup(String& error, CStrList& warnings) override;
    // Keeps the game type; true only with a game type and a path that names an actor.
    bool finalizeInit(VelbinSkydivingGameType* gameType);
    // Waiting: once the players' fall has reached ring mNearestSkyRingIndex, mWaitTime seconds are
    // counted from that frame on, and then the enemy joins its path. Following: at the path's
    // last key, or let go by a path that does not loop, it is at the end.
    void process(float dt) override;
    void prepareRender(bool prepare) override { mModel.prepareRender(prepare); }
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent&) override { return true; }
    void aboutToRemoveActor(CActor*) override {}

    VelbinSkydivingGameType* mGameType = nullptr;
    CModelInstance mModel;
    int32_t mPathState = eWaiting;
    CEntityHandle<CActor> mPath;
    float mWaitTime = 0.0f;
    int32_t mNearestSkyRingIndex = 0;
    // Seconds counted since the players reached the ring; below 0 while they have not.
    float mTimeWaited = -1.0f;

    ENTITY_CLASS_MEMBERS();
};

class VelbinSpline : public CActor {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void process(float) override {}
    void prepareRender(bool) override {}
    void addToDisplayList(CDisplayList&) override {}
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}

    ENTITY_CLASS_MEMBERS();
};
