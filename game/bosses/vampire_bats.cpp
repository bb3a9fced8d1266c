// Mordle's bats: their flock and attractor, stealing shapes, net catches, and the shapes he
// holds and drains (see velbin_vampire_monster.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/physics/physics.h"
#include "game/bosses/velbin_vampire_monster.h"
#include "game/core/asset_names.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <initializer_list>

namespace {

// Steers Mordle's bats as a flock chasing a moving attractor point, and tracks the shapes they
// steal from the stacks. A shape passes from a landed stack to a carrying bat, then to the one
// shape Mordle holds and drains, and it ends either as a physical shape the net can catch or as a
// grey one that falls and expires. The frame code runs the attractor first, then the flock, then
// the clean-up of dead carriers, so the flock moves towards this frame's point. The attractor
// state, mBatMode and mState are shared with the timed events, and they must agree for the bats to
// stay nettable.
constexpr float kBatPullRadius = 250.0f;
constexpr float kBatPullStrength = 4.0f;
constexpr float kBatPullIgnore = 2.0f;
constexpr float kBatLoopTime = 3.5f;
constexpr unsigned kBatDeadGrey = 0xFF404040u;

// v turned about the vertical axis by int(degrees) degrees.
CVector batTurn(const CVector& v, float degrees) {
    // The angle is cut to a whole number towards zero, so 90.7 degrees turns by 90 and -90.7 by
    // -90; the attractor therefore moves in one-degree steps. 0.0174533 is the number of radians
    // in a degree.
    CMatrix m;
    m.fromQuatL2P(quatRotAxis(float(int(degrees)) * 0.0174533f, CVector(0.0f, 1.0f, 0.0f)));
    return m.xformB2I(v);
}

float batClamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Builds the bats' bounds from a 60-unit cube around the actor, stretched to take in a point 60
// below the last platform's position on each axis and one 60 above the first's. Without platforms
// the cube alone is used. Call it after mPoofPos is set, because the bats are sent there at the
// end.
void VelbinVampireMonster::setupFlock() {
    CBoundingBox3D box(pos - CVector(30.0f, 30.0f, 30.0f), pos + CVector(30.0f, 30.0f, 30.0f));
    if (mTower && mTower->numPlatforms() > 0) {
        const CVector last = mTower->getPlatform(mTower->numPlatforms() - 1)->pos - CVector(60.0f, 60.0f, 60.0f);
        const CVector first = mTower->getPlatform(0)->pos + CVector(60.0f, 60.0f, 60.0f);
        for (const CVector& p : {last, first}) {
            box.min = CVector(std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z));
            box.max = CVector(std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z));
        }
    }
    mBatHomePos = (box.min + box.max) * 0.5f;
    // mBoundingVol is the full size of the box, not half of it: a box from -30 to 30 gives 60 on
    // that axis.
    mFlock.mBoundingVol = box.max - box.min;
    mFlock.mBoidSightDist = 4.0f;
    mFlock.mCenterOfFlockInfluence = 0.9f;
    mFlock.mAvoidanceInfluence = -0.1f;
    mFlock.mFlockVelInfluence = 0.8f;
    mFlock.mBoundsAvoidanceInfluence = 1.0f;
    mFlock.mLimitYInfluence = 0.5f;
    mFlock.mRotVel = 720.0f;
    mFlock.mInitVel = 25.0f;
    mFlock.mMaxVel = 60.0f;
    mFlock.mDoPhysSim = false;
    mFlock.mOrientToVel = true;
    mFlock.mWrapBoids = false;
    mFlock.mReflectWhenWrappingBounds = false;
    mFlock.mBoidsAreNettable = false;
    mFlock.mBoidsAreHammerable = false;
    mFlock.mNetCooldownFrames = 3;
    // Bat model 0 stands for the whole flock here. If it did not load, a unit cube keeps the
    // boids' size non-zero.
    const CBoundingBox3D batBox = mBatModels[0].isModelLoaded()
                                      ? mBatModels[0].getGoodBoundingBox()
                                      : CBoundingBox3D(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
    mFlock.finalizeInit(this, pos, mNumBats, batBox);
    // The box's centre is the flock's home; finalizeInit placed it at the actor.
    mFlock.mPos = mBatHomePos;
    mFlock.mShapeCollisionMode = 0;
    mFlock.slamBoidsToPos(mPoofPos);
    mFlock.mCollideWithPlatforms = true;
}

