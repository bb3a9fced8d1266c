// The tower's class registration, property rows and script natives (see velbin_tower.h).
#include "engine/actors/property_rows.h"
#include "engine/ground/math/random.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/tower/velbin_tower.h"

// Registers the tower class, describes its properties and offers its methods to Kelvo scripts.
// initClass runs the steps in order: the class record, the property rows, then the natives. Each
// native pairs a signature string in the table with a proxy that receives a raw argument block,
// finds the tower in it, reads the arguments at fixed byte offsets and calls the tower's method.
// Nothing here checks a signature against its proxy, so a change to one needs the matching change
// in the other.
ENTITY_CLASS_RECORD(VelbinTower, VelbinGameType, &VelbinTower::CreateFunc, nullptr, 1, int(sizeof(VelbinTower)));

namespace {

// The tower a native is called on: the block's first word, or the second after a result.
VelbinTower* towerSelf(void* block, const char* method, int offset = 0) {
    // The proxies test the result and do nothing when it is null. The method name is passed along
    // as text, so it has to be kept in step with the proxy by hand.
    return static_cast<VelbinTower*>(kelvoArgReceiver(block, offset, int(sizeof(VelbinTower)), "VelbinTower", method));
}

CActor* argActor(void* block, int offset) {
    // The block holds an untyped object, and the cast relies on the script signature having
    // declared the argument as a CActor.
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

CVector argVector(void* block, int offset) {
    // A script vector fills three floats in a row, 12 bytes, so the argument after it starts 12
    // further on.
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

} // namespace

void VelbinTower::initProperties() {
    CEntityClassType& type = registryEntry;
    typedef CEntityProperty P;
    typedef VelbinTower C;
    // Base offsets of the nested structs and arrays. A row for a nested member adds the member's
    // offset inside its struct to the base, so moving members around within VelbinChute or
    // VelbinStage needs no change here.
    const unsigned chute = ENTITY_MEMBER_OFFSET(C, mChute);
    const unsigned stage = ENTITY_MEMBER_OFFSET(C, mStage);
    // One byte per flag, so attacks + 3 is element 3, the anvil. The rows start at element 1;
    // element 0 is not offered as a property.
    const unsigned attacks = ENTITY_MEMBER_OFFSET(C, mPrinceAttacksEnabledOnThisLevel);
    // The three triggers and their three timers are 4 bytes each, so + 4 and + 8 reach the second
    // and third elements. A wider element type would need new steps and sizes in these rows.
    const unsigned triggers = ENTITY_MEMBER_OFFSET(C, mSATrigger);
    const unsigned timers = ENTITY_MEMBER_OFFSET(C, mSATriggerTimers);
    const int command = int(sizeof(CEventCommand));
    // Each row gives the data type, the label, the member's name as text, its byte offset in the
    // tower and its size. The offsets follow the class by themselves, but the name strings and the
    // sizes written as 1 or 4 do not: renaming a member or changing its type means editing its row
    // as well.
    const SPropertyRow rows[] = {
        {P::eDataBool, "Chute shape balancing: leave it off", "mBias", ENTITY_MEMBER_OFFSET(C, mBias), 1},
        {P::eDataBool, "Use Animated Tower Pibbet", "mUseAnimatedPibbet", ENTITY_MEMBER_OFFSET(C, mUseAnimatedPibbet),
         1},
        {P::eDataBool, "Make Tower Inert?", "mIsInert", ENTITY_MEMBER_OFFSET(C, mIsInert), 1},
        {P::eDataBool, "Allow everyone to throw hammers", "mEveryoneCanThrowHammers",
         ENTITY_MEMBER_OFFSET(C, mEveryoneCanThrowHammers), 1},
        {P::eDataFloat, "Camera speed", "mCamSpeed", ENTITY_MEMBER_OFFSET(C, mCamSpeed), 4},
        {P::eDataFloat, "Return Camera speed", "mReturnCamSpeed", ENTITY_MEMBER_OFFSET(C, mReturnCamSpeed), 4},
        {P::eDataFloat, "Stack Spawn Interval", "mChute.mStackSpawnInterval",
         chute + unsigned(offsetof(VelbinChute, mStackSpawnInterval)), int(sizeof(VelbinChute::mStackSpawnInterval))},
        {P::eDataInt, "Stacks per Burst", "mChute.mStacksPerBurst",
         chute + unsigned(offsetof(VelbinChute, mStacksPerBurst)), int(sizeof(VelbinChute::mStacksPerBurst))},
        {P::eDataInt, "Initial Stack Size", "mChute.mInitalStackSize",
         chute + unsigned(offsetof(VelbinChute, mInitalStackSize)), int(sizeof(VelbinChute::mInitalStackSize))},
        {P::eDataInt, "Shape Set", "mShapeSet", ENTITY_MEMBER_OFFSET(C, mShapeSet), 4},
        {P::eDataInt, "Environment Type", "mEnvType", ENTITY_MEMBER_OFFSET(C, mEnvType), 4},
        {P::eDataInt, "Percent chance pibbet will jump", "mStage.mPibbetJumpOdds",
         stage + unsigned(offsetof(VelbinStage, mPibbetJumpOdds)), int(sizeof(VelbinStage::mPibbetJumpOdds))},
        {P::eDataFloat, "Boost Multiplier", "mStage.mBoostMultiplier",
         stage + unsigned(offsetof(VelbinStage, mBoostMultiplier)), int(sizeof(VelbinStage::mBoostMultiplier))},
        {P::eDataFloat, "Gravity Accel. (negative is down)", "mStage.mGravMag",
         stage + unsigned(offsetof(VelbinStage, mGravMag)), int(sizeof(VelbinStage::mGravMag))},
        {P::eDataInt, "Number of Slots", "mStage.mNumSlots", stage + unsigned(offsetof(VelbinStage, mNumSlots)),
         int(sizeof(VelbinStage::mNumSlots))},
        {P::eDataFloat, "Butterfly flight time", "mStage.mButterflyFlightTime",
         stage + unsigned(offsetof(VelbinStage, mButterflyFlightTime)), int(sizeof(VelbinStage::mButterflyFlightTime))},
        {P::eDataBool, "Has Bonus Level", "mStage.mHasBonusLevel",
         stage + unsigned(offsetof(VelbinStage, mHasBonusLevel)), int(sizeof(VelbinStage::mHasBonusLevel))},
        {P::eDataInt, "Bonus Initial Stack Size", "mStage.mBonusInitStackSize",
         stage + unsigned(offsetof(VelbinStage, mBonusInitStackSize)), int(sizeof(VelbinStage::mBonusInitStackSize))},
        {P::eDataInt, "Bonus Stack Size", "mStage.mBonusStackSize",
         stage + unsigned(offsetof(VelbinStage, mBonusStackSize)), int(sizeof(VelbinStage::mBonusStackSize))},
        {P::eDataFloat, "Bonus Drop Delay", "mStage.mBonusDropDelay",
         stage + unsigned(offsetof(VelbinStage, mBonusDropDelay)), int(sizeof(VelbinStage::mBonusDropDelay))},
        {P::eDataFloat,
         "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Normal Fall Speed (negative is down)",
         "mNormalFallSpeed", ENTITY_MEMBER_OFFSET(C, mNormalFallSpeed), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Normal Number of Shapes To Lose",
         "mNormalNumShapesToLose", ENTITY_MEMBER_OFFSET(C, mNormalNumShapesToLose), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Normal Par Time", "mNormalParTime",
         ENTITY_MEMBER_OFFSET(C, mNormalParTime), 4},
        {P::eDataFloat,
         "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Casual Fall Speed (negative is down)",
         "mCasualFallSpeed", ENTITY_MEMBER_OFFSET(C, mCasualFallSpeed), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Casual Number of Shapes To Lose",
         "mCasualNumShapesToLose", ENTITY_MEMBER_OFFSET(C, mCasualNumShapesToLose), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Casual Par Time", "mCasualParTime",
         ENTITY_MEMBER_OFFSET(C, mCasualParTime), 4},
        {P::eDataFloat,
         "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Bin-Vel Fall Speed (negative is down)",
         "mBinVelFallSpeed", ENTITY_MEMBER_OFFSET(C, mBinVelFallSpeed), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Bin-Vel Number of Shapes To Lose",
         "mBinVelNumShapesToLose", ENTITY_MEMBER_OFFSET(C, mBinVelNumShapesToLose), 4},
        {P::eDataInt, "[WARNING: EDITS WILL BE OVERWRITTEN BY LevelDifficulty.xls] Bin-Vel Par Time", "mBinVelParTime",
         ENTITY_MEMBER_OFFSET(C, mBinVelParTime), 4},
        {P::eDataCharArray, "Level Name String ID", "mLevelNameStringID", ENTITY_MEMBER_OFFSET(C, mLevelNameStringID),
         VelbinTower::kLevelNameSize},
        {P::eDataFloat, "Interval", "mNumberOfSecondsBetweenPossiblePrinceAttacks",
         ENTITY_MEMBER_OFFSET(C, mNumberOfSecondsBetweenPossiblePrinceAttacks), 4},
        {P::eDataFloat, "% Chance", "mPercentChanceOfAnyPrinceAttackEachInterval",
         ENTITY_MEMBER_OFFSET(C, mPercentChanceOfAnyPrinceAttackEachInterval), 4},
        {P::eDataBool, "Enable Screen Scrub Attack", "mPrinceAttacksEnabledOnThisLevel[1]", attacks + 1, 1},
        {P::eDataBool, "Enable Pibbet Attack", "mPrinceAttacksEnabledOnThisLevel[2]", attacks + 2, 1},
        {P::eDataBool, "Enable Anvil Attack", "mPrinceAttacksEnabledOnThisLevel[3]", attacks + 3, 1},
        {P::eDataBool, "Enable Feather Attack", "mPrinceAttacksEnabledOnThisLevel[4]", attacks + 4, 1},
        {P::eDataBool, "Enable Color Swap Attack", "mPrinceAttacksEnabledOnThisLevel[5]", attacks + 5, 1},
        {P::eDataBool, "Enable Air Mine Attack", "mPrinceAttacksEnabledOnThisLevel[6]", attacks + 6, 1},
        {P::eDataInt, "1st SA Trigger", "mSATrigger[0]", triggers, 4},
        {P::eDataInt, "2nd SA Trigger", "mSATrigger[1]", triggers + 4, 4},
        {P::eDataInt, "3rd SA Trigger", "mSATrigger[2]", triggers + 8, 4},
        {P::eDataFloat, "Timer for 1st SA trigger", "mSATriggerTimers[0]", timers, 4},
        {P::eDataFloat, "Timer for 2nd SA trigger", "mSATriggerTimers[1]", timers + 4, 4},
        {P::eDataFloat, "Timer for 3rd SA trigger", "mSATriggerTimers[2]", timers + 8, 4},
        {P::eDataModelInstance, "Level Specific Platform Decorator", "mLevelPlatformDeco",
         ENTITY_MEMBER_OFFSET(C, mLevelPlatformDeco), int(sizeof(CModelInstance))},
        {P::eDataBool, "Disable Hammer In This Level", "mDisableHammer", ENTITY_MEMBER_OFFSET(C, mDisableHammer), 1},
        {P::eDataBool, "Disable Net In This Level", "mDisableNet", ENTITY_MEMBER_OFFSET(C, mDisableNet), 1},
        {P::eDataBool, "Use net focus camera offset?", "mUseNetFocusPositionOverride",
         ENTITY_MEMBER_OFFSET(C, mUseNetFocusPositionOverride), 1},
        {P::eDataVector, "Net focus offset", "mNetFocusPositionOverride",
         ENTITY_MEMBER_OFFSET(C, mNetFocusPositionOverride), int(sizeof(CVector))},
        {P::eDataActorHandle, "CEmitter that is attached to camera", "mPlayerCameraEffect",
         ENTITY_MEMBER_OFFSET(C, mPlayerCameraEffect), int(sizeof(CEntityHandle<CActor>))},
        {P::eDataString, "Effect that is attached to the platforms", "mPlatformEffectFileName",
         ENTITY_MEMBER_OFFSET(C, mPlatformEffectFileName), int(sizeof(String))},
        {P::eDataInt, "Level Music", "mLevelMusicEnum", ENTITY_MEMBER_OFFSET(C, mLevelMusicEnum), 4},
        {P::eDataEventCommand, "The level is won event", "mLevelWon", ENTITY_MEMBER_OFFSET(C, mLevelWon), command},
        {P::eDataEventCommand, "Platform about Event (Kelvo)", "mPlatAboutToDrop",
         ENTITY_MEMBER_OFFSET(C, mPlatAboutToDrop), command},
        {P::eDataEventCommand, "About to return to the chute.", "mAboutToReturnToChute",
         ENTITY_MEMBER_OFFSET(C, mAboutToReturnToChute), command},
        {P::eDataEventCommand, "Par time expired event", "mParTimeExpired", ENTITY_MEMBER_OFFSET(C, mParTimeExpired),
         command},
        {P::eDataEventCommand, "Gameplay started event", "mGameplayStarted", ENTITY_MEMBER_OFFSET(C, mGameplayStarted),
         command},
        {P::eDataInt, "HUD Types", "mAlternateHUDType", ENTITY_MEMBER_OFFSET(C, mAlternateHUDType), 4},
    };
    // The count comes from the array itself, so a new row needs no other change.
    addPropertyRows(type, rows, int(sizeof(rows) / sizeof(rows[0])));
}

void VelbinTower::initClass(CEntityClassTypeRegistry* registry) {
    // The rows are added to the same registryEntry that is registered here, and the natives come
    // after both.
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    initClass_IMPL();
}

void VelbinTower::initClass_IMPL() {
    // The signature text is what scripts are matched against, including parameter order and
    // default values. The order of the parameters fixes the byte offsets in the proxy: putting a
    // new float before an existing one moves every later offset by 4.
    static const SKelvoNativeEntry kNatives[] = {
        {"void pauseGameplay()", VelbinTower_pauseGameplay_proxy},
        {"void unpauseGameplay()", VelbinTower_unpauseGameplay_proxy},
        {"void fireScriptSATrigger()", VelbinTower_fireScriptSATrigger_proxy},
        {"void setFallSpeed(float speed)", VelbinTower_setFallSpeed_proxy},
        {"void spawnPhysicsShape(int shapeType, vector position, vector initialLinearVelocity)",
         VelbinTower_spawnPhysicsShape_proxy},
        {"float remainingParTime()", VelbinTower_remainingParTime_proxy},
        {"void jumpToCineCam(@CActor newCam)", VelbinTower_jumpToCineCam_proxy},
        {"void lerpToCineCam(@CActor newCam, float duration, bool shouldSmooth = true)",
         VelbinTower_lerpToCineCam_proxy},
        {"void lerpToRecordedCam(vector position, vector orientationEulerAngles, float duration)",
         VelbinTower_lerpToRecordedCam_proxy},
        {"void jumpToGameplayCam()", VelbinTower_jumpToGameplayCam_proxy},
        {"void lerpToGameplayCam(float duration, bool shouldSmooth = true)", VelbinTower_lerpToGameplayCam_proxy},
        {"void AlternateWin(float delay = 0.25f)", VelbinTower_AlternateWin_proxy},
        {"void AlternateLose(float delay = 0.25f)", VelbinTower_AlternateLose_proxy},
        {"bool loadSA(int index, string filename)", VelbinTower_loadSA_proxy},
        {"void playSA(int saIndex, float timer = 5.0f)", VelbinTower_playSA_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinTower::pauseGameplay{@VelbinTower}()")) {
        // The guard looks up one native, pauseGameplay, as a sign that the whole table is in. Its
        // lookup string spells out class and receiver, so renaming that native or changing its
        // parameters means changing the string too, or the check no longer finds it. With no
        // running machine nothing is exported, and a later call can still do it.
        kelvoExportNatives("VelbinTower", kNatives);
    }
}

// void pauseGameplay()
void VelbinTower_pauseGameplay_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "pauseGameplay")) {
        // The simplest block: the receiver at 0 and nothing after it.
        tower->pauseGameplay();
    }
}

