// Controller reading from written input files on the virtual clock: connecting, extensions and
// holding styles, the reset combination, folded Home presses, disconnects, pads, the
// pointer, shakes, and rumble with its countdown.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/vi/vi.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/report_capture.h"
#include "tools/content/input_script_writer.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <string>

namespace {

// Plays scripted input through the controller reading and checks what lands in the gController
// records. A script places events at frame numbers; start() already reads those of frame 0, and
// each frame() call reads the next, so a test's first frame() sees the events at 1. Ports 0 to 3
// are remotes and 4 to 7 are pads, whose own channel is the port less 4. Rumble runs beside this
// through the force feedback manager, which is indexed by the same ports. Some tests skip the
// script and hand readController a status they built themselves.
class ControllerReadingTest : public CControlsTest {};

TEST_F(ControllerReadingTest, InitPrintsTheRingSizeAndSetsUpTheRecordsAndTheLibrary) {
    CReportCapture capture;
    start(CInputScriptWriter());
    EXPECT_NE(capture.text().find("sizeof(uniRingBufs) = 14336\n"), std::string::npos) << capture.text();
    // With an empty script nothing is connected, so these are the values a record has before its
    // first controller: type 0, but already holding style 1 and mode 8. The idle time starts at
    // the largest float, so an unused port does not look recently used.
    for (const SController& c : gController) {
        EXPECT_EQ(c.mType, 0);
        EXPECT_EQ(c.mOrientation, 1);
        EXPECT_EQ(c.mMode, 8);
        EXPECT_EQ(c.mIdleTime, FLT_MAX);
    }
    ASSERT_NE(wpadHeapPtr, nullptr);
    EXPECT_EQ(uintptr_t(wpadHeapPtr) % 64, 0u);
    EXPECT_EQ(wpadHeap.mSize, kWpadHeapSize);
    // The remote library took its block from our heap.
    void* work = PlatformWPADWorkMemory();
    EXPECT_GE(uintptr_t(work), uintptr_t(wpadHeapPtr));
    EXPECT_LT(uintptr_t(work), uintptr_t(wpadHeapPtr) + kWpadHeapSize);
    EXPECT_EQ(wpadHeap.mUsedBlocks, 1);
    float play = 0.0f, sensitivity = 0.0f;
    // Channel 3 is the last remote, so the settings must have reached beyond the first channel.
    KPADGetAccParam(3, &play, &sensitivity);
    EXPECT_FLOAT_EQ(play, 0.3f);
    EXPECT_FLOAT_EQ(sensitivity, 0.85f);
    KPADGetPosParam(3, &play, &sensitivity);
    EXPECT_FLOAT_EQ(play, 0.05f);
    EXPECT_FLOAT_EQ(sensitivity, 1.0f);
}

TEST_F(ControllerReadingTest, NoPadInTheInputMeansNoPadPortConnected) {
    start(CInputScriptWriter().at(0).remote(0, "connect"));
    frames(2);
    EXPECT_EQ(getControllersPluggedInCount(), 1);
    for (int port = 4; port < 8; ++port) {
        EXPECT_EQ(gController[port].mType, 0) << port;
    }
}

TEST_F(ControllerReadingTest, APadIsReadWithClampedSticksAndItsButtons) {
    CInputScriptWriter script;
    script.at(0).pad(6, "connect");
    script.at(1).pad(6, "press a start left").pad(6, "stick 80 -11").pad(6, "cstick -23 46");
    script.at(2).pad(6, "disconnect");
    start(script);
    SController& c = gController[6];
    EXPECT_EQ(c.mType, 1);
    EXPECT_EQ(getControllersPluggedInCount(), 1);
    frame();
    // The expected values fit a full deflection of 55 for the main stick and 46 for the other: -11
    // / 55 = -0.2, -23 / 46 = -0.5, and 80 is held at 1.0.
    EXPECT_FLOAT_EQ(c.mAxis[11], 1.0f);
    EXPECT_FLOAT_EQ(c.mAxis[12], -0.2f);
    EXPECT_FLOAT_EQ(c.mAxis[8], -0.5f);
    EXPECT_FLOAT_EQ(c.mAxis[9], 1.0f);
    for (int b : {0, 28, 4, 9}) {
        EXPECT_EQ(c.mButton[b], 1) << b;
        EXPECT_EQ(c.mLatched[b], 1) << b;
    }
    EXPECT_EQ(c.mButton[1], 0);
    // The main stick is fully to the right here, so -1 cannot come from it: the direction follows
    // the pressed left button.
    EXPECT_EQ(c.mDigitalX, -1);
    EXPECT_EQ(c.mMenuDirX, -1);
    // Taken before the frame that reads the disconnect, since only the difference counts. Port 6
    // is pad channel 6 - 4 = 2.
    int resets = PlatformPADResetCount(2);
    frame();
    EXPECT_EQ(c.mType, 0);
    EXPECT_EQ(PlatformPADResetCount(2), resets + 1) << "the pad channel of port 6";
}

TEST_F(ControllerReadingTest, PlusMinusAAndBTogetherReleaseAllButHome) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(1).remote(0, "press 1 2 down").remote(0, "acc 0.5 0 0");
    script.at(2).remote(0, "press plus minus a b home");
    start(script);
    frame();
    SController& c = gController[0];
    ASSERT_EQ(c.mButton[2], 1);
    frame();
    // Button 6 is Home, the one control that survives. The combination's own four buttons are
    // cleared as well as 1, 2 and down, which are still held from the frame before.
    for (int b = 0; b < kControllerButtons; ++b) {
        EXPECT_EQ(c.mButton[b], b == 6 ? 1 : 0) << b;
        EXPECT_EQ(c.mLatched[b], b == 6 ? 1 : 0) << b;
    }
    // The script still holds the acceleration at 0.5, so 0 shows that the combination clears axes
    // too.
    EXPECT_EQ(c.mAxis[2], 0.0f);
}

