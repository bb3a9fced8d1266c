// The tower's data, construction, set-up and queries (see velbin_tower.h).
#include "game/tower/velbin_tower.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/physics/physics.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/stat_counters.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/environment_models.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_platform.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Brings a tower from default values to a running level in stages. Construction fills every field
// with a default, setup caches the assets and copies the chosen difficulty into the stage, and
// process retries finalizeInit once a frame until it succeeds, then turns to the frame update.
// Setup must come before finalizeInit, which works from the stage values and from the manager that
// setup prepared. The small queries further down read the state these stages leave. In a race two
// towers exist at once, so much of the code asks isSecondRaceTower before it touches something the
// two share.
constexpr int kTowerArgSize = 4;    // the tower
constexpr int kPlatformArgSize = 4; // the platform's index
constexpr int kLastMusicEnum = 100;
constexpr int kTowerRaceGameMode = 3;

// The tower's ambience sounds, by the entry getAmbienceForEnv gives.
const char* const kAmbienceNames[] = {
    "NULL",        "AmbientGrassCaveIce", "AmbientLava",       "AmbientSpace",
    "AmbientWind", "AmbientAbovewater",   "AmbientUnderwater",
};

constexpr const char* kHammerEffect = "DestroyedHammer.qfx";
constexpr int kNetPointerTool = 3;
constexpr int kAISkillForDebugPlayer = 5;
constexpr int kAttackCharacterModel = 5; // the tower game type's "CharacterBossPrinceAttack"
constexpr float kTowerCursorSize = 64.0f;

// The tower game type's animated model, by its number in the game type's table, cached by name
// (the game type's set need not be loaded: the name is the table's).
bool takeGameTypeModel(CDeformableModelInstance& model, int which, String& error, CStrList& warnings) {
    // The name is built in this local buffer and snprintf cuts it at 63 characters, so a longer
    // table name would ask for a different file.
    char file[64];
    std::snprintf(file, sizeof(file), "%s.dfm",
                  GetGameTypeAssetFileName(Velbin::eGameTypeTower, Velbin::eAssetAnimatedModel, which));
    model.setModelName(file);
    return model.cache(error, warnings, true);
}

// A missing name and the table word "NULL" both mean silence. Callers test this before caching, so
// the placeholder word is never requested as a sound.
bool isNullCue(const char* name) {
    return !name || std::strcmp(name, "NULL") == 0;
}

} // namespace

// A controller counts as signed in when it maps to a player slot and that player's icon is not 0.
// The slot is tested first, because a negative slot must not be used to ask for player info.
bool isSignedInTowerController(int controller) {
    const int slot = gGame->getPlayerIndexWithController(controller);
    return slot >= 0 && gGame->getCurrentPlayerInfo(slot).mIcon != 0;
}

// Points the tower's own instance at the model file the environment set has loaded, so that it can
// be animated and freed separately. When the set holds no such model it returns false before
// touching the instance or the error text. Setup treats that as acceptable for the butterfly and
// does not let it change its result.
bool takeEnvironmentModel(CDeformableModelInstance& model, EnvironmentAsset::AnimatedModel::EName which, String& error,
                          CStrList& warnings) {
    const CDeformableModelInstance* loaded = VelbinEnvironmentAssets::getInstance(which);
    if (!loaded || !loaded->getModelName()[0]) {
        return false;
    }
    model.setModelName(loaded->getModelName());
    return model.cache(error, warnings, true);
}

CEntity* VelbinTower::CreateFunc() {
    return new (std::nothrow) VelbinTower;
}

VelbinTower::VelbinTower()
    : mLevelWon("void <actor>_won(@VelbinTower towerActor)", kTowerArgSize),
      mPlatAboutToDrop("void <actor>_aboutToDrop(int platIdx)", kPlatformArgSize),
      mAboutToReturnToChute("void <actor>_aboutToReturnToChute(@VelbinTower towerActor)", kTowerArgSize),
      mParTimeExpired("void <actor>_parTimeExpired(@VelbinTower towerActor)", kTowerArgSize),
      mGameplayStarted("void <actor>_gameStarted(@VelbinTower towerActor)", kTowerArgSize) {
    VelbinGameType::resetVars();
    mUnderwaterCamShaker.resetVars();
    resetVars();
}

