// Underwater bubbles: one bubble system per level (a fixed pool of 2048 bubbles that rise, are
// pushed out of the bubble volumes and fade over the last tenth of their life, drawn as quads
// facing the eye); emitters that alternate idle and bubbling periods (or are switched by
// script) and may follow a parent; and ellipsoid volumes that bubbles cannot enter.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinTower;

// What bubbles cannot enter: an ellipsoid with its centre, turn and three semi-axes.
class UnderwaterBubbleBlockerBase {
  public:
    virtual CEulerAngles getBubbleBVOrient() = 0;
    virtual CVector getBubbleBVPos() = 0;
    virtual CVector getBubbleBVRadius() = 0;
    // The point itself when outside; from inside, the surface point on the way out from the
    // centre (the centre itself has no way out and stays).
    CVector getCollisionPoint(const CVector& p);
    // The system this blocker is registered with is going: the blocker must not reach it again.
    virtual void bubbleSystemGone() {}

  protected:
    ~UnderwaterBubbleBlockerBase() = default;
};

class CActorWithUnderwaterBubbleBlockerBase : public CActor, public UnderwaterBubbleBlockerBase {
  public:
    ~CActorWithUnderwaterBubbleBlockerBase() override;
};

class VelbinUnderwaterBubbles : public VelbinActor {
  public:
    static constexpr int kMaxBubbles = 2048;
    static constexpr int kMaxBlockers = 32;

    // Alive while mAge < mLifespan.
    struct Bubble {
        CVector mPos;
        CVector mVel;
        CVector mAcc;
        float mLifespan;
        float mAge;
        float mSize;
        bool isAlive() const { return mAge < mLifespan; }
    };

    VelbinUnderwaterBubbles();
    // Its volumes are told, so that none reaches back to it.
    ~VelbinUnderwaterBubbles() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    bool setup(String& error, CStrList& warnings) override;
    // The first frame finds the tower; then, with a tower, the live bubbles move and are pushed
    // out of every volume. Without a tower the system stays idle.
    void process(float dt) override;
    // One node, never culled, whose callback draws the live bubbles.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;

    // Takes the volume unless it is in already; a 33rd is refused with a log line.
    bool addBlocker(UnderwaterBubbleBlockerBase* blocker);
    // Takes the volume out, the later ones moving down in order; nothing when it is not in.
    void removeBlocker(UnderwaterBubbleBlockerBase* blocker);
    // Puts a new bubble in the first dead slot, or over the oldest when all are alive (the lower
    // index on a tie).
    void emit(const CVector& pos, const CVector& vel, const CVector& acc, float lifespan, float size);
    // Opaque white, fading to transparent over the last tenth of the life.
    static unsigned int bubbleColour(const Bubble& b);

    VelbinTower* mTower = nullptr;
    bool mInitialized = false;
    Bubble mBubbles[kMaxBubbles];
    UnderwaterBubbleBlockerBase* mBlockers[kMaxBlockers];
    int32_t mNumBlockers = 0;

    ENTITY_CLASS_MEMBERS();
};

class VelbinUnderwaterBubbleEmitter : public CActor {
  public:
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up; the bubble system "VelbinUnderwaterBubbles0" (its absence fails the
    // set-up); the parent with the offset and turn to keep.
    bool setup(String& error, CStrList& warnings) override;
    // The periods and emission, then the move after the parent.
    void process(float dt) override;

    // Only for an emitter switched by script: a bubbling or an idle period from now.
    void activate();
    void deactivate();
    void sim(float dt);

    VelbinUnderwaterBubbles* mBubbles = nullptr;
    float mIdleDur = 1.0f;
    float mBubbleDur = 2.0f;
    float mAvgBubbleRate = 10.0f;
    float mSpreadMult = 2.0f;
    float mAvgLifespan = 10.0f;
    float mAvgSize = 0.2f;
    float mFloatAcc = 5.0f;
    bool mActivateFromScript = false;
    CEntityHandle<CActor> hParent;
    float mTimer = 0.0f;
    int32_t mBubbling = 0;
    float mNextBubbleIn = 0.0f;
    CActorBase* mParent = nullptr;
    CVector mParentOffset = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles mParentOrient = CEulerAngles(0.0f, 0.0f, 0.0f);

    ENTITY_CLASS_MEMBERS();

  private:
    void followParent();
};

class VelbinUnderwaterBubbleBV : public CActorWithUnderwaterBubbleBlockerBase {
  public:
    // A volume removed while its system lives leaves the system's list.
    ~VelbinUnderwaterBubbleBV() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up; radii above 0 (else the set-up fails); the box; registered with the
    // bubble system of its tower ("MP" names the race's second one).
    bool setup(String& error, CStrList& warnings) override;
    void process(float) override {}
    void addToDisplayList(CDisplayList&) override {}
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}

    CEulerAngles getBubbleBVOrient() override { return orient; }
    CVector getBubbleBVPos() override { return pos; }
    CVector getBubbleBVRadius() override { return mRadius; }
    void bubbleSystemGone() override;

    VelbinUnderwaterBubbles* mBubbles = nullptr;
    bool mRegistered = false;
    CVector mRadius = CVector(10.0f, 10.0f, 10.0f);

    ENTITY_CLASS_MEMBERS();
};

// The VelbinUnderwaterBubbleEmitter natives (argument blocks as the script machine passes them).
void VelbinUnderwaterBubbleEmitter_activate_proxy(void* block);
void VelbinUnderwaterBubbleEmitter_deactivate_proxy(void* block);
