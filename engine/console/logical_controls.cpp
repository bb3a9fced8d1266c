// Logical controls (see logical_controls.h).
#include "engine/console/logical_controls.h"

#include "engine/ground/diagnostics/profile.h"
#include "engine/render/backend/wiirend.h"
#include "engine/services/time/frame_time.h"
#include "platform/pad/kpad.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// Keeps the state of eight controller ports and answers questions about it by logical control.
// setButtonState checks a new state against mPrevButton and feeds the latch and the history;
// SControlInstance turns a control number into a button or axis of gController[mPort]. Latches and
// keyset hold a press until a reader takes it, so the first reader gets it. In menu mode
// processMenuControls turns directions and three buttons into keyset entries, which CKey::debounce
// hands out. It works from the difference between mButton and mPrevButton, so it has to run once
// per reading, before the next one.
SController gController[kControllerPorts];

float gKeyboardIdleTimer = 0.0f;
float gMouseIdleTimer = 0.0f;
float gControllerChangedTimer = 0.0f;
int menuControlMode = 0;
int menuX[kControllerPorts];
int menuY[kControllerPorts];
float menuRepeatTimer[kControllerPorts];
signed char keyset[kKeyCount];
int keyScanMask = 127;
bool overrideExtendedKeysSetting = false;
int keyBufferArray[kKeyBufferSize];
int keyBufferHead = 0;
int keyBufferTail = 0;
int mouseB = 0;
int mouseWheel = 0;
int mouseMickiesX = 0;
int mouseMickiesY = 0;

namespace {

CKey ourKey;

ProfileTag profileTag_controls_processMenuControls("controls_processMenuControls");
ProfileTag profileTag_controls_processMenuControls_index_dt("controls_processMenuControls_index_dt");

constexpr float kMenuRepeatDelay = 0.35f; // seconds from a press to the first repeat
constexpr float kMenuRepeatRate = 0.1f;   // seconds between further repeats

void clearLatches(SController& c) {
    std::memset(c.mLatched, 0, sizeof(c.mLatched));
}

// The mapping of `control`, or null for no controller, an index out of range or an unmapped
// control.
const SControlMapping* mappingOf(const SControlInstance& p, int control) {
    // mPort is -1 for an instance without a controller, so the port is checked here before a query
    // indexes gController with it.
    if (p.mPort < 0 || p.mPort >= kControllerPorts || control < 0 || control >= p.mMappings.mCount) {
        return nullptr;
    }
    const SControlMapping& m = p.mMappings[control];
    if (m.type == eControlUnmapped || m.index < 0) {
        return nullptr;
    }
    return &m;
}

// The button the queries read: the mapping's index whatever its type, when it is a button.
int buttonOf(const SControlInstance& p, int control) {
    const SControlMapping* m = mappingOf(p, control);
    // An axis mapping with index 8 therefore makes isPressed read button 8. An index of 48 or more
    // gives -1, which the callers test before they touch mButton.
    return m && m->index < kControllerButtons ? m->index : -1;
}

// Sets a key from a down state; true when it went down.
bool setKeyFromState(int key, bool down, bool wasDown) {
    // Only a change writes the key: once CKey::debounce has taken it, it stays clear while the
    // button is held. A release also clears a press that nobody took.
    if (down == wasDown) {
        return false;
    }
    keyset[key] = down ? 1 : 0;
    return down;
}

} // namespace

CKey* gKey = &ourKey;

// ---- Controller records -----------------------------------------------------------------------

SButtonHistory::SButtonHistory() : state{0, 0, 0, 0}, time{0.0f, 0.0f, 0.0f, 0.0f}, newest(3) {}

SController::SController()
    : mType(0), mMode(0), mUpdated(0), mAxisValid{}, mOrientation(0), mAxis{}, mMenuDirX(0), mMenuDirY(0), mLatched{},
      mPointerOn(false), mDigitalX(0), mPrevDigitalX(0), mDigitalY(0), mPrevDigitalY(0), mButton{}, mPrevButton{},
      mIdleTime(0.0f), mPointerValidity(0), mProfileRequest(false) {}

void SController::resetState() {
    for (float& a : mAxis) {
        a = 0.0f;
    }
    for (int b = 0; b < kControllerButtons; ++b) {
        // Current and previous state go to 0 together, so a button held at the reset does not
        // count as just released. The type, the mode and the pointer setting are kept.
        mLatched[b] = mButton[b] = mPrevButton[b] = 0;
        mHistory[b] = SButtonHistory();
    }
    mMenuDirX = mMenuDirY = 0;
    mDigitalX = mPrevDigitalX = mDigitalY = mPrevDigitalY = 0;
    mIdleTime = 0.0f;
}

