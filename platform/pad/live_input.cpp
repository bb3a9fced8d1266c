// Live input from the window's SDL2 events (see live_input.h and README.md).
#include "platform/pad/live_input.h"

#include "platform/os/host_sdl.h"
#include "platform/os/os_alloc.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi_window.h"

#include <cmath>
#include <initializer_list>

namespace {

struct SKeyButton {
    SDL_Scancode key;
    uint32_t remote;
    uint16_t pad; // the keyboard is pad channel 0 too, laid out as a game controller's pad
};

// Keys by their place on the keyboard (scancodes), so the layout does not move them.
const SKeyButton kKeys[] = {
    {SDL_SCANCODE_LEFT, KPAD_BUTTON_LEFT, PAD_BUTTON_LEFT},
    {SDL_SCANCODE_RIGHT, KPAD_BUTTON_RIGHT, PAD_BUTTON_RIGHT},
    {SDL_SCANCODE_UP, KPAD_BUTTON_UP, PAD_BUTTON_UP},
    {SDL_SCANCODE_DOWN, KPAD_BUTTON_DOWN, PAD_BUTTON_DOWN},
    {SDL_SCANCODE_X, KPAD_BUTTON_A, PAD_BUTTON_A},
    {SDL_SCANCODE_Z, KPAD_BUTTON_B, PAD_BUTTON_B},
    {SDL_SCANCODE_1, KPAD_BUTTON_1, PAD_BUTTON_X},
    {SDL_SCANCODE_2, KPAD_BUTTON_2, PAD_BUTTON_Y},
    {SDL_SCANCODE_RETURN, KPAD_BUTTON_PLUS, PAD_BUTTON_START},
    {SDL_SCANCODE_BACKSPACE, KPAD_BUTTON_MINUS, PAD_TRIGGER_Z},
    {SDL_SCANCODE_H, KPAD_BUTTON_HOME, 0},
    {SDL_SCANCODE_C, KPAD_BUTTON_C, PAD_TRIGGER_L},
    {SDL_SCANCODE_V, KPAD_BUTTON_Z, PAD_TRIGGER_R},
};

struct SControllerButton {
    uint8_t button; // SDL_CONTROLLER_BUTTON_*
    uint32_t remote;
    uint16_t pad;
};

const SControllerButton kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, KPAD_BUTTON_A, PAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, KPAD_BUTTON_B, PAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, KPAD_BUTTON_1, PAD_BUTTON_X},
    {SDL_CONTROLLER_BUTTON_Y, KPAD_BUTTON_2, PAD_BUTTON_Y},
    {SDL_CONTROLLER_BUTTON_START, KPAD_BUTTON_PLUS, PAD_BUTTON_START},
    {SDL_CONTROLLER_BUTTON_BACK, KPAD_BUTTON_MINUS, PAD_TRIGGER_Z},
    {SDL_CONTROLLER_BUTTON_GUIDE, KPAD_BUTTON_HOME, 0},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KPAD_BUTTON_C, PAD_TRIGGER_L},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KPAD_BUTTON_Z, PAD_TRIGGER_R},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KPAD_BUTTON_LEFT, PAD_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KPAD_BUTTON_RIGHT, PAD_BUTTON_RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KPAD_BUTTON_UP, PAD_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KPAD_BUTTON_DOWN, PAD_BUTTON_DOWN},
};

constexpr float kShake = 2.0f;     // g, as a script's default shake
constexpr float kDeadZone = 0.15f; // of a stick's travel: resting sticks drift
constexpr int kRemotes = WPAD_MAX_CONTROLLERS;

// Buttons as the samples see them. The events of a frame are handled together, so a press and its
// release in one frame (a quick click, or any click while a frame takes long) would cancel before
// a sample saw the button: a button pressed since the last sample shows held until one has.
struct SHeldButtons {
    uint32_t held = 0;      // down now
    uint32_t unsampled = 0; // went down since the last sample
    uint32_t shown() const { return held | unsampled; }
    void set(uint32_t buttons, bool down) {
        held = down ? held | buttons : held & ~buttons;
        unsampled |= down ? buttons : 0;
    }
};

struct SController {
    SDL_GameController* handle;
    SDL_JoystickID id;
    SHeldButtons hold;
    SHeldButtons padButtons;
    float axis[SDL_CONTROLLER_AXIS_MAX]; // -1 to 1 (triggers 0 to 1)
};

bool ourRunning = false;
SController ourControllers[kRemotes];
SHeldButtons ourKeyHold;
SHeldButtons ourKeyPad;
SHeldButtons ourMouseHold;
bool ourKeyStick[4];  // W A S D
bool ourKeyCStick[4]; // I J K L
bool ourShakeKey = false;
bool ourMouseSeen = false;
float ourMouse[2];

float axisValue(int16_t v) {
    float f = float(v) / 32767.0f;
    return f < -1.0f ? -1.0f : f;
}

float deadZone(float v) {
    return std::fabs(v) < kDeadZone ? 0.0f : v;
}

