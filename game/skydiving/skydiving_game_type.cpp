// The sky-diving game type: its data, set-up, states and events (see skydiving_game_type.h).
#include "game/skydiving/skydiving_game_type.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/model.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/audio/music_names.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_events.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/sky_flying_enemy.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Sets up a sky-diving level, keeps its state and takes it down again. setup() caches music and
// models, makes this the current game type, collects the enemies and rings, and leaves players,
// formations and boss to finalizeInit(), which needs the ring list to be ready. From then on
// setState() carries the level from start through play to one of its two ends, and doEvent() turns
// button presses into shots while in play. The fall along the course is a static object on
// VelbinSkydiver, so setup, shots and the progress figure all read or write the same one. kill()
// frees the creatures and resets the data, and deleteThis() first cuts the links of other actors
// to this one.
constexpr float kPi = 3.14159265358979f;
constexpr const char* kRocketExhaustEffect = "SkyVelbinRocketExhaust.qfx";
constexpr int kStartMusicPercentage = 20;
constexpr int kInGameEventArgSize = 4; // the game type
constexpr int kFirstPlayerModel = SkydivingGameTypeAsset::AnimatedModel::CharacterVelbinSkydiverPlayer1;

// A sky-diving asset's file name with the extension its cache reads.
void assetFileName(char (&out)[96], const char* name, const char* extension) {
    // Longer names are cut to 95 characters, still with a closing zero; a null name leaves just
    // the extension.
    std::snprintf(out, sizeof(out), "%s.%s", name ? name : "", extension);
}

const char* animatedModelName(SkydivingGameTypeAsset::AnimatedModel::EName name) {
    return SkydivingGameTypeAsset::AnimatedModel::GetFileName(name);
}

// Names and caches a shared model; false with the cache's message added to `error` on a line of
// its own (each model's failure is kept, not only the last).
bool cacheModel(CDeformableModelInstance& model, const char* name, String& error, CStrList& warnings) {
    // cacheSharedModels() passes null for a slot whose controller number is out of range.
    if (!name) {
        error += "No model for a sky-diving player slot\n";
        return false;
    }
    char file[96];
    assetFileName(file, name, "dfm");
    model.setModelName(file);
    String failure;
    if (model.cache(failure, warnings, true)) {
        return true;
    }
    error += failure;
    error += "\n";
    return false;
}

// The model's skeleton, or null with a line added to `error`.
const CSkeleton* skeletonOf(const CDeformableModelInstance& model, String& error) {
    const CSkeleton* skeleton = model.isModelLoaded() ? model.getSkeletonPtr() : nullptr;
    if (!skeleton) {
        error += "No skeleton in \"";
        error += model.getModelName();
        error += "\"\n";
    }
    return skeleton;
}

// The animation of that name in the skeleton, or -1 with the lookup's text and a line break
// added to `error`.
int findAnimation(const CSkeleton& skeleton, const char* name, String& error) {
    char text[256];
    const int index = skeleton.findAnimationByName(name, text, int(sizeof(text)));
    if (index < 0) {
        error += text;
        error += "\n";
    }
    return index;
}

// Finds and starts an animation at once; false when the model has no skeleton or the animation.
bool startAnimation(CDeformableModelInstance& model, const char* name, String& error) {
    const CSkeleton* skeleton = skeletonOf(model, error);
    // Without a skeleton the lookup is left out, so one missing model adds one line to the error
    // and not two.
    const int found = skeleton ? findAnimation(*skeleton, name, error) : -1;
    if (found < 0) {
        return false;
    }
    model.setAnimation(found, 0.0f, -1.0f, 0);
    return true;
}

float widthOf(const CDeformableModelInstance& model) {
    // A model that failed to load counts as having no width, so the formations can still be built.
    return model.isModelLoaded() ? GetWidth(model.getGoodBoundingBox()) : 0.0f;
}

float depthOf(const CBoundingBox3D& box) {
    return box.max.z - box.min.z;
}

} // namespace

// Static, which lets the const getPercentageInPlay() store the last ring it saw.
int VelbinSkydivingGameType::curSkyRing = 0;
bool VelbinSkydivingGameType::haveCheckedToFlyInRocketPibbetOnThisRingSoFar = false;
bool VelbinSkydivingGameType::haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar = false;
const char* const VelbinSkydivingGameType::ShapeCollectedEffects[5] = {
    "SkyShapeCollectedStar",   "SkyShapeCollectedTriangle", "SkyShapeCollectedSquare",
    "SkyShapeCollectedCircle", "SkyShapeCollectedHeart",
};

