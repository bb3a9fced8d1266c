// The yeti's set pieces: twisting platform 2, the thrown platform's flight, the icicle and snow
// lump, the ice breath and stack icing, and blocking in front of the tower (see velbin_yeti.h).
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/spline.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/game_view.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/velbin_yeti.h"
#include "game/bosses/yeti_curves.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

// Runs the boss's set pieces as per-frame steps that stay idle until a timer, flag or body state
// arms them. The twist and breath timers count down and the icicle timer counts up; for all three
// a negative value means idle. Later beats such as sounds, camera moves and the turn itself are
// handed to schedule() and not done in place. mPostThrow divides the fight: twisting stops once it
// is set, and new ice breaths start only after it. setupThrownPlat has to fill the curve before
// updateThrownPlat flies along it.
constexpr float kYetiPi = 3.14159265f;
constexpr float kYetiDegToRad = 0.0174533f;
constexpr int kYetiBreathPathPos = 5; // the core path's radial position
const char* const kYetiSnowBurstEffect = "EnvIceYetiSnowBurst.qfx";

float setPieceClamp01(float f) {
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// One generator step as a fraction in [0, 1).
float yetiRandomFraction() {
    return float(unsigned(inlineRand())) / 2147483648.0f;
}

CVector yetiNormalised(const CVector& v) {
    CVector n = v;
    // A zero vector comes back unchanged, so coinciding points never lead to a division by zero.
    if (n.length() > 0.0f) {
        n.normalize();
    }
    return n;
}

int yetiWrap360(int degrees) {
    // The remainder keeps the sign of its input in C++, so -30 gives -30 here and 330 after the
    // correction.
    const int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

} // namespace

// ---- Twisting ----------------------------------------------------------------------------------

void VelbinYeti::updateTwisting(float dt) {
    const bool holding =
        mBodyState == eBodyHoldingPlatform || mBodyState == eBodyTwistLeft || mBodyState == eBodyTwistRight;
    VelbinPlatform* p2 = platform(2);
    if (mPostThrow || !holding || !p2) {
        return;
    }
    // Locking comes before the timer check, so the platform is held even while no twist is due.
    p2->mTwistLock = true;
    if (mTwistTimer < 0.0f) {
        return;
    }
    mTwistTimer -= dt;
    if (mTwistCount == 0 && p2->mClosestStack.mStack >= 0) {
        mTwistTimer = -1.0f; // the first twist comes as soon as a stack heads for the platform
    }
    const VelbinPlatform* current = mTower->curPlatform();
    // The view may be null, which counts as no cinematic camera.
    const bool cineCam = mTower->mView && mTower->mView->mCineCam;
    if (mTwistTimer <= 0.0f && current && !current->isInvisible() && !cineCam) {
        startPlatformTwist();
        // The next wait lies between 2 and 6 seconds; a fraction of 0.25 gives 3.
        mTwistTimer = 2.0f + 4.0f * yetiRandomFraction();
    }
}

void VelbinYeti::startPlatformTwist() {
    if (VelbinPlatform* p2 = platform(2)) {
        p2->mTwistLock = false;
    }
    mTwistNotches = 0;
    mTwistPending = false;
    // Even odds for one notch either way. The sign also picks the animation below, so the two must
    // stay paired: -1 with the right twist, +1 with the left.
    const int notches = yetiRandomFraction() < 0.5f ? -1 : +1;
    mTwistNotches = notches;
    mTwistPending = true;
    const EGrummetBodyState state = notches < 0 ? eBodyTwistRight : eBodyTwistLeft;
    setBodyState(state, 0.2f);
    // The release is timed by the length of the chosen animation, so it must be scheduled after
    // the state is picked.
    schedule(eLetGoOfPlatform, mAnimLengths[state]);
    if (inlineRand() % 100 < 30) {
        schedule(eSoundPain, 0.3f);
    }
    // A count above zero ends the shortcut in updateTwisting that brings the first twist forward.
    ++mTwistCount;
    schedule(eDoPlatformTwist, 0.3f);
}

// ---- The thrown platform -----------------------------------------------------------------------

void VelbinYeti::setupThrownPlat() {
    const VelbinPlatform* from = platform(2);
    const VelbinPlatform* to = platform(5);
    if (!from || !to) {
        return; // a level without both platforms has no throw
    }
    const CVector p0 = from->pos;
    const CVector p3 = to->pos;
    const CVector mid = (p0 + p3) * 0.5f;
    // Each inner control point lies on the line from its end towards the midpoint, raised by its
    // own Y setting. With ends at heights 100 and 0 straight above each other, no raise and
    // lengths of 10, the control points sit at heights 90 and 10.
    const CVector a0 = yetiNormalised(mid + CVector(0.0f, mThrowPlatPathT0Y, 0.0f) - p0);
    const CVector a1 = yetiNormalised(mid + CVector(0.0f, mThrowPlatPathT1Y, 0.0f) - p3);
    yetiStoreCubicCoeffs(mThrowCoeffs, p0, p0 + a0 * mThrowPlatPathT0Len, p3 + a1 * mThrowPlatPathT1Len, p3);
    mThrownPlatPos = p0;
}

void VelbinYeti::updateThrownPlat(float dt) {
    if (!mThrownPlatFlying) {
        return;
    }
    CVector p[4];
    yetiCubicControlPoints(mThrowCoeffs, p);
    const float length = approxBezierLength(p[0], p[1], p[2], p[3], 0.001f);
    // The flight loses 0.1 of its speed per second.
    mThrownPlatSpeed += -0.1f * dt;
    const float old = mThrownPlatDist;
    mThrownPlatDist += dt * mThrownPlatSpeed;
    // The share of the length covered serves as the curve parameter. The clamp holds the platform
    // at the end once it is past the length, and a zero length counts as arrived.
    const float t = length > 0.0f ? setPieceClamp01(mThrownPlatDist / length) : 1.0f;
    // Comparing the old and new distance makes this true only on the step that crosses 90 %: for a
    // length of 200, the step that passes 180.
    if (old < 0.9f * length && 0.9f * length <= mThrownPlatDist) {
        schedule(eSoundPlatformLand, 0.1f);
    }
    if (mThrownPlatDist >= length) {
        schedule(eShowLastPlatform, 0.1f);
    }
    mThrownPlatPos = yetiCubicAt(mThrowCoeffs, t);
    const CEulerAngles o(mThrownPlatOrient.pitch + dt * mThrownPlatSpin.pitch,
                         mThrownPlatOrient.heading + dt * mThrownPlatSpin.heading,
                         mThrownPlatOrient.bank + dt * mThrownPlatSpin.bank);
    const VelbinPlatform* to = platform(5);
    if (t < 0.85f || !to) {
        mThrownPlatOrient = o;
    } else {
        // The platform settles into platform 5's pose over the last 15 % of the flight.
        const float a = setPieceClamp01((t - 0.85f) / 0.15f);
        // At t = 0.925 the blend is 0.5. The result is stored and spun again on the next step, so
        // the pull towards the target builds up from frame to frame; at t = 1 the pose is exact.
        mThrownPlatOrient = quat2euler_L2P(slerp(euler2quat_L2P(o), euler2quat_L2P(to->orient), a));
    }
}

// ---- Icicle and snow lump ----------------------------------------------------------------------

void VelbinYeti::updateIcicle(float dt) {
    if (mIcicleTimer >= 0.0f) {
        mIcicleTimer += dt;
    }
    mIcicleVisible = true;
    const VelbinPlatform* chute = platform(0);
    const VelbinPlatform* first = platform(1);
    if (!chute || !first) {
        return;
    }
    // While waiting, the icicle copies the chute's place and orientation on each call, so it
    // follows a chute that moves.
    if (mIcicleTimer < 0.0f) {
        mIciclePos = chute->pos;
        mIcicleOrient = chute->mCurOrientation;
    } else if (mIcicleTimer < 0.7f) {
        const float a = setPieceClamp01(mIcicleTimer / 0.7f);
        // Sixteen pi over the 0.7 seconds makes eight full swings of 0.05 units to either side.
        mIciclePos = chute->pos + CVector(0.05f * std::sin(16.0f * kYetiPi * a), 0.0f, 0.0f);
        mIcicleOrient = chute->mCurOrientation;
    } else if (mIcicleTimer < 1.5f) {
        const float a = setPieceClamp01((mIcicleTimer - 0.7f) / 0.8f);
        // Squaring makes the drop gather speed: at 1.1 seconds a is 0.5 and m is 0.75, so half the
        // time has covered a quarter of the way. Despite its name, start is the lower end, 3 units
        // above platform 1.
        const float m = setPieceClamp01(1.0f - a * a);
        const CVector start = first->pos + CVector(0.0f, 3.0f, 0.0f);
        mIciclePos = start + (chute->pos - start) * m;
    } else {
        // The flag lets the burst and the lump be set up once, although this branch runs on every
        // later call.
        if (!mSnowLumpVisible) {
            // The lump sits at the chute's angle about platform 1's axis (a fraction of a degree
            // past it, by the slot count).
            const int slots = first->numSlots();
            float chuteAngle = float(yetiWrap360(chute->mNotchAspect.mCurAngle)) + float(slots) / 360.0f;
            chuteAngle = std::fmod(chuteAngle, 360.0f);
            if (chuteAngle < 0.0f) {
                chuteAngle += 360.0f;
            }
            // The angle is stored relative to platform 1's own angle: a chute at 90 and a platform
            // at 30 give about 60. It can be negative, as the difference is not wrapped.
            mSnowLumpAngle = chuteAngle - float(yetiWrap360(first->mNotchAspect.mCurAngle));
            // The burst is placed in the world, so it uses the chute's full angle, cut to whole
            // degrees, and not the relative one.
            const float turn = float(int(chuteAngle)) * kYetiDegToRad;
            CMatrix spin;
            spin.fromQuatL2P(quatRotAxis(turn, first->getCurUp()));
            const CVector at = first->pos + spin.xformB2I(CVector(6.6f, 0.0f, 0.0f));
            mSnowBurstEffect = gFlarion ? gFlarion->startEffect(kYetiSnowBurstEffect, at) : 0;
            schedule(eKillSnowBurstEffect, 2.5f);
            mSnowLumpVisible = true;
        }
        mIcicleVisible = false;
    }
}

// ---- Ice breath and stack icing ----------------------------------------------------------------

bool VelbinYeti::getIceBreathPosAndOrient(CVector& pos, CEulerAngles& orient, bool ignoreStacks) {
    CXForm tag = kXFormIdentity;
    float weight = 0.0f;
    if (!mModel.isModelLoaded() || !mModel.getTagToBodyMatrix("breath", &tag, &weight, 0)) {
        debugPrintf("Failed finding tag %s in the model %s\n", "breath", mModel.getModelName());
        // Without the tag the breath starts from the yeti's own position plus the offset.
        tag = kXFormIdentity;
    }
    CMatrix turn;
    turn.fromQuatL2P(mOrient);
    pos = turn.xformB2I(tag.extractTrans()) + mPos + mHackOffset;
    orient = CEulerAngles(0.0f, 0.0f, 0.0f);
    if (ignoreStacks) {
        int index = mTower->curSelectedPlatform();
        // The lower bound keeps the aim off platforms 0 and 1, and also turns a negative selection
        // into 2.
        index = index < 2 ? 2 : index > 100 ? 100 : index;
        const VelbinPlatform* target = platform(index);
        if (!target) {
            return false; // the level lacks that platform: no breath rather than a null aim
        }
        orient = delta2Orient(yetiNormalised(target->pos + CVector(0.0f, 10.0f, 0.0f) - pos));
        return true;
    }
    // The one second taken off matches the delay with which updateStackIcing schedules the breath
    // after starting the animation.
    const float span = mAnimLengths[eBodyIceBreath] - 1.0f;
    const float f = span > 0.0f ? setPieceClamp01(mBreathTimer / span) : 0.0f;
    const VelbinPlatform* current = mTower->curPlatform();
    if (!current || current->getPlatformIdx() != 3 || current->mClosestStack.mStack < 0) {
        return false;
    }
    const float pathLength = current->getShapePathLength(RadialPos(kYetiBreathPathPos));
    // As the timer runs down, f falls and the aim sweeps from 90 % of the path length to the
    // stack's height. With a height of 100, a path of 400 and f = 0.5, it is 50 + 180 = 230.
    const float h = mTower->mStackMgr.stack(current->mClosestStack.mStack).mHeight * (1.0f - f) + 0.9f * pathLength * f;
    CVector target;
    CVector up;
    current->getShapePathPosAndUp(RadialPos(kYetiBreathPathPos), h, target, up);
    orient = delta2Orient(yetiNormalised(target - pos));
    // Position and aim are already filled in here, yet outside the breath state the result is
    // false, which makes updateStackIcing end the breath.
    return mBodyState == eBodyIceBreath;
}

void VelbinYeti::updateStackIcing(float dt) {
    if (mBreathTimer >= 0.0f) {
        mBreathTimer -= dt;
        CVector at;
        CEulerAngles aim(0.0f, 0.0f, 0.0f);
        if (!getIceBreathPosAndOrient(at, aim, mBreathIgnoresStacks)) {
            mBreathTimer = -1.0f;
        } else if (gFlarion && mBreathEffect) {
            gFlarion->setEffectPositionAndOrientation(mBreathEffect, at, aim);
        }
    }
    // This also catches a breath ended just above, so the effect stops on the same call. Clearing
    // the handle keeps it from being killed twice.
    if (mBreathTimer < 0.0f && mBreathEffect) {
        if (gFlarion) {
            gFlarion->killEffect(mBreathEffect);
        }
        mBreathEffect = 0;
    }
    if (!mPostThrow || mBodyState == eBodyIceBreath) {
        return;
    }
    const VelbinPlatform* current = mTower->curPlatform();
    // A breath is triggered by a stack at the torn-out platform 2, while the stack-following aim
    // works only once platform 3 is current.
    if (!current || current->getPlatformIdx() != 2 || !current->isInvisible() || current->mClosestStack.mStack < 0) {
        return;
    }
    const float pathLength = current->getShapePathLength(RadialPos(kYetiBreathPathPos));
    const float p = pathLength > 0.0f
                        ? setPieceClamp01(mTower->mStackMgr.stack(current->mClosestStack.mStack).mHeight / pathLength)
                        : 0.0f;
    // A stack above 85 % of the path length does not trigger a breath yet: on a path of 200, a
    // height of 180 waits and 160 starts it.
    if (p <= 0.85f) {
        setBodyState(eBodyIceBreath, 0.2f);
        schedule(eSoundIceBreath, 0.4f);
        ++mFreezeCount;
        schedule(eStartIceBreath, 1.0f);
    }
}

// ---- Blocking ----------------------------------------------------------------------------------

void VelbinYeti::updateStackBlocking(float) {
    auto* volume = static_cast<VelbinBlockingVolume*>(
        CEntity::cast(gGameBase->findActorByName("YetiBlocker"), VelbinBlockingVolume::registryEntry.nameHash));
    if (!volume) {
        return;
    }
    // In any other body state the volume blocks without a break, and the check for the last camera
    // below is not reached.
    if (mBodyState != eBodyMoveLeftAndRight) {
        volume->mActive = true;
        return;
    }
    const float cycle = mAnimLengths[eBodyMoveLeftAndRight];
    // State time is folded into one cycle: with a cycle of 4 seconds, 10 becomes 2, which falls in
    // the open part. A zero length leaves the time as it is.
    const float t = cycle > 0.0f ? mStateTime - cycle * std::floor(mStateTime / cycle) : mStateTime;
    // Stacks pass only in the middle of each sway.
    volume->mActive = t <= 1.35f || t >= 3.35f;
    const VelbinPlatform* last = platform(5);
    if (last && last->isAnyStackCloserToPlatformThanHeightInCorePathSpace(220.0f) && !mLastCamActive) {
        schedule(eLerpToLastCam, 0.1f);
    }
}
