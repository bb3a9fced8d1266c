// Controller reading and rumble (see controller_reading.h).
#include "engine/console/controller_reading.h"

#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/services/time/frame_time.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/pad/live_input.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

// Turns the samples of four remotes and four pads into one set of logical controls per port, and
// drives the motors. pollControls is the frame step: it samples the hardware, connects or
// disconnects ports, passes connected ones to readController or readGCController, then counts down
// rumble. Both readers write gController, where ports 0 to 3 are remotes and 4 to 7 pads.
// beginRead saves the old state before a reader changes it, and endRead compares the two.
// initControls must come first, since it gives the remote library its heap.
CForceFeedbackManager ourForceFeedbackManager;
CForceFeedbackManager* gForceFeedback = &ourForceFeedbackManager;
bool gIsRumbleEnabled = true;
CRemoteHeap wpadHeap;
void* wpadHeapPtr = nullptr;
KPADUnifiedWpadStatus uniRingBufs[kUniRingBufCount];
int gControllerListState = 1;
bool disableControlPolling = false;
// addController reads this when a port connects; a change does not by itself reach a remote that
// is already connected.
bool wiiUsePointer = true;

namespace {

constexpr uint32_t kHomeBit = KPAD_BUTTON_HOME;
constexpr uint32_t kResetCombo = KPAD_BUTTON_PLUS | KPAD_BUTTON_MINUS | KPAD_BUTTON_A | KPAD_BUTTON_B; // 0x1C10
constexpr float kWeakRumble = 0.3f;
constexpr float kRumbleStopRepeat = 0.5f; // seconds between repeated stops
constexpr float kShakeThreshold = 0.05f;
constexpr float kIdleThreshold = 0.05f;

KPADStatus theSamples[WPAD_MAX_CONTROLLERS][kRemoteSamplesPerPoll];
PADStatus thePads[PAD_MAX_CONTROLLERS];

// Clears a record but keeps what survives a disconnect.
void clearRecord(SController& c, bool keepIdleTime) {
    int orientation = c.mOrientation;
    int mode = c.mMode;
    float idle = c.mIdleTime;
    c = SController();
    c.mOrientation = orientation;
    c.mMode = mode;
    if (keepIdleTime) {
        c.mIdleTime = idle;
    }
}

// The motor is stopped before the record is cleared, because CForceFeedback::toggle ignores a port
// whose mType is 0. The pad mask is shifted down from channel 0, so port 5 resets channel 1.
void disconnect(int port) {
    ++gControllerListState;
    ourForceFeedbackManager.mForceFeedback[port].toggle(0.0f, 0.0f, 0.0f);
    clearRecord(gController[port], true);
    if (port < 4) {
        KPADReset();
    } else {
        PADReset(PAD_CHAN0_BIT >> (port - 4));
    }
}

// Must run before a reader changes any button: endRead finds presses and releases by comparing
// with the copies made here.
void beginRead(SController& c) {
    c.mUpdated = 1;
    c.mPrevDigitalX = c.mDigitalX;
    c.mPrevDigitalY = c.mDigitalY;
    std::memcpy(c.mPrevButton, c.mButton, sizeof(c.mButton));
}

// The steps every reader ends with: digital axes and menu directions, latches, idle time.
void endRead(SController& c) {
    // Control 9 wins over 10 and 11 over 12, so opposite directions held together give -1, not 0.
    c.mDigitalX = c.mButton[9] ? -1 : c.mButton[10] ? 1 : 0;
    c.mDigitalY = c.mButton[11] ? -1 : c.mButton[12] ? 1 : 0;
    // Written only when the direction changes. A held direction is therefore reported once, and
    // letting go writes 0.
    if (c.mDigitalX != c.mPrevDigitalX) {
        c.mMenuDirX = c.mDigitalX;
    }
    if (c.mDigitalY != c.mPrevDigitalY) {
        c.mMenuDirY = c.mDigitalY;
    }
    bool active = c.mDigitalX != 0 || c.mDigitalY != 0;
    for (int b = 0; b < kControllerButtons; ++b) {
        if (c.mButton[b] != c.mPrevButton[b]) {
            // A press sets the latch and a release clears it. While a button stays held the latch
            // is left alone, so once a reader has cleared it, it stays clear until the next press.
            c.mLatched[b] = c.mButton[b];
        }
        active |= c.mButton[b] != 0;
    }
    for (float a : c.mAxis) {
        active |= std::fabs(a) > kIdleThreshold;
    }
    if (active) {
        c.mIdleTime = 0.0f;
    }
}

// Each row is a hardware bit and two logical controls. A row that names the same control twice
// sets it once; the remote's A row sets both 28 and 0.
void setButtons(SController& c, uint32_t held, const uint32_t (*table)[3], int rows) {
    for (int r = 0; r < rows; ++r) {
        int down = (held & table[r][0]) != 0;
        c.setButtonState(int(table[r][1]), down);
        if (table[r][2] != table[r][1]) {
            c.setButtonState(int(table[r][2]), down);
        }
    }
}

// Scales a raw stick value to -1 to 1, cutting off what lies beyond the limit. With limit 55, 22
// gives 0.4 and 70 gives 1.0.
float clampStick(int v, int limit) {
    int clamped = v < -limit ? -limit : v > limit ? limit : v;
    return float(clamped) / float(limit);
}

} // namespace