ENTITY_CLASS_RECORD(VelbinSkydivingGameType, VelbinGameType, &VelbinSkydivingGameType::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkydivingGameType)));

// Describes the class to the level data and to the script machine. It can run more than once, so
// both halves first look for what an earlier run has added.
void VelbinSkydivingGameType::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinSkydivingGameType C;
    CEntityClassType& c = registryEntry;
    // One property stands for the whole group: if it is there, all were added. It has to stay in
    // the list for this test to work.
    if (!c.findProperty("mCameraDistanceFromVelbin")) {
        // Offset and byte size tell the property system where the member lies and how big it is,
        // so the data type and the size must change together with the member's type: 4 for float
        // and int, 1 for bool.
        c.add(P::eDataFloat, "Distance from Camera", "mCameraDistanceFromVelbin",
              ENTITY_MEMBER_OFFSET(C, mCameraDistanceFromVelbin), true, 4);
        c.add(P::eDataFloat, "Fall Speed", "mVelbinFallSpeed", ENTITY_MEMBER_OFFSET(C, mVelbinFallSpeed), true, 4);
        c.add(P::eDataInt, "Starting Health (for Guru Difficulty) [Casual=2x, Normal=1.5x]", "mVelbinStartHealth",
              ENTITY_MEMBER_OFFSET(C, mVelbinStartHealth), true, 4);
        c.add(P::eDataBool, "Velbin has a Jet Pack", "mVelbinHasJetPack", ENTITY_MEMBER_OFFSET(C, mVelbinHasJetPack),
              true, 1);
        c.add(P::eDataCharArray, "Level Name String ID", "mLevelNameStringID",
              ENTITY_MEMBER_OFFSET(C, mLevelNameStringID), true, kLevelNameSize);
        c.add(P::eDataInt, "Environment Type", "mEnvType", ENTITY_MEMBER_OFFSET(C, mEnvType), true, 4);
        c.add(P::eDataActorHandle, "CEmitter that is attached to camera", "mPlayerCameraEffect",
              ENTITY_MEMBER_OFFSET(C, mPlayerCameraEffect), true, int(sizeof(CEntityHandle<CActor>)));
        c.add(P::eDataEventCommand,
              "Function to call when the Skydiving state has been set to InGame (when the game begins)",
              "mKelvoEvent_StateHasBeenSetToInGame", ENTITY_MEMBER_OFFSET(C, mKelvoEvent_StateHasBeenSetToInGame), true,
              int(sizeof(CEventCommand)));
        c.add(P::eDataInt, "Level Music", "mLevelMusicEnum", ENTITY_MEMBER_OFFSET(C, mLevelMusicEnum), true, 4);
    }
    // Each script signature has to agree with the parameters that its proxy reads.
    static const SKelvoNativeEntry kNatives[] = {
        {"void pauseGameplay()", VelbinSkydivingGameType_pauseGameplay_proxy},
        {"void unpauseGameplay()", VelbinSkydivingGameType_unpauseGameplay_proxy},
        {"void jumpToCineCam(@CActor newCam)", VelbinSkydivingGameType_jumpToCineCam_proxy},
        {"void lerpToCineCam(@CActor newCam, float duration)", VelbinSkydivingGameType_lerpToCineCam_proxy},
        {"void lerpToRecordedCam(vector position, vector orientationEulerAngles, float duration)",
         VelbinSkydivingGameType_lerpToRecordedCam_proxy},
        {"void jumpToGameplayCam()", VelbinSkydivingGameType_jumpToGameplayCam_proxy},
        {"void lerpToGameplayCam(float duration)", VelbinSkydivingGameType_lerpToGameplayCam_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinSkydivingGameType::pauseGameplay{@VelbinSkydivingGameType}()")) {
        kelvoExportNatives("VelbinSkydivingGameType", kNatives);
    }
}

CEntity* VelbinSkydivingGameType::CreateFunc() {
    // Out of memory gives null and no exception.
    return new (std::nothrow) VelbinSkydivingGameType;
}

