// Live input under a private Xvfb: key, mouse and game controller events pushed into the
// window's SDL event queue reach the controller records as the mapped buttons, controllers
// connect and disconnect remotes, a script wins over live input, and without the window there
// is no live remote. They live beside the window's tests: SDL's threads stay with the process,
// and programs with death tests fork.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "platform/os/host_sdl.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/pad/live_input.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_window.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/xvfb_display.h"
#include "tools/content/input_script_writer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

class LiveControlsTest : public CControlsTest {
  protected:
    static void SetUpTestSuite() { ourDisplay = std::make_unique<CXvfbDisplay>(); }
    static void TearDownTestSuite() { ourDisplay.reset(); }

    void SetUp() override {
        if (!ourDisplay->available()) {
            if (!ourDisplay->installed()) {
                GTEST_SKIP() << ourDisplay->why();
            }
            FAIL() << ourDisplay->why();
        }
        CControlsTest::SetUp();
        PlatformOverrideSetting("video", "window");
        VIInit(); // reads the setting: the retraces present
    }
    void TearDown() override {
        CControlsTest::TearDown();
        VIHostCloseWindow();
        // Headless again while the private display is still up: later retraces open nothing.
        PlatformOverrideSetting("video", "none");
        VIInit();
        PlatformOverrideSetting("video", nullptr);
    }

    // Opens the window and starts the controls without a script.
    void startLive() {
        VIWaitForRetrace(); // the first present opens the window
        ASSERT_TRUE(VIHostWindowIsOpen());
        initControls();
        mStarted = true;
        frame();
        ASSERT_TRUE(PlatformLiveInputRunning());
    }

    static void push(SDL_Event event) { ASSERT_EQ(hostSdl()->PushEvent(&event), 1); }
    static void key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        push(e);
    }

    static std::unique_ptr<CXvfbDisplay> ourDisplay;
};
std::unique_ptr<CXvfbDisplay> LiveControlsTest::ourDisplay;

// The keyboard plays remote 0 and pad channel 0 (port 4) at once: each key presses its remote
// button and its pad button, which the reading turns into the same controller-record buttons
// and so the same logical controls of a player reading either port.
TEST_F(LiveControlsTest, KeysReachTheLogicalControlsAsTheMappedRemoteAndPadButtons) {
    startLive();
    bindPlayersToRemotes();
    gGame->getControlInstance(1)->mPort = 4; // player 1 reads the pad
    SController& remote = gController[0];
    SController& pad = gController[4];
    ASSERT_NE(remote.mType, 0) << "the keyboard plays remote 0";
    ASSERT_NE(pad.mType, 0) << "and pad channel 0";
    const SControlInstance& remotePlayer = *gGame->getControlInstance(0);
    const SControlInstance& padPlayer = *gGame->getControlInstance(1);
    struct SCase {
        SDL_Scancode key;
        uint32_t remoteButton; // KPAD_BUTTON_*
        uint16_t padButton;    // PAD_*, 0 for none
        int button;            // the controller record's, the same from either
        int logical;           // a logical control mapped to it by default, -1 for none
    };
    const SCase cases[] = {
        {SDL_SCANCODE_X, KPAD_BUTTON_A, PAD_BUTTON_A, 0, 41},              // Primary Action
        {SDL_SCANCODE_Z, KPAD_BUTTON_B, PAD_BUTTON_B, 1, 0},               // Fire Weapon
        {SDL_SCANCODE_1, KPAD_BUTTON_1, PAD_BUTTON_X, 2, 4},               // Action1
        {SDL_SCANCODE_2, KPAD_BUTTON_2, PAD_BUTTON_Y, 3, 5},               // Action2
        {SDL_SCANCODE_RETURN, KPAD_BUTTON_PLUS, PAD_BUTTON_START, 4, 17},  // Start
        {SDL_SCANCODE_BACKSPACE, KPAD_BUTTON_MINUS, PAD_TRIGGER_Z, 5, 18}, // Select
        {SDL_SCANCODE_H, KPAD_BUTTON_HOME, 0, 6, -1},
        {SDL_SCANCODE_V, KPAD_BUTTON_Z, PAD_TRIGGER_R, 7, 2},              // Precision Mode
        {SDL_SCANCODE_C, KPAD_BUTTON_C, PAD_TRIGGER_L, 8, 8},              // Action5
        {SDL_SCANCODE_LEFT, KPAD_BUTTON_LEFT, PAD_BUTTON_LEFT, 9, 10},     // Left Action
        {SDL_SCANCODE_RIGHT, KPAD_BUTTON_RIGHT, PAD_BUTTON_RIGHT, 10, 12}, // Right Action
        {SDL_SCANCODE_UP, KPAD_BUTTON_UP, PAD_BUTTON_UP, 11, 13},          // Up Action
        {SDL_SCANCODE_DOWN, KPAD_BUTTON_DOWN, PAD_BUTTON_DOWN, 12, 11},    // Down Action
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.button);
        key(k.key, true);
        frame(); // one frame from the event to the control
        EXPECT_EQ(PlatformInputRemote(0).hold, k.remoteButton);
        EXPECT_EQ(PlatformInputPad(0).buttons, k.padButton);
        EXPECT_EQ(remote.mButton[k.button], 1);
        EXPECT_EQ(pad.mButton[k.button], k.padButton ? 1 : 0);
        if (k.logical >= 0) {
            EXPECT_TRUE(remotePlayer.isPressed(k.logical));
            EXPECT_TRUE(padPlayer.isPressed(k.logical));
        }
        key(k.key, false);
        frame();
        EXPECT_EQ(remote.mButton[k.button], 0);
        EXPECT_EQ(pad.mButton[k.button], 0);
        if (k.logical >= 0) {
            EXPECT_FALSE(remotePlayer.isPressed(k.logical));
            EXPECT_FALSE(padPlayer.isPressed(k.logical));
        }
    }
}

