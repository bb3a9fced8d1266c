// Mordle's frame, his timed events and his drawing (see velbin_vampire_monster.h).
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/bosses/velbin_vampire_monster.h"
#include "game/core/level_helpers.h"
#include "game/core/notch_rotation.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <initializer_list>

namespace {

// Runs Mordle's fight frame by frame: process advances timers, animation and bats,
// handleTimedEvent carries out whatever falls due, and the display methods draw the result. The
// fight is a chain of delayed events in which one step starts the timer of the next, such as
// camera move, awakening, poof and return to play. mState follows the animation that is playing,
// while mAttackPhase, mAttractorState and mBatMode tell what the tower and the bats are doing.
// Nothing runs until the tower is ready, and the first ready frame only sets up the flock.
const char* const kVampFramePoofInFx = "VampirePoofIn.qfx";
const char* const kVampFramePoofOutFx = "VampirePoofOut.qfx";

void vampFramePlay(HSound& sound) {
    if (sound.valid()) {
        sound.start(nullptr, nullptr, 0, true);
    }
}

// No shapes in the air and at least `least` landed on every slot.
bool vampSlotsFilled(const VelbinPlatform* p, int least) {
    // A shape still in the air could land on any slot, so the platform does not count as filled
    // until it has come down.
    if (!p || p->getNumMidAirShapes() > 0) {
        return false;
    }
    for (int s = 0; s < p->numSlots(); ++s) {
        if (p->getNumLandedShapesOnSlot(PlatformSlot(s)) < least) {
            return false;
        }
    }
    return true;
}

// One shape of the tower's set at the pose (nothing for a kind the set has no model of).
void drawVampShape(CDisplayList& list, int shape, const VelbinTower* tower, const CVector& at, const CMatrix& turn) {
    CModel* model = GetShapeModel(Velbin::EShape(shape), Velbin::EShapeSet(tower ? tower->mShapeSet : 0),
                                  Velbin::eShapeSquishA, Velbin::eShapeDeathNormal);
    if (!model) {
        return;
    }
    list.instance(at, turn);
    if (list.checkBox(model->getBoundingBox(), 0)) {
        model->addToDisplayList(list, nullptr, SModelRenderOptions());
    }
    // The restore pairs with the instance call above and must run even when the box test fails, or
    // later draws would use this shape's frame.
    list.instanceRestore();
}

// One drained shape drawn at once in its colour at the pose, from the world frame.
void drawVampShapeInColour(int shape, const VelbinTower* tower, const CVector& at, const CMatrix& turn,
                           uint32_t colour) {
    CModel* model = GetShapeModel(Velbin::EShape(shape), Velbin::EShapeSet(tower ? tower->mShapeSet : 0),
                                  Velbin::eShapeSquishA, Velbin::eShapeDeathNormal);
    if (!model) {
        return;
    }
    // This changes the renderer's colour and frame directly and does not put them back. The caller
    // has to do that once it has drawn its shapes.
    CMini3D::setARGB(colour);
    CMini3D::setOriginAndInstance(at, turn);
    model->render(nullptr);
}

// The landed shapes every slot of the attack platform needs before a waiting swarm collapses.
int vampWaitFill(int platform) {
    switch (platform) {
    case 2:
        return 5;
    case 4:
        return 3;
    case 5:
        return 2;
    default:
        // With 0 required, a platform with nothing in the air passes at once, so the swarm
        // collapses without waiting for stacks.
        return 0;
    }
}

} // namespace

