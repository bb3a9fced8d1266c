// The editor tools: the queue's name reuse, room and lifetimes, text cuts, the memory-size
// text, the busy counter and the colour scheme.
#include "engine/files/text/tweak_vars.h"
#include "engine/math/vector.h"
#include "engine/runtime/editor_tools.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The tests fill the editor's queue of timed drawing calls, read the stored entries directly and
// step their lifetimes, then check a few separate helpers. The queue is static and shared, so the
// fixture empties it before and after each test. A named call overwrites the entry with the same
// name, and any other call takes a new slot if there is room. Entries leave during
// processQueuedRenderCalls, which counts their frames down.
class EditorToolsQueue : public ::testing::Test {
  protected:
    void SetUp() override { gEd->clearQueuedRenderCalls(); }
    void TearDown() override { gEd->clearQueuedRenderCalls(); }
    static StaticArray<SQueuedRenderCall, CEditorTools::kQueueSize>& queue() { return CEditorTools::queuedRenderCalls; }
};

TEST_F(EditorToolsQueue, NamedCallReplacesTheSameNameInAnyCase) {
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 1, 1), 0xFF0000FF, 60, "path");
    gEd->queueSphere(CVector(5, 5, 5), 2.0f, 0, 0xFFFFFFFF, 60, "other");
    gEd->queueLine(CVector(2, 0, 0), CVector(3, 3, 3), 0xFF00FF00, 30, "PATH");
    // Two entries from three calls: "PATH" took over the slot of "path" at index 0, along with its
    // own colour, lifetime and spelling.
    ASSERT_EQ(queue().mCount, 2);
    const SQueuedRenderCall& call = queue()[0];
    // Kind 14 is a line and 10 a sphere. The kind tells which member of mPrim may be read.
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
    // Names run from name0 to name249, one for each slot, so name250 below is the first without a
    // match.
    for (int i = 0; i < CEditorTools::kQueueSize; ++i) {
        gEd->queueText2D("x", i, 0, 0xFFFFFFFF, 60, ("name" + std::to_string(i)).c_str());
    }
    ASSERT_EQ(queue().mCount, 250);
    gEd->queueText2D("dropped", 0, 0, 0xFFFFFFFF, 60, "name250");
    gEd->queueText2D("dropped", 0, 0, 0xFFFFFFFF, 60, "");
    EXPECT_EQ(queue().mCount, 250);
    // The search for a matching name has to come before the test for room, or a full queue could
    // no longer update its own entries.
    gEd->queueText2D("kept", 7, 0, 0xFFFFFFFF, 60, "NAME3");
    EXPECT_STREQ(queue()[3].mPrim.mText2D.mText, "kept");
    for (int i = 0; i < queue().mCount; ++i) {
        EXPECT_STRNE(queue()[i].mPrim.mText2D.mText, "dropped");
    }
}

TEST_F(EditorToolsQueue, UnnamedCallsAlwaysTakeANewSlot) {
    // Empty and null names match nothing, not even each other, so three rounds of two calls leave
    // six entries.
    for (int i = 0; i < 3; ++i) {
        gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, "");
        gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, nullptr);
    }
    EXPECT_EQ(queue().mCount, 6);
}

TEST_F(EditorToolsQueue, ThirtyTwoCharacterNamesMatchWithoutATerminator) {
    const std::string longName(32, 'a');
    // Both names are cut to the same 32 characters, so the second call replaces the first although
    // the full names differ.
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, (longName + "first").c_str());
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, (longName + "second").c_str());
    ASSERT_EQ(queue().mCount, 1);
    // The length is given because a name that fills its room has no terminator, and reading it as
    // a C string would run past the end.
    EXPECT_EQ(std::string(queue()[0].mName, 32), longName);
}

TEST_F(EditorToolsQueue, LifetimesEndAtTheirLastProcessingAndLaterSlotsMoveUp) {
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 60, "long");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 1, "one");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 0, "zero");
    gEd->queueLine(CVector(0, 0, 0), CVector(1, 0, 0), 0xFFFFFFFF, 2, "two");
    // Lifetimes of 1 and 0 both end in this step. "two" moves from index 3 to 1, so removal keeps
    // the order of the remaining entries.
    gEd->processQueuedRenderCalls();
    ASSERT_EQ(queue().mCount, 2);
    EXPECT_STREQ(queue()[0].mName, "long");
    EXPECT_STREQ(queue()[1].mName, "two");
    // 58 more steps make 59 in all, leaving "long" with one frame. The next step uses it up.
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
    // The room is 232 bytes including the terminator, and 216 for text placed in the world.
    EXPECT_EQ(std::string(queue()[0].mPrim.mText2D.mText).size(), 231u);
    EXPECT_EQ(queue()[0].mPrim.mText2D.mX, 10);
    EXPECT_EQ(queue()[0].mPrim.mKind, 2);
    EXPECT_EQ(std::string(queue()[1].mPrim.mText3DPos.mText).size(), 215u);
    EXPECT_EQ(queue()[1].mPrim.mKind, 3);
    EXPECT_EQ(queue()[1].mPrim.mText3DPos.mPosition.z, 3.0f);
}

TEST(EditorTools, MemorySizeText) {
    // Units step by 1024. Small multiples keep two decimals, so 1536 / 1024 gives 1.50KB, while
    // 20480 / 1024 gives plain 20KB. Anything below one byte reads as 0 with no unit.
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
    // Compared with the starting value, not with zero, because the counter is global and may
    // already be raised.
    const int before = gBusyCounter;
    CEditorTools::beginBusy();
    CEditorTools::beginBusy();
    EXPECT_EQ(gBusyCounter, before + 2);
    CEditorTools::endBusy();
    CEditorTools::endBusy();
    EXPECT_EQ(gBusyCounter, before);
    EXPECT_EQ(CEditorTools::windowTitleColor, 0xFFFFFF00u);
    EXPECT_EQ(CEditorTools::pickListHiliteColor, 0xFF008000u);
    EXPECT_EQ(CEditorTools::buttonBorderDarkColor, 0xFF808080u);
    // The message has 49 characters, so it fits with its terminator.
    char info[64];
    gEd->getMemUsageInfo(info);
    EXPECT_STREQ(info, "No memory debug info available for this compiler.");
}

TEST(EditorTools, InitClassRegistersTheQueueSwitch) {
    // Removed first so that an earlier registration cannot satisfy the lookup below.
    gGVars->remove("Debug", "Render Queued Render Calls");
    CEditorTools::initClass();
    CGlobalVariable* v = gGVars->findMember("Debug", "Render Queued Render Calls");
    ASSERT_NE(v, nullptr);
    // The variable points at the flag itself, so a change made through it takes effect directly.
    EXPECT_EQ(v->mValue, &renderQueuedRenderCallsFlag);
    EXPECT_EQ(v->mType, eGlobalVarBool);
}

} // namespace