// ---- Rumble ----------------------------------------------------------------------------------

CForceFeedback::CForceFeedback() : mPort(-1), mTimeLeft(0.0f), mEnabled(0), mMotorOn(false) {}

// A stop request passes even while rumble is disabled, so a running motor can still be turned off.
// A strength between 0 and 0.3 neither starts nor stops the motor: toggle(0.2, 0, 1) leaves it as
// it was and only sets the time left to 1 second.
void CForceFeedback::toggle(float strength1, float strength2, float duration) {
    bool stopRequest = strength1 == 0.0f && strength2 == 0.0f;
    if (!mEnabled && !stopRequest) {
        return;
    }
    if (mPort < 0 || mPort >= kControllerPorts || gController[mPort].mType == 0) {
        return;
    }
    bool weak = false;
    if (strength1 > 0.0f && strength1 < kWeakRumble) {
        strength1 = 0.0f;
        weak = true;
    }
    if (strength2 > 0.0f && strength2 < kWeakRumble) {
        strength2 = 0.0f;
        weak = true;
    }
    if (strength1 > 0.0f || strength2 > 0.0f) {
        if (mPort < 4) {
            WPADControlMotor(mPort, WPAD_MOTOR_RUMBLE);
        } else {
            PADControlMotor(mPort - 4, PAD_MOTOR_RUMBLE);
        }
        mMotorOn = true;
    } else if (!weak) {
        if (mPort < 4) {
            WPADControlMotor(mPort, WPAD_MOTOR_STOP);
        } else {
            PADControlMotor(mPort - 4, PAD_MOTOR_STOP_HARD);
        }
        mMotorOn = false;
    }
    mTimeLeft = duration;
}

void CForceFeedbackManager::toggle(int port, float strength1, float strength2, float duration) {
    if (port >= 0 && port < kControllerPorts) {
        mForceFeedback[port].toggle(strength1, strength2, duration);
    }
}

bool CForceFeedbackManager::isActive(int port) const {
    return port >= 0 && port < kControllerPorts && mForceFeedback[port].mMotorOn;
}

// ---- The remote library's memory ---------------------------------------------------------

void* allocForWPAD(unsigned long size) {
    // The heap takes an int, so a larger size would turn negative in the cast; it is refused with
    // null instead.
    if (size > 0x7FFFFFFFul) {
        return nullptr;
    }
    return wordToAddress(wpadHeap.allocMemory(int(size)));
}

int freeForWPAD(void* block) {
    wpadHeap.freeMemory(addressToWord(block));
    return 0;
}

// ---- Start and stop --------------------------------------------------------------------------

void initControls() {
    debugPrintf("sizeof(uniRingBufs) = %d\n", int(sizeof(uniRingBufs)));
    for (SController& c : gController) {
        c = SController();
        // A port unused since start-up counts as idle for the longest possible time.
        c.mIdleTime = FLT_MAX;
        c.mOrientation = 1;
        // Mode 8 is one of the two modes in which readController accepts the Nunchuk's stick and
        // acceleration.
        c.mMode = 8;
    }
    wpadHeapPtr = ourMemAlign2(64, kWpadHeapSize);
    if (!wpadHeapPtr) {
        gtfoSourceFile = "wiicont";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Can't allocate memory for the wpad, there's big trouble.");
    }
    // The heap must be ready and its two functions registered before WPADInit, which may allocate
    // through them.
    wpadHeap.init(addressToWord(wpadHeapPtr), kWpadHeapSize, 32, 32);
    WPADRegisterAllocator(allocForWPAD, freeForWPAD);
    WPADInit();
    KPADInitEx(uniRingBufs, kUniRingBufCount);
    PADInit();
    for (int i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
        KPADSetAccParam(i, 0.3f, 0.85f);
        KPADSetPosParam(i, 0.05f, 1.0f);
    }
    pollControls();
}

