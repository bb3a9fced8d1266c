// The flock's contacts with the tower after the boids moved (see flock.h): the owner's
// collision spheres, falling shapes, platforms and stacks, thrown hammers, and the net.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "game/bosses/flock.h"
#include "game/bosses/velbin_flock.h"
#include "game/bosses/velbin_flock_actor.h"
#include "game/core/level_helpers.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

// Falling shapes test this distance against the boid's centre alone, while stacks add mBoidRadius
// to it. With a boid radius of 0.5, a shape touches below 1.1 and a stack below 1.6.
constexpr float kContactShapeRadius = 1.1f; // a falling shape, and a stack's capsule
constexpr float kContactPlatformPush = 0.5f;
const CVector kContactPlatformHalfExtents(6.65f, 0.55f, 6.65f);
constexpr int kContactScoreForCatch = 50;
constexpr int kContactShapeHitParam = 4;
constexpr int kContactMaxMidAir = 128;

CVector contactNormalised(CVector v) {
    v.normalize();
    return v;
}

} // namespace

// The matrix rows serve as the box's axes. The offset from the centre is projected on each,
// clamped to the half extent and added back. With no rotation, the centre at the origin and half
// extents (6.65, 0.55, 6.65), the point (8, 0.2, -1) gives (6.65, 0.2, -1). A point inside the box
// comes back as itself, apart from rounding, so its distance to the result is about zero.
CVector ClosestPointToOOBB(const CVector& p, const CVector& centre, const CVector& halfExtents,
                           const CEulerAngles& orient) {
    const CMatrix m = GenMatrix(orient);
    const CVector rows[3] = {CVector(m.m0, m.m1, m.m2), CVector(m.m3, m.m4, m.m5), CVector(m.m6, m.m7, m.m8)};
    const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    const CVector d = p - centre;
    CVector q = centre;
    for (int k = 0; k < 3; ++k) {
        float t = d * rows[k];
        t = t < -half[k] ? -half[k] : (t > half[k] ? half[k] : t);
        q += rows[k] * t;
    }
    return q;
}

// All callers share one flag, so the first step to report silences the others as long as the flag
// stays set.
void Flock::noTowerOnce(const char* what) {
    if (!mToldNoTower) {
        mToldNoTower = true;
        debugPrintf("Flock: no tower for %s\n", what);
    }
}

int Flock::towerLocalPlayer() const {
    return mTower ? mTower->getLocalPlayerIndex() : -1;
}

// A null owner gives false. The callers rely on a true result before they static_cast mOwner to
// VelbinFlock.
bool Flock::ownerIsLevelFlock() const {
    return mOwner && CEntity::cast(mOwner, VelbinFlock::registryEntry.nameHash) != nullptr;
}

void Flock::addCollisionSphere(const CVector& centreWS, float radius) {
    if (mNumColSpheres >= kMaxColSpheres) {
        debugPrintf("Out Of Collision Sphere Slots!\n");
        return;
    }
    // The centre is converted with the flock's placement at the time of the call, so the flock has
    // to be placed before spheres are added. If it moves afterwards, the stored sphere moves with
    // it.
    mColSphereCenters[mNumColSpheres] = wsToLocal(centreWS);
    mColSphereRadii[mNumColSpheres] = radius;
    ++mNumColSpheres;
}

void Flock::handleSphereCollisions() {
    // Squared distances against each sphere's exact bound: the root only for a boid inside.
    float insideSq[kMaxColSpheres];
    for (int j = 0; j < mNumColSpheres; ++j) {
        // The bound depends only on the sphere, so it is worked out once rather than per boid. A
        // radius of 0 gives -1, which no squared distance can meet, so such a sphere moves
        // nothing.
        insideSq[j] = flockNearerThanSq(mColSphereRadii[j]);
    }
    for (Boid& b : mBoids) {
        if (!b.mAlive) {
            continue;
        }
        // Spheres are applied in the order they were added, each to the position the previous one
        // left, so where they overlap the last has the final say.
        for (int j = 0; j < mNumColSpheres; ++j) {
            const CVector& c = mColSphereCenters[j];
            const float dSq = (b.mPos - c).lengthSq();
            if (dSq <= insideSq[j]) {
                const float d = std::sqrt(dSq);
                const float r = mColSphereRadii[j];
                // The boid slides out along the line from the centre to the surface: at distance 2
                // in a sphere of radius 5, its offset is scaled by 2.5. At the exact centre there
                // is no direction and dividing by d would fail, so it stays there. Its velocity is
                // untouched.
                b.mPos = d > 0.0f ? c + (b.mPos - c) * (r / d) : c;
            }
        }
    }
}

