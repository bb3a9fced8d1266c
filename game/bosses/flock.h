// Flock: a boid simulation of up to 128 boids that a flock owner (a VelbinFlockActor) embeds by
// value. Boids live in the flock's local frame, a box of size mBoundingVol centred on the
// flock's origin, which the owner places in the world each frame before calling update. Each
// live boid is steered (cohesion, separation, alignment, bounds, an optional attractor and a turn
// limit) or, in the rigid-body mode, integrated as a small body that bounces off the others.
// After the move the flock meets the tower: falling shapes, the owner's collision spheres,
// platforms and stacks, thrown hammers and the net (flock_contacts.cpp).
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "game/core/velbin_events.h"

#include <cstdint>

class CBoundingBox3D;
class VelbinFlockActor;
class VelbinTower;

class Flock : public VelbinEventListener {
  public:
    static constexpr int kMaxBoids = 128;
    static constexpr int kMaxColSpheres = 16;

    enum EBoidType : int32_t { eBoidTypeDefault = 0 };

    // A boid's collision capsule: the segment from start to end swept by a sphere of the radius.
    struct BoidCap {
        CVector mStart;
        CVector mEnd;
        float mRadius;
    };

    class Boid {
      public:
        // Every vector zero, dead, not in the pool, identity inertia, a random spin and a random
        // physics orientation.
        void reset();
        // One steering step of a live boid (the classic rules, the turn limit, the move).
        void doFlockSim(float dt);
        // One rigid-body step: forces, position, velocity, orientation, inertia.
        void integratePhys(float dt);
        // The drawn orientation from the velocity or the physics orientation.
        void calcAndCacheCurOrient(float dt);
        // The bounds rule's direction: back toward the box on each axis it left, normalised.
        CVector getBoundsAvoidanceVec() const;
        // mOrient, preceded (in model space) by the flock's reorientation when it has one.
        CQuat getRenderOrient() const;

        CQuat mOrient;
        bool mAlive;
        CVector mPos;
        CVector mDesiredVel;
        CVector mVel;
        CVector mForce;
        EBoidType mType;
        Flock* mFlock;
        bool mOutOfBounds;
        int32_t mIndex;
        int32_t mAnimVariant; // 0..5: which of the owner's animation copies draws it
        int32_t mNetId;       // this frame's id in the nettable pool, -1 none
        CVector mHitVel;      // the velocity of the hammer that killed it
        CMatrix mInvInertiaBody;
        CMatrix mInvInertiaWorld;
        CVector mAngMomentum;
        CVector mAngVel;
        CVector mTorque;
        CQuat mPhysOrient;
    };

    Flock();
    ~Flock() override;

    // Every member to its default; the spheres and the attractor cleared.
    void resetVars();
    // Owner, position, the boid radius and capsule from the boid model's box, the table
    // indexed, n boids spawned, and the tower found by the owner's name.
    void finalizeInit(VelbinFlockActor* owner, const CVector& pos, int numBoids, const CBoundingBox3D& boidBox);

    // One frame: centre, net cooldown, motion, orientation, wrapping, speed limits, the tower's
    // contacts and the plane or sphere clamp.
    void update(float dt);

    // Spawning and killing; indices are not checked (0..127).
    void resBoid(int i);
    void resNBoids(int n);
    // Asks the owner first: a refused kill leaves the boid alive.
    void killBoid(int i, int player);
    void killAllBoidsNoCallback();

    void setSuperAttractor(bool on, const CVector& posWS, float radius, float strength, float ignoreRadius);
    // One more sphere (world centre) the boids stay out of this frame; a 17th is dropped.
    void addCollisionSphere(const CVector& centreWS, float radius);
    void slamBoidsToPos(const CVector& posWS);
    // Every live boid turned toward the point at its speed; their mean distance from it.
    float collapseFlockToPoint(const CVector& posWS);

    // Queries. World positions go through the current mPos and mOrient.
    CVector localToWS(const CVector& p) const;
    CVector wsToLocal(const CVector& p) const;
    CVector getFlockCenterOfMassInWS() const { return localToWS(mCOF); }
    CVector getFlockCenterOfMassForType(EBoidType type, int exclude) const;
    CVector getFlockAvgVelForType(EBoidType type, int exclude) const;
    // Live boids strictly nearer than mBoidSightDist to boid i; `out` holds 128.
    void getNeighbors(int i, int* out, int& n) const;
    // Live boids at most `radius` from the centre; `out` may be null (count only).
    void getBoidsInSphere(const CVector& centreWS, float radius, int* out, int& n) const;
    // The nearest live boid, -1 when none lives.
    int getClosestBoidToPoint(const CVector& posWS) const;
    int getNumAliveBoids() const;
    // The first live boid from start on (a start outside the table is 0), then from 0 to
    // start - 2; -1 for none. The boid at start - 1 is never examined.
    int getNextAliveBoid(int start) const;
    BoidCap getBoidBoundingCap(int i) const;
    void setBaseBoidCapFromBB(const CBoundingBox3D& box);

    // Rigid-body contacts between boids.
    bool boidsColliding(const Boid& a, const Boid& b, CVector& normal, CVector& contact, float& depth) const;
    void resolveCollisionsAndSetForces();
    // The steering step of a frame: every live boid's doFlockSim in index order, the means of its
    // type kept as running sums instead of a pass over the flock per boid.
    void steerBoids(float dt);
    void wrapBoidsWithinBounds();
    void calcCOF(float dt);

