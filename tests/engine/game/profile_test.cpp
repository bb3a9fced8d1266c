// The profiler: the event buffer and its limit, the clock and its high word, the trace file
// read back, and the scoped millisecond timer.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "tests/support/profile_trace_reader.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the profiler on a counter the tests drive, so the time stamp of each event can be worked
// out beforehand. Scopes and direct calls put events into eventBuf, with bufferInfo as their
// count, and the dump tests write that buffer to a file in a temporary disc and read it back for
// comparison. The profiler's state and the fake counter are shared globals, so the fixture resets
// them around each test. A test that needs other times sets fakeNow and fakeStep before the first
// reading.
ProfileTag profileTag_profileTest("profileTest");

// A counter the test drives: every reading returns fakeNow and then adds fakeStep.
uint64_t fakeNow = 0;
// The addition is modulo 2^64, so a large step can also move the counter backwards, which the wrap
// case below uses.
uint64_t fakeStep = 1;
// Counts the readings, so a test can show that a path never touched the clock.
int fakeReads = 0;
uint64_t fakeClock() {
    ++fakeReads;
    uint64_t now = fakeNow;
    fakeNow += fakeStep;
    return now;
}

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeNow = 1000;
        fakeStep = 1;
        fakeReads = 0;
        setProfileClockSource(fakeClock, 48000000);
        PROFILE_RESET();
        resetDebugChannels();
    }
    void TearDown() override {
        PROFILE_RESET();
        setProfileClockSource(nullptr, 0);
        resetDebugChannels();
    }
};

std::vector<std::string> tagNamesInListOrder() {
    std::vector<std::string> names;
    for (ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext) {
        names.push_back(tag->mName);
    }
    return names;
}

// Event codes carry mId and the trace lists the tag names in list order, so a reader can look a
// name up by the id alone only while the two agree.
TEST_F(ProfileTest, TagIdsArePositionsInTheList) {
    int position = 0;
    for (ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext, ++position) {
        EXPECT_EQ(tag->mId, position) << tag->mName;
    }
    EXPECT_STREQ(profileTag_profilerOverhead.mName, "profilerOverhead");
}

TEST_F(ProfileTest, StartLogsTheOverheadPairAndScopesLogOnlyWhileRecording) {
    { ProfileScope scope(profileTag_profileTest); }
    EXPECT_EQ(bufferInfo, 0);
    PROFILE_START();
    ASSERT_EQ(bufferInfo, 2);
    EXPECT_EQ(eventBuf[0].mCode, uint32_t(profileTag_profilerOverhead.mId | 0x8000));
    EXPECT_EQ(eventBuf[1].mCode, uint32_t(profileTag_profilerOverhead.mId | 0x4000));
    { ProfileScope scope(profileTag_profileTest); }
    ASSERT_EQ(bufferInfo, 4);
    EXPECT_EQ(eventBuf[2].mCode, uint32_t(profileTag_profileTest.mId | 0x8000));
    EXPECT_EQ(eventBuf[3].mCode, uint32_t(profileTag_profileTest.mId | 0x4000));
    // Begin and end take a reading each and the fake counter moves by 1, so the times must differ.
    EXPECT_LT(eventBuf[2].mTimeLow, eventBuf[3].mTimeLow);
    PROFILE_STOP();
    { ProfileScope scope(profileTag_profileTest); }
    EXPECT_EQ(bufferInfo, 4);
    // Starting again from stopped appends behind the old events.
    PROFILE_START();
    // The four old events stay and a new overhead pair follows: 4 + 2 = 6.
    EXPECT_EQ(bufferInfo, 6);
}

TEST_F(ProfileTest, FullBufferStopsRecordingAndTheDumpWritesEveryStoredEvent) {
    PROFILE_START();
    while (bufferInfo < kProfileEventCapacity) {
        profileLogEvent(profileTag_profileTest.mId | kProfileBeginEvent);
    }
    // Filling the last place is not yet the stop: status 1 holds until an event arrives that finds
    // no room.
    EXPECT_EQ(gProfileStatus, 1);
    ProfileEvent last = eventBuf[kProfileEventCapacity - 1];
    // The refused event must neither read the clock nor overwrite the last place, and only its
    // arrival sets status 2.
    int readsBefore = fakeReads;
    profileLogEvent(0x1234);
    EXPECT_EQ(gProfileStatus, 2);
    EXPECT_EQ(bufferInfo, kProfileEventCapacity);
    EXPECT_EQ(fakeReads, readsBefore);
    EXPECT_EQ(eventBuf[kProfileEventCapacity - 1].mCode, last.mCode);

    CTempDisc disc;
    std::string path = disc.hostPath("full.tpf");
    PROFILE_DUMP_FILENAME(path.c_str());
    ProfileTrace trace = readProfileTraceFile(path);
    ASSERT_TRUE(trace.ok) << trace.error;
    const unsigned char lead[5] = {5, 8, 2, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(trace.lead, trace.lead + 5), std::vector<unsigned char>(lead, lead + 5));
    EXPECT_EQ(trace.clockRate, 48000000u);
    EXPECT_EQ(trace.beginFlag, 0x8000);
    EXPECT_EQ(trace.endFlag, 0x4000);
    EXPECT_EQ(trace.tagNames, tagNamesInListOrder());
    EXPECT_EQ(trace.endMark, 0u);
    ASSERT_EQ(trace.events.size(), size_t(kProfileEventCapacity));
    EXPECT_EQ(trace.trailingBytes, 0u);
    for (int i : {0, 1, 2, 15000, kProfileEventCapacity - 1}) {
        uint64_t time = (uint64_t(eventBuf[i].mTimeHigh) << 32) | eventBuf[i].mTimeLow;
        EXPECT_EQ(trace.events[i].time, time) << i;
        EXPECT_EQ(trace.events[i].code, uint16_t(eventBuf[i].mCode)) << i;
    }
    EXPECT_EQ(trace.events[0].time, 1000u);
    // Each stored event took one reading at step 1, so event i has the time 1000 + i.
    EXPECT_EQ(trace.events[kProfileEventCapacity - 1].time, 1000u + kProfileEventCapacity - 1);
    EXPECT_EQ(gProfileStatus, 2);
}

