// The sky-diving game type's frame update (see skydiving_game_type.h): the course, the players'
// steering, the camera, the creatures sent out per ring, the shots, the rules in their fixed
// places, teleporters and the end of the course.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/quat.h"
#include "engine/scene/game_view.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/clock_string.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>

namespace {

// Advances a sky-diving level by one frame. process() steps the state machine, and an unpaused
// frame in play goes on to processInGame(), which moves the fall along the ring course, then the
// players, the camera, the creatures and the shots, tests the hits and ends with the teleporters.
// The fall itself is one static object on VelbinSkydiver that the players share; what a player
// steers is only the angle around the ring. The order inside a frame matters: the rules for
// pickups and misses compare the distance before the fall's step with the distance after it, and
// the ring pointers are read after that step.
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kSkydivingFrameDegToRad = 0.017453292f;
// Compared with x * x + y * y, so the stick has to be pushed past about 0.55 before it steers.
constexpr float kStickDeadZone = 0.3f; // squared length
constexpr float kTurnRate = 3.5f;
constexpr float kSteadyAngle = 0.01f; // degrees
// Multiplied by dt to give the share of the remaining gap closed in a frame: at 1/60 s about 0.13,
// so the camera eases towards its target and does not snap to it.
constexpr float kViewFollowRate = 8.0f;
constexpr float kViewTurnRate = 2.0f;
constexpr float kShakeLean = 0.3f;
constexpr float kBulletRangeSq = 2500.0f; // 50 feet
constexpr float kBossDefeatedEndsAfter = 4.0f;
// Both colours hold white in the low 24 bits, so a blend of the two changes only the alpha and the
// fade does not pass through grey.
constexpr unsigned kClear = 0x00FFFFFF;
constexpr unsigned kWhite = 0xFFFFFFFF;
constexpr int kNunchukType = 6;
constexpr int kStickXAxis = 11;
constexpr int kStickYAxis = 12; // already the stick's y the right way up

// The analogue stick of the controller's extension; zero without one.
void extensionStick(int controller, float& x, float& y) {
    x = y = 0.0f;
    // A player slot can hold -1 when nobody is playing (see resetVars), so the number is checked
    // before gController is indexed. The zeroes set above then count as a stick at rest.
    if (controller < 0 || controller >= 4 || gController[controller].mType != kNunchukType) {
        return;
    }
    x = gController[controller].mAxis[kStickXAxis];
    y = gController[controller].mAxis[kStickYAxis];
}

// The rotation whose columns are the three axes.
CMatrix fromColumns(const CVector& right, const CVector& up, const CVector& forward) {
    // GenMatrix is given the x parts, then the y parts, then the z parts: each argument is a row,
    // which leaves each axis in a column.
    return GenMatrix(CVector(right.x, up.x, forward.x), CVector(right.y, up.y, forward.y),
                     CVector(right.z, up.z, forward.z));
}

// A shared model without its file has nothing to animate.
void animate(CDeformableModelInstance& model, float dt) {
    if (model.isModelLoaded()) {
        UpdateAnimation(model, dt);
    }
}

bool debugFlag(EDebugFlag flag) {
    return gGame->isDebugFlagSet(flag);
}

} // namespace

void VelbinSkydivingGameType::process(float dt) {
    mPlayTime += dt;
    if (debugFlag(eDebugFlagInstaWin)) {
        gVelbinEvents.triggerEvent(VelbinEvent::InstaWin(0), false);
    }
    if (debugFlag(eDebugFlagInstaLose)) {
        gVelbinEvents.triggerEvent(VelbinEvent::InstaLose(0), false);
    }
    mMusic.update(dt);
    mMusic.setEvolvedPercentage(getPercentageInPlay());
    switch (mState) {
    case eStart:
        // The start state lasts a single frame. The clock is zeroed after the change, which also
        // drops the dt added at the top, so play time counts from the first frame in play.
        setState(eInGame);
        mPlayTime = 0.0f;
        break;
    case eInGame:
        if (mGameplayPaused) {
            // Takes off whatever white the course had put on the screen; with processInGame() left
            // out, the fall, the creatures and the shots stand still.
            gGame->fadeFromTo(kClear, kClear, 0.0f);
        } else {
            processInGame(dt);
        }
        break;
    case eCourseCompleted:
    case eAllPlayersOut:
        mMusic.kill();
        // This case is reached on each frame after the end, so the overlay is asked for only while
        // a different one is up.
        if (gVelbinScreenMgr && gVelbinScreenMgr->getOverlayType() != eScrSkydivingResults) {
            gVelbinScreenMgr->gotoNewOverlay(eScrSkydivingResults, unsigned(reinterpret_cast<uintptr_t>(this)));
        }
        break;
    }
    // Outside the switch, so the effect keeps to the view in paused frames and after the end as
    // well.
    updatePlayerCameraEffect();
}