void Flock::updateCollisionWithShapes(float) {
    if (!mTower || mShapeCollisionMode == 0) {
        return;
    }
    VelbinPlatform* platform = mTower->curPlatform();
    if (!platform) {
        return;
    }
    int stacks[kContactMaxMidAir];
    int n = 0;
    platform->getMidAirShapes(n, stacks);
    const VelbinStackMgr& mgr = mTower->mStackMgr;
    for (int s = 0; s < n; ++s) {
        const int stack = stacks[s];
        // The list was taken before the loop, and events or kills for earlier stacks may have run
        // since, so each stack is checked again.
        if (!mgr.isLive(stack)) {
            continue;
        }
        bool stackDone = false;
        for (int j = 0; j < mgr.stack(stack).mCount && !stackDone; ++j) {
            CVector world;
            CQuat rot;
            mgr.getShapePosandOrient(stack, j, world, rot);
            // Boids are kept in local space, so converting the shape once avoids converting every
            // boid to world space.
            const CVector local = wsToLocal(world);
            for (int k = 0; k < kMaxBoids; ++k) {
                if (!mBoids[k].mAlive || distance(mBoids[k].mPos, local) >= kContactShapeRadius) {
                    continue;
                }
                if (mShapeCollisionMode == 1) {
                    const VelbinEvent ev = {
                        eVelbinEventStackKeepsLowest, towerLocalPlayer(), stack, j, kContactShapeHitParam, 4};
                    gVelbinEvents.triggerEvent(ev, false);
                    // The break leaves only the boid loop; this flag also ends the loop over the
                    // stack's shapes.
                    stackDone = true; // one event a stack and frame
                    break;
                }
                if (mShapeCollisionMode == 2) {
                    // The player is -1 because no player caused this kill. There is no break, so
                    // one shape can kill several boids in a frame.
                    killThroughOwner(k, -1);
                }
            }
        }
    }
}

void Flock::moveSphereBoidsOutOfPlatformOOBBOnCollision() {
    if (!mCollideWithPlatforms || !mTower) {
        return;
    }
    const VelbinStackMgr& mgr = mTower->mStackMgr;
    for (Boid& b : mBoids) {
        if (!b.mAlive) {
            continue;
        }
        for (int p = 0; p < mTower->numPlatforms(); ++p) {
            const VelbinPlatform* platform = mTower->getPlatform(p);
            if (!platform) {
                continue;
            }
            const CVector c = wsToLocal(platform->pos);
            const CVector q =
                ClosestPointToOOBB(b.mPos, c, kContactPlatformHalfExtents, quat2euler_L2P(platform->mCurOrientation));
            if (distance(q, b.mPos) >= mBoidRadius) {
                continue;
            }
            if (mDoPhysSim) {
                // The speed is kept and only the direction changes, to point straight away from
                // the nearest box point. It is not a mirror reflection: velocity (3, 0, 4)
                // directly above that point becomes (0, 5, 0).
                b.mVel = contactNormalised(b.mPos - q) * b.mVel.length();
            } else {
                // The boid is first set exactly one radius from the surface, then moved a further
                // 0.5 away from the platform's centre. For a level platform centred at the origin
                // and a radius of 0.5, a boid at (0, 0.9, 0) goes to y 1.05, then 1.55.
                b.mPos = q + contactNormalised(b.mPos - q) * mBoidRadius;
                b.mPos += contactNormalised(b.mPos - c) * kContactPlatformPush;
            }
        }
        for (int s = 0; s < VelbinStackMgr::kMaxStacks; ++s) {
            if (!mgr.isLive(s)) {
                continue;
            }
            const CVector bottom = wsToLocal(mgr.getBottomOfStack(s));
            const CVector top = wsToLocal(mgr.getTopOfTopShapeOnStack(s));
            const CVector seg = top - bottom;
            const float len2 = seg.lengthSq();
            CVector q = bottom;
            // A stack whose ends nearly coincide is treated as a point at its bottom, which avoids
            // dividing by a length close to zero.
            if (len2 >= 1e-6f) {
                // This is the boid's projection along the stack, as a fraction. From (0, 0, 0) to
                // (0, 4, 0), a boid at (1, 6, 0) gives 24 / 16 = 1.5, clamped to 1, so the top is
                // the nearest point.
                float t = ((b.mPos - bottom) * seg) / len2;
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                q = bottom + seg * t;
            }
            // Steering flocks fly through stacks; only bodies bounce off them.
            if (distance(q, b.mPos) < kContactShapeRadius + mBoidRadius && mDoPhysSim) {
                b.mVel = contactNormalised(b.mPos - q) * b.mVel.length();
            }
        }
    }
}