// Animates the bat models and moves the flock. The models are shared by the boids, so they advance
// once per frame here and not once per bat.
void VelbinVampireMonster::updateBatFlock(float dt) {
    for (CDeformableModelInstance& bat : mBatModels) {
        if (bat.isModelLoaded()) {
            bat.advance(dt);
            bat.poseToAnimation();
        }
    }
    // Mode 2 freezes the flock: its boids stay where they are, and the last line also makes them
    // impossible to net.
    if (mBatMode != 2) {
        mFlock.mPos = mBatHomePos;
        mFlock.update(dt);
    }
    // Bats may be out only while Mordle is turning into them, is them, or is turning back. Any
    // other state switches them off, and this comes before the nettable flag is worked out, so the
    // flag drops in the same frame.
    if (mBatMode == 1 && mState != ePoofIn && mState != ePoofOut && mState != eIsBats) {
        debugPrintf("State Mismatch - something bad happened!\n");
        mBatMode = 2;
    }
    mFlock.mBoidsAreNettable = mBatMode == 1 && !mWon;
}

// Moves the point the flock is drawn to, one case per attractor state. An attack runs gather, loop
// right, loop left, collapse, and the collapse ends in poofIn. The platform collision settings are
// put back on every call, so a state that changes them, as the collapse does, affects only its own
// frames.
void VelbinVampireMonster::updateAttractor(float dt) {
    mAttractorTime += dt;
    const CVector hover = getHoverPosOnCurAttackPlat();
    mFlock.mShapeCollisionMode = 0;
    mFlock.mCollideWithPlatforms = true;
    // Fraction of the current lap: 1.75 seconds of the 3.5 gives 0.5, which is half a circle. The
    // clamp holds the point at the lap's end if a frame overshoots.
    const float f = batClamp(mAttractorTime / kBatLoopTime, 0.0f, 1.0f);
    bool pull = true;
    bool poofIfEmpty = false;
    switch (mAttractorState) {
    case eAttractorOff:
        mShapesGrabbed = 0;
        pull = false;
        break;
    case eAttractorGather:
        mAttractorPos = hover;
        if (distance(mFlock.getFlockCenterOfMassInWS(), hover) <= 25.0f) {
            // Each gathering raises the swarm's limit by 6, up to the number of carried-shape
            // slots, so later swarms can steal more.
            mMaxShapesToGrab = int(batClamp(float(mMaxShapesToGrab + 6), 1.0f, float(kMaxCarriedShapes)));
            setAttractorState(eAttractorLoopRight);
        }
        break;
    case eAttractorLoopRight:
        // The last bat has no collapse into Mordle to end its laps, so the counter ends them: at
        // 10 he is caught even if nobody netted the bat.
        if (mLastBatLoops >= 10) {
            finallyCatchMordle();
        }
        // The circle's centre lies 15 to the side and the arm starts at -15, so the lap begins and
        // ends at the hover point. Halfway, the arm points the other way and the bats are 30 out.
        // The left loop mirrors this with the opposite turn, and the two together draw a figure
        // eight.
        mAttractorPos = hover + CVector(15.0f, 0.0f, 0.0f) + batTurn(CVector(-15.0f, 0.0f, 0.0f), 360.0f * f);
        // Stealing starts a quarter of the way round, as 0.875 is 3.5 / 4. The left loop and the
        // collapse have no such delay.
        if (mAttractorTime >= 0.875f) {
            grabShapeFromCurPlat();
        }
        if (mAttractorTime >= kBatLoopTime) {
            setAttractorState(eAttractorLoopLeft);
        }
        poofIfEmpty = true;
        break;
    case eAttractorLoopLeft:
        mAttractorPos = hover + CVector(-15.0f, 0.0f, 0.0f) + batTurn(CVector(15.0f, 0.0f, 0.0f), -360.0f * f);
        grabShapeFromCurPlat();
        if (mAttractorTime >= kBatLoopTime) {
            setAttractorState(eAttractorCollapse);
        }
        poofIfEmpty = true;
        break;
    case eAttractorCollapse: {
        mFlock.mCollideWithPlatforms = false;
        // The flock collapses on the point left by the previous frame; only afterwards does the
        // point move to the current hover position.
        const float d = mFlock.collapseFlockToPoint(mAttractorPos);
        grabShapeFromCurPlat();
        mAttractorPos = hover;
        // He re-forms once the flock is within 5 units, but not in the first half second, so a
        // swarm that is already tight still shows its collapse.
        if (d <= 5.0f && mAttractorTime > 0.5f) {
            poofIn(mAttractorPos);
        }
        // The last bat goes straight back into its loops from here, and each such pass adds to the
        // lap counter tested in the right loop.
        if (mLastBat) {
            setAttractorState(eAttractorLoopRight);
            ++mLastBatLoops;
        }
        poofIfEmpty = true;
        break;
    }
    case eAttractorCircleWon:
        mAttractorPos = hover + batTurn(CVector(15.0f, 0.0f, 0.0f), 360.0f * f);
        mShapesGrabbed = 0;
        break;
    // The waiting swarm circles the selected platform at radius 7.5 and bobs between 9 and 11
    // above it. The second turn is a fixed offset that depends on the platform: index 2 of 6 gives
    // 120 degrees, so the circle's centre differs from one platform to the next.
    case eAttractorWait: {
        const float s = std::sin(2.0f * 3.1415927f * mAttractorTime / kBatLoopTime);
        const VelbinPlatform* current = mTower ? mTower->curPlatform() : nullptr;
        const int count = mTower && mTower->numPlatforms() > 0 ? mTower->numPlatforms() : 1;
        const float index = mTower ? float(mTower->curSelectedPlatform()) : 0.0f;
        mAttractorPos = (current ? current->pos : pos) +
                        batTurn(CVector(7.5f, 0.0f, 0.0f), 360.0f * mAttractorTime / kBatLoopTime) +
                        batTurn(CVector(7.5f, 0.0f, 0.0f), 360.0f * index / float(count)) +
                        CVector(0.0f, s + 10.0f, 0.0f);
        if (mFlock.getNumAliveBoids() == 0) {
            startTimedEvent(eRespawnWaitingBats, 1.5f);
        }
        break;
    }
    }
    // With every bat netted there is nothing left to loop or collapse, so he re-forms at once
    // instead of waiting out the lap.
    if (poofIfEmpty && mFlock.getNumAliveBoids() == 0) {
        mAttractorPos = hover;
        poofIn(hover);
    }
    mFlock.setSuperAttractor(pull, mAttractorPos, kBatPullRadius, kBatPullStrength, kBatPullIgnore);
}

