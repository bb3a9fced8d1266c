// The scripted input source through the remote and pad libraries: refusals with file and line,
// frames and samples on the virtual clock, pointer switching, probing, motors, the allocator,
// pads, and the console buttons.
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "tests/support/temp_disc.h"
#include "tools/content/input_script_writer.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each test starts from an empty input on the virtual clock, where a frame passes only when the
// test waits for a retrace; the scripts' frame numbers therefore line up with the calls to
// nextFrame().
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        VIInit();
        PlatformInputClear();
        // Pointer sensing is switched per channel in the library, not by the script, and one test
        // leaves it on for channel 0, so it is turned off here before each test.
        for (int i = 0; i < 4; ++i) {
            KPADDisableDPD(i);
        }
    }
    void TearDown() override { PlatformInputClear(); }

    // Returns void because ASSERT_TRUE can leave only a void function; a refused script marks the
    // test as failed with the parser's message.
    void load(const CInputScriptWriter& script) {
        char error[256] = {};
        ASSERT_TRUE(PlatformInputLoadText(script.text().c_str(), "script", error, sizeof(error))) << error;
    }
    static void nextFrame() { VIWaitForRetrace(); }
};

TEST_F(InputTest, MalformedLinesAreRefusedWithFileAndLine) {
    struct SCase {
        std::string line;
        std::string message;
    };
    // Each line under test is the second line of its script, hence the "in.txt:2". Pad ports are
    // numbered 4 to 7, after the remote channels 0 to 3, so port 4 is pad 0.
    const SCase cases[] = {
        {"0 remote 0 jump", "in.txt:2: unknown word 'jump'"},
        {"0 joystick 0 connect", "in.txt:2: unknown word 'joystick'"},
        {"0 remote 4 connect", "in.txt:2: remote channel must be 0 to 3, not '4'"},
        {"0 remote -1 connect", "in.txt:2: remote channel must be 0 to 3, not '-1'"},
        {"0 pad 3 connect", "in.txt:2: pad port must be 4 to 7, not '3'"},
        {"0 pad 8 connect", "in.txt:2: pad port must be 4 to 7, not '8'"},
        {"0 remote 0 press jump", "in.txt:2: unknown button 'jump'"},
        {"0 remote 0 stick 1.5 0", "in.txt:2: needs a number from -1 to 1, not '1.5'"},
        {"0 remote 0 stick 0", "in.txt:2: 'stick' needs exactly the values it names"},
        {"0 remote 0 acc 0 0 nan", "in.txt:2: needs a number from -8 to 8, not 'nan'"},
        {"0 pad 4 stick 300 0", "in.txt:2: needs a number from -128 to 127, not '300'"},
        {"0 remote 0 extension wheel", "in.txt:2: 'extension' needs none, stick or classic"},
        {"0 remote 0 connect now", "in.txt:2: 'connect' takes no value"},
        {"x remote 0 connect", "in.txt:2: a line starts with its frame number, not 'x'"},
        {"99999999999 remote 0 connect", "in.txt:2: a line starts with its frame number, not '99999999999'"},
        {"4 remote 0 connect", "in.txt:2: frame 4 comes before an earlier line's frame"},
        {"0 remote", "in.txt:2: remote channel must be 0 to 3, not ''"},
        {"0 reset hold", "in.txt:2: 'reset' needs press or release"},
        {"0 remote 0 press a a a a a a a a a a a a a a a", "in.txt:2: more than 16 words"},
        {"0 remote 0 press " + std::string(300, 'a'), "in.txt:2: line longer than 255 characters"},
    };
    for (const SCase& c : cases) {
        // The first line is valid and normally at frame 0. For the case that begins with "4 " it
        // moves to frame 5, so frame 4 runs backwards and the order check is what refuses it.
        std::string text = (c.line.rfind("4 ", 0) == 0 ? "5 power\n" : "0 power\n") + c.line + "\n";
        char error[256] = {};
        EXPECT_FALSE(PlatformInputLoadText(text.c_str(), "in.txt", error, sizeof(error))) << c.line;
        EXPECT_EQ(std::string(error), c.message) << c.line;
    }
    // A refused script leaves the input as it was: still nothing connected.
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
}

