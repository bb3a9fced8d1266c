// The editor tools: the queue's name reuse, room and lifetimes, text cuts, the memory-size
// text, the busy counter, the colour scheme, the script class and the fatal stop's error box.
#include "engine/console/editor/editor_tools.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "tests/support/report_capture.h"
#include "tools/content/kelvo_asm.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The queue is static and shared by the whole process, so it is emptied both before and after each
// test.
class EditorToolsQueue : public ::testing::Test {
  protected:
    void SetUp() override { gEd->clearQueuedRenderCalls(); }
    void TearDown() override { gEd->clearQueuedRenderCalls(); }
    // Returns the queue itself, not a copy. References to its slots see later changes, including
    // entries that move up when earlier ones end.
    static StaticArray<SQueuedRenderCall, CEditorTools::kQueueSize>& queue() { return CEditorTools::queuedRenderCalls; }
};

TEST_F(EditorToolsQueue, NamedCallReplacesTheSameNameInAnyCase) {
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 1, 1), 0xFF0000FF, 60, "path");
    gEd->queueSphere(CVector(5, 5, 5), 2.0f, 0, 0xFFFFFFFF, 60, "other");
    // Matches "path" whatever the case and overwrites slot 0 in place: geometry, colour, lifetime
    // and the spelling of the name all come from the new call, while the sphere keeps slot 1.
    gEd->queueLine(CVector(2, 0, 0), CVector(3, 3, 3), 0xFF00FF00, 30, "PATH");
    ASSERT_EQ(queue().mCount, 2);
    const SQueuedRenderCall& call = queue()[0];
    EXPECT_EQ(call.mPrim.mKind, 14);
    EXPECT_EQ(call.mPrim.mLine3D.mA.x, 2.0f);
    EXPECT_EQ(call.mPrim.mLine3D.mColor, 0xFF00FF00u);
    EXPECT_EQ(call.mFramesLeft, 30);
    EXPECT_EQ(std::string(call.mName), "PATH");
    EXPECT_EQ(queue()[1].mPrim.mKind, 10);
    EXPECT_EQ(queue()[1].mPrim.mSphere.mRadius, 2.0f);
    EXPECT_TRUE(queue()[1].mPrim.mSphere.mUnlit);
}

TEST_F(EditorToolsQueue, FullQueueDropsNewNamesButStillReusesOldOnes) {
    // Fills all 250 slots with name0 to name249, so slot i holds the name ending in i.
    for (int i = 0; i < CEditorTools::kQueueSize; ++i) {
        gEd->queueText2D("x", i, 0, 0xFFFFFFFF, 60, ("name" + std::to_string(i)).c_str());
    }
    ASSERT_EQ(queue().mCount, 250);
    // Both a new name and an unnamed call are dropped without disturbing the queue.
    gEd->queueText2D("dropped", 0, 0, 0xFFFFFFFF, 60, "name250");
    gEd->queueText2D("dropped", 0, 0, 0xFFFFFFFF, 60, "");
    EXPECT_EQ(queue().mCount, 250);
    // Finds name3 in slot 3. An existing name must still be found when the queue is full, so lack
    // of room alone may not refuse a call.
    gEd->queueText2D("kept", 7, 0, 0xFFFFFFFF, 60, "NAME3");
    EXPECT_STREQ(queue()[3].mPrim.mText2D.mText, "kept");
    for (int i = 0; i < queue().mCount; ++i) {
        EXPECT_STRNE(queue()[i].mPrim.mText2D.mText, "dropped");
    }
}

TEST_F(EditorToolsQueue, UnnamedCallsAlwaysTakeANewSlot) {
    // Null and empty names both mean unnamed and never match each other or themselves, so three
    // rounds of two calls take six slots.
    for (int i = 0; i < 3; ++i) {
        gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, "");
        gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, nullptr);
    }
    EXPECT_EQ(queue().mCount, 6);
}

// A stored name has 32 characters of room. The two names differ only after that, so they count as
// one and the second call reuses the slot.
TEST_F(EditorToolsQueue, ThirtyTwoCharacterNamesMatchWithoutATerminator) {
    const std::string longName(32, 'a');
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, (longName + "first").c_str());
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, (longName + "second").c_str());
    ASSERT_EQ(queue().mCount, 1);
    // The length is given explicitly, because a name that fills its room has no terminator and
    // reading it as a C string would run on past it.
    EXPECT_EQ(std::string(queue()[0].mName, 32), longName);
}