// Lets the bat nearest the tallest landed stack take that stack's top shape, at most one per call.
// Nothing is taken in the last-bat stage, once the limit is reached, or while the players are
// looking at a platform other than the attack platform.
void VelbinVampireMonster::grabShapeFromCurPlat() {
    if (mLastBat || mShapesGrabbed >= mMaxShapesToGrab || !mTower ||
        mTower->curSelectedPlatform() != getAttackPlatform()) {
        return;
    }
    const VelbinPlatform* p = mTower->getPlatform(getAttackPlatform());
    const int tallest = p ? p->getTallestLandedStack() : -1;
    if (tallest < 0) {
        return;
    }
    const CVector top = mTower->mStackMgr.getTopOfStack(tallest);
    const int bat = mFlock.getClosestBoidToPoint(top);
    // The closest answer is -1 when no bat lives: no dead bat may take a shape.
    if (bat < 0 || !mFlock.mBoids[bat].mAlive || distance(mFlock.localToWS(mFlock.mBoids[bat].mPos), top) > 3.0f) {
        return;
    }
    CarriedShape* free = nullptr;
    for (CarriedShape& c : mCarriedShapes) {
        // A bat carries one shape at a time. If the nearest one is already loaded the call gives
        // up and does not try the next nearest.
        if (c.mActive && c.mBoid == bat) {
            return;
        }
        if (!c.mActive && !free) {
            free = &c;
        }
    }
    if (!free) {
        return;
    }
    VelbinStack& s = mTower->mStackMgr.stack(tallest);
    // The last shape empties the stack outright. Otherwise both counts drop by one but stay at 1
    // or more: a count of 3 with 1 displayed becomes 2 and 1, so a display that lags behind does
    // not show an empty stack.
    if (s.mCount == 1) {
        s.mCount = s.mDisplayedCount = 0;
    } else {
        s.mCount = int(batClamp(float(s.mCount - 1), 1.0f, 255.0f));
        s.mDisplayedCount = int(batClamp(float(s.mDisplayedCount - 1), 1.0f, 255.0f));
    }
    free->mActive = true;
    free->mShape = s.mShape;
    free->mBoid = bat;
    ++mShapesGrabbed;
    startTimedEvent(eSndBatGrabbedShape, 0.1f);
    const int me = localPlayer();
    // The loss is counted twice over, for the local player and under -1 for all players together,
    // each as a running total and for this frame.
    gVelbinStats.incStat(eStatShapesLost, 1, me);
    gVelbinStats.incStat(eStatShapesLostThisFrame, 1, me);
    gVelbinStats.incStat(eStatShapesLostAllPlayers, 1, -1);
    gVelbinStats.incStat(eStatShapesLostAllPlayersThisFrame, 1, -1);
}