TEST_F(InputTest, CommentsBlankLinesAndEveryWordParse) {
    CInputScriptWriter script;
    script.comment("all words once").raw("").raw("   ");
    script.at(0).remote(1, "connect").remote(1, "extension stick").remote(1, "buttons a b").remote(1, "press home");
    script.remote(1, "release b").remote(1, "stick -0.5 0.25").remote(1, "acc 0 -1 0").remote(1, "acc-value 0.5");
    script.remote(1, "nunchuk-acc 0.1 0.2 0.3").remote(1, "nunchuk-acc-value 1").remote(1, "shake x 3");
    script.remote(1, "pointer 0.5 -0.5").remote(1, "validity 2").remote(1, "distance 1.5").remote(1, "pointer off");
    script.pad(7, "connect").pad(7, "buttons a start").pad(7, "press z").pad(7, "release a").pad(7, "stick 10 -10");
    script.pad(7, "cstick 5 6").raw("0 pad 7 buttons none # trailing comment");
    load(script);
    // Applies the lines due at the current frame, here the whole script in written order, before
    // the state is read.
    PlatformInputAdvance();
    const SPlatformRemoteState& r = PlatformInputRemote(1);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.extension, uint32_t(WPAD_DEV_FREESTYLE));
    // Later words work on the result of earlier ones: a and b, plus home, less b, leaves a and
    // home.
    EXPECT_EQ(r.hold, uint32_t(KPAD_BUTTON_A | KPAD_BUTTON_HOME));
    EXPECT_FLOAT_EQ(r.stick[0], -0.5f);
    EXPECT_FLOAT_EQ(r.nunchukAcc[2], 0.3f);
    // "pointer off" comes after "validity 2" and clears it, but leaves the distance alone.
    EXPECT_EQ(r.validity, 0);
    EXPECT_FLOAT_EQ(r.distance, 1.5f);
    const SPlatformPadState& p = PlatformInputPad(3);
    EXPECT_TRUE(p.connected);
    EXPECT_EQ(p.buttons, 0);
    EXPECT_EQ(p.stick[1], -10);
    EXPECT_EQ(p.cstick[1], 6);
}

TEST_F(InputTest, FramesCountRetracesAndSamplesComeNewestFirst) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(2).remote(0, "press a");
    script.at(3).remote(0, "press b").sample().remote(0, "release b").remote(0, "release a");
    script.at(5).remote(0, "press 1");
    script.at(6).remote(0, "press 2");
    load(script);
    KPADStatus s[8];
    ASSERT_EQ(KPADRead(0, s, 8), 1) << "frame 0: one sample";
    EXPECT_EQ(s[0].hold, 0u);
    EXPECT_EQ(KPADRead(0, s, 8), 0) << "nothing new within a frame";
    nextFrame();
    nextFrame();
    // Frames that went unread are not lost: each gives its own sample, and index 0 is the newest.
    // A was pressed in frame 2, so s[0] has it in both hold and trig, while s[1], frame 1, is
    // empty.
    ASSERT_EQ(KPADRead(0, s, 8), 2) << "frames 1 and 2";
    EXPECT_EQ(s[0].hold, uint32_t(KPAD_BUTTON_A));
    EXPECT_EQ(s[0].trig, uint32_t(KPAD_BUTTON_A));
    EXPECT_EQ(s[1].hold, 0u);
    nextFrame();
    // sample() splits frame 3. In the older half A is still held from frame 2, so only B counts as
    // newly pressed; in the newer half both are up and both appear in release.
    ASSERT_EQ(KPADRead(0, s, 8), 2) << "frame 3 carries two samples";
    EXPECT_EQ(s[1].hold, uint32_t(KPAD_BUTTON_A | KPAD_BUTTON_B));
    EXPECT_EQ(s[1].trig, uint32_t(KPAD_BUTTON_B));
    EXPECT_EQ(s[0].hold, 0u);
    EXPECT_EQ(s[0].release, uint32_t(KPAD_BUTTON_A | KPAD_BUTTON_B));
    for (int i = 0; i < 3; ++i) {
        nextFrame();
    }
    // Frames 4, 5 and 6 are queued; a read of two gets 6 and 5, newest first.
    ASSERT_EQ(KPADRead(0, s, 2), 2) << "a short read keeps the newest and drops the rest";
    EXPECT_EQ(s[0].hold, uint32_t(KPAD_BUTTON_1 | KPAD_BUTTON_2)) << "frame 6";
    EXPECT_EQ(s[1].hold, uint32_t(KPAD_BUTTON_1)) << "frame 5";
    // Frame 4 was dropped by the short read above and does not turn up later.
    EXPECT_EQ(KPADRead(0, s, 2), 0);
}