// Gives back what setup and finalizeInit took. The effects are uncached under the names
// cacheEffects used, so mPlatformEffectFileName must not change in between.
VelbinTower::~VelbinTower() {
    if (gFlarion) {
        gFlarion->uncacheEffect(kHammerEffect);
        if (mPlatformEffectFileName[0]) {
            gFlarion->uncacheEffect(mPlatformEffectFileName);
        }
    }
    mEnvModel.freeMemory();
    if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
        // The game keeps a bare pointer to a shaker that lives inside this tower, so it has to be
        // cleared before the tower's memory goes. The comparison leaves alone a shaker that
        // another tower has installed since.
        if (game->mCamShaker == &mUnderwaterCamShaker) {
            game->mCamShaker = nullptr;
        }
    }
    mButterflyModel.freeMemory();
    for (Sprite& sa : mScriptedAnims) {
        sa.stop();
    }
}

// Runs from the constructor, before the level has named the tower or filled its fields. The values
// below are therefore defaults that level data may replace, and anything that depends on the name
// or on level data is settled again in setup.
void VelbinTower::resetVars() {
    for (VelbinPlatform*& platform : mPlatforms) {
        platform = nullptr;
    }
    mNumPlatforms = 0;
    // Platform 1 is the starting platform here, and finalizeInit selects the same index once the
    // platforms exist.
    mCurPlatformIdx = 1;
    mVisiblePlatformIdx = 1;
    std::memset(mInButterflyPath, 0, sizeof(mInButterflyPath));
    mHasButterflies = false;
    mAnyTotalTDSLock = false;

    mFinalizeInitDone = false;
    mState = eTowerStartup;
    mStateTimer = 0.0f;
    mStateEntered = true;
    mPlayTime = 0.0f;
    mStartupTimer = 0.0f;
    for (float& t : mTimeInState) {
        t = 0.0f;
    }
    mPauseCount = 0;
    mBlinkTimer = 0.0f;
    mBlinkOn = 0;
    mBonusDropTimer = 0.0f;
    mBonusShotRolled = false;
    mAlternateResult = eAlternateNone;
    mAlternateResultDelay = 0.0f;
    mCollapseOnLoss = true;
    mStartupPulse = 1.0f;
    mStartupPulseTarget = 1.0f;
    mStartupPulseMin = 1.0f;
    mStartupPulseMax = 1.3f;
    mStartupPulseRate = 2.0f;

    mLoseMeter = 0.0f;
    mLoseMeterShown = 0.0f;
    mLoseMeterShownRate = 1.0f;
    mNettedMeter = 0.0f;
    mNettedMeterShown = 0.0f;
    mNettedMeterShownRate = 1.0f;
    mRaceProgress = 0.0f;
    mBestProgressPercent = 0;

    mViewPos = CVector(0.0f, 0.0f, 0.0f);
    mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    mCamRailType = 0;
    mCamRailPlatform = 0;
    mCamRailPos = 0.0f;
    mTotalPlatformSplineLength = 0.0f;
    mShapeCamPos = CVector(0.0f, 0.0f, 0.0f);
    mShapeCamOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    mTotalShapePathLength = 0.0f;
    mShapePathMarkerDist = 0.0f;
    mShapePathMarkerPos = CVector(0.0f, 0.0f, 0.0f);
    mShapePathMarkerUp = CVector(0.0f, 1.0f, 0.0f);
    for (SlotRecord& record : mSlotRecords) {
        record = {CVector(0.0f, 0.0f, 0.0f), false, 5, CVector(0.0f, 1.0f, 0.0f)};
    }
    for (int r = 0; r < kNumSlotRecords; ++r) {
        mSSRs[r].resetVars();
        mShapePathDots[r] = 0;
        mShapePathColour[r] = 0xFFFFFFFFu;
        mShapePathShape[r] = Velbin::eShapeNone;
    }
    mSuppressSlotRings = false;
    mSelectedRadialPos = 0;

    for (int c = 0; c < kMaxControllers; ++c) {
        mInputModels[c] = nullptr;
        mHammersAvailable[c] = 1;
        mSteeredHammer[c] = -1;
    }
    mThrownHammers.n(0);
    mCoopPlayer = -1;
    mAIEnabled = false;
    mNetWaitTime = 0.0f;
    mNetWaitFromRising = false;
    mPointerClaimed = false;
    for (ResultTime& t : mResultTime) {
        t = {0, 0};
    }
    mCurSA = 0;
    mSATime = 0.0f;
    mSAShowing = false;
    mStoryShowing = false;
    mRaceLost = false;
    mRaceChuteEmpty = false;
    mChuteHeld = false;
    mTogglePending = false;
    mToggleOnShapeLost = false;
    mToggleOnPlatformChange = false;
    resetVetoVars();

    mChute = VelbinChute();
    mStage = VelbinStage();
    for (Butterfly& b : mButterflies) {
        b = {Butterfly::eParked,
             0.0f,
             -1,
             -1,
             CVector(0.0f, 0.0f, 0.0f),
             CVector(0.0f, 0.0f, 0.0f),
             CEulerAngles(0.0f, 0.0f, 0.0f)};
    }
    for (VelbinBlocker*& blocker : mBlockers) {
        blocker = nullptr;
    }
    mNumBlockers = 0;
    for (PibbetAttackEntry& entry : mAttackQueue) {
        entry = PibbetAttackEntry();
    }
    mCurAttack = eAttackNone;
    mPhysicsObjectPool.initialize();
    mAttackTimer = 0.0f;
    mAttackPlatformIdx = -1;
    mRaceResultTimer = 0.0f;
    mPrevLocalPlayerIndex = -1;
    mDrillEffect = 0;

    mBias = false;
    mUseAnimatedPibbet = true;
    mIsInert = false;
    mEveryoneCanThrowHammers = false;
    mCamSpeed = 3.0f;
    mReturnCamSpeed = 3.0f;
    mShapeSet = 0;
    mEnvType = 8;
    mNormalFallSpeed = -0.1f;
    mNormalNumShapesToLose = 1;
    mNormalParTime = 5;
    mCasualFallSpeed = -0.1f;
    mCasualNumShapesToLose = 1;
    mCasualParTime = 5;
    mBinVelFallSpeed = -0.1f;
    mBinVelNumShapesToLose = 1;
    mBinVelParTime = 5;
    // An empty string is the "none" value for the names kept here. The effect name below follows
    // the same rule: cacheEffects and the destructor test its first character before using it.
    mLevelNameStringID[0] = 0;
    mNumberOfSecondsBetweenPossiblePrinceAttacks = 10.0f;
    mPercentChanceOfAnyPrinceAttackEachInterval = 0.0f;
    std::memset(mPrinceAttacksEnabledOnThisLevel, 0, sizeof(mPrinceAttacksEnabledOnThisLevel));
    for (int i = 0; i < kNumSATriggers; ++i) {
        mSATrigger[i] = 0;
        mSATriggerTimers[i] = 5.0f;
    }
    mDisableHammer = false;
    mDisableNet = false;
    mUseNetFocusPositionOverride = false;
    mNetFocusPositionOverride = CVector(0.0f, 0.0f, 0.0f);
    mPlatformEffectFileName = "";
    mLevelMusicEnum = 0;
    mAlternateHUDType = 0;

    // Creating a tower wipes the statistics. The meters that finalizeInit derives from them
    // therefore count what was recorded after this point.
    gVelbinStats.clearAllStats();
    // Modes 0 and 2 give the tower to the first player, who also becomes the co-op player. Mode 1
    // falls to the default case and assigns nobody here, which is why initCoopProgressBar has to
    // cope with a local controller of -1.
    switch (gGame->getGameMode()) {
    case 0:
    case 2:
        setLocalPlayerIndex(gGame->getFirstPlayerController());
        mCoopPlayer = gGame->getFirstPlayerController();
        break;
    case kTowerRaceGameMode:
        setLocalPlayerIndex(isSecondRaceTower()
                                ? gGame->getNextActivePlayerController(gGame->getFirstPlayerController())
                                : gGame->getFirstPlayerController());
        break;
    default:
        break;
    }
}