// The motors are stopped while the records still hold their types; after the clearing below,
// toggle would ignore the request. The heap is shut down before the block beneath it is freed.
void killControls() {
    for (int port = 0; port < kControllerPorts; ++port) {
        ourForceFeedbackManager.toggle(port, 0.0f, 0.0f, 0.3f);
    }
    for (SController& c : gController) {
        c = SController();
    }
    wpadHeap.kill();
    ourFree(wpadHeapPtr);
    wpadHeapPtr = nullptr;
}

// ---- Connecting --------------------------------------------------------------------------------

int addController(int port) {
    SController& c = gController[port];
    clearRecord(c, false);
    // A non-zero type marks the port as connected, which the rumble stop below requires.
    // pollControls replaces it with 5, 6 or 7 for a remote; a pad keeps 1.
    c.mType = 1;
    c.mUpdated = 1;
    for (int a : {2, 3, 4, 5, 6, 7, 11, 12, 13, 14}) {
        c.mAxisValid[a] = 1;
    }
    if (port >= 0 && port < kControllerPorts) {
        CForceFeedback& ff = ourForceFeedbackManager.mForceFeedback[port];
        ff.toggle(0.0f, 0.0f, 0.0f);
        ff.mPort = port;
        ff.mEnabled = 1;
    }
    if (port < 4) {
        if (wiiUsePointer) {
            KPADEnableDPD(port);
            KPADEnableAimingMode(port);
        } else {
            KPADDisableDPD(port);
        }
        c.mPointerOn = wiiUsePointer;
    }
    // Returns the count from before this connection. Disconnecting raises it too, so a changed
    // value means the set of controllers has changed.
    return gControllerListState++;
}

// ---- Per frame ---------------------------------------------------------------------------------

bool controllerInputCanArrive() {
    return PlatformInputHasPendingLines() || PlatformLiveInputRunning();
}

