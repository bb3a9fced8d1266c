// The characters as scripts see them: the "CCharacter" natives, the two syncing globals, the
// "EInventoryItem" enumeration and the "SScriptWalkInfo" structure.
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/character.h"
#include "engine/characters/character_classes.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>
#include <new>

namespace {

// Gives scripts access to characters through small proxies that unpack an argument block, call the
// C++ object and write back any result. In methods that return something, the result lies at
// offset 0, the receiver at 4 and the arguments from 8; in void methods the receiver is at 0 and
// the arguments start at 4. The two syncing globals have no receiver, so their arguments start at
// 0. A method proxy does nothing further when its receiver comes back null. The tables pair each
// script signature with its proxy, and the initClass functions register them, so a signature and
// the offsets its proxy reads must be changed together.
CCharacter* receiver(void* block, int offset, const char* method) {
    return static_cast<CCharacter*>(kelvoArgReceiver(block, offset, int(sizeof(CCharacter)), "CCharacter", method));
}

CActor* argActor(void* block, int offset) {
    return kelvoArgPointer<CActor>(block, offset);
}

CCharacter* argCharacter(void* block, int offset) {
    return kelvoArgPointer<CCharacter>(block, offset);
}

// The size of the structure goes along with the request. Callers test the result for null before
// they use a field.
SScriptWalkInfo* argWalkInfo(void* block, int offset) {
    return static_cast<SScriptWalkInfo*>(kelvoArgVariable(block, offset, int(sizeof(SScriptWalkInfo))));
}

// Script function references travel as 32-bit words; going through int and back to unsigned keeps
// all the bits.
uint32_t argWord(void* block, int offset) {
    return uint32_t(kelvoArgInt(block, offset));
}

void walkQueueIsFull() {
    debugPrintf("WARNING: CCharacter::queueScriptWalkInfo() Queue is full\n");
}

} // namespace

// ---- Talking -----------------------------------------------------------------------------------

void CCharacter_kelvo_startTalking_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "kelvo_startTalking")) {
        kelvoSetFloat(block, 0, self->startTalking(kelvoArgString(block, 8)));
    }
}

void CCharacter_stopTalking_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "stopTalking")) {
        self->stopTalking();
    }
}

void CCharacter_kelvo_isTalking_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "kelvo_isTalking")) {
        kelvoSetBool(block, 0, self->isTalking());
    }
}

// ---- Animation ---------------------------------------------------------------------------------

void CCharacter_setScriptAnimationControl_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setScriptAnimationControl")) {
        self->setScriptAnimationControl(kelvoArgBool(block, 4));
    }
}

// The default for the second argument is declared in the signature in the table, not here; the
// proxy reads offset 8 whether or not the script wrote the argument.
void CCharacter_kelvo_setAnimation_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "kelvo_setAnimation")) {
        self->setAnimation(kelvoArgString(block, 4), kelvoArgBool(block, 8));
    }
}

void CCharacter_setDefaultAnimation_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setDefaultAnimation")) {
        self->setDefaultAnimation();
    }
}

void CCharacter_getAnimationLength_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "getAnimationLength")) {
        kelvoSetFloat(block, 0, self->getAnimationLength(kelvoArgString(block, 8)));
    }
}

// ---- Life and events ---------------------------------------------------------------------------

void CCharacter_setSimEnable_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setSimEnable")) {
        self->setSimEnable(kelvoArgInt(block, 4) != 0);
    }
}

void CCharacter_isDead_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "isDead")) {
        kelvoSetBool(block, 0, self->isDead());
    }
}

// Stores which script function to call, as an address word; nothing is called here. The signature
// in the table fixes the function's form, one that takes a CCharacter, because the word itself
// carries no type.
void CCharacter_setDeathEvent_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setDeathEvent")) {
        self->deathEvent.setFunctionAddress(argWord(block, 4));
    }
}

void CCharacter_setAIInitEvent_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setAIInitEvent")) {
        self->aiInitEvent.setFunctionAddress(argWord(block, 4));
    }
}

// ---- Sight -------------------------------------------------------------------------------------

void CCharacter_kelvo_canSeeActor_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "kelvo_canSeeActor")) {
        kelvoSetInt(block, 0, self->canSeeActor(argActor(block, 8), 360.0f));
    }
}

