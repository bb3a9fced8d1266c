// The blockers every platform carries: its own moving lid (VelbinPlatformBlocker: a flipping
// platform's flip, a clamshell's closing shells), a drill cap per slot (VelbinDrillableBlocker)
// that a stack must drill through on a drillable platform, and the mine an opponent's attack
// places below the platform (VelbinAirMineBlocker). The tower hands the active ones to the
// platform's columns each frame; a falling stack that overlaps one is reported to it.
#pragma once

#include "game/tower/velbin_blocker.h"

#include <cstdint>

class VelbinPlatform;

class VelbinPlatformBlocker : public VelbinBlocker {
  public:
    void resetVars() override { mOwner = nullptr; }
    // Flipper for a flipping owner, clamshell for a clamshell owner, else platform.
    int getType() const override;
    // A flipper while it flips, a clamshell in its closed period; never for other kinds.
    bool isActive() const override;
    int getOwnerPlatform() const override;
    // The lid covers every column.
    bool isInAirspace(RadialPos) const override { return true; }
    // A flipper: from the top of the stack landed under the column (0 without one) up to
    // |6.65 sin(flip angle)| while it flips. A clamshell: up to the shells' reach, at least a
    // quarter foot, while they are not open; -100 to -100 (nowhere) while they are.
    void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
    // A stack that is not landed loses its lowest shape (event 14: 2 flipper, 5 clamshell).
    void handleStackCollision(int stack) override;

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
    // While its owner is a drillable platform.
    bool isActive() const override;
    int getOwnerPlatform() const override;
    // The column over its slot, as the owner is turned now.
    bool isInAirspace(RadialPos rp) const override;
    // From 0 up to the drill-hole model's height, shrinking by quarters with the drill state.
    void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
    // Until drilled through, the stack loses its lowest shape (event 14, 6 for a drill cap).
    void handleStackCollision(int stack) override;
    // One drilling hit from a stack while its player spins fast enough: the tower's drill effect
    // shows at the slot in the slot's colour, the stack bounces, and two hits drill through.
    virtual void drilledUpdate(int stack);
    // The top of the cap over its base, 0 once drilled through.
    float getTop() const;

    int32_t mDrillState = eIntact;
    int32_t mSlot = 0;
    VelbinPlatform* mOwner = nullptr;
};

class VelbinAirMineBlocker : public VelbinBlocker {
  public:
    void resetVars() override {
        mOwner = nullptr;
        mMineTime = 0.0f;
    }
    int getType() const override { return eBlockerAirMine; }
    // While the tower's air-mine attack targets its owner.
    bool isActive() const override;
    int getOwnerPlatform() const override;
    // The columns within 44.6 degrees of the mine's angle, while active.
    bool isInAirspace(RadialPos rp) const override;
    // 1.8 feet either side of the mine's height, in its columns.
    void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
    // The hit ends the attack and costs the stack its lowest shape (event 14, 7).
    void handleStackCollision(int stack) override;

    VelbinPlatform* mOwner = nullptr;
    float mMineTime = 0.0f; // seconds the mine has been active on the owner
};
