// The sky boss base (see sky_boss_base.h).
#include "game/skydiving/bosses/sky_boss_base.h"

#include "engine/actors/entity_property.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/hud_poly.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>
#include <new>

namespace {

// One frame at 60 per second, the single step that setup gives the tags model after binding it.
constexpr float kBossTagsModelStep = 1.0f / 60.0f;
constexpr float kStationReached = 0.1f;    // feet, on each axis
// At 60 frames per second each frame covers 2/60, or one thirtieth, of what remains, so the boss
// slows as it nears its place. A frame of half a second would cover it all.
constexpr float kRingPlacementRate = 2.0f; // of the remaining offset per second
constexpr float kBossDegToRad = 0.0174533f;

// Tests a box, not a sphere: 0.1 ft off on all three axes at once still counts as reached.
bool withinStation(const CVector& p, const CVector& station) {
    return std::fabs(p.x - station.x) <= kStationReached && std::fabs(p.y - station.y) <= kStationReached &&
           std::fabs(p.z - station.z) <= kStationReached;
}

// The instance transform pushed here must be restored after the model is added, or later entries
// would be placed relative to this one.
void drawPlaced(CDisplayList& list, CDeformableModelInstance& model, const CVector& position,
                const CMatrix& orientation) {
    list.instance(position, orientation);
    SDeformableModelRenderOptions options;
    options.setDefaults();
    model.addToDisplayList(list, options);
    list.instanceRestore();
}

} // namespace

// No create function: a level places only the bosses themselves.
ENTITY_CLASS_RECORD(VelbinSkyBossBase, VelbinActor, nullptr, nullptr, 1, int(sizeof(VelbinSkyBossBase)));

void VelbinSkyBossBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    if (c.findProperty("mAnimatedTagsModel")) {
        return; // registered again: one copy of the row
    }
    c.add(CEntityProperty::eDataDFMInstance, "Animated tags model for custom movement", "mAnimatedTagsModel",
          ENTITY_MEMBER_OFFSET(VelbinSkyBossBase, mAnimatedTagsModel), true, int(sizeof(CDeformableModelInstance)));
}

// Virtual calls in a constructor stop at this class, so resetVars here sets only the base's
// values; CreateBoss calls it again on the finished object for the subclass's.
VelbinSkyBossBase::VelbinSkyBossBase()
    : mGameType(nullptr), mTimeInState(0.0f), mState(eWaiting), mDistanceInFront(30.0f),
      mRingPlacementOffset(0.0f, 0.0f, 0.0f), mCurrentPartIndex(0) {
    resetVars();
}

VelbinSkyBossBase::~VelbinSkyBossBase() {
    // The game type's pointer is cleared only while it still names this boss, so destroying an old
    // boss leaves a newer one registered.
    if (mGameType && mGameType->mBoss == this) {
        mGameType->mBoss = nullptr;
    }
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        pibbet.mBalloons.reset();
    }
    mDetachableParts.reset();
}

// The game type pointer is held in four places: the boss, its parts, each balloon Pibbet and that
// Pibbet's balloons. A new holder must be cleared here as well. The null test on actor keeps a
// boss without a game type from matching.
void VelbinSkyBossBase::aboutToRemoveActor(CActor* actor) {
    if (!actor || actor != static_cast<CActor*>(mGameType)) {
        return;
    }
    mGameType = nullptr;
    mDetachableParts.mGameType = nullptr;
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        pibbet.mGameType = nullptr;
        pibbet.mBalloons.mGameType = nullptr;
    }
}

// Returned by reference so that updateStationPoint can write it. It keeps its last value while the
// first player isn't skydiving, and the boss goes on steering by that.
CVector& VelbinSkyBossBase::StationPoint() {
    // Shared by whatever boss runs and kept for the whole run.
    static CVector desiredPositionToBeInFrontOfVelbin(0.0f, 0.0f, 0.0f);
    return desiredPositionToBeInFrontOfVelbin;
}