void pollControls() {
    if (disableControlPolling) {
        return;
    }
    for (int i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
        // The button mode is switched only for this read and put back right after it.
        uint8_t mode = KPADGetButtonProcMode(i);
        KPADSetButtonProcMode(i, KPAD_BUTTON_PROC_MODE_TIGHT);
        // Clears the sample the readers use, so nothing from an earlier poll remains when the read
        // returns no data.
        std::memset(&theSamples[i][0], 0, sizeof(KPADStatus));
        int n = KPADRead(i, theSamples[i], kRemoteSamplesPerPoll);
        KPADSetButtonProcMode(i, mode);
        if (n <= 0) {
            // The error makes readController return at once, so the port keeps its previous
            // buttons and axes instead of appearing released.
            theSamples[i][0].wpad_err = WPAD_ERR_TRANSFER; // nothing new
        }
        for (int k = 1; k < n; ++k) {
            // Only sample 0, the newest, is passed on. If Home was down in sample 2 alone, its bit
            // is merged here; other buttons count only as sample 0 has them.
            theSamples[i][0].hold |= theSamples[i][k].hold & kHomeBit; // a short Home press is not lost
        }
    }
    // Read the pads: a port counts as connected only when a pad answers there.
    PADRead(thePads);
    updateIdleControlTimers();

    for (int port = 0; port < kControllerPorts; ++port) {
        SController& c = gController[port];
        if (port < 4) {
            uint32_t type = WPAD_DEV_UNKNOWN;
            int32_t result = WPADProbe(port, &type);
            if (result == WPAD_ERR_NO_CONTROLLER && c.mType != 0) {
                disconnect(port);
            } else if (result == WPAD_ERR_NONE && type != WPAD_DEV_NOT_FOUND) {
                if (c.mType == 0) {
                    addController(port);
                }
                if (type == WPAD_DEV_FREESTYLE) {
                    c.mType = 6;
                } else if (type == WPAD_DEV_CLASSIC) {
                    c.mType = 7;
                    // Only the default holding style is swapped, 1 to 5 here and back when the
                    // extension is gone; styles 2 to 4 are kept.
                    if (c.mOrientation == 1) {
                        c.mOrientation = 5;
                    }
                } else {
                    c.mType = 5;
                    if (c.mOrientation == 5) {
                        c.mOrientation = 1;
                    }
                }
            }
            // The probe's answer replaces a missing-controller error in the sample, so a remote
            // that the probe finds is still read in this frame.
            if (theSamples[port][0].wpad_err == WPAD_ERR_NO_CONTROLLER) {
                theSamples[port][0].wpad_err = int8_t(result);
            }
        } else {
            const PADStatus& pad = thePads[port - 4];
            if (pad.err == PAD_ERR_NO_CONTROLLER && c.mType != 0) {
                disconnect(port);
            } else if (pad.err == PAD_ERR_NONE && c.mType == 0) {
                addController(port);
            }
        }
        if (c.mType != 0) {
            if (port < 4) {
                readController(port, &theSamples[port][0]);
            } else {
                readGCController(port, &thePads[port - 4]);
            }
        }
    }

    processMenuControls();

    for (CForceFeedback& ff : ourForceFeedbackManager.mForceFeedback) {
        if (!ff.mEnabled || ff.mPort < 0 || ff.mPort >= kControllerPorts) {
            continue;
        }
        // A deltaT of 32768 is half a second.
        ff.mTimeLeft -= float(deltaT) / 65536.0f; // 16.16 seconds
        if (ff.mTimeLeft < 0.0f) {
            // toggle stores its duration of 0 in mTimeLeft, so the repeat interval has to be set
            // after the call.
            ff.toggle(0.0f, 0.0f, 0.0f);
            ff.mTimeLeft = kRumbleStopRepeat; // the stop is repeated every half second
        }
    }
}

