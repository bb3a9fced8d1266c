// Mordle's states, timed events, attack phases, platform locks, hammer hits and set-up (see
// velbin_vampire_monster.h); the bats and the draining are in vampire_bats.cpp.
#include "game/bosses/velbin_vampire_monster.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <new>

namespace {

// Indexed by EMordleState, so the entries must keep the enum's order; a new state needs an entry
// here and in kMordleStateAnims.
const char* const kMordleStateNames[VelbinVampireMonster::eNumMordleStates] = {
    "eAsleep", "eIntroGlare", "eIntroIdle",   "eSuckingShape", "ePoofIn", "eJustHit",  "eIdleBranch",
    "eIdle",   "eIdleWeak",   "eIdleWeakest", "ePoofOut",      "eIsBats", "eCaptured",
};
// A null entry leaves the state's index in mStateAnims at -1, and setState then changes state
// without starting an animation.
const char* const kMordleStateAnims[VelbinVampireMonster::eNumMordleStates] = {
    nullptr,
    "CharacterBossVampireIntroIntroGlare",
    "CharacterBossVampireIntroIntroIdle",
    "CharacterBossVampireSuckingShape",
    "CharacterBossVampirePoofIn",
    "CharacterBossVampireJustHit",
    "CharacterBossVampireIdleBranch",
    "CharacterBossVampireIdle",
    "CharacterBossVampireIdleWeak",
    "CharacterBossVampireIdleWeakest",
    "CharacterBossVampirePoofOut",
    "CharacterBossVampireIsBats",
    nullptr,
};
// Indexed by ETimedEvent. Events with a null entry are reported by getTimedEventName as unknown,
// though their timers work like the others.
const char* const kMordleTimedEventNames[VelbinVampireMonster::eNumTimedEvents] = {
    "ePoofToBats",
    "ePoofToBatsWaiting",
    "eSuckShape",
    "eDropSuckedShape",
    "eThrowDeadShape",
    "ePoofFromIdle",
    "eIncAttackPhase",
    "ePopShapeOnStack",
    "eGotoNetCineCam",
    "eReturnFromNetCineCam",
    "eResumePlayAfterNettingMordle",
    "eMordleWins",
    "eFadeToBlack",
    "eTriggerLose",
    "eLerpToAwaken",
    "eAwakenMordle",
    "eLerpBackAfterAwaken",
    "eStartMordleAwaken",
    "eResumeGameplayAfterAwaken",
    nullptr,
    "ePoofToSingleBat",
    "eSndBatGrabbedShape",
    "eSndHit",
    nullptr,
    nullptr,
    nullptr,
};

// Indexed by attack phase, 0 to 4; phases 3 and 4 share platform 5.
constexpr int kMordleAttackPlatforms[5] = {1, 2, 4, 5, 5};
// Over platforms 0..6; a tower may hold more platforms, which these tables leave alone.
constexpr int kMordleLockTable[7] = {0, 0, 1, 0, 1, 1, 0};
// Read together with kMordleLockTable: a platform with lock 0 always gets its strength, one with
// lock 1 (2, 4 and 5) gets it only while it is the one attacked.
constexpr int kMordleStrengthTable[7] = {0, 0, 5, 0, 3, 2, 1};
const CVector kMordleHoverOffsets[8] = {
    {15, 0, -2}, {-17, 0, -2}, {-9, 0, -12}, {-10, 0, 7}, {8, 0, 9}, {0, 0, -5}, {7, 0, -2}, {-20, 0, -5},
};
constexpr float kMordleTween = 0.4f;
constexpr float kMordleCineStep = 1.0f / 15.0f;
const char* const kMordlePoofInFx = "VampirePoofIn.qfx";
const char* const kMordlePoofOutFx = "VampirePoofOut.qfx";

// A cue that failed to load is silent, since setup lets sounds fail.
void mordlePlay(HSound& sound) {
    if (sound.valid()) {
        sound.start(nullptr, nullptr, 0, true);
    }
}

} // namespace

