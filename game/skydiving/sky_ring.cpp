// The sky rings (see sky_ring.h).
#include "game/skydiving/sky_ring.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/latched_value.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/skydiving/clock_string.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr float kSkyRingDegToRad = 0.0174532924f;
constexpr const char* kObstacleModel = "SkyObstacleMine.smf";
// Upper bound of the designer's setting, applied by getNumObstacleChains.
constexpr int kMaxObstacleChainsSetting = 5;

// The result can be null, and the drawing code tests it before use.
const CModel* skyModel(SkydivingGameTypeAsset::Model::EName name) {
    return VelbinGameTypeAssets::get(name);
}

// The orientation of something on the ring that faces away from its centre.
CMatrix facingOutward(const CVector& offset) {
    CMatrix m;
    // Only the direction of the offset counts, since it is normalized first; a zero offset has no
    // direction to face.
    m.genMatrix(delta2Orient(GetNormalized(offset)));
    return m;
}

} // namespace

ENTITY_CLASS_RECORD(VelbinSkyRing, VelbinActor, &VelbinSkyRing::CreateFunc, nullptr, 1, int(sizeof(VelbinSkyRing)));

// Registers the class record first and then hangs the editable properties on it. Each row gives
// type, label, member name, offset and size, and the loader's view of a member rests on these, so
// a member whose type changes needs its row changed too.
void VelbinSkyRing::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinSkyRing C;
    // One size serves all the clock-text rows, so the position arrays they describe have to be
    // declared with kClockTextSize.
    const int text = kClockTextSize;
    const int str = int(sizeof(String));
    const int dfm = int(sizeof(CDeformableModelInstance));
    const int model = int(sizeof(CModelInstance));
    // The door is a nested object: its rows add the offset inside LockedShapeDoor to this one, and
    // their names carry the dotted path.
    const unsigned door = ENTITY_MEMBER_OFFSET(C, mLockedShapeDoor);
    // Labels repeat, as with "Exists", "Model" and "Number of shapes", while the member names are
    // unique. Tell rows apart by the member name, not by the label.
    const SPropertyRow rows[] = {
        {P::eDataCharArray, "Ring Pibbet Positions", "mStaticPibbetPositions",
         ENTITY_MEMBER_OFFSET(C, mStaticPibbetPositions), text},
        {P::eDataFloat, "Ring Pibbet Rotation rate", "mStaticPibbetRotationRate",
         ENTITY_MEMBER_OFFSET(C, mStaticPibbetRotationRate), 4},
        {P::eDataCharArray, "Rocket Pibbet Positions", "mRocketPibbetPositions",
         ENTITY_MEMBER_OFFSET(C, mRocketPibbetPositions), text},
        {P::eDataCharArray, "Pibbet Sky Dive Past Velbin Positions", "mPibbetSkydiverPositions",
         ENTITY_MEMBER_OFFSET(C, mPibbetSkydiverPositions), text},
        {P::eDataBool, "Flys in Pibbet Formation", "mFlysInPibbetFormation",
         ENTITY_MEMBER_OFFSET(C, mFlysInPibbetFormation), 1},
        {P::eDataDFMInstance, "Animated Tags Model", "mPibbetFormationAnimatedTags",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationAnimatedTags), dfm},
        {P::eDataDFMInstance, "Model", "mPibbetFormationAnimatedModel",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationAnimatedModel), dfm},
        {P::eDataString, "Fly-in Sound", "mPibbetFormationFlyInSoundFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationFlyInSoundFileName), str},
        {P::eDataString, "Engine Sound", "mPibbetFormationPositionalSoundFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationPositionalSoundFileName), str},
        {P::eDataDFMInstance, "Bullet Model", "mPibbetFormationProjectile",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationProjectile), dfm},
        {P::eDataString, "Bullet Trail", "mPibbetFormationProjectileEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationProjectileEffectFileName), str},
        {P::eDataString, "Damaging Flak Effect", "mPibbetFormationDamagingFlakEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationDamagingFlakEffectFileName), str},
        {P::eDataFloat, "Damaging Flak Detonation Time", "mPibbetFormationProjectileFuseTime",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationProjectileFuseTime), 4},
        {P::eDataFloat, "Damaging Flak Detonation Distance", "mPibbetFormationProjectileDetonationDistanceFromCorePath",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationProjectileDetonationDistanceFromCorePath), 4},
        {P::eDataFloat, "Damaging Flak Camera Shake Amount", "mPibbetFormationBombCameraShakeAmount",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationBombCameraShakeAmount), 4},
        {P::eDataFloat, "Fire Delay", "mPibbetFormationFireDelay", ENTITY_MEMBER_OFFSET(C, mPibbetFormationFireDelay),
         4},
        {P::eDataString, "Shooting Sound", "mPibbetFormationShootingSoundFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationShootingSoundFileName), str},
        {P::eDataString, "Hurt Sound", "mPibbetFormationHurtSoundFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationHurtSoundFileName), str},
        {P::eDataInt, "Health", "mPibbetFormationHealth", ENTITY_MEMBER_OFFSET(C, mPibbetFormationHealth), 4},
        {P::eDataString, "Destruction Sound", "mPibbetFormationDestructionSoundFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationDestructionSoundFileName), str},
        {P::eDataString, "Burning Effect", "mPibbetFormationDeadEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationDeadEffectFileName), str},
        {P::eDataString, "Explosion", "mPibbetFormationDestructionEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationDestructionEffectFileName), str},
        {P::eDataInt, "Damaged Threshold", "mPibbetFormationHealthDamagedThreshold",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationHealthDamagedThreshold), 4},
        {P::eDataString, "Smoking Effect", "mPibbetFormationDamagedEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationDamagedEffectFileName), str},
        {P::eDataBool, "Has Crosshairs Targeting Reticle", "mPibbetFormationHasTargetingReticule",
         ENTITY_MEMBER_OFFSET(C, mPibbetFormationHasTargetingReticule), 1},
        {P::eDataBool, "Flys in the boss", "mFlyInBosses", ENTITY_MEMBER_OFFSET(C, mFlyInBosses), 1},
        {P::eDataBool, "Exists", "mSkyRingObstacleExists", ENTITY_MEMBER_OFFSET(C, mSkyRingObstacleExists), 1},
        {P::eDataModelInstance, "Model", "mSkyRingObstacleModel", ENTITY_MEMBER_OFFSET(C, mSkyRingObstacleModel),
         model},
        {P::eDataBool, "Destructible", "mSkyRingObstaclesAreDestructable",
         ENTITY_MEMBER_OFFSET(C, mSkyRingObstaclesAreDestructable), 1},
        {P::eDataFloat, "Spin Rate", "mSkyRingObstacleSpinRate", ENTITY_MEMBER_OFFSET(C, mSkyRingObstacleSpinRate), 4},
        {P::eDataCharArray, "Obstacle Positions", "mSkyRingObstaclePositions",
         ENTITY_MEMBER_OFFSET(C, mSkyRingObstaclePositions), text},
        {P::eDataBool, "Orients Outward", "mSkyRingObstaclesOrientsOutward",
         ENTITY_MEMBER_OFFSET(C, mSkyRingObstaclesOrientsOutward), 1},
        {P::eDataBool, "Exists", "mLockedShapeDoor.mExists",
         door + unsigned(ENTITY_MEMBER_OFFSET(LockedShapeDoor, mExists)), 1},
        {P::eDataInt, "Shape", "mLockedShapeDoor.mShapeType",
         door + unsigned(ENTITY_MEMBER_OFFSET(LockedShapeDoor, mShapeType)), 4},
        {P::eDataInt, "Number of shapes", "mLockedShapeDoorInitialNumLocks",
         ENTITY_MEMBER_OFFSET(C, mLockedShapeDoorInitialNumLocks), 4},
        {P::eDataCharArray, "Booster Positions", "mSkyBoosterPositions", ENTITY_MEMBER_OFFSET(C, mSkyBoosterPositions),
         text},
        {P::eDataInt, "Number of shapes", "mShapeChainInitialNumShapes",
         ENTITY_MEMBER_OFFSET(C, mShapeChainInitialNumShapes), 4},
        {P::eDataInt, "Spiral direction", "mShapeChainInitiallySpiralsClockwise",
         ENTITY_MEMBER_OFFSET(C, mShapeChainInitiallySpiralsClockwise), 4},
        {P::eDataInt, "Spiral amount", "mShapeChainInitialAngleOffset",
         ENTITY_MEMBER_OFFSET(C, mShapeChainInitialAngleOffset), 4},
        {P::eDataInt, "Shape", "mShapeChainInitialShapeType", ENTITY_MEMBER_OFFSET(C, mShapeChainInitialShapeType), 4},
        {P::eDataInt, "Number of obstacle chains", "mNumObstacleChains", ENTITY_MEMBER_OFFSET(C, mNumObstacleChains),
         4},
        {P::eDataInt, "Number of obstacles", "mObstacleChainInitialNumObstacles",
         ENTITY_MEMBER_OFFSET(C, mObstacleChainInitialNumObstacles), 4},
        {P::eDataInt, "Spiral direction", "mObstacleChainInitiallySpiralsClockwise",
         ENTITY_MEMBER_OFFSET(C, mObstacleChainInitiallySpiralsClockwise), 4},
        {P::eDataInt, "Spiral amount", "mObstacleChainInitialAngleOffset",
         ENTITY_MEMBER_OFFSET(C, mObstacleChainInitialAngleOffset), 4},
        {P::eDataModelInstance, "Model", "mObstacleChainModel", ENTITY_MEMBER_OFFSET(C, mObstacleChainModel), model},
        {P::eDataFloat, "Sky Diving Path Looseness", "mSplineTolerance", ENTITY_MEMBER_OFFSET(C, mSplineTolerance), 4},
        {P::eDataFloat, "Camera Offset Distance", "mCameraDistanceFromVelbinOffset",
         ENTITY_MEMBER_OFFSET(C, mCameraDistanceFromVelbinOffset), 4},
        {P::eDataBool, "Teleports to another sky ring", "mIsTeleporter", ENTITY_MEMBER_OFFSET(C, mIsTeleporter), 1},
        {P::eDataInt, "Sky Ring Index (0-based) number sky ring to teleport to", "mSkyRingIndexToTeleportTo",
         ENTITY_MEMBER_OFFSET(C, mSkyRingIndexToTeleportTo), 4},
        {P::eDataBool, "Is Invisible", "mIsInvisible", ENTITY_MEMBER_OFFSET(C, mIsInvisible), 1},
    };
    // The count comes from the array itself, so a new row needs no number changed here.
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

// With std::nothrow a failed allocation returns null instead of throwing, so the caller has to
// test the result.
CEntity* VelbinSkyRing::CreateFunc() {
    return new (std::nothrow) VelbinSkyRing;
}

VelbinSkyRing::VelbinSkyRing() : mSkyRingPibbets(4, 0, 2147483647), mSkyRingObstacles(12, 0, 2147483647) {
    resetVars();
}

VelbinSkyRing::~VelbinSkyRing() = default;

// Gives the designer's settings their defaults before any stored properties are applied. The
// defaults leave the optional parts off: empty texts and names, counts of 0 and flags that are
// false.
void VelbinSkyRing::resetVars() {
    // Stays null until finalizeInit is given a game type; drawing and deletion both allow for
    // that.
    mGameType = nullptr;
    mSplineTolerance = 3.8f;
    mCorePathSegment.resetVars();
    mSkyRingPibbets.n(0);
    mSkyRingObstacles.n(0);
    mSkyBoosters.n(0);
    mLockedShapeDoor.resetVars();
    // A zero first character makes the whole text empty, whatever follows it in the array.
    mStaticPibbetPositions[0] = 0;
    mStaticPibbetRotationRate = 20.0f;
    mRocketPibbetPositions[0] = 0;
    mPibbetSkydiverPositions[0] = 0;
    mFlysInPibbetFormation = false;
    mPibbetFormationFlyInSoundFileName = "";
    mPibbetFormationPositionalSoundFileName = "";
    mPibbetFormationProjectileEffectFileName = "";
    mPibbetFormationDamagingFlakEffectFileName = "";
    mPibbetFormationProjectileFuseTime = 0.75f;
    mPibbetFormationProjectileDetonationDistanceFromCorePath = -1.0f;
    mPibbetFormationBombCameraShakeAmount = 0.0f;
    mPibbetFormationFireDelay = 0.2f;
    mPibbetFormationShootingSoundFileName = "";
    mPibbetFormationHurtSoundFileName = "";
    mPibbetFormationHealth = 1;
    mPibbetFormationDestructionSoundFileName = "";
    mPibbetFormationDeadEffectFileName = "";
    mPibbetFormationDestructionEffectFileName = "";
    mPibbetFormationHealthDamagedThreshold = 0;
    mPibbetFormationDamagedEffectFileName = "";
    mPibbetFormationHasTargetingReticule = false;
    mFlyInBosses = false;
    mSkyRingObstacleExists = false;
    // A model name is set although the obstacle does not exist by default. That costs nothing,
    // because setup caches the model only when mSkyRingObstacleExists is set.
    mSkyRingObstacleModel.setModelName(kObstacleModel);
    mSkyRingObstaclesAreDestructable = false;
    mSkyRingObstacleSpinRate = 0.0f;
    mSkyRingObstaclePositions[0] = 0;
    mSkyRingObstaclesOrientsOutward = false;
    mLockedShapeDoorInitialNumLocks = 1;
    mSkyBoosterPositions[0] = 0;
    mShapeChainInitialNumShapes = 0;
    mShapeChainInitiallySpiralsClockwise = 1;
    mShapeChainInitialAngleOffset = 25;
    mShapeChainInitialShapeType = Velbin::eShapeNone;
    mNumObstacleChains = 0;
    mObstacleChainInitialNumObstacles = 0;
    mObstacleChainInitiallySpiralsClockwise = 1;
    mObstacleChainInitialAngleOffset = 25;
    // Named in advance like the ring obstacle's model; setup loads it only if there are chains
    // with obstacles in them.
    mObstacleChainModel.setModelName(kObstacleModel);
    mCameraDistanceFromVelbinOffset = 0.0f;
    mIsTeleporter = false;
    mSkyRingIndexToTeleportTo = 0;
    mIsInvisible = false;
    // Until the course is built, each chain starts somewhere and turns some way.
    auto drawStart = [](auto& chain) {
        // The remainder turns a non-negative draw into a whole degree from 0 to 359; a draw of 725
        // gives 5.
        chain.mStartAngle = inlineRand() % 360;
        // An even choice between the two directions: the draw is scaled to the range 0 to 1 and
        // compared with one half.
        chain.mSpiralsClockwise = float(inlineRand()) * (1.0f / 2147483648.0f) < 0.5f;
    };
    for (Chain<Shape>& chain : mShapeChains) {
        drawStart(chain);
    }
    for (Chain<Obstacle>& chain : mObstacleChains) {
        drawStart(chain);
    }
}

// Bounds the setting to 0 through kMaxObstacleChainsSetting: -2 gives 0, 3 stays 3 and 9 gives 5.
// The member itself changes only when setup stores the result.
int VelbinSkyRing::getNumObstacleChains() const {
    return mNumObstacleChains < 0                           ? 0
           : mNumObstacleChains > kMaxObstacleChainsSetting ? kMaxObstacleChainsSetting
                                                            : mNumObstacleChains;
}

// Prepares the assets and builds the obstacles and boosters from their clock texts. After the base
// class has succeeded, a failed asset does not stop the work: the rest is still tried, so one run
// gathers the errors of all of them.
bool VelbinSkyRing::setup(String& error, CStrList& warnings) {
    // Latched, so after the first failure the result stays false whatever is loaded later.
    LatchedValue<bool> ok(true);
    if (!VelbinActor::setup(error, warnings)) {
        // The only early exit: without a working base actor, no asset is cached and no list is
        // built.
        return false;
    }
    actorFlags = 0x10B;
    restOnActorValid = false;
    // Stored back, so the test for the chain model further down and later readers of the member
    // see the bounded number.
    mNumObstacleChains = getNumObstacleChains();
    // The class hash is checked before the static_cast below, because the actor is found by name
    // alone. If no such game type turns up, the relinking is left out and setup goes on.
    if (CEntity* type = CEntity::cast(gGameBase->findActorByName("VelbinSkydivingGameType0"),
                                      VelbinSkydivingGameType::registryEntry.nameHash)) {
        // A ring made or set up again in play relinks the course; what the rebuild says of the
        // course is the game type's business.
        String ignored;
        CStrList ignoredWarnings;
        // Runs before this ring's own models, obstacles and boosters are ready, so the rebuild
        // must not count on them.
        static_cast<VelbinSkydivingGameType*>(type)->rebuildSkyRingList(ignored, ignoredWarnings);
    }
    char ringModel[64];
    // snprintf cuts a name too long for the buffer and still terminates it.
    std::snprintf(ringModel, sizeof(ringModel), "%s.smf",
                  SkydivingGameTypeAsset::Model::GetFileName(SkydivingGameTypeAsset::Model::SkyRing));
    mModel.setModelName(ringModel);
    // The bounding box comes from the model, so it can be set only once the model is cached.
    if (mModel.cache(error, warnings, true)) {
        setBoundingBox(mModel.getBoundingBox());
    } else {
        ok = false;
    }
    if (mSkyRingObstacleExists && !mSkyRingObstacleModel.cache(error, warnings, true)) {
        ok = false;
    }
    for (CDeformableModelInstance* m :
         {&mPibbetFormationAnimatedTags, &mPibbetFormationAnimatedModel, &mPibbetFormationProjectile}) {
        // An empty model name means that the part is not used and is no error; only a name that is
        // given and fails to load counts.
        if (m->getModelName()[0] && !m->cache(error, warnings, true)) {
            ok = false;
        }
    }
    // Both counts must be above 0. The model has a default name, so testing the name would load it
    // for rings without chains as well.
    if (mNumObstacleChains > 0 && mObstacleChainInitialNumObstacles > 0 &&
        !mObstacleChainModel.cache(error, warnings, true)) {
        ok = false;
    }
    // Pairs each file name with the handle it fills, so one loop treats all the sounds alike. A
    // new sound needs only a line here.
    const struct {
        const String* name;
        HSound* sound;
    } sounds[] = {
        {&mPibbetFormationPositionalSoundFileName, &mPibbetFormationPositionalSound},
        {&mPibbetFormationShootingSoundFileName, &mPibbetFormationShootingSound},
        {&mPibbetFormationHurtSoundFileName, &mPibbetFormationHurtSound},
        {&mPibbetFormationDestructionSoundFileName, &mPibbetFormationDestructionSound},
        {&mPibbetFormationFlyInSoundFileName, &mPibbetFormationFlyInSound},
    };
    for (const auto& s : sounds) {
        // An empty name is passed over before the cache call, so its handle is left as it was.
        if (!s.name->isEmpty() && !s.sound->cache(*s.name, error, warnings, true)) {
            ok = false;
        }
    }
    // Effects are cached by name only and no handle is kept here, unlike the sounds.
    for (const String* effect : {&mPibbetFormationDeadEffectFileName, &mPibbetFormationDamagedEffectFileName,
                                 &mPibbetFormationProjectileEffectFileName, &mPibbetFormationDamagingFlakEffectFileName,
                                 &mPibbetFormationDestructionEffectFileName}) {
        if (!effect->isEmpty() && !gFx->cacheEffect(*effect, error, warnings)) {
            ok = false;
        }
    }
    // Both texts are trimmed in place; the obstacle text has to be trimmed before it is parsed
    // below.
    trimSpace(mRocketPibbetPositions);
    trimSpace(mSkyRingObstaclePositions);
    // Shared by both parses. Each loop runs only after its own parse has succeeded, so the
    // boosters never use the obstacles' angles.
    int degrees[kMaxClockPositions];
    // Emptied first, so a ring that is set up again does not double its obstacles. It stands
    // outside the test, so a ring whose obstacles were switched off loses the old ones.
    mSkyRingObstacles.n(0);
    if (mSkyRingObstacleExists && BuildArrayOfDegreesFromClockFormattedString(degrees, mSkyRingObstaclePositions)) {
        for (int i = 0; i < CountClockPositions(degrees); ++i) {
            // Each obstacle is added and then initialized in its slot with the ring as its owner.
            // All share the ring's spin rate and differ in their starting angle; two positions in
            // the text give two obstacles.
            mSkyRingObstacles.add().init(mSkyRingObstacleSpinRate, float(degrees[i]), this);
        }
    }
    // Cleared for the same reason as the obstacles, and also when the text yields no positions,
    // which leaves the ring without boosters.
    mSkyBoosters.n(0);
    if (BuildArrayOfDegreesFromClockFormattedString(degrees, mSkyBoosterPositions)) {
        for (int i = 0; i < CountClockPositions(degrees); ++i) {
            mSkyBoosters.add().init(this, float(degrees[i]));
        }
    }
    return ok;
}

// Ties the ring to its game type and gives it its piece of the core path, whose length the
// movement along the path relies on. A null game type is stored too, but the segment then keeps
// its old shape and the result is false.
bool VelbinSkyRing::finalizeInit(VelbinSkydivingGameType* gameType, const CVector& start, const CVector& end,
                                 const CVector& startDirection, const CVector& endDirection) {
    mGameType = gameType;
    if (!gameType) {
        return false;
    }
    // The one looseness setting serves both ends of the segment.
    mCorePathSegment.init(start, end, startDirection, endDirection, mSplineTolerance, mSplineTolerance);
    return true;
}

// Moves what belongs to the ring by one step: the door's turn, the pibbets and the ring obstacles.
// The chains and the boosters are not moved here.
void VelbinSkyRing::process(float dt) {
    if (mLockedShapeDoor.mExists) {
        mLockedShapeDoor.mAngle.update(dt);
    }
    for (int i = 0; i < mSkyRingPibbets.mCount; ++i) {
        SkyRingPibbet& pibbet = mSkyRingPibbets[i];
        // A pibbet that was knocked off moves by its own update and no longer follows the ring.
        // One in any state other than these two is left as it is.
        if (pibbet.mState == SkyRingPibbet::eKnockedOff) {
            pibbet.update(dt);
        } else if (pibbet.mState == SkyRingPibbet::eOnRing) {
            // The rate belongs to the ring, so its pibbets keep their spacing. At the default of
            // 20 a second and dt 0.05 each turns by one degree.
            pibbet.mAngle += dt * mStaticPibbetRotationRate;
            // pos is added because the pibbets are drawn in world space, before the ring's
            // instance is opened.
            pibbet.mPositionOnRing = pos + GetPositionOnRingRadiusRelativeToTheRing(bodyMatrix, pibbet.mAngle);
        }
    }
    for (int i = 0; i < mSkyRingObstacles.mCount; ++i) {
        SkyRingObstacle& obstacle = mSkyRingObstacles[i];
        // Here each obstacle has its own rate, in degrees a second. The angle is not wrapped; it
        // simply grows or falls.
        obstacle.mAngle += dt * obstacle.mSpinRate;
        // Kept without pos, since addToDisplayList draws the obstacles inside the ring's instance.
        obstacle.mOffset = GetPositionOnRingRadiusRelativeToTheRing(bodyMatrix, obstacle.mAngle);
        // The facing is worked out again only for an obstacle that spins; one that stands still
        // keeps the orientation it already has.
        if (mSkyRingObstaclesOrientsOutward && obstacle.mSpinRate != 0.0f) {
            obstacle.mOrientation = facingOutward(obstacle.mOffset);
        }
    }
}

void VelbinSkyRing::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {
    // Restoring first lets the ring's transform take the place of the current one instead of being
    // stacked on it.
    CMini3D::instanceRestore();
    CMini3D::instance(bodyMatrix, pos);
}

// The order follows the coordinate spaces: pibbets in world space, then the ring's model,
// obstacles and door inside the ring's instance, then chains and boosters after that instance is
// closed. A new item has to go into the part that matches how its position is stored.
void VelbinSkyRing::addToDisplayList(CDisplayList& list) {
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    // The pibbets' model is held by the game type, so without one they cannot be drawn.
    if (mGameType) {
        for (int i = 0; i < mSkyRingPibbets.mCount; ++i) {
            const SkyRingPibbet& pibbet = mSkyRingPibbets[i];
            // Pibbets on the ring and those knocked off are both drawn; only inactive ones are
            // left out.
            if (pibbet.mState != SkyRingPibbet::eInactive) {
                AddToDisplayList(list, mGameType->mSkyRingPibbetModel, pibbet.getPosition(), pibbet.getOrientation());
            }
        }
    }
    // Opens the ring's instance. It has to be matched by the last instanceRestore below, or the
    // chains would be drawn relative to the ring.
    instance(list);
    // The flag hides only the ring's own model. Its pibbets, obstacles, door, chains and boosters
    // are still drawn.
    if (!mIsInvisible) {
        SModelRenderOptions options;
        options.setDefaults();
        mModel.addToDisplayList(list, options);
    }
    // With no model loaded the pointer is null and the whole loop is skipped.
    if (const CModel* obstacleModel = mSkyRingObstacleModel.getModelPtr()) {
        for (int i = 0; i < mSkyRingObstacles.mCount; ++i) {
            AddToDisplayList(list, *obstacleModel, mSkyRingObstacles[i].mOffset, mSkyRingObstacles[i].mOrientation);
        }
    }
    if (mLockedShapeDoor.mExists) {
        // A second instance inside the ring's turns the door about its own axis at the ring's
        // centre; the angle is held in degrees and converted here.
        list.instance(CVector(0.0f, 0.0f, 0.0f),
                      GenMatrix(mLockedShapeDoor.mAxis, float(mLockedShapeDoor.mAngle) * kSkyRingDegToRad));
        const int shape = mLockedShapeDoor.mShapeType;
        // The door model is found by adding the shape number to SkyDoorStar, so the five door
        // models must follow each other in the enum in the order of the shapes. Shape 0 gives
        // SkyDoorStar itself and 4 the last door; any other number draws no door model.
        if (shape >= 0 && shape < 5) {
            if (const CModel* doorModel = skyModel(
                    SkydivingGameTypeAsset::Model::EName(SkydivingGameTypeAsset::Model::SkyDoorStar + shape))) {
                AddToDisplayList(list, *doorModel, CVector(0.0f, 0.0f, 0.0f), kMatrixIdentity);
            }
        }
        // The shot is placed within the door's instance, so it turns with the door. It appears
        // only while the door is not locked.
        if (!mLockedShapeDoor.mIsLocked) {
            if (const CModel* shot = skyModel(SkydivingGameTypeAsset::Model::SkyBulletShape)) {
                AddToDisplayList(list, *shot, mLockedShapeDoor.mShapePosition, kMatrixIdentity);
            }
        }
        // Closes the door's instance only; the ring's is still open until the next restore.
        list.instanceRestore();
    }
    list.instanceRestore();

    // The game type decides how many shape chains are in use, so without one there are none. The
    // loop also stops at kMaxShapeChains, which keeps the index inside the array if the game type
    // names more.
    const int shapeChains = mGameType ? mGameType->getNumShapeChains() : 0;
    for (int c = 0; c < shapeChains && c < kMaxShapeChains; ++c) {
        const Chain<Shape>& chain = mShapeChains[c];
        for (int i = 0; i < chain.mObjects.mCount; ++i) {
            const Shape& shape = chain.mObjects[i];
            // An object that is gone keeps its slot in the chain and is merely not drawn, so the
            // others keep their indices.
            if (shape.mIsPresent) {
                if (const CModel* m = shape.getModel()) {
                    AddToDisplayList(list, *m, shape.mWorldPosition, shape.mOrientation);
                }
            }
        }
    }
    // Goes over the whole array and does not ask for the count; a chain without objects adds
    // nothing. No game type is needed here.
    for (const Chain<Obstacle>& chain : mObstacleChains) {
        for (int i = 0; i < chain.mObjects.mCount; ++i) {
            const Obstacle& obstacle = chain.mObjects[i];
            if (obstacle.mIsPresent) {
                if (const CModel* m = obstacle.getModel()) {
                    AddToDisplayList(list, *m, obstacle.mWorldPosition, obstacle.mOrientation);
                }
            }
        }
    }
    for (int i = 0; i < mSkyBoosters.mCount; ++i) {
        mSkyBoosters[i].render(list);
    }
}

// Forgets the game type when it is about to go, so that drawing and deleteThis do not follow a
// pointer to a removed actor. Other actors do not matter here.
void VelbinSkyRing::aboutToRemoveActor(CActor* actor) {
    if (actor && actor == static_cast<CActor*>(mGameType)) {
        mGameType = nullptr;
    }
}

void VelbinSkyRing::deleteThis() {
    // Copied to a local because the ring's members must not be touched once the base class has
    // deleted it.
    VelbinSkydivingGameType* gameType = mGameType;
    VelbinActor::deleteThis();
    if (gameType) {
        String ignored;
        CStrList ignoredWarnings;
        // Comes after the deletion so that the course is linked up again without this ring. If the
        // game type was removed first, aboutToRemoveActor has cleared the pointer and nothing is
        // rebuilt.
        gameType->rebuildSkyRingList(ignored, ignoredWarnings);
    }
}

// Turns the matrix's forward axis about its reversed up axis. Angle 0 lies along forward, and the
// result is an offset without the ring's position, which the caller adds where it needs world
// space.
CVector VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(const CMatrix& directionMatrix, float angle) {
    const CVector up = GetUp(directionMatrix);
    const CVector forward = GetForward(directionMatrix);
    // The fraction is dropped toward zero, so 45.9 counts as 45 and -45.9 as -45. The caller's
    // angle keeps its fraction, so a slow spin still advances, one whole degree at a time.
    const float theta = std::trunc(angle) * kSkyRingDegToRad;
    const CQuat q = quatRotAxis(theta, -up);
    const CVector v(q.x, q.y, q.z);
    const CVector qf = v.crossProduct(forward);
    // The same quaternion rotation as for the place around the ring in the movement aspects, here
    // applied to forward; it holds only for a unit quaternion.
    return forward + qf * (2.0f * q.w) + v.crossProduct(qf) * 2.0f;
}
