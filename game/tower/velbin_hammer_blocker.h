// VelbinHammerBlocker: an invisible capsule placed in a tower level that keeps the players'
// thrown hammers out of a region, or inside one: every frame each hammer of its tower that meets
// the capsule's surface is put back on it and bounced off or broken.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/velbin_actor.h"

class VelbinTower;

class VelbinHammerBlocker : public VelbinActor {
  public:
    VelbinHammerBlocker();
    ~VelbinHammerBlocker() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 0; }

    // The actor's set-up, flags 9, the capsule's box, and the tower of its side.
    bool setup(String& error, CStrList& warnings) override;
    // Every hammer of the tower against the capsule, while enabled.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    // Sets the drawing colour to the constant colour and draws nothing.
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;

    // A sphere against the capsule (its axis the actor's local y, ends at +-mMedialAxisRadius):
    // true when it touches from outside (or, in inside mode, reaches the wall from within); then
    // newPos is the sphere's centre put on the limit and normal points from the axis to it.
    bool checkForCollision(const CVector& position, float radius, CVector& newPos, CVector& normal) const;

    static void initProperties();

    VelbinTower* mTower;
    float mMedialAxisRadius;
    float mRadius;
    // Keep hammers inside. The level editor's label still calls it non-functional; it works.
    bool mHitInside;
    bool mBounceHammers;
    bool mEnabled;
    bool mShowGizmo;

    ENTITY_CLASS_MEMBERS();
};