TEST_F(InputTest, ShakeLastsOneSampleAndThePointerNeedsSensingOn) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "acc 0 -1 0").remote(0, "pointer 0.25 -0.5");
    script.remote(0, "distance 2");
    script.at(1).remote(0, "shake z 3");
    load(script);
    KPADStatus s[4];
    ASSERT_EQ(KPADRead(0, s, 4), 1);
    EXPECT_EQ(s[0].dpd_valid_fg, 0) << "pointer sensing is off";
    // The script has the pointer at 0.25 already, but with sensing off the position reads as 0.
    EXPECT_EQ(s[0].pos.x, 0.0f);
    KPADEnableDPD(0);
    nextFrame();
    ASSERT_EQ(KPADRead(0, s, 4), 1);
    EXPECT_EQ(s[0].dpd_valid_fg, 1);
    EXPECT_FLOAT_EQ(s[0].pos.x, 0.25f);
    EXPECT_FLOAT_EQ(s[0].dist, 2.0f);
    EXPECT_FLOAT_EQ(s[0].acc.z, 3.0f);
    EXPECT_FLOAT_EQ(s[0].acc.y, -1.0f) << "a shake changes only its axis";
    // acc_value is not the length of acc: the shaken vector (0, -1, 3) is about 3.16 long, yet the
    // value is 1, and it returns to 0 with the next sample.
    EXPECT_FLOAT_EQ(s[0].acc_value, 1.0f);
    nextFrame();
    ASSERT_EQ(KPADRead(0, s, 4), 1);
    EXPECT_FLOAT_EQ(s[0].acc.z, 0.0f);
    EXPECT_FLOAT_EQ(s[0].acc_value, 0.0f);
    // acc goes from (0, -1, 3) to (0, -1, 0), a step of length 3.
    EXPECT_FLOAT_EQ(s[0].acc_speed, 3.0f) << "the change from the shaken sample";
}

