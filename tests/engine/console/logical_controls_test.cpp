// Logical controls: button queries and consumed presses, the pointer switch, menu control mode
// with key repeat, the scan over all ports, idle timers, keys, and the game object's control
// table and mappings.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/render/backend/wiirend.h"
#include "platform/pad/kpad.h"

#include <gtest/gtest.h>

namespace {

// Works on the global controllers directly, without scripts or remotes: a test writes button
// states, latches and axes into a port and asks the logical layer about them.
class LogicalControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (SController& c : gController) {
            c = SController();
        }
        clearInput();
        setMenuControlMode(0);
        // The timers take their step from this global, so one update adds exactly the 1/60 s that
        // the tests expect.
        videoDeltaT = 1.0f / 60.0f;
    }
    void TearDown() override {
        setMenuControlMode(0);
        // The menu mode and the hero count are globals that change how other code treats the
        // ports, so they go back to zero for the next test.
        gHeroCount = 0;
        for (SController& c : gController) {
            c = SController();
        }
        gGameBase = gGame; // a local game object took the global and cleared it when it went
    }

    // One read of a button as the controller reading does it.
    static void read(SController& c, int button, int state) {
        // The last state is copied before the new one is set. In the other order both tables would
        // hold the new state, and no press or release would ever show as a change.
        std::copy(std::begin(c.mButton), std::end(c.mButton), std::begin(c.mPrevButton));
        c.setButtonState(button, state);
    }
};

// Pressed, held twice, released, pressed again. The step from 0 to 1 gives a new press to consume,
// while holding gives none, so debounce() answers true at steps 0 and 4 alone.
TEST_F(LogicalControlsTest, AHeldButtonIsJustPressedOnceAndDebouncedOnce) {
    gController[0].mType = 5;
    SControlInstance player;
    player.mMappings.add(SControlMapping{1, eControlButton, -1}); // control 0: button 1
    struct SStep {
        int state;
        bool justPressed, isPressed, justReleased, debounce;
    };
    const SStep steps[] = {
        {1, true, true, false, true},   {1, false, true, false, false}, {1, false, true, false, false},
        {0, false, false, true, false}, {1, true, true, false, true},
    };
    int i = 0;
    for (const SStep& s : steps) {
        read(gController[0], 1, s.state);
        EXPECT_EQ(player.justPressed(0), s.justPressed) << "step " << i;
        EXPECT_EQ(player.isPressed(0), s.isPressed) << "step " << i;
        EXPECT_EQ(player.justReleased(0), s.justReleased) << "step " << i;
        // Asked last, because it consumes the press.
        EXPECT_EQ(player.debounce(0), s.debounce) << "step " << i;
        ++i;
    }
}

// An unconsumed press lasts no longer than the button is held: the second read releases it, and it
// is gone before debounce() is asked.
TEST_F(LogicalControlsTest, APressReleasedBeforeAnyoneAskedIsNotDebounced) {
    gController[0].mType = 5;
    SControlInstance player;
    player.mMappings.add(SControlMapping{1, eControlButton, -1});
    read(gController[0], 1, 1);
    read(gController[0], 1, 0);
    EXPECT_FALSE(player.debounce(0));
}

// Every query must give an answer for any index and port: false, 0 or null instead of a read
// outside the tables. Control 0 is unmapped and control 1 is button 3, so indices 2, 7 and -1 lie
// outside the list.
TEST_F(LogicalControlsTest, QueriesAreTotal) {
    SControlInstance player;
    player.mMappings.add(SControlMapping{-1, eControlUnmapped, -1});
    player.mMappings.add(SControlMapping{3, eControlButton, -1});
    // Held and latched at once, so a query that wrongly reached the button would answer true.
    gController[0].mButton[3] = 1;
    gController[0].mLatched[3] = 1;
    EXPECT_FALSE(player.isPressed(0)) << "unmapped";
    EXPECT_FALSE(player.isPressed(2)) << "index out of range";
    EXPECT_FALSE(player.isPressed(-1));
    EXPECT_EQ(player.getControlState(7), 0.0f);
    EXPECT_TRUE(player.isPressed(1));
    EXPECT_EQ(player.getControlState(1), 1.0f);
    player.mPort = -1;
    EXPECT_FALSE(player.isPressed(1)) << "no controller";
    EXPECT_FALSE(player.debounce(1));
    EXPECT_EQ(player.getControlState(1), 0.0f);
    EXPECT_EQ(player.getPhysicalController(), nullptr);
    // With no port there is nothing to clear, so the latch on port 0 has to survive. The same call
    // with port 0 then clears it.
    player.debounceAll();
    EXPECT_EQ(gController[0].mLatched[3], 1);
    player.mPort = 0;
    EXPECT_EQ(player.getPhysicalController(), &gController[0]);
    player.debounceAll();
    EXPECT_EQ(gController[0].mLatched[3], 0);
}