ENTITY_CLASS_RECORD(VelbinVampireMonster, VelbinActor, &VelbinVampireMonster::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinVampireMonster)));

void VelbinVampireMonster::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinVampireMonster C;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Mordle In Net Position (x, y, z)", "mCineInNetPos", ENTITY_MEMBER_OFFSET(C, mCineInNetPos),
         int(sizeof(CVector))},
        {P::eDataEulerAngles, "Mordle In Net Orientation (h, p, b)", "mCineInNetOrient",
         ENTITY_MEMBER_OFFSET(C, mCineInNetOrient), int(sizeof(CEulerAngles))},
        {P::eDataVector, "BAD ORIGIN Coffin Offset (x, y, z)", "mCoffinOffset", ENTITY_MEMBER_OFFSET(C, mCoffinOffset),
         int(sizeof(CVector))},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinVampireMonster::CreateFunc() {
    return new (std::nothrow) VelbinVampireMonster;
}

VelbinVampireMonster::VelbinVampireMonster() {
    resetVars();
}

VelbinVampireMonster::~VelbinVampireMonster() {
    mBatWindInstance.stop(true);
    if (gFlarion) {
        // The dying shapes are plain records with no destructor to end their effects, so it is
        // done here, and only if the effect system still exists.
        for (DyingShape& d : mDyingShapes) {
            gFlarion->killEffect(d.mEffect);
        }
        if (mEffectsCached) {
            gFlarion->uncacheEffect(kMordlePoofInFx);
            gFlarion->uncacheEffect(kMordlePoofOutFx);
        }
    }
}

// Also forgets the tower and the animation table, both of which setup fills, so a reset after
// setup leaves him without either until they are found again.
void VelbinVampireMonster::resetVars() {
    mTower = nullptr;
    mInitialized = false;
    mTotalTime = 0.0f;
    mPoofPos = CVector(0.0f, 0.0f, 0.0f);
    mPoofOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    for (int s = 0; s < eNumMordleStates; ++s) {
        mStateAnims[s] = -1;
        mStateAnimLengths[s] = 0.0f;
    }
    // Assigned directly, not through setState, so a reset starts no animation, sound or debug
    // line.
    mState = mTimedState = eAsleep;
    mTimeInState = 0.0f;
    mResumedAfterNet = mLastBat = mCaught = mAwakening = mNetCine = mWon = false;
    mLastBatTime = mWonTime = mSwayTime = 0.0f;
    mLastBatLoops = mHoverIndex = mAttackPhase = mLastIdlePick = mFrameCounter = 0;
    mHitsLeft = 2;
    mBatMode = 0;
    mBatsNettedThisSwarm = 0;
    mNumBats = 100;
    mLives = 4;
    mHitSinceLastPoof = false;
    mAttractorState = eAttractorOff;
    mAttractorTime = 0.0f;
    for (CarriedShape& c : mCarriedShapes) {
        c = CarriedShape();
    }
    mMaxShapesToGrab = mShapesGrabbed = 0;
    mShapeToPopBack = kNoShape;
    for (DyingShape& d : mDyingShapes) {
        d = DyingShape();
    }
    mHeldDyingShape = -1;
    // Negative means not running. Zero would count as a running countdown and make startTimedEvent
    // refuse the event.
    for (float& t : mTimers) {
        t = -1.0f;
    }
    mTutorialBatsShown = mTutorialHammerShown = false;
    mHideOnPoofOut = true;
}

const char* VelbinVampireMonster::getMordleStateName(int state) {
    return state >= 0 && state < eNumMordleStates ? kMordleStateNames[state] : "Unknown State";
}

const char* VelbinVampireMonster::getMordleStateAnimName(int state) {
    return state >= 0 && state < eNumMordleStates ? kMordleStateAnims[state] : nullptr;
}

const char* VelbinVampireMonster::getTimedEventName(int event) {
    const char* name = event >= 0 && event < eNumTimedEvents ? kMordleTimedEventNames[event] : nullptr;
    return name ? name : "Unknown Timed Event";
}

