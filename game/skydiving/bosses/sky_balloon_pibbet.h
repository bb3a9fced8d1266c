// PibbetHoldingBalloons: a Pibbet hanging from balloons that a sky boss launches from one of its
// launch tags. It flies out ahead of the players, on to a place on the ring, hovers there and
// throws one bomb at the first player when near enough; killed, it falls away and its slot is
// free again 5 s later. Its flight legs are kept relative to the shared fall, so it keeps pace.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "game/core/spline_segment.h"
#include "game/skydiving/bosses/sky_boss_parts.h"
#include "game/skydiving/sky_health.h"

class CDeformableModelInstance;
class VelbinSkydivingGameType;

class PibbetHoldingBalloons {
  public:
    enum EState : int32_t {
        eLaunching = 0,    // from the launch tag to 10 ft ahead of the players
        eFlyingToRing = 1, // on to a random place on the ring
        eHovering = 2,     // 16 ft back from that place, then staying there
        eFallingAway = 3,  // down and away; inactive 5 s later
        eInactive = 4,     // a free slot: not updated, not drawn, dead
    };
    static constexpr int kLaunchTags = 17; // "PibTop1" .. "PibTop17" on the boss's body

    PibbetHoldingBalloons();
    virtual ~PibbetHoldingBalloons();
    PibbetHoldingBalloons(const PibbetHoldingBalloons&) = delete;
    PibbetHoldingBalloons& operator=(const PibbetHoldingBalloons&) = delete;

    // Inactive, health 0 (a live one dies first), no path, no balloons, at the origin.
    void resetVars();
    // Reset, then launched with the health and model given; the caller adds the balloons.
    void init(VelbinSkydivingGameType& gameType, CDeformableModelInstance& model, int health);
    // The balloons, the flight along the current leg, and the leg's end.
    void update(float dt);
    // The leg of the new state, from where the last one ended.
    virtual void setState(EState state);
    EState getState() const { return mState; }
    // Killed while flying or hovering: falls away.
    void onDeath(LatchedValue<int>*);
    const CVector& getWorldSpacePosition() const { return mPosition; }
    const CMatrix& getWorldSpaceOrientation() const { return mOrientation; }
    bool isDead() const { return mState == eInactive; }

    VelbinSkydivingGameType* mGameType;
    float mTimeInState;
    EState mState;
    HealthAspect mHealth;
    CDeformableModelInstance* mModel;
    VelbinSplineSegment mPath; // relative to the shared fall's position
    float mPathDistance;       // feet along mPath
    float mPathSpeed;          // feet per second
    float mRingAngle;          // whole degrees
    CVector mPosition;
    CMatrix mOrientation;
    DetachablePartsAspect mBalloons;
    bool mCanThrowBomb;

  private:
    void throwBomb();
};
