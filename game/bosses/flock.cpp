// The boid simulation (see flock.h): data, frame order, steering, rigid bodies, orientation,
// wrapping, spawning, killing and queries.
#include "game/bosses/flock.h"

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "game/bosses/velbin_flock_actor.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Moves a fixed array of boids inside a box centred on the flock's own origin, either by steering
// rules or as rigid bodies. An owner sets the tuning values, calls finalizeInit to size and spawn
// the boids, then calls update once a frame to move, orient, limit and collide them. Slots are
// reused and not removed: mAlive marks those in use, and a boid's index is its identity. Boid
// positions and velocities are in flock space, with localToWS and wsToLocal converting points. The
// steering pass also keeps running sums and a compact copy of the positions, which must follow
// each boid as it moves.
constexpr float kFlockRadToDeg = 57.2957763671875f;
// This is minus one plus the restitution. Two boids that meet head on without spin at a closing
// speed of 4 part at 3, since the impulse changes that speed by 1.75 times 4, which is 7.
constexpr float kFlockImpulseScale = -1.75f; // restitution 0.75
// It is compared with squared lengths, so a segment shorter than about 0.001 is treated as a
// point.
constexpr float kFlockSegEpsilon = 1e-6f;
constexpr float kFlockAttractorSeparation = 0.2f;
constexpr float kFlockSnapAngleDeg = 1.0f;
constexpr int kFlockMaxNetCooldown = 1000;

CVector flockNormalised(CVector v) {
    v.normalize();
    return v;
}

