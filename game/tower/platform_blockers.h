// The blockers every platform carries: its own moving lid (VelbinPlatformBlocker), a drill cap per
// slot (VelbinDrillableBlocker). Least forms: their kinds and the fields the airspaces read; they
// never block yet (not active, in no column, no span), and a hit does nothing.
#pragma once

#include "game/tower/velbin_blocker.h"

#include <cstdint>

class VelbinPlatform;

class VelbinPlatformBlocker : public VelbinBlocker {
  public:
    void resetVars() override { mOwner = nullptr; }
    // Flipper for a flipping owner, clamshell for a clamshell owner, else platform.
    int getType() const override;
    bool isActive() const override { return false; }
    int getOwnerPlatform() const override;
    bool isInAirspace(RadialPos) const override { return false; }
    void getSpanForAirspace(RadialPos, float&, float&) const override {}
    void handleStackCollision(int) override {}

    VelbinPlatform* mOwner = nullptr;
};

class VelbinDrillableBlocker : public VelbinBlocker {
  public:
    enum EDrillState : int32_t { eIntact = 0, eHalfDrilled = 2, eDrilledThrough = 4 };

    void resetVars() override {
        mOwner = nullptr;
        mDrillState = eIntact;
    }
    int getType() const override { return eBlockerDrillable; }
    bool isActive() const override { return false; }
    int getOwnerPlatform() const override;
    bool isInAirspace(RadialPos) const override { return false; }
    void getSpanForAirspace(RadialPos, float&, float&) const override {}
    void handleStackCollision(int) override {}
    // One drilling hit from a stack while its player spins fast enough.
    virtual void drilledUpdate(int) {}

    int32_t mDrillState = eIntact;
    int32_t mSlot = 0;
    VelbinPlatform* mOwner = nullptr;
};
