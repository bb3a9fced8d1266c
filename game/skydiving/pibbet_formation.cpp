// The Pibbet formations (see pibbet_formation.h).
#include "game/skydiving/pibbet_formation.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiver.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>
#include <cstdio>

namespace {

// Flies one ring's Pibbets around the shared core path and has them drop bombs on the players.
// startFlyIn rebuilds the formation through init and starts it; update then eases the radius and
// ahead values, turns the base angle, and lets each Pibbet place itself from them before the next
// state is chosen. The states mostly set new goals for the two eased values, so movement lags
// behind a state change. With an animated tags model, the tags give places, attacks and the end
// instead. The camera offset written here is a static of VelbinSkydiver, so it outlives the
// formation.
constexpr float kFormationDegToRad = 0.0174533f;
constexpr float kFormationTwoPi = 6.2831853f;
constexpr float kFormationHalfPi = 1.5707964f;
constexpr float kShotDownGoneAfter = 10.0f; // seconds tumbling
constexpr float kBombTowardTarget = 5.0f;   // feet per second on top of the fall
// The eased radius is a float still in motion, so arrival is tested as a band around the goal
// instead of by equality.
constexpr float kRadiusEpsilon = 0.1f;
constexpr float kR = VelbinSkyRing::kRadius;

using FormationSound = SkydivingGameTypeAsset::Sound::EName;

// One draw as a unit value, u = seed × 2^-31.
float formationDraw() {
    // A draw of 1073741824 gives 0.5, the value that splits the two tumbles in shootDown.
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// Maps a unit draw to -0.03 to 0.03, with 0.5 giving 0. CalculatePibbetOrientation uses it both as
// radians (about 1.7 degrees at most) and as a plain offset on an axis component.
float formationJitter() {
    return -0.03f + 0.06f * formationDraw();
}

// One static path aspect stands for the fall, and place, dropBomb and updateBaseAngle all measure
// from it. It is returned by reference, so each call reads the present frame's values.
const MovementAlongCorePathAspect& sharedFall() {
    return VelbinSkydiver::mMovementAlongCorePathAspect;
}

bool named(const String& s) {
    return static_cast<const char*>(s)[0] != 0;
}

// A ring need not have each sound: a handle that leads to no sound plays nothing.
void playRingSound(HSound& sound, const CVector& at) {
    if (sound.dereference()) {
        sound.start(at, nullptr, nullptr, 0);
    }
}

// The tags of a tags model: those its first behaviour's animation file carries.
int countModelTags(const CDeformableModelInstance& model) {
    // Animation 1 is read, so a skeleton with only animation 0 counts as having no tags. The 0
    // gives a formation without Pibbets, which update turns inactive on its first frame.
    const CSkeleton* skeleton = model.mSkeleton;
    if (!skeleton || skeleton->mNumAnimations < 2 || !skeleton->mAnimations[1].mFile) {
        return 0;
    }
    return skeleton->mAnimations[1].mFile->mNumTags;
}

// An index of -1, which the Animation statics hold until they are found, leaves the model's
// animation as it is.
void playFrom(CDeformableModelInstance& model, int animation) {
    if (model.mSkeleton && animation >= 0 && animation < model.mSkeleton->mNumAnimations) {
        model.setAnimation(animation, 0.0f, -1.0f, 0);
    }
}

} // namespace

int PibbetFormation::Animation::Idle1 = -1;
int PibbetFormation::Animation::Attack = -1;
int PibbetFormation::Animation::Hit = -1;

// ---- The formation ---------------------------------------------------------------------------

bool PibbetFormation::hasCustomBehavior() const {
    return mRing && mRing->mPibbetFormationAnimatedTags.isModelLoaded();
}

// A Pibbet tumbling after being shot down no longer counts here, though it still keeps update from
// ending the formation until it is gone.
bool PibbetFormation::hasPibbetInFormation() const {
    for (int i = 0; i < mPibbets.mCount; ++i) {
        if (mPibbets[i].getState() == Pibbet::eInFormation) {
            return true;
        }
    }
    return false;
}

void PibbetFormation::init(VelbinSkydivingGameType* gameType, VelbinSkyRing* ring, float playerWidth,
                           float pibbetWidth) {
    mState = eInactive;
    mGameType = gameType;
    mRing = ring;
    // Drops the behaviour patterns of an earlier flight, since mTags.init below runs only for a
    // ring with a tags model.
    mTags.mBehaviorPatterns.n(0);
    mPlayerWidth = playerWidth;
    mPibbetWidth = pibbetWidth;
    int count = 0;
    if (hasCustomBehavior()) {
        count = countModelTags(ring->mPibbetFormationAnimatedTags);
    } else if (pibbetWidth > 0.0f) {
        // Three player widths are kept free, and each Pibbet takes 1.4 times its own width. If the
        // ring radius were 10, the player 3 and the Pibbet 4 wide, (62.8 - 9) / 5.6 = 9.6 would
        // give 9 Pibbets.
        const float fill = (kFormationTwoPi * kR - 3.0f * playerWidth) / (1.4f * pibbetWidth);
        // Players too wide for the ring make the quotient negative; the count must not follow it
        // below 0.
        count = fill > 0.0f ? int(fill) : 0;
    }
    mPibbets.n(0);
    mPibbets.n(count);
    for (int i = 0; i < count; ++i) {
        Pibbet& p = mPibbets[i];
        p.setState(Pibbet::eInFormation);
        p.mFreeFlight.resetVars();
        p.mOrientation.identity();
        p.mPosition = CVector(0.0f, 0.0f, 0.0f);
        p.mFireTimer = 0.0f;
        // Each Pibbet points back to its formation, so the formation must stay at one address
        // while it has Pibbets.
        p.mFormation = this;
        p.mHealth = ring ? ring->mPibbetFormationHealth : 0;
        p.mDamagedThreshold = ring ? ring->mPibbetFormationHealthDamagedThreshold : 0;
        p.mReticle.initAndResizeBig();
    }
    if (gameType) {
        playFrom(gameType->mPibbetFormationModel, Animation::Idle1);
    }
    if (hasCustomBehavior()) {
        mTags.init(ring->mPibbetFormationAnimatedTags, true);
        if (ring->mPibbetFormationAnimatedModel.isModelLoaded()) {
            playFrom(ring->mPibbetFormationAnimatedModel, 1);
        }
    }
    // The bounds span the goals setState assigns: 0.5, 1 and 3 ring radii here, 0 and 5 ring radii
    // for the ahead value. A new goal outside them needs wider bounds too.
    mRadius = RangedAnimatedVariable<float>(0.5f * kR, 3.0f * kR, kR, 3.0f * kR, 1.0f);
    mAhead = RangedAnimatedVariable<float>(0.0f, 5.0f * kR, 0.0f, 0.0f, 8.0f);
    mBaseAngle = 0.0f;
    VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
    // nextBuiltInState tells the circling before the attack from the one after it by these counts,
    // so a formation that flies again must start from zero.
    for (int32_t& n : mStateEntries) {
        n = 0;
    }
}

// Reuses the game type, ring and widths stored by an earlier init, which must therefore have been
// called once with the real values.
void PibbetFormation::startFlyIn() {
    init(mGameType, mRing, mPlayerWidth, mPibbetWidth);
    // Must follow init, which puts the state back to inactive and clears the entry counts.
    setState(eFlyingIn);
    if (mRing && mRing->mPibbetFormationPositionalSound.dereference()) {
        for (int i = 0; i < mPibbets.mCount; ++i) {
            // The sound starts at the shared fall because init has just set the Pibbets' positions
            // to the origin; place gives them real ones on the next update.
            mPibbets[i].mEngineSound =
                mRing->mPibbetFormationPositionalSound.start(sharedFall().mPosition, nullptr, nullptr, 0);
        }
    }
}

// Runs what belongs to entering a state, then restarts its clock and counts the entry. Setting the
// present state again is not ignored: it counts as a further entry. eApproaching needs no step of
// its own, since the radius has been heading for the ring since init.
void PibbetFormation::setState(EState state) {
    // The names and the entry counts are indexed by the state, so both uses are guarded by the
    // same range check.
    if (state >= 0 && state < eStateCount) {
        static const char* const kNames[eStateCount] = {"inactive",   "flying in", "approaching", "circling",
                                                        "tightening", "attacking", "flying out"};
        debugPrintf("PibbetFormation of %s: %s\n", mRing ? mRing->getName() : "no ring", kNames[state]);
    }
    switch (state) {
    case eInactive:
        // Marking each Pibbet gone also ends its smoke, fire and engine sound, including those
        // still tumbling.
        for (int i = 0; i < mPibbets.mCount; ++i) {
            mPibbets[i].setState(Pibbet::eGone);
        }
        break;
    case eFlyingIn:
        if (mRing && mRing->mPibbetFormationFlyInSound.dereference()) {
            mRing->mPibbetFormationFlyInSound.start(nullptr, nullptr, 0, false);
        }
        break;
    case eCircling:
        if (mGameType) {
            playFrom(mGameType->mPibbetFormationModel, Animation::Idle1);
        }
        // Both values are set because circling can be entered from states that changed either:
        // tightening moves the radius, attacking the ahead value.
        mRadius = kR;
        mAhead = 0.0f;
        VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
        break;
    case eTightening:
        // A radius below that of the ring also switches on the stagger along the path in
        // CalculatePibbetPositionOffsetFromCorePath.
        mRadius = 0.5f * kR;
        break;
    case eAttacking:
        if (mGameType) {
            playFrom(mGameType->mPibbetFormationModel, Animation::Attack);
        }
        mRadius = kR;
        // Bombing depends on the eased ahead value, not on this state: it begins once the value
        // passes 1 and goes on into the next circling until it has dropped back to 1.
        mAhead = 5.0f * kR;
        break;
    case eFlyingOut:
        mRadius = 3.0f * kR;
        VelbinGameTypeAssets::playSound(FormationSound::SkydivePibbetFormationFlyOut);
        break;
    default:
        break;
    }
    mState = state;
    mSecondsInState = 0.0f;
    if (state >= 0 && state < eStateCount) {
        ++mStateEntries[state];
    }
}

// Turns the formation with the first shape chain of the ring the players are falling through.
// Without a game type or a valid ring index the last angle stays.
void PibbetFormation::updateBaseAngle() {
    if (!mGameType) {
        return;
    }
    const int index = sharedFall().getCurrentSkyRingIndex();
    if (index < 0 || index >= mGameType->getNumSkyRings()) {
        return;
    }
    const VelbinSkyRing& ring = *mGameType->getSkyRing(index);
    const VelbinSkyRing::Chain<VelbinSkyRing::Shape>& chain = ring.mShapeChains[0];
    const float k = chain.mSpiralsClockwise ? 1.0f : -1.0f;
    const float length = ring.getCorePathSegment().getLength();
    // The fraction of the segment already fallen through; a segment of no length counts as 0
    // instead of dividing by zero.
    const float through = length > 0.0f ? sharedFall().mDistance / length : 0.0f;
    // The chain's whole twist unwinds to nothing along the segment. With 10 shapes of 6 degrees,
    // not clockwise, a quarter of the way through, the twist is -1 × 60 × 0.75 = -45; a start
    // angle of 90 and heading 0 then give 45.
    const float base =
        k * float(ring.mShapeChainInitialNumShapes) * float(ring.mShapeChainInitialAngleOffset) * (1.0f - through) +
        float(chain.mStartAngle) + ring.orient.heading;
    // fmod keeps the sign, so -400 becomes -40. That is fine for a rotation, but readers can't
    // count on 0 to 360.
    mBaseAngle = std::fmod(base, 360.0f);
}

// The eased values, the tags and the base angle must be brought up to date before the Pibbets,
// because place reads them in the same frame.
void PibbetFormation::update(float dt) {
    if (mState == eInactive) {
        return;
    }
    mSecondsInState += dt;
    mRadius.update(dt);
    mAhead.update(dt);
    const bool custom = hasCustomBehavior();
    if (custom) {
        mTags.update(dt);
    }
    updateBaseAngle();
    // One second into the fly-in the camera offset becomes 0.5 while the radius is still outside
    // the ring; entering eCircling takes it back.
    if (mRadius > kR && ((mState == eFlyingIn && mSecondsInState > 1.0f) || mState == eApproaching)) {
        VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.5f;
    }
    // Starts true, so a formation with no Pibbets ends at once.
    bool allGone = true;
    for (int i = 0; i < mPibbets.mCount; ++i) {
        // The index is the Pibbet's fixed slot. Shot-down Pibbets keep theirs, so the others don't
        // close the gap.
        mPibbets[i].update(dt, i);
        allGone = allGone && mPibbets[i].getState() == Pibbet::eGone;
    }
    if (allGone) {
        setState(eInactive);
        return;
    }
    if (custom) {
        // With a tags model the formation ends when no behaviour is current, and the return below
        // keeps the built-in timings from applying to it.
        if (mTags.calculateCurrentBehaviorIndex() == -1) {
            setState(eInactive);
        }
        return;
    }
    nextBuiltInState();
}

// The usual run is: fly in for 3 seconds, approach until on the ring, circle for just over 4,
// attack for just over 10, circle for 4 again, fly out. Approaching and flying out end by radius,
// the other states by time.
void PibbetFormation::nextBuiltInState() {
    const float r = mRadius;
    switch (mState) {
    case eFlyingIn:
        if (mSecondsInState >= 3.0f) {
            setState(eApproaching);
        }
        break;
    case eApproaching:
        if (kR - kRadiusEpsilon < r && r < kR + kRadiusEpsilon) {
            setState(eCircling);
        }
        break;
    case eCircling:
        // An attack already on record marks this as the later circling, which leads out. This test
        // must come first, as the branches below would otherwise be considered again.
        if (mSecondsInState > 4.0f && mStateEntries[eAttacking] > 0) {
            setState(eFlyingOut);
        } else if (mSecondsInState > 6.0f && mStateEntries[eTightening] == 0) {
            setState(eTightening);
        } else if (mSecondsInState > 4.0f && mStateEntries[eAttacking] == 0) {
            setState(eAttacking);
        }
        break;
    case eTightening:
        if (mSecondsInState > 4.0f) {
            setState(eCircling);
        }
        break;
    case eAttacking:
        if (mSecondsInState > 10.0f) {
            setState(eCircling);
        }
        break;
    case eFlyingOut:
        if (3.0f * kR - kRadiusEpsilon < r && r < 3.0f * kR + kRadiusEpsilon) {
            setState(eInactive);
        }
        break;
    default:
        break;
    }
}

// ---- The built-in layout ------------------------------------------------------------------------

float PibbetFormation::CalculatePibbetOffsetAngle(int index, int count, float baseAngle) {
    // The circle has count + 3 slots and the Pibbets take slots 2 to count + 1, leaving three
    // neighbouring slots empty, centred on the base angle. With 9 Pibbets and base 0 a slot is 30
    // degrees, the first Pibbet sits at 60, the last at 300, and the gap lies between them through
    // 0.
    return baseAngle + 360.0f * float(index + 2) / float(count + 3);
}

CVector PibbetFormation::CalculateDirectionToPibbetFromCorePath(const CMatrix& core, float angle) {
    CMatrix turn;
    // The turn is about the core's forward axis, so the direction stays square to the path. Angle
    // 0 is straight against the core's up, 180 along it.
    turn.fromQuatL2P(quatRotAxis(angle * kFormationDegToRad, GetForward(core)));
    const CVector up = GetUp(core);
    return turn.xformB2I(CVector(-up.x, -up.y, -up.z));
}

CVector PibbetFormation::CalculatePibbetPositionOffsetFromCorePath(int index, const CVector& direction,
                                                                   const CVector& forward, float radius, float ahead) {
    // Tightened Pibbets stagger along the path, the odd ones a little behind the even ones.
    const float extra = radius < kR ? (index % 2 == 0 ? 2.0f : 1.5f) * (kR - radius) * kR : 0.0f;
    // The stagger is 0 when the radius equals the ring's, so Pibbets slide into it without a jump.
    // If the ring radius were 10, a radius of 8 would move even Pibbets 40 and odd ones 30 further
    // ahead.
    return direction * radius + forward * (ahead + extra);
}

CMatrix PibbetFormation::CalculatePibbetOrientation(const CMatrix& core, CVector direction, float, float) {
    const CVector row0(core.m0, core.m1, core.m2);
    const CVector row1(core.m3, core.m4, core.m5);
    const CVector row2(core.m6, core.m7, core.m8);
    // Rounding can push the product of two unit vectors slightly past 1, for which acos gives NaN.
    const float c = Clamp(row1 * direction, -1.0f, 1.0f);
    float theta = std::acos(c);
    // acos only tells 0 to pi, so the side is taken from the first row: a direction on its
    // positive side turns the other way.
    if (direction * row0 > 0.0f) {
        theta = -theta;
    }
    // place calls this each frame, so the fresh draws make the Pibbets tremble instead of giving
    // each a fixed tilt.
    const float u1 = formationJitter();
    const float u2 = formationJitter();
    const float u3 = formationJitter();
    // The jitter changes the axis's length, so it is brought back to unit length before the
    // rotation is built.
    const CVector axis = GetNormalized(row2 + CVector(u3, u2, u1));
    theta += formationJitter();
    CMatrix m;
    m.fromQuatL2P(quatRotAxis(theta, axis));
    return m;
}

// ---- One Pibbet ---------------------------------------------------------------------------------

PibbetFormation::Pibbet::~Pibbet() {
    endEffectsAndSound();
}

void PibbetFormation::Pibbet::endEffectsAndSound() {
    gFlarion->killEffect(mBurningEffect);
    gFlarion->killEffect(mSmokingEffect);
    // Clearing the handles matters because this runs again in the destructor after eGone; by then
    // they must not name effects that are no longer this Pibbet's.
    mBurningEffect = mSmokingEffect = kNoEffect;
    mEngineSound.stop(false);
    mEngineSound = HSoundInstance();
}

// The entry work runs before mState changes. Setting eShotDown a second time would start the
// tumble and its effects over again.
void PibbetFormation::Pibbet::setState(EState state) {
    if (state == eShotDown) {
        debugPrintf("PibbetFormation of %s: a Pibbet is shot down\n",
                    mFormation && mFormation->mRing ? mFormation->mRing->getName() : "no ring");
        shootDown();
    } else if (state == eGone) {
        endEffectsAndSound();
    }
    mState = state;
    mSecondsInState = 0.0f;
}

void PibbetFormation::Pibbet::shootDown() {
    // The free flight takes over from the last place in formation, so the Pibbet doesn't jump when
    // update starts copying the flight back.
    mFreeFlight.mPosition = mPosition;
    mFreeFlight.mAngles = mOrientation.extractPBH();
    const bool custom = mFormation && mFormation->hasCustomBehavior();
    VelbinSkydivingGameType* gameType = mFormation ? mFormation->mGameType : nullptr;
    // The built-in formation bounces its Pibbets away; the tumble below needs the game type's fall
    // speed and first player, so without a game type it falls back to the bounce.
    if (!custom || !gameType) {
        BounceAway(mFreeFlight, true);
    } else {
        // It keeps falling with the players, tumbling away from them.
        const CMatrix& core = gameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpaceOrientation();
        mFreeFlight.mVelocity = GetForward(core) * gameType->mVelbinFallSpeed;
        const float u = formationDraw();
        // Whole degrees from 15 to 39 per second, turned into radians. Three separate statements
        // fix the order of the draws, which the order of evaluating arguments would not.
        const auto spinRate = []() { return (15.0f + float(inlineRand() % 25)) * kFormationDegToRad; };
        const float r1 = spinRate();
        const float r2 = spinRate();
        const float r3 = spinRate();
        // Slows the fall by a tenth of its speed each second and pulls against the core's up, so
        // the Pibbet drops back from the players. A fall speed of 100 gives -10 along the path.
        const CVector drift = mFreeFlight.mVelocity * -0.1f - GetUp(core) * 2.0f;
        if (u >= 0.5f) {
            // This tumble is given no starting spin, only an angular acceleration.
            mFreeFlight.mAcceleration = drift;
            mFreeFlight.mAngularAcceleration = CEulerAngles(-r1, r2, r3);
        } else {
            // The other tumble starts with a kick of 2 and its full spin. The acceleration is
            // worked out again because drift was based on the velocity before the kick, and the
            // angular acceleration opposes each rate: a first rate of -20 gets +6.
            mFreeFlight.mVelocity =
                mFreeFlight.mVelocity + GetNormalized(GetForward(core) + GetUp(mOrientation)) * 2.0f;
            mFreeFlight.mAcceleration = mFreeFlight.mVelocity * -0.1f - GetUp(core) * 2.0f;
            mFreeFlight.mAngularVelocity = CEulerAngles(-r1, r2, r3);
            mFreeFlight.mAngularAcceleration = CEulerAngles(0.3f * r1, -0.3f * r2, -0.3f * r3);
        }
    }
    mEngineSound.stop(false);
    if (!custom) {
        gFlarion->startEffect("SkyPibbetExplosion", mPosition);
        VelbinGameTypeAssets::playSound(FormationSound::SkydivePibbetKilled);
        return;
    }
    // Reached only with a tags model, which implies that both the formation and its ring are set;
    // hasCustomBehavior checks the ring.
    VelbinSkyRing& ring = *mFormation->mRing;
    playRingSound(ring.mPibbetFormationDestructionSound, mPosition);
    if (named(ring.mPibbetFormationDestructionEffectFileName)) {
        gFlarion->startEffect(ring.mPibbetFormationDestructionEffectFileName, mPosition);
    }
    if (named(ring.mPibbetFormationDeadEffectFileName)) {
        gFlarion->killEffect(mBurningEffect);
        mBurningEffect = gFlarion->startEffect(ring.mPibbetFormationDeadEffectFileName, mPosition);
        // The effect follows these two members by address, so the Pibbet must neither move in
        // memory nor go away while it burns.
        gFlarion->attachEffectPositionAndOrientation(mBurningEffect, &mPosition, &mOrientation);
    }
}

void PibbetFormation::Pibbet::takeDamage() {
    --mHealth;
    // Only the hit that lands on exactly 0 shoots it down; later hits go below 0 and don't start
    // the tumble again.
    if (mHealth == 0) {
        setState(eShotDown);
    }
    if (!mFormation || !mFormation->mRing) {
        return;
    }
    VelbinSkyRing& ring = *mFormation->mRing;
    playRingSound(ring.mPibbetFormationHurtSound, mPosition);
    // The threshold counts damage taken, not health left: with health 10 and threshold 4, smoke
    // starts at health 6, the fourth hit. While the smoke is active more hits leave it alone; once
    // it has run out, the next hit starts it anew.
    if (mHealth <= ring.mPibbetFormationHealth - mDamagedThreshold && !gFlarion->isEffectActive(mSmokingEffect) &&
        named(ring.mPibbetFormationDamagedEffectFileName)) {
        gFlarion->killEffect(mSmokingEffect);
        mSmokingEffect = gFlarion->startEffect(ring.mPibbetFormationDamagedEffectFileName, mPosition);
        gFlarion->attachEffectPositionAndOrientation(mSmokingEffect, &mPosition, &mOrientation);
    }
}

void PibbetFormation::Pibbet::update(float dt, int index) {
    mSecondsInState += dt;
    if (mState == eShotDown) {
        mFreeFlight.update(dt);
        mPosition = mFreeFlight.mPosition;
        mOrientation = mFreeFlight.mOrientation;
        if (mSecondsInState > kShotDownGoneAfter) {
            setState(eGone);
        }
        return;
    }
    if (mState != eInFormation || !mFormation) {
        return;
    }
    // Placing comes before attacking because a bomb starts from mPosition.
    place(index);
    attack(dt, index);
    VelbinSkydivingGameType* gameType = mFormation->mGameType;
    if (gameType && mFormation->mRing && mFormation->mRing->mPibbetFormationHasTargetingReticule) {
        gameType->drawTargetingReticleIfPositionIsVulnerableToVelbinFire(dt, mPosition, mReticle);
    }
}

void PibbetFormation::Pibbet::place(int index) {
    const CVector& corePos = sharedFall().mPosition;
    const CMatrix& core = sharedFall().mOrientation;
    if (mFormation->hasCustomBehavior()) {
        char tag[24];
        // Tags count from 1, so index 0 looks for "Pibbet1". A tag that isn't found falls through
        // to the built-in layout.
        std::snprintf(tag, sizeof(tag), "Pibbet%i", index + 1);
        CVector at;
        CMatrix turn;
        if (mFormation->mTags.tryToGetPositionAndOrientationOfTag(tag, at, turn)) {
            // The tag's pose is relative to the core path, so both its turn and its offset go
            // through the core's orientation before the shared position is added.
            CMatrix m = Multiply(core, turn);
            mOrientation = Normalize(m);
            mPosition = corePos + Multiply(at, core);
            if (mEngineSound) {
                mEngineSound.setPosition(mPosition);
            }
            return;
        }
    }
    const float a = CalculatePibbetOffsetAngle(index, mFormation->mPibbets.mCount, mFormation->mBaseAngle);
    const CVector d = CalculateDirectionToPibbetFromCorePath(core, a);
    mPosition = corePos + CalculatePibbetPositionOffsetFromCorePath(index, d, GetForward(core), mFormation->mRadius,
                                                                    mFormation->mAhead);
    mOrientation = CalculatePibbetOrientation(core, d, 0.0f, 0.0f);
}

void PibbetFormation::Pibbet::attack(float dt, int index) {
    VelbinSkydivingGameType* gameType = mFormation->mGameType;
    if (!gameType || gameType->mNumPlayers <= 0) {
        return;
    }
    // The target is drawn anew each frame; the bomb goes to whoever is drawn in the frame the
    // timer runs out. The check above keeps the modulus from being zero.
    const int target = inlineRand() % gameType->mNumPlayers;
    // The drawn player must be skydiving, so with one of two players out, the timer advances in
    // about half of the frames. An authored attack doesn't ask for this.
    const bool aimed =
        IsAttackingVelbin(mFormation->mAhead) && gameType->mSkydivers[target].getState() == VelbinSkydiver::eSkydiving;
    const BehaviorPattern* behaviour = mFormation->hasCustomBehavior() ? mFormation->mTags.currentBehavior() : nullptr;
    // A behaviour exists only while a numbered animation plays (channel 0 above index 0).
    const bool authored = behaviour && behaviour->mBehavior == BehaviorPattern::eAttacking;
    if (!aimed && !authored) {
        return;
    }
    mFireTimer += dt;
    // Later slots fire less often, which spreads the bombs out: with a delay of 2, the first
    // Pibbet fires every 2 seconds and the third every 6.
    if (mFireTimer > mFormation->mRing->mPibbetFormationFireDelay * float(index + 1)) {
        mFireTimer = 0.0f;
        if (mFormation->mRing->mPibbetFormationShootingSound.dereference()) {
            playRingSound(mFormation->mRing->mPibbetFormationShootingSound, mPosition);
        } else {
            VelbinGameTypeAssets::playSound(FormationSound::SkydiveShootShape, mPosition);
        }
        dropBomb(target);
    }
}

void PibbetFormation::Pibbet::dropBomb(int target) {
    VelbinSkydivingGameType& gameType = *mFormation->mGameType;
    VelbinSkyRing& ring = *mFormation->mRing;
    Bomb& bomb = gameType.mBombs.add();
    // Must come before the settings below, since it resets the flight, the effects and the fuse.
    bomb.init(gameType);
    bomb.mFlight.mPosition = mPosition;
    const CVector aim = gameType.mSkydivers[target].getCurrentMovementAspect().getWorldSpacePosition() - mPosition;
    // The shared fall speed is added so that, seen from the players, the bomb closes in at
    // kBombTowardTarget however fast they fall.
    bomb.mFlight.mVelocity =
        GetNormalized(aim) * kBombTowardTarget + GetForward(sharedFall().mOrientation) * sharedFall().mSpeed;
    // One spin for all three angles, damped by a quarter of itself each second.
    const float spin = 1.3f * fRand(-kFormationHalfPi, kFormationHalfPi);
    bomb.mFlight.mAngularVelocity = CEulerAngles(spin, spin, spin);
    bomb.mFlight.mAngularAcceleration = CEulerAngles(-spin * 0.25f, -spin * 0.25f, -spin * 0.25f);
    if (ring.mPibbetFormationProjectile.isModelLoaded()) {
        // The bomb keeps a pointer to the ring's model, so the ring must outlast it. Without one,
        // Bomb::getModel uses the game type's bomb.
        bomb.setModel(&ring.mPibbetFormationProjectile);
    }
    if (named(ring.mPibbetFormationProjectileEffectFileName)) {
        bomb.mTrailEffect = gFlarion->startEffect(ring.mPibbetFormationProjectileEffectFileName, mPosition);
    } else if (!mFormation->hasCustomBehavior()) {
        bomb.mTrailEffect = gFlarion->startEffect("SkyBombFuse", mPosition);
    }
    bomb.mFlakEffectName = ring.mPibbetFormationDamagingFlakEffectFileName;
    bomb.mFuseTime = ring.mPibbetFormationProjectileFuseTime;
    bomb.mDetonationDistance = ring.mPibbetFormationProjectileDetonationDistanceFromCorePath;
    const float shake = ring.mPibbetFormationBombCameraShakeAmount;
    // Varies the shake by half either way, so 2 gives 1 to 3. Zero stays zero, which Bomb::update
    // takes as no shake.
    bomb.mCameraShake = shake != 0.0f ? fRand(0.5f * shake, 1.5f * shake) : shake;
}