// The name prefix is the sole mark of the second race tower, and findTowerFor relies on the same
// two letters. Renaming a tower or its actors in a level changes which player they serve.
bool VelbinTower::isSecondRaceTower() const {
    return std::strncmp(getName(), "MP", 2) == 0;
}

// Actors find their tower by their own name: one called "MPChute" gets "MPVelbinTower0", while
// "Chute" gets "VelbinTower0". Both tower names are fixed, so a tower placed under another name is
// not found.
VelbinTower* VelbinTower::findTowerFor(const char* actorName) {
    const char* towerName = std::strncmp(actorName, "MP", 2) == 0 ? "MPVelbinTower0" : "VelbinTower0";
    return static_cast<VelbinTower*>(CEntity::cast(gGameBase->findActorByName(towerName), registryEntry.nameHash));
}

// The radius is the diagonal of the hammer's bounding box divided by 2.2, a little under half of
// it. A box of 2 by 3 by 6 has a diagonal of 7 and gives about 3.18. Without a loaded hammer model
// the radius keeps its earlier value.
void VelbinTower::cacheThrownHammerRadius() {
    const CModel* hammer = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::HammerG);
    if (hammer) {
        const CBoundingBox3D& box = hammer->getBoundingBox();
        mThrownHammerRadius = (box.max - box.min).length() / 2.2f;
    }
}