// void unpauseGameplay()
void VelbinTower_unpauseGameplay_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "unpauseGameplay")) {
        tower->unpauseGameplay();
    }
}

// void fireScriptSATrigger()
void VelbinTower_fireScriptSATrigger_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "fireScriptSATrigger")) {
        tower->fireScriptSATrigger();
    }
}

// void setFallSpeed(float speed)
void VelbinTower_setFallSpeed_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "setFallSpeed")) {
        // The receiver takes the first 4 bytes, so the first argument of a native without a result
        // is at 4.
        tower->setFallSpeed(kelvoArgFloat(block, 4));
    }
}

// void spawnPhysicsShape(int shapeType, vector position, vector initialLinearVelocity)
void VelbinTower_spawnPhysicsShape_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "spawnPhysicsShape")) {
        // The shape type is at 4, the position fills 8 to 19 and the velocity 20 to 31.
        tower->spawnPhysicsShape(kelvoArgInt(block, 4), argVector(block, 8), argVector(block, 20));
    }
}

// float remainingParTime()
void VelbinTower_remainingParTime_proxy(void* block) {
    // A native with a result keeps the first word for it, which moves the receiver to 4 and the
    // first argument to 8.
    if (VelbinTower* tower = towerSelf(block, "remainingParTime", 4)) {
        // The result goes into the block's first word, where the receiver sits in natives that
        // return nothing.
        kelvoSetFloat(block, 0, tower->remainingParTime());
    }
}

