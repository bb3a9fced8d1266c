// Debug flags and their hold timers, the debug values, the frame-rate spike rule with its
// profile capture, the profile request and the cheat reset.
#include "engine/console/logical_controls.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/level/portal_set.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/scene/render_switches.h"
#include "engine/services/time/time_factors.h"
#include "tests/support/report_capture.h"
#include "tests/support/scratch_save_memory.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Opens the game object's debug and frame-time state to the tests.
class CDebugGame : public CGame {
  public:
    using CGame::mBlankFrameCounter;
    using CGame::mCaptureNextSpike;
    using CGame::mDebugFlags;
    using CGame::mDebugMenuOpen;
    using CGame::mDebugMenuSelection;
    using CGame::mDebugValueCount;
    using CGame::mDebugValues;
    using CGame::mLastFrameRate;
    using CGame::mProfileRunning;
    using CGame::mSpikeSettleCounter;
    using CGame::mUnscaledFrameTime;

    // One frame of the given rate through the spike detector.
    void frame(float fps) {
        // The rate goes in as its reciprocal, so 50 fps becomes 0.02 s. Both time fields get the
        // same value, so the outcome can't depend on which of them the detector reads.
        mRealElapsedTime = 1.0f / fps;
        mUnscaledFrameTime = 1.0f / fps;
        processProfiling();
    }
    // Puts the spike detector in its starting state. With the last rate at 0 the next frame can't
    // be a spike, since the rule needs a last rate above 0; that frame only supplies the rate to
    // compare with. A pending capture is dropped too, so a test that wants one must ask for it
    // after this call.
    void settle() {
        mBlankFrameCounter = 0;
        mSpikeSettleCounter = 0;
        mLastFrameRate = 0.0f;
        mCaptureNextSpike = false;
        // The portal set is a global that may be absent, so it is checked before its streaming
        // switch is turned off.
        if (gPortalSet) {
            gPortalSet->mDemandStreaming = false;
        }
    }
};

// The profiler, the debug channels, the controller and the time factor are globals that outlive
// mGame, so they are put back around each test; the state inside mGame is new for each one.
class DebugFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PROFILE_RESET();
        resetDebugChannels();
        mGame.settle();
    }
    void TearDown() override {
        PROFILE_RESET();
        // A request left standing would start a recording in the next test that runs a frame.
        gController[0].mProfileRequest = false;
        gTimeFactor->reset();
        resetDebugChannels();
    }
    // The fixture's game object takes the global while it lives and clears it when it goes; the
    // shared game is the global again afterwards, for the tests that run next.
    ~DebugFlagsTest() override { gGameBase = gGame; }
    CDebugGame mGame;
};