// Marks the hammer and leaves it in its list, so code walking the thrown hammers can call this
// without upsetting its loop. The effect takes the hammer's position and orientation as they are
// at this moment.
void VelbinTower::ThrowingHammer::destroyHammer(bool withEffect) {
    if (withEffect && gFlarion) {
        gFlarion->startEffect(kHammerEffect, mPos, quat2euler_L2P(mOrientation));
    }
    mDestroyed = true;
}

// Failures come in two grades. A failed base setup, game type, stack manager or event command
// returns at once and leaves the rest undone. A failed effect, attack model or platform decoration
// merely clears cachesOk, so the remaining steps still run and the caller hears of the failure at
// the end.
bool VelbinTower::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    if (!isSecondRaceTower()) {
        createPointerActors();
    }
    actorFlags = 0x10B;
    if (!gGameBase->enableCurrentGameType(this)) {
        return false;
    }
    // Nothing rests on the tower.
    restOnActorValid = false;
    if (!mStackMgr.setup(error, warnings)) {
        return false;
    }
    bool cachesOk = cacheEffects(error, warnings);
    for (CEventCommand* command : {&mLevelWon, &mPlatAboutToDrop, &mAboutToReturnToChute, &mParTimeExpired}) {
        if (!command->setup(error)) {
            return false;
        }
    }
    // Hero slot 1 goes to the second tower of a race and slot 0 to any other, so the two towers of
    // a race do not displace each other.
    gGameBase->setHero(this, gGame->getGameMode() == kTowerRaceGameMode && isSecondRaceTower() ? 1 : 0);
    cacheLevelMusic(error, warnings);
    const char* ambience = kAmbienceNames[getAmbienceForEnv(Velbin::EEnvironmentType(mEnvType))];
    if (!isNullCue(ambience)) {
        mAmbience.cache(ambience, error, warnings, true);
    }
    if (mEnvType == Velbin::eEnvUnderwater) {
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            game->mCamShaker = &mUnderwaterCamShaker;
        }
    }
    if (gGame->isDebugFlagSet(eDebugFlagUseAIPlayer)) {
        mAIEnabled = true;
        mAIController.setSkill(VelbinAITowerController::ESkill(kAISkillForDebugPlayer));
        debugPrintf("%s: the computer player plays at skill %d\n", getName(), kAISkillForDebugPlayer);
    }
    if (takeEnvironmentModel(mButterflyModel, EnvironmentAsset::AnimatedModel::Butterfly, error, warnings)) {
        mButterflyModel.setAnimation(1, 0.0f, -1.0f, 0);
    }
    debugPrintf("%s successfully setup.\n", getName());
    if (gGame->getGameMode() == kTowerRaceGameMode) {
        // The constructor's reset ran before the level named the tower: only now does the second
        // race tower know it serves the other player.
        const int first = gGame->getFirstPlayerController();
        setLocalPlayerIndex(isSecondRaceTower() ? gGame->getNextActivePlayerController(first) : first);
        // The race's first tower starts a new race: it may be decided again.
        if (!isSecondRaceTower()) {
            gGame->setRaceDecided(false);
        }
    }
    // The interval is read here and not in the constructor, where the field still held its default
    // of 10 seconds.
    mPrinceAttackTimer.setNumSecondsPerTrigger(mNumberOfSecondsBetweenPossiblePrinceAttacks);
    mAttackCharacter.mOwner = this;
    if (takeGameTypeModel(mAttackCharacter.mModel, kAttackCharacterModel, error, warnings)) {
        mAttackCharacter.mModel.setAnimation(1, 0.0f, -1.0f, 0);
    } else {
        cachesOk = false;
    }
    // Levels where creatures may come count them on the HUD.
    if (mStage.mPibbetJumpOdds > 0 ||
        (mPercentChanceOfAnyPrinceAttackEachInterval != 0.0f && mPrinceAttacksEnabledOnThisLevel[2])) {
        gVelbinStatCounterCollection.includeStat(eStatCreaturesKnockedOff);
    }
    // An inert tower's chute releases no stacks, whatever burst size the level gave it.
    if (mIsInert) {
        mChute.mStacksPerBurst = 0;
    }
    // Must come before finalizeInit, which divides the lost and netted shapes by the stage's
    // mNumShapesToLose to start the meters.
    applyDifficulty();
    if (mLevelPlatformDeco.getModelName()[0] && !mLevelPlatformDeco.cache(error, warnings, true)) {
        cachesOk = false;
    }
    return cachesOk;
}