void VelbinSkydivingGameType::updatePlayerCameraEffect() {
    placeAtCurrentView(mPlayerCameraEffect.get());
}

// Leaves early in two cases: when the boss has been beaten for long enough, which completes the
// course, and when there are no rings, as the code after that indexes mSkyRings without a further
// check for an empty list.
void VelbinSkydivingGameType::processInGame(float dt) {
    // One model serves all creatures of a kind, so it is advanced once a frame however many are
    // out, and not at all while the list is empty.
    if (mPibbetRocketeers.mCount > 0) {
        animate(mPibbetRocketeerModel, dt);
    }
    if (mPibbetSkydivers.mCount > 0) {
        animate(mPibbetSkydiverModel, dt);
    }
    animate(mBombModel, dt);
    for (int i = 0; i < mPibbetFormations.mCount; ++i) {
        PibbetFormation& formation = mPibbetFormations[i];
        if (formation.getState() == 0) {
            continue;
        }
        if (formation.mRing) {
            animate(formation.mRing->mPibbetFormationAnimatedModel, dt);
        }
        animate(mPibbetFormationModel, dt);
        // Stops at the first formation whose state is not 0: the formation model is shared, and a
        // second active formation would advance it twice in the same frame.
        break;
    }
    animate(mSkyRingPibbetModel, dt);
    animate(mRocketModel, dt);

    if (mBoss && mBoss->getState() == VelbinSkyBossBase::eDefeated && mBoss->mTimeInState > kBossDefeatedEndsAfter) {
        setState(eCourseCompleted);
        return;
    }
    queuePlayerPanels();
    MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    // The rest needs a ring to fall through.
    if (mSkyRings.mCount == 0) {
        return;
    }
    // Read before course.update(), which may move on to the next ring. With 5 rings, index 4 is
    // the last.
    const bool lastRing = course.getCurrentSkyRingIndex() == mSkyRings.mCount - 1;
    VelbinSkydiver::UpdateCamerasDistanceFromVelbin(*this, dt);
    // Measured from the start of the course and not within the ring, so that the values before and
    // after a ring change can be compared: with a first ring 100 long, going from 98 in it to 3 in
    // the second gives 98 and 103.
    const float distBefore = calculateDistanceAlongCorePath(course.getCurrentSkyRingIndex(), course.mDistance);
    if (course.update(this, dt)) {
        // A true result marks the end of a ring. Clearing both flags lets spawnRingCreatures()
        // send out the creatures of the ring now entered.
        haveCheckedToFlyInRocketPibbetOnThisRingSoFar = false;
        haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar = false;
        if (lastRing) {
            setState(eCourseCompleted);
        }
    }
    const int index = course.getCurrentSkyRingIndex();
    // Falling past the end of the last ring keeps that ring and takes its length back off the
    // distance, so in that frame the pickups and misses measure from a fall gone back up the
    // ring: a shape at the very end must be collected by the frames before.
    const float distNow = calculateDistanceAlongCorePath(index, course.mDistance);
    VelbinSkyRing* current = mSkyRings[index];
    VelbinSkyRing* previous = index > 0 ? mSkyRings[index - 1] : nullptr;
    VelbinSkyRing* next = index + 1 < mSkyRings.mCount ? mSkyRings[index + 1] : nullptr;
    // Rebuilt on each frame in course order; at either end of the course it holds fewer than three
    // rings.
    mNearbySkyRings.n(0);
    if (previous) {
        mNearbySkyRings.add(previous);
    }
    mNearbySkyRings.add(current);
    if (next) {
        mNearbySkyRings.add(next);
    }

    // With nobody skydiving the target stays the present position, and moveCamera() then adds only
    // the shake.
    CVector target = mViewPos;
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        VelbinSkydiver& player = mSkydivers[i];
        player.update(dt);
        if (player.getState() != VelbinSkydiver::eSkydiving) {
            continue;
        }
        updatePointerFeedback(i);
        steerPlayer(i, dt);
        queueRingMarkers(player, *current);
        CVector tangent;
        // The point comes from the shared fall and not from the player, so several skydiving
        // players do not pull the camera apart.
        current->getCorePathSegment().getPosAndTangent(
            course.mDistance - VelbinSkydiver::GetCamerasDistanceFromVelbin(), target, tangent);
    }
    moveCamera(dt, target);
    spawnRingCreatures(*current);

    if (mBoss && current->mFlyInBosses && mBoss->getState() == VelbinSkyBossBase::eWaiting) {
        mBoss->setState(VelbinSkyBossBase::eFlyingIn);
    }
    // finalizeInit() builds one formation per flagged ring in course order, and
    // mNextFormationToFlyIn counts through them in that same order. Clearing the ring's flag keeps
    // it from taking the next ring's formation on the following frame.
    if (current->mFlysInPibbetFormation && mNextFormationToFlyIn < mPibbetFormations.mCount &&
        mPibbetFormations[mNextFormationToFlyIn].getState() == 0) {
        mPibbetFormations[mNextFormationToFlyIn++].startFlyIn();
        current->mFlysInPibbetFormation = false;
    }
    bool allOut = true;
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        allOut = allOut && mSkydivers[i].getState() == VelbinSkydiver::eOut;
    }
    if (allOut) {
        // The frame still runs to its end; process() acts on the new state from the next one.
        setState(eAllPlayersOut);
    }

    // A built-in formation attacks while one of its Pibbets still flies in formation.
    bool formationAttacking = false;
    for (int i = 0; i < mPibbetFormations.mCount; ++i) {
        PibbetFormation& formation = mPibbetFormations[i];
        formation.update(dt);
        formationAttacking = formationAttacking || (formation.getState() != PibbetFormation::eInactive &&
                                                    !formation.hasCustomBehavior() && formation.hasPibbetInFormation());
    }
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        VelbinSkydiver& player = mSkydivers[i];
        // During an attack the players hold the dive pose, except while a hit animation plays,
        // which is not cut off. The test for the pose already playing keeps it from being
        // restarted on each frame. When the attack is over, only players still in that pose go
        // back to idle.
        if (formationAttacking) {
            if (player.isSkydiving() && !player.isPlaying(VelbinSkydiver::eAnimSkyDive) &&
                !player.isPlaying(VelbinSkydiver::eAnimHit) && !player.isPlaying(VelbinSkydiver::eAnimHit2)) {
                player.playAnimation(VelbinSkydiver::eAnimSkyDive);
            }
        } else if (player.isPlaying(VelbinSkydiver::eAnimSkyDive)) {
            player.playAnimation(VelbinSkydiver::eAnimIdle1);
        }
    }

    updateJetPackCreatures(dt);
    updateFallingCreatures(dt);
    for (int i = 0; i < mBulletShapes.mCount;) {
        BulletShape& bullet = mBulletShapes[i];
        bullet.mPosition += bullet.mVelocity * dt;
        // Squared lengths save a root: a shot 51 from the camera gives 2601, over 2500, and is
        // dropped. The index then stays, because the next shot now sits in that place.
        if ((bullet.mPosition - mViewPos).lengthSq() > kBulletRangeSq) {
            mBulletShapes.remove(i, 1);
        } else {
            ++i;
        }
    }
    updateBombs(dt);
    // The hit tests come after shots, bombs and creatures have moved, so they compare positions
    // from the same frame.
    hitNearbyObstaclesWithBullets();
    hitLockedDoorsWithBullets();
    updateRingCreatures();
    hitFormationPibbetsWithBullets();
    hitBossWithBullets();
    updatePlayerHazardsAndPickups(dt, distBefore, distNow);
    countMissedShapesAndComboLevels(distBefore, distNow);
    queueStreakTexts();

    const float length = current->getCorePathSegment().getLength();
    // The share of the ring already fallen through: 25 into a ring of 100 gives 0.25. A ring
    // without length counts as 0 and is not divided by.
    const float t = Clamp(length > 0.0f ? course.mDistance / length : 0.0f, 0.0f, 1.0f);
    // The first ring clears from white as the fall goes through it, and a teleporter ring whitens.
    // From and to are the same colour with no duration, so the fade is set afresh from t on each
    // frame and follows the fall, not the clock.
    if (!current->mIsTeleporter && index == 0) {
        gGame->fadeFromTo(LerpARGB(kWhite, kClear, t), LerpARGB(kWhite, kClear, t), 0.0f);
    } else if (current->mIsTeleporter) {
        gGame->fadeFromTo(LerpARGB(kClear, kWhite, t), LerpARGB(kClear, kWhite, t), 0.0f);
    }
    // Comes last because it can move the fall to another ring, after which the ring pointers above
    // are out of date, and because its own fade has to replace the one just set.
    teleport(previous, *current, next);
}