// Clears slots whose bat died without the kill callback, such as when the flock is wiped for the
// single bat. These shapes do not return to a stack. The index test comes first because -1 marks a
// slot with no bat.
void VelbinVampireMonster::forgetDeadCarriers() {
    for (CarriedShape& c : mCarriedShapes) {
        if (c.mActive && (c.mBoid < 0 || !mFlock.mBoids[c.mBoid].mAlive)) {
            c = CarriedShape();
        }
    }
}

// Books a netted bat: the count, the effect, the statistic and the return of a shape it carried.
// After Mordle has won, kills are ignored.
void VelbinVampireMonster::boidKilledCallBack(int boid, int) {
    if (mWon) {
        return;
    }
    ++mBatsNettedThisSwarm;
    // The effect plays at most once in three frames. Setting the counter to 0 also makes
    // allowedToKillBoid refuse further kills until process raises it again on the next frame.
    if (mFrameCounter > 2) {
        if (gFlarion) {
            gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapeNetted),
                                  mFlock.localToWS(mFlock.mBoids[boid].mPos));
        }
        mFrameCounter = 0;
    }
    // More than half the swarm counts as a hit on Mordle. With 25 bats, 25 / 2 is 12, so the 13th
    // bat sets the flag.
    if (mBatsNettedThisSwarm > mNumBats / 2) {
        mHitSinceLastPoof = true;
    }
    gVelbinStats.incStat(eStatBatsNetted, 1, localPlayer());
    for (CarriedShape& c : mCarriedShapes) {
        if (c.mActive && c.mBoid == boid) {
            c.mBoid = -1;
            c.mActive = false;
            mShapeToPopBack = c.mShape;
            startTimedEvent(ePopShapeOnStack, 0.5f);
        }
    }
    if (!mLastBat && iRand(0, 100) < 30 && mSndBatCaught.valid()) {
        mSndBatCaught.start(nullptr, nullptr, 0, true);
    }
    if (mLastBat) {
        finallyCatchMordle();
    }
}

// Decides whether the net may take this bat. It refuses for the rest of a frame in which a catch
// effect started, during the last bat's first 0.8 seconds, and after Mordle's win.
bool VelbinVampireMonster::allowedToKillBoid(int boid) {
    if (mFrameCounter == 0 || (mLastBat && mLastBatTime < 0.8f) || mWon) {
        return false;
    }
    for (const CarriedShape& c : mCarriedShapes) {
        if (c.mActive && c.mBoid == boid) {
            // A bat with a shape is much harder to net: about one attempt in ten succeeds.
            return iRand(0, 100) < 10;
        }
    }
    return true;
}

// Puts the shape at the model's triangle tag, relative to where Mordle stands and faces. If the
// model or the tag is absent it takes his own position and orientation, so the shape has a usable
// pose either way.
void VelbinVampireMonster::placeAtTriangleTag(DyingShape& shape) {
    CXForm tag;
    if (mModel.isModelLoaded() && mModel.getTagToBodyMatrix("triangle", &tag, nullptr, 0)) {
        shape.mPos = mPoofPos + tag.extractPos_L2P();
        const CEulerAngles a = tag.extractPBH_L2P();
        shape.mOrient =
            CEulerAngles(mPoofOrient.pitch + a.pitch, mPoofOrient.heading + a.heading, mPoofOrient.bank + a.bank);
        return;
    }
    debugPrintf("Failed finding tag %s in the model %s\n", "triangle", mModel.getModelName());
    shape.mPos = mPoofPos;
    shape.mOrient = mPoofOrient;
}