void VelbinSkyBossBase::resetVars() {
    mDetachableParts.reset();
    const CVector origin(0.0f, 0.0f, 0.0f);
    setPos(&origin, &kMatrixIdentity);
    // Named with its class to bypass the virtual call: a reset must not set off a subclass's
    // reaction to a state change.
    VelbinSkyBossBase::setState(eWaiting);
    mDistanceInFront = 30.0f;
    mRingPlacementOffset = origin;
    mCurrentPartIndex = 0;
    mDefeatedMovement.resetVars();
    mFireTimer.zeroVars();
    mAnimatedTags.mBehaviorPatterns.n(0);
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        pibbet.resetVars();
    }
}

bool VelbinSkyBossBase::setup(String& error, CStrList& warnings) {
    VelbinActor::setup(error, warnings);
    // The game type is found by its fixed actor name and checked against its class. Later methods
    // test the pointer, and process does nothing beyond the bomb model and the clock without it.
    mGameType = static_cast<VelbinSkydivingGameType*>(CEntity::cast(
        gGameBase->findActorByName("VelbinSkydivingGameType0"), VelbinSkydivingGameType::registryEntry.nameHash));
    if (mGameType) {
        mGameType->mBoss = this;
    }
    // A tags model that can't be cached adds a warning instead of failing the setup. Whether it is
    // loaded afterwards decides, through hasAnimatedTags, between the authored path and the ring
    // placement.
    if (mAnimatedTagsModel.getModelName()[0]) {
        String tagsError;
        if (!mAnimatedTagsModel.cache(tagsError, warnings, true)) {
            warnings.add(tagsError);
        }
    }
    if (mAnimatedTagsModel.isModelLoaded()) {
        mAnimatedTags.init(mAnimatedTagsModel, true);
        AdvanceBossModel(mAnimatedTagsModel, kBossTagsModelStep);
    }
    mBombModel.setModelName(SkydivingGameTypeAsset::AnimatedModel::GetFileName(
        SkydivingGameTypeAsset::AnimatedModel::CharacterBossFokkerBomb));
    mBombModel.cache(error, warnings, true);
    StartBossModelAnimation(mBombModel, 1);
    if (mGameType) {
        mDetachableParts.init(*mGameType);
    }
    return true;
}

void VelbinSkyBossBase::setState(EState state) {
    if (state != eWaiting) {
        static const char* const kNames[] = {"waiting", "flying in", "fighting", "defeated"};
        debugPrintf("%s: %s\n", getName(), state >= 0 && state <= eDefeated ? kNames[state] : "?");
    }
    // The nested call is virtual, so a subclass sees eFighting too. The assignments below then
    // store eFlyingIn, and process makes the lasting change to eFighting on its next frame.
    if (state == eFlyingIn && hasAnimatedTags()) {
        setState(eFighting);
    }
    mState = state;
    mTimeInState = 0.0f;
}

const VelbinSkydiver* VelbinSkyBossBase::skydivingFirstPlayer() const {
    const VelbinSkydiver* first = mGameType ? &mGameType->mSkydivers[0] : nullptr;
    return first && first->isSkydiving() ? first : nullptr;
}

// Starts from the shared fall's position, not the player's own, and goes along the first player's
// forward direction. With a distance of 15 the station is 15 ft ahead of the fall, however the
// player moves about the ring.
void VelbinSkyBossBase::updateStationPoint() {
    if (const VelbinSkydiver* first = skydivingFirstPlayer()) {
        const CVector forward = GetForward(first->getCurrentMovementAspect().getWorldSpaceOrientation());
        StationPoint() =
            VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition() + forward * mDistanceInFront;
    }
}