// Turns one player around the ring towards the stick's direction and picks the matching lean. A
// stick at rest leaves the desired angle equal to the present one, so the method returns without
// touching the animation.
void VelbinSkydivingGameType::steerPlayer(int slot, float dt) {
    VelbinSkydiver& player = mSkydivers[slot];
    MovementAroundRingAspect& place = player.getSkydivingAspect();
    const float angle = place.mAngle;
    float desired = angle;
    float x;
    float y;
    extensionStick(mPlayerControllers[slot], x, y);
    if (x * x + y * y > kStickDeadZone) {
        // This comes to 270 minus the stick's angle: (1, 0) gives 270, (0, 1) gives 180, (-1, 0)
        // gives 90 and (0, -1) gives 360.
        desired = 90.0f + (180.0f - kRadiansToDegrees * std::atan2(y, x));
    }
    if (Equivalent(desired, angle, kSteadyAngle)) {
        return;
    }
    // Lerp treats angles as plain numbers, so the goal must lie on the same turn as the present
    // angle: from -80, a goal of 270 would be a swing of 350 degrees, while the equal goal of -90
    // is one of 10. The helper works in radians.
    desired = kRadiansToDegrees * CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(
                                      desired * kSkydivingFrameDegToRad, angle * kSkydivingFrameDegToRad);
    float turned = Lerp(angle, desired, dt * kTurnRate);
    if (player.isPlaying(VelbinSkydiver::eAnimIdle1) || player.isPlaying(VelbinSkydiver::eAnimIdle2)) {
        // The lean follows the turn.
        const bool ahead = -90.0f < desired && desired < 90.0f;
        const VelbinSkydiver::EAnimation lean = desired >= angle
                                                    ? (ahead ? VelbinSkydiver::eAnimIdle2 : VelbinSkydiver::eAnimIdle1)
                                                    : (ahead ? VelbinSkydiver::eAnimIdle1 : VelbinSkydiver::eAnimIdle2);
        if (!player.isPlaying(lean)) {
            player.playAnimation(lean);
        }
    }
    // Brings the angle back to between -180 and 180. fmod keeps the sign of its first argument,
    // hence the two forms: 190 becomes fmod(370, 360) - 180 = -170, and -190 becomes 180 +
    // fmod(-370, -360) = 170.
    if (turned >= -180.0f) {
        turned = std::fmod(turned + 180.0f, 360.0f) - 180.0f;
    } else {
        turned = 180.0f + std::fmod(turned - 180.0f, -360.0f);
    }
    place.mAngle = turned;
}