int8_t livePadAxis(float v, float sign) {
    return int8_t(std::lround(v * sign * 127.0f));
}

// A stick from four held keys (up, left, down, right), -127 to 127, y up; 0 when none is held.
void keyStick(const bool held[4], int8_t out[2]) {
    int x = int(held[3]) - int(held[1]);
    int y = int(held[0]) - int(held[2]);
    if (x != 0 || y != 0) {
        out[0] = int8_t(x * 127);
        out[1] = int8_t(y * 127);
    }
}

// The pad of channel `ch`: its controller's, and on channel 0 the keyboard's on top.
void publishPad(int ch, const SController& c) {
    SPlatformPadState& pad = PlatformInputLivePad(ch);
    pad.buttons = uint16_t(c.padButtons.shown());
    if (c.axis[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > 0.5f) {
        pad.buttons |= PAD_TRIGGER_L;
    }
    if (c.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > 0.5f) {
        pad.buttons |= PAD_TRIGGER_R;
    }
    pad.stick[0] = livePadAxis(c.axis[SDL_CONTROLLER_AXIS_LEFTX], 1.0f);
    pad.stick[1] = livePadAxis(c.axis[SDL_CONTROLLER_AXIS_LEFTY], -1.0f);
    pad.cstick[0] = livePadAxis(c.axis[SDL_CONTROLLER_AXIS_RIGHTX], 1.0f);
    pad.cstick[1] = livePadAxis(c.axis[SDL_CONTROLLER_AXIS_RIGHTY], -1.0f);
    if (ch == 0) {
        pad.buttons |= uint16_t(ourKeyPad.shown());
        keyStick(ourKeyStick, pad.stick);
        keyStick(ourKeyCStick, pad.cstick);
    }
}

// The remotes' and pads' state from what is held now.
void publish() {
    for (int ch = 0; ch < kRemotes; ++ch) {
        SPlatformRemoteState& r = PlatformInputLiveRemote(ch);
        const SController& c = ourControllers[ch];
        bool keyboard = ch == 0; // the keyboard and mouse play remote 0 and pad 0
        if (c.handle || keyboard) {
            publishPad(ch, c);
        }
        if (!r.connected) {
            continue;
        }
        r.extension = WPAD_DEV_FREESTYLE; // a Nunchuk is always attached: its stick is the left stick
        r.hold = c.hold.shown();
        r.stick[0] = deadZone(c.axis[SDL_CONTROLLER_AXIS_LEFTX]);
        r.stick[1] = -deadZone(c.axis[SDL_CONTROLLER_AXIS_LEFTY]); // SDL's y points down, the stick's up
        if (c.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > 0.5f) {
            r.hold |= KPAD_BUTTON_Z;
        }
        if (c.axis[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > 0.5f) {
            r.hold |= KPAD_BUTTON_C;
        }
        float rx = deadZone(c.axis[SDL_CONTROLLER_AXIS_RIGHTX]);
        float ry = deadZone(c.axis[SDL_CONTROLLER_AXIS_RIGHTY]);
        r.validity = 0;
        if (rx != 0.0f || ry != 0.0f) { // the right stick aims the pointer over the screen
            r.pointer[0] = rx;
            r.pointer[1] = ry;
            r.validity = 1;
        }
        if (keyboard) {
            r.hold |= ourKeyHold.shown() | ourMouseHold.shown();
            float kx = float(ourKeyStick[3]) - float(ourKeyStick[1]);
            float ky = float(ourKeyStick[0]) - float(ourKeyStick[2]);
            if (kx != 0.0f || ky != 0.0f) {
                r.stick[0] = kx;
                r.stick[1] = ky;
            }
            if (r.validity == 0 && ourMouseSeen) {
                r.pointer[0] = ourMouse[0];
                r.pointer[1] = ourMouse[1];
                r.validity = std::fabs(ourMouse[0]) <= 1.0f && std::fabs(ourMouse[1]) <= 1.0f ? 1 : 0;
            }
            r.distance = 1.0f;
        }
    }
}

SController* controllerById(SDL_JoystickID id) {
    for (SController& c : ourControllers) {
        if (c.handle && c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

void addController(const SHostSdl& sdl, int deviceIndex) {
    SDL_GameController* handle = sdl.GameControllerOpen(deviceIndex);
    if (!handle) {
        return; // not a game controller SDL knows: ignored
    }
    SDL_JoystickID id = sdl.JoystickInstanceID(sdl.GameControllerGetJoystick(handle));
    if (controllerById(id)) {
        sdl.GameControllerClose(handle); // already playing (SDL announces open ones again)
        return;
    }
    for (int ch = 0; ch < kRemotes; ++ch) {
        if (!ourControllers[ch].handle) {
            ourControllers[ch] = SController{handle, id, {}, {}, {}};
            PlatformInputConnectRemote(ch);
            PlatformInputLivePad(ch) = SPlatformPadState{};
            PlatformInputLivePad(ch).connected = true;
            return;
        }
    }
    sdl.GameControllerClose(handle); // a fifth controller plays nothing
}

void removeController(const SHostSdl& sdl, SController& c) {
    int ch = int(&c - ourControllers);
    sdl.GameControllerClose(c.handle);
    c = SController{};
    PlatformInputLivePad(ch) = SPlatformPadState{};
    if (ch != 0) {
        PlatformInputDisconnectRemote(ch);
    } else {
        PlatformInputLivePad(0).connected = true; // remote 0 and pad 0 stay with the keyboard
    }
}

void releaseKeys() {
    ourKeyHold = ourMouseHold = ourKeyPad = SHeldButtons{};
    ourShakeKey = false;
    for (int i = 0; i < 4; ++i) {
        ourKeyStick[i] = ourKeyCStick[i] = false;
    }
}

void onKey(SDL_Scancode key, bool down) {
    for (const SKeyButton& k : kKeys) {
        if (k.key == key) {
            ourKeyHold.set(k.remote, down);
            ourKeyPad.set(k.pad, down);
        }
    }
    const SDL_Scancode stick[4] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D};
    const SDL_Scancode cstick[4] = {SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L};
    for (int i = 0; i < 4; ++i) {
        if (stick[i] == key) {
            ourKeyStick[i] = down;
        }
        if (cstick[i] == key) {
            ourKeyCStick[i] = down;
        }
    }
    if (key == SDL_SCANCODE_SPACE) {
        ourShakeKey = down;
    }
}

void onEvent(const SDL_Event& event) {
    const SHostSdl* sdl = hostSdl();
    if (!sdl || !ourRunning) {
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        onKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        ourMouseSeen = VIHostFramePoint(event.motion.x, event.motion.y, &ourMouse[0], &ourMouse[1]);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint32_t button = event.button.button == SDL_BUTTON_LEFT    ? KPAD_BUTTON_A
                          : event.button.button == SDL_BUTTON_RIGHT ? KPAD_BUTTON_B
                                                                    : 0;
        ourMouseHold.set(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            ourMouseSeen = false; // the pointer left the screen
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            releaseKeys(); // key releases go to the other window
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        addController(*sdl, event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SController* c = controllerById(event.cdevice.which)) {
            removeController(*sdl, *c);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (SController* c = controllerById(event.cbutton.which)) {
            for (const SControllerButton& b : kControllerButtons) {
                if (b.button == event.cbutton.button) {
                    bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                    c->hold.set(b.remote, down);
                    c->padButtons.set(b.pad, down);
                }
            }
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSTICK && event.type == SDL_CONTROLLERBUTTONDOWN) {
                PlatformInputShake(int(c - ourControllers), 0, kShake);
            }
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (SController* c = controllerById(event.caxis.which)) {
            if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
                c->axis[event.caxis.axis] = axisValue(event.caxis.value);
            }
        }
        break;
    default:
        return;
    }
    publish();
}

void start() {
    const SHostSdl* sdl = hostSdl();
    if (!sdl) {
        return;
    }
    OSHostAllocScope host;
    // Without the controller subsystem the keyboard and mouse still play.
    sdl->InitSubSystem(SDL_INIT_GAMECONTROLLER);
    ourRunning = true;
    PlatformInputConnectRemote(0);
    PlatformInputLivePad(0) = SPlatformPadState{};
    PlatformInputLivePad(0).connected = true;
    VIHostSetEventHandler(onEvent);
    publish();
}

} // namespace

bool PlatformLiveInputUpdate() {
    bool wanted = VIHostWindowIsOpen() && !PlatformGetSetting("input");
    if (wanted && !ourRunning) {
        start();
    } else if (!wanted && ourRunning) {
        PlatformLiveInputStop();
    }
    if (ourRunning && ourShakeKey) {
        PlatformInputShake(0, 0, kShake); // every sample while the key is held
    }
    return ourRunning;
}

void PlatformLiveInputStop() {
    if (!ourRunning) {
        return;
    }
    VIHostSetEventHandler(nullptr);
    const SHostSdl* sdl = hostSdl();
    OSHostAllocScope host;
    for (int ch = 0; ch < kRemotes; ++ch) {
        if (ourControllers[ch].handle && sdl) {
            sdl->GameControllerClose(ourControllers[ch].handle);
        }
        ourControllers[ch] = SController{};
        PlatformInputDisconnectRemote(ch);
        PlatformInputLivePad(ch) = SPlatformPadState{};
    }
    if (sdl) {
        sdl->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    releaseKeys();
    ourMouseSeen = false;
    ourRunning = false;
}

bool PlatformLiveInputRunning() {
    return ourRunning;
}

void PlatformLiveInputSampled() {
    if (!ourRunning) {
        return;
    }
    for (SHeldButtons* buttons : {&ourKeyHold, &ourKeyPad, &ourMouseHold}) {
        buttons->unsampled = 0;
    }
    for (SController& c : ourControllers) {
        c.hold.unsampled = c.padButtons.unsampled = 0;
    }
    publish(); // releases the samples saw as presses show from the next one on
}