void SController::setButtonState(int button, int state) {
    mButton[button] = state;
    // The comparison is with mPrevButton, which this method does not advance. Repeating a changed
    // state before mPrevButton moves on enters it in the history again.
    if (state == mPrevButton[button]) {
        return;
    }
    // A release stores 0 here, so a press that is released before anyone consumes it is lost to
    // debounce.
    mLatched[button] = state;
    SButtonHistory& h = mHistory[button];
    // The ring runs downwards: 3, 2, 1, 0, then 3 again. The entry before the newest is therefore
    // at (newest + 1) % 4.
    h.newest = h.newest == 0 ? 3 : h.newest - 1;
    h.state[h.newest] = state;
    h.time[h.newest] = 0.0f;
}

void SController::setPointerOn(bool on) {
    if (on == mPointerOn) {
        return;
    }
    mPointerOn = on;
    // The port is the record's position in gController, so this must be called on an element of
    // that array. Ports 4 to 7 only store the flag.
    int port = int(this - gController);
    if (port >= 0 && port < 4) {
        if (on) {
            KPADEnableDPD(port);
        } else {
            KPADDisableDPD(port);
        }
    }
}

bool SController::getPointerXY(float& x, float& y) const {
    if (!mPointerOn || !mAxisValid[8] || !mAxisValid[9]) {
        return false;
    }
    float halfW = float(PIXX) / 2.0f;
    float halfH = float(PIXY) / 2.0f;
    // The axes run from -1 to 1 around the screen centre: on a 640-pixel width, 0.5 gives 320 +
    // 0.5 * 320 = 480 and -1 gives 0.
    x = halfW + mAxis[8] * halfW;
    y = halfH + mAxis[9] * halfH;
    return true;
}

// ---- Control instances ---------------------------------------------------------------------

SControlInstance::SControlInstance() : mInvert{false, false}, mPort(0) {}

float SControlInstance::getControlState(int control) const {
    const SControlMapping* m = mappingOf(*this, control);
    if (!m) {
        return 0.0f;
    }
    const SController& c = gController[mPort];
    if (m->type == eControlAxis) {
        if (m->index >= kControllerAxes) {
            return 0.0f;
        }
        float v = c.mAxis[m->index];
        // Only groups 0 and 1 may index mInvert; -1 and other values leave the axis as it is.
        if ((m->invertGroup == 0 || m->invertGroup == 1) && mInvert[m->invertGroup]) {
            v = -v;
        }
        return v;
    }
    if (m->index >= kControllerButtons) {
        return 0.0f;
    }
    return c.mButton[m->index] ? 1.0f : 0.0f;
}

bool SControlInstance::isPressed(int control) const {
    int b = buttonOf(*this, control);
    return b >= 0 && gController[mPort].mButton[b] != 0;
}

// Consumes nothing: several callers can see the same press, and it holds until mPrevButton catches
// up with mButton.
bool SControlInstance::justPressed(int control) const {
    int b = buttonOf(*this, control);
    return b >= 0 && gController[mPort].mButton[b] != 0 && gController[mPort].mPrevButton[b] == 0;
}

bool SControlInstance::justReleased(int control) const {
    int b = buttonOf(*this, control);
    return b >= 0 && gController[mPort].mButton[b] == 0 && gController[mPort].mPrevButton[b] != 0;
}

bool SControlInstance::debounce(int control) {
    int b = buttonOf(*this, control);
    if (b < 0) {
        return false;
    }
    int latched = gController[mPort].mLatched[b];
    gController[mPort].mLatched[b] = 0;
    return latched != 0;
}

void SControlInstance::debounceAll() {
    if (mPort >= 0 && mPort < kControllerPorts) {
        clearLatches(gController[mPort]);
    }
}

SController* SControlInstance::getPhysicalController() const {
    return mPort >= 0 && mPort < kControllerPorts ? &gController[mPort] : nullptr;
}

// ---- Idle timers and module functions ----------------------------------------------------

void resetIdleControlTimers() {
    gKeyboardIdleTimer = gMouseIdleTimer = gControllerChangedTimer = 0.0f;
    for (SController& c : gController) {
        c.mIdleTime = 0.0f;
    }
}

void updateIdleControlTimers() {
    float step = videoDeltaT;
    gKeyboardIdleTimer += step;
    gMouseIdleTimer += step;
    gControllerChangedTimer += step;
    for (SController& c : gController) {
        if (c.mType == 0) {
            continue;
        }
        c.mIdleTime += step;
        for (SButtonHistory& h : c.mHistory) {
            // Only the newest entry ages. When setButtonState moves on, the older entry keeps the
            // time its state lasted.
            h.time[h.newest] += step;
        }
    }
}

float getMinIdleControlTimer() {
    float least = gKeyboardIdleTimer < gMouseIdleTimer ? gKeyboardIdleTimer : gMouseIdleTimer;
    for (const SController& c : gController) {
        // Empty ports are left out because updateIdleControlTimers does not advance them; their
        // stale value would hold the minimum down.
        if (c.mType != 0 && c.mIdleTime < least) {
            least = c.mIdleTime;
        }
    }
    return gControllerChangedTimer < least ? gControllerChangedTimer : least;
}

int getControllersPluggedInCount() {
    int count = 0;
    for (const SController& c : gController) {
        count += c.mType != 0;
    }
    return count;
}

