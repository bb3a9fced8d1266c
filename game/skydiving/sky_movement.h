// How things move in the sky-diving mode: by movement aspects. One shared fall along the core
// path carries every player (and the creatures that fly relative to them, each with a fall of
// its own); each player has a place around the ring at that fall; anything knocked away tumbles
// in free flight, kicked off by BounceAway.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class VelbinSkydivingGameType;

class IMovementAspect {
  public:
    virtual ~IMovementAspect() = default;
    virtual const CVector& getWorldSpacePosition() const = 0;
    virtual const CMatrix& getWorldSpaceOrientation() const = 0;
};

// An object that moves by aspects: the aspect that moves it now.
class IUseMovementAspect {
  public:
    virtual ~IUseMovementAspect() = default;
    virtual IMovementAspect& getCurrentMovementAspect() {
        return const_cast<IMovementAspect&>(static_cast<const IUseMovementAspect*>(this)->getCurrentMovementAspect());
    }
    virtual const IMovementAspect& getCurrentMovementAspect() const = 0;
};

// The point reached along the chain of the rings' core-path segments.
class MovementAlongCorePathAspect : public IMovementAspect {
  public:
    MovementAlongCorePathAspect() { resetVars(); }
    const CVector& getWorldSpacePosition() const override { return mPosition; }
    const CMatrix& getWorldSpaceOrientation() const override { return mOrientation; }
    // Position zero, distance 0, speed 0, orientation identity, ring 0.
    virtual void resetVars();
    // Takes the point at the current distance (so position and orientation describe where the
    // step started), then moves by speed × dt. True when the distance crossed the end of the
    // segment (or, moving back, its start): past the end the segment's length is taken off and
    // the next ring becomes current (the last ring stays current); before the start of ring 0
    // the distance becomes 0, of a later ring it gains the previous segment's length.
    virtual bool update(const VelbinSkydivingGameType* gameType, float dt);
    // At the start of the ring's segment, or 0.01 before its end when not moving forward.
    void jumpToSkyRing(const VelbinSkydivingGameType* gameType, int ringIndex);
    // The lengths of the segments before the current ring plus the distance into it.
    float calculateDistanceAlongCorePath(const VelbinSkydivingGameType* gameType) const;
    int getCurrentSkyRingIndex() const { return mCurrentSkyRingIndex; }

    CVector mPosition;
    float mDistance; // along the current ring's segment, feet
    float mSpeed;    // feet per second; above 0 toward the last ring
    CMatrix mOrientation;
    int32_t mCurrentSkyRingIndex;
};

// A place around the ring at a point of the core path.
class MovementAroundRingAspect : public IMovementAspect {
  public:
    explicit MovementAroundRingAspect(const MovementAlongCorePathAspect* corePath = nullptr);
    const CVector& getWorldSpacePosition() const override { return mPosition; }
    // The core path's.
    const CMatrix& getWorldSpaceOrientation() const override;
    // Angle 0, position zero; the core path stays.
    virtual void resetVars();
    // Turns by angularRate × dt and stands at the ring radius from the core path's point, at
    // the angle in whole degrees about the path's forward axis. The radius argument is not used:
    // everything circles at the ring's own radius.
    virtual void update(float dt, float radius, float angularRate);
    CVector calculateOffsetFromCorePath() const;

    float mAngle; // degrees, kept in [-180, 180)
    CVector mPosition;
    const MovementAlongCorePathAspect* mCorePath;
};

// Ballistic flight with a tumble, each limited by its terminal rate.
class FreeformMovementAspect : public IMovementAspect {
  public:
    static float TerminalVelocity;           // feet per second; 32.0
    static float TerminalRotationalVelocity; // per second, each angle rate; 180.0

    FreeformMovementAspect() { resetVars(); }
    const CVector& getWorldSpacePosition() const override { return mPosition; }
    const CMatrix& getWorldSpaceOrientation() const override { return mOrientation; }
    // Everything zero, orientation identity.
    virtual void resetVars();
    // Rates by their accelerations (then limited), velocity by its acceleration, angles by their
    // rates, the speed limited, the position moved and the orientation made from the angles.
    virtual void update(float dt);

    CVector mPosition;
    CVector mVelocity;
    CVector mAcceleration;
    CEulerAngles mAngles;
    CEulerAngles mAngularVelocity;     // pitch, heading, bank rates
    CEulerAngles mAngularAcceleration; // pitch, heading, bank
    CMatrix mOrientation;
};

// A random tumbling kick: up and to a side (down with `invert`), falling under gravity, spinning
// up to about 5.7 radians a second on each angle.
void BounceAway(FreeformMovementAspect& aspect, bool invert);
