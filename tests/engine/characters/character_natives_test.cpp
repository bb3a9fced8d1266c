// The characters' script interface: the 37 natives bound to their wrappers in order, null
// receivers, the walk record's console layout and constructor, the enumerations, the walk
// natives that only warn, and new spawn names.
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/character.h"
#include "engine/characters/character_classes.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/report_capture.h"
#include "tests/support/walker_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Checks the script interface of characters by calling the native wrappers directly, the way the
// script machine would. Each wrapper takes one argument block, with the receiver's 32-bit address
// in the first word and the arguments behind it. One table of expected natives drives the tests of
// binding, order and null receivers, while the others look up exports by their symbol text or run
// a wrapper on real walkers and records. Faults come back through the machine's static exception
// code and message, which have to be reset before each call whose outcome is checked.
void CCharacter_kelvo_startTalking_proxy(void*);
void CCharacter_stopTalking_proxy(void*);
void CCharacter_kelvo_isTalking_proxy(void*);
void CCharacter_setScriptAnimationControl_proxy(void*);
void CCharacter_kelvo_setAnimation_proxy(void*);
void CCharacter_setDefaultAnimation_proxy(void*);
void CCharacter_getAnimationLength_proxy(void*);
void CCharacter_setSimEnable_proxy(void*);
void CCharacter_isDead_proxy(void*);
void CCharacter_setDeathEvent_proxy(void*);
void CCharacter_kelvo_canSeeActor_proxy(void*);
void CCharacter_faceActor_proxy(void*);
void CCharacter_isFacing_proxy(void*);
void CCharacter_isPlayingTurnAni_proxy(void*);
void CCharacter_lookAt_proxy(void*);
void CCharacter_debounce_proxy(void*);
void CCharacter_isPressed_proxy(void*);
void CCharacter_justReleased_proxy(void*);
void CCharacter_justPressed_proxy(void*);
void CCharacter_setAIInitEvent_proxy(void*);
void CCharacter_setScriptAiControl_proxy(void*);
void CCharacter_beginWalkTo_proxy(void*);
void CCharacter_queueWalkTo_proxy(void*);
void CCharacter_setFollowSplineInfo_proxy(void*);
void CCharacter_setFollowActor_proxy(void*);
void CCharacter_clearFollowActor_proxy(void*);
void CCharacter_setCommandIdle_proxy(void*);
void CCharacter_setCommandGoToPoint_proxy(void*);
void CCharacter_setCommandFollowActor_proxy(void*);
void CCharacter_clearCommand_proxy(void*);
void CCharacter_clearAITaskList_proxy(void*);
void CCharacter_setPatrolRoute_proxy(void*);
void CCharacter_setNewSpawnName_proxy(void*);
void CCharacter_getSyncMasterPtr_proxy(void*);
void CCharacter_getSyncSlavePtr_proxy(void*);
void CCharacter_useNode_proxy(void*);
void CCharacter_setLocalPlayerIndex_proxy(void*);
void CharacterGlobals_startSyncingAnimation_proxy(void*);
void CharacterGlobals_stopSyncingAnimation_proxy(void*);
void SScriptWalkInfo_constructor_proxy(void*);