TEST_F(ControllerReadingTest, AClassicControllerTurnsHoldingStyleOneIntoFiveAndBack) {
    CInputScriptWriter script;
    script.at(0).remote(1, "connect");
    script.at(1).remote(1, "extension classic");
    script.at(2).remote(1, "extension none");
    start(script);
    SController& c = gController[1];
    EXPECT_EQ(c.mType, 5);
    EXPECT_EQ(c.mOrientation, 1);
    frame();
    // A bare remote is type 5 and one with a classic controller is type 7. The holding style must
    // follow in both directions, or style 5 would stay behind on a bare remote.
    EXPECT_EQ(c.mType, 7);
    EXPECT_EQ(c.mOrientation, 5);
    frame();
    EXPECT_EQ(c.mType, 5);
    EXPECT_EQ(c.mOrientation, 1);
}

TEST_F(ControllerReadingTest, RemovingTheNunchukStopsItsStickFeedingTheMainStick) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "extension stick").remote(0, "stick 0.5 0.25");
    script.remote(0, "nunchuk-acc 0.1 0.2 0.3");
    script.at(2).remote(0, "extension none");
    start(script);
    SController& c = gController[0];
    EXPECT_EQ(c.mType, 6);
    EXPECT_FLOAT_EQ(c.mAxis[0], 0.5f);
    // The stick's y changes sign on the way in: 0.25 in the script is read as -0.25. Axes 0 and 1
    // hold the Nunchuk's stick, and 11 and 12 the main stick it feeds.
    EXPECT_FLOAT_EQ(c.mAxis[1], -0.25f);
    EXPECT_FLOAT_EQ(c.mAxis[11], 0.5f);
    EXPECT_FLOAT_EQ(c.mAxis[12], -0.25f);
    EXPECT_FLOAT_EQ(c.mAxis[7], 0.3f);
    frame();
    EXPECT_FLOAT_EQ(c.mAxis[18], 0.0f) << "no change of the Nunchuk's acceleration";
    frame();
    EXPECT_EQ(c.mType, 5);
    // Removal has to zero the axes and not merely stop updating them, or the last deflection of
    // 0.5 would go on acting as input.
    EXPECT_EQ(c.mAxis[0], 0.0f);
    EXPECT_EQ(c.mAxis[1], 0.0f);
    EXPECT_EQ(c.mAxis[11], 0.0f);
    EXPECT_EQ(c.mAxis[7], 0.0f);
}