// The history is a ring of four entries that fills downwards. The newest index starts at 3 and
// goes 2, 1, 0 and back to 3 over the five changes made here.
TEST_F(LogicalControlsTest, HistoryRecordsChangesNewestFirstAndAges) {
    SController& c = gController[2];
    c.mType = 5;
    EXPECT_EQ(c.mHistory[4].newest, 3);
    read(c, 4, 1);
    EXPECT_EQ(c.mHistory[4].newest, 2);
    EXPECT_EQ(c.mHistory[4].state[2], 1);
    updateIdleControlTimers();
    // An entry's time is its age: it starts at zero and grows by one frame's length with each
    // timer update.
    EXPECT_FLOAT_EQ(c.mHistory[4].time[2], 1.0f / 60.0f);
    read(c, 4, 1); // no change: no entry
    read(c, 4, 0);
    read(c, 4, 1);
    read(c, 4, 0);
    EXPECT_EQ(c.mHistory[4].newest, 3) << "wrapped from 0 to 3";
    EXPECT_EQ(c.mHistory[4].state[3], 0);
    // Resetting empties the old entries too, not just the index: entry 2 held a 1 from the first
    // press.
    c.resetState();
    EXPECT_EQ(c.mHistory[4].newest, 3);
    EXPECT_EQ(c.mHistory[4].state[2], 0);
}

TEST_F(LogicalControlsTest, SwitchingThePointerOnTwiceSwitchesTheSensingOnce) {
    // The platform's count runs on through the whole process, so the test compares with its value
    // at the start.
    int before = PlatformKPADDPDSwitchCount(1);
    gController[1].setPointerOn(true);
    gController[1].setPointerOn(true);
    EXPECT_EQ(PlatformKPADDPDSwitchCount(1), before + 1);
    EXPECT_TRUE(PlatformKPADIsDPDEnabled(1));
    gController[1].setPointerOn(false);
    EXPECT_FALSE(PlatformKPADIsDPDEnabled(1));
    EXPECT_EQ(PlatformKPADDPDSwitchCount(1), before + 2);
    gController[5].setPointerOn(true); // a pad port has no pointer sensing
    EXPECT_TRUE(gController[5].isPointerOn());
}

// An axis runs from -1 to 1 and is mapped to the screen as (value + 1) / 2 of its size: 0.5 gives
// 0.75 of the width, and -1 gives 0.
TEST_F(LogicalControlsTest, PointerPositionIsInScreenPixels) {
    SController& c = gController[0];
    float x = -1.0f, y = -1.0f;
    c.mAxis[8] = 0.5f;
    c.mAxis[9] = -1.0f;
    c.mAxisValid[8] = c.mAxisValid[9] = 1;
    EXPECT_FALSE(c.getPointerXY(x, y)) << "pointer off";
    c.mPointerOn = true;
    ASSERT_TRUE(c.getPointerXY(x, y));
    EXPECT_FLOAT_EQ(x, 0.75f * float(PIXX));
    EXPECT_FLOAT_EQ(y, 0.0f);
    // One invalid axis is enough to refuse the position, even though the other is still good.
    c.mAxisValid[9] = 0;
    EXPECT_FALSE(c.getPointerXY(x, y));
}