namespace {

// One expected native: the symbol under which it is exported, the name its wrapper gives in the
// null receiver's text, and the wrapper itself. The two names differ for startTalking, isTalking,
// setAnimation and canSeeActor, whose wrappers report a name with the prefix kelvo_.
struct SCharacterNativeRow {
    const char* symbol;
    const char* nullName;
    KelvoNativeFunction proxy;
};

// The order of the rows matters, because they are compared index by index with the engine's own
// table. A new native needs its row at the same position there and here. The two syncing globals
// have no row, since they are not methods with a receiver and one of them accepts null.
const SCharacterNativeRow kCharacterNatives[] = {
    {"float CCharacter::startTalking{@CCharacter}(String)", "kelvo_startTalking", CCharacter_kelvo_startTalking_proxy},
    {"void CCharacter::stopTalking{@CCharacter}(bool)", "stopTalking", CCharacter_stopTalking_proxy},
    {"bool CCharacter::isTalking{@CCharacter}()", "kelvo_isTalking", CCharacter_kelvo_isTalking_proxy},
    {"void CCharacter::setScriptAnimationControl{@CCharacter}(bool)", "setScriptAnimationControl",
     CCharacter_setScriptAnimationControl_proxy},
    {"void CCharacter::setAnimation{@CCharacter}(String,bool)", "kelvo_setAnimation",
     CCharacter_kelvo_setAnimation_proxy},
    {"void CCharacter::setDefaultAnimation{@CCharacter}()", "setDefaultAnimation",
     CCharacter_setDefaultAnimation_proxy},
    {"float CCharacter::getAnimationLength{@CCharacter}(string)", "getAnimationLength",
     CCharacter_getAnimationLength_proxy},
    {"void CCharacter::setSimEnable{@CCharacter}(int)", "setSimEnable", CCharacter_setSimEnable_proxy},
    {"bool CCharacter::isDead{@CCharacter}()", "isDead", CCharacter_isDead_proxy},
    {"void CCharacter::setDeathEvent{@CCharacter}((void(@CCharacter)))", "setDeathEvent",
     CCharacter_setDeathEvent_proxy},
    {"int CCharacter::canSeeActor{@CCharacter}(@CActor)", "kelvo_canSeeActor", CCharacter_kelvo_canSeeActor_proxy},
    {"void CCharacter::faceActor{@CCharacter}(@CActor)", "faceActor", CCharacter_faceActor_proxy},
    {"int CCharacter::isFacing{@CCharacter}(vector,float)", "isFacing", CCharacter_isFacing_proxy},
    {"bool CCharacter::isPlayingTurnAni{@CCharacter}()", "isPlayingTurnAni", CCharacter_isPlayingTurnAni_proxy},
    {"void CCharacter::lookAt{@CCharacter}(@CActor)", "lookAt", CCharacter_lookAt_proxy},
    {"bool CCharacter::debounce{@CCharacter}(ELogicalControl)", "debounce", CCharacter_debounce_proxy},
    {"bool CCharacter::isPressed{@CCharacter}(ELogicalControl)", "isPressed", CCharacter_isPressed_proxy},
    {"bool CCharacter::justReleased{@CCharacter}(ELogicalControl)", "justReleased", CCharacter_justReleased_proxy},
    {"bool CCharacter::justPressed{@CCharacter}(ELogicalControl)", "justPressed", CCharacter_justPressed_proxy},
    {"void CCharacter::setAIInitEvent{@CCharacter}((void(@CCharacter)))", "setAIInitEvent",
     CCharacter_setAIInitEvent_proxy},
    {"void CCharacter::setScriptAiControl{@CCharacter}(bool)", "setScriptAiControl",
     CCharacter_setScriptAiControl_proxy},
    {"void CCharacter::beginWalkTo{@CCharacter}(@SScriptWalkInfo)", "beginWalkTo", CCharacter_beginWalkTo_proxy},
    {"void CCharacter::queueWalkTo{@CCharacter}(@SScriptWalkInfo)", "queueWalkTo", CCharacter_queueWalkTo_proxy},
    {"void CCharacter::setFollowSplineInfo{@CCharacter}(@SScriptWalkInfo,bool)", "setFollowSplineInfo",
     CCharacter_setFollowSplineInfo_proxy},
    {"void CCharacter::setFollowActor{@CCharacter}(@CActor)", "setFollowActor", CCharacter_setFollowActor_proxy},
    {"void CCharacter::clearFollowActor{@CCharacter}()", "clearFollowActor", CCharacter_clearFollowActor_proxy},
    {"void CCharacter::setCommandIdle{@CCharacter}()", "setCommandIdle", CCharacter_setCommandIdle_proxy},
    {"void CCharacter::setCommandGoToPoint{@CCharacter}(@SScriptWalkInfo,ECommandPosture)", "setCommandGoToPoint",
     CCharacter_setCommandGoToPoint_proxy},
    {"void CCharacter::setCommandFollowActor{@CCharacter}(@CActor,ECommandPosture,float,float,int,int,int)",
     "setCommandFollowActor", CCharacter_setCommandFollowActor_proxy},
    {"void CCharacter::clearCommand{@CCharacter}()", "clearCommand", CCharacter_clearCommand_proxy},
    {"void CCharacter::clearAITaskList{@CCharacter}()", "clearAITaskList", CCharacter_clearAITaskList_proxy},
    {"void CCharacter::setPatrolRoute{@CCharacter}(string)", "setPatrolRoute", CCharacter_setPatrolRoute_proxy},
    {"void CCharacter::setNewSpawnName{@CCharacter}(string)", "setNewSpawnName", CCharacter_setNewSpawnName_proxy},
    {"@CCharacter CCharacter::getSyncMasterPtr{@CCharacter}()", "getSyncMasterPtr", CCharacter_getSyncMasterPtr_proxy},
    {"@CCharacter CCharacter::getSyncSlavePtr{@CCharacter}()", "getSyncSlavePtr", CCharacter_getSyncSlavePtr_proxy},
    // The engine's own two, bound after the others.
    {"bool CCharacter::useNode{@CCharacter}(@CActor)", "useNode", CCharacter_useNode_proxy},
    {"void CCharacter::setLocalPlayerIndex{@CCharacter}(int)", "setLocalPlayerIndex",
     CCharacter_setLocalPlayerIndex_proxy},
};

class CharacterNativesTest : public WalkerTest {
  protected:
    // The regions were handed over under the number -1 and are taken back under it before the base
    // fixture cleans up. The exception code is static, so one left set would leak into the next
    // test.
    void TearDown() override {
        kelvoTakeBackRegions(-1);
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        WalkerTest::TearDown();
    }
    // Writes a pointer as the 32-bit word that scripts use for an address. The offset counts
    // bytes: the receiver goes to 0 and the first argument to 4.
    static void putWord(unsigned char* block, int offset, const void* p) {
        const uint32_t w = addressToWord(p);
        std::memcpy(block + offset, &w, 4);
    }
};

TEST_F(CharacterNativesTest, EveryPrototypeIsBoundToItsWrapper) {
    for (const SCharacterNativeRow& row : kCharacterNatives) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(row.symbol);
        // Stops the test here, because the next checks read through the pointer.
        ASSERT_NE(e, nullptr) << row.symbol;
        EXPECT_EQ(e->kind, int(KelvoExport::eNative)) << row.symbol;
        EXPECT_EQ(uint32_t(e->value), kelvoNativeAddress(row.proxy)) << row.symbol;
    }
}