TEST_F(ControllerReadingTest, AModeWithoutTheNunchukIgnoresItsStick) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "extension stick").remote(0, "stick 0.5 0.25");
    start(script);
    // start() has already read the stick under the initial mode, so the next frame must clear axis
    // 0 and not just leave it alone.
    gController[0].mMode = 3;
    frame();
    EXPECT_EQ(gController[0].mType, 6);
    EXPECT_EQ(gController[0].mAxis[0], 0.0f);
}

TEST_F(ControllerReadingTest, AHomePressOnlyInAnOlderSampleIsNotLost) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    // Both samples fall into one frame: Home is down in the older and up in the newer. Looking at
    // the newest sample alone would miss the press.
    script.at(1).remote(0, "press home").sample().remote(0, "release home").sample();
    start(script);
    frame();
    EXPECT_EQ(gController[0].mButton[6], 1);
    EXPECT_EQ(gController[0].mLatched[6], 1);
    frame();
    EXPECT_EQ(gController[0].mButton[6], 0);
}

TEST_F(ControllerReadingTest, ADisconnectStopsRumbleAndKeepsOrientationModeAndIdleTime) {
    CInputScriptWriter script;
    script.at(0).remote(2, "connect");
    script.at(2).remote(2, "disconnect");
    start(script);
    SController& c = gController[2];
    ASSERT_EQ(c.mType, 5);
    // Five seconds is far longer than the frames that follow, so the motor can stop only because
    // of the disconnect.
    gForceFeedback->toggle(2, 1.0f, 0.0f, 5.0f);
    EXPECT_TRUE(gForceFeedback->isActive(2));
    EXPECT_EQ(PlatformWPADMotor(2), uint32_t(WPAD_MOTOR_RUMBLE));
    // Both values differ from the initial 1 and 8, so a record reset to its defaults would show.
    c.mOrientation = 3;
    c.mMode = 6;
    frame();
    float idle = c.mIdleTime;
    int state = gControllerListState;
    int resets = PlatformKPADResetCount();
    frame();
    EXPECT_EQ(c.mType, 0);
    EXPECT_FALSE(gForceFeedback->isActive(2));
    EXPECT_EQ(PlatformWPADMotor(2), uint32_t(WPAD_MOTOR_STOP));
    EXPECT_EQ(gControllerListState, state + 1);
    EXPECT_EQ(c.mOrientation, 3);
    EXPECT_EQ(c.mMode, 6);
    EXPECT_FLOAT_EQ(c.mIdleTime, idle + videoDeltaT) << "the timer counts on through the disconnect";
    EXPECT_EQ(PlatformKPADResetCount(), resets + 1);
}

TEST_F(ControllerReadingTest, AddingSwitchesThePointerAsWiiUsePointerSays) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(1).remote(3, "connect");
    start(script);
    int before = gControllerListState;
    EXPECT_TRUE(PlatformKPADIsDPDEnabled(0));
    EXPECT_TRUE(PlatformKPADIsAimingMode(0));
    EXPECT_TRUE(gController[0].isPointerOn());
    // The setting is consulted when a remote is added: remote 0 came in with it on and has its
    // pointer, while remote 3 connects after this line and must not get one.
    wiiUsePointer = false;
    frame();
    EXPECT_FALSE(PlatformKPADIsDPDEnabled(3));
    EXPECT_EQ(gControllerListState, before + 1);
    // addController returns the list state from before the call, so the count just checked comes
    // back unchanged.
    EXPECT_EQ(addController(3), before + 1) << "the previous state";
    // The call puts type 1 even on a remote's port. The 5 of a bare remote comes from the reading,
    // which has not run since.
    EXPECT_EQ(gController[3].mType, 1);
    // Acceleration, from axis 2, is valid without the pointer; axis 8 belongs to the pointer and
    // is not.
    EXPECT_EQ(gController[3].mAxisValid[2], 1);
    EXPECT_EQ(gController[3].mAxisValid[8], 0);
}