// Both effects are tried even when the first fails, so the warnings cover both. A level that names
// no platform effect passes.
bool VelbinTower::cacheEffects(String& error, CStrList& warnings) {
    bool ok = CParticleFx::cacheEffect(kHammerEffect, error, warnings);
    if (mPlatformEffectFileName[0] && !CParticleFx::cacheEffect(mPlatformEffectFileName, error, warnings)) {
        ok = false;
    }
    return ok;
}

bool VelbinTower::hasBonusLevel() const {
    const int mode = gGame->getGameMode();
    return mStage.mHasBonusLevel && (mode == 0 || mode == 1);
}

void VelbinTower::startLevelMusic() {
    mMusic.init(mLevelMusic, HSound());
}

// In a race the second tower leaves the music alone when it ends; the first tower is the one that
// stops it.
void VelbinTower::stopLevelMusicAtEnd() {
    if (!(gGame->getGameMode() == kTowerRaceGameMode && isSecondRaceTower())) {
        mMusic.kill();
    }
}

void VelbinTower::cacheLevelMusic(String& error, CStrList& warnings) {
    // A number whose four-entry window passes the table's end is no level's music: it plays the
    // first window, as any other number out of range does.
    if (unsigned(mLevelMusicEnum) > unsigned(kLastMusicEnum) || mLevelMusicEnum + 4 > LevelMusicNameCount) {
        mLevelMusicEnum = 0;
    }
    for (int i = 0; i < 4; ++i) {
        const int index = mLevelMusicEnum + i;
        if (index < LevelMusicNameCount && !isNullCue(LevelMusicNames[index])) {
            mLevelMusic[i].cache(LevelMusicNames[index], error, warnings, true);
        }
    }
}

// Difficulty 0 takes the casual values, 2 the BinVel values, and any other number the normal ones.
// The results overwrite the stage's fall speed, shapes to lose and par time, so values set there
// earlier do not survive setup.
void VelbinTower::applyDifficulty() {
    float fallSpeed = mNormalFallSpeed;
    int shapesToLose = mNormalNumShapesToLose;
    int parTime = mNormalParTime;
    switch (gGame->getDifficulty()) {
    case 0:
        fallSpeed = mCasualFallSpeed;
        shapesToLose = mCasualNumShapesToLose;
        parTime = mCasualParTime;
        break;
    case 2:
        fallSpeed = mBinVelFallSpeed;
        shapesToLose = mBinVelNumShapesToLose;
        parTime = mBinVelParTime;
        break;
    default:
        break;
    }
    mStage.mFallSpeed = fallSpeed;
    mStage.mNumShapesToLose = shapesToLose;
    mStage.mParTime = float(parTime);
}

// The notice may concern any actor, and the tower reacts to its own removal alone. Clearing the
// platform pointers and their count makes getPlatform answer null from here on, so nothing reaches
// platforms through a tower that is leaving.
void VelbinTower::aboutToRemoveActor(CActor* actor) {
    if (actor != this) {
        return;
    }
    gGameBase->disableCurrentGameType(this);
    mNumPlatforms = 0;
    for (VelbinPlatform*& platform : mPlatforms) {
        platform = nullptr;
    }
    mStackMgr.deleteShapes();
}

