// The home-button menu around our menu library: the prohibition icon's timing, opening from a
// dialog, what "back" restores, the data files by language, and the ways out through reset and
// the console menu.
#include "engine/console/console_services.h"
#include "engine/console/controller_reading.h"
#include "engine/console/home_button.h"
#include "engine/console/logical_controls.h"
#include "engine/files/stream/stream_file.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "platform/ax/ax.h"
#include "platform/gx/gx.h"
#include "platform/hbm/hbm.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The globals set here belong to the whole process, so both ends of a test reset them: set-up
// because an earlier test may have left values behind, tear-down because later tests in the same
// process read them.
class HomeButtonTest : public CControlsTest {
  protected:
    void SetUp() override {
        CControlsTest::SetUp();
        // No texture cache, as before start-up: the icon is then never resident (a game test
        // may have left one behind, without the icon's file on its disc).
        killTexture();
        isHomeMenuEnabled = true;
        isDisplayingNoHomeIcon = false;
        // A start time of zero means that its phase is not running. The icon's flag and both times
        // must agree, or the first call would go on with an icon that no press started.
        noHomeIconDisplayFadeInStartTime = noHomeIconDisplayStartTime = 0;
        gShouldNotHitTheDisk = false;
        // Start on an engine tick, so that whole seconds of time base are whole engine ticks.
        OSAdvanceVirtualTime(kTimeBasePerEngineTick - OSGetTime() % kTimeBasePerEngineTick);
    }
    void TearDown() override {
        isDisplayingNoHomeIcon = false; // the game loop would go on drawing the icon
        CControlsTest::TearDown();
        // The hooks are functions of this file that write to its globals, so none may stay
        // installed for the retraces of later tests.
        VISetPreRetraceCallback(nullptr);
        // Undoes the prohibition that several tests switch on and leave on.
        wiiEnableHomeMenu();
        gShouldNotHitTheDisk = false;
    }

    // Turns seconds into time-base ticks, dropping any fraction of a tick. The steps used below
    // (0.125, 0.25, 1.0) are exact in binary, so steps that add up to a phase's length land right
    // on its end.
    static void advanceSeconds(double seconds) { OSAdvanceVirtualTime(OSTime(seconds * double(OS_TIMER_CLOCK))); }
};

// The timeline in seconds after the press: 0.125 is still in the first phase, 0.25 starts the
// second, 1.25 is still inside it, and 1.5 (0.25 + 1.25) ends the icon. Time moves by hand, and
// each call looks at the clock anew.
TEST_F(HomeButtonTest, WhileProhibitedTheIconShowsForItsTwoPhasesAndAPressDoesNotRestartIt) {
    wiiProhibitHomeMenu();
    gController[0].mType = 5;
    gController[0].mLatched[6] = 1;
    EXPECT_FALSE(wiiHandleHomeButton(false, true));
    EXPECT_TRUE(isDisplayingNoHomeIcon);
    // Kept for comparison: were the latched press taken as a new one at 0.125 s, this start time
    // would move and the first phase would never run out while Home stays latched.
    unsigned fadeIn = noHomeIconDisplayFadeInStartTime;
    EXPECT_NE(fadeIn, 0u);
    EXPECT_EQ(gController[0].mLatched[6], 1) << "the latch is read, not consumed";

    advanceSeconds(0.125);
    EXPECT_FALSE(wiiHandleHomeButton(false, true)); // Home still latched: no restart
    EXPECT_EQ(noHomeIconDisplayFadeInStartTime, fadeIn);
    EXPECT_EQ(noHomeIconDisplayStartTime, 0u);
    advanceSeconds(0.125);
    EXPECT_FALSE(wiiHandleHomeButton(false, true));
    EXPECT_EQ(noHomeIconDisplayFadeInStartTime, 0u) << "the first phase lasts 0.25 s";
    // The second phase is stamped with the time of the call that ended the first. The two start
    // times hand over in one call: one goes to zero as the other is set.
    EXPECT_EQ(noHomeIconDisplayStartTime, getTime());
    EXPECT_TRUE(isDisplayingNoHomeIcon);

    advanceSeconds(1.0);
    EXPECT_FALSE(wiiHandleHomeButton(false, true));
    EXPECT_TRUE(isDisplayingNoHomeIcon);
    // Home is let go before the last step, so that no press is pending when the icon ends and the
    // calls after it find nothing to show.
    gController[0].mLatched[6] = 0;
    advanceSeconds(0.25);
    EXPECT_FALSE(wiiHandleHomeButton(false, true));
    EXPECT_FALSE(isDisplayingNoHomeIcon) << "the second phase lasts 1.25 s";
    EXPECT_EQ(noHomeIconDisplayStartTime, 0u);

    EXPECT_FALSE(wiiHandleHomeButton(false, true)) << "no Home, no force: nothing";
    EXPECT_FALSE(isDisplayingNoHomeIcon);
}

