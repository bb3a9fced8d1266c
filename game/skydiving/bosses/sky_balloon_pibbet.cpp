// The balloon Pibbets of the sky bosses (see sky_balloon_pibbet.h).
#include "game/skydiving/bosses/sky_balloon_pibbet.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/core/asset_names.h"
#include "game/skydiving/bosses/sky_boss_base.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cstdio>

namespace {

// Flies a balloon-carrying enemy through launch, flight to the ring, hovering and falling away.
// setState builds one path per state as offsets from the skydivers' core position, and update
// advances along it and adds the core position back, so the whole path travels with the players.
// Flight and hovering follow when a path ends, while falling away is set off by the health latch
// through onDeath. init has to run first: without a game type update does nothing and setState
// builds no path.
constexpr float kLaunchAhead = 10.0f;   // feet ahead of the players at the end of the launch
constexpr float kHoverBack = 16.0f;     // feet back from the ring place
constexpr float kFallBelow = 16.0f;     // feet down from the ring place
constexpr float kFallBack = 2.0f;       // feet back from the ring place
constexpr float kBombRange = 18.0f;     // feet from the first player
constexpr float kFallingAwayFor = 5.0f; // seconds
constexpr float kBalloonBombFuse = 1.3f;
constexpr float kBalloonPi = 3.14159265f;

float balloonRandomFraction() {
    // Scales a draw between 0 and 2^31 - 1 to the range 0 to 1. Converting to float can round the
    // highest draws up, so exactly 1 is possible.
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// The current ring's offset at the angle; zero without a ring.
CVector balloonRingOffset(const VelbinSkydivingGameType& gameType, float angle) {
    const int index = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    // The index is checked at both ends because there may be no current ring, before the first or
    // past the last.
    const VelbinSkyRing* ring = index >= 0 && index < gameType.getNumSkyRings() ? gameType.getSkyRing(index) : nullptr;
    return ring ? VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle)
                : CVector(0.0f, 0.0f, 0.0f);
}

} // namespace

PibbetHoldingBalloons::PibbetHoldingBalloons()
    : mGameType(nullptr), mTimeInState(0.0f), mState(eInactive), mHealth(0), mModel(nullptr), mPathDistance(0.0f),
      mPathSpeed(1.0f), mRingAngle(0.0f), mPosition(0.0f, 0.0f, 0.0f), mOrientation(kMatrixIdentity),
      mCanThrowBomb(false) {
    resetVars();
}

PibbetHoldingBalloons::~PibbetHoldingBalloons() {
    mBalloons.reset();
}

// Leaves mModel and mCanThrowBomb untouched; init sets both after calling this.
void PibbetHoldingBalloons::resetVars() {
    mHealth = 0;
    mGameType = nullptr;
    mPath.resetVars();
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
    mBalloons.reset();
    mState = eInactive;
    mTimeInState = 0.0f;
    mPathDistance = 0.0f;
    mPathSpeed = 1.0f;
    mRingAngle = 0.0f;
}

void PibbetHoldingBalloons::init(VelbinSkydivingGameType& gameType, CDeformableModelInstance& model, int health) {
    resetVars();
    mGameType = &gameType;
    mHealth.mValue = health;
    mHealth.mStartingHealth = health;
    mHealth.mOnLatch =
        Callback<LatchedValue<int>*>::method<PibbetHoldingBalloons, &PibbetHoldingBalloons::onDeath>(this);
    mHealth.mOnDamaged = CallbackFunc(&HealthAspect::NullOnDamagedCallback);
    mModel = &model;
    mOrientation = GenMatrix(CEulerAngles(1.5707964f, 0.2617994f, 3.1415927f));
    mBalloons.init(gameType);
    // Comes after mGameType is set, since the launch path is built from the game's boss. The speed
    // of 3 below holds for the launch; eFlyingToRing lowers it to 2, and the later states keep
    // what they find.
    setState(eLaunching);
    mPathSpeed = 3.0f;
    mCanThrowBomb = true;
}