// The order counts: the state time grows first, because crash compares it with this same dt, and
// the station point is refreshed before any movement reads it. Parts come last so that they are
// updated after the boss has moved.
void VelbinSkyBossBase::process(float dt) {
    AdvanceBossModel(mBombModel, dt);
    mTimeInState += dt;
    if (mState == eWaiting || !mGameType) {
        return;
    }
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        if (pibbet.getState() != PibbetHoldingBalloons::eInactive) {
            pibbet.update(dt);
        }
    }
    if (hasAnimatedTags()) {
        mAnimatedTags.update(dt);
    }
    updateStationPoint();
    // Changed before the switch, so a boss with a tags model goes straight to its authored path
    // and never runs flyIn.
    if (mState == eFlyingIn && hasAnimatedTags()) {
        setState(eFighting);
    }
    switch (mState) {
    case eFlyingIn:
        flyIn(dt);
        break;
    case eFighting:
        if (hasAnimatedTags()) {
            // The fight has just ended, so the frame stops here without updating the parts; crash
            // starts on the next one.
            if (!fightByTags(dt)) {
                return;
            }
        } else {
            fightByRingPlacement(dt);
        }
        break;
    case eDefeated:
        crash(dt);
        break;
    default:
        break;
    }
    updateParts(dt);
}

void VelbinSkyBossBase::flyIn(float dt) {
    const CVector& station = StationPoint();
    const CVector next = station + (pos - station) * dt;
    // The boss takes the first player's orientation, so it faces the way the player does while it
    // closes in.
    const CMatrix orientation = mGameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpaceOrientation();
    setPos(&next, &orientation);
    if (withinStation(next, station)) {
        setState(eFighting);
    }
}

bool VelbinSkyBossBase::fightByTags(float dt) {
    // The fight ends when the last part is gone or when no behavior is current, so a boss on an
    // authored path can be beaten with parts still alive.
    if (mDetachableParts.getNumLivingParts() == 0 || mAnimatedTags.calculateCurrentBehaviorIndex() == -1) {
        setState(eDefeated);
        return false;
    }
    CVector tagPosition;
    CMatrix tagOrientation;
    // If the tag can't be read, the boss keeps its place from the last frame but still runs its
    // fire timer.
    if (mAnimatedTags.tryToGetPositionAndOrientationOfTag("Pibbet1", tagPosition, tagOrientation)) {
        // The authored path is laid out relative to the shared fall.
        const MovementAlongCorePathAspect& core = VelbinSkydiver::mMovementAlongCorePathAspect;
        const CVector at = core.getWorldSpacePosition() + Multiply(tagPosition, core.getWorldSpaceOrientation());
        CMatrix turned;
        matrixConcatonate(&turned, core.getWorldSpaceOrientation(), tagOrientation);
        setPos(&at, &turned);
    }
    fireOnTimer(dt);
    return true;
}

void VelbinSkyBossBase::fightByRingPlacement(float dt) {
    const int parts = mDetachableParts.getNumParts();
    // Also guards the division below: a boss without parts is defeated on its first fighting frame
    // instead of dividing by zero.
    if (mCurrentPartIndex >= parts) {
        setState(eDefeated);
        return;
    }
    const DetachablePart& part = mDetachableParts.getPart(mCurrentPartIndex);
    // One dead part is passed per frame, with no movement or firing in that frame. A part shot off
    // before its turn is skipped when the index reaches it, and passing the last one leads to
    // defeat on the next frame.
    if (!part.isAlive()) {
        ++mCurrentPartIndex;
        return;
    }
    // The parts share the circle evenly: four of them give 0, 90, 180 and 270 degrees.
    const float angle = float(mCurrentPartIndex) * (360.0f / float(parts));
    const int ringIndex = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    const VelbinSkyRing* ring =
        ringIndex >= 0 && ringIndex < mGameType->getNumSkyRings() ? mGameType->getSkyRing(ringIndex) : nullptr;
    // Without a valid ring the offset is zero, which brings the presented part to the station
    // point itself.
    const CVector ringOffset = ring ? VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle)
                                    : CVector(0.0f, 0.0f, 0.0f);
    // The part's offset from the boss as it hangs now: moving the boss by it puts the part, not
    // the boss, at its place on the ring.
    mRingPlacementOffset = ringOffset - (part.getPosition() - pos);
    // On one axis, with the ring place 10 ft from the station and the part 4 ft from the boss, the
    // offset is 10 - 4 = 6: the boss goes to station + 6 and its part to station + 10.
    const CVector target = StationPoint() + mRingPlacementOffset;
    const CVector next = pos + (target - pos) * (kRingPlacementRate * dt);
    const VelbinSkydiver* first = skydivingFirstPlayer();
    CMatrix orientation;
    if (first) {
        orientation = first->getCurrentMovementAspect().getWorldSpaceOrientation();
    }
    setPos(&next, first ? &orientation : nullptr);
    fireOnTimer(dt);
}