// Null covers an index out of range as well as an empty entry, so callers can pass a neighbour's
// index without checking it first.
VelbinPlatform* VelbinTower::getPlatform(int i) const {
    return i >= 0 && i < mNumPlatforms ? mPlatforms[i] : nullptr;
}

// The netted meter runs from 0 to 100, unlike the lose meter, which runs from 0 to 1. A meter of
// 25 gives 0.25, and values beyond either end are clamped.
float VelbinTower::getLostMeterNettedShapesPercentFull() const {
    const float full = mNettedMeter / 100.0f;
    return full < 0.0f ? 0.0f : (full > 1.0f ? 1.0f : full);
}

bool VelbinTower::isGameplayPaused() const {
    return mPauseCount > 0 || gGame->isDebugMenuOpen() || gGame->isDebugFlagSet(eDebugFlagScreenSaverMode);
}

// Pauses are counted, so two pauses need two releases before play resumes. The test stops a
// surplus release from driving the count below zero, where it would swallow the next pause.
void VelbinTower::unpauseGameplay() {
    if (mPauseCount > 0) {
        --mPauseCount;
    }
}

// The first result armed wins, and later calls are ignored until the field returns to
// eAlternateNone. A delay of exactly 0 becomes 0.1 seconds, while any other value is kept as
// given.
void VelbinTower::armAlternateResult(EAlternateResult result, float delay) {
    if (mAlternateResult != eAlternateNone) {
        return;
    }
    mAlternateResult = result;
    mAlternateResultDelay = delay == 0.0f ? 0.1f : delay;
}

// Walks the platforms by rising index. A trampoline stop opens a stretch and a trampoline start
// closes it, both ends included: with a stop at 2 and a start at 5, platforms 2 to 5 are marked
// and 6 is not. The start is tested after the mark for that reason. A stop with no later start
// marks everything up to the last platform.
void VelbinTower::markButterflyPathsAndTDSLocks() {
    bool onPath = false;
    mAnyTotalTDSLock = false;
    for (int i = 0; i < mNumPlatforms; ++i) {
        const VelbinPlatform* platform = mPlatforms[i];
        if (!platform) {
            continue;
        }
        if (platform->getType() == VelbinPlatform::eTrampolineStop) {
            onPath = true;
        }
        mInButterflyPath[i] = onPath;
        if (onPath) {
            mHasButterflies = true;
        }
        if (platform->getType() == VelbinPlatform::eTrampolineStart) {
            onPath = false;
        }
        mAnyTotalTDSLock = mAnyTotalTDSLock || platform->mUseTotalTDSLock;
    }
}

// The frame in which finalizeInit succeeds does not update the tower; play begins with the next
// call. A failure is logged and tried again next frame, so the steps of finalizeInit before its
// last early return may run more than once.
void VelbinTower::process(float dt) {
    if (!mFinalizeInitDone) {
        if (!finalizeInit()) {
            debugPrintf("!!! Tower Init Failure !!!\n");
        }
    } else {
        update(dt);
        mMusic.update(dt);
        mMusic.setEvolvedPercentage(getPercentageInPlay(getLocalPlayerIndex()));
    }
    if (hasButterflies() || hasBonusLevel()) {
        mButterflyModel.advance(dt);
    }
    updatePerFrameExtras(dt);
}