TEST_F(ProfileTest, DumpWhileRecordingKeepsTheStatusAndLogsItsSteps) {
    PROFILE_START();
    { ProfileScope scope(profileTag_profileTest); }
    CTempDisc disc;
    std::string path = disc.hostPath("live.tpf");
    CReportCapture report;
    PROFILE_DUMP_FILENAME(path.c_str());
    EXPECT_EQ(gProfileStatus, 1);
    // The overhead pair and the scope's pair: the dump adds no events of its own, even with
    // recording on.
    EXPECT_EQ(bufferInfo, 4);
    EXPECT_EQ(indentLevel, 0);
    std::string expected = "Writing execution profile to " + path + ":\n     Writing tags...OK, " +
                           std::to_string(tagNamesInListOrder().size()) +
                           " tags output\n     Writing 4 events...\n     Done.\n";
    EXPECT_EQ(report.text(), expected);
    ProfileTrace trace = readProfileTraceFile(path);
    ASSERT_TRUE(trace.ok) << trace.error;
    ASSERT_EQ(trace.events.size(), 4u);
    EXPECT_EQ(trace.events[2].code, uint16_t(profileTag_profileTest.mId | 0x8000));
    EXPECT_EQ(trace.events[3].code, uint16_t(profileTag_profileTest.mId | 0x4000));
}

TEST_F(ProfileTest, DumpWithoutEventsWritesOnlyTheLogLine) {
    CTempDisc disc;
    std::string path = disc.hostPath("empty.tpf");
    CReportCapture report;
    PROFILE_DUMP_FILENAME(path.c_str());
    EXPECT_EQ(report.text(), "PROFILE_DUMP_FILENAME - no events to write\n");
    EXPECT_FALSE(readProfileTraceFile(path).ok);
}

TEST_F(ProfileTest, UncreatableTraceFileIsAFatalStop) {
    // Without an event the dump would return before it opens a file, so recording starts first to
    // log the overhead pair.
    PROFILE_START();
    EXPECT_EXIT(PROFILE_DUMP_FILENAME("/nonexistent-dir/x/trace.tpf"), ::testing::ExitedWithCode(1),
                "Msg: Can't create /nonexistent-dir/x/trace.tpf\\.\nFile: profile\n");
}

// The clock never jumps: a 64-bit count that passes 2^32 goes on in steps of the source's
// own difference, and only a counter that really goes back adds a high word.
TEST_F(ProfileTest, ClockExtendsOnlyACounterThatWraps) {
    struct Case {
        uint64_t first;
        uint64_t second;
        uint32_t overflow;
        uint64_t expectedSecond;
    };
    const Case cases[] = {
        {0x7FFFFFF0u, 0x80000010u, 0, 0x80000010u},                               // past 2^31
        {0xFFFFFFF0u, 0x100000010ull, 0, 0x100000010ull},                         // past 2^32
        {0xFFFFFFF0u, 0x10u, 1, 0x100000010ull},                                  // 32-bit wrap
        {0x5555555500000000ull, 0x5555555500000001ull, 0, 0x5555555500000001ull}, // high count
    };
    for (const Case& c : cases) {
        // Installing the source again also clears overflowCount: the case after the wrap expects 0
        // once more.
        setProfileClockSource(fakeClock, 1000);
        fakeNow = c.first;
        // For the wrap case 0x10 - 0xFFFFFFF0 is negative and becomes 0xFFFFFFFF00000020; added to
        // 0xFFFFFFF0 it gives 0x10 again.
        fakeStep = c.second - c.first;
        uint64_t first = profileReadClock();
        uint64_t second = profileReadClock();
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(overflowCount, c.overflow);
        EXPECT_EQ(second, c.expectedSecond);
        EXPECT_GT(second, first);
    }
}

TEST_F(ProfileTest, EventTimesCarryTheHighWordAcrossAWrap) {
    fakeNow = 0xFFFFFFFFu;
    fakeStep = 1;
    PROFILE_START();
    fakeNow = 5; // the counter wrapped between the two events
    profileLogEvent(kProfileBeginEvent);
    ASSERT_EQ(bufferInfo, 3);
    // Readings are 0xFFFFFFFF, 0x100000000 and 5. The second high word comes from the counter
    // itself, the third from the count of wraps, since 5 is below the reading before.
    EXPECT_EQ(eventBuf[0].mTimeHigh, 0u);
    EXPECT_EQ(eventBuf[1].mTimeHigh, 1u);
    EXPECT_EQ(eventBuf[1].mTimeLow, 0u);
    EXPECT_EQ(eventBuf[2].mTimeHigh, 1u);
    EXPECT_EQ(eventBuf[2].mTimeLow, 5u);
}

TEST_F(ProfileTest, ProfileTimeOverwritesMillisecondsAndANullDestinationReadsNothing) {
    setProfileClockSource(fakeClock, 2000); // 2 counts a millisecond
    fakeNow = 100;
    fakeStep = 7;
    float ms = 123.0f;
    { ProfileTime timer(&ms); }
    // One step of 7 counts at 2 a millisecond is 3.5 ms; the old 123 is replaced, not added to.
    EXPECT_FLOAT_EQ(ms, 3.5f);
    fakeReads = 0;
    { ProfileTime timer(nullptr); }
    EXPECT_EQ(fakeReads, 0);
}

} // namespace