// The icon is drawn with its own texture, whatever the screen drew last with stage 0.
TEST_F(HomeButtonTest, TheIconIsDrawnWithItsOwnTextureNotTheLastOneSelected) {
    // The cache slot bound to stage 0 is what gets compared, so no pixels need to be read. The two
    // pictures differ in colour but share size and format, and each has its own file.
    CTempDisc disc;
    const auto plain = [](uint32_t rgba) {
        return makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })});
    };
    disc.add("art/ui/NoHome.tex", plain(0xFFFFFFFFu));
    disc.add("art/splash.tex", plain(0xC8A028FFu));
    disc.mount();
    // The fixture's set-up removed the cache, so this test builds its own and has to remove it
    // again at its end.
    initTexture(8);
    textureStruct splash = {0, "splash.tga"};
    CMini3D::cacheTextureUngracefully(&splash);
    CMini3D::texture(&splash, ETextureStage{0}); // the screen's last picture
    // Without the splash really bound to stage 0, the check after the icon is drawn would prove
    // nothing.
    ASSERT_EQ(currentSlot[0], splash.slot);

    wiiProhibitHomeMenu();
    gController[0].mType = 5;
    gController[0].mLatched[6] = 1;
    EXPECT_FALSE(wiiHandleHomeButton(false, true)); // starts the icon
    EXPECT_FALSE(wiiHandleHomeButton(false, true)); // draws it
    // The slot number means something only while the texture is in the cache, so this has to hold
    // before the slots are compared.
    ASSERT_TRUE(CMini3D::isTextureInCache(&homeiconTexture));
    EXPECT_EQ(currentSlot[0], homeiconTexture.slot) << "the icon's sprite would show the splash's texture";
    // The icon is stopped before its cache goes, so that no later call tries to draw it from a
    // cache that no longer exists.
    isDisplayingNoHomeIcon = false;
    killTexture();
}

// Checks the state after a call that does not open the menu. That the disc is allowed meanwhile is
// seen from inside the menu loop, through the discAllowed member that the retrace hook fills in.
TEST_F(HomeButtonTest, DiscAccessIsAllowedDuringTheCallAndRestoredAfter) {
    gShouldNotHitTheDisk = true;
    wiiProhibitHomeMenu();
    gController[1].mLatched[6] = 1;
    EXPECT_FALSE(wiiHandleHomeButton(false, true));
    EXPECT_TRUE(gShouldNotHitTheDisk);
}

// What the menu loop sees at each retrace, and what it spoils to show that "back" restores.
struct SSeen {
    int retraces;
    uint16_t volume;
    bool usePointer;
    bool pollingOff;
    bool discAllowed;
    bool dpd0;
};
// A global, because the retrace callback is handed nothing but a number. It must be cleared before
// each use, since the retrace count adds up.
SSeen ourSeen;

// Runs inside the blocking menu call, the one place where a test can look at the state the menu
// has set. Each retrace overwrites what was seen, so the test checks the values of the last one.
void spoilAtRetrace(uint32_t) {
    if (!disableControlPolling) {
        return; // not yet in the menu loop (the menu first presents two game frames)
    }
    ++ourSeen.retraces;
    ourSeen.volume = AXGetMasterVolume();
    ourSeen.usePointer = wiiUsePointer;
    ourSeen.pollingOff = disableControlPolling;
    ourSeen.discAllowed = !gShouldNotHitTheDisk;
    ourSeen.dpd0 = PlatformKPADIsDPDEnabled(0);
    // These three values differ from those the dialog test sets (alpha reference 5, window 10 to
    // 300 by 20 to 200, flags 3), so finding the old ones afterwards proves that they were written
    // back.
    CMini3D::setAlphaRef(99);
    CMini3D::setWindow(0.0f, 0.0f, 1.0f, 1.0f);
    CMini3D::polyFlag = 77;
}