// The order matters. The platforms are gathered and initialised first, then checked by
// isValidToRun, and the stack manager follows. After the manager succeeds nothing returns early,
// so the loops further down can use mPlatforms without testing for null again.
bool VelbinTower::finalizeInit() {
    cacheThrownHammerRadius();
    cachePlatforms();
    for (int i = 0; i < mNumPlatforms; ++i) {
        VelbinPlatform* platform = mPlatforms[i];
        if (!platform) {
            return false;
        }
        platform->finalizeInit(this, i);
        if (platform->getType() == VelbinPlatform::eChute) {
            mChute.finalizeInit(this, i);
        }
        platform->addPlatformEffect(mPlatformEffectFileName);
    }
    if (!isValidToRun(true)) {
        return false;
    }
    if (!mStackMgr.finalizeInit(this)) {
        return false;
    }
    const VelbinPlatform* ringPlatform = mNumPlatforms >= 2 ? mPlatforms[1] : nullptr;
    for (int s = 0; s < mStage.mNumSlots && s < kNumSlotRecords; ++s) {
        mSlotRecords[s].mPos = ringPlatform ? ringPlatform->pos : CVector(0.0f, 0.0f, 0.0f);
    }
    if (const VelbinPlatform* current = curPlatform()) {
        // The path marker starts 0.55 below the current platform's position, measured along that
        // platform's own up direction, so it also fits a tilted platform.
        mShapePathMarkerPos = current->pos - current->mCurUp * (1.1f * 0.5f);
    }
    markButterflyPathsAndTDSLocks();
    selectPlatform(1);
    if (gPhysics) {
        gPhysics->setGravity(CVector(0.0f, mStage.mGravMag, 0.0f));
    }
    // Every signed-in player starts with the net as the pointer tool; every cursor is drawn at
    // the tower's size.
    for (int c = 0; c < kMaxControllers; ++c) {
        if (isSignedInTowerController(c)) {
            const VelbinEvent selectNet = {eVelbinEventSelectPointerTool, c, kNetPointerTool, 0, 0, 2};
            gVelbinEvents.triggerEvent(selectNet, false);
        }
        if (gVelbinInput) {
            gVelbinInput->mCursorSizeX[c] = kTowerCursorSize;
            gVelbinInput->mCursorSizeY[c] = kTowerCursorSize;
        }
    }
    mTotalPlatformSplineLength = 0.0f;
    mTotalShapePathLength = 0.0f;
    for (int i = 0; i < mNumPlatforms; ++i) {
        mTotalPlatformSplineLength += mPlatforms[i]->mCamRail.getLength();
        mTotalShapePathLength += mPlatforms[i]->getShapePathLength(RadialPos(5));
    }
    // The marker's distance starts at the full path length, so the sums above have to be finished
    // first.
    mShapePathMarkerDist = mTotalShapePathLength;
    for (VelbinSSR& ring : mSSRs) {
        ring.finalizeInit();
    }
    {
        String error;
        CStrList warnings;
        takeEnvironmentModel(mEnvModel, EnvironmentAsset::AnimatedModel::PibbetTower, error, warnings);
    }
    mAIController.finalizeInit(this);

    // The meters start from the statistics: the lost shapes of all players alone, and half the
    // netted shapes of the four players.
    const float toLose = float(mStage.mNumShapesToLose);
    const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    // The shown values start equal to the real ones, so the meters do not sweep up from empty when
    // play begins. With 10 shapes to lose, 3 lost give a lose meter of 0.3, and 4 netted give 100
    // * (0.5 * 4 / 10) = 20.
    mLoseMeter = mLoseMeterShown = clamp01(float(gVelbinStats.getStat(eStatShapesLostAllPlayers, -1)) / toLose);
    int netted = 0;
    for (int player = 0; player < kMaxControllers; ++player) {
        netted += gVelbinStats.getStat(eStatShapesInNet, player);
    }
    mNettedMeter = mNettedMeterShown = 100.0f * clamp01(0.5f * float(netted) / toLose);
    mLoseMeterShownRate = 1.0f;
    mNettedMeterShownRate = 1.0f;
    // Set after the work that can fail, because process uses this flag to choose between trying
    // again and running the update.
    mFinalizeInitDone = true;
    const int mode = gGame->getGameMode();
    if (mode == 1 || mode == 2) {
        initCoopProgressBar();
    }
    if (mode == 0 || mode == 1 || mode == 2) {
        mEveryoneCanThrowHammers = true;
    }
    return true;
}