void readController(int port, KPADStatus* s) {
    SController& c = gController[port];
    bool nunchuk = s->dev_type == WPAD_DEV_FREESTYLE && (c.mMode == 6 || c.mMode == 8);
    if (s->wpad_err != WPAD_ERR_NONE) {
        return;
    }
    beginRead(c);
    // Plus, Minus, A and B held together reset the record. Only Home is read from this sample, and
    // the return skips the axes, the other buttons and endRead.
    if ((s->hold & kResetCombo) == kResetCombo) {
        c.resetState();
        c.setButtonState(6, (s->hold & kHomeBit) != 0);
        return;
    }

    float* axis = c.mAxis;
    axis[0] = axis[1] = 0.0f;
    if (nunchuk) {
        const auto& fs = s->ex_status.fs;
        // The differences are old minus new, so they must be taken before axes 5 to 7 are
        // overwritten. Going from 0.2 to 0.5 gives -0.3.
        axis[18] = axis[5] - fs.acc.x;
        axis[19] = axis[6] - fs.acc.y;
        axis[20] = axis[7] - fs.acc.z;
        axis[5] = fs.acc.x;
        axis[6] = fs.acc.y;
        axis[7] = fs.acc.z;
        axis[11] = fs.stick.x;
        axis[12] = -fs.stick.y;
        axis[13] = fs.acc_speed;
        axis[0] = fs.stick.x;
        axis[1] = -fs.stick.y;
    } else {
        // Without a usable Nunchuk its axes are zeroed, or the last stick position would stay in
        // force after it is unplugged.
        for (int a : {5, 6, 7, 11, 12, 13, 18, 19, 20}) {
            axis[a] = 0.0f;
        }
    }
    for (int a = 21; a <= 24; ++a) {
        axis[a] = 0.0f;
    }
    for (int b = 16; b <= 27; ++b) {
        c.setButtonState(b, 0);
    }

    // Remote bit, logical control, second logical control.
    static const uint32_t kButtons[][3] = {
        {KPAD_BUTTON_PLUS, 4, 4}, {KPAD_BUTTON_MINUS, 5, 5}, {KPAD_BUTTON_HOME, 6, 6},
        {KPAD_BUTTON_A, 28, 0},   {KPAD_BUTTON_1, 29, 2},    {KPAD_BUTTON_2, 30, 3},
        {KPAD_BUTTON_B, 31, 1},   {KPAD_BUTTON_Z, 7, 7},     {KPAD_BUTTON_C, 8, 8},
    };
    setButtons(c, s->hold, kButtons, int(sizeof(kButtons) / sizeof(kButtons[0])));

    // As with the Nunchuk, the change is computed while axes 2 to 4 still hold the previous
    // reading.
    axis[15] = axis[2] - s->acc.x;
    axis[16] = axis[3] - s->acc.y;
    axis[17] = axis[4] - s->acc.z;
    axis[2] = s->acc.x;
    axis[3] = s->acc.y;
    axis[4] = s->acc.z;
    axis[14] = s->acc_speed;

    c.mPointerValidity = s->dpd_valid_fg;
    int pointerValid = s->dpd_valid_fg != 0;
    // Position and distance share one validity. When the pointer is lost they read 0, so
    // mAxisValid is what tells that apart from a real position of 0.
    c.mAxisValid[8] = c.mAxisValid[9] = c.mAxisValid[10] = pointerValid;
    axis[8] = pointerValid ? s->pos.x : 0.0f;
    axis[9] = pointerValid ? s->pos.y : 0.0f;
    axis[10] = pointerValid ? s->dist : 0.0f;

    // Cross pad by holding style: which bit feeds controls 9, 10, 11, 12.
    uint32_t left = KPAD_BUTTON_LEFT, right = KPAD_BUTTON_RIGHT, down = KPAD_BUTTON_DOWN, up = KPAD_BUTTON_UP;
    uint32_t pad[4];
    // Turns the cross pad with the remote. In style 2 the physical Up feeds control 9, which
    // endRead reports as -1 on the horizontal axis. Styles 1 and 5 take the default, unturned
    // layout.
    switch (c.mOrientation) {
    case 2:
        pad[0] = up, pad[1] = down, pad[2] = right, pad[3] = left;
        break;
    case 3:
        pad[0] = right, pad[1] = left, pad[2] = down, pad[3] = up;
        break;
    case 4:
        pad[0] = down, pad[1] = up, pad[2] = left, pad[3] = right;
        break;
    default:
        pad[0] = left, pad[1] = right, pad[2] = up, pad[3] = down;
        break;
    }
    for (int k = 0; k < 4; ++k) {
        c.setButtonState(9 + k, (s->hold & pad[k]) != 0);
    }

    // The test is signed, so only acceleration along the positive direction sets the control: 0.3
    // times a magnitude of 1.0 passes 0.05, while -0.3 does not.
    c.setButtonState(13, s->acc.x * s->acc_value > kShakeThreshold);
    c.setButtonState(14, s->acc.y * s->acc_value > kShakeThreshold);
    c.setButtonState(15, s->acc.z * s->acc_value > kShakeThreshold);

    endRead(c);
}

void readGCController(int port, PADStatus* s) {
    SController& c = gController[port];
    beginRead(c);
    // The main stick reaches full deflection at 55 and the second stick at 46, so each gets its
    // own limit.
    c.mAxis[11] = clampStick(s->stickX, 55);
    c.mAxis[12] = clampStick(s->stickY, 55);
    c.mAxis[8] = clampStick(s->substickX, 46);
    c.mAxis[9] = clampStick(s->substickY, 46);
    // Columns are pad bit, logical control and second logical control. A, B, X and Y set the same
    // pairs as the remote's A, B, 1 and 2, so code that reads either number works with both
    // devices.
    static const uint32_t kButtons[][3] = {
        {PAD_BUTTON_A, 0, 28},    {PAD_BUTTON_B, 1, 31},      {PAD_BUTTON_X, 2, 29},   {PAD_BUTTON_Y, 3, 30},
        {PAD_BUTTON_START, 4, 4}, {PAD_TRIGGER_Z, 5, 5},      {PAD_TRIGGER_R, 7, 7},   {PAD_TRIGGER_L, 8, 8},
        {PAD_BUTTON_LEFT, 9, 9},  {PAD_BUTTON_RIGHT, 10, 10}, {PAD_BUTTON_UP, 11, 11}, {PAD_BUTTON_DOWN, 12, 12},
    };
    setButtons(c, s->button, kButtons, int(sizeof(kButtons) / sizeof(kButtons[0])));
    endRead(c);
}