// mState has to be set before resetVars() runs, because setState() compares with it. The
// controllers 0 to 3 and the single player given here stay in force in the game modes where
// resetVars() does not ask the game for its players.
VelbinSkydivingGameType::VelbinSkydivingGameType()
    : mViewPos(0.0f, 0.0f, 0.0f), mViewOrient(0.0f, 0.0f, 0.0f), mGameplayPaused(false),
      mNearbySkyRings(3, 0, 2147483647), mBoss(nullptr), mFlyingEnemies(16, 0, 2147483647),
      mBulletShapes(12, 0, 2147483647), mBombs(24, 0, 2147483647), mNextFormationToFlyIn(0),
      mPibbetFormations(8, 0, 2147483647), mPibbetRocketeers(16, 0, 2147483647), mPibbetSkydivers(16, 0, 2147483647),
      mState(eStart), mPlayerControllers{0, 1, 2, 3}, mNumPlayers(1), mVelbinHasJetPack(false),
      mCameraDistanceFromVelbin(0.3f), mVelbinFallSpeed(16.0f), mVelbinStartHealth(4), mLevelNameStringID{},
      mEnvType(-1), mKelvoEvent_StateHasBeenSetToInGame(
                        "void <actor>_StateHasBeenSetToInGame(@VelbinSkydivingGameType gameType)", kInGameEventArgSize),
      mLevelMusicNotStarted(true), mLevelMusicEnum(0), mResultMinutes{}, mResultSeconds{} {
    // This class's resetVars() does not call the base's, so both are run here, the base's first.
    VelbinGameType::resetVars();
    resetVars();
}

VelbinSkydivingGameType::~VelbinSkydivingGameType() {
    kill();
}

// Puts the level's data back to its defaults. It empties the lists without deleting what they
// point to, so the creatures have to be deleted first, as kill() does. The level's properties go
// back to defaults as well: run after they have been read, it would lose them.
void VelbinSkydivingGameType::resetVars() {
    setState(eStart);
    const int mode = gGame->getGameMode();
    if (mode == 0 || mode == 2) {
        mPlayerControllers[0] = gGame->getFirstPlayerController();
        for (int k = 1; k < kMaxPlayers; ++k) {
            // The next player after the last, round again from the first; with nobody playing
            // there is no answer, and the slot stays without a controller.
            int next = gGame->getNextActivePlayerController(mPlayerControllers[k - 1]);
            if (next == -1) {
                next = gGame->getNextActivePlayerController(-1);
            }
            mPlayerControllers[k] = next;
        }
        mNumPlayers = gGame->getNumPlayers();
    }
    mNextFormationToFlyIn = 0;
    mBoss = nullptr;
    mVelbinFallSpeed = 16.0f;
    mVelbinStartHealth = 4;
    mCameraDistanceFromVelbin = 0.3f;
    mVelbinHasJetPack = false;
    mLevelMusicEnum = 0;
    mEnvType = -1;
    mViewPos = CVector(0.0f, 0.0f, 0.0f);
    mViewOrient = CEulerAngles(kPi / 2.0f, kPi, 0.0f);
    mSkyRings.n(0);
    mBulletShapes.n(0);
    mFlyingEnemies.n(0);
    mPibbetFormations.n(0);
    mPibbetRocketeers.n(0);
    mPibbetSkydivers.n(0);
    mBombs.n(0);
    for (VelbinSkydiver& s : mSkydivers) {
        s.resetVars();
    }
    // These two are static on VelbinSkydiver and outlive a level, so a camera offset left by the
    // last one must be cleared by hand.
    VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;
    VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
    // A level that ended part-way through a ring must not keep the next level's first ring from
    // sending out its creatures.
    haveCheckedToFlyInRocketPibbetOnThisRingSoFar = false;
    haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar = false;
    mLevelMusicNotStarted = true;
    mGameplayPaused = false;
}