// The ranges rely on the enum's order: the three sleeping and intro states use the cine model,
// eSuckingShape to eIsBats the normal one. eCaptured has none.
CDeformableModelInstance* VelbinVampireMonster::getModelForState(int state) {
    if (state >= eAsleep && state <= eIntroIdle) {
        return &mCineModel;
    }
    if (state >= eSuckingShape && state <= eIsBats) {
        return &mModel;
    }
    return nullptr;
}

int VelbinVampireMonster::localPlayer() const {
    return mTower ? mTower->getLocalPlayerIndex() : 0;
}

bool VelbinVampireMonster::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = 0x10B;
    struct SModelAsset {
        CDeformableModelInstance* model;
        int asset;
        const char* failure;
    };
    const SModelAsset models[] = {
        {&mModel, EnvironmentAsset::AnimatedModel::Boss1, "Failed To Load Mordle!\n"},
        {&mCineModel, EnvironmentAsset::AnimatedModel::Boss2, "Failed To Load Cine Mordle!\n"},
        {&mWinsModel, EnvironmentAsset::AnimatedModel::Boss3, "Failed To Load Cine In Net Mordle!\n"},
        {&mInNetModel, EnvironmentAsset::AnimatedModel::Boss4, "Failed To Load Cine In Net Mordle!\n"},
    };
    // A boss model that can't load ends the set-up, with the reason left in the caller's error;
    // effects and sounds further down may fail without stopping it.
    for (const SModelAsset& m : models) {
        m.model->setModelName(gEnvironmentAssets.mAnimatedModels[m.asset].getModelName());
        if (!m.model->cache(error, warnings, true)) {
            debugPrintf("%s", m.failure);
            return false;
        }
    }
    mCoffin.setModelName(gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1].getModelName());
    if (!mCoffin.cache(error, warnings, true)) {
        debugPrintf("Failed To Load Mordle's coffin!\n");
        return false;
    }
    // Gives the cine model a pose straight away, because eAsleep has no animation for setState to
    // start.
    mCineModel.setAnimation(1, 0.0f, -1.0f, 0);
    mCineModel.advance(kMordleCineStep);
    mCineModel.poseToAnimation();
    // Runs after the models are cached, as the lookup needs a loaded skeleton. States skipped here
    // keep index -1 and length 0 from resetVars.
    for (int s = 0; s < eNumMordleStates; ++s) {
        CDeformableModelInstance* model = getModelForState(s);
        const char* name = kMordleStateAnims[s];
        if (!model || !name || !model->isModelLoaded()) {
            continue;
        }
        mStateAnims[s] = model->getSkeletonPtr()->findAnimationByName(name);
        if (const CSkeletalAnimation* anim = mStateAnims[s] >= 0 ? model->getAnimationPtr(mStateAnims[s]) : nullptr) {
            // Time from the first frame to the last: 31 frames at 30 a second last 1 s. A rate of
            // zero gives length 0 instead of a division by zero.
            mStateAnimLengths[s] = anim->mFps > 0.0f ? float(anim->mNumFrames - 1) / anim->mFps : 0.0f;
        }
    }
    for (CDeformableModelInstance& bat : mBatModels) {
        bat.setModelName(gEnvironmentAssets.mAnimatedModels[EnvironmentAsset::AnimatedModel::Butterfly].getModelName());
        if (!bat.cache(error, warnings, true)) {
            return false;
        }
        bat.setAnimation(1, 0.0f, -1.0f, 0);
        // Each bat model starts at a random point up to 2 s into its animation, so the models
        // don't flap in step.
        bat.advance(2.0f * fRand(0.0f, 1.0f));
        bat.poseToAnimation();
    }
    if (gFlarion) {
        String ignored;
        const bool in = gFlarion->cacheEffect(kMordlePoofInFx, ignored, warnings);
        const bool out = gFlarion->cacheEffect(kMordlePoofOutFx, ignored, warnings);
        mEffectsCached = in || out;
    }
    struct SCue {
        HSound* sound;
        const char* name;
    };
    const SCue cues[] = {{&mSndLastBat, "VampLastBat"},
                         {&mSndPoofIn, "VampPoofIn"},
                         {&mSndPoofOut, "VampPoofOut"},
                         {&mSndCoffinLand, "VampCoffinLand"},
                         {&mSndBatCaught, "VampBatCaught"},
                         {&mSndBatWind, "BatWind"},
                         {&mSndCreak, "VampCreak"},
                         {&mSndSuck, "VampSuck"},
                         {&mSndBatGrabbedShape, "VampBatGrabbedShape"},
                         {&mSndHit, "VampHit"}};
    for (const SCue& cue : cues) {
        String ignored;
        cue.sound->cache(cue.name, ignored, warnings, true);
    }
    // He can run without a tower: the local player is then 0, platform locks are left alone and
    // the hover position falls back to mPoofPos.
    mTower = VelbinTower::findTowerFor(getName());
    if (mTower) {
        mTower->loadSA(0, "TutNetBat.sa");
        mTower->loadSA(1, "TutVampireHammer.sa");
    }
    return true;
}

