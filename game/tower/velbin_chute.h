// The chute: the top of the tower, where new stacks of shapes come in. The tower owns one and
// drives it: it reloads a burst, drops a stack when the timer has run down and the tower allows
// it, and keeps the shape kinds still in play (a level is won when none is left). A level sets
// its three settings through the tower's property rows ("mChute.<member>").
#pragma once

#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/notch_rotation.h"

#include <cstdint>

class CActor;
class VelbinTower;

class VelbinChute {
  public:
    static constexpr int kShapeKinds = 5;

    // Binds the tower and its chute platform; false for no platform (-1) or no tower. The tower
    // calls it for every chute platform, top first, so the last one wins.
    bool finalizeInit(CActor* tower, int chutePlatformIdx);
    // A chute platform is bound: the tower's level check asks this.
    bool isValidToRun(bool verbose) const;

    // The spawn timer runs down (the tower calls this only on unpaused frames).
    void update(float dt) { mSpawnTimer -= dt; }
    // Stacks are left in the burst or the chute platform still owns shapes.
    bool isActive() const;
    // Stacks are left in the burst, the timer has run down and some kind is still in play.
    bool canSpawnShapeNow() const;
    // A new burst; its first stack may drop at once.
    void reload();
    // Drops one stack on the chute platform: the ring position drawn first, then the kind (an
    // aimed kind goes to its position), the timer restarted and event 2 raised.
    void spawnStack();
    // The kind is complete: its sound plays and it leaves play for good.
    void doneWithShape(Velbin::EShape shape, Velbin::EShapeSet set);
    // Kinds 0 .. N-1 still in play (with four slots the heart never counts).
    int getNumShapeTypesLeft() const;
    // The next stack's kind; in balance mode the kinds landed most (or far more than the least)
    // are avoided for the first 35 draws.
    Velbin::EShape getRandChuteShape() const;
    // The next stack of that kind drops at rp; the bias stays until such a stack is drawn.
    void biasNextShapeToRP(Velbin::EShape shape, RadialPos rp);

    CActor* mTower = nullptr;
    int32_t mChutePlatformIdx = -1;
    bool mInitialised = false;
    float mStackSpawnInterval = 10.0f; // seconds between stacks
    int32_t mStacksPerBurst = 1;       // 0 drops nothing (an inert tower)
    int32_t mInitalStackSize = 1;      // shapes in each new stack
    int32_t mStacksLeftInBurst = 0;
    float mSpawnTimer = 0.0f; // a stack may drop at or below 0
    bool mShapeInPlay[kShapeKinds] = {true, true, true, true, true};
    Velbin::EShape mBiasShape = Velbin::eShapeNone;
    int32_t mBiasRP = 5;

  private:
    VelbinTower* tower() const;
    int numKinds() const;
};