// One frame of the fight. The order matters: hits are tested before the animation decides the
// state, timers fire before the bats move, and platform locks come after both, so they see the
// phase that a timer may just have changed.
void VelbinVampireMonster::process(float dt) {
    if (!mInitialized) {
        // setupFlock reads the platforms, so it has to wait for the tower. mPoofPos is set first
        // because the bats are placed there.
        if (!mTower || !mTower->wasFinalizeInitCalled()) {
            return;
        }
        mBatHomePos = pos;
        mPoofPos = pos;
        mPoofOrient = orient;
        setupFlock();
        mInitialized = true;
        return;
    }
    const int me = localPlayer();
    // The statistic is held between 0 and 3, although the phase itself can lie outside that range.
    gVelbinStats.setStat(eStatVampireStage, mAttackPhase < 0 ? 0 : (mAttackPhase > 3 ? 3 : mAttackPhase), me);
    mTotalTime += dt;
    mTimeInState += dt;
    mSwayTime += dt;
    ++mFrameCounter;
    if (mLastBat) {
        mLastBatTime += dt;
    }
    // The intro, the capture and pauses hold back the players' hammers and pointer this frame.
    const bool cinematic = mState == eIntroGlare || mState == eIntroIdle || mState == eCaptured;
    // mResumedAfterNet lifts the hold for the three cinematic states, so players can act after the
    // capture even if Mordle is still in eCaptured. A gameplay pause holds them back regardless.
    if (mTower->isGameplayPaused() || (cinematic && !mResumedAfterNet)) {
        mTower->mPointerClaimed = true;
        BlockPointerActionsThisFrame();
    }
    if (mWon) {
        // Takes the lower of the present alpha and half of mWonTime, so this never brightens the
        // HUD.
        const float alpha = 0.5f * mWonTime;
        mTower->setHUDAlpha(mTower->getHUDAlpha() < alpha ? mTower->getHUDAlpha() : alpha);
        mWonTime += dt;
    }
    // eIdleBranch is a crossroads and not a pose: he goes at once to the idle state that fits his
    // lives. About half the time he also draws a random pick, and if it differs from the last one
    // he flickers with both poof effects on the spot.
    if (mState == eIdleBranch) {
        setState(getIdleStateForLives());
        if (iRand(0, 100) >= 50) {
            const int pick = iRand(0, 3);
            if (pick != mLastIdlePick) {
                mLastIdlePick = pick;
                const CVector at = getHoverPosOnCurAttackPlat();
                startPoofEffect(kVampFramePoofOutFx, at, mPoofOrient);
                startPoofEffect(kVampFramePoofInFx, at, mPoofOrient);
            }
        }
    }
    if (mordleCanBeHit()) {
        // A model that did not load has no pose to measure: the hammer's own radius is the reach.
        float reach = mTower->getThrownHammerRadius();
        if (mModel.isModelLoaded()) {
            const CBoundingBox3D& box = mModel.getGoodBoundingBox();
            // Half the box's diagonal serves as his radius. A box of 6 by 8 by 0 has a diagonal of
            // 10 and adds 5 to the hammer's own radius.
            reach += 0.5f * (box.max - box.min).length();
        }
        for (int h = 0; h < mTower->mThrownHammers.mCount; ++h) {
            VelbinTower::ThrowingHammer& hammer = mTower->mThrownHammers[h];
            if (hammer.mDestroyed || distance(hammer.mPos, mPoofPos) > reach) {
                continue;
            }
            hammer.destroyHammer(true);
            hitByHammer();
            // One hit per frame. Other hammers in reach stay in flight, and the next frame tests
            // them against his new state.
            break;
        }
    }
    updateDyingShapes(dt);
    // Asleep, the cine model holds its first frame: its animation must not wake him.
    CDeformableModelInstance* stateModel = mState == eAsleep ? nullptr : getModelForState(mState);
    // The animation leads and mState follows. The loop looks for the first state that uses this
    // model and this animation number, so if the model has moved on to another animation, the
    // state moves with it. States that share both resolve to the lowest one, and a negative number
    // means the state has no animation. enterTimedState runs on each frame with a match, not just
    // on a change.
    if (CDeformableModelInstance* model = stateModel) {
        const int playing = model->mChannels[0].mAnimation;
        bool found = false;
        for (int s = 0; s < eNumMordleStates && !found; ++s) {
            if (getModelForState(s) == model && mStateAnims[s] >= 0 && mStateAnims[s] == playing) {
                found = true;
                mState = EMordleState(s);
                enterTimedState(mState);
            }
        }
        if (!found && model->isModelLoaded()) {
            debugPrintf("Unknown animation number!");
        }
    }
    for (CDeformableModelInstance* model : {&mModel, &mInNetModel, &mWinsModel}) {
        if (model->isModelLoaded()) {
            model->advance(dt);
            model->poseToAnimation();
        }
    }
    if (mCineModel.isModelLoaded()) {
        if (mState == eAsleep) {
            // Restarting the animation and then advancing by the same fixed step gives the same
            // pose each frame, whatever dt is.
            mCineModel.setAnimation(1, 0.0f, -1.0f, 0);
            mCineModel.advance(1.0f / 15.0f);
        } else {
            mCineModel.advance(dt);
        }
        mCineModel.poseToAnimation();
    }
    // While he can be hit, he stays over the attack platform. In the other states mPoofPos keeps
    // its last value, so a poof effect or a new swarm starts from where he was.
    if (mordleCanBeHit() || mWon) {
        mPoofPos = getHoverPosOnCurAttackPlat();
    }
    updateDrainingCineShape(dt);
    for (int e = 0; e < eNumTimedEvents; ++e) {
        // A negative timer is idle. A running one fires once, on the frame it drops below zero, so
        // even a delay of 0.00001 goes through this loop instead of acting at once.
        if (mTimers[e] >= 0.0f) {
            mTimers[e] -= dt;
            if (mTimers[e] < 0.0f) {
                handleTimedEvent(ETimedEvent(e));
            }
        }
    }
    // The attractor goes first because the flock uses its point in the same frame. Carriers are
    // checked last, so drawing does not meet a shape on a bat that has just died. After the
    // capture all three stop.
    if (!mCaught) {
        updateAttractor(dt);
        updateBatFlock(dt);
        forgetDeadCarriers();
    }
    // In phase 0 Mordle sleeps until platform 2 has three landed shapes on every slot and none in
    // the air. mAwakening keeps the wake-up from being started again once its event has run.
    if (mAttackPhase == 0) {
        VelbinPlatform* p2 = mTower->getPlatform(2);
        if (p2) {
            p2->mTDSLocked = true;
            if (!mAwakening && vampSlotsFilled(p2, 3)) {
                p2->mReturnToChuteBlocked = true;
                p2->unlockTotalTDSLock();
                startTimedEvent(eStartMordleAwaken, 0.1f);
            }
        }
    } else if (!mResumedAfterNet) {
        // Once play resumes after the capture the phases are over: platform 5, opened then,
        // stays open for its stacks to reach the terminal.
        const int attack = getAttackPlatform();
        setTowerPlatformLocks(attack);
        // A waiting swarm attacks when the platform is worth raiding: platform 4, for example,
        // needs three landed shapes on each slot.
        if (mAttractorState == eAttractorWait && vampSlotsFilled(mTower->getPlatform(attack), vampWaitFill(attack))) {
            setAttractorState(eAttractorCollapse);
        }
    }
    if (mState == eSuckingShape || mState == eJustHit || mState == eIdle || mState == eIdleWeak ||
        mState == eIdleWeakest || mState == ePoofOut) {
        // The statistic holds the shape kind plus one, so 0 means nothing was caught: a value of 3
        // sends shape 2 back to its stack half a second later.
        const int caught = gVelbinStats.getStat(eStatLastCaughtShapeKindThisFrame, mTower->getLocalCoopPlayerIndex());
        if (caught >= 1) {
            mShapeToPopBack = caught - 1;
            startTimedEvent(ePopShapeOnStack, 0.5f);
        }
    }
    // Read once before the flags are cleared further down, so on the frame a tutorial ends Mordle
    // still waits. He moves on with the next frame.
    const bool tutorialPending = mTutorialBatsShown || mTutorialHammerShown;
    if (mState == eIntroIdle && mTimeInState > 2.0f && !tutorialPending) {
        poofOut();
        startPoofEffect(kVampFramePoofOutFx, pos, orient);
        startTimedEvent(eLerpBackAfterAwaken, 0.5f);
    }
    if (mState == eIdle && !tutorialPending) {
        startTimedEvent(eSuckShape, mStateAnimLengths[ePoofIn]);
    }
    if (mState == eIsBats && !mLastBat) {
        // The wind sound restarts whenever it has run out, but only while the whole swarm is out.
        // The single last bat flies without it.
        if (!mBatWindInstance.isActive() && mSndBatWind.valid()) {
            mBatWindInstance = mSndBatWind.start(nullptr, nullptr, 0, true);
        }
    } else {
        mBatWindInstance.stop(false);
    }
    // The flag is set together with the pause, so finding the game running again means the message
    // has been dismissed. Only then does the camera go to the coffin.
    if (mTutorialBatsShown && !mTower->isGameplayPaused()) {
        mTutorialBatsShown = false;
        startTimedEvent(eLerpToAwaken, 0.2f);
    }
    if (mTutorialHammerShown && !mTower->isGameplayPaused()) {
        mTutorialHammerShown = false;
    }
}