void VelbinVampireMonster::startTimedEvent(ETimedEvent e, float delay) {
    // A request for a running event is dropped, whichever delay is shorter: with 0.8 s left,
    // asking for 0.3 s changes nothing.
    if (e >= 0 && e < eNumTimedEvents && mTimers[e] < 0.0f) {
        mTimers[e] = delay;
    }
}

void VelbinVampireMonster::setState(EMordleState s) {
    // The model lookup also guards the table: a state outside the enum gets no model, so
    // mStateAnims isn't indexed with it.
    if (CDeformableModelInstance* model = getModelForState(s)) {
        if (model->isModelLoaded() && mStateAnims[s] >= 0) {
            model->setAnimation(mStateAnims[s], 0.0f, kMordleTween, 0);
            if (s == eAsleep || s == eIntroGlare) {
                model->advance(kMordleCineStep);
                model->poseToAnimation();
            }
        }
    }
    mState = s;
    enterTimedState(s);
}

// Setting the current state again returns here, so setState restarts the animation while
// mTimeInState keeps counting from the first entry.
void VelbinVampireMonster::enterTimedState(EMordleState s) {
    if (mTimedState == s) {
        return;
    }
    mTimedState = s;
    mTimeInState = 0.0f;
    debugPrintf("Mordle: %s\n", getMordleStateName(s));
    // mLastBat has to be set before this state is entered, or the cue is missed.
    if (s == eIsBats && mLastBat) {
        mordlePlay(mSndLastBat);
    }
}

VelbinVampireMonster::EMordleState VelbinVampireMonster::getIdleStateForLives() const {
    switch (mLives) {
    case 2:
    case 1:
        return eIdleWeak;
    case 0:
        return eIdleWeakest;
    default:
        return eIdle;
    }
}

int VelbinVampireMonster::getAttackPlatform() const {
    // Clamping keeps the table index valid: phase 7 reads entry 4 and gives platform 5.
    const int phase = mAttackPhase < 0 ? 0 : (mAttackPhase > 4 ? 4 : mAttackPhase);
    return kMordleAttackPlatforms[phase];
}

bool VelbinVampireMonster::allowEvent(const VelbinEvent& ev) {
    // The request may arrive again on later frames; startTimedEvent ignores the repeats, so the
    // 0.5 s runs from the first one.
    if (ev.type == eVelbinEventLoseMeterFull && mState != eAsleep) {
        startTimedEvent(eMordleWins, 0.5f);
        return false;
    }
    return true;
}

void VelbinVampireMonster::startPoofEffect(const char* name, const CVector& at, const CEulerAngles& orient) {
    if (gFlarion) {
        gFlarion->startEffect(name, at, orient);
    }
}