void VelbinSkydivingGameType::moveCamera(float dt, const CVector& target) {
    CVector shake(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kMaxPlayers; ++i) {
        const CVector offset = mSkydivers[i].mCamShaker.getPosOffset();
        // The strongest shake wins. They are not summed, so several players hit at once do not
        // throw the camera further than one would.
        if (offset.lengthSq() > shake.lengthSq()) {
            shake = offset;
        }
    }
    // The shake is stored in the position, so the next frame starts from the shaken place and the
    // follow step eases it out again.
    mViewPos = LerpVec(mViewPos, target, kViewFollowRate * dt) + shake;
    const CMatrix& course = VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpaceOrientation();
    const CVector look = GetNormalized(GetForward(course) + shake * kShakeLean);
    const CMatrix aim = fromColumns(GetRight(course), GetUp(course), look);
    // Blended as quaternions, because Euler angles of two nearly equal directions can differ by a
    // full turn and a plain blend would spin the view.
    mViewOrient = quat2euler_L2P(slerp(euler2quat_L2P(mViewOrient), aim.toQuatL2P(), kViewTurnRate * dt));
}

// Sends out a ring's creatures once. The flags are set even when the ring lists no positions, so
// its strings are not parsed again until a ring's end clears the flags.
void VelbinSkydivingGameType::spawnRingCreatures(const VelbinSkyRing& ring) {
    int degrees[kMaxClockPositions];
    if (!haveCheckedToFlyInRocketPibbetOnThisRingSoFar &&
        BuildArrayOfDegreesFromClockFormattedString(degrees, ring.mRocketPibbetPositions)) {
        for (int k = 0; k < CountClockPositions(degrees); ++k) {
            PibbetRocketeer* rocketeer = new PibbetRocketeer;
            // The list holds the only lasting pointer to the creature, and kill() deletes what is
            // still in it.
            mPibbetRocketeers.add(rocketeer);
            rocketeer->init(this);
            rocketeer->getFlyingAspect().mAngle = float(degrees[k]);
        }
    }
    haveCheckedToFlyInRocketPibbetOnThisRingSoFar = true;
    if (!haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar &&
        BuildArrayOfDegreesFromClockFormattedString(degrees, ring.mPibbetSkydiverPositions)) {
        for (int k = 0; k < CountClockPositions(degrees); ++k) {
            PibbetSkydiver* faller = new PibbetSkydiver;
            mPibbetSkydivers.add(faller);
            faller->init(this, float(degrees[k]));
        }
    }
    haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar = true;
}