// W A S D are the Nunchuk's stick and the pad's main stick, I J K L the pad's C stick.
TEST_F(LiveControlsTest, KeysMoveThePadsSticks) {
    startLive();
    struct SCase {
        SDL_Scancode key;
        int axis; // of the pad's controller record: 11, 12 main stick, 8, 9 C stick
        float value;
    };
    const SCase cases[] = {
        {SDL_SCANCODE_D, 11, 1.0f},  {SDL_SCANCODE_A, 11, -1.0f}, {SDL_SCANCODE_W, 12, 1.0f},
        {SDL_SCANCODE_S, 12, -1.0f}, {SDL_SCANCODE_L, 8, 1.0f},   {SDL_SCANCODE_J, 8, -1.0f},
        {SDL_SCANCODE_I, 9, 1.0f},   {SDL_SCANCODE_K, 9, -1.0f},
    };
    SController& pad = gController[4];
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.key);
        key(k.key, true);
        frame();
        EXPECT_FLOAT_EQ(pad.mAxis[k.axis], k.value);
        for (int other : {8, 9, 11, 12}) {
            if (other != k.axis) {
                EXPECT_FLOAT_EQ(pad.mAxis[other], 0.0f) << other;
            }
        }
        key(k.key, false);
        frame();
        EXPECT_FLOAT_EQ(pad.mAxis[k.axis], 0.0f);
    }
}

TEST_F(LiveControlsTest, KeysMoveTheNunchukStickAndShakeTheRemote) {
    startLive();
    key(SDL_SCANCODE_D, true);
    key(SDL_SCANCODE_W, true);
    frame();
    SController& c = gController[0];
    EXPECT_EQ(PlatformInputRemote(0).extension, uint32_t(WPAD_DEV_FREESTYLE));
    EXPECT_GT(c.mAxis[11], 0.5f);
    EXPECT_GT(PlatformInputRemote(0).stick[1], 0.5f);
    key(SDL_SCANCODE_SPACE, true);
    frame();
    EXPECT_EQ(c.mButton[13], 1) << "a shake along x";
    key(SDL_SCANCODE_SPACE, false);
    key(SDL_SCANCODE_D, false);
    key(SDL_SCANCODE_W, false);
    frames(2);
    EXPECT_EQ(c.mButton[13], 0);
    EXPECT_FLOAT_EQ(PlatformInputRemote(0).stick[0], 0.0f);
}