// Only a failure of the base's set-up stops the work at once. After that a failure is noted and
// the rest still runs, so a single attempt gathers the messages of all the steps in `error`.
bool VelbinSkydivingGameType::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = 0x10B;
    // Nothing rests on the game type.
    restOnActorValid = false;
    {
        // A play-start function the script lacks only leaves play without it.
        String ignored;
        mKelvoEvent_StateHasBeenSetToInGame.setup(ignored);
    }
    bool ok = true;
    // The level names its first track and the next three in the table follow: 8 stands for 8, 9,
    // 10 and 11.
    for (int i = 0; i < 4; ++i) {
        const int index = mLevelMusicEnum + i;
        // An index outside the table leaves that track empty and does not fail the set-up.
        if (index < 0 || index >= Velbin::MusicNameCount) {
            debugPrintf("VelbinSkydivingGameType: level music %d is not in the music table; no music\n", index);
            continue;
        }
        const char* name = Velbin::MusicNames[index];
        // The text "NULL" in the table marks an entry without music; it is skipped and is not an
        // error.
        if (name && std::strcmp(name, "NULL") != 0 && !mLevelMusic[i].cache(name, error, warnings, true)) {
            ok = false;
        }
    }
    // The call stands to the left of && so that it runs even when ok is already false; the other
    // way round, an earlier failure would skip it.
    ok = cacheSharedModels(error, warnings) && ok;
    ok = gGameBase->enableCurrentGameType(this) && ok;
    rebuildSkyEnemyList();
    rebuildSkyRingList(error, warnings);
    // The shared fall does not read the property by itself, so the level's speed is copied into it
    // once the properties are in place.
    VelbinSkydiver::mMovementAlongCorePathAspect.mSpeed = mVelbinFallSpeed;
    mNearbySkyRings.n(0);
    finalizeInit(error, warnings);
    return ok;
}

// Works in two passes, models first and animations second, because the animations are looked up in
// the skeletons of the loaded models. Missing pieces add to `error` and clear ok, but the rest is
// still prepared.
bool VelbinSkydivingGameType::cacheSharedModels(String& error, CStrList& warnings) {
    using namespace SkydivingGameTypeAsset;
    bool ok = true;
    const char* creature = animatedModelName(AnimatedModel::CharacterPibbetSkydiver);
    // One file is cached into four instances, so that fallers, rocketeers, formations and ring
    // Pibbets can each play an animation of their own.
    for (CDeformableModelInstance* m :
         {&mPibbetSkydiverModel, &mPibbetRocketeerModel, &mPibbetFormationModel, &mSkyRingPibbetModel}) {
        ok = cacheModel(*m, creature, error, warnings) && ok;
    }
    ok = cacheModel(mRocketModel, animatedModelName(AnimatedModel::VelbinRocket), error, warnings) && ok;
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        const int controller = mPlayerControllers[i];
        // The model follows the controller and not the slot: controller 2 playing in slot 0 gets
        // the third player model. This relies on the player models standing one after another in
        // the enum.
        const char* name = controller >= 0 && controller < kMaxPlayers
                               ? animatedModelName(AnimatedModel::EName(kFirstPlayerModel + controller))
                               : nullptr;
        ok = cacheModel(mSkydivers[i].mModel, name, error, warnings) && ok;
    }
    ok = cacheModel(mBombModel, animatedModelName(AnimatedModel::CharacterBossFokkerBomb), error, warnings) && ok;

    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        VelbinSkydiver& player = mSkydivers[i];
        const CSkeleton* skeleton = skeletonOf(player.mModel, error);
        for (int a = 0; a < VelbinSkydiver::eAnimationCount; ++a) {
            // The array is indexed by EAnimation, so kAnimationNames has to keep the enum's order.
            // A missing animation is stored as -1.
            player.mAnimations[a] = skeleton ? findAnimation(*skeleton, VelbinSkydiver::kAnimationNames[a], error) : -1;
            ok = player.mAnimations[a] >= 0 && ok;
        }
        if (player.mAnimations[VelbinSkydiver::eAnimIdle1] >= 0) {
            player.mModel.setAnimation(player.mAnimations[VelbinSkydiver::eAnimIdle1], 0.0f, -1.0f, 0);
        }
    }
    // The indices are static, so they are cleared first; otherwise those of an earlier level would
    // remain when this model has no skeleton.
    PibbetFormation::Animation::Idle1 = PibbetFormation::Animation::Attack = PibbetFormation::Animation::Hit = -1;
    if (const CSkeleton* formation = skeletonOf(mPibbetFormationModel, error)) {
        PibbetFormation::Animation::Idle1 = findAnimation(*formation, "CharacterPibbetSkydiverIdle1", error);
        PibbetFormation::Animation::Attack = findAnimation(*formation, "CharacterPibbetSkydiverAttack", error);
        PibbetFormation::Animation::Hit = findAnimation(*formation, "CharacterPibbetSkydiverHit", error);
    }
    ok = PibbetFormation::Animation::Idle1 >= 0 && PibbetFormation::Animation::Attack >= 0 &&
         PibbetFormation::Animation::Hit >= 0 && ok;
    ok = startAnimation(mPibbetSkydiverModel, "CharacterPibbetSkydiverIdle1", error) && ok;
    ok = startAnimation(mSkyRingPibbetModel, "CharacterPibbetSkydiverIdle1", error) && ok;
    ok = startAnimation(mPibbetRocketeerModel, "CharacterPibbetSkydiverRocketeer", error) && ok;
    // The bomb plays its second animation; a model without one fails here rather than at the
    // animation's range check.
    const CSkeleton* bombSkeleton = skeletonOf(mBombModel, error);
    if (bombSkeleton && bombSkeleton->mNumAnimations > 1) {
        mBombModel.setAnimation(1, 0.0f, -1.0f, 0);
    } else {
        if (bombSkeleton) {
            error += "The bomb model has no animation 1\n";
        }
        ok = false;
    }
    return ok;
}