void VelbinSkydivingGameType::teleport(const VelbinSkyRing* previous, const VelbinSkyRing& current,
                                       const VelbinSkyRing* next) {
    const VelbinSkyRing* teleporter = nullptr;
    // A teleporter normally acts once the fall has moved on to the ring after it. The last ring
    // has none after it and is taken while it is the current one.
    if (previous && previous->mIsTeleporter) {
        teleporter = previous;
    } else if (!next && current.mIsTeleporter) {
        teleporter = &current;
    }
    if (!teleporter) {
        return;
    }
    const int target = teleporter->mSkyRingIndexToTeleportTo;
    // The index is level data, so a bad one is reported and the fall goes on along the course.
    if (target < 0 || target >= mSkyRings.mCount || !mSkyRings[target]) {
        debugPrintf("VelbinSkydivingGameType: teleporter \"%s\" leads to ring %d of %d; not teleporting\n",
                    teleporter->getName(), target, mSkyRings.mCount);
        return;
    }
    MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    course.jumpToSkyRing(this, target);
    // The white fades over the time the fall takes through the target's segment; a fall at rest
    // would take for ever, and the screen would stay white: it clears at once instead.
    if (course.mSpeed > 0.0f) {
        // A target ring 80 long at a speed of 16 clears in 5 seconds.
        gGame->fadeFromTo(kWhite, kClear, mSkyRings[target]->getCorePathSegment().getLength() / course.mSpeed);
    } else {
        gGame->fadeFromTo(kClear, kClear, 0.0f);
    }
}