// The natives are bound in the table's order, the engine's own two after the others.
TEST_F(CharacterNativesTest, TheNativesAreBoundInTheTablesOrderWithTheEnginesOwnLast) {
    const int count = int(sizeof(kCharacterNatives) / sizeof(kCharacterNatives[0]));
    // Equal counts are required before the loop, since the same index reads both tables and a
    // shorter one would be read past its end.
    ASSERT_EQ(kCCharacterNativeCount, count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(kCCharacterNativeTable[i].proxy, kCharacterNatives[i].proxy)
            << i << ": " << kCCharacterNativeTable[i].declaration << " where " << kCharacterNatives[i].symbol;
    }
}

TEST_F(CharacterNativesTest, NullReceiversRaiseTheirTextsAndChangeNothing) {
    for (const SCharacterNativeRow& row : kCharacterNatives) {
        // A zeroed block makes the receiver null and the arguments zero. It has room to spare:
        // setCommandFollowActor, with the longest list, has a receiver and seven arguments, which
        // at a word each take 32 of the 64 bytes.
        alignas(4) unsigned char block[64] = {};
        // Cleared for each row, or the fault of the row before would pass for this one's.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        row.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << row.nullName;
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("CCharacter::") + row.nullName + " - called on NULL object");
        // The block started as zeros, so a nonzero byte means that the wrapper went on to store
        // something after raising its fault.
        for (unsigned char b : block) {
            ASSERT_EQ(b, 0) << row.nullName << " wrote a result";
        }
    }
    // The syncing global names its own fault.
    alignas(4) unsigned char block[16] = {};
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    CharacterGlobals_startSyncingAnimation_proxy(block);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException));
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CCharacter::startSyncingAnimation - called on a NULL object");
    // The start call above has just set the code, so without this reset the check for 0 below
    // would fail.
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    CharacterGlobals_stopSyncingAnimation_proxy(block);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0) << "stopping nothing is allowed";
}

TEST_F(CharacterNativesTest, TheWalkRecordKeepsItsConsoleLayoutAndScriptDefaults) {
    // The class is registered before the lookups, so that its size and members can be found among
    // the exports.
    SScriptWalkInfo::initClass();
    const KelvoExport* size = KelvoVirtualMachine::findExport("sizeof(SScriptWalkInfo)");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, 48);
    // The members fill the 48 bytes without gaps: two vectors of 12 bytes reach offset 24, and six
    // words of 4 bytes follow, the last at 44. Moving a member breaks the scripts, which address
    // these offsets directly.
    const struct {
        const char* symbol;
        int offset;
    } members[] = {
        {"vector SScriptWalkInfo::wDest", 0},
        {"vector SScriptWalkInfo::orient", 12},
        {"@CActor SScriptWalkInfo::destActor", 24},
        {"float SScriptWalkInfo::atDestTol", 28},
        {"float SScriptWalkInfo::runDistTol", 32},
        {"float SScriptWalkInfo::facingTolInRadians", 36},
        {"(void(@CCharacter,String)) SScriptWalkInfo::eventFunction", 40},
        {"bool SScriptWalkInfo::cancelScriptControl", 44},
    };
    for (const auto& m : members) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(m.symbol);
        ASSERT_NE(e, nullptr) << m.symbol;
        EXPECT_EQ(e->value, m.offset) << m.symbol;
    }

    // The script constructor on a record full of other values.
    // Engine memory: scripts hold 32-bit addresses.
    std::unique_ptr<uint32_t[]> storage(new uint32_t[12]);
    unsigned char* record = reinterpret_cast<unsigned char*>(storage.get());
    // The record is filled with a nonzero pattern first, so a field that the constructor skips
    // keeps the pattern and fails its check.
    std::memset(record, 0x5A, 48);
    kelvoHandRegion(record, 48, -1);
    alignas(4) unsigned char block[4];
    putWord(block, 0, record);
    SScriptWalkInfo_constructor_proxy(block);
    float f[12];
    // The bytes are copied out twice, as floats and as words, since the record mixes both. An
    // index is the member's offset divided by 4: destActor at 24 is word 6, atDestTol at 28 is
    // float 7, eventFunction at 40 is word 10.
    std::memcpy(f, record, 48);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f[i], 0.0f) << "word " << i;
    }
    uint32_t words[12];
    std::memcpy(words, record, 48);
    EXPECT_EQ(words[6], 0u);
    EXPECT_EQ(f[7], 3.0f);
    EXPECT_EQ(f[8], 1e30f);
    EXPECT_EQ(f[9], 1e30f);
    EXPECT_EQ(words[10], 0u);
    EXPECT_EQ(words[11], 0u);
}