void VelbinVampireMonster::nextPhase() {
    // While he is poofing out or already bats the call is dropped entirely, so lives and phase
    // stay as they are.
    if (mState == ePoofOut || mState == eIsBats) {
        return;
    }
    // mAttackPhase itself isn't touched here, so getAttackPlatform still names the old platform
    // when this returns.
    startTimedEvent(eIncAttackPhase, 0.8f);
    mLives = 4;
    mNumBats = 100;
    mFlock.resNBoids(100);
    setState(ePoofOut);
    mBatsNettedThisSwarm = 0;
    // The event is timed 0.2 s before the animation ends: a 1.2 s poof starts it after 1.0 s.
    startTimedEvent(ePoofToBatsWaiting, mStateAnimLengths[ePoofOut] - 0.2f);
}

void VelbinVampireMonster::lastBatStart() {
    mAttackPhase = 3;
    mNumBats = 1;
    mLastBat = true;
    mLives = 1;
    // The remaining bats go without the kill callback, so they aren't counted as netted and can't
    // set off a capture. This must come before the flock is refilled with one.
    mFlock.killAllBoidsNoCallback();
    mFlock.resNBoids(1);
    setState(ePoofOut);
    mBatsNettedThisSwarm = 0;
    startTimedEvent(ePoofToSingleBat, mStateAnimLengths[ePoofOut] - 0.2f);
}

void VelbinVampireMonster::poofOut() {
    // Tested before the hit is charged, so in phase 3 one remaining life is enough to go straight
    // to the single bat; lastBatStart then sets lives, flock and timer itself.
    if (mAttackPhase == 3 && mLives < 2) {
        lastBatStart();
        return;
    }
    if (mState == ePoofOut || mState == eIsBats) {
        debugPrintf("Tried To Poof Out - but I'm already Bats!\n");
        return;
    }
    // The flag holds one hit, not a count, so a single appearance costs at most one life.
    if (mHitSinceLastPoof) {
        --mLives;
    }
    // 25 bats for each life plus 25, held between 1 and 100. A full 4 lives give 125, cut to 100;
    // 2 lives give 75, and 0 give 25.
    const int bats = (mLives + 1) * 25;
    mNumBats = bats < 1 ? 1 : (bats > 100 ? 100 : bats);
    mHitSinceLastPoof = false;
    // Phase 4 overrides the life count with a single bat, and the test below then marks it as the
    // last.
    if (mAttackPhase == 4) {
        mNumBats = 1;
    }
    if (mNumBats == 1) {
        mLastBat = true;
    }
    mFlock.resNBoids(mNumBats);
    setState(ePoofOut);
    mBatsNettedThisSwarm = 0;
    startTimedEvent(ePoofToBats, mStateAnimLengths[ePoofOut] - 0.2f);
    mordlePlay(mSndPoofOut);
}

void VelbinVampireMonster::poofIn(const CVector& at) {
    mPoofPos = at;
    CVector d = at - (mTower ? mTower->pos : CVector(0.0f, 0.0f, 0.0f));
    d.normalize();
    // He faces along the line from the tower to the poof point. If that direction has no length,
    // he gets the zero orientation.
    mPoofOrient = d.lengthSq() > 0.0f ? delta2Orient(d) : CEulerAngles(0.0f, 0.0f, 0.0f);
    setState(ePoofIn);
    mBatMode = 2;
    setAttractorState(eAttractorOff);
    // Both the stat and this object's flag must be clear. They are updated before the tower is
    // checked, so the tutorial counts as shown even when there is no tower to play it.
    if (gVelbinStats.getStat(eStatHammerTutorialShown, 0) < 1 && !mTutorialHammerShown) {
        gVelbinStats.incStat(eStatHammerTutorialShown, 1, 0);
        mTutorialHammerShown = true;
        if (mTower) {
            mTower->playSA(1, 3.5f);
        }
    }
    if (!mTutorialHammerShown) {
        startTimedEvent(eSuckShape, mStateAnimLengths[ePoofIn]);
        startPoofEffect(kMordlePoofInFx, mPoofPos, mPoofOrient);
        mHitsLeft = 2;
        mSwayTime = 0.0f;
        mordlePlay(mSndPoofIn);
    }
}