TEST_F(ControllerReadingTest, PointerShakesAndHoldingStylesFillAxesAndButtons) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "pointer 0.5 -0.25").remote(0, "distance 1.5");
    script.remote(0, "validity 2").remote(0, "acc 0.2 -1 0");
    script.at(2).remote(0, "shake y 3").remote(0, "shake x 0.01").remote(0, "press up");
    script.at(3).remote(0, "pointer off").remote(0, "release up");
    start(script);
    SController& c = gController[0];
    EXPECT_EQ(c.mAxisValid[8], 0) << "the first sample came before the pointer was switched on";
    frame();
    EXPECT_EQ(c.mPointerValidity, 2);
    EXPECT_EQ(c.mAxisValid[8], 1);
    EXPECT_FLOAT_EQ(c.mAxis[8], 0.5f);
    EXPECT_FLOAT_EQ(c.mAxis[9], -0.25f);
    EXPECT_FLOAT_EQ(c.mAxis[10], 1.5f);
    EXPECT_FLOAT_EQ(c.mAxis[3], -1.0f);
    EXPECT_EQ(c.mButton[14], 0) << "no change value at rest";
    frame();
    EXPECT_EQ(c.mButton[13], 0) << "0.01 x 1 is below 0.05";
    EXPECT_EQ(c.mButton[14], 1);
    // The y acceleration was -1 at rest and is 3 in the shake: -1 - 3 = -4. Its size sets the
    // shake button, whichever way the remote moved.
    EXPECT_FLOAT_EQ(c.mAxis[16], -4.0f) << "previous - current";
    EXPECT_EQ(c.mButton[11], 1) << "up in holding style 1";
    EXPECT_EQ(c.mMenuDirY, -1);
    EXPECT_EQ(c.mIdleTime, 0.0f);
    frame();
    // With the pointer off the axis is both marked invalid and set to 0, so a reader that skips
    // the valid mark does not get the old 0.5.
    EXPECT_EQ(c.mAxisValid[8], 0);
    EXPECT_EQ(c.mAxis[8], 0.0f);
    EXPECT_EQ(c.mMenuDirY, 0);

    // Which control the pad's up button feeds in each holding style.
    const int upControl[6] = {0, 11, 9, 12, 10, 11};
    // Entry 0 of the table is a filler, as styles start at 1. Exactly one of the controls 9 to 12
    // may be set: going from style 1 to 2 must set 9 and also clear 11.
    for (int orientation = 1; orientation <= 5; ++orientation) {
        c.mOrientation = orientation;
        // Zeroed, so the error field reports no error and up is the only button held.
        KPADStatus s{};
        s.hold = KPAD_BUTTON_UP;
        s.acc_value = 0.0f;
        readController(0, &s);
        for (int b = 9; b <= 12; ++b) {
            EXPECT_EQ(c.mButton[b], b == upControl[orientation] ? 1 : 0) << "orientation " << orientation;
        }
    }
}

TEST_F(ControllerReadingTest, AFailedReadKeepsLastFramesValues) {
    start(CInputScriptWriter().at(0).remote(0, "connect").remote(0, "press a"));
    KPADStatus s{};
    s.wpad_err = WPAD_ERR_TRANSFER;
    // Cleared by hand, so that finding 0 afterwards shows the failed read did not mark the record
    // as updated. The status holds no buttons, so a read that went through would have released A.
    gController[0].mUpdated = 0;
    readController(0, &s);
    EXPECT_EQ(gController[0].mButton[0], 1);
    EXPECT_EQ(gController[0].mUpdated, 0);
}