void PibbetHoldingBalloons::onDeath(LatchedValue<int>*) {
    // Depends on the order of the enum: states from eFallingAway on ignore the latch, so a
    // repeated call does not restart the fall.
    if (mState < eFallingAway) {
        setState(eFallingAway);
    }
}

void PibbetHoldingBalloons::setState(EState state) {
    if (state == eLaunching || state == eFallingAway) {
        debugPrintf("PibbetHoldingBalloons: %s\n", state == eLaunching ? "launched" : "falls away");
    }
    // Time and distance are measured from the start of each state, so both restart with every
    // change.
    mTimeInState = 0.0f;
    mPathDistance = 0.0f;
    if (!mGameType) {
        mState = state;
        return;
    }
    const MovementAlongCorePathAspect& core = VelbinSkydiver::mMovementAlongCorePathAspect;
    const CVector corePos = core.getWorldSpacePosition();
    const CVector forward = GetForward(core.getWorldSpaceOrientation());
    const CVector up = GetUp(core.getWorldSpaceOrientation());
    // Read before mPath is built anew: the next path starts where the last one ended, which keeps
    // the movement unbroken.
    const CVector lastEnd = mPath.mP1;
    switch (state) {
    case eLaunching: {
        char tag[16];
        // Picks one of the boss model's launch tags, numbered from 1 to kLaunchTags.
        std::snprintf(tag, sizeof(tag), "PibTop%i", inlineRand() % kLaunchTags + 1);
        const VelbinSkyBossBase* boss = mGameType->mBoss;
        CVector bossPos(0.0f, 0.0f, 0.0f);
        CVector tagPos(0.0f, 0.0f, 0.0f);
        if (boss) {
            CMatrix tagOrientation;
            bossPos = boss->pos;
            GetTagPositionAndOrientation(boss->mBodyModel, tag, tagPos, tagOrientation);
            mPosition = bossPos + Multiply(tagPos, boss->bodyMatrix);
        }
        const CVector p0 = mPosition - corePos;
        // The core position cancels out, leaving the direction from the boss's centre to the tag,
        // tilted upwards. A tag straight out to the side, (1, 0, 0), gives about (0.71, 0.71, 0).
        const CVector tangent = GetNormalized(GetNormalized(p0 - (bossPos - corePos)) + CVector(0.0f, 1.0f, 0.0f));
        mPath.init(p0, forward * kLaunchAhead, tangent, tangent, 3.3f, 3.3f);
        break;
    }
    case eFlyingToRing: {
        mPathSpeed = 2.0f;
        mRingAngle = float(inlineRand() % 360);
        const CVector p1 = lastEnd + balloonRingOffset(*mGameType, mRingAngle);
        const CVector t0 = GetNormalized(lastEnd - p1);
        mPath.init(lastEnd, p1, t0, -t0, 4.0f, 4.0f);
        break;
    }
    case eHovering: {
        // The angle from the flight is kept, so the Pibbet holds its place on the ring. With the
        // ring and heading unchanged, it drops back 26 feet, from 10 ahead of the core to 16
        // behind.
        const CVector p1 = balloonRingOffset(*mGameType, mRingAngle) - forward * kHoverBack;
        const CVector t0 = GetNormalized(lastEnd - p1);
        mPath.init(lastEnd, p1, t0, -t0, 4.0f, 4.0f);
        break;
    }
    case eFallingAway: {
        // Starts from the actual position, not the last path's end, because death can interrupt
        // any path halfway.
        const CVector p0 = mPosition - corePos;
        const CVector p1 = balloonRingOffset(*mGameType, mRingAngle) - up * kFallBelow - forward * kFallBack;
        const CVector t0 = GetNormalized(p0 - p1);
        mPath.init(p0, p1, t0, -t0, 4.0f, 4.0f);
        break;
    }
    default:
        break;
    }
    mState = state;
}