// He can be hit from the moment he starts to appear until he starts to leave. The hammer test and
// the code that keeps him over the platform both use this, so the two agree.
bool VelbinVampireMonster::mordleCanBeHit() const {
    return mState == eSuckingShape || mState == ePoofIn || mState == eJustHit || mState == eIdle ||
           mState == eIdleWeak || mState == eIdleWeakest;
}

// Stolen shapes shield him. While he holds one or has one to take up, a hammer knocks that shape
// loose and costs him nothing; only a hit with no shape left lowers mHitsLeft.
void VelbinVampireMonster::hitByHammer() {
    grabNextShapeToDrain();
    setState(eJustHit);
    mHitSinceLastPoof = true;
    if (iRand(0, 100) < 65) {
        startTimedEvent(eSndHit, 0.01f);
    }
    if (mHeldDyingShape >= 0) {
        startTimedEvent(eDropSuckedShape, 0.00001f);
        return;
    }
    // With 2 hits left, the first blow leaves 1 and he stays. The second finds 1, refills the
    // count to 2, picks the next hover place and sends him off 0.2 seconds later.
    const int before = mHitsLeft--;
    if (before <= 1) {
        mHitsLeft = 2;
        ++mHoverIndex;
        startTimedEvent(ePoofFromIdle, 0.2f);
    }
}

