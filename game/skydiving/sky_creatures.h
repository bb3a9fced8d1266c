// The creatures of a sky-diving course that the game type owns: the Pibbet formations that fly in
// at their rings, the jet-pack Pibbets (rocketeers) that climb the core path toward the players,
// the Pibbets that fall past them, and the bombs the formations drop. Rocketeers and falling
// Pibbets each keep a fall of their own along the core path and circle the ring around it; shot
// down, they tumble in free flight. The formations have a file of their own
// (pibbet_formation.h).
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/media/sound/sound_classes.h"
#include "game/skydiving/pibbet_formation.h"
#include "game/skydiving/sky_movement.h"

#include <cstdint>

class CDeformableModelInstance;
class VelbinSkydivingGameType;
class VelbinSkyRing;

// A jet-pack Pibbet, owned by pointer: it starts 100 ft below the players and climbs the core
// path toward them, circling at 50 degrees a second, until shot down.
class PibbetRocketeer : public IUseMovementAspect {
  public:
    enum EState : int32_t {
        eFlying = 0,
        eShotDown = 1,
        eDead = 2,
    };

    PibbetRocketeer();
    // Its jet stops at once; its steam is left to die out over 3 seconds.
    ~PibbetRocketeer() override;
    PibbetRocketeer(const PibbetRocketeer&) = delete;
    PibbetRocketeer& operator=(const PibbetRocketeer&) = delete;

    // Flying, climbing at 0.5 ft/s, placed 100 ft (and the camera distance and the current
    // segment) below the shared fall, its jet and steam started there.
    void init(const VelbinSkydivingGameType* gameType);
    // Shot down: a kick up from where it is, "SkydivePibbetKilled" and an explosion.
    void setState(VelbinSkydivingGameType* gameType, EState state);
    // Flying it climbs and circles; shot down it tumbles and is dead 5 s later; its jet and
    // steam follow it.
    void update(const VelbinSkydivingGameType* gameType, float dt);
    EState getState() const { return mState; }
    const IMovementAspect& getCurrentMovementAspect() const override;
    using IUseMovementAspect::getCurrentMovementAspect;
    bool isFlying() const { return &getCurrentMovementAspect() == &mFlyingAspect; }
    MovementAroundRingAspect& getFlyingAspect() { return mFlyingAspect; }

    float mSecondsInState;
    EState mState;
    MovementAroundRingAspect mFlyingAspect; // around its own path
    FreeformMovementAspect mFreeFlight;
    MovementAlongCorePathAspect mPath;
    HSoundInstance mJetSound;
    int mSteamEffect; // effect handle; 2147483647 for none
};

// A Pibbet falling past the players, owned by pointer: it starts 3 ft above the camera and falls
// 1.2 times as fast as they do, circling at 40 degrees a second.
class PibbetSkydiver : public IUseMovementAspect {
  public:
    enum EState : int32_t {
        eFalling = 0,
        eShotDown = 1,
        eDead = 2,
    };

    PibbetSkydiver();
    void init(VelbinSkydivingGameType* gameType, float angle);
    // Shot down: a kick down from where it is and "SkydivePibbetKilled".
    void setState(VelbinSkydivingGameType* gameType, EState state);
    // Falling: "SkydivePibbetFallsPast" as it passes the camera, and the camera pushed back while
    // it is above the players. Shot down: it tumbles and is dead 7 s later.
    void update(VelbinSkydivingGameType* gameType, float dt);
    EState getState() const { return mState; }
    const IMovementAspect& getCurrentMovementAspect() const override;
    using IUseMovementAspect::getCurrentMovementAspect;
    bool isSkydiving() const { return &getCurrentMovementAspect() == &mSkydivingAspect; }
    MovementAroundRingAspect& getSkydivingAspect() { return mSkydivingAspect; }

    MovementAlongCorePathAspect mPath;
    MovementAroundRingAspect mSkydivingAspect; // around its own path
    FreeformMovementAspect mFreeFlight;
    float mSecondsInState;
    EState mState;
};

// A bomb a formation dropped, held by value: it flies, and goes off when its fuse runs out or
// when it comes near enough to the players.
class Bomb {
  public:
    static constexpr int kNoEffect = 2147483647;

    Bomb() = default;
    // Effects still running go with the bomb.
    ~Bomb();
    Bomb(const Bomb&) = delete;
    Bomb& operator=(const Bomb&) = delete;

    // Armed, flight reset, no effects, no flak, detonating 0.7 s from now, no shake, no model.
    void init(VelbinSkydivingGameType& gameType);
    // Flies; its effects follow it; armed, it goes off at its fuse time or within its detonation
    // distance of the shared fall, when it has a flak effect to start (and none running).
    void update(float dt);
    int getState() const { return mState; }
    // Its own model when that is loaded, else the game type's bomb model.
    CDeformableModelInstance* getModel();
    void setModel(CDeformableModelInstance* model) { mModel = model; }

    VelbinSkydivingGameType* mGameType = nullptr;
    float mSeconds = 0.0f; // since dropped, then since it went off
    int32_t mState = 0;    // 0 armed, 1 gone off
    FreeformMovementAspect mFlight;
    int mTrailEffect = kNoEffect;
    DynamicString mFlakEffectName;
    int mFlakEffect = kNoEffect;
    float mDetonationDistance = -1.0f; // from the shared fall; negative: the fuse only
    float mFuseTime = 0.7f;
    float mCameraShake = 0.0f; // given to the first player's camera when it goes off
    CDeformableModelInstance* mModel = nullptr;
};