void VelbinSkyBossBase::fireOnTimer(float dt) {
    const BehaviorPattern* behavior = hasAnimatedTags() ? mAnimatedTags.currentBehavior() : nullptr;
    const bool mayFire = !(behavior && behavior->mBehavior == BehaviorPattern::eNotAttacking);
    // The timer is updated on the left of the test so that it keeps running during a behavior that
    // doesn't attack. A trigger in that time is dropped, not saved, and one frame fires at most
    // once.
    if (mFireTimer.update(dt) != 0 && mayFire) {
        fireProjectile();
    }
}

void VelbinSkyBossBase::crash(float dt) {
    mDefeatedMovement.update(dt);
    setPos(&mDefeatedMovement.mPosition, &mDefeatedMovement.mOrientation);
    // True on the first frame past each multiple of 0.3 s. With dt at 0.0167, a state time of
    // 0.305 leaves 0.005 and explodes, while the next frame leaves about 0.022 and doesn't.
    if (std::fmod(mTimeInState, kExplosionPeriod) < dt) {
        gFlarion->startEffect(
            SkydivingGameTypeAsset::Effect::GetFileName(SkydivingGameTypeAsset::Effect::SkyBigExplosion),
            pos + (mBodyModel.isModelLoaded() ? mBodyModel.getGoodBoundingBox().randomPoint()
                                              : CVector(0.0f, 0.0f, 0.0f)));
    }
}

void VelbinSkyBossBase::updateParts(float dt) {
    // Asks the boss registered with the game type, which setup made this one unless another has
    // registered since.
    const bool reticles = !(mGameType->mBoss && mGameType->mBoss->getType() == kPrinceType);
    for (int i = 0; i < mDetachableParts.getNumParts(); ++i) {
        DetachablePart& part = mDetachableParts.getPart(i);
        // Dead parts are updated too; only the reticle is kept for living ones.
        part.update(dt);
        if (part.isAlive() && reticles) {
            DrawPartReticle(*mGameType, dt, part.getPosition(), part.mReticle);
        }
    }
}

bool VelbinSkyBossBase::cacheAircraftModels(std::initializer_list<SAircraftModel> models, bool animateEach,
                                            String& error, CStrList& warnings) {
    actorFlags = 9;
    restOnActorValid = false;
    bool ok = true;
    for (const SAircraftModel& m : models) {
        NameAfterEnvironmentModel(*m.model, m.environmentModel);
        // The caching call stands before && ok so that the remaining models are still cached after
        // one fails.
        ok = CacheModel(*m.model, error, warnings) && ok;
        if (animateEach) {
            StartBossModelAnimation(*m.model, 1);
        }
    }
    return ok;
}

bool VelbinSkyBossBase::CacheAircraftSmoke(String& error, CStrList& warnings) {
    bool ok = gFlarion->cacheEffect(kAircraftSmoke, error, warnings);
    ok = gFlarion->cacheEffect(kAircraftSmokeAndFire, error, warnings) && ok;
    return ok;
}

// Undoes CacheAircraftSmoke; a subclass that caches the smoke in its setup has to call this when
// it is destroyed.
void VelbinSkyBossBase::UncacheAircraftSmoke() {
    gFlarion->uncacheEffect(kAircraftSmoke);
    gFlarion->uncacheEffect(kAircraftSmokeAndFire);
}

// The part is placed from the boss's present position and matrix at a tag of mBodyModel, so the
// body model must be cached before this is called.
void VelbinSkyBossBase::addAircraftPart(CDeformableModelInstance& model, const char* tag, int health, const char* fire,
                                        String& error) {
    mDetachableParts.addPart().init(mDetachableParts, model, pos, bodyMatrix, tag, mBodyModel, health, &error,
                                    kAircraftSmoke, fire, "SkyBigExplosion.qfx", "SkyPibbetExplosion.qfx");
}