// Creates one pointer actor for each signed-in controller, apart from the first player's on the
// first two levels. A controller that is passed over, or whose actor cannot be created, keeps the
// null entry from resetVars, so users of mInputModels must expect gaps.
void VelbinTower::createPointerActors() {
    // The first two levels of the table teach the first player the turns: no net for them yet.
    const int level = gGame->getCurrentLevelIndex();
    const bool firstLevels = level == 0 || level == 1;
    for (int c = 0; c < kMaxControllers; ++c) {
        if (!isSignedInTowerController(c) || (firstLevels && c == gGame->getFirstPlayerController())) {
            continue;
        }
        char why[128] = "";
        CActor* actor = createActorOfType("VelbinInputModels", why, int(sizeof(why)));
        auto* models = static_cast<VelbinInputModels*>(actor);
        if (!models) {
            debugPrintf("%s\n", why);
            continue;
        }
        mInputModels[c] = models;
        models->actorFlags |= kActorFlag_Transient;
        gGameBase->addActorToList(models);
        if (gVelbinInput) {
            models->setPos(&gVelbinInput->mCursorWorld[c], nullptr);
        }
        std::snprintf(models->name, sizeof(models->name), "HammerNet%i", c);
        models->mPlayer = c;
        String error;
        CStrList warnings;
        models->setupGracefully(error, warnings);
        models->mTower = this;
        // The net model is picked by adding the controller number to NetYellow, so the net entries
        // of that enum must stay consecutive and in controller order.
        takeEnvironmentModel(models->mNetModel,
                             EnvironmentAsset::AnimatedModel::EName(EnvironmentAsset::AnimatedModel::NetYellow + c),
                             error, warnings);
    }
}

// Fills one entry per player, beginning with the local controller and going round the active ones.
// With two players the first two entries are filled, and the rest get player -1 and an empty
// picture. A player without a profile picture gets an empty one as well.
void VelbinTower::initCoopProgressBar() {
    textureStruct pictures[CoopProgressBar::kEntries];
    int players[CoopProgressBar::kEntries];
    int controller = getLocalPlayerIndex();
    const int count = gGame->getNumPlayers();
    for (int i = 0; i < CoopProgressBar::kEntries; ++i) {
        // One entry a signed-in player: walking on round the active controllers would name the
        // first ones again.
        if (i >= count) {
            players[i] = -1;
            pictures[i] = textureStruct();
            continue;
        }
        if (i > 0) {
            controller = gGame->getNextActivePlayerController(controller);
        }
        // No controller (a tower serving every player starts with none) is skipped by asking
        // again: controller -1 would name an empty player slot.
        if (controller == -1) {
            controller = gGame->getNextActivePlayerController(controller);
        }
        players[i] = gGame->getPlayerIndexWithController(controller);
        const textureStruct* picture = gGame->getProfilePicForPlayer(players[i]);
        pictures[i] = picture ? *picture : textureStruct();
    }
    mCoopProgressBar.init(pictures, unsigned(count), players);
}

// The HUD screen may be absent. Setting the alpha then does nothing and the value is not
// remembered, while getHUDAlpha reports 0, the same as a fully transparent HUD.
void VelbinTower::setHUDAlpha(float alpha) {
    if (VelbinTowerHudScreen* hud = towerHudOverlay()) {
        hud->mHUDAlpha = alpha;
    }
}

float VelbinTower::getHUDAlpha() const {
    const VelbinTowerHudScreen* hud = towerHudOverlay();
    return hud ? hud->mHUDAlpha : 0.0f;
}

void VelbinTower::spawnPhysicsShape(int shape, const CVector& position, const CVector& velocity) {
    // Script input: a kind outside the five shapes or a pose off the world's grid spawns nothing.
    if (shape < Velbin::eShapeStar || shape > Velbin::eShapeHeart || !isValidPosition(position) ||
        !isValidPosition(velocity)) {
        debugPrintf("VelbinTower::spawnPhysicsShape - ignoring shape %d\n", shape);
        return;
    }
    // The angles come from a random direction, so shapes spawned by a script do not all start in
    // the same pose.
    const CEulerAngles angles = delta2Orient(randomDirectionVector());
    mStackMgr.spawnPhysDeathShapeWithoutParent(position, angles, Velbin::EShape(shape), velocity);
}

// The player argument is ignored: the answer is the best progress stored under player -1, so every
// player gets the same number. The music's evolution in process follows it.
int VelbinTower::getPercentageInPlay(int) const {
    return gVelbinStats.getStat(eStatBestProgress, -1);
}

// Three and five slots have base models of their own. Any other count, not just four, gets the
// four-slot model.
CModel* VelbinTower::getPlatformBaseModel() const {
    switch (numSlots()) {
    case 3:
        return VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat3);
    case 5:
        return VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat5);
    default:
        return VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat4);
    }
}