// void jumpToCineCam(@CActor newCam)
void VelbinTower_jumpToCineCam_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "jumpToCineCam")) {
        // The camera actor is passed on just as the block gives it, with no null test here; the
        // tower's method has to deal with an empty one.
        tower->jumpToCineCam(argActor(block, 4));
    }
}

// void lerpToCineCam(@CActor newCam, float duration, bool shouldSmooth = true)
void VelbinTower_lerpToCineCam_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "lerpToCineCam")) {
        // The camera is at 4, the duration at 8 and the smoothing flag at 12. The default of true
        // stands only in the signature; the flag is read from the block on each call.
        tower->lerpToCineCam(argActor(block, 4), kelvoArgFloat(block, 8), kelvoArgBool(block, 12));
    }
}

// void lerpToRecordedCam(vector position, vector orientationEulerAngles, float duration)
void VelbinTower_lerpToRecordedCam_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "lerpToRecordedCam")) {
        // The position fills 4 to 15, so the angles begin at 16 and the duration at 28. The script
        // has no separate angle type here: the vector's x, y and z become the three Euler angles
        // in that order.
        const CVector angles = argVector(block, 16);
        tower->lerpToRecordedCam(argVector(block, 4), CEulerAngles(angles.x, angles.y, angles.z),
                                 kelvoArgFloat(block, 28));
    }
}