bool wasButtonPressedOnAnyController(int button, int* port) {
    if (button < 0 || button >= kControllerButtons) {
        return false;
    }
    for (int p = 0; p < kControllerPorts; ++p) {
        SController& c = gController[p];
        if (c.mType == 0) {
            continue;
        }
        int latched = c.mLatched[button];
        // Stopping at the first set latch leaves later ports pending: with ports 1 and 3 pressed,
        // this call reports 1 and the next reports 3. When nothing is found, *port is not written.
        c.mLatched[button] = 0;
        if (latched) {
            if (port) {
                *port = p;
            }
            return true;
        }
    }
    return false;
}

void debounceAllControls() {
    for (SController& c : gController) {
        clearLatches(c);
    }
    // With the menu mode off, pending keys are kept.
    if (menuControlMode != 0) {
        std::memset(keyset, 0, sizeof(keyset));
    }
}

void unbufferKeyboard() {
    keyBufferHead = keyBufferTail = 0;
}

void clearInput() {
    mouseB = mouseWheel = mouseMickiesX = mouseMickiesY = 0;
    std::memset(keyset, 0, sizeof(keyset));
    unbufferKeyboard();
    for (SController& c : gController) {
        // Only pending presses are dropped. mButton stays, so a button still held goes on
        // answering isPressed.
        clearLatches(c);
        c.mMenuDirX = c.mMenuDirY = 0;
    }
}

// ---- Menu control mode ---------------------------------------------------------------------

int getMenuControlMode() {
    return menuControlMode;
}

void setMenuControlMode(int mode) {
    if (mode == menuControlMode) {
        return;
    }
    menuControlMode = mode;
    for (int p = 0; p < kControllerPorts; ++p) {
        menuX[p] = menuY[p] = 0;
        // A zero timer expires at the next pass, so a direction already held is reported at once
        // and then repeats at kMenuRepeatRate, without the longer first delay.
        menuRepeatTimer[p] = 0.0f;
    }
}

void processMenuControls() {
    ProfileScope scope(profileTag_controls_processMenuControls);
    if (menuControlMode == 0) {
        return;
    }
    for (int p = 0; p < kControllerPorts; ++p) {
        processMenuControls(p, videoDeltaT);
    }
}

// Does not look at menuControlMode; the overload without arguments does that. Each port has its
// own repeat state, but all ports write the same keyset.
bool processMenuControls(int port, float deltaT) {
    ProfileScope scope(profileTag_controls_processMenuControls_index_dt);
    if (port < 0 || port >= kControllerPorts || gController[port].mType == 0) {
        return false;
    }
    SController& c = gController[port];
    if (c.mMenuDirX != 0 || c.mMenuDirY != 0) {
        menuRepeatTimer[port] -= deltaT;
        // Clearing the remembered direction makes the comparisons below see a change. With deltaT
        // 0.1 a held direction is reported in frame 1 (timer 0.25), again in frame 4 (-0.05), and
        // then at the 0.1 rate. The timer is set, not added to, so one call gives at most one
        // repeat.
        if (menuRepeatTimer[port] <= 0.0f) {
            menuX[port] = menuY[port] = 0; // report the held direction again
            menuRepeatTimer[port] = kMenuRepeatRate;
        }
    } else {
        menuRepeatTimer[port] = kMenuRepeatDelay;
    }
    bool pressed = false;
    if (c.mMenuDirX != menuX[port]) {
        menuX[port] = c.mMenuDirX;
        // Both keys of the pair are written, so going straight from left to right also clears a
        // pending left.
        keyset[kKeyLeft] = c.mMenuDirX < 0;
        keyset[kKeyRight] = c.mMenuDirX > 0;
        pressed |= c.mMenuDirX != 0;
    }
    if (c.mMenuDirY != menuY[port]) {
        menuY[port] = c.mMenuDirY;
        keyset[kKeyUp] = c.mMenuDirY < 0;
        keyset[kKeyDown] = c.mMenuDirY > 0;
        pressed |= c.mMenuDirY != 0;
    }
    // Pairs of button index and key. They bypass the timer above, so holding one gives a single
    // press.
    const int buttons[3][2] = {{4, kKeyPlus}, {28, kKeyEnter}, {31, kKeyEscape}};
    for (const auto& bk : buttons) {
        pressed |= setKeyFromState(bk[1], c.mButton[bk[0]] != 0, c.mPrevButton[bk[0]] != 0);
    }
    return pressed;
}

// ---- Keys ----------------------------------------------------------------------------------

int CKey::debounce(int key) {
    if (key < 0 || key >= kKeyCount) {
        return 0;
    }
    int value = keyset[key];
    keyset[key] = 0;
    return value;
}

void CKey::clear() {
    // Empties only the key buffer; pending presses in keyset stay.
    unbufferKeyboard();
}

void CKey::allowExtendedKeys(bool allow) {
    // The override is read only here, so changing overrideExtendedKeysSetting takes effect at the
    // next call.
    keyScanMask = allow || overrideExtendedKeysSetting ? 511 : 127;
}