bool VelbinSkyBossBase::finishAircraftSetup(float firePeriod, bool ok) {
    if (mBodyModel.isModelLoaded()) {
        setBoundingBox(mBodyModel.getGoodBoundingBox());
    }
    mFireTimer.setNumSecondsPerTrigger(firePeriod);
    debugPrintf("%s successfully init'd\n", getName());
    return ok;
}

void VelbinSkyBossBase::prepareTumblingCrash() {
    const VelbinSkydiver* first = skydivingFirstPlayer();
    if (!first || !mGameType) {
        return;
    }
    const CVector forward = GetForward(first->getCurrentMovementAspect().getWorldSpaceOrientation());
    const CVector up = GetUp(bodyMatrix);
    mDefeatedMovement.resetVars();
    // The boss starts the crash at the players' fall speed, so at first it keeps pace with them
    // instead of jumping away.
    mDefeatedMovement.mVelocity = forward * mGameType->mVelbinFallSpeed;
    const CVector away = GetNormalized(forward * 3.0f - up);
    // A tenth of the speed is taken off each second while 2 ft/s² pushes ahead and down. At a fall
    // speed of 50, with up square to forward, that is -5 + 1.9 = -3.1 along forward and 0.6
    // downward, so the boss drops back toward the players as it sinks.
    mDefeatedMovement.mAcceleration = mDefeatedMovement.mVelocity * -0.1f + away * 2.0f;
    mDefeatedMovement.mPosition = pos;
    mDefeatedMovement.mAngles = orient;
    // In radians per second squared: about -13, 2 and 5 degrees, so the tumble builds up slowly
    // and mostly about the first axis.
    mDefeatedMovement.mAngularAcceleration = CEulerAngles(-0.2268928f, 0.0349066f, 0.0872665f);
    // Left so for the rest of the run: every free flight now spins no faster than 15° a second.
    FreeformMovementAspect::TerminalRotationalVelocity = 0.2617994f;
}

void VelbinSkyBossBase::addToDisplayList(CDisplayList& list) {
    if (mState == eWaiting) {
        return;
    }
    // The giant box is in place only while the callback is queued. Nothing may return between the
    // swap and the restore, or the boss would keep the giant box.
    const CBoundingBox3D saved = boundingBox;
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 0, 0, nullptr, false);
    setBoundingBox(saved);
    for (int i = 0; i < mDetachableParts.getNumParts(); ++i) {
        DetachablePart& part = mDetachableParts.getPart(i);
        if (part.mModel) {
            drawPlaced(list, *part.mModel, part.getPosition(), part.getOrientation());
        }
    }
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        if (pibbet.getState() == PibbetHoldingBalloons::eInactive) {
            continue;
        }
        if (pibbet.mModel) {
            drawPlaced(list, *pibbet.mModel, pibbet.getWorldSpacePosition(), pibbet.getWorldSpaceOrientation());
        }
        // Outside the Pibbet's own model test, so balloons are drawn even for a Pibbet without a
        // model.
        for (int i = 0; i < pibbet.mBalloons.getNumParts(); ++i) {
            DetachablePart& balloon = pibbet.mBalloons.getPart(i);
            if (balloon.mModel) {
                drawPlaced(list, *balloon.mModel, balloon.getPosition(), balloon.getOrientation());
            }
        }
    }
    queueHudPicture();
}

void VelbinSkyBossBase::queueHudPicture() {
    if (!gVelbinOverlay) {
        return;
    }
    // Left at the polygon's zero size, as the boss always had it: nothing is seen.
    CHUDPoly poly;
    // Half the safe area's width and its full height: the middle of the bottom edge.
    poly.x = float(gGameBase->getSafeAreaSizeX()) * 0.5f;
    poly.y = float(gGameBase->getSafeAreaSizeY());
    poly.alignX = 3;
    poly.alignY = 2;
    poly.texture = VelbinEnvironmentAssets::get(getType() == kZeppelinType ? EnvironmentAsset::Image::BossUI1
                                                                           : EnvironmentAsset::Image::BossUI2);
    gVelbinOverlay->addImage(poly);
}