// void jumpToGameplayCam()
void VelbinTower_jumpToGameplayCam_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "jumpToGameplayCam")) {
        // Takes no duration, unlike lerpToGameplayCam, so only the receiver is read.
        tower->jumpToGameplayCam();
    }
}

// void lerpToGameplayCam(float duration, bool shouldSmooth = true)
void VelbinTower_lerpToGameplayCam_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "lerpToGameplayCam")) {
        // There is no camera argument here, so duration and flag sit 4 bytes earlier than in
        // lerpToCineCam: at 4 and 8.
        tower->lerpToGameplayCam(kelvoArgFloat(block, 4), kelvoArgBool(block, 8));
    }
}

// void AlternateWin(float delay = 0.25f)
void VelbinTower_AlternateWin_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "AlternateWin")) {
        // The script name begins with a capital while the method does not; the table entry ties
        // the two together. The delay of 0.25 seconds is a default of the signature, not of this
        // call.
        tower->alternateWin(kelvoArgFloat(block, 4));
    }
}

// void AlternateLose(float delay = 0.25f)
void VelbinTower_AlternateLose_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "AlternateLose")) {
        // Laid out like AlternateWin, with the delay at 4; the two signatures carry the same
        // default and are edited separately.
        tower->alternateLose(kelvoArgFloat(block, 4));
    }
}

// bool loadSA(int index, string filename)
void VelbinTower_loadSA_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "loadSA", 4)) {
        // The result is at 0 and the receiver at 4, so the index is at 8 and the file name at 12.
        // What loadSA returns goes straight back to the script, which can thereby tell whether the
        // call succeeded.
        kelvoSetBool(block, 0, tower->loadSA(kelvoArgInt(block, 8), kelvoArgString(block, 12)));
    }
}

// void playSA(int saIndex, float timer = 5.0f)
void VelbinTower_playSA_proxy(void* block) {
    if (VelbinTower* tower = towerSelf(block, "playSA")) {
        // No result here, so the index is at 4 and the timer at 8, each 4 bytes earlier than the
        // arguments of loadSA.
        tower->playSA(kelvoArgInt(block, 4), kelvoArgFloat(block, 8));
    }
}