// The menu's picture at each of its retraces, drawn and not yet copied: a point of its first
// entry, where the cursor starts.
std::vector<uint32_t> ourMenuPixels;
void recordMenuPixel(uint32_t) {
    if (disableControlPolling) {
        uint8_t rgb[3];
        GXHostReadEFB(rgb, GXHostEFBWidth() / 2, GXHostEFBHeight() / 4, 1, 1);
        // Packs the three bytes as 0xRRGGBB, so a grey of 0xE0 in each channel reads 0xE0E0E0.
        ourMenuPixels.push_back(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    }
}

// The menu draws with a depth test; its copies clear the depth as quick clearing does, whatever
// clear the renderer's set-up left (a movie's end leaves the nearest depth, which would hide
// every menu frame after the first).
TEST_F(HomeButtonTest, EveryMenuFrameIsDrawnWhateverClearTheRendererLeft) {
    // The call blocks until the menu closes, so the whole input, with the B that closes it, has to
    // be in the script beforehand. Without that B the call would not come back.
    std::string error;
    ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
    SPictureRendererState renderer;
    // The renderer's state is saved before the test changes the copy clear and the quick clearing,
    // and put back at the end.
    renderer.save();
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(1).remote(0, "press home");
    script.at(2).remote(0, "release home");
    script.at(8).remote(0, "press b");
    start(script);
    frame();
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0); // as the renderer's set-up leaves it
    // With quick clearing off, the renderer does not supply the right depth clear by itself, so
    // the menu has to set its own.
    setQuickClear(0);
    ourMenuPixels.clear();
    VISetPreRetraceCallback(recordMenuPixel);
    EXPECT_TRUE(wiiHandleHomeButton(false, true));
    VISetPreRetraceCallback(nullptr);
    // A wrong depth clear spoils the frames after the first, so a single picture would prove
    // nothing.
    ASSERT_GE(ourMenuPixels.size(), 4u);
    for (size_t i = 0; i < ourMenuPixels.size(); ++i) {
        EXPECT_EQ(ourMenuPixels[i], 0xE0E0E0u) << "menu frame " << i << " does not show the entry under the cursor";
    }
    renderer.putBack();
}

// Sets every piece of game state to a value the menu or the hook will change, runs the menu until
// B, then checks each one. State that the menu newly touches needs a line in all three places:
// set-up, hook and checks.
TEST_F(HomeButtonTest, FromADialogItOpensWhileProhibitedAndBackRestoresTheGame) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(1).remote(0, "press home");
    script.at(2).remote(0, "release home");
    script.at(9).remote(0, "press b");
    start(script);
    frame();
    // The menu opens on a latched press, so the script must have delivered Home before the call.
    ASSERT_EQ(gController[0].mLatched[6], 1);

    wiiProhibitHomeMenu();
    wiiUsePointer = false;
    // Sensing is off on all four remotes while the menu needs it on, so it has to be switched on
    // inside and off again for each of them.
    for (int i = 0; i < 4; ++i) {
        KPADDisableDPD(i);
    }
    AXSetMasterVolume(0x7000);
    CMini3D::setWindow(10.0f, 20.0f, 300.0f, 200.0f);
    CMini3D::setAlphaRef(5);
    CMini3D::polyFlag = 3;
    gLockTo30Hz = true;
    setQuickClear(0);
    gShouldNotHitTheDisk = true;
    ourSeen = SSeen{};
    VISetPreRetraceCallback(spoilAtRetrace);

    CReportCapture capture;
    // With false as the second argument the menu opens in spite of the prohibition. With true, the
    // same state shows the icon and returns false, as in the first test.
    EXPECT_TRUE(wiiHandleHomeButton(false, false));
    VISetPreRetraceCallback(nullptr);

    EXPECT_GE(ourSeen.retraces, 5) << "the menu ran frames until B";
    EXPECT_EQ(ourSeen.volume, kHomeMenuMasterVolume);
    EXPECT_TRUE(ourSeen.usePointer);
    EXPECT_TRUE(ourSeen.pollingOff);
    EXPECT_TRUE(ourSeen.discAllowed);
    EXPECT_TRUE(ourSeen.dpd0);
    // Leaving with B reports button 0. The two entries that leave the game report 1 and 2 in the
    // death test below.
    EXPECT_NE(capture.text().find("Select Btn:0\nReassigned:0\n"), std::string::npos) << capture.text();

    EXPECT_EQ(AXGetMasterVolume(), 0x7000);
    EXPECT_FALSE(wiiUsePointer);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(PlatformKPADIsDPDEnabled(i)) << i;
    }
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 10.0f);
    EXPECT_EQ(y1, 20.0f);
    EXPECT_EQ(x2, 300.0f);
    EXPECT_EQ(y2, 200.0f);
    EXPECT_EQ(CMini3D::alphaRef, 5);
    EXPECT_EQ(CMini3D::polyFlag, 3);
    EXPECT_TRUE(gLockTo30Hz);
    EXPECT_FALSE(getQuickClear());
    EXPECT_FALSE(disableControlPolling);
    EXPECT_TRUE(gShouldNotHitTheDisk);
    // Back also has to take the library down and release both work buffers, so that the menu can
    // be opened again from a fresh start.
    EXPECT_FALSE(PlatformHBMIsCreated());
    EXPECT_EQ(sbuf, nullptr);
    EXPECT_EQ(sdatabuf, nullptr);
    EXPECT_EQ(gController[0].mLatched[6], 0) << "controls were debounced on the way in";
}

