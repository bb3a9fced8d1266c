// Logical controls: the per-port controller records the console reading fills, the per-player
// control instances that map logical controls ("Fire Weapon", "OK") onto buttons and axes, the
// idle timers behind the screen saver, the count of connected controllers, and the menu control
// mode in which remote buttons and the cross pad act as keyboard keys with repeat.
#pragma once

#include "engine/ground/strings/kvarray.h"

constexpr int kControllerPorts = 8; // 0 to 3 the remotes, 4 to 7 the pad ports
constexpr int kControllerButtons = 48;
constexpr int kControllerAxes = 25;
constexpr int kKeyCount = 600;
constexpr int kKeyBufferSize = 64;

// The last four state changes of one button.
struct SButtonHistory {
    SButtonHistory();

    int state[4];
    float time[4]; // newest: seconds since the change; older: seconds the state lasted
    int newest;    // index of the newest entry; 3 after construction
};

// One controller port. Button and axis indices are those the reading fills (see
// controller_reading.h).
struct SController {
    SController();

    // Axes, buttons, latches, menu directions, digital axes and the idle time back to rest.
    void resetState();
    // Sets the button's state; a change also sets or clears its latch and enters the history.
    void setButtonState(int button, int state);
    bool isPointerOn() const { return mPointerOn; }
    // Switches the port's pointer sensing when the setting changes (remote ports only).
    void setPointerOn(bool on);
    // The pointer in screen pixels; false unless it is on and axes 8 and 9 are valid.
    bool getPointerXY(float& x, float& y) const;

    int mType;    // 0 none, 1 just added, 5 remote, 6 with Nunchuk, 7 with Classic Controller
    int mMode;    // control mode, 8 at start, kept across disconnects
    int mUpdated; // 1 after every read
    int mAxisValid[kControllerAxes];
    int mOrientation; // holding style 1 to 5: how the cross pad maps to buttons 9 to 12
    float mAxis[kControllerAxes];
    int mMenuDirX; // -1, 0, 1 as last changed
    int mMenuDirY; // -1 is up
    int mLatched[kControllerButtons];
    bool mPointerOn;
    int mDigitalX;
    int mPrevDigitalX;
    int mDigitalY;
    int mPrevDigitalY;
    int mButton[kControllerButtons];
    int mPrevButton[kControllerButtons];
    SButtonHistory mHistory[kControllerButtons];
    float mIdleTime; // seconds since the last input
    int mPointerValidity;
    bool mProfileRequest; // a developer's request to profile the next frame, taken by the game
};

extern SController gController[kControllerPorts];

enum EControlMappingType { eControlUnmapped = 0, eControlButton = 1, eControlAxis = 2, eControlKey = 3 };

struct SControlMapping {
    int index;       // button, axis or key index; -1 when unmapped
    int type;        // EControlMappingType
    int invertGroup; // -1 none, else which of the instance's two invert flags negates the axis
};

// One player's controls. Every query is total: no controller, an index out of range or an
// unmapped control gives false or 0.0.
class SControlInstance {
  public:
    SControlInstance();

    float getControlState(int control) const;
    bool isPressed(int control) const;
    bool justPressed(int control) const;
    bool justReleased(int control) const;
    // Whether the button's latch was set; clears it (the press is consumed).
    bool debounce(int control);
    void debounceAll();
    SController* getPhysicalController() const;

    Array<SControlMapping> mMappings; // one per logical control
    bool mInvert[2];
    int mPort; // gController port, -1 for none
};

// A player's controls as the game object keeps them (it defines this,
// engine/game/game_object_calls.cpp); null without one.
SControlInstance* getControlInstance(int player);

// ---- Keys, mouse and timers ----------------------------------------------------------------
extern float gKeyboardIdleTimer;
extern float gMouseIdleTimer;
extern float gControllerChangedTimer;
extern int menuControlMode; // 0 off
extern int menuX[kControllerPorts];
extern int menuY[kControllerPorts];
extern float menuRepeatTimer[kControllerPorts];
extern signed char keyset[kKeyCount]; // non-zero: a pending key press
extern int keyScanMask;               // 127, or 511 with extended keys
extern bool overrideExtendedKeysSetting;
extern int keyBufferArray[kKeyBufferSize];
extern int keyBufferHead;
extern int keyBufferTail;
extern int mouseB;
extern int mouseWheel;
extern int mouseMickiesX;
extern int mouseMickiesY;

// Key codes the menu control mode sets (PC scan codes; 524 stands for the plus button).
enum {
    kKeyEscape = 1,
    kKeyEnter = 28,
    kKeyUp = 72,
    kKeyLeft = 75,
    kKeyRight = 77,
    kKeyDown = 80,
    kKeyPlus = 524,
};

void resetIdleControlTimers();
void updateIdleControlTimers(); // once a frame, by the reading, with videoDeltaT
float getMinIdleControlTimer();
int getControllersPluggedInCount();
// Reads and clears the button's latch on ports 0 to 7 in order; stops at the first set one.
bool wasButtonPressedOnAnyController(int button, int* port);
void debounceAllControls();
void unbufferKeyboard();
void clearInput();
int getMenuControlMode();
void setMenuControlMode(int mode); // 0 play, anything else menus
void processMenuControls();
bool processMenuControls(int port, float deltaT); // true when a key press was counted

// The key table.
class CKey {
  public:
    // The key's pending byte (0 for a code outside the table), then cleared.
    int debounce(int key);
    void clear();
    void allowExtendedKeys(bool allow);
};

extern CKey* gKey;