TEST_F(LiveControlsTest, TheMouseAimsThePointerAndItsButtonsAreAAndB) {
    startLive();
    KPADEnableDPD(0);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 480; // three quarters across a 640 x 480 window
    move.motion.y = 120;
    push(move);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.state = SDL_PRESSED;
    push(click);
    frame();
    const SPlatformRemoteState& r = PlatformInputRemote(0);
    EXPECT_EQ(r.validity, 1);
    EXPECT_NEAR(r.pointer[0], 0.5f, 0.01f);
    EXPECT_NEAR(r.pointer[1], -0.5f, 0.01f);
    EXPECT_EQ(gController[0].mButton[1], 1);
    click.type = SDL_MOUSEBUTTONUP;
    push(click);
    frame();
    EXPECT_EQ(gController[0].mButton[1], 0);
}

// A press and its release handled in one frame, a quick click or one while a frame takes long,
// still reach the game: A held for one sample, released at the next (they cancelled unseen before).
TEST_F(LiveControlsTest, AClickWithinOneFrameIsSeenPressedThenReleased) {
    startLive();
    bindPlayersToRemotes();
    const SControlInstance& player = *gGame->getControlInstance(0);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    SDL_Event release = click;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    SDL_Event keyDown{};
    keyDown.type = SDL_KEYDOWN;
    keyDown.key.state = SDL_PRESSED;
    keyDown.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_Event keyUp = keyDown;
    keyUp.type = SDL_KEYUP;
    keyUp.key.state = SDL_RELEASED;
    const struct {
        const char* what;
        SDL_Event down, up;
    } cases[] = {{"the mouse's left button", click, release}, {"the X key", keyDown, keyUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.down);
        push(c.up);
        frame();
        EXPECT_EQ(gController[0].mButton[0], 1);
        EXPECT_TRUE(player.justPressed(41)) << "Primary Action";
        frame();
        EXPECT_EQ(gController[0].mButton[0], 0);
        EXPECT_TRUE(player.justReleased(41));
        frame();
        EXPECT_FALSE(player.isPressed(41));
    }
}

// A virtual game controller: SDL opens it as a real one.
struct SVirtualPad {
    decltype(&SDL_JoystickAttachVirtual) attach = nullptr;
    decltype(&SDL_JoystickDetachVirtual) detach = nullptr;
    decltype(&SDL_JoystickGetDeviceInstanceID) instance = nullptr;
    SVirtualPad() {
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (sdl) {
            attach = reinterpret_cast<decltype(attach)>(dlsym(sdl, "SDL_JoystickAttachVirtual"));
            detach = reinterpret_cast<decltype(detach)>(dlsym(sdl, "SDL_JoystickDetachVirtual"));
            instance = reinterpret_cast<decltype(instance)>(dlsym(sdl, "SDL_JoystickGetDeviceInstanceID"));
            dlclose(sdl);
        }
    }
};