TEST_F(CharacterNativesTest, TheEnumerationsExportTheirValuesInOrder) {
    // Both groups of enumerations are registered before the lookups; the exports are found by the
    // type's name and the value's name together.
    AIGlobals::initClass();
    CharacterTypesGlobals::initClass();
    const struct {
        const char* symbol;
        int value;
    } values[] = {
        {"ECommandPosture eCommandPostureStand", 0},
        {"ECommandPosture eCommandPostureCrouch", 1},
        {"ECommandPosture eCommandPostureProne", 2},
        {"EMood eMoodNormal", 0},
        {"EMood eMoodAware", 1},
        {"EMood eMoodAggressive", 2},
        {"EInventoryItem eInventoryInvalid", -1},
        {"EInventoryItem eInventoryNothing", 0},
        {"EInventoryItem kMaxInventoryItems", 1},
    };
    for (const auto& v : values) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(v.symbol);
        ASSERT_NE(e, nullptr) << v.symbol;
        EXPECT_EQ(e->kind, int(KelvoExport::eInteger)) << v.symbol;
        EXPECT_EQ(e->value, v.value) << v.symbol;
    }
}

TEST_F(CharacterNativesTest, WalkNativesOnlyWarnAndSpawnNamesAreUnique) {
    CWalker* w = make("guard", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CWalker* taken = make("spawn0", CVector(30, 0, 50));
    ASSERT_NE(taken, nullptr) << mError;
    kelvoHandRegion(w, 0, -1);
    // The record keeps its constructor's defaults. The warning does not depend on a special
    // destination.
    std::unique_ptr<SScriptWalkInfo> info(new SScriptWalkInfo);
    kelvoHandRegion(info.get(), int(sizeof(SScriptWalkInfo)), -1);
    const CVector before = w->pos;
    for (KelvoNativeFunction walk : {CCharacter_beginWalkTo_proxy, CCharacter_queueWalkTo_proxy}) {
        alignas(4) unsigned char block[8];
        putWord(block, 0, w);
        putWord(block, 4, info.get());
        // A fresh capture for each wrapper, so the exact comparison sees the text of this one call
        // and would also fail on an extra message.
        CReportCapture report;
        walk(block);
        EXPECT_EQ(report.text(), "WARNING: CCharacter::queueScriptWalkInfo() Queue is full\n");
    }
    // The walker has to stay where it was: the natives report the full queue and start no
    // movement.
    EXPECT_EQ(w->pos.x, before.x);

    alignas(4) unsigned char block[8];
    putWord(block, 0, w);
    // The string argument takes the second word of the block. It has to be constructed before its
    // text is set, and it is released by the caller once the native returns.
    kelvoStringConstruct(block + 4);
    kelvoStringSetText(block + 4, "spawn");
    CCharacter_setNewSpawnName_proxy(block);
    kelvoStringRelease(block + 4);
    // The native receives "spawn" and appends a number. The second walker already holds "spawn0",
    // so the result is "spawn1". The name is read after the argument was released, so the walker
    // must not depend on the script's string.
    EXPECT_STREQ(w->getName(), "spawn1");
    EXPECT_EQ(gGameBase->findActorByName("spawn1"), w) << "the name index knows the new name";
    // The old name must be gone from the index too, or a lookup of "guard" would still find the
    // renamed walker.
    EXPECT_EQ(gGameBase->findActorByName("guard"), nullptr);
}

} // namespace