bool VelbinSkyBossBase::DrawPartReticle(VelbinSkydivingGameType& gameType, float dt, const CVector& position,
                                        VelbinTargetingReticle& reticle) {
    return gameType.drawTargetingReticleIfPositionIsVulnerableToVelbinFire(dt, position, reticle);
}

void VelbinSkyBossBase::NameAfterEnvironmentModel(CDeformableModelInstance& model, int environmentModel) {
    // The name is taken from the environment's loaded instance, so the environment's assets have
    // to be loaded before a boss is set up.
    const CDeformableModelInstance* loaded =
        VelbinEnvironmentAssets::getInstance(EnvironmentAsset::AnimatedModel::EName(environmentModel));
    model.setModelName(loaded ? loaded->getModelName() : "");
}

bool VelbinSkyBossBase::CacheModel(CDeformableModelInstance& model, String& error, CStrList& warnings) {
    // A model without a name fails at the first test, so cache is never called for it and no
    // message is added.
    return model.getModelName()[0] && model.cache(error, warnings, true);
}

bool VelbinSkyBossBase::StartNamedAnimation(CDeformableModelInstance& model, const char* name, float tween,
                                            String& error) {
    if (!model.isModelLoaded() || !model.mSkeleton) {
        return false;
    }
    // Zeroed first, so that the test after the lookup finds text only if the lookup wrote some.
    char message[256] = {};
    const int index = model.getSkeletonPtr()->findAnimationByName(name, message, int(sizeof(message)));
    if (message[0]) {
        error += message;
        error += "\n";
    }
    if (index == -1) {
        return false;
    }
    model.setAnimation(index, 0.0f, tween, 0);
    return true;
}

void VelbinSkyBossBase::addModelAtBody(CDisplayList& list, CDeformableModelInstance& model) {
    if (mState == eWaiting) {
        return;
    }
    list.instance(pos, bodyMatrix);
    SDeformableModelRenderOptions options;
    options.setDefaults();
    model.addToDisplayList(list, options);
    list.instanceRestore();
}

void VelbinSkyBossBase::dropBomb(CDeformableModelInstance& model, float fuseTime, float proximity) {
    if (!mGameType) {
        return;
    }
    const MovementAlongCorePathAspect& core = VelbinSkydiver::mMovementAlongCorePathAspect;
    const CVector& player = mGameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpacePosition();
    // The bomb belongs to the game type's list, so it can fly on after the boss has moved away or
    // changed state.
    Bomb& bomb = mGameType->mBombs.add();
    bomb.init(*mGameType);
    bomb.mFlight.mPosition = pos;
    // The fall's own velocity lets the bomb keep pace with the players, and the added 6 ft/s
    // closes the gap. From 15 ft away that takes about 2.5 s if nothing else changes its flight.
    bomb.mFlight.mVelocity =
        GetForward(core.getWorldSpaceOrientation()) * core.mSpeed + GetNormalized(player - pos) * 6.0f;
    const float pi = 3.14159265f;
    // For a random fraction r from 0 up to 1 this gives 1.3 * (pi * r - pi / 2), between about
    // -2.04 and 2.04. With r = 0.75 the rate is about 1.02, and 0.5 gives no spin.
    const float pitchRate = 1.3f * (pi * float(inlineRand()) * (1.0f / 2147483648.0f) - pi * 0.5f);
    bomb.mFlight.mAngularVelocity.pitch = pitchRate;
    // Opposes the spin at a quarter of its rate, so by itself it would bring the pitch rate to
    // zero after 4 seconds.
    bomb.mFlight.mAngularAcceleration.pitch = -0.25f * pitchRate;
    bomb.setModel(&model);
    bomb.mFlakEffectName = SkydivingGameTypeAsset::Effect::GetFileName(SkydivingGameTypeAsset::Effect::SkyBigExplosion);
    bomb.mFuseTime = fuseTime;
    // Random between 0.4 and 0.8, so bombs don't all shake the camera equally.
    bomb.mCameraShake = 0.4f + 0.4f * float(inlineRand()) * (1.0f / 2147483648.0f);
    bomb.mDetonationDistance = proximity;
}