// Returns the first free slot, or the oldest shape's slot when all are in use, so it cannot fail.
// A caller must therefore expect a slot that is still alive and clean up its effect.
int VelbinVampireMonster::getNewDyingShapeSlot() const {
    int oldest = 0;
    for (int i = 0; i < kMaxDyingShapes; ++i) {
        if (!mDyingShapes[i].mAlive) {
            return i;
        }
        if (mDyingShapes[i].mAge > mDyingShapes[oldest].mAge) {
            oldest = i;
        }
    }
    return oldest;
}

// Moves the first carried shape into Mordle's hands and frees the carrier's slot. A shape he
// already holds also returns true, so calling twice does not use up a second one. False means
// there is nothing to drain.
bool VelbinVampireMonster::grabNextShapeToDrain() {
    if (mHeldDyingShape >= 0) {
        return true;
    }
    CarriedShape* carried = nullptr;
    for (CarriedShape& c : mCarriedShapes) {
        if (c.mActive) {
            carried = &c;
            break;
        }
    }
    if (!carried) {
        return false;
    }
    mHeldDyingShape = getNewDyingShapeSlot();
    DyingShape& d = mDyingShapes[mHeldDyingShape];
    // The slot may be a recycled one with its effect still running. Kill that before the reset
    // below wipes the handle.
    if (gFlarion) {
        gFlarion->killEffect(d.mEffect);
    }
    d = DyingShape();
    d.mShape = carried->mShape;
    d.mAlive = true;
    placeAtTriangleTag(d);
    *carried = CarriedShape();
    return true;
}

// Swaps the held shape for a physical one thrown upwards, with up to 8 of sideways speed. The slot
// is freed at once because the stack manager's shape takes over from here.
bool VelbinVampireMonster::popOffHeldDyingShapeToBeCaughtByNet() {
    if (mHeldDyingShape < 0) {
        return false;
    }
    DyingShape& d = mDyingShapes[mHeldDyingShape];
    placeAtTriangleTag(d);
    if (mTower) {
        const CVector r = randomDirectionVector();
        mTower->mStackMgr.spawnPhysDeathShapeWithoutParent(d.mPos, d.mOrient, Velbin::EShape(d.mShape),
                                                           CVector(8.0f * r.x, 10.0f, 8.0f * r.z));
    }
    d.mAlive = false;
    mHeldDyingShape = -1;
    return true;
}

// Throws the held shape away to expire. It keeps its slot, and the age restarts at 0 because the
// times in updateDyingShapes are then counted from the throw.
bool VelbinVampireMonster::popHeldDyingShapeToDie() {
    if (mHeldDyingShape < 0) {
        return false;
    }
    DyingShape& d = mDyingShapes[mHeldDyingShape];
    throwDyingShape(d);
    d.mVisible = true;
    d.mAge = 0.0f;
    mHeldDyingShape = -1;
    return true;
}

// Gives an upward speed of about 14, a random sideways push, and a spin of 30 to 60 degrees per
// second on each axis with a random sign. The intro's triangle is thrown by the same code.
void VelbinVampireMonster::throwDyingShape(DyingShape& d) {
    const CVector r1 = randomDirectionVector();
    const CVector r2 = randomDirectionVector();
    d.mVel = CVector(14.0f * r1.x, 14.0f, 14.0f * r1.z) + r2 * 1.6f;
    float spin[3];
    for (float& s : spin) {
        s = float(iRand(30, 60)) * 0.0174533f;
        if (fRand(0.0f, 1.0f) < 0.5f) {
            s = -s;
        }
    }
    d.mAngVel = CVector(spin[0], spin[1], spin[2]);
    d.mReleased = true;
}