// Nothing of the finishing step fails with a message: the course's own faults show in the result.
bool VelbinSkydivingGameType::finalizeInit(String&, CStrList&) {
    for (int i = 0; i < mNumPlayers; ++i) {
        VelbinEvent ev = {eVelbinEventSelectPointerTool, i, 0, 0, 0, 2};
        gVelbinEvents.triggerEvent(ev, false);
    }
    {
        // An exhaust the disc lacks only leaves the jet packs without it.
        String ignored;
        CStrList ignoredWarnings;
        gFx->cacheEffect(kRocketExhaustEffect, ignored, ignoredWarnings);
    }
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        VelbinSkydiver& player = mSkydivers[i];
        player.resetVars();
        player.mGameType = this;
        if (mVelbinHasJetPack) {
            const IMovementAspect& movement = player.getCurrentMovementAspect();
            for (int& exhaust : player.mJetPackExhaustEffects) {
                // The old effect is stopped before its handle is overwritten; without that it
                // would run on with nothing left to stop it by.
                gFx->killEffect(exhaust);
                exhaust = gFlarion->startEffect(kRocketExhaustEffect, movement.getWorldSpacePosition(),
                                                movement.getWorldSpaceOrientation());
            }
        }
        player.setState(VelbinSkydiver::eSkydiving);
    }
    mPibbetFormations.n(0);
    // The first player's model gives the width for all formations, whatever the others wear.
    const float playerWidth = widthOf(mSkydivers[0].mModel);
    const float pibbetWidth = widthOf(mPibbetFormationModel);
    for (int i = 0; i < mSkyRings.mCount; ++i) {
        VelbinSkyRing* ring = mSkyRings[i];
        // Formations are added in course order, and processInGame() relies on this when it sends
        // out the next one. A ring whose flag was cleared because its formation has flown in gets
        // no new one.
        if (ring && ring->mFlysInPibbetFormation) {
            mPibbetFormations.add().init(this, ring, playerWidth, pibbetWidth);
        }
    }
    findBoss();
    bool ringsPresent = true;
    for (int i = 0; i < mSkyRings.mCount; ++i) {
        ringsPresent = ringsPresent && mSkyRings[i] != nullptr;
    }
    // False for a fall that does not move, for a null ring and for a course of exactly one ring. A
    // course with no rings passes, as processInGame() leaves before it would need one.
    return mVelbinFallSpeed > 0.0f && mSkyRings.mCount != 1 && ringsPresent;
}