void CCharacter_setLocalPlayerIndex_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setLocalPlayerIndex")) {
        self->setLocalPlayerIndex(kelvoArgInt(block, 4));
    }
}

// The script may pass any actor, so the cast by CAINode's name hash has to come first: the
// static_cast around it checks nothing and only changes the pointer's type. The outcome goes to
// useNode() without a test here.
void CCharacter_useNode_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "useNode")) {
        CActor* actor = argActor(block, 8);
        auto* node = static_cast<CAINode*>(CEntity::cast(actor, CAINode::registryEntry.nameHash));
        kelvoSetBool(block, 0, self->useNode(node));
    }
}

void CCharacter_faceActor_proxy(void* block) {
    receiver(block, 0, "faceActor");
}

void CCharacter_isFacing_proxy(void* block) {
    if (receiver(block, 4, "isFacing")) {
        kelvoSetInt(block, 0, -1);
    }
}

void CCharacter_isPlayingTurnAni_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "isPlayingTurnAni")) {
        kelvoSetBool(block, 0, self->isPlayingTurnAni());
    }
}

// Only records the target. The look-at controller tests it at its next rescan and turns to it if
// it scores above 0, so a target behind the character has no effect until it comes into the cone.
// A point from the AI controller goes before it, and a null target hands the choice back to the
// scored list.
void CCharacter_lookAt_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "lookAt")) {
        self->mLookTarget = argActor(block, 4);
    }
}

// ---- The player's buttons ----------------------------------------------------------------------

void CCharacter_debounce_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "debounce")) {
        kelvoSetBool(block, 0, self->debounce(kelvoArgInt(block, 8)));
    }
}

void CCharacter_isPressed_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "isPressed")) {
        kelvoSetBool(block, 0, self->isPressed(kelvoArgInt(block, 8)));
    }
}

void CCharacter_justReleased_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "justReleased")) {
        kelvoSetBool(block, 0, self->justReleased(kelvoArgInt(block, 8)));
    }
}

void CCharacter_justPressed_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "justPressed")) {
        kelvoSetBool(block, 0, self->justPressed(kelvoArgInt(block, 8)));
    }
}

// ---- Walking and AI commands -------------------------------------------------------------------

void CCharacter_setScriptAiControl_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setScriptAiControl");
    if (self && self->mAiController) {
        self->mAiController->mScriptAiControl = kelvoArgBool(block, 4);
    }
}

void CCharacter_beginWalkTo_proxy(void* block) {
    if (receiver(block, 0, "beginWalkTo")) {
        walkQueueIsFull();
    }
}

void CCharacter_queueWalkTo_proxy(void* block) {
    if (receiver(block, 0, "queueWalkTo")) {
        walkQueueIsFull();
    }
}

// The structure is looked up only when there is a receiver, so a non-null info also proves self.
// The test must stay ahead of the call, which dereferences info.
void CCharacter_setFollowSplineInfo_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setFollowSplineInfo");
    SScriptWalkInfo* info = self ? argWalkInfo(block, 4) : nullptr;
    if (info) {
        self->setFollowSplineInfo(*info, kelvoArgBool(block, 8));
    }
}

void CCharacter_setFollowActor_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setFollowActor");
    if (self && self->mAiController) {
        self->mAiController->setFollowActor(argActor(block, 4));
    }
}

void CCharacter_clearFollowActor_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "clearFollowActor");
    if (self && self->mAiController) {
        self->mAiController->setFollowActor(nullptr);
    }
}

// Marks the command as the script's own and gives it squad -1; fields not set here keep the
// defaults of SCommand.
void CCharacter_setCommandIdle_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setCommandIdle");
    if (self && self->mAiController) {
        CAiControllerBase::SCommand command;
        command.mType = eGoalIdle;
        command.mSquad = -1;
        command.mFromScript = true;
        self->mAiController->setCommand(command);
    }
}