TEST_F(LogicalControlsTest, AHeldDirectionRepeatsAfterTheDelayThenAtTheRate) {
    setMenuControlMode(1);
    SController& c = gController[3];
    c.mType = 5;
    const float dt = 0.0625f; // exact in binary: the delay runs out on the 6th step, the rate every 2nd
    EXPECT_FALSE(processMenuControls(3, dt)) << "nothing held";
    c.mMenuDirX = -1;
    std::vector<int> reports;
    for (int step = 0; step < 12; ++step) {
        // Cleared before each step, so that a key found set was set by this very step.
        keyset[kKeyLeft] = 0;
        if (processMenuControls(3, dt)) {
            EXPECT_EQ(keyset[kKeyLeft], 1) << step;
            EXPECT_EQ(keyset[kKeyRight], 0) << step;
            reports.push_back(step);
        }
    }
    // Step 0 reports at once. The delay is 0.35 s and six steps of 0.0625 s make 0.375 s, so the
    // next report comes at step 5, and after that at every second step.
    EXPECT_EQ(reports, (std::vector<int>{0, 5, 7, 9, 11}));
    c.mMenuDirX = 0;
    EXPECT_FALSE(processMenuControls(3, dt)) << "a release reports nothing";
    EXPECT_EQ(keyset[kKeyLeft], 0);
    // The release puts the full delay back, so the next direction held reports once and then waits
    // again instead of repeating at the fast rate.
    EXPECT_FLOAT_EQ(menuRepeatTimer[3], 0.35f);
    // A positive Y is down, and it is reported at once, because a new direction does not wait for
    // the timer.
    c.mMenuDirY = 1;
    EXPECT_TRUE(processMenuControls(3, dt));
    EXPECT_EQ(keyset[kKeyDown], 1);
    EXPECT_EQ(keyset[kKeyUp], 0);
}

TEST_F(LogicalControlsTest, ButtonsActAsKeysInMenuMode) {
    setMenuControlMode(1);
    SController& c = gController[0];
    c.mType = 5;
    struct SCase {
        int button, key;
    };
    // The time step is zero, so no repeat can come due and each report stems from the button
    // alone. The test does not clear the key itself: the release has to do that.
    for (const SCase k : {SCase{28, kKeyEnter}, SCase{31, kKeyEscape}, SCase{4, kKeyPlus}}) {
        read(c, k.button, 1);
        EXPECT_TRUE(processMenuControls(0, 0.0f)) << k.button;
        EXPECT_EQ(keyset[k.key], 1) << k.button;
        read(c, k.button, 0);
        EXPECT_FALSE(processMenuControls(0, 0.0f)) << k.button;
        EXPECT_EQ(keyset[k.key], 0) << k.button;
    }
    EXPECT_FALSE(processMenuControls(5, 0.0f)) << "no controller on port 5";
    // The per-frame entry runs only in menu mode.
    read(c, 28, 1);
    // The latch of button 28 is still waiting while the mode is 0, so the unset key shows that the
    // per-frame call did nothing. After the switch to mode 1 the same press comes through.
    setMenuControlMode(0);
    processMenuControls();
    EXPECT_EQ(keyset[kKeyEnter], 0);
    setMenuControlMode(1);
    processMenuControls();
    EXPECT_EQ(keyset[kKeyEnter], 1);
    // Asking for a key consumes it, so one press is answered once.
    EXPECT_EQ(gKey->debounce(kKeyEnter), 1);
    EXPECT_EQ(gKey->debounce(kKeyEnter), 0);
    EXPECT_EQ(gKey->debounce(kKeyCount), 0) << "outside the table";
    EXPECT_EQ(gKey->debounce(-1), 0);
}

// Ports are scanned from 0 upwards and one call takes one latch. Two ports pressed in the same
// frame thus give two answers, on two calls.
TEST_F(LogicalControlsTest, TheFirstSetLatchOnAnyPortWinsAndLaterPortsKeepTheirs) {
    gController[0].mLatched[4] = 1; // no controller on port 0: skipped
    for (int port : {1, 2}) {
        gController[port].mType = 5;
        gController[port].mLatched[4] = 1;
    }
    int port = -1;
    EXPECT_TRUE(wasButtonPressedOnAnyController(4, &port));
    EXPECT_EQ(port, 1);
    EXPECT_EQ(gController[1].mLatched[4], 0);
    EXPECT_EQ(gController[2].mLatched[4], 1);
    EXPECT_EQ(gController[0].mLatched[4], 1);
    // The port pointer may be null. This call still consumes the latch of port 2, so the next one
    // finds nothing left.
    EXPECT_TRUE(wasButtonPressedOnAnyController(4, nullptr));
    EXPECT_FALSE(wasButtonPressedOnAnyController(4, &port));
    EXPECT_FALSE(wasButtonPressedOnAnyController(48, &port));
}