// Flag 18 is the last one with a name. 19 is the first value past it, and the two negative values
// check the lower end, which a test against the upper bound alone would let through.
TEST_F(DebugFlagsTest, NamesAndTheUnknownName) {
    const struct {
        int flag;
        const char* name;
    } cases[] = {
        {0, "ShowSafeFrame"},
        {7, "Load test save data"},
        {9, "Insta-Win"},
        {18, "SetStoryProgressToCurrentLevel"},
        {19, "Unknown Debug Flag Name"},
        {-1, "Unknown Debug Flag Name"},
        {-1000, "Unknown Debug Flag Name"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(mGame.getDebugFlagStr(EDebugFlag(c.flag)), c.name) << c.flag;
    }
}

TEST_F(DebugFlagsTest, ToggleFlagInvertsAndClearAllClears) {
    mGame.toggleDebugFlag(eDebugFlagShowPerfMeter);
    EXPECT_TRUE(mGame.isDebugFlagSet(eDebugFlagShowPerfMeter));
    EXPECT_FALSE(mGame.isDebugFlagSet(eDebugFlagShowSafeFrame));
    mGame.toggleDebugFlag(eDebugFlagShowPerfMeter);
    EXPECT_FALSE(mGame.isDebugFlagSet(eDebugFlagShowPerfMeter));
    mGame.toggleDebugFlag(eDebugFlagPosiTrack);
    mGame.toggleDebugFlag(eDebugFlagInstaLose);
    mGame.clearAllDebugFlags();
    // 600 frames at 60 a second are 10 s, well past the 4 s a hold flag takes. Had clearing left
    // the timer running, the flag would come up at about frame 240.
    for (int frame = 0; frame < 600; ++frame) {
        mGame.updateDebugMenu(1.0f / 60.0f);
        ASSERT_FALSE(mGame.isDebugFlagSet(eDebugFlagInstaLose)) << frame; // its timer went too
    }
    EXPECT_FALSE(mGame.isDebugFlagSet(eDebugFlagPosiTrack));
}

// The hold flag is set in exactly one frame, when its 4 s run out; a second switch while the
// timer runs is ignored rather than restarting it.
TEST_F(DebugFlagsTest, HoldFlagFiresInOneFrameFourSecondsLater) {
    // Switching a hold flag only starts its timer, so the flag still reads as not set right
    // afterwards.
    mGame.toggleDebugFlag(eDebugFlagInstaWin);
    EXPECT_FALSE(mGame.isDebugFlagSet(eDebugFlagInstaWin));
    std::vector<int> setFrames;
    const float dt = 1.0f / 60.0f;
    for (int frame = 1; frame <= 600; ++frame) {
        // Frame 120 is 2 s into the hold. A restart here would move the firing to 6 s, about frame
        // 360, and the 600 frames run long enough to show that or a second firing.
        if (frame == 120) {
            mGame.toggleDebugFlag(eDebugFlagInstaWin);
        }
        mGame.updateDebugMenu(dt);
        if (mGame.isDebugFlagSet(eDebugFlagInstaWin)) {
            setFrames.push_back(frame);
        }
    }
    // Stops the test when nothing fired, since the next check reads the first element.
    ASSERT_EQ(setFrames.size(), 1u);
    // 4 s is frame 240. The margin of one and a half frames accepts 239 to 241, as summing 1/60 in
    // floats may cross the limit a frame early or late.
    EXPECT_NEAR(setFrames[0] * dt, 4.0f, 1.5f * dt);
}

TEST_F(DebugFlagsTest, DebugValuesStopAtTwenty) {
    char name[] = "value";
    // The five calls after the twentieth neither raise the count nor replace the last entry: slot
    // 19 keeps 19, not 24.
    for (int i = 0; i < 25; ++i) {
        mGame.addDebugValue(name, float(i));
    }
    EXPECT_EQ(mGame.mDebugValueCount, 20);
    EXPECT_EQ(mGame.mDebugValues[19].mValue, 19.0f);
    // This compares addresses, not text: the entry refers to the caller's buffer, so a name must
    // stay valid for as long as the value is listed.
    EXPECT_EQ(mGame.mDebugValues[0].mName, name);
}

// A spike: the last rate above 0 and below 200, this one below 200 and less than half of it.
TEST_F(DebugFlagsTest, SpikeRuleBounds) {
    // Half of 60 is 30, so 29 is a spike while 30.5 and 31 are not. 199 to 90 is one because 90 is
    // below 99.5; 200 to 90 is not, because the last rate must be strictly below 200. In 150 to
    // 210 the rate rises, so there is no drop to report.
    const struct {
        float last;
        float now;
        bool spike;
    } cases[] = {
        {60, 29, true},  {60, 31, false},  {60, 30.5f, false}, {250, 20, false},
        {199, 90, true}, {200, 90, false}, {150, 210, false},  {60, 60, false},
    };
    for (const auto& c : cases) {
        // Needed for each case, because a spike leaves the settle counter at 5 and the old rate in
        // place, which would carry over into the next one.
        mGame.settle();
        CReportCapture report;
        mGame.frame(c.last);
        mGame.frame(c.now);
        bool reported = report.text().find("** FRAME RATE SPIKE **") != std::string::npos;
        EXPECT_EQ(reported, c.spike) << c.last << " -> " << c.now;
        // A spike starts a count of five and leaves the last rate alone, so the slow frame does
        // not become the new measure: 60 to 29 keeps 60, while 60 to 31 moves on to 31.
        EXPECT_EQ(mGame.mSpikeSettleCounter, c.spike ? 5 : 0);
        EXPECT_FLOAT_EQ(mGame.mLastFrameRate, c.spike ? c.last : c.now);
    }
}

TEST_F(DebugFlagsTest, SpikeLineKeepsItsFormat) {
    CReportCapture report;
    mGame.frame(50.0f);
    mGame.frame(20.0f);
    // The two times print differently: 1000 / 50 gives 20.0 with one decimal, 1000 / 20 gives 50
    // with none. Comparing the whole text also shows that the two frames print nothing else.
    EXPECT_EQ(report.text(), "** FRAME RATE SPIKE ** 20.0ms to 50ms (50.0 fps to 20.0 fps).\n");
}

TEST_F(DebugFlagsTest, FiveFramesAfterALevelStartsNeverReportASpike) {
    CReportCapture report;
    mGame.mBlankFrameCounter = 5; // the level's start
    mGame.frame(60.0f);
    // The counter is cleared after a single frame, yet the four frames that follow must stay quiet
    // as well. The quiet time therefore has to outlast the counter that began it.
    mGame.mBlankFrameCounter = 0;
    for (int i = 1; i < 5; ++i) {
        // Odd passes run at 10 fps and even ones at 60, so the rate keeps falling below half of
        // the one before, which would be reported outside the quiet time.
        mGame.frame(i % 2 ? 10.0f : 60.0f);
    }
    EXPECT_EQ(report.text(), "");
    // Gives the detector a fresh 60 fps to compare with. The drop to 10 that follows must be
    // reported, which shows that the quiet time ends.
    mGame.frame(60.0f);
    mGame.frame(10.0f);
    EXPECT_NE(report.text().find("** FRAME RATE SPIKE **"), std::string::npos);
}

TEST_F(DebugFlagsTest, SpikeCaptureKeepsTheLastFrameAndWarnsWhenEmpty) {
    // Not recording: the warning, and the capture stays asked for.
    mGame.mCaptureNextSpike = true;
    // The last rate is written directly instead of running a frame at 60. A quiet frame with a
    // capture asked for would start the profiler, as the second half of this test shows, and its
    // buffer would no longer count as empty.
    mGame.mLastFrameRate = 60.0f;
    {
        CReportCapture report;
        mGame.frame(20.0f);
        EXPECT_NE(report.text().find("**WANRING** Profile buffer empty, can't save profile of spike.\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(mGame.mCaptureNextSpike);
    // Quiet frames restart the profiler each time; the next spike takes the capture.
    mGame.settle();
    // Must come after settle(), which clears the request. settle() itself is needed because the
    // spike above left its count of five frames behind.
    mGame.mCaptureNextSpike = true;
    mGame.frame(60.0f);
    EXPECT_EQ(gProfileStatus, 1);
    EXPECT_EQ(bufferInfo, 2);
    mGame.frame(20.0f);
    // Taking the capture uses up the request and stops the recording, so the recorded frame is not
    // overwritten by the ones that follow.
    EXPECT_FALSE(mGame.mCaptureNextSpike);
    EXPECT_EQ(gProfileStatus, 0);
}

TEST_F(DebugFlagsTest, ProfileRequestRecordsTheNextFrame) {
    // The request is used up by the first frame, which starts the recording; the second frame ends
    // it. Both run at 60 fps, so no spike gets mixed in.
    gController[0].mProfileRequest = true;
    mGame.frame(60.0f);
    EXPECT_FALSE(gController[0].mProfileRequest);
    EXPECT_EQ(gProfileStatus, 1);
    EXPECT_TRUE(mGame.mProfileRunning);
    mGame.frame(60.0f);
    EXPECT_EQ(gProfileStatus, 0);
    EXPECT_FALSE(mGame.mProfileRunning);
    EXPECT_FLOAT_EQ(mGame.mLastFrameRate, 60.0f);
}

TEST_F(DebugFlagsTest, ResetCheatsPutsTheCheatTimeFactorBack) {
    const float normal = gTimeFactor->getRealTimeFactor(ETimeFactorObjectType(5));
    gTimeFactor->setCheatTimeFactor(3.0f);
    // Without this check the test could pass with a reset that does nothing: it proves that the
    // cheat factor reaches object type 5 at all.
    ASSERT_NE(gTimeFactor->getRealTimeFactor(ETimeFactorObjectType(5)), normal);
    mGame.resetCheats();
    EXPECT_FLOAT_EQ(gTimeFactor->getRealTimeFactor(ETimeFactorObjectType(5)), normal);
}

// Every switch is registered, in order, under its group and name, pointing at its variable.
TEST_F(DebugFlagsTest, InitDebugInfoRegistersTheTweaksInOrder) {
    const struct {
        const char* group;
        const char* name;
        void* value;
        int type;
    } expected[] = {
        {"Rendering", "Limit FPS", nullptr, eGlobalVarBool},
        {"Rendering", "Render diffuse maps", &gDiffuseMapFlag, eGlobalVarInt},
        {"Rendering", "Render specular maps", &gSpecMapFlag, eGlobalVarInt},
        {"Rendering", "Render bump maps", &gBumpMapFlag, eGlobalVarInt},
        {"Rendering", "Render set", &gRenderSet, eGlobalVarBool},
        {"Rendering", "Render actors", &gRenderActors, eGlobalVarBool},
        {"Rendering", "Render opaque set", &gRenderOpaqueSet, eGlobalVarBool},
        {"Rendering", "Render transparent set", &gRenderTransparentSet, eGlobalVarBool},
        {"Rendering", "Render light mapped set", &gRenderLightMappedSetGeometry, eGlobalVarBool},
        {"Rendering", "Render vertex lit set", &gRenderVertexLitSetGeometry, eGlobalVarBool},
        {"Rendering", "Render dynamic lights on set", &gRenderDynamicLightsOnSetGeometry, eGlobalVarBool},
        {"Rendering", "Render set shadows", &gRenderSetShadows, eGlobalVarBool},
        {"Rendering", "Render actor shadows", &gRenderActorShadows, eGlobalVarBool},
        {"Rendering", "Render global water", &gRenderGlobalWater, eGlobalVarBool},
        {"Rendering", "Render post process fx", &gRenderPostProcessFX, eGlobalVarBool},
        {"Profile", "Frame rate spike mode", &mGame.mCaptureNextSpike, eGlobalVarBool},
    };
    // Takes away entries that an earlier registration may have left under these names, so that the
    // lookups below find the ones this game object makes.
    for (const auto& e : expected) {
        gGVars->remove(e.group, e.name);
    }
    mGame.initDebugInfo();
    CGlobalVariable* previous = nullptr;
    for (const auto& e : expected) {
        CGlobalVariable* v = gGVars->findMember(e.group, e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->mType, e.type) << e.name;
        // A null value in the table, as for the frame limit, leaves the variable's address
        // unchecked; type, group and order are still compared.
        if (e.value) {
            EXPECT_EQ(v->mValue, e.value) << e.name;
        }
        EXPECT_STREQ(v->mGroup, e.group);
        // The integer tweaks are limited to 0 and 1 in steps of 1, so in use they behave like
        // switches.
        if (e.type == eGlobalVarInt) {
            EXPECT_EQ(v->mMin, 0.0f);
            EXPECT_EQ(v->mMax, 1.0f);
            EXPECT_EQ(v->mStep, 1.0f);
        }
        if (previous) {
            // The order is read from the entries' addresses. This holds only as long as a later
            // registration gets a higher address than the one before it.
            EXPECT_GT(v, previous) << e.name << " registered out of order";
        }
        previous = v;
    }
    // The spike tweak points into mGame, which ends with the test, so a leftover entry would hold
    // a dangling pointer.
    for (const auto& e : expected) {
        gGVars->remove(e.group, e.name);
    }
}

} // namespace

// Story progress goes to every active player's profile; a slot naming no profile (outside 0..7)
// is skipped instead of being written outside the profiles, and inactive slots are left alone.
TEST_F(DebugFlagsTest, StoryProgressMarksTheLevelsBeforeTheCurrentOneInActiveProfiles) {
    // The count is the level index, but never less than 1: levels -1, 0 and 1 each mark level 0
    // alone, level 7 marks 0 to 6, and 90 marks 0 to 89.
    const struct {
        int level;
        int doneCount; // levels 0 .. doneCount - 1 marked done
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {7, 7}, {90, 90}};
    for (const auto& c : cases) {
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            CGame::PlayerProfile& p = mGame.getProfile(i);
            // The profiles start out blank except for two seeded values. The done mark on level 89
            // has to disappear when the current level is lower, and the 77 has to be overwritten,
            // so the flag must write the levels it does not mark as well.
            std::memset(&p, 0, sizeof(p));
            p.mLevelDone[89] = 1;
            p.mLevelHigh[3] = 77;
        }
        // Taken after the seeding, when the profiles are alike, so this one copy serves to check
        // each profile that must not change.
        const CGame::PlayerProfile untouched = mGame.getProfile(0);
        // Slot 0 is active with profile 2 and is the one that counts. Slots 1 and 3 are active but
        // name profiles 9 and -1, outside the range; slot 2 names a valid profile 3 but has icon
        // 0, which makes it inactive.
        const int slotProfiles[4][2] = {{1, 2}, {1, 9}, {0, 3}, {1, -1}}; // icon, profile
        for (int s = 0; s < 4; ++s) {
            CGame::CurrentPlayerInfo& info = mGame.getCurrentPlayerInfo(s);
            info.mIcon = slotProfiles[s][0];
            info.mProfile = slotProfiles[s][1];
        }
        mGame.setCurrentLevelIndex(c.level);
        mGame.toggleDebugFlag(eDebugFlagSetStoryProgressToCurrentLevel);
        mGame.toggleDebugFlag(eDebugFlagSetStoryProgressToCurrentLevel); // a toggle flag: acts again

        const CGame::PlayerProfile& p = mGame.getProfile(2);
        // The last level is the highest one marked done: 6 for level 7, and 0 for level -1.
        EXPECT_EQ(p.mLastLevel, c.doneCount - 1) << c.level;
        for (int l = 0; l < CGame::kProfileLevels; ++l) {
            ASSERT_EQ(p.mLevelDone[l], l < c.doneCount ? 1 : 0) << c.level << " " << l;
            ASSERT_EQ(p.mLevelFlagA[l] | p.mLevelFlagB[l], 0);
            // The same two numbers go to each level, done or not, so the check does not depend on
            // doneCount.
            ASSERT_EQ(p.mLevelHigh[l], 2345u);
            ASSERT_EQ(p.mLevelLow[l], 371);
        }
        // Leaves out 2, the profile that was written. Profile 3 is the telling one: it is valid,
        // but its slot is inactive.
        for (int i : {0, 1, 3, 4, 5, 6, 7}) {
            EXPECT_EQ(std::memcmp(&mGame.getProfile(i), &untouched, sizeof(untouched)), 0) << c.level << " " << i;
        }
    }
    mGame.clearCurrentPlayerInfo();
}

TEST_F(DebugFlagsTest, TheHandheldFlagInvertsTheSavedUnlock) {
    mGame.getSaveSettings().mHandheldUnlocked = 0;
    mGame.toggleDebugFlag(eDebugFlagUnlockWIIDSLevels);
    EXPECT_EQ(mGame.getSaveSettings().mHandheldUnlocked, 1);
    EXPECT_TRUE(mGame.isDebugFlagSet(eDebugFlagUnlockWIIDSLevels));
    mGame.toggleDebugFlag(eDebugFlagUnlockWIIDSLevels);
    EXPECT_EQ(mGame.getSaveSettings().mHandheldUnlocked, 0);
    EXPECT_FALSE(mGame.isDebugFlagSet(eDebugFlagUnlockWIIDSLevels));
}

// The test save data is written into profile 0 and saved at once; deleting clears and saves.
// A game that has read no save yet saves the volumes the player hears, full: not a silence.
TEST_F(DebugFlagsTest, TestSaveDataIsSavedAndDeleteSaveDataClearsTheSave) {
    // Has to exist before the first switch below, since switching the flag saves at once.
    CScratchSaveMemory memory;
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        std::memset(&mGame.getProfile(i), 0, sizeof(CGame::PlayerProfile));
    }
    mGame.toggleDebugFlag(eDebugFlagLoadTestSaveData);
    // Blanks the profile in memory and sets both volumes to 3, so the values checked after loading
    // can only have come from the save.
    std::memset(&mGame.getProfile(0), 0, sizeof(CGame::PlayerProfile));
    mGame.getSaveSettings().mSettingA = mGame.getSaveSettings().mSettingB = 3;
    ASSERT_EQ(mGame.loadProfiles(), 0);
    EXPECT_EQ(mGame.getSaveSettings().mSettingA, 10);
    EXPECT_EQ(mGame.getSaveSettings().mSettingB, 10);
    const CGame::PlayerProfile& p = mGame.getProfile(0);
    EXPECT_EQ(p.mIcon, 2);
    EXPECT_EQ(p.mLastLevel, 15);
    for (int l = 0; l < CGame::kProfileLevels; ++l) {
        // Levels 0 to 81 are filled and the rest stay 0. The values grow with the index, level 2
        // holding 2 and 126624, so a level stored in the wrong place would show up.
        const int expected = l < 82 ? 1 : 0;
        ASSERT_EQ(p.mLevelDone[l], expected) << l;
        ASSERT_EQ(p.mLevelFlagA[l], expected) << l;
        ASSERT_EQ(p.mLevelFlagB[l], expected) << l;
        ASSERT_EQ(p.mLevelLow[l], l < 82 ? l : 0) << l;
        ASSERT_EQ(p.mLevelHigh[l], l < 82 ? unsigned(l) * 63312u : 0u) << l;
    }
    EXPECT_EQ(mGame.getProfile(1).mIcon, 0);

    mGame.toggleDebugFlag(eDebugFlagDeleteSaveData);
    // Puts a value in memory that the save does not hold. Reading 0 after the load shows that the
    // save itself was cleared, not just the profile in memory.
    mGame.getProfile(0).mIcon = 9;
    ASSERT_EQ(mGame.loadProfiles(), 0);
    EXPECT_EQ(mGame.getProfile(0).mIcon, 0);
    EXPECT_EQ(mGame.getProfile(0).mLevelDone[5], 0);
    mGame.clearAllDebugFlags();
}

// The menu scrolls only as far as needed to keep the selection on screen.
TEST_F(DebugFlagsTest, DebugMenuFirstRowKeepsTheSelectionShown) {
    // The first row is the selection minus the rows that fit, plus 1, and not below 0. At height
    // 40 nine rows fit: selection 8 still starts at 0, 9 starts at 1 and 18 at 10. At 100 three
    // rows fit, giving 16; at 388 just one, so the selection is the first row itself.
    const struct {
        int lineHeight;
        int selection;
        int first;
    } cases[] = {{20, 18, 0}, {40, 5, 0}, {40, 8, 0}, {40, 9, 1}, {40, 18, 10}, {100, 18, 16}, {388, 18, 18}};
    for (const auto& c : cases) {
        mGame.mDebugMenuSelection = c.selection;
        EXPECT_EQ(mGame.getDebugMenuFirstRow(c.lineHeight), c.first) << c.lineHeight << " " << c.selection;
    }
    mGame.mDebugMenuSelection = 0;
}

// The meters stack down from the safe area's corner; each bar is the meter's width times value
// over limit, green below the limit and red at or above it.
TEST_F(DebugFlagsTest, PerformanceMetersMeasureAgainstTheirLimits) {
    CMini3D::setWindow(10.0f, 20.0f, 640.0f, 480.0f);
    mGame.mUnscaledFrameTime = 1.0f / 60.0f;
    CMini3D::stats.reset();
    CMini3D::stats.vertexCount = 125000;
    CMini3D::stats.polyCount = 130000;
    CGame::SPerfMeter meters[CGame::kPerfMeterCount];
    ASSERT_EQ(mGame.getPerformanceMeters(meters, 10), 5);
    // A bar is 180 wide at its limit. At 60 fps the time fills 1/60 * 29.6, about 0.49 of it, or
    // 88. 125000 vertices fill half, 90. 130000 polygons are over their limit, so that bar stops
    // at the full 180 and turns red.
    const struct {
        const char* label;
        int barWidth;
        unsigned colour;
    } expected[3] = {{"Time: 16.7ms (60.00 FPS)", int(180.0f * (1.0f / 60.0f) * 29.6f), 0xFF00B000u},
                     {"Vert: 125000", 90, 0xFF00B000u},
                     {"Poly: 130000", 180, 0xFFB00000u}};
    for (int i = 0; i < CGame::kPerfMeterCount; ++i) {
        const CGame::SPerfMeter& m = meters[i];
        EXPECT_EQ(m.x1, 60) << i;
        EXPECT_EQ(m.x2, 240) << i;
        // Each meter is 14 high and starts 17 below the one before, which leaves a gap of 3.
        EXPECT_EQ(m.y1, 66 + 17 * i) << i;
        EXPECT_EQ(m.y2 - m.y1, 14) << i;
        if (i < 3) {
            EXPECT_STREQ(m.label, expected[i].label);
            EXPECT_NEAR(m.barX2 - m.x1, expected[i].barWidth, 1) << i;
            EXPECT_EQ(m.barColour, expected[i].colour) << i;
        }
    }
    const double used = double(gOurHeap.usedBytes) / 1048576.0;
    char mem1[64];
    // Whole megabytes first, then the remainder in kilobytes: 1.5 megabytes in use reads "1M
    // 512K". The amount comes from the live heap, so the text is built here instead of being fixed
    // in the table.
    std::snprintf(mem1, sizeof(mem1), "MEM1: %dM %dK ", int(used), int((used - int(used)) * 1024.0));
    EXPECT_STREQ(meters[3].label, mem1);
    // Looking for the prefix at position 0 alone checks how the label starts and leaves the amount
    // open.
    EXPECT_EQ(std::string(meters[4].label).rfind("MEM2: ", 0), 0u);

    // 0.05 s times 29.6 is 1.48, above the limit, so the time bar turns red.
    mGame.mUnscaledFrameTime = 0.05f;
    mGame.getPerformanceMeters(meters, 10);
    EXPECT_EQ(meters[0].barColour, 0xFFB00000u);
    EXPECT_STREQ(meters[0].label, "Time: 50.0ms (20.00 FPS)");
    // Window and statistics are static, so they are put back for the tests that follow.
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::stats.reset();
}

// A closed menu draws nothing; an open one clears the frame first.
TEST_F(DebugFlagsTest, OnlyAnOpenMenuClearsTheFrame) {
    // Static because the hook is a plain function pointer and its lambda can't capture a local. A
    // static is initialised just once, hence the separate reset to 0 for repeated runs.
    static int clears = 0;
    clears = 0;
    unloadDLL();
    pAPIDLLclear = [](int flags, unsigned) {
        // Adds up the flags rather than the calls, so the expected 1 also checks the flag value
        // that the menu passes.
        clears += flags;
        return 1;
    };
    APImode = 1;
    mGame.mDebugMenuOpen = false;
    mGame.renderDebugMenu();
    EXPECT_EQ(clears, 0);
    mGame.mDebugMenuOpen = true;
    mGame.renderDebugMenu();
    EXPECT_EQ(clears, 1);
    mGame.mDebugMenuOpen = false;
    unloadDLL();
}