// The boss is found once: a later finishing step (a ring added in play) must not look again. It
// is set up as every actor of the level is, by the level's set-up (before this type's or after
// it), and binds itself to this type there: set up here as well, it would cache, start and build
// everything twice.
void VelbinSkydivingGameType::findBoss() {
    if (mBoss) {
        return;
    }
    const struct {
        const char* name;
        int hash;
    } kBosses[] = {
        {"VelbinSkyBossZeppelin0", VelbinSkyBossZeppelin::registryEntry.nameHash},
        {"VelbinSkyBossAirplane0", VelbinSkyBossAirplane::registryEntry.nameHash},
        {"VelbinSkyBossPrince0", VelbinSkyBossPrince::registryEntry.nameHash},
    };
    for (const auto& boss : kBosses) {
        // Both the name and the class hash must match, which is what makes the static_cast below
        // valid. The first boss found in table order is taken.
        if (CEntity* found = CEntity::cast(gGameBase->findActorByName(boss.name), boss.hash)) {
            mBoss = static_cast<VelbinSkyBossBase*>(found);
            break;
        }
    }
}

// Deletes the creatures before resetVars(), which would only drop the pointers. It can run more
// than once: the destructor calls it too, and by then an earlier run has left the lists empty.
void VelbinSkydivingGameType::kill() {
    for (int i = 0; i < mPibbetRocketeers.mCount; ++i) {
        delete mPibbetRocketeers[i];
        mPibbetRocketeers[i] = nullptr;
    }
    for (int i = 0; i < mPibbetSkydivers.mCount; ++i) {
        delete mPibbetSkydivers[i];
        mPibbetSkydivers[i] = nullptr;
    }
    mMusic.kill();
    gFlarion->uncacheEffect(kRocketExhaustEffect);
    resetVars();
}

// Cuts the pointers that other actors hold to this one, then lets the base delete it. The base's
// call has to stay last, as the object may be gone when it returns.
void VelbinSkydivingGameType::deleteThis() {
    // The live rings are walked rather than the course, which may name rings deleted already.
    for (CActor* a = gGameBase->getFirstActor(); a; a = a->getNextActorInSituation()) {
        if (CEntity::cast(a, VelbinSkyRing::registryEntry.nameHash)) {
            VelbinSkyRing* ring = static_cast<VelbinSkyRing*>(a);
            // Rings bound to another game type keep their link.
            if (ring->mGameType == this) {
                ring->mGameType = nullptr;
            }
        }
    }
    // So does the boss, with its parts and balloon Pibbets; a level's unload deletes its actors
    // without telling the others, and the boss, deleted later, would reach back to this one.
    if (mBoss) {
        mBoss->aboutToRemoveActor(this);
        mBoss = nullptr;
    }
    VelbinGameType::deleteThis();
}

// Drops this type's own references to an actor about to go, and steps down as the current game
// type when that actor is itself.
void VelbinSkydivingGameType::aboutToRemoveActor(CActor* actor) {
    if (actor == this) {
        gGameBase->disableCurrentGameType(this);
    }
    // Without the test for null, a null actor would match an empty mBoss.
    if (actor && actor == static_cast<CActor*>(mBoss)) {
        mBoss = nullptr;
    }
    for (int i = 0; i < mFlyingEnemies.mCount; ++i) {
        if (static_cast<CActor*>(mFlyingEnemies[i]) == actor) {
            mFlyingEnemies.remove(i, 1);
            // An enemy is expected in the list once at most, so the search ends at the first
            // match, which also avoids going on with an index that has shifted.
            break;
        }
    }
}

// Does the work that goes with entering a state. mState is assigned last, so the script function
// called on entering play still finds the old state, and a state set from within it would be
// overwritten.
void VelbinSkydivingGameType::setState(EState state) {
    if (state != mState && state != eStart) {
        // Indexed by the state, so the names must keep the order of EState.
        static const char* const kNames[] = {"start", "in game", "course completed", "all players out"};
        debugPrintf("VelbinSkydivingGameType: %s\n", kNames[state]);
    }
    if (state == eCourseCompleted) {
        // Rounded to the nearest second: 125.4 gives 125, shown as 2 minutes and 5 seconds. The
        // players share one fall, so each slot gets the same time.
        const int seconds = int(mPlayTime + 0.5f);
        for (int i = 0; i < kMaxPlayers; ++i) {
            mResultMinutes[i] = seconds / 60;
            mResultSeconds[i] = seconds % 60;
        }
    } else if (state == eInGame && mState != eInGame) {
        callEventCommandPassingThis(mKelvoEvent_StateHasBeenSetToInGame);
        // The music starts once per reset, so coming back into play later does not begin it again.
        if (mLevelMusicNotStarted) {
            mMusic.init(mLevelMusic, VelbinGameTypeAssets::getSound(SkydivingGameTypeAsset::Sound::SkydiveAmbientWind));
            // Holds only until process() next sets the percentage from the course.
            mMusic.setEvolvedPercentage(kStartMusicPercentage);
            mLevelMusicNotStarted = false;
        }
    }
    mState = state;
}