void PibbetHoldingBalloons::update(float dt) {
    if (!mGameType) {
        return;
    }
    // Balloons get no reticle in a fight with a boss of kPrinceType, but they are still updated.
    const bool reticles = !(mGameType->mBoss && mGameType->mBoss->getType() == VelbinSkyBossBase::kPrinceType);
    for (int i = 0; i < mBalloons.getNumParts(); ++i) {
        DetachablePart& balloon = mBalloons.getPart(i);
        balloon.update(dt);
        if (balloon.isAlive() && reticles) {
            VelbinSkyBossBase::DrawPartReticle(*mGameType, dt, balloon.getPosition(), balloon.mReticle);
        }
    }
    mPathDistance += mPathSpeed * dt;
    CVector p;
    CVector tangent;
    mPath.getPosAndTangent(mPathDistance, p, tangent);
    mPosition = VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition() + p;
    mTimeInState += dt;
    switch (mState) {
    case eLaunching:
        // Tested after the position has been set, so a new state's path is first followed in the
        // next update.
        if (mPathDistance >= mPath.getLength()) {
            setState(eFlyingToRing);
        }
        break;
    case eFlyingToRing:
        if (mPathDistance >= mPath.getLength()) {
            setState(eHovering);
        }
        break;
    case eHovering: {
        if (mPathDistance > mPath.getLength()) {
            // Nothing in update ends the hover, so the distance is held at the path's end instead
            // of growing without limit.
            mPathDistance = mPath.getLength();
        }
        const CVector& player = mGameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpacePosition();
        // Range is measured to the first skydiver alone. throwBomb clears the flag, which gives
        // one bomb per init.
        if (mCanThrowBomb && (player - mPosition).length() < kBombRange) {
            throwBomb();
        }
        break;
    }
    case eFallingAway:
        // The fall ends by time, not by reaching the end of its path.
        if (mTimeInState >= kFallingAwayFor) {
            setState(eInactive);
        }
        break;
    default:
        break;
    }
}

void PibbetHoldingBalloons::throwBomb() {
    const MovementAlongCorePathAspect& core = VelbinSkydiver::mMovementAlongCorePathAspect;
    const CVector& player = mGameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpacePosition();
    Bomb& bomb = mGameType->mBombs.add();
    // The new bomb is initialised before its flight and fuse are filled in, so init cannot
    // overwrite them.
    bomb.init(*mGameType);
    bomb.mFlight.mPosition = mPosition;
    // The players' own speed along the path is added first, so the bomb keeps up with them and
    // closes in at 6 relative to them.
    bomb.mFlight.mVelocity =
        GetForward(core.getWorldSpaceOrientation()) * core.mSpeed + GetNormalized(player - mPosition) * 6.0f;
    // The pitch rate lies between about -2.04 and 2.04, with a fraction of 0.5 giving no spin. The
    // acceleration opposes it at a quarter of its size, enough to stop the spin after 4 seconds if
    // applied steadily.
    const float pitchRate = 1.3f * (kBalloonPi * balloonRandomFraction() - kBalloonPi * 0.5f);
    bomb.mFlight.mAngularVelocity.pitch = pitchRate;
    bomb.mFlight.mAngularAcceleration.pitch = -0.25f * pitchRate;
    if (mGameType->mBoss) {
        bomb.setModel(&mGameType->mBoss->mBombModel);
    }
    bomb.mFlakEffectName = SkydivingGameTypeAsset::Effect::GetFileName(SkydivingGameTypeAsset::Effect::SkyBigExplosion);
    bomb.mFuseTime = kBalloonBombFuse;
    // Varies the shake between 0.4 and 0.8 from bomb to bomb.
    bomb.mCameraShake = 0.4f + 0.4f * balloonRandomFraction();
    mCanThrowBomb = false;
}