    // The tower's contacts (flock_contacts.cpp), in update's order.
    void updateCollisionWithShapes(float dt);
    void handleSphereCollisions();
    void moveSphereBoidsOutOfPlatformOOBBOnCollision();
    void handleHammerBoidIntersection();
    void handleNetBoidIntersection();

    // Event 75: the net caught a boid this frame.
    void doEvent(const VelbinEvent& ev) override;
    bool allowEvent(const VelbinEvent&) override { return true; }

    VelbinTower* mTower;
    VelbinFlockActor* mOwner;
    float mBoidSightDist;
    float mCenterOfFlockInfluence;
    float mAvoidanceInfluence;
    float mFlockVelInfluence;
    float mBoundsAvoidanceInfluence;
    float mLimitYInfluence;
    CVector mBoundingVol;
    CVector mPos;
    CEulerAngles mOrient;
    float mBoidRadius;
    float mRotVel; // degrees per second
    float mInitVel;
    float mMaxVel;
    float mMinVel;
    bool mBoidsAreNettable;
    bool mBoidsAreHammerable;
    uint32_t mControllersWhoCanNetMe;
    bool mIsMineToNet;
    int32_t mShapeType; // Velbin::EShape of the boid model, 5 none
    bool mClampYToZero;
    bool mClampOrientAroundY;
    bool mDrawSurfaceSphere;
    bool mUseSurfaceSphere;
    CVector mSurfaceSpherePos;
    float mSurfaceSphereRadius;
    bool mClampCOFToBounds;
    int32_t mNetCooldownFrames;
    int32_t mNetCooldown;
    bool mDoPhysSim;
    bool mClampPhysSimVel;
    bool mOrientToVel;
    bool mWrapBoids;
    float mBoidMass;
    float mDragCoeff;
    float mMaxRollRateInDeg;
    CVector mGravityVec;
    CVector mWindVec;
    bool mUseReorientVec;
    CVector mReorientVecFrom;
    CVector mReorientVecTo;
    bool mUseCapsules;
    bool mReflectWhenWrappingBounds;
    bool mCollideWithPlatforms;
    int32_t mShapeCollisionMode; // 0 none, 1 event 45, 2 kill
    CVector mCOF;
    float mMaxCOFVel;
    Boid mBoids[kMaxBoids];
    CVector mColSphereCenters[kMaxColSpheres];
    float mColSphereRadii[kMaxColSpheres];
    int32_t mNumColSpheres;
    bool mSuperAttractorActive;
    CVector mSuperAttractorPos;
    float mSuperAttractorRadius;
    float mSuperAttractorIgnoreRadius;
    float mSuperAttractorStrength;
    BoidCap mBaseCap;

  private:
    // Running sums over the default type's live boids while steerBoids runs: the positions of
    // those inside the box and the velocities of all. A boid is taken out while it steers and
    // put back once it has moved, so later boids see its new state as the queries would. In
    // double, the means differ from the queries' float sums by those sums' own rounding only.
    struct SteeringSums {
        double mPos[3];
        double mVel[3];
        int mNumPos;
        int mNumVel;
    };
    // The cohesion centre and the alignment velocity one boid steers by: the flock's means of its
    // type without it (from the running sums while they run).
    CVector steeringCentreFor(const Boid& b) const;
    CVector steeringAvgVelFor(const Boid& b) const;
    // One boid into (+1) or out of (-1) the running sums, by its current state.
    void countInSteeringSums(const Boid& b, int sign);
    // The live boids' positions packed by axis while steerBoids runs, each boid's copied as it
    // moves: the sight test of every pair reads a few cache lines instead of the whole table.
    struct SteeringCopy {
        float mX[kMaxBoids];
        float mY[kMaxBoids];
        float mZ[kMaxBoids];
        int32_t mLive[kMaxBoids]; // -1 alive, 0 dead
        float mSightLimitSq;
    };
    void copyForSteering(int i);
    // getNeighbors from the packed copy: the same boids in the same order.
    void getNeighborsFromCopy(int i, int* out, int& n) const;
    // The owner's kill rules for one boid: asked, told, then dead; no owner: just dead.
    void killThroughOwner(int i, int player);
    // The velocity rule of step 6 for one vector.
    void clampSpeed(CVector& v) const;
    // The tower's local player; -1 without a tower.
    int towerLocalPlayer() const;
    // Whether the owner is a level flock, and its statistic and death effect.
    bool ownerIsLevelFlock() const;
    // The first time a step that needs the tower finds none, one debug line says so.
    void noTowerOnce(const char* what);

    bool mToldNoTower = false;
    bool mSteeringPassOn = false;
    SteeringSums mSteeringSums{};
    SteeringCopy mSteeringCopy{};
};

// The closest points of segments p1-q1 and p2-q2: s on the first, t on the second; the squared
// distance between them.
float mySegSegDistSq(const CVector& p1, const CVector& q1, const CVector& p2, const CVector& q2, float& s, float& t);
// The largest squared distance whose rounded square root is still below `bound` (-1 when none
// is): a squared distance at most this passes the strict test distance < bound, and no other
// does, so the root is needed only for what passes.
float flockNearerThanSq(float bound);
// The point of an oriented box (centre, half extents, Euler orientation) nearest to p.
CVector ClosestPointToOOBB(const CVector& p, const CVector& centre, const CVector& halfExtents,
                           const CEulerAngles& orient);