// Turns the script's walk structure into a command for the AI controller. Both the controller and
// the structure are tested before anything is changed, so a call that cannot be carried out leaves
// the old event function in place. The values are copied into the command, so later changes the
// script makes to its structure do not alter it.
void CCharacter_setCommandGoToPoint_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setCommandGoToPoint");
    if (!self || !self->mAiController) {
        return;
    }
    SScriptWalkInfo* info = argWalkInfo(block, 4);
    if (!info) {
        return;
    }
    // The event is replaced before the command is given, so the new command never starts with the
    // event function of an earlier one. A zero word in the structure replaces the old function as
    // well.
    self->mReachedRallyPointNameEvent.setFunctionAddress(info->eventFunction);
    CAiControllerBase::SCommand command;
    command.mType = eGoalGoToPoint;
    command.mSquad = -1;
    command.mFromScript = true;
    // The structure holds its actor as a 32-bit word, not as a C++ pointer, so it has to be
    // converted.
    command.mActor = wordToPointer<CActor>(info->destActor);
    command.mPosture = ECommandPosture(kelvoArgInt(block, 8));
    command.mAtDestTol = info->atDestTol;
    command.mRunDistTol = info->runDistTol;
    command.mFacingTol = info->facingTolInRadians;
    command.mDest = info->wDest;
    command.mOrient = CEulerAngles(info->orient.x, info->orient.y, info->orient.z);
    self->mAiController->setCommand(command);
}

// The arguments follow the receiver in 4-byte steps: actor at 4, posture at 8, the two offsets at
// 12 and 16, run at 20, attack at 24 and squad at 28. A new argument in the middle of the
// signature would shift all those after it. The two flags are compared with 1, so a script that
// passes 2 gets false.
void CCharacter_setCommandFollowActor_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setCommandFollowActor");
    if (!self || !self->mAiController) {
        return;
    }
    CAiControllerBase::SCommand command;
    command.mType = eGoalFollowActor;
    command.mFromScript = true;
    command.mActor = argActor(block, 4);
    command.mPosture = ECommandPosture(kelvoArgInt(block, 8));
    command.mXOffset = kelvoArgFloat(block, 12);
    command.mZOffset = kelvoArgFloat(block, 16);
    command.mRun = kelvoArgInt(block, 20) == 1;
    command.mCanAttack = kelvoArgInt(block, 24) == 1;
    command.mSquad = kelvoArgInt(block, 28);
    self->mAiController->setCommand(command);
}

// The text names the caller for clearCommand(); the command is cleared through the controller
// rather than by giving an idle one, which is what setCommandIdle does.
void CCharacter_clearCommand_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "clearCommand");
    if (self && self->mAiController) {
        self->mAiController->clearCommand(true, "CCharacter::clearCommand");
    }
}

void CCharacter_clearAITaskList_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "clearAITaskList");
    if (self && self->mAiController) {
        self->mAiController->removeAllGoals();
    }
}

// The route is set up inside the condition itself, after the null tests, so their order matters. A
// failure is only printed with the character's name; the script carries on and gets no result to
// check.
void CCharacter_setPatrolRoute_proxy(void* block) {
    CCharacter* self = receiver(block, 0, "setPatrolRoute");
    if (self && self->mAiController && !self->mAiController->setupPatrolRoute(kelvoArgString(block, 4))) {
        debugPrintf("ERROR::%s failed to build patrol route\n", self->getName());
    }
}

// ---- Names and syncing -------------------------------------------------------------------------

void CCharacter_setNewSpawnName_proxy(void* block) {
    if (CCharacter* self = receiver(block, 0, "setNewSpawnName")) {
        self->setNewSpawnName(kelvoArgString(block, 4));
    }
}

void CCharacter_getSyncMasterPtr_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "getSyncMasterPtr")) {
        kelvoSetPointer(block, 0, self->mSyncMaster);
    }
}

void CCharacter_getSyncSlavePtr_proxy(void* block) {
    if (CCharacter* self = receiver(block, 4, "getSyncSlavePtr")) {
        kelvoSetPointer(block, 0, self->mSyncSlave);
    }
}

// As a global, this has no receiver check to rely on, so it tests both characters itself and
// raises a script exception when either is null. The return after it keeps the null from reaching
// startSyncingAnimation(). A refusal by that function becomes an exception too, with the reason it
// put in error.
void CharacterGlobals_startSyncingAnimation_proxy(void* block) {
    CCharacter* master = argCharacter(block, 0);
    CCharacter* slave = argCharacter(block, 4);
    if (!master || !slave) {
        KelvoVirtualMachine::nativeFunctionException("CCharacter::startSyncingAnimation - called on a NULL object",
                                                     eKelvoNativeException);
        return;
    }
    String error;
    if (!CCharacter::startSyncingAnimation(master, slave, kelvoArgString(block, 8), error)) {
        KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
    }
}