void VelbinVampireMonster::updateDrainingCineShape(float dt) {
    if (mState != eIntroGlare && mState != eIntroIdle) {
        return;
    }
    const float before = mIntroShapeTime;
    mIntroShapeTime += dt;
    // The intro's triangle stays hidden for 2 seconds, fades to grey over the next 4 and is then
    // thrown. At 4 seconds the fade is (4 - 2) * 0.25 = 0.5.
    if (mIntroShapeTime < 2.0f) {
        mIntroShapeVisible = false;
        return;
    }
    DyingShape& d = mIntroShape;
    if (!d.mReleased) {
        CXForm tag;
        if (mCineModel.isModelLoaded() && mCineModel.getTagToBodyMatrix("triangle", &tag, nullptr, 0)) {
            d.mPos = pos + bodyMatrix.xformB2I(tag.extractPos_L2P());
            const CEulerAngles a = tag.extractPBH_L2P();
            d.mOrient = CEulerAngles(orient.pitch + a.pitch, orient.heading + a.heading, orient.bank + a.bank);
        } else {
            debugPrintf("Failed finding tag %s in the model %s\n", "triangle", mCineModel.getModelName());
            d.mPos = pos;
            d.mOrient = orient;
        }
        d.mShape = 1;
        d.mColor = LerpARGB(GetShapeColor(Velbin::EShape(1)), kBatDeadGrey,
                            batClamp((mIntroShapeTime - 2.0f) * 0.25f, 0.0f, 1.0f));
        mIntroShapeVisible = true;
        // Comparing the time before and after the step catches the one frame that crosses 6
        // seconds, so the triangle is thrown once. From then on mReleased leads to the falling
        // code below.
        if (before <= 6.0f && mIntroShapeTime > 6.0f) {
            throwDyingShape(d);
        }
        return;
    }
    const float gravity = gPhysics ? gPhysics->getGravityVector().y : 0.0f;
    d.mVel.y += gravity * dt;
    d.mPos += d.mVel * dt;
    d.mOrient = CEulerAngles(d.mOrient.pitch + d.mAngVel.x * dt, d.mOrient.heading + d.mAngVel.y * dt,
                             d.mOrient.bank + d.mAngVel.z * dt);
}

void VelbinVampireMonster::updateDyingShapes(float dt) {
    const float gravity = gPhysics ? gPhysics->getGravityVector().y : 0.0f;
    for (int i = 0; i < kMaxDyingShapes; ++i) {
        DyingShape& d = mDyingShapes[i];
        if (!d.mAlive) {
            continue;
        }
        if (d.mReleased) {
            d.mColor = kBatDeadGrey;
        } else {
            // The fade starts 0.7 seconds into the draining animation and spans the rest of it:
            // for a length of 2.7 and an age of 1.7, t is 1.0 / 2.0 = 0.5. A length of exactly 0.7
            // would divide by zero, so t stays 0 and the shape keeps its colour.
            const float span = mStateAnimLengths[eSuckingShape] - 0.7f;
            const float t = span != 0.0f ? batClamp((d.mAge - 0.7f) / span, 0.0f, 999.0f) : 0.0f;
            d.mColor = LerpARGB(GetShapeColor(Velbin::EShape(d.mShape)), kBatDeadGrey, t);
        }
        d.mAge += dt;
        // A held shape follows the tag each frame and is drawn only while he is draining it, after
        // the same 0.7 seconds.
        if (!d.mReleased) {
            placeAtTriangleTag(d);
            d.mVisible = mState == eSuckingShape && mTimeInState > 0.7f;
            continue;
        }
        d.mVel.y += gravity * dt;
        d.mPos += d.mVel * dt;
        d.mAngVel += CVector(1.3f, 1.3f, 1.3f) * dt;
        d.mOrient = CEulerAngles(d.mOrient.pitch + d.mAngVel.x * dt, d.mOrient.heading + d.mAngVel.y * dt,
                                 d.mOrient.bank + d.mAngVel.z * dt);
        // The end of a thrown shape overlaps in three steps: the effect starts after 1.8 seconds
        // and follows the shape, the shape itself vanishes after 2.05, and slot and effect are
        // released after 2.3.
        if (d.mAge > 1.8f && gFlarion) {
            if (gFlarion->isEffectActive(d.mEffect)) {
                gFlarion->setEffectPositionAndOrientation(d.mEffect, d.mPos, d.mOrient);
            } else {
                d.mEffect = gFlarion->startEffect(
                    TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapeDeathGrey), d.mPos,
                    d.mOrient);
            }
        }
        if (d.mAge > 2.05f) {
            d.mVisible = false;
        }
        if (d.mAge > 2.3f) {
            d.mAlive = false;
            if (gFlarion) {
                gFlarion->killEffect(d.mEffect);
            }
            d.mEffect = 0;
        }
    }
}