// Two calls that end together sit next to each other, so a removal loop that skipped the entry
// moving up into the freed slot would leave one behind.
TEST_F(EditorToolsQueue, LifetimesEndAtTheirLastProcessingAndLaterSlotsMoveUp) {
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, "long");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 1, "one");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 0, "zero");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 2, "two");
    // After this pass "one" and "zero" are gone, "long" has 59 passes left and "two" has one;
    // "two" moves from slot 3 to slot 1.
    gEd->processQueuedRenderCalls();
    ASSERT_EQ(queue().mCount, 2);
    EXPECT_STREQ(queue()[0].mName, "long");
    EXPECT_STREQ(queue()[1].mName, "two");
    // Runs 58 more passes, 59 in all. The first of them ends "two", and "long" is left with one.
    for (int i = 2; i < 60; ++i) {
        gEd->processQueuedRenderCalls();
    }
    ASSERT_EQ(queue().mCount, 1) << "survives 59 processings";
    gEd->processQueuedRenderCalls();
    EXPECT_EQ(queue().mCount, 0);
}

TEST_F(EditorToolsQueue, TextsAreCutToTheirRoomAndTerminated) {
    const std::string huge(400, 't');
    gEd->queueText2D(huge.c_str(), 10, 20, 0xFFFFFFFF, 60, "2d");
    gEd->queueText3D(huge.c_str(), CVector(1, 2, 3), 0xFFFFFFFF, 60, "3d");
    ASSERT_EQ(queue().mCount, 2);
    // 400 characters exceed both rooms, so each text keeps its room less one for the terminator.
    EXPECT_EQ(std::string(queue()[0].mPrim.mText2D.mText).size(), size_t(CDisplayListPrim_Text2D::kTextSize - 1));
    EXPECT_EQ(queue()[0].mPrim.mText2D.mX, 10);
    EXPECT_EQ(queue()[0].mPrim.mKind, 2);
    EXPECT_EQ(std::string(queue()[1].mPrim.mText3DPos.mText).size(), size_t(CDisplayListPrim_Text3DPos::kTextSize - 1));
    EXPECT_EQ(queue()[1].mPrim.mKind, 3);
    EXPECT_EQ(queue()[1].mPrim.mText3DPos.mPosition.z, 3.0f);
}

// Units step by 1024 and values below one byte read as "0". Small amounts show two decimals and
// larger ones none: 1536 / 1024 is "1.50KB", 20480 / 1024 is "20KB".
TEST(EditorTools, MemorySizeText) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0.5, "0"},
        {0.0, "0"},
        {1.0, "1b"},
        {1023.0, "1023b"},
        {1536.0, "1.50KB"},
        {20480.0, "20KB"},
        {512000.0, "500KB"},
        {1572864.0, "1.50MB"},
        {52428800.0, "50MB"},
        {524288000, "500MB"},
        {1610612736, "1.50GB"},
    };
    for (const auto& c : cases) {
        char out[16];
        CEditorTools::formatMemorySizeStringApprox(c.bytes, out);
        EXPECT_STREQ(out, c.text) << c.bytes;
    }
}

TEST(EditorTools, BusyCounterNestsAndColoursAreSetAtStart) {
    // The counter is global, so the test compares with its starting value and does not assume
    // zero.
    const int before = gBusyCounter;
    // Two begins need two ends; a plain on/off flag would fail the count in between.
    CEditorTools::beginBusy();
    CEditorTools::beginBusy();
    EXPECT_EQ(gBusyCounter, before + 2);
    CEditorTools::endBusy();
    CEditorTools::endBusy();
    EXPECT_EQ(gBusyCounter, before);
    EXPECT_EQ(CEditorTools::windowTitleColor, 0xFFFFFF00u);
    EXPECT_EQ(CEditorTools::pickListHiliteColor, 0xFF008000u);
    EXPECT_EQ(CEditorTools::buttonBorderDarkColor, 0xFF808080u);
    char info[64];
    gEd->getMemUsageInfo(info);
    EXPECT_STREQ(info, "No memory debug info available for this compiler.");
}