TEST_F(HomeButtonTest, DataFilesFollowTheConsoleLanguage) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    disc.add("HomeButton2/homeBtn.arc", "JAPANESE LAYOUT");
    disc.add("HomeButton2/homeBtn_ENG.arc", "ENGLISH LAYOUT");
    disc.add("HomeButton2/homeBtn_NED.arc", "DUTCH LAYOUT");
    disc.add("HomeButton2/home.csv", "messages");
    // A hundred bytes, so that the size reported below can be told from the 4096 given when the
    // file is missing.
    disc.add("HomeButton2/config.txt", std::string(100, 'c'));
    disc.mount();
    struct SCase {
        const char* language;
        const char* layout;
        int libraryLanguage;
    };
    // Languages 7 and 9 fall back to the plain layout file, and the library is then told language
    // 0 as well, so layout and messages stay in step.
    const SCase cases[] = {
        {"0", "JAPANESE LAYOUT", 0}, {"1", "ENGLISH LAYOUT", 1},  {"6", "DUTCH LAYOUT", 6},
        {"7", "JAPANESE LAYOUT", 0}, {"9", "JAPANESE LAYOUT", 0},
    };
    for (const SCase& c : cases) {
        PlatformOverrideSetting("language", c.language);
        HBMDataInfo info;
        std::memset(&info, 0, sizeof(info));
        wiiHomeButtonInitInfo(&info);
        ASSERT_NE(info.layoutBuf, nullptr) << c.language;
        // Comparing the buffer as a C string also needs a zero byte straight after the file's
        // content.
        EXPECT_EQ(std::string(static_cast<const char*>(info.layoutBuf)), c.layout) << c.language;
        EXPECT_EQ(uintptr_t(info.layoutBuf) % 64, 0u);
        EXPECT_EQ(info.language, c.libraryLanguage) << c.language;
        EXPECT_EQ(info.spkSeBuf, nullptr) << "a missing file leaves its buffer null";
        ASSERT_NE(info.msgBuf, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(info.msgBuf)), "messages");
        EXPECT_EQ(info.configBufSize, 100u);
        EXPECT_EQ(info.backFlag, 0);
        EXPECT_EQ(info.cursor, 1);
        EXPECT_EQ(info.adjustFlag, 0);
        EXPECT_EQ(info.messageFlag, 0);
        EXPECT_EQ(info.frameDelta, 1.0f);
        EXPECT_FLOAT_EQ(info.adjust.x, 1.3684210777f);
        EXPECT_EQ(info.adjust.y, 1.0f);
        // The loaded blocks belong to the caller, who frees them with the engine's heap. Every
        // round of the loop loads new ones.
        for (void* block : {info.layoutBuf, info.msgBuf, info.configBuf}) {
            ourFree(block);
        }
    }
    // A null value drops the override, which would otherwise stay for later tests.
    PlatformOverrideSetting("language", nullptr);
}