TEST_F(ControllerReadingTest, AWeakRequestKeepsARunningMotorAndSetsItsTime) {
    start(CInputScriptWriter().at(0).remote(0, "connect"));
    CForceFeedback& ff = ourForceFeedbackManager.mForceFeedback[0];
    ff.toggle(1.0f, 0.0f, 3.0f);
    ASSERT_TRUE(ff.mMotorOn);
    // 0.2 is too weak to start the motor, but it still replaces the time: 3.0 becomes 1.0,
    // although that is shorter.
    ff.toggle(0.2f, 0.0f, 1.0f);
    EXPECT_TRUE(ff.mMotorOn);
    EXPECT_EQ(PlatformWPADMotor(0), uint32_t(WPAD_MOTOR_RUMBLE));
    EXPECT_FLOAT_EQ(ff.mTimeLeft, 1.0f);
    // A request of all zeros is a stop, unlike a weak one, and ends the rumble at once.
    ff.toggle(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(ff.mMotorOn);
    ff.toggle(0.2f, 0.1f, 1.0f);
    EXPECT_FALSE(ff.mMotorOn) << "a weak request leaves a stopped motor stopped";
    // Ports run from 0 to 7, so 8 and -1 lie just outside and count as inactive.
    EXPECT_FALSE(gForceFeedback->isActive(8));
    EXPECT_FALSE(gForceFeedback->isActive(-1));
    gForceFeedback->toggle(9, 1.0f, 1.0f, 1.0f); // ignored
}

TEST_F(ControllerReadingTest, RumbleCountsDownSixteenSixteenSecondsAndRepeatsTheStop) {
    start(CInputScriptWriter().at(0).remote(1, "connect").pad(4, "connect"));
    CForceFeedback& ff = ourForceFeedbackManager.mForceFeedback[1];
    ff.toggle(1.0f, 0.0f, 1.0f);
    deltaT = 65536; // one second
    frame();
    EXPECT_EQ(ff.mTimeLeft, 0.0f) << "one second of 16.16 time is exactly 1.0";
    // Exactly 0 is not yet over: 1.0 - 1.0 leaves the motor running, and the next frame takes the
    // time below zero and stops it.
    EXPECT_TRUE(ff.mMotorOn);
    frame();
    EXPECT_FALSE(ff.mMotorOn);
    // The stop sets the timer to 0.5 again, the wait before the stop command is repeated.
    EXPECT_FLOAT_EQ(ff.mTimeLeft, 0.5f);

    CForceFeedback& pad = ourForceFeedbackManager.mForceFeedback[4];
    // 0.25 less one second is already below zero, so a single frame stops this motor. Port 4 is
    // pad channel 0.
    pad.toggle(1.0f, 0.0f, 0.25f);
    EXPECT_EQ(PlatformPADMotor(0), uint32_t(PAD_MOTOR_RUMBLE));
    frame();
    EXPECT_EQ(PlatformPADMotor(0), uint32_t(PAD_MOTOR_STOP_HARD));
}

TEST_F(ControllerReadingTest, PollingIsOffWhileDisabled) {
    start(CInputScriptWriter().at(1).remote(0, "connect"));
    disableControlPolling = true;
    frame();
    EXPECT_EQ(gController[0].mType, 0);
    // The remote connected during the frame that was not polled. The connection is not lost: the
    // next polled frame finds it.
    disableControlPolling = false;
    frame();
    EXPECT_EQ(gController[0].mType, 5);
}

TEST_F(ControllerReadingTest, KillStopsRumbleAndGivesTheHeapBack) {
    start(CInputScriptWriter().at(0).remote(0, "connect"));
    gForceFeedback->toggle(0, 1.0f, 0.0f, 5.0f);
    killControls();
    // The controls are already shut down, so the fixture must no longer count them as started.
    mStarted = false;
    EXPECT_EQ(PlatformWPADMotor(0), uint32_t(WPAD_MOTOR_STOP));
    EXPECT_EQ(wpadHeapPtr, nullptr);
    EXPECT_EQ(gController[0].mType, 0);
}

TEST(ControllerReadingDeathTest, NoMemoryForTheRemoteLibraryIsFatal) {
    // A fresh process: a forked copy of one with a GL context can hang in the driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loops run in the child process and end when ourMalloc2 returns null: blocks of 1 MB
    // until none fits, then blocks of 16 KB to use up what lies between them. Nothing is freed, so
    // initControls finds no room for its heap.
    EXPECT_DEATH(
        {
            while (ourMalloc2(1 << 20)) {
            }
            while (ourMalloc2(16 << 10)) {
            }
            initControls();
        },
        "Can't allocate memory for the wpad, there's big trouble.");
}

} // namespace