TEST_F(LiveControlsTest, GameControllersConnectRemotesAndTheirButtonsAreMapped) {
    startLive();
    SVirtualPad pads;
    ASSERT_TRUE(pads.attach && pads.detach && pads.instance);
    // Two controllers: the first shares remote 0 with the keyboard, the second is remote 1.
    int first = pads.attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    int second = pads.attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SDL_JoystickID secondId = pads.instance(second);
    frames(2); // SDL announces them; the next poll adds the remote
    ASSERT_TRUE(PlatformInputRemote(1).connected);
    EXPECT_NE(gController[1].mType, 0);
    struct SCase {
        uint8_t button;
        int control;
    };
    const SCase cases[] = {{SDL_CONTROLLER_BUTTON_A, 0},
                           {SDL_CONTROLLER_BUTTON_B, 1},
                           {SDL_CONTROLLER_BUTTON_X, 2},
                           {SDL_CONTROLLER_BUTTON_Y, 3},
                           {SDL_CONTROLLER_BUTTON_START, 4},
                           {SDL_CONTROLLER_BUTTON_GUIDE, 6},
                           {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 7},
                           {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8}};
    for (const SCase& b : cases) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.which = secondId;
        e.cbutton.button = b.button;
        e.cbutton.state = SDL_PRESSED;
        push(e);
        frame();
        EXPECT_EQ(gController[1].mButton[b.control], 1) << b.control;
        // Its pad is port 5 (channel 1): the same record button, but home has none.
        EXPECT_EQ(gController[5].mButton[b.control], b.button == SDL_CONTROLLER_BUTTON_GUIDE ? 0 : 1) << b.control;
        EXPECT_EQ(gController[0].mButton[b.control], 0) << "remote 0 is another controller";
        EXPECT_EQ(gController[4].mButton[b.control], 0) << "pad 0 is another controller";
        e.type = SDL_CONTROLLERBUTTONUP;
        e.cbutton.state = SDL_RELEASED;
        push(e);
        frame();
        EXPECT_EQ(gController[1].mButton[b.control], 0) << b.control;
    }
    SDL_Event stick{};
    stick.type = SDL_CONTROLLERAXISMOTION;
    stick.caxis.which = secondId;
    stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    stick.caxis.value = -32767; // up
    push(stick);
    frame();
    EXPECT_FLOAT_EQ(PlatformInputRemote(1).stick[1], 1.0f);
    ASSERT_EQ(pads.detach(second), 0);
    frames(2);
    EXPECT_FALSE(PlatformInputRemote(1).connected) << "unplugging disconnects the remote";
    EXPECT_EQ(gController[1].mType, 0);
    ASSERT_EQ(pads.detach(first), 0);
    frames(2);
    EXPECT_TRUE(PlatformInputRemote(0).connected) << "remote 0 stays with the keyboard";
    EXPECT_TRUE(PlatformInputPad(0).connected) << "and pad 0";
    key(SDL_SCANCODE_X, true);
    frame();
    EXPECT_EQ(PlatformInputPad(0).buttons, PAD_BUTTON_A);
    key(SDL_SCANCODE_X, false);
}

TEST_F(LiveControlsTest, AScriptWinsOverLiveInput) {
    VIWaitForRetrace();
    ASSERT_TRUE(VIHostWindowIsOpen());
    CInputScriptWriter script;
    script.at(0).remote(1, "connect");
    start(script);
    frame();
    EXPECT_FALSE(PlatformLiveInputRunning());
    key(SDL_SCANCODE_X, true);
    frames(2);
    EXPECT_FALSE(PlatformInputRemote(0).connected);
    EXPECT_FALSE(PlatformInputPad(0).connected);
    EXPECT_EQ(gController[0].mType, 0);
    EXPECT_EQ(gController[4].mType, 0);
    EXPECT_EQ(gController[1].mButton[0], 0);
    key(SDL_SCANCODE_X, false);
}

TEST_F(LiveControlsTest, WithoutTheWindowThereIsNoLiveRemote) {
    PlatformOverrideSetting("video", "none");
    VIInit();
    initControls();
    mStarted = true;
    frames(2);
    EXPECT_FALSE(VIHostWindowIsOpen());
    EXPECT_FALSE(PlatformLiveInputRunning());
    EXPECT_FALSE(PlatformInputRemote(0).connected);
    EXPECT_FALSE(PlatformInputPad(0).connected);
    // Closing the window stops it: its remote disconnects.
    PlatformOverrideSetting("video", "window");
    VIInit();
    frame();
    ASSERT_TRUE(VIHostWindowIsOpen());
    EXPECT_TRUE(PlatformLiveInputRunning());
    VIHostCloseWindow();
    PlatformInputAdvance(); // (a retrace would open the window again)
    EXPECT_FALSE(PlatformLiveInputRunning());
    EXPECT_FALSE(PlatformInputRemote(0).connected);
    EXPECT_FALSE(PlatformInputPad(0).connected);
}

} // namespace