void CharacterGlobals_stopSyncingAnimation_proxy(void* block) {
    CCharacter::stopSyncingAnimation(argCharacter(block, 0), argCharacter(block, 4));
}

// ---- The structure ---------------------------------------------------------------------------

void SScriptWalkInfo_constructor_proxy(void* block) {
    if (void* info = kelvoArgVariable(block, 0, int(sizeof(SScriptWalkInfo)))) {
        new (info) SScriptWalkInfo;
    }
}

// Empty because the structure has nothing to release. A member that owns memory would need its
// destructor run here, since C++ does not destroy an object made by placement new by itself.
void SScriptWalkInfo_destructor_proxy(void*) {}

// ---- Registration ------------------------------------------------------------------------------

const SKelvoNativeEntry kCCharacterNativeTable[] = {
    {"float startTalking(String dbEntryTag)", CCharacter_kelvo_startTalking_proxy},
    {"void stopTalking(bool now)", CCharacter_stopTalking_proxy},
    {"bool isTalking()", CCharacter_kelvo_isTalking_proxy},
    {"void setScriptAnimationControl(bool flag)", CCharacter_setScriptAnimationControl_proxy},
    {"void setAnimation(String animationName, bool useSkelFileExit = false)", CCharacter_kelvo_setAnimation_proxy},
    {"void setDefaultAnimation()", CCharacter_setDefaultAnimation_proxy},
    {"float getAnimationLength(string animationName)", CCharacter_getAnimationLength_proxy},
    {"void setSimEnable(int flag)", CCharacter_setSimEnable_proxy},
    {"bool isDead()", CCharacter_isDead_proxy},
    {"void setDeathEvent((void(@CCharacter)) eventFunction)", CCharacter_setDeathEvent_proxy},
    {"int canSeeActor(@CActor actorToSee)", CCharacter_kelvo_canSeeActor_proxy},
    {"void faceActor(@CActor actorToFace)", CCharacter_faceActor_proxy},
    {"int isFacing(vector posToCheck, float tolerance)", CCharacter_isFacing_proxy},
    {"bool isPlayingTurnAni()", CCharacter_isPlayingTurnAni_proxy},
    {"void lookAt(@CActor target)", CCharacter_lookAt_proxy},
    {"bool debounce(ELogicalControl button)", CCharacter_debounce_proxy},
    {"bool isPressed(ELogicalControl button)", CCharacter_isPressed_proxy},
    {"bool justReleased(ELogicalControl button)", CCharacter_justReleased_proxy},
    {"bool justPressed(ELogicalControl button)", CCharacter_justPressed_proxy},
    {"void setAIInitEvent((void(@CCharacter)) eventFunction)", CCharacter_setAIInitEvent_proxy},
    {"void setScriptAiControl(bool flag)", CCharacter_setScriptAiControl_proxy},
    {"void beginWalkTo(@SScriptWalkInfo info)", CCharacter_beginWalkTo_proxy},
    {"void queueWalkTo(@SScriptWalkInfo info)", CCharacter_queueWalkTo_proxy},
    {"void setFollowSplineInfo(@SScriptWalkInfo info, bool shouldWalk)", CCharacter_setFollowSplineInfo_proxy},
    {"void setFollowActor(@CActor actor)", CCharacter_setFollowActor_proxy},
    {"void clearFollowActor()", CCharacter_clearFollowActor_proxy},
    {"void setCommandIdle()", CCharacter_setCommandIdle_proxy},
    {"void setCommandGoToPoint(@SScriptWalkInfo info, ECommandPosture posture)", CCharacter_setCommandGoToPoint_proxy},
    {"void setCommandFollowActor(@CActor actorToFollow, ECommandPosture posture, float xOffset, float zOffset, "
     "int run, int canAttack, int squad)",
     CCharacter_setCommandFollowActor_proxy},
    {"void clearCommand()", CCharacter_clearCommand_proxy},
    {"void clearAITaskList()", CCharacter_clearAITaskList_proxy},
    {"void setPatrolRoute(string route)", CCharacter_setPatrolRoute_proxy},
    {"void setNewSpawnName(string prefix)", CCharacter_setNewSpawnName_proxy},
    {"@CCharacter getSyncMasterPtr()", CCharacter_getSyncMasterPtr_proxy},
    {"@CCharacter getSyncSlavePtr()", CCharacter_getSyncSlavePtr_proxy},
    // The engine's own two come after the others, which so keep their places in the binding
    // order.
    {"bool useNode(@CActor node)", CCharacter_useNode_proxy},
    {"void setLocalPlayerIndex(int controller)", CCharacter_setLocalPlayerIndex_proxy},
};
// Taken from the array, so a new entry needs no second edit.
const int kCCharacterNativeCount = int(sizeof(kCCharacterNativeTable) / sizeof(kCCharacterNativeTable[0]));