// Nothing is put on the disc, so no file is found. The size is then 4096 although the buffer is
// null, so a caller must test the pointer, not the size.
TEST_F(HomeButtonTest, AMissingConfigurationCountsAsFourKilobytes) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    HBMDataInfo info;
    std::memset(&info, 0, sizeof(info));
    wiiHomeButtonInitInfo(&info);
    EXPECT_EQ(info.layoutBuf, nullptr);
    EXPECT_EQ(info.configBuf, nullptr);
    EXPECT_EQ(info.configBufSize, 4096u);
}

TEST_F(HomeButtonTest, ControllerDataHoldsPresentRemotesOnly) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(2, "connect").remote(2, "extension classic");
    script.remote(2, "pointer 0.5 0.5");
    start(script);
    // The pointer position reaches the remote's record only while sensing is on, so it is enabled
    // before the frame that reads it.
    KPADEnableDPD(2);
    frame();
    HBMControllerData data;
    std::memset(&data, 0, sizeof(data));
    VIWaitForRetrace(); // the menu reads the remotes itself
    wiiHomeButtonProcessControllerData(&data);
    // The menu's data points into the engine's own sample array, to the first record of the
    // remote's row, and holds no copy.
    EXPECT_EQ(data.wiiCon[0].kpad, &sKpads[0][0]);
    EXPECT_EQ(data.wiiCon[1].kpad, nullptr);
    EXPECT_EQ(data.wiiCon[2].kpad, &sKpads[2][0]);
    EXPECT_EQ(data.wiiCon[2].pos.x, 0.5f) << "a Classic Controller's record takes the pointer";
    // The second script leaves out remote 0 and the pointer. The data is not zeroed in between, so
    // the call itself has to overwrite the old record pointer and the old position of 0.5.
    script = CInputScriptWriter();
    script.at(0).remote(2, "connect").remote(2, "extension classic");
    char error[128];
    ASSERT_TRUE(PlatformInputLoadText(script.text().c_str(), "script", error, sizeof(error)));
    VIWaitForRetrace();
    wiiHomeButtonProcessControllerData(&data);
    EXPECT_EQ(data.wiiCon[2].pos.x, 999.0f) << "no valid pointer";
    EXPECT_EQ(data.wiiCon[0].kpad, nullptr);
}

// Uses no fixture: the child process starts the console's services itself and is expected to end
// inside the menu call.
TEST(HomeButtonDeathTest, ResetConsoleMenuAndTheResetButtonLeaveThroughTheConsole) {
    struct SCase {
        const char* what;
        std::string tail;  // script lines after the Home press
        const char* match; // what the report output must show
    };
    // Each press of down moves the cursor by one entry, so one press reaches entry 1 and two reach
    // entry 2. The single dots in the patterns stand for the line breaks of the report.
    const SCase cases[] = {
        {"reset entry", "5 remote 0 press down\n6 remote 0 release down\n7 remote 0 press down\n8 remote 0 press a\n",
         "Select Btn:2.Reassigned:0.*OSRestart: restart with reset code 0"},
        {"console-menu entry", "5 remote 0 press down\n7 remote 0 press a\n",
         "Select Btn:1.Reassigned:0.*OSReturnToMenu: returning to the console menu"},
        {"reset button", "6 reset press\n", "I'm resetting now.*OSRestart: restart with reset code 0"},
    };
    // A fresh process: a forked copy of one with a GL context can hang in the driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SCase& c : cases) {
        std::string text = "0 remote 0 connect\n1 remote 0 press home\n2 remote 0 release home\n" + c.tail;
        EXPECT_EXIT(
            {
                OSSetReportHook(reportToStandardError);
                OSSetVirtualTime(true);
                VIInit();
                char error[256] = {};
                if (!PlatformInputLoadText(text.c_str(), "script", error, sizeof(error))) {
                    // The codes tell the failures apart: 3 when the script does not load, 4 when
                    // the menu returns, 0 for the wanted way out.
                    std::_Exit(3);
                }
                initControls();
                VIWaitForRetrace();
                pollControls();
                wiiHandleHomeButton(false, true);
                std::_Exit(4); // the menu came back: wrong
            },
            ::testing::ExitedWithCode(0), c.match)
            << c.what;
    }
}

} // namespace