// The class, its tweak switch, the global object and the three natives as scripts reach them:
// a script's line is queued under its name with " from script", its colour built from the four
// channel words; a call on no object raises the native exception.
TEST(EditorTools, ScriptsQueueThroughTheGlobalObjectAndNullObjectsRaise) {
    // The virtual machine must be up before initClass adds the class's exports to it.
    KelvoVirtualMachine::init();
    // Removed first, so that finding it afterwards proves this initClass call registered it and
    // not an earlier one.
    gGVars->remove("Debug", "Render Queued Render Calls");
    CEditorTools::initClass();
    CGlobalVariable* v = gGVars->findMember("Debug", "Render Queued Render Calls");
    ASSERT_NE(v, nullptr);
    // The variable points at the flag itself, so changing it through the tweak list acts on the
    // flag directly.
    EXPECT_EQ(v->mValue, &renderQueuedRenderCallsFlag);
    EXPECT_EQ(v->mType, eGlobalVarBool);
    const KelvoExport* global = KelvoVirtualMachine::findExport("CEditorTools editorTools");
    ASSERT_NE(global, nullptr);
    // Scripts hold objects as 32-bit words, so the export carries the word for gEd and not a host
    // pointer.
    EXPECT_EQ(uint32_t(global->value), addressToWord(gEd));
    // A native is looked up by its whole signature text, so one changed parameter type would make
    // it unfindable.
    for (const char* native :
         {"void CEditorTools::queueSphere{@CEditorTools}(Vector,float,String,int,int,int,int,int)",
          "void CEditorTools::queueText3D{@CEditorTools}(String,Vector,String,int,int,int,int,int)"}) {
        EXPECT_NE(KelvoVirtualMachine::findExport(native), nullptr) << native;
    }

    std::string asmError;
    // The main function lays out the arguments from word 16: the object, two vectors, the name,
    // then 7 frames and the four channel words. The values 128, 1, 2 and 3 end up in alpha, blue,
    // red and green. The function none sets just the object word, to zero.
    KelvoProgram* program = kelvoLoadSource("tools", nullptr, R"K(
        .extern N qline "void CEditorTools::queueLine{@CEditorTools}(Vector,Vector,String,int,int,int,int,int)"
        .extern D ed "CEditorTools editorTools"
        .string nm "path"
        .func main "void main()"
            lea [16], @ed
            mov [20], #f:1
            mov [24], #f:2
            mov [28], #f:3
            mov [32], #f:4
            mov [36], #f:5
            mov [40], #f:6
            cstr [44]
            movs [44], @nm
            mov [48], #7
            mov [52], #128
            mov [56], #1
            mov [60], #2
            mov [64], #3
            call #qline, zero, #16
            ret
        .func none "void none()"
            mov [16], zero
            call #qline, zero, #16
            ret
    )K",
                                            asmError);
    ASSERT_NE(program, nullptr) << asmError;
    gEd->clearQueuedRenderCalls();
    String error;
    // A negative slot means the thread could not be created, and error then holds the reason.
    int slot = KelvoVirtualMachine::createThread("void main()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    ASSERT_EQ(CEditorTools::queuedRenderCalls.mCount, 1);
    const SQueuedRenderCall& call = CEditorTools::queuedRenderCalls[0];
    // The length is bounded by the name's 32 characters, since a full name has no terminator.
    EXPECT_EQ(std::string(call.mName, strnlen(call.mName, 32)), "path from script");
    EXPECT_EQ(call.mFramesLeft, 7);
    EXPECT_EQ(call.mPrim.mLine3D.mColor, 0x80020301u); // a, r, g, b
    EXPECT_EQ(call.mPrim.mLine3D.mA.y, 2.0f);
    EXPECT_EQ(call.mPrim.mLine3D.mB.z, 6.0f);

    slot = KelvoVirtualMachine::createThread("void none()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    // Any result but finished will do here; the message below pins down the cause.
    EXPECT_NE(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished);
    EXPECT_NE(std::string(error).find("CEditorTools::kelvo_queueLine - called on NULL object"), std::string::npos)
        << error;
    // Still the one call from main: the failed call queued nothing.
    EXPECT_EQ(CEditorTools::queuedRenderCalls.mCount, 1);
    gEd->clearQueuedRenderCalls();
    // The virtual machine and the display hook are global, so both are taken down before other
    // tests run.
    KelvoVirtualMachine::kill();
    setGTFOErrorDisplayHook(nullptr);
}

// The fatal stop shows its report through the error box, which logs it first.
TEST(EditorToolsDeathTest, TheFatalStopReportsThroughTheErrorBox) {
    // The block runs in a child process, whose exit code and error stream are matched. The capture
    // is static so that the hook, which has no captures, can reach it, and it stays alive until
    // the exit. The hook prints what was logged by the time it runs, so the match shows that the
    // report had reached the log by then.
    EXPECT_EXIT(
        {
            static CReportCapture* log = new CReportCapture;
            KelvoVirtualMachine::init();
            CEditorTools::initClass();
            setGTFOReportErrorHook([](const char*, bool) { std::fprintf(stderr, "log:%s", log->text().c_str()); });
            GTFO("broken %d", 7);
        },
        ::testing::ExitedWithCode(1), "\\*\\*ERROR\\*\\*: FATAL ERROR\nMsg: broken 7\n");
}

} // namespace