// Carries out one event that has fallen due, and often starts the timer for the next. Events can
// arrive after the fight has moved on, so several cases check the state again before acting.
void VelbinVampireMonster::handleTimedEvent(ETimedEvent e) {
    debugPrintf("Mordle: %s\n", getTimedEventName(e));
    const EMordleState idle = getIdleStateForLives();
    switch (e) {
    case ePoofToBats:
    case ePoofToBatsWaiting:
        // From phase 4 on there is no waiting swarm any more, so this event opens the last-bat
        // stage instead.
        if (e == ePoofToBatsWaiting && mAttackPhase >= 4) {
            lastBatStart();
            break;
        }
        mFlock.slamBoidsToPos(mPoofPos);
        mBatMode = 1;
        setAttractorState(e == ePoofToBats ? eAttractorGather : eAttractorWait);
        startPoofEffect(kVampFramePoofOutFx, mPoofPos, mPoofOrient);
        break;
    case eSuckShape:
        if (grabNextShapeToDrain()) {
            setState(eSuckingShape);
            startTimedEvent(eThrowDeadShape, mStateAnimLengths[eSuckingShape]);
        } else {
            // With nothing to drain he lingers for 4.5 seconds as a target and then leaves, or
            // goes almost at once if he has no hits left.
            startTimedEvent(ePoofFromIdle, mHitsLeft < 1 ? 0.2f : 4.5f);
        }
        startTimedEvent(eSndSuck, 0.75f);
        break;
    case eDropSuckedShape:
    case eThrowDeadShape: {
        // He may have left since the timer started. The throw is dropped then, as setting an idle
        // state would bring him back in the middle of his exit.
        if (e == eThrowDeadShape && (mState == ePoofOut || mState == eIsBats)) {
            break;
        }
        // A hammer blow makes the shape drop where the net can catch it; a drained shape is thrown
        // away to expire.
        const bool popped = e == eDropSuckedShape ? popOffHeldDyingShapeToBeCaughtByNet() : popHeldDyingShapeToDie();
        if (!popped) {
            if (e == eThrowDeadShape) {
                setState(idle);
            }
            break;
        }
        // After a blow the hit animation is left to finish, so the next drain waits for both
        // lengths: 1 second of hit and 2 of idle make 3.
        if (mState == eJustHit) {
            startTimedEvent(eSuckShape, mStateAnimLengths[eJustHit] + mStateAnimLengths[idle]);
        } else {
            setState(idle);
            startTimedEvent(eSuckShape, mStateAnimLengths[idle]);
        }
        break;
    }
    case ePoofFromIdle:
        // Each phase has a floor of lives, 4 minus the phase: 3 in phase 1, 2 in phase 2, 1 in
        // phase 3. Above it he turns back into bats and the phase goes on. At the floor the next
        // phase starts, except that phase 3 with one life left starts the last bat.
        if (mLives == 0 || mLives <= 4 - mAttackPhase) {
            if (mAttackPhase < 3 || mLives != 1) {
                nextPhase();
            } else {
                lastBatStart();
            }
        } else {
            poofOut();
        }
        break;
    case eIncAttackPhase:
        ++mAttackPhase;
        break;
    case ePopShapeOnStack:
        // The shape goes back only if the players are still looking at the attack platform;
        // otherwise it is lost. The pending shape is cleared in both cases. Its kind also serves
        // as the slot number.
        if (mShapeToPopBack != kNoShape && mTower->curSelectedPlatform() == getAttackPlatform()) {
            if (VelbinPlatform* p = mTower->getPlatform(getAttackPlatform())) {
                p->popShapebackOnToLandedStack(PlatformSlot(mShapeToPopBack), true);
            }
        }
        mShapeToPopBack = kNoShape;
        break;
    case eGotoNetCineCam:
        // mNetCine switches drawing to the netted model. The camera stays for 3.5 seconds and then
        // takes 2 to return, so play resumes 5.5 seconds after this event. The timers run even if
        // the camera actor is not found.
        mNetCine = true;
        if (mInNetModel.isModelLoaded()) {
            mInNetModel.setAnimation(1, 0.0f, -1.0f, 0);
        }
        if (CActor* cam = gGameBase->findActorByName("MordleNetCineCam")) {
            mTower->lerpToCineCam(cam, 2.0f, true);
        }
        startTimedEvent(eReturnFromNetCineCam, 3.5f);
        break;
    case eReturnFromNetCineCam:
        mTower->lerpToGameplayCam(2.0f, true);
        startTimedEvent(eResumePlayAfterNettingMordle, 2.0f);
        gVelbinStats.setStat(eStatVampireAwake, 0, 0);
        break;
    case eResumePlayAfterNettingMordle:
        mNetCine = false;
        if (VelbinPlatform* p5 = mTower->getPlatform(5)) {
            p5->mTDSLocked = false;
            p5->mTDS = 0;
            p5->mReturnToChuteBlocked = false;
        }
        mResumedAfterNet = true;
        break;
    case eMordleWins:
        // Runs once, since mWon blocks a second win. Setting the state to eIsBats along with mode
        // 1 keeps updateBatFlock from reporting a mismatch and freezing the bats. The loss itself
        // is sent 2.1 seconds later, through the next two events.
        if (!mWon) {
            setAttractorState(eAttractorCircleWon);
            setState(eIsBats);
            mBatMode = 1;
            mWon = true;
            if (mWinsModel.isModelLoaded()) {
                mWinsModel.setAnimation(1, 0.0f, -1.0f, 0);
            }
            startPoofEffect(kVampFramePoofInFx, getHoverPosOnCurAttackPlat(), mPoofOrient);
            if (VelbinPlatform* selected = mTower->curPlatform()) {
                selected->mReturnToChuteBlocked = true;
            }
            startTimedEvent(eFadeToBlack, 2.0f);
        }
        break;
    case eFadeToBlack:
        startTimedEvent(eTriggerLose, 0.1f);
        break;
    case eTriggerLose: {
        const VelbinEvent lose = {eVelbinEventLevelLost, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(lose, false);
        break;
    }
    case eLerpToAwaken:
        if (CActor* cam = gGameBase->findActorByName("VelbinMordleCam")) {
            mTower->lerpToCineCam(cam, 2.0f, true);
        }
        startTimedEvent(eAwakenMordle, 2.0f);
        break;
    case eAwakenMordle:
        // Only a sleeping Mordle can wake, so a repeated event cannot raise the attack phase a
        // second time.
        if (mState == eAsleep) {
            setState(eIntroGlare);
            startTimedEvent(eIncAttackPhase, 0.1f);
            gVelbinStats.incStat(eStatVampireAwake, 1, 0);
            startTimedEvent(eSndCreak, 0.1f);
            startTimedEvent(eSndSuck, 5.0f);
            startTimedEvent(eSndCoffinLand, 1.7f);
        }
        break;
    case eLerpBackAfterAwaken:
        mTower->lerpToGameplayCam(1.0f, true);
        startTimedEvent(eResumeGameplayAfterAwaken, 1.2f);
        break;
    case eStartMordleAwaken:
        if (!mAwakening) {
            mAwakening = true;
            // Gameplay is paused before the tutorial flag is set. In the other order the flag
            // could be seen with the game running, which process takes as the message having been
            // dismissed.
            if (!mTower->isGameplayPaused()) {
                mTower->pauseGameplay();
            }
            if (!mTutorialBatsShown) {
                mTutorialBatsShown = true;
                mTower->playSA(0, 3.5f);
            }
        }
        break;
    case eResumeGameplayAfterAwaken:
        if (mTower->isGameplayPaused()) {
            mTower->unpauseGameplay();
        }
        break;
    case eRespawnWaitingBats:
        // The swarm may have begun its attack during the delay. Reviving bats then would undo what
        // the players had netted.
        if (mAttractorState == eAttractorWait) {
            mFlock.resNBoids(mNumBats);
            mFlock.slamBoidsToPos(pos);
        }
        break;
    case ePoofToSingleBat:
        // The others are removed without the kill callback, which would count them as netted and,
        // in the last-bat stage, end the fight at once. Boid 0 is then brought back as the single
        // bat.
        mFlock.killAllBoidsNoCallback();
        mFlock.resBoid(0);
        mFlock.slamBoidsToPos(mPoofPos);
        mBatMode = 1;
        setAttractorState(eAttractorGather);
        startPoofEffect(kVampFramePoofOutFx, mPoofPos, mPoofOrient);
        break;
    case eSndBatGrabbedShape:
        // Several bats can steal within moments of each other, so the sound is not started again
        // while it is still playing.
        if (!mBatGrabbedShapeInstance.isActive() && mSndBatGrabbedShape.valid()) {
            mBatGrabbedShapeInstance = mSndBatGrabbedShape.start(nullptr, nullptr, 0, true);
        }
        break;
    case eSndHit:
        vampFramePlay(mSndHit);
        break;
    case eSndCoffinLand:
        vampFramePlay(mSndCoffinLand);
        break;
    case eSndSuck:
        vampFramePlay(mSndSuck);
        break;
    case eSndCreak:
        vampFramePlay(mSndCreak);
        break;
    default:
        break;
    }
}

void VelbinVampireMonster::addToDisplayList(CDisplayList& list) {
    // The callback draws shapes that fly far from the actor. The giant box keeps it from being
    // culled with him, and the real box is put back straight after.
    const CBoundingBox3D saved = getBoundingBox();
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    setBoundingBox(saved);
    if (!mInitialized) {
        return;
    }
    SDeformableModelRenderOptions options;
    options.setDefaults();
    if (!mCaught) {
        if (mState == eIsBats) {
            mHideOnPoofOut = false;
        }
        // He is not drawn while he is bats, during the net scene, or while poofing out with
        // mHideOnPoofOut set. That flag is cleared as soon as the bats state is drawn.
        const bool hidden = mState == eIsBats || mNetCine || (mState == ePoofOut && mHideOnPoofOut);
        CDeformableModelInstance* model = getModelForState(mState);
        if (model && model->isModelLoaded() && !hidden) {
            // This relies on the order of the state enum. States up to eIntroIdle are drawn at the
            // actor's place, the later ones wherever he last appeared, and the separate coffin
            // below is drawn from eSuckingShape on.
            const bool cine = mState <= eIntroIdle;
            list.instance(cine ? pos : mPoofPos, cine ? bodyMatrix : GenMatrix(mPoofOrient));
            model->addToDisplayList(list, options);
            list.instanceRestore();
        }
        if (mState >= eSuckingShape && mCoffin.getModelPtr()) {
            list.instance(pos + mCoffinOffset, bodyMatrix);
            SModelRenderOptions coffin;
            coffin.setDefaults();
            mCoffin.addToDisplayList(list, coffin);
            list.instanceRestore();
        }
        if (mWon && !mNetCine && mWinsModel.isModelLoaded()) {
            list.instance(mPoofPos, GenMatrix(mPoofOrient));
            mWinsModel.addToDisplayList(list, options);
            list.instanceRestore();
        }
        if (mBatMode == 1) {
            // Boid positions are relative to the flock's home, so the bats are drawn inside this
            // outer frame. It is closed before the carried shapes, whose positions are already in
            // world space.
            list.instance(mBatHomePos, kMatrixIdentity);
            for (const Flock::Boid& b : mFlock.mBoids) {
                if (!b.mAlive) {
                    continue;
                }
                // A variant number beyond the loaded set falls back to model 0 instead of reading
                // past the array.
                CDeformableModelInstance& bat = mBatModels[b.mAnimVariant < kNumBatModels ? b.mAnimVariant : 0];
                if (!bat.isModelLoaded()) {
                    continue;
                }
                CMatrix m;
                m.fromQuatL2P(b.getRenderOrient());
                list.instance(b.mPos, m);
                bat.addToDisplayList(list, options);
                list.instanceRestore();
            }
            list.instanceRestore();
            for (const CarriedShape& c : mCarriedShapes) {
                if (c.mActive && c.mBoid >= 0 && mFlock.mBoids[c.mBoid].mAlive) {
                    const Flock::Boid& b = mFlock.mBoids[c.mBoid];
                    CMatrix m;
                    m.fromQuatL2P(b.getRenderOrient());
                    // The shape hangs half a unit below its bat and turns with it.
                    drawVampShape(list, c.mShape, mTower, mFlock.localToWS(b.mPos) - CVector(0.0f, 0.5f, 0.0f), m);
                }
            }
        }
    } else if (mNetCine && mInNetModel.isModelLoaded()) {
        list.instance(mCineInNetPos, GenMatrix(mCineInNetOrient));
        mInNetModel.addToDisplayList(list, options);
        list.instanceRestore();
    }
}

// The drained shapes turn grey while Mordle holds them: drawn here, each in its own colour, and
// the intro's triangle after them.
void VelbinVampireMonster::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {
    if (!mInitialized) {
        return;
    }
    const uint32_t keepColour = CMini3D::constantColorARGB;
    for (const DyingShape& d : mDyingShapes) {
        // Alive and visible are separate: a shape in the first 0.7 seconds of draining, or at the
        // very end of its fall, still holds its slot but is not drawn.
        if (d.mAlive && d.mVisible) {
            drawVampShapeInColour(d.mShape, mTower, d.mPos, GenMatrix(d.mOrient), d.mColor);
        }
    }
    if (mIntroShapeVisible) {
        drawVampShapeInColour(mIntroShape.mShape, mTower, mIntroShape.mPos, GenMatrix(mIntroShape.mOrient),
                              mIntroShape.mColor);
    }
    // Back to the node's own frame and colour, as the display list set them.
    CMini3D::setOriginAndInstance(pos, bodyMatrix);
    CMini3D::setARGB(keepColour);
}