void Flock::handleHammerBoidIntersection() {
    if (!mBoidsAreHammerable) {
        return;
    }
    if (!mTower) {
        noTowerOnce("hammers");
        return;
    }
    const bool levelFlock = ownerIsLevelFlock();
    for (int h = 0; h < mTower->mThrownHammers.mCount; ++h) {
        int hits[kMaxBoids];
        for (int& i : hits) {
            i = -1;
        }
        int n = 0;
        getBoidsInSphere(mTower->mThrownHammers[h].mPos, mTower->getThrownHammerRadius() + mBoidRadius, hits, n);
        for (int k = 0; k < n; ++k) {
            const int i = hits[k];
            // The hits were gathered before any was handled, so a listener or an earlier kill may
            // have ended this boid meanwhile.
            if (i < 0 || !mBoids[i].mAlive) {
                continue;
            }
            // The hammer is read again for each boid: a listener may have thrown another.
            VelbinTower::ThrowingHammer& hammer = mTower->mThrownHammers[h];
            const int player = hammer.mPlayer;
            // The statistic, event and vibration come before the owner is asked about the kill, so
            // they do not depend on its answer.
            gVelbinStats.incStat(eStatBoidsHammered, 1, player);
            const VelbinEvent ev = {eVelbinEventBoidHammered, player, i, 0, 0, 2};
            gVelbinEvents.triggerEvent(ev, false);
            vibrateWiimote(player, 1.0f, 1.0f, 0.5f);
            // The event may have changed the hammer array, so the reference is taken afresh before
            // the velocity is read.
            VelbinTower::ThrowingHammer& hit = mTower->mThrownHammers[h];
            // This is stored before the kill so that the owner's handling can already read it.
            mBoids[i].mHitVel = hit.mVel;
            if (levelFlock) {
                const VelbinFlock* owner = static_cast<const VelbinFlock*>(mOwner);
                hit.destroyHammer(static_cast<const char*>(owner->mBoidDeathFXName)[0] == '\0');
                // The score goes to the tower's local player, while the hammer statistic above
                // goes to the thrower.
                gVelbinStats.incStat(eStatScore, kContactScoreForCatch, towerLocalPlayer());
                // kVelbinStatCount is the value that means no extra statistic is set.
                if (owner->mStatToInc != EVelbinStat(kVelbinStatCount)) {
                    gVelbinStats.incStat(owner->mStatToInc, 1, -1);
                }
            }
            killThroughOwner(i, player);
        }
    }
}

void Flock::handleNetBoidIntersection() {
    if (!mBoidsAreNettable || mNetCooldown > 0) {
        return;
    }
    const bool levelFlock = ownerIsLevelFlock();
    VelbinNettableObjectsPool::Options options;
    options.mPlayerMask = mControllersWhoCanNetMe;
    options.mShape = Velbin::EShape(mShapeType);
    // A level flock with a death effect of its own plays that instead of the catch effect.
    options.mPlayEffect =
        !(levelFlock && static_cast<const char*>(static_cast<const VelbinFlock*>(mOwner)->mBoidDeathFXName)[0] != '\0');
    // The shape type decides first, and mIsMineToNet matters only when there is no shape: true
    // then gives eNettablePenalty, false eNettableOther.
    const ENettableObjectTypes type =
        mShapeType != Velbin::eShapeNone ? eNettableShape : (mIsMineToNet ? eNettablePenalty : eNettableOther);
    for (Boid& b : mBoids) {
        b.mNetId = -1;
        if (b.mAlive) {
            // The returned id is the link to doEvent, which finds the caught boid by comparing it
            // with the event's p0.
            b.mNetId = gNettableObjectPool.Add(localToWS(b.mPos), mBoidRadius, type, options);
        }
    }
}

void Flock::doEvent(const VelbinEvent& ev) {
    if (ev.type != eVelbinEventNetCaught) {
        return;
    }
    for (int i = 0; i < kMaxBoids; ++i) {
        Boid& b = mBoids[i];
        if (!b.mAlive || b.mNetId != ev.p0) {
            continue;
        }
        if (!mTower) {
            // The catch's score needs the tower's player: without a tower nothing is counted.
            noTowerOnce("a net catch");
            return;
        }
        const int player = ev.player;
        killThroughOwner(i, player);
        if (ownerIsLevelFlock()) {
            gVelbinStats.incStat(eStatScore, kContactScoreForCatch, towerLocalPlayer());
            const VelbinFlock* owner = static_cast<const VelbinFlock*>(mOwner);
            if (owner->mStatToInc != EVelbinStat(kVelbinStatCount)) {
                gVelbinStats.incStat(owner->mStatToInc, 1, -1);
            }
        }
        gVelbinStats.incStat(eStatBoidsNetted, 1, player);
        const VelbinEvent caught = {eVelbinEventBoidNetted, player, i, 0, 0, 2};
        gVelbinEvents.triggerEvent(caught, false);
        // While this is above zero, handleNetBoidIntersection adds no boids to the pool. Returning
        // here limits each event to one boid.
        mNetCooldown = mNetCooldownFrames;
        return;
    }
}