void VelbinVampireMonster::finallyCatchMordle() {
    // The pull on the bats ends first. eCaptured has no model, so setState only records the state
    // and restarts its clock, and the cine camera event follows 0.5 s later.
    setAttractorState(eAttractorOff);
    setState(eCaptured);
    mBatMode = 0;
    startTimedEvent(eGotoNetCineCam, 0.5f);
    mCaught = true;
}

void VelbinVampireMonster::setTowerPlatformLocks(int attack) {
    if (!mTower) {
        return;
    }
    // Stops at 7 because the tables end there, even if the tower has more platforms.
    for (int i = 0; i < mTower->numPlatforms() && i < 7; ++i) {
        VelbinPlatform* p = mTower->getPlatform(i);
        if (!p || p->getType() == VelbinPlatform::eChute || p->getType() == VelbinPlatform::eTerminal) {
            continue;
        }
        // With platform 4 attacked, platforms 2 and 5 get 0, platform 4 gets 3 and platform 6
        // keeps its 1.
        p->mTDS = kMordleLockTable[i] == 0 || i == attack ? kMordleStrengthTable[i] : 0;
        if (i == attack) {
            p->mTDSLocked = true;
            // Shapes can't return to the chute from the attacked platform, except while the
            // attractor is waiting.
            p->mReturnToChuteBlocked = mAttractorState != eAttractorWait;
        } else {
            p->mTDSLocked = false;
            p->mReturnToChuteBlocked = false;
        }
    }
    // Matters for a selected platform the loop passed over, such as a chute: when it owns no
    // shapes and the attractor waits, its return is opened too.
    VelbinPlatform* selected = mTower->curPlatform();
    if (selected && selected->getTotalOwnedShapes() == 0 && mAttractorState == eAttractorWait) {
        selected->mReturnToChuteBlocked = false;
    }
}

CVector VelbinVampireMonster::getHoverBasePos(const VelbinPlatform& p) const {
    // Only the offset is scaled, not the platform's position: entry 0 becomes (13.5, 0, -1.8).
    // Masking with 7 wraps the index, so 8 uses entry 0 again.
    return mWon ? p.pos + CVector(5.0f, 8.0f, -15.0f) : p.pos + kMordleHoverOffsets[mHoverIndex & 7] * 0.9f;
}

CVector VelbinVampireMonster::getHoverPosOnCurAttackPlat() {
    if (!mTower) {
        return mPoofPos;
    }
    // After he has won he follows the selected platform; before that he stays with the one his
    // phase attacks.
    const VelbinPlatform* p = mWon ? mTower->curPlatform() : mTower->getPlatform(getAttackPlatform());
    if (!p) {
        return mPoofPos;
    }
    CVector at = getHoverBasePos(*p);
    const int tallest = p->getTallestLandedStack();
    // A negative index means no stack has landed, and a fixed rise of 6 is used. Otherwise he
    // rises by the stack's height: 3 shapes of height 2 lift him by 6.
    if (tallest >= 0) {
        const VelbinStack& s = mTower->mStackMgr.stack(tallest);
        at.y += mTower->mStackMgr.towerShapeHeight(tallest) * float(s.mCount);
    } else {
        at.y += 6.0f;
    }
    // Keeps only the fraction of a 3.6 s cycle. The angle covers 720 degrees in that time, two
    // turns per cycle: at 0.9 s the fraction is 0.25 and the angle 180 degrees.
    float f = mSwayTime / 3.6f;
    f -= std::floor(f);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    CMatrix turn;
    turn.fromQuatL2P(quatRotAxis(float(int(720.0f * f)) * 0.0174533f, CVector(0.0f, 1.0f, 0.0f)));
    // The sway is a circle of radius 0.5 around the vertical axis, so his height isn't affected.
    at += turn.xformB2I(CVector(0.5f, 0.0f, 0.0f));
    CVector d = at - mTower->pos;
    d.normalize();
    mPoofOrient = delta2Orient(d);
    // Replaces the pitch that the direction gave with a fixed 35 degrees or so; the rest of the
    // orientation still faces out from the tower.
    mPoofOrient.pitch = 0.6109f;
    return at;
}
