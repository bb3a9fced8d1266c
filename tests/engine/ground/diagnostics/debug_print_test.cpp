// Debug log: indentation, cuts, line assembly and the channel table.
#include "engine/ground/diagnostics/debug_print.h"
#include "tests/support/report_capture.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the debug log by comparing the whole captured output with the exact text expected, so an
// extra line fails as surely as a lost one. Text passes from the print calls through an
// indentation and line-assembly stage, and a channel's status decides whether a finished line
// comes out. The indent level and the channel table are global, which is why the channels are
// reset before and after each test, while the capture is new with each fixture object.
class DebugPrintTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDebugChannels(); }
    void TearDown() override { resetDebugChannels(); }
    CReportCapture mCapture;
};

// Going from 2 down by 5 stops at 0, so the next 2 levels count in full: at five spaces a level,
// both lines get ten.
TEST_F(DebugPrintTest, IndentNeverGoesBelowZeroAndIndentsEachLine) {
    debugPrintIndent(2);
    debugPrintIndent(-5);
    EXPECT_EQ(indentLevel, 0);
    debugPrintIndent(2);
    debugPrintf("a\nb\n");
    EXPECT_EQ(mCapture.text(), "          a\n          b\n");
}

// Indentation and text share a line of 1019 characters. At 202 levels, 1010 spaces leave room for
// nine characters, "hello wor"; at 203, 1015 spaces leave four. Level 204 would need 1020, so the
// spaces shown stay at 1015 from there on, while indentLevel keeps the full count.
TEST_F(DebugPrintTest, IndentationBeyondTheLineKeepsRoomForText) {
    const std::string deepest(1015, ' '); // 203 levels: the most a line shows
    struct SCase {
        int level;
        std::string expected;
    };
    const SCase cases[] = {
        {202, std::string(1010, ' ') + "hello wor\n" + std::string(1010, ' ') + "ld\n"},
        {203, deepest + "hell\n" + deepest + "o wo\n" + deepest + "rld\n"},
        {204, deepest + "hell\n" + deepest + "o wo\n" + deepest + "rld\n"},
        {300, deepest + "hell\n" + deepest + "o wo\n" + deepest + "rld\n"},
        {INT_MAX, deepest + "hell\n" + deepest + "o wo\n" + deepest + "rld\n"},
    };
    for (const SCase& c : cases) {
        resetDebugChannels();
        mCapture.clear();
        debugPrintIndent(c.level);
        debugPrint("hello world\n");
        EXPECT_EQ(mCapture.text(), c.expected) << c.level;
        EXPECT_EQ(indentLevel, c.level);
        // The level is counted, not cut: going back by as much returns to the margin.
        debugPrintIndent(-c.level);
        mCapture.clear();
        debugPrint("x\n");
        EXPECT_EQ(mCapture.text(), "x\n") << c.level;
    }
    // Adding past the int range saturates instead of wrapping below zero.
    debugPrintIndent(INT_MAX);
    debugPrintIndent(INT_MAX);
    EXPECT_EQ(indentLevel, INT_MAX);
}

// Nothing comes out until a newline completes the line.
TEST_F(DebugPrintTest, PartialLinesJoinAcrossCalls) {
    debugPrintf("first ");
    EXPECT_EQ(mCapture.text(), "");
    debugPrintf("second\n");
    EXPECT_EQ(mCapture.text(), "first second\n");
}

TEST_F(DebugPrintTest, CarriageReturnsAreDropped) {
    debugPrint("a\r\nb\r\n");
    EXPECT_EQ(mCapture.text(), "a\nb\n");
}

TEST_F(DebugPrintTest, FormattedTextIsCutAt975Characters) {
    std::string longText(2000, 'x');
    debugPrintf("%s", longText.c_str());
    debugPrint("\n");
    // 975 characters arrive; the line assembler breaks them at 1019, so one line.
    EXPECT_EQ(mCapture.text(), std::string(975, 'x') + "\n");
}

// The cut at 975 belongs to the formatted path. Here all 1500 characters arrive, split as 1019 and
// 481.
TEST_F(DebugPrintTest, LongUnformattedTextBreaksAt1019Characters) {
    std::string longText(1500, 'y');
    debugPrint(longText.c_str());
    debugPrint("\n");
    EXPECT_EQ(mCapture.text(), std::string(1019, 'y') + "\n" + std::string(481, 'y') + "\n");
}

TEST_F(DebugPrintTest, SilencedChannelDropsItsLinesOnly) {
    setChannelStatus(DEBUG_CHANNEL_AI, 0);
    debugText(DEBUG_CHANNEL_AI, "hidden %d\n", 1);
    debugText(DEBUG_CHANNEL_SOUND, "shown %d\n", 2);
    EXPECT_EQ(mCapture.text(), "shown 2\n");
}

TEST_F(DebugPrintTest, SendFlagAloneKeepsAChannelSilent) {
    setChannelStatus(DEBUG_CHANNEL_CHARACTER, CHANNEL_STATUS_SEND);
    debugTextFunc(DEBUG_CHANNEL_CHARACTER, "CCharacter::f", "quiet\n");
    EXPECT_EQ(mCapture.text(), "");
}

// The line buffer is shared between channels, and the call that completes a line decides where it
// goes. "lost" is completed without a channel and vanishes, while "pending " waits and comes out
// with the next call's newline.
TEST_F(DebugPrintTest, NullChannelFeedsTheBufferButPrintsNothing) {
    debugPrintInternal(nullptr, nullptr, "lost\n");
    debugPrintInternal(nullptr, nullptr, "pending ");
    debugPrintf("line\n");
    EXPECT_EQ(mCapture.text(), "pending line\n");
}

// GENERAL and the 19 names fill all 20 rows, so EXTRA gets the error in place of its text.
TEST_F(DebugPrintTest, TwentyFirstChannelIsRefusedAndSilent) {
    debugPrintf("start\n"); // GENERAL takes the first row
    for (int i = 0; i < 19; ++i) {
        std::string name = "CH" + std::to_string(i);
        debugText(name.c_str(), "%d\n", i);
    }
    mCapture.clear();
    debugText("EXTRA", "never\n");
    EXPECT_EQ(mCapture.text(), "DEBUG CHANNELS ERROR: Debug channel status array is full!  Trying to add EXTRA\n");
}

// Setting a status also takes a row, without printing. With GENERAL shut out, the error cannot
// depend on that channel, yet must still appear, once.
TEST_F(DebugPrintTest, FullTableWithoutGeneralReportsDirectly) {
    for (int i = 0; i < 20; ++i) {
        std::string name = "CH" + std::to_string(i);
        setChannelStatus(name.c_str(), 3);
    }
    debugPrintf("never\n");
    EXPECT_EQ(mCapture.text(), "DEBUG CHANNELS ERROR: Debug channel status array is full!  Trying to add GENERAL\n");
}

} // namespace