void CCharacter::initClass_IMPL() {
    kelvoExportNatives("CCharacter", kCCharacterNativeTable, kCCharacterNativeCount);
}

void CharacterGlobals::initClass() {
    // The signatures below name CCharacter as a parameter type, so the name is declared first;
    // these globals then do not depend on the class having been exported already.
    KelvoVirtualMachine::forwardDeclareClass("CCharacter");
    static const SKelvoNativeEntry kGlobals[] = {
        {"void startSyncingAnimation(@CCharacter master, @CCharacter slave, string animationName)",
         CharacterGlobals_startSyncingAnimation_proxy},
        {"void stopSyncingAnimation(@CCharacter master, @CCharacter slave)",
         CharacterGlobals_stopSyncingAnimation_proxy},
    };
    // The null class name registers the functions as globals instead of methods. No count is
    // passed, so the table must stay a true array here; as a bare pointer it would lose its size.
    kelvoExportNatives(nullptr, kGlobals);
}

// The enumeration is exported before its values, which refer to it by name. The numbers are
// written out here, so a change to the values in C++ does not reach scripts unless it is repeated
// in these lines.
void CharacterTypesGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("EInventoryItem");
    KelvoVirtualMachine::exportEnumValue("EInventoryItem", "eInventoryInvalid", -1);
    KelvoVirtualMachine::exportEnumValue("EInventoryItem", "eInventoryNothing", 0);
    KelvoVirtualMachine::exportEnumValue("EInventoryItem", "kMaxInventoryItems", 1);
}

// Exports the structure so that scripts and C++ share one memory layout. The class goes first,
// because the later calls attach to it by name. Size and offsets come from the compiler, so moving
// a member needs no change here. The type in each string is not checked against the C++ member,
// though: if atDestTol became an int, this would still compile and scripts would go on treating it
// as a float.
void SScriptWalkInfo::initClass() {
    typedef SScriptWalkInfo S;
    const char* c = "SScriptWalkInfo";
    KelvoVirtualMachine::exportClass(c, nullptr, int(sizeof(S)));
    KelvoVirtualMachine::exportNativeFunction(c, "void constructor()", SScriptWalkInfo_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction(c, "void destructor()", SScriptWalkInfo_destructor_proxy);
    KelvoVirtualMachine::exportMemberVariable(c, "vector wDest", int(offsetof(S, wDest)));
    KelvoVirtualMachine::exportMemberVariable(c, "vector orient", int(offsetof(S, orient)));
    KelvoVirtualMachine::exportMemberVariable(c, "@CActor destActor", int(offsetof(S, destActor)));
    KelvoVirtualMachine::exportMemberVariable(c, "float atDestTol", int(offsetof(S, atDestTol)));
    KelvoVirtualMachine::exportMemberVariable(c, "float runDistTol", int(offsetof(S, runDistTol)));
    KelvoVirtualMachine::exportMemberVariable(c, "float facingTolInRadians", int(offsetof(S, facingTolInRadians)));
    KelvoVirtualMachine::exportMemberVariable(c, "(void(@CCharacter,String)) eventFunction",
                                              int(offsetof(S, eventFunction)));
    KelvoVirtualMachine::exportMemberVariable(c, "bool cancelScriptControl", int(offsetof(S, cancelScriptControl)));
}