TEST_F(LogicalControlsTest, IdleTimersCountConnectedPortsAndTheSmallestWins) {
    resetIdleControlTimers();
    gController[1].mType = 5;
    gController[1].mIdleTime = 0.5f;
    gController[2].mIdleTime = 0.25f; // no controller: neither counted nor counted up
    // Set well above the controllers' times, so that port 1 decides the minimum at first.
    gKeyboardIdleTimer = gMouseIdleTimer = gControllerChangedTimer = 3.0f;
    updateIdleControlTimers();
    EXPECT_FLOAT_EQ(gController[1].mIdleTime, 0.5f + 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(gController[2].mIdleTime, 0.25f);
    EXPECT_FLOAT_EQ(gKeyboardIdleTimer, 3.0f + 1.0f / 60.0f);
    // Port 2 has the smaller time, 0.25, but has no controller, so port 1 wins with 0.5 plus one
    // frame.
    EXPECT_FLOAT_EQ(getMinIdleControlTimer(), 0.5f + 1.0f / 60.0f);
    // The time since a controller changed counts as activity too, and wins once it is the
    // smallest.
    gControllerChangedTimer = 0.1f;
    EXPECT_FLOAT_EQ(getMinIdleControlTimer(), 0.1f);
    resetIdleControlTimers();
    EXPECT_EQ(getMinIdleControlTimer(), 0.0f);
}

// Debouncing drops the latches on every port but touches the keys just in menu mode. Clearing goes
// further, to directions, key buffer and mouse buttons, and leaves the mode as it is.
TEST_F(LogicalControlsTest, ClearingInputAndDebouncingEverything) {
    gController[6].mLatched[9] = 1;
    gController[6].mMenuDirX = 1;
    keyset[kKeyUp] = 1;
    keyBufferHead = 3;
    mouseB = 1;
    debounceAllControls();
    EXPECT_EQ(gController[6].mLatched[9], 0);
    EXPECT_EQ(keyset[kKeyUp], 1) << "keys stay outside menu mode";
    setMenuControlMode(2);
    debounceAllControls();
    EXPECT_EQ(keyset[kKeyUp], 0);
    keyset[kKeyUp] = 1;
    clearInput();
    EXPECT_EQ(keyset[kKeyUp], 0);
    EXPECT_EQ(gController[6].mMenuDirX, 0);
    EXPECT_EQ(keyBufferHead, 0);
    EXPECT_EQ(mouseB, 0);
    EXPECT_EQ(getMenuControlMode(), 2);
    // Extended keys widen the scan mask from 7 bits (127) to 9 bits (511). The override setting
    // keeps it wide even when the caller asks for the narrow one.
    gKey->allowExtendedKeys(true);
    EXPECT_EQ(keyScanMask, 511);
    gKey->allowExtendedKeys(false);
    EXPECT_EQ(keyScanMask, 127);
    overrideExtendedKeysSetting = true;
    gKey->allowExtendedKeys(false);
    EXPECT_EQ(keyScanMask, 511);
    overrideExtendedKeysSetting = false;
    // The mask is a global that the fixture does not reset, so this last call puts it back to 127
    // after the override has gone.
    gKey->allowExtendedKeys(false);
}

TEST_F(LogicalControlsTest, SwitchingMenuModeClearsTheRepeatState) {
    setMenuControlMode(1);
    menuX[2] = 1;
    menuRepeatTimer[2] = 0.2f;
    // Setting the mode it already has must change nothing. If it cleared the state, a held
    // direction would count as new and be reported again without its delay.
    setMenuControlMode(1); // unchanged: kept
    EXPECT_EQ(menuX[2], 1);
    setMenuControlMode(0);
    EXPECT_EQ(menuX[2], 0);
    EXPECT_EQ(menuRepeatTimer[2], 0.0f);
}

// ---- The game object's table and mappings --------------------------------------------------

TEST_F(LogicalControlsTest, ParserTagsAreFoundIgnoringCaseAndUnwrapped) {
    CGame game;
    struct SCase {
        const char* tag;
        int control;
    };
    // The wrapping is a leading pair of @ signs: a missing end pair and further words do no harm,
    // but a single @ is not taken off. A pair of pairs with nothing between them names no control.
    const SCase cases[] = {
        {"okbuttonname", 27},
        {"@@OkButtonName@@", 27},
        {"@@OkButtonName and more", 27},
        {"FireWeaponButtonName", 0},
        {"ALTACTIONNAME", 43},
        {"@OkButtonName", -1},
        {"@@@@", -1},
        {"NoSuchButtonName", -1},
        {"", -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(game.findLogicalControlByTag(c.tag), c.control) << c.tag;
    }
    EXPECT_EQ(game.getLogicalControlCount(), 44);
    EXPECT_STREQ(game.getLogicalControlDisplayName(38), "Evade");
    EXPECT_STREQ(game.getLogicalControlParserTag(38), "EvadeRightButtonName");
    EXPECT_STREQ(game.getLogicalControlDisplayName(44), "Unknown");
    EXPECT_EQ(game.getPlayerControllerType(2), 1);
}

// The number after the tag picks the controller type, and 4 is past the last one. A control has
// one kind of mapping per type, so asking for the other kind gives -1: the turn axis is axis 8 but
// no button.
TEST_F(LogicalControlsTest, MappingsByTypeAndInvertedAxes) {
    CGame game;
    EXPECT_EQ(game.getButtonMappingForLogicalControl("TurnAxisName", 0), -1);
    EXPECT_EQ(game.getAxisMappingForLogicalControl("TurnAxisName", 0), 8);
    EXPECT_EQ(game.getButtonMappingForLogicalControl("okbuttonname", 3), 28);
    EXPECT_EQ(game.getButtonMappingForLogicalControl("StrafeButtonName", 0), -1) << "unmapped";
    EXPECT_EQ(game.getKeyMappingForLogicalControl("OkButtonName", 0), -1);
    EXPECT_EQ(game.getButtonMappingForLogicalControl("nothing", 0), -1);
    EXPECT_EQ(game.getButtonMappingForLogicalControl("OkButtonName", 4), -1);

    for (int player = 0; player < 4; ++player) {
        EXPECT_EQ(game.getPlayerPhysicalControllerPort(player), player);
    }
    EXPECT_EQ(game.getPlayerPhysicalControllerPort(4), -1);
    game.setPlayerPhysicalControllerPort(4, 2); // ignored
    // A player can be moved to any port, also to one beyond the first four, while an unknown
    // player is ignored.
    game.setPlayerPhysicalControllerPort(1, 5);
    EXPECT_EQ(game.getPlayerPhysicalControllerPort(1), 5);

    SControlInstance* p0 = game.getControlInstance(0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(game.getControlInstance(4), nullptr);
    const int kAimP = game.findLogicalControlByTag("AimPAxisName");
    gController[0].mAxis[12] = 0.5f;
    EXPECT_FLOAT_EQ(p0->getControlState(kAimP), 0.5f);
    // Inversion is kept per group of axes and applied when the value is read. Group 1 leaves this
    // control at 0.5, group 0 turns it into -0.5, and the controller's own axis stays unchanged.
    p0->mInvert[1] = true; // the other group
    EXPECT_FLOAT_EQ(p0->getControlState(kAimP), 0.5f);
    p0->mInvert[0] = true;
    EXPECT_FLOAT_EQ(p0->getControlState(kAimP), -0.5f);
}

// With true, debouncing covers just the ports of the heroes in play, here port 0. With false it
// reaches the other ports as well. Resetting also follows the hero count, so the axis on port 1
// keeps its 0.7.
TEST_F(LogicalControlsTest, DebouncingAndResettingFollowTheHeroCount) {
    CGame game;
    gController[0].mLatched[1] = gController[1].mLatched[1] = gController[5].mLatched[1] = 1;
    gController[0].mAxis[3] = gController[1].mAxis[3] = 0.7f;
    gHeroCount = 1;
    game.debounceControls(true);
    EXPECT_EQ(gController[0].mLatched[1], 0);
    EXPECT_EQ(gController[1].mLatched[1], 1);
    EXPECT_EQ(gController[5].mLatched[1], 1);
    game.debounceControls(false);
    EXPECT_EQ(gController[5].mLatched[1], 0);
    game.resetControls();
    EXPECT_EQ(gController[0].mAxis[3], 0.0f);
    EXPECT_EQ(gController[1].mAxis[3], 0.7f);
}

} // namespace