// Both comparisons fail for a NaN, which comes back unchanged; doFlockSim relies on this to notice
// an undefined angle after its clamp.
float flockClamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The draw is scaled by 2 to the power -31, so a draw of 1073741824 gives 0.5.
float flockUniform() {
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

float flockAxis(const CVector& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// The reference form lets the loops over the axes write to a component. A k other than 0 or 1
// means z.
float& flockAxis(CVector& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

CVector flockRotate(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

CVector flockMatVec(const CMatrix& m, const CVector& v) {
    return m.xformB2I(v);
}

bool flockIsZero(const CVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

// ---- Boids -------------------------------------------------------------------------------------

void Flock::Boid::reset() {
    // mFlock and mIndex are not touched here; the constructor and finalizeInit set them. The
    // angular momentum and the physics orientation start in random directions so that rigid bodies
    // do not tumble alike, while mAngVel stays zero until it is derived from the momentum.
    mOrient.identity();
    mAlive = false;
    mPos.zero();
    mDesiredVel.zero();
    mVel.zero();
    mForce.zero();
    mType = eBoidTypeDefault;
    mOutOfBounds = false;
    mAnimVariant = 0;
    mNetId = -1;
    mHitVel.zero();
    mInvInertiaBody.identity();
    mInvInertiaWorld.identity();
    mAngMomentum = randomDirectionVector();
    mAngVel.zero();
    mTorque.zero();
    mPhysOrient = euler2quat_L2P(delta2Orient(randomDirectionVector()));
}

// Each axis on which the boid is outside the box adds a push of one back towards it: with a box 10
// wide the limit is 5, so x at -6 pushes along +x. Normalising keeps a boid beyond a corner from
// being pushed harder than one beyond a side.
CVector Flock::Boid::getBoundsAvoidanceVec() const {
    CVector v(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; ++k) {
        const float half = 0.5f * flockAxis(mFlock->mBoundingVol, k);
        const float p = flockAxis(mPos, k);
        if (p < -half) {
            flockAxis(v, k) += 1.0f;
        } else if (p > half) {
            flockAxis(v, k) -= 1.0f;
        }
    }
    v.normalize();
    return v;
}

// The rules are added to mDesiredVel, which carries over from frame to frame, and mVel is then
// turned towards it at a limited rate. mOutOfBounds is renewed first because it decides which
// rules apply here and whether this boid counts in the flock's centre for others.
void Flock::Boid::doFlockSim(float dt) {
    Flock& f = *mFlock;
    mOutOfBounds = false;
    for (int k = 0; k < 3; ++k) {
        const float half = 0.5f * flockAxis(f.mBoundingVol, k);
        const float p = flockAxis(mPos, k);
        if (p < -half || p > half) {
            mOutOfBounds = true;
        }
    }
    const CVector bounds = getBoundsAvoidanceVec() * f.mBoundsAvoidanceInfluence;
    // Each rule is worked out only where it is added: out of the box only the bounds count, and
    // with the attractor on neither cohesion nor alignment does (the means are a pass over the
    // flock each).
    if (mOutOfBounds) {
        mDesiredVel += bounds;
    } else {
        // The array needs a slot for each possible boid, because the search writes an index before
        // it knows whether to keep it.
        int neighbours[kMaxBoids];
        int n = 0;
        f.getNeighbors(mIndex, neighbours, n);
        CVector separation(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < n; ++k) {
            separation += mPos - f.mBoids[neighbours[k]].mPos;
        }
        // The weight only chooses the attractor's softer separation; it does not scale the rule.
        const bool softSeparation = f.mAvoidanceInfluence * (f.mSuperAttractorActive ? 1.0f : 0.0f) != 0.0f;
        separation *= softSeparation ? kFlockAttractorSeparation : 1.0f;
        if (f.mSuperAttractorActive) {
            CVector attraction(0.0f, 0.0f, 0.0f);
            if (f.mBoids[mIndex].mAlive) {
                const float d = distance(mPos, f.mSuperAttractorPos);
                // The pull acts in a ring. With an ignore radius of 2 and a radius of 10, a boid 5
                // away is drawn, while one at 1 or at 12 is not. Its strength is the same across
                // the ring, as the direction is normalised.
                if (d >= f.mSuperAttractorIgnoreRadius && d < f.mSuperAttractorRadius) {
                    attraction = flockNormalised(f.mSuperAttractorPos - mPos) * f.mSuperAttractorStrength;
                }
            }
            mDesiredVel += bounds + attraction + separation;
        } else {
            // The pull to the centre grows with distance: at the default influence of 0.1, a
            // centre 10 units away adds 1 to the desired velocity.
            const CVector cohesion = (f.steeringCentreFor(*this) - mPos) * f.mCenterOfFlockInfluence;
            const CVector alignment = f.steeringAvgVelFor(*this) * f.mFlockVelInfluence;
            mDesiredVel += bounds + cohesion + separation + alignment;
        }
    }
    if (!f.mSuperAttractorActive) {
        // An influence of 0 leaves the vertical part alone, 0.25 keeps three quarters of it and 1
        // flattens it. The attractor turns this off, so a pull up or down keeps its full effect.
        mDesiredVel.y -= mDesiredVel.y * f.mLimitYInfluence;
    }
    const float v = mVel.length();
    const float w = mDesiredVel.length();
    // The product of two vectors is their dot product. Rounding can carry the quotient just past
    // 1, where acos has no answer, hence the clamp.
    const float cosine = flockClamp((mVel * mDesiredVel) / (v * w), -1.0f, 1.0f);
    float angle = float(std::acos(double(cosine))) * kFlockRadToDeg;
    if (std::isnan(angle)) {
        angle = 0.0f; // a boid at rest, or no wish: nothing to turn between
    }
    if (angle >= kFlockSnapAngleDeg) {
        // This is the share of the turn that fits in the frame. At 30 degrees a second, 0.1 s
        // allows 3 degrees, so for an angle of 60 t is 0.05. The speed is blended by the same
        // share: from 3 towards 5 it becomes 3.1.
        const float t = flockClamp((f.mRotVel * dt) / angle, 0.0f, 1.0f);
        const CQuat q = quatRotVectorIntoVector(flockNormalised(mVel), flockNormalised(mDesiredVel));
        mVel = flockRotate(quatPow(q, t), flockNormalised(mVel)) * (v * (1.0f - t) + w * t);
    } else {
        // Within one degree the desired velocity is taken whole, speed included. The zero angle
        // set above also leads here, which is how a boid at rest starts to move.
        mVel = mDesiredVel;
    }
    mPos += mVel * dt;
}

// The position moves by the old velocity before the velocity is updated. Gravity and wind are
// multiplied by the mass and divided by it again, so they act as plain accelerations, while the
// drag has a fixed size against the motion whatever the speed.
void Flock::Boid::integratePhys(float dt) {
    Flock& f = *mFlock;
    const float invM = 1.0f / f.mBoidMass;
    const CVector drag = flockNormalised(mVel) * -f.mDragCoeff;
    const CVector accel = (mForce + f.mGravityVec * f.mBoidMass + f.mWindVec * f.mBoidMass + drag) * invM;
    mPos += mVel * dt;
    mVel += accel * dt;
    // q' = ½ ω ⊗ q; the engine's product a * b is b ⊗ a.
    const CQuat omega(0.0f, mAngVel.x, mAngVel.y, mAngVel.z);
    CQuat spin = (mPhysOrient * omega) * (0.5f * dt);
    mPhysOrient += spin;
    // Adding a small step to a quaternion changes its length, so it is brought back to unit length
    // before a rotation matrix is made from it.
    mPhysOrient.normalize();
    mAngMomentum += mTorque * dt;
    CMatrix r;
    r.fromQuatL2P(mPhysOrient);
    CMatrix rt = r;
    rt.transpose();
    CMatrix tmp;
    // The body's inverse inertia is carried into flock space as R times it times R transposed.
    // This has to follow the change of orientation, because the angular velocity is then derived
    // from the momentum, which is the quantity that is integrated.
    matrixConcatonate(&tmp, r, mInvInertiaBody);
    matrixConcatonate(&mInvInertiaWorld, tmp, rt);
    mAngVel = flockMatVec(mInvInertiaWorld, mAngMomentum);
}

// The three modes are tried in order: heading only, then the -X axis turned to the velocity, then
// the rigid body's own orientation. mClampOrientAroundY therefore wins over mOrientToVel, which is
// on by default, and mPhysOrient shows only when both are off.
void Flock::Boid::calcAndCacheCurOrient(float) {
    const Flock& f = *mFlock;
    CQuat q;
    if (f.mClampOrientAroundY) {
        CEulerAngles e = delta2Orient(flockNormalised(mVel));
        e.pitch = 0.0f;
        e.bank = 0.0f;
        q = euler2quat_L2P(e);
    } else if (f.mOrientToVel) {
        q = quatRotVectorIntoVector(CVector(-1.0f, 0.0f, 0.0f), flockNormalised(mVel));
    } else {
        q = mPhysOrient;
    }
    mOrient = euler2quat_L2P(quat2euler_L2P(q));
}

CQuat Flock::Boid::getRenderOrient() const {
    const Flock& f = *mFlock;
    // A zero vector gives no direction to turn from or to, so the correction is then left out.
    if (f.mUseReorientVec && !flockIsZero(f.mReorientVecFrom) && !flockIsZero(f.mReorientVecTo)) {
        // The model is turned first, in its own space, then placed by the boid's orientation.
        return quatRotVectorIntoVector(f.mReorientVecFrom, f.mReorientVecTo) * mOrient;
    }
    return mOrient;
}

// ---- The flock ---------------------------------------------------------------------------------

Flock::Flock() {
    for (Boid& b : mBoids) {
        b.reset();
        b.mFlock = nullptr;
        b.mIndex = 0;
    }
    mBaseCap.mStart.zero();
    mBaseCap.mEnd.zero();
    mBaseCap.mRadius = 0.0f;
    resetVars();
}

Flock::~Flock() = default;

// The settings go back to their defaults, but the boids and the base capsule are not touched. An
// owner changes settings between this and finalizeInit, which reads the mass, the box size, the
// starting speed and the reorient vectors.
void Flock::resetVars() {
    mTower = nullptr;
    mOwner = nullptr;
    mBoidSightDist = 20.0f;
    mCenterOfFlockInfluence = 0.1f;
    mAvoidanceInfluence = 0.4f;
    mFlockVelInfluence = 0.2f;
    mBoundsAvoidanceInfluence = 0.5f;
    mLimitYInfluence = 0.0f;
    mBoundingVol = CVector(10.0f, 10.0f, 10.0f);
    mPos.zero();
    mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    mBoidRadius = 0.0f;
    mRotVel = 30.0f;
    mInitVel = 3.0f;
    mMaxVel = 5.0f;
    mMinVel = 0.0f;
    mBoidsAreNettable = false;
    mBoidsAreHammerable = false;
    mControllersWhoCanNetMe = 0xFFFF;
    mIsMineToNet = false;
    mShapeType = 5;
    mClampYToZero = false;
    mClampOrientAroundY = false;
    mDrawSurfaceSphere = false;
    mUseSurfaceSphere = false;
    mSurfaceSpherePos = CVector(0.0f, -1303.0f, 0.0f);
    mSurfaceSphereRadius = 1018.0f;
    mClampCOFToBounds = false;
    mNetCooldownFrames = 1;
    mNetCooldown = 0;
    mDoPhysSim = false;
    mClampPhysSimVel = false;
    mOrientToVel = true;
    mWrapBoids = false;
    mBoidMass = 1.0f;
    mDragCoeff = 0.0f;
    mMaxRollRateInDeg = 360.0f;
    mGravityVec.zero();
    mWindVec.zero();
    mUseReorientVec = true;
    mReorientVecFrom = CVector(0.0f, 0.0f, 1.0f);
    mReorientVecTo = CVector(1.0f, 0.0f, 0.0f);
    mUseCapsules = true;
    mReflectWhenWrappingBounds = true;
    mCollideWithPlatforms = true;
    mShapeCollisionMode = 0;
    mCOF.zero();
    mMaxCOFVel = 100.0f;
    for (int i = 0; i < kMaxColSpheres; ++i) {
        mColSphereCenters[i].zero();
        mColSphereRadii[i] = 0.0f;
    }
    mNumColSpheres = 0;
    mSuperAttractorActive = false;
    mSuperAttractorPos.zero();
    mSuperAttractorRadius = 0.0f;
    mSuperAttractorIgnoreRadius = 0.0f;
    mSuperAttractorStrength = 0.0f;
}

// The order matters: the radius is needed for the inertia, and mFlock, mIndex and the inertia are
// in place before resNBoids brings boids to life. The mass and the box must not be zero, as the
// inertia is divided by.
void Flock::finalizeInit(VelbinFlockActor* owner, const CVector& pos, int numBoids, const CBoundingBox3D& boidBox) {
    mOwner = owner;
    mPos = pos;
    mReorientVecFrom.normalize();
    mReorientVecTo.normalize();
    // Half the diagonal is the radius of a sphere around the whole box: 2 by 3 by 6 gives 3.5.
    mBoidRadius = 0.5f * (boidBox.max - boidBox.min).length();
    setBaseBoidCapFromBB(boidBox);
    // A solid sphere's inertia.
    const float inv = 1.0f / (0.4f * mBoidMass * mBoidRadius * mBoidRadius);
    for (int i = 0; i < kMaxBoids; ++i) {
        Boid& b = mBoids[i];
        b.mAlive = false;
        b.mFlock = this;
        b.mIndex = i;
        b.mInvInertiaBody = CMatrix(inv, 0.0f, 0.0f, 0.0f, inv, 0.0f, 0.0f, 0.0f, inv);
        b.mInvInertiaWorld = b.mInvInertiaBody;
    }
    resNBoids(numBoids);
    // Without an owner there is no name to look a tower up by, and mTower stays null.
    mTower = owner ? VelbinTower::findTowerFor(owner->getName()) : nullptr;
}

// The centre is worked out from last frame's positions before anything moves. Movement,
// orientation, wrapping and speed limits follow, and the contact steps come after them so that
// they work on this frame's positions.
void Flock::update(float dt) {
    calcCOF(dt);
    mNetCooldown =
        mNetCooldown - 1 < 0 ? 0 : (mNetCooldown - 1 > kFlockMaxNetCooldown ? kFlockMaxNetCooldown : mNetCooldown - 1);
    if (mDoPhysSim) {
        resolveCollisionsAndSetForces();
        for (Boid& b : mBoids) {
            if (b.mAlive) {
                b.integratePhys(dt);
            }
        }
    } else {
        steerBoids(dt);
    }
    for (Boid& b : mBoids) {
        if (b.mAlive) {
            b.calcAndCacheCurOrient(dt);
        }
    }
    if (mWrapBoids) {
        wrapBoidsWithinBounds();
    }
    // Rigid bodies keep the speeds their forces and impacts give them unless mClampPhysSimVel asks
    // for the limit, and only boids of the default type are limited.
    if (!mDoPhysSim || mClampPhysSimVel) {
        for (Boid& b : mBoids) {
            if (b.mAlive && b.mType == eBoidTypeDefault) {
                clampSpeed(b.mVel);
                clampSpeed(b.mDesiredVel);
            }
        }
    }
    updateCollisionWithShapes(dt);
    handleSphereCollisions();
    moveSphereBoidsOutOfPlatformOOBBOnCollision();
    handleHammerBoidIntersection();
    handleNetBoidIntersection();
    // Flattening comes last, so no earlier step of the frame can leave a boid off the surface.
    if (mClampYToZero) {
        for (Boid& b : mBoids) {
            if (!b.mAlive) {
                continue;
            }
            if (mUseSurfaceSphere) {
                const CVector w = localToWS(b.mPos);
                // The sphere is given in world space, so the boid is taken there and back. It is
                // put on the line from the sphere's centre at both radii added together: with 1018
                // and a boid radius of 0.5 it sits at 1018.5, resting on the surface.
                const CVector on =
                    mSurfaceSpherePos + flockNormalised(w - mSurfaceSpherePos) * (mSurfaceSphereRadius + mBoidRadius);
                b.mPos = wsToLocal(on);
            } else {
                b.mPos.y = 0.0f;
            }
        }
    }
}

// Only the length changes, not the direction: with limits 0 and 5, a speed of 8 becomes 5 and a
// speed of 3 is kept.
void Flock::clampSpeed(CVector& v) const {
    const float len = v.length();
    if (len == 0.0f) {
        return; // a boid at rest is not stretched to the floor
    }
    if (len <= mMinVel) {
        v.setLength(mMinVel);
    } else if (len >= mMaxVel) {
        v.setLength(mMaxVel);
    }
}

// mCOF follows the mean position of the default boids at mMaxCOFVel at most: at 100 units a
// second, a frame of 0.02 s moves it no more than 2. With no boid to count the target is the
// origin, so it drifts back to the middle of the box.
void Flock::calcCOF(float dt) {
    const CVector target = getFlockCenterOfMassForType(eBoidTypeDefault, -1);
    const CVector to = target - mCOF;
    const float d = to.length();
    if (d > 0.0f) {
        const float step = d < mMaxCOFVel * dt ? d : mMaxCOFVel * dt;
        mCOF += to * (step / d);
    }
    if (mClampCOFToBounds) {
        for (int k = 0; k < 3; ++k) {
            const float half = 0.5f * flockAxis(mBoundingVol, k);
            float& c = flockAxis(mCOF, k);
            c = half <= 0.0f ? 0.0f : flockClamp(c, -half, half);
        }
    }
}

void Flock::wrapBoidsWithinBounds() {
    for (Boid& b : mBoids) {
        if (!b.mAlive) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const float size = flockAxis(mBoundingVol, k);
            const float half = 0.5f * size;
            float& p = flockAxis(b.mPos, k);
            float& v = flockAxis(b.mVel, k);
            // A flat axis pins the boid to the middle. Without this case the wrapping loops below
            // would add a size of zero for ever.
            if (half <= 0.0f) {
                p = 0.0f;
            } else if (mReflectWhenWrappingBounds) {
                if (p < -half) {
                    // The sign is set, not flipped: the boid is still outside after the bounce,
                    // and a flip on the next frame would send it out again. The position is left
                    // for the new velocity to bring back.
                    v = std::fabs(v);
                } else if (p > half) {
                    v = -std::fabs(v);
                }
            } else {
                // A loop is used because a boid can be more than one box length out: with a size
                // of 10, a position of 23 goes to 13 and then to 3.
                while (p < -half) {
                    p += size;
                }
                while (p > half) {
                    p -= size;
                }
            }
        }
    }
}

// ---- Rigid-body contacts -----------------------------------------------------------------------

float mySegSegDistSq(const CVector& p1, const CVector& q1, const CVector& p2, const CVector& q2, float& s, float& t) {
    // Finds the closest points of two segments, as fractions s and t from 0 to 1 along each, and
    // returns the squared distance between them. Segments too short to have a direction are
    // handled as points first, since the general case divides by both squared lengths.
    const CVector d1 = q1 - p1;
    const CVector d2 = q2 - p2;
    const CVector r = p1 - p2;
    const float a = d1 * d1;
    const float e = d2 * d2;
    const float f = d2 * r;
    if (a <= kFlockSegEpsilon && e <= kFlockSegEpsilon) {
        s = t = 0.0f;
    } else if (a <= kFlockSegEpsilon) {
        s = 0.0f;
        t = flockClamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1 * r;
        if (e <= kFlockSegEpsilon) {
            t = 0.0f;
            s = flockClamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1 * d2;
            const float denom = a * e - b * b;
            // For parallel segments the denominator is zero and no single closest pair exists, so
            // the start of the first is taken and t is fitted to it.
            s = denom != 0.0f ? flockClamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t falls off the second segment it is held at the end and s is worked out again
            // for that end. For (0,0) to (4,0) against (6,3) to (6,5), t comes out as -1.5 and is
            // held at 0, s is 1, and the squared distance is 13.
            if (t < 0.0f) {
                t = 0.0f;
                s = flockClamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = flockClamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).lengthSq();
}

// The capsule runs along the box's longest axis, with half the larger of the other two sizes as
// its radius. A box of 2 by 3 by 6 gives a radius of 1.5 and ends 1.5 either side of the centre,
// so the length over the caps is 6 again. A cube gives a plain sphere.
void Flock::setBaseBoidCapFromBB(const CBoundingBox3D& box) {
    const CVector e = box.max - box.min;
    const CVector c = (box.min + box.max) * 0.5f;
    CVector half(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float ek = flockAxis(e, k);
        const float o1 = flockAxis(e, (k + 1) % 3);
        const float o2 = flockAxis(e, (k + 2) % 3);
        if (ek >= o1 && ek >= o2) { // on ties the later axis wins
            radius = 0.5f * (o1 > o2 ? o1 : o2);
            half.zero();
            flockAxis(half, k) = 0.5f * ek - radius;
        }
    }
    mBaseCap.mStart = c - half;
    mBaseCap.mEnd = c + half;
    mBaseCap.mRadius = radius;
}

Flock::BoidCap Flock::getBoidBoundingCap(int i) const {
    const Boid& b = mBoids[i];
    BoidCap cap = mBaseCap;
    // mOrient is the cached orientation. The rigid-body contacts run before it is renewed in
    // update, so there the capsules still have the previous frame's facing.
    cap.mStart = flockRotate(b.mOrient, mBaseCap.mStart) + b.mPos;
    cap.mEnd = flockRotate(b.mOrient, mBaseCap.mEnd) + b.mPos;
    return cap;
}

// On a hit the normal points from a to b, the depth is how far the two overlap and the contact
// lies midway between the two facing surfaces. Both boids must be elements of mBoids, because
// their capsules are fetched by index.
bool Flock::boidsColliding(const Boid& a, const Boid& b, CVector& normal, CVector& contact, float& depth) const {
    normal.zero();
    contact.zero();
    depth = 0.0f;
    // This cheap test of distance drops most far pairs before the capsules are built.
    if (distance(a.mPos, b.mPos) > 2.0f * mBoidRadius) {
        return false;
    }
    CVector pa, pb;
    float ra = mBoidRadius, rb = mBoidRadius;
    if (mUseCapsules) {
        const BoidCap ca = getBoidBoundingCap(a.mIndex);
        const BoidCap cb = getBoidBoundingCap(b.mIndex);
        float s, t;
        const float d2 = mySegSegDistSq(ca.mStart, ca.mEnd, cb.mStart, cb.mEnd, s, t);
        ra = ca.mRadius;
        rb = cb.mRadius;
        if (d2 > (ra + rb) * (ra + rb)) {
            return false;
        }
        pa = ca.mStart + (ca.mEnd - ca.mStart) * s;
        pb = cb.mStart + (cb.mEnd - cb.mStart) * t;
        normal = flockNormalised(pb - pa);
        depth = ra + rb - std::sqrt(d2);
    } else {
        pa = a.mPos;
        pb = b.mPos;
        normal = flockNormalised(pb - pa);
        depth = 2.0f * mBoidRadius - distance(pa, pb);
    }
    // With radii of 1 and centres at 0 and 1.5, the surfaces are at 1 and 0.5 and the contact is
    // at 0.75.
    contact = (pb - normal * rb) * 0.5f + (pa + normal * ra) * 0.5f;
    return true;
}

// Contacts act at once on positions, velocities and momenta, so later pairs see the results of
// earlier ones. A live pair is met twice, once from each side.
void Flock::resolveCollisionsAndSetForces() {
    const float invM = 1.0f / mBoidMass;
    for (int i = 0; i < kMaxBoids; ++i) {
        Boid& bi = mBoids[i];
        if (!bi.mAlive) {
            continue;
        }
        for (int j = 0; j < kMaxBoids; ++j) {
            Boid& bj = mBoids[j];
            if (j == i || !bj.mAlive) {
                continue;
            }
            CVector normal, contact;
            float depth;
            if (!boidsColliding(bi, bj, normal, contact, depth)) {
                continue;
            }
            if (depth >= 0.0f) {
                // Each boid is moved by half the overlap, so a depth of 0.5 shifts both by 0.25.
                // The arms to the contact below are measured after this shift.
                bi.mPos -= normal * (depth * 0.5f);
                bj.mPos += normal * (depth * 0.5f);
            }
            const CVector rA = contact - bi.mPos;
            const CVector rB = contact - bj.mPos;
            const CVector u = (bi.mVel + bi.mAngVel.crossProduct(rA)) - (bj.mVel + bj.mAngVel.crossProduct(rB));
            const float vn = u * normal;
            // The normal points from bi to bj, so a negative value means that they are already
            // parting, and an impulse would pull them back together.
            if (vn < 0.0f) {
                continue;
            }
            // This is how readily the pair gives way along the normal: the two equal inverse
            // masses, then what each boid yields by turning. With mass 1 and a hit through both
            // centres the turning terms vanish and it is 2.
            const float denom = 2.0f * invM * (normal * normal) +
                                normal * flockMatVec(bi.mInvInertiaWorld, rA.crossProduct(normal)).crossProduct(rA) +
                                normal * flockMatVec(bj.mInvInertiaWorld, rB.crossProduct(normal)).crossProduct(rB);
            const float J = kFlockImpulseScale * vn / denom;
            const CVector impulse = normal * J;
            bi.mVel += impulse * invM;
            bj.mVel -= impulse * invM;
            // Angular velocity is renewed with the momentum, since the next pair in this pass
            // reads it for the speed at the contact.
            bi.mAngMomentum += rA.crossProduct(impulse);
            bi.mAngVel = flockMatVec(bi.mInvInertiaWorld, bi.mAngMomentum);
            bj.mAngMomentum -= rB.crossProduct(impulse);
            bj.mAngVel = flockMatVec(bj.mInvInertiaWorld, bj.mAngMomentum);
        }
    }
}

// ---- Spawning and killing ----------------------------------------------------------------------

void Flock::resBoid(int i) {
    // Only the fields set here start afresh; the type, the orientation and the spin of the slot
    // stay as they were.
    Boid& b = mBoids[i];
    b.mAlive = true;
    const CVector h = mBoundingVol * 0.5f;
    const float r1 = flockUniform();
    const float r2 = flockUniform();
    const float r3 = flockUniform();
    // Each draw runs from one side of the box to the other: with a size of 10, a draw of 0.25
    // gives -5 + 10 * 0.25, which is -2.5.
    b.mPos = CVector(-h.x + 2.0f * h.x * r3, -h.y + 2.0f * h.y * r2, -h.z + 2.0f * h.z * r1);
    b.mVel = randomDirectionVector() * mInitVel;
    b.mDesiredVel = b.mVel;
    b.mAnimVariant = iRand(0, 5);
}

// n is the number wanted alive in total, not the number to add: with 7 alive, 10 revives 3 and 5
// changes nothing. The count cannot pass kMaxBoids, as only dead slots are filled.
void Flock::resNBoids(int n) {
    int alive = getNumAliveBoids();
    for (int i = 0; i < kMaxBoids && alive < n; ++i) {
        if (!mBoids[i].mAlive) {
            resBoid(i);
            ++alive;
        }
    }
}

// The owner may refuse the kill, which leaves the boid alive. Otherwise it is told before mAlive
// is cleared, so the callback can still find the boid among the living.
void Flock::killThroughOwner(int i, int player) {
    if (mOwner) {
        if (!mOwner->allowedToKillBoid(i)) {
            return;
        }
        mOwner->boidKilledCallBack(i, player);
    }
    mBoids[i].mAlive = false;
}

void Flock::killBoid(int i, int player) {
    // A boid already dead is passed over, so the owner gets no second callback for it.
    if (mBoids[i].mAlive) {
        killThroughOwner(i, player);
    }
}

// The owner is neither asked nor told.
void Flock::killAllBoidsNoCallback() {
    for (Boid& b : mBoids) {
        b.mAlive = false;
    }
}

// ---- Owner controls ----------------------------------------------------------------------------

void Flock::setSuperAttractor(bool on, const CVector& posWS, float radius, float strength, float ignoreRadius) {
    // The position is converted once, with the flock's placement at the time of the call, so the
    // point stays fixed relative to the flock until it is set again. Strength and ignore radius
    // are stored even when switching off, as steering reads them only while the attractor is
    // active.
    mSuperAttractorActive = on;
    mSuperAttractorPos = on ? wsToLocal(posWS) : CVector(0.0f, 0.0f, 0.0f);
    mSuperAttractorRadius = on ? radius : 0.0f;
    mSuperAttractorStrength = strength;
    mSuperAttractorIgnoreRadius = ignoreRadius;
}

void Flock::slamBoidsToPos(const CVector& posWS) {
    const CVector p = wsToLocal(posWS);
    for (Boid& b : mBoids) {
        if (b.mAlive) {
            b.mPos = p;
        }
    }
}

// Boids are not moved here: their velocities are aimed at the point with their speeds kept, and
// the next update carries them. The result is their mean distance before that move, so boids 2 and
// 6 away give 4; zero also comes back when none are alive.
float Flock::collapseFlockToPoint(const CVector& posWS) {
    const CVector target = wsToLocal(posWS);
    float sum = 0.0f;
    int n = 0;
    for (Boid& b : mBoids) {
        if (!b.mAlive) {
            continue;
        }
        b.mVel = flockNormalised(target - b.mPos) * b.mVel.length();
        sum += distance(b.mPos, target);
        ++n;
    }
    return n > 0 ? sum / float(n) : 0.0f;
}

// ---- Queries -----------------------------------------------------------------------------------

CVector Flock::localToWS(const CVector& p) const {
    // The point is rotated and then shifted; wsToLocal undoes this in reverse order, taking off
    // mPos before it rotates back.
    return mPos + GenMatrix(mOrient).xformB2I(p);
}

CVector Flock::wsToLocal(const CVector& p) const {
    return GenMatrix(mOrient).xformI2B(p - mPos);
}

// Boids outside the box are left out, so strays do not drag the centre away. exclude is a boid's
// index, and -1 leaves nobody out.
CVector Flock::getFlockCenterOfMassForType(EBoidType type, int exclude) const {
    CVector sum(0.0f, 0.0f, 0.0f);
    int n = 0;
    for (const Boid& b : mBoids) {
        if (b.mAlive && b.mType == type && !b.mOutOfBounds && b.mIndex != exclude) {
            sum += b.mPos;
            ++n;
        }
    }
    return n > 0 ? sum / float(n) : CVector(0.0f, 0.0f, 0.0f);
}

// Unlike the centre, this mean counts boids outside the box too; countInSteeringSums has to keep
// the same difference.
CVector Flock::getFlockAvgVelForType(EBoidType type, int exclude) const {
    CVector sum(0.0f, 0.0f, 0.0f);
    int n = 0;
    for (const Boid& b : mBoids) {
        if (b.mAlive && b.mType == type && b.mIndex != exclude) {
            sum += b.mVel;
            ++n;
        }
    }
    return n > 0 ? sum / float(n) : CVector(0.0f, 0.0f, 0.0f);
}

// Gives the largest float whose square root is still below the bound, so that comparing a squared
// distance with it agrees with a strict test on the distance itself. For 20 the search starts at
// 400, whose root is not below 20, and steps down twice to about 399.99994, because the float just
// under 400 still rounds to a root of 20.
float flockNearerThanSq(float bound) {
    if (!(bound > 0.0f)) {
        // No squared distance is as low as -1, so a sight distance of zero or less finds no
        // neighbours.
        return -1.0f; // nothing is nearer than zero (or NaN)
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float t = bound * bound;
    // The square of a very large bound overflows; the largest finite float takes its place, so an
    // infinite squared distance still fails the test.
    if (t == kInf) {
        t = std::numeric_limits<float>::max();
    }
    // bound² is within an ulp of the bound: a step or two either way finds it.
    while (t > 0.0f && std::sqrt(t) >= bound) {
        t = std::nextafter(t, 0.0f);
    }
    while (t < std::numeric_limits<float>::max() && std::sqrt(std::nextafter(t, kInf)) < bound) {
        t = std::nextafter(t, kInf);
    }
    return t;
}

// During the steering pass the search runs on the compact copy and otherwise on the boids
// themselves. Both ways use the same limit and list indices in rising order, and must go on
// agreeing.
void Flock::getNeighbors(int i, int* out, int& n) const {
    if (mSteeringPassOn) {
        getNeighborsFromCopy(i, out, n);
        return;
    }
    // Squared distances against the exact bound of the strict sight test, and no branch per
    // pair: each index is written and kept only when the boid is in sight.
    const float limitSq = flockNearerThanSq(mBoidSightDist);
    const CVector p = mBoids[i].mPos;
    int count = 0;
    for (int j = 0; j < kMaxBoids; ++j) {
        const Boid& b = mBoids[j];
        const float dx = p.x - b.mPos.x;
        const float dy = p.y - b.mPos.y;
        const float dz = p.z - b.mPos.z;
        // Single ampersands evaluate all three conditions without a jump. The last keeps a boid
        // from being its own neighbour at distance zero.
        const bool seen = (dx * dx + dy * dy + dz * dz <= limitSq) & b.mAlive & (j != i);
        out[count] = j;
        count += seen ? 1 : 0;
    }
    n = count;
}

// One pass builds the sums and the copy, so the centre and mean velocity need no pass over the
// flock for each boid. Boids are steered in index order, and each one sees those before it already
// moved.
void Flock::steerBoids(float dt) {
    mSteeringSums = SteeringSums{};
    mSteeringCopy.mSightLimitSq = flockNearerThanSq(mBoidSightDist);
    for (int i = 0; i < kMaxBoids; ++i) {
        countInSteeringSums(mBoids[i], 1);
        copyForSteering(i);
    }
    mSteeringPassOn = true;
    for (int i = 0; i < kMaxBoids; ++i) {
        Boid& b = mBoids[i];
        if (b.mAlive) {
            // The boid is taken out with its old values so that the means cover only the others,
            // and goes back with its new ones. The removal must come before doFlockSim, which
            // changes the position, velocity and out-of-bounds flag that decide what is
            // subtracted.
            countInSteeringSums(b, -1);
            b.doFlockSim(dt);
            countInSteeringSums(b, 1);
            copyForSteering(i);
        }
    }
    // After the pass, later steps move boids without updating the copy or the sums, so queries
    // must go back to the boids themselves.
    mSteeringPassOn = false;
}

void Flock::copyForSteering(int i) {
    const Boid& b = mBoids[i];
    mSteeringCopy.mX[i] = b.mPos.x;
    mSteeringCopy.mY[i] = b.mPos.y;
    mSteeringCopy.mZ[i] = b.mPos.z;
    // Minus one has all bits set, so it works as a mask: an AND with it keeps a test result and an
    // AND with 0 clears it.
    mSteeringCopy.mLive[i] = b.mAlive ? -1 : 0;
}

void Flock::getNeighborsFromCopy(int i, int* out, int& n) const {
    const SteeringCopy& c = mSteeringCopy;
    const float px = c.mX[i];
    const float py = c.mY[i];
    const float pz = c.mZ[i];
    const float limitSq = c.mSightLimitSq;
    // Masks first, in a loop the compiler runs four lanes wide; then the indices kept, a group
    // of eight at a time: few boids are in sight, so most groups are passed over whole.
    int32_t seen[kMaxBoids];
    for (int j = 0; j < kMaxBoids; ++j) {
        const float dx = px - c.mX[j];
        const float dy = py - c.mY[j];
        const float dz = pz - c.mZ[j];
        seen[j] = (dx * dx + dy * dy + dz * dz <= limitSq ? -1 : 0) & c.mLive[j];
    }
    // The boid is at distance zero from itself and would pass the sight test, so its own mask is
    // cleared before the indices are gathered.
    seen[i] = 0;
    constexpr int kGroup = 8;
    static_assert(kMaxBoids % kGroup == 0, "whole groups");
    int count = 0;
    for (int g = 0; g < kMaxBoids; g += kGroup) {
        int32_t any = 0;
        for (int j = g; j < g + kGroup; ++j) {
            any |= seen[j];
        }
        if (any == 0) {
            continue;
        }
        for (int j = g; j < g + kGroup; ++j) {
            out[count] = j;
            // A mask of -1 moves the count on by one, and 0 leaves the slot to be overwritten. If
            // only boid 10 of the group 8 to 15 is seen, 8, 9 and 10 are written to the first slot
            // in turn and 10 stays. Slots from n onwards hold leftovers.
            count -= seen[j];
        }
    }
    n = count;
}

// Adds a boid to the sums or, with sign -1, takes it out. The conditions mirror the two mean
// queries: live boids of the default type, with those outside the box counted for velocity but not
// for position. The sums are doubles, which keeps the rounding from repeated adding and removing
// small.
void Flock::countInSteeringSums(const Boid& b, int sign) {
    if (!b.mAlive || b.mType != eBoidTypeDefault) {
        return;
    }
    SteeringSums& s = mSteeringSums;
    const double k = double(sign);
    if (!b.mOutOfBounds) {
        s.mPos[0] += k * double(b.mPos.x);
        s.mPos[1] += k * double(b.mPos.y);
        s.mPos[2] += k * double(b.mPos.z);
        s.mNumPos += sign;
    }
    s.mVel[0] += k * double(b.mVel.x);
    s.mVel[1] += k * double(b.mVel.y);
    s.mVel[2] += k * double(b.mVel.z);
    s.mNumVel += sign;
}

// The mean of a running sum of n vectors; zero for none.
static CVector flockSumMean(const double* sum, int n) {
    const double d = double(n);
    return n > 0 ? CVector(float(sum[0] / d), float(sum[1] / d), float(sum[2] / d)) : CVector(0.0f, 0.0f, 0.0f);
}

// The sums already lack b, because steerBoids takes it out before steering it; that stands in for
// the exclude argument of the full query. Other types have no running sums and take the full pass.
CVector Flock::steeringCentreFor(const Boid& b) const {
    if (!mSteeringPassOn || b.mType != eBoidTypeDefault) {
        return getFlockCenterOfMassForType(b.mType, b.mIndex);
    }
    return flockSumMean(mSteeringSums.mPos, mSteeringSums.mNumPos);
}

CVector Flock::steeringAvgVelFor(const Boid& b) const {
    if (!mSteeringPassOn || b.mType != eBoidTypeDefault) {
        return getFlockAvgVelForType(b.mType, b.mIndex);
    }
    return flockSumMean(mSteeringSums.mVel, mSteeringSums.mNumVel);
}

// Boids are tested by their centres alone, and one exactly at the radius counts. out may be null
// when only the number is wanted; otherwise it needs room for as many as kMaxBoids indices.
void Flock::getBoidsInSphere(const CVector& centreWS, float radius, int* out, int& n) const {
    n = 0;
    const CVector c = wsToLocal(centreWS);
    for (int j = 0; j < kMaxBoids; ++j) {
        if (mBoids[j].mAlive && distance(c, mBoids[j].mPos) <= radius) {
            if (out) {
                out[n] = j;
            }
            ++n;
        }
    }
}

int Flock::getClosestBoidToPoint(const CVector& posWS) const {
    // Boid 0 is no answer when it is dead: with no live boid the result is -1.
    const CVector p = wsToLocal(posWS);
    int best = -1;
    float bestDist = 0.0f;
    for (int j = 0; j < kMaxBoids; ++j) {
        if (!mBoids[j].mAlive) {
            continue;
        }
        const float d = distance(p, mBoids[j].mPos);
        // The comparison is strict, so of two boids equally near the one with the lower index is
        // returned.
        if (best < 0 || d < bestDist) {
            best = j;
            bestDist = d;
        }
    }
    return best;
}

int Flock::getNumAliveBoids() const {
    int n = 0;
    for (const Boid& b : mBoids) {
        n += b.mAlive ? 1 : 0;
    }
    return n;
}

int Flock::getNextAliveBoid(int start) const {
    // A start outside the array counts as 0, and the whole array is then searched.
    if (start < 0 || start >= kMaxBoids) {
        start = 0;
    }
    for (int j = start; j < kMaxBoids; ++j) {
        if (mBoids[j].mAlive) {
            return j;
        }
    }
    // Round from the first, stopping short of the boid before start: a caller walking the flock
    // passes its current boid plus one and so never gets that boid back.
    for (int j = 0; j <= start - 2; ++j) {
        if (mBoids[j].mAlive) {
            return j;
        }
    }
    return -1;
}