TEST_F(InputTest, ProbeReportsExtensionsAndDisconnects) {
    CInputScriptWriter script;
    script.at(0).remote(2, "connect").remote(2, "extension classic");
    script.at(1).remote(2, "extension none");
    script.at(3).remote(2, "disconnect");
    load(script);
    // The odd start value shows that a failed probe leaves the type untouched.
    uint32_t type = 99;
    EXPECT_EQ(WPADProbe(1, &type), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(type, 99u);
    EXPECT_EQ(WPADProbe(2, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, uint32_t(WPAD_DEV_CLASSIC));
    EXPECT_EQ(WPADProbe(7, &type), WPAD_ERR_INVALID);
    nextFrame();
    EXPECT_EQ(WPADProbe(2, &type), WPAD_ERR_NONE);
    EXPECT_EQ(type, uint32_t(WPAD_DEV_CORE));
    WPADControlMotor(2, WPAD_MOTOR_RUMBLE);
    EXPECT_EQ(PlatformWPADMotor(2), uint32_t(WPAD_MOTOR_RUMBLE));
    // Disconnecting from the program side stops the motor and makes the probe fail at once, two
    // frames before the script's own disconnect at frame 3.
    WPADDisconnect(2);
    EXPECT_EQ(PlatformWPADMotor(2), uint32_t(WPAD_MOTOR_STOP));
    EXPECT_EQ(WPADProbe(2, &type), WPAD_ERR_NO_CONTROLLER);
    KPADStatus s[4];
    nextFrame();
    // This is frame 2. Samples for frames 0 and 1, when the remote was still connected, are not
    // handed out either.
    EXPECT_EQ(KPADRead(2, s, 4), 0) << "a disconnected remote makes no samples";
}

int ourAllocations = 0;
int ourFrees = 0;
alignas(32) unsigned char ourBlock[kWPADWorkSize];
// Hands out the same block on every call, and null if the request is larger, so it can serve only
// one owner at a time.
void* blockAlloc(unsigned long size) {
    ++ourAllocations;
    return size <= sizeof(ourBlock) ? ourBlock : nullptr;
}
int blockFree(void* block) {
    ourFrees += block == ourBlock;
    return 0;
}

TEST_F(InputTest, InitTakesItsMemoryThroughTheAllocatorAndGivesItBack) {
    ourAllocations = ourFrees = 0;
    WPADRegisterAllocator(blockAlloc, blockFree);
    WPADInit();
    EXPECT_EQ(ourAllocations, 1);
    EXPECT_EQ(PlatformWPADWorkMemory(), ourBlock);
    WPADInit(); // a second start gives the first block back first
    EXPECT_EQ(ourFrees, 1);
    WPADShutdown();
    EXPECT_EQ(ourFrees, 2);
    EXPECT_EQ(PlatformWPADWorkMemory(), nullptr);
    // Takes the test's callbacks out again, so that later tests do not draw on ourBlock.
    WPADRegisterAllocator(nullptr, nullptr);
}

TEST_F(InputTest, ParametersAndSwitchesReadBack) {
    KPADSetAccParam(3, 0.3f, 0.85f);
    KPADSetPosParam(3, 0.05f, 1.0f);
    KPADSetButtonProcMode(3, KPAD_BUTTON_PROC_MODE_TIGHT);
    float play = 0.0f, sensitivity = 0.0f;
    KPADGetAccParam(3, &play, &sensitivity);
    EXPECT_FLOAT_EQ(play, 0.3f);
    EXPECT_FLOAT_EQ(sensitivity, 0.85f);
    KPADGetPosParam(3, &play, &sensitivity);
    EXPECT_FLOAT_EQ(play, 0.05f);
    EXPECT_EQ(KPADGetButtonProcMode(3), KPAD_BUTTON_PROC_MODE_TIGHT);
    KPADEnableAimingMode(3);
    EXPECT_TRUE(PlatformKPADIsAimingMode(3));
    KPADDisableAimingMode(3);
    EXPECT_FALSE(PlatformKPADIsAimingMode(3));
    int resets = PlatformKPADResetCount();
    KPADReset();
    EXPECT_EQ(PlatformKPADResetCount(), resets + 1);
}

TEST_F(InputTest, KPADResetDropsUnreadSamples) {
    load(CInputScriptWriter().at(0).remote(0, "connect"));
    // Frames 0 and 1 are both unread by now. The reset discards them but keeps the remote
    // connected, since the next frame gives exactly one sample again.
    nextFrame();
    KPADReset();
    KPADStatus s[4];
    EXPECT_EQ(KPADRead(0, s, 4), 0);
    nextFrame();
    EXPECT_EQ(KPADRead(0, s, 4), 1);
}

TEST_F(InputTest, PadsConnectOnlyWhereTheInputHasOne) {
    PADStatus status[4];
    EXPECT_EQ(PADRead(status), 0u) << "without a script no pad answers";
    for (const PADStatus& s : status) {
        EXPECT_EQ(s.err, PAD_ERR_NO_CONTROLLER);
    }
    CInputScriptWriter script;
    // Port 5 is pad channel 1, so its state shows up in status[1] and PAD_CHAN1_BIT is the only
    // bit PADRead returns.
    script.at(0).pad(5, "connect").pad(5, "press a up").pad(5, "stick 60 -70").pad(5, "cstick -50 10");
    script.at(1).pad(5, "disconnect");
    load(script);
    EXPECT_EQ(PADRead(status), PAD_CHAN1_BIT);
    EXPECT_EQ(status[0].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(status[1].err, PAD_ERR_NONE);
    EXPECT_EQ(status[1].button, PAD_BUTTON_A | PAD_BUTTON_UP);
    EXPECT_EQ(status[1].stickX, 60);
    EXPECT_EQ(status[1].substickX, -50);
    nextFrame();
    EXPECT_EQ(PADRead(status), 0u);
    int resets = PlatformPADResetCount(1);
    int others = PlatformPADResetCount(0); // earlier tests may have reset pad 0
    PADReset(PAD_CHAN1_BIT);
    EXPECT_EQ(PlatformPADResetCount(1), resets + 1);
    EXPECT_EQ(PlatformPADResetCount(0), others);
    // The script has already unplugged this pad, but the motor command is still recorded.
    PADControlMotor(1, PAD_MOTOR_RUMBLE);
    EXPECT_EQ(PlatformPADMotor(1), uint32_t(PAD_MOTOR_RUMBLE));
}

int ourScriptedPowerPresses = 0;
void countScriptedPowerPress() {
    ++ourScriptedPowerPresses;
}

TEST_F(InputTest, ResetAndPowerLinesPressTheConsoleButtons) {
    ourScriptedPowerPresses = 0;
    OSPowerCallback previous = OSSetPowerCallback(countScriptedPowerPress);
    CInputScriptWriter script;
    script.at(1).reset(true);
    script.at(2).reset(false).power();
    load(script);
    // Nothing here reads a remote or pad, so the test advances the input itself after each retrace
    // to have the lines of that frame applied.
    PlatformInputAdvance();
    EXPECT_FALSE(OSGetResetButtonState());
    nextFrame();
    PlatformInputAdvance();
    EXPECT_TRUE(OSGetResetButtonState());
    nextFrame();
    PlatformInputAdvance();
    EXPECT_FALSE(OSGetResetButtonState());
    // The release and the power press share frame 2; both take effect, and the single power line
    // gives one callback.
    EXPECT_EQ(ourScriptedPowerPresses, 1);
    OSSetPowerCallback(previous);
}

TEST(InputFileDeathTest, AMalformedInputFileStopsWithStatusTwo) {
    // A fresh process: a forked copy of one with a GL context can hang in the driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One path for the test and its fresh child process, inside the run's scratch parent.
    std::string path = scratchParent() + "/malformed_input.txt";
    ASSERT_TRUE(CInputScriptWriter().at(0).remote(0, "connect").raw("1 remote 9 connect").writeFile(path));
    // PADInit reads the input file, and a refused one ends the process with status 2; _Exit(0) is
    // reached only if the file is accepted, which fails the test. The override is made in the
    // child, so the test process keeps its own settings.
    EXPECT_EXIT(
        {
            PlatformInputClear();
            PlatformOverrideSetting("input", path.c_str());
            PADInit();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "input file " + path + ":2: remote channel must be 0 to 3, not '9'");
    std::filesystem::remove(path);
}

} // namespace