void VelbinSkydivingGameType::doEvent(const VelbinEvent& ev) {
    if (mState != eInGame) {
        return;
    }
    if (ev.type == eVelbinEventPrimaryActionPressed) {
        // The press is passed on as a second event, which comes back to the branch below, so a
        // shot asked for by another source takes the same path. Outside play both kinds are
        // dropped.
        VelbinEvent fire = {eVelbinEventSkyFireShape, ev.player, 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(fire, false);
    } else if (ev.type == eVelbinEventSkyFireShape) {
        fireShape(ev.player);
    }
}

// Takes a controller number and not a slot. The shot is refused when no active slot has that
// controller, when the screen is paused and when the player is not skydiving.
void VelbinSkydivingGameType::fireShape(int controller) {
    int slot = -1;
    for (int k = 0; k < mNumPlayers && k < kMaxPlayers; ++k) {
        if (mPlayerControllers[k] == controller) {
            slot = k;
            break;
        }
    }
    if (slot < 0) {
        return;
    }
    const VelbinGameScreenBase* screen =
        dynamic_cast<const VelbinGameScreenBase*>(gVelbinScreenMgr->getCurrentScreen());
    // Another kind of screen gives null from the cast and counts as not paused.
    if (screen && screen->mPaused) {
        return;
    }
    const VelbinSkydiver& player = mSkydivers[slot];
    if (player.getState() != VelbinSkydiver::eSkydiving) {
        return;
    }
    const IMovementAspect& movement = player.getCurrentMovementAspect();
    const CVector forward = GetForward(movement.getWorldSpaceOrientation());
    // The shot starts ahead of the player by the depth of both models: 1.5 for the player and 0.5
    // for the shape put it 2 in front. A model that is not loaded adds nothing.
    float depth = player.mModel.isModelLoaded() ? depthOf(player.mModel.getGoodBoundingBox()) : 0.0f;
    if (const CModel* bullet = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBulletShape)) {
        depth += depthOf(bullet->getBoundingBox());
    }
    const MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    const int ring = fall.getCurrentSkyRingIndex();
    // The reference points into the list itself, so nothing may be added to the list while it is
    // in use.
    BulletShape& shot = mBulletShapes.add();
    shot.mPosition = movement.getWorldSpacePosition() + forward * depth;
    // The player falls forward too, so the fall's speed is added; the shot then leaves at
    // kShotSpeedOverFall as the player sees it, however fast the level falls.
    shot.mVelocity = forward * (kShotSpeedOverFall + fall.mSpeed);
    // Takes the current ring's orientation, or none when the index lies outside the course or the
    // ring is null.
    shot.mOrientation =
        ring >= 0 && ring < mSkyRings.mCount && mSkyRings[ring] ? mSkyRings[ring]->bodyMatrix : kMatrixIdentity;
    shot.mRandomValue = inlineRand() % 5;
    shot.mPlayerIndex = slot;
    VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::SkydiveShootShape);
}

// Adds the full length of the rings before ringIndex to the distance within it: with lengths 40
// and 60, 5 into ring 2 gives 105. Null rings add nothing, and an index past the end stops at the
// last ring.
float VelbinSkydivingGameType::calculateDistanceAlongCorePath(int ringIndex, float distanceInSegment) const {
    float distance = distanceInSegment;
    for (int i = 0; i < ringIndex && i < mSkyRings.mCount; ++i) {
        if (mSkyRings[i]) {
            distance += mSkyRings[i]->getCorePathSegment().getLength();
        }
    }
    return distance;
}

int VelbinSkydivingGameType::getPercentageInPlay() const {
    // Progress is read from the first player only. While that player is not skydiving the last
    // ring seen is kept, so the music does not fall back.
    if (mSkydivers[0].getState() == VelbinSkydiver::eSkydiving) {
        curSkyRing = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    }
    // A course without rings has come no way at all.
    return mSkyRings.mCount > 0 ? 100 * curSkyRing / mSkyRings.mCount : 0;
}
