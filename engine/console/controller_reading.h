// Controller reading and rumble: once per presented frame the remotes (ports 0 to 3, with
// their Nunchuk or Classic Controller) and the pad ports (4 to 7) are probed, added or dropped,
// and read into the controller records of logical_controls.h; the menu control layer runs and
// rumble counts down. The remote library takes its memory from a remote heap of our own.
//
// What the remote reader fills, by index: axes 0, 1 main stick; 2-4 remote acceleration; 5-7
// Nunchuk acceleration; 8, 9 pointer (pad: C stick); 10 pointer distance; 11, 12 Nunchuk
// stick x, -y (pad: main stick); 13 Nunchuk, 14 remote acceleration speed; 15-17 and 18-20
// the change of the remote's and Nunchuk's acceleration since the last read (previous -
// current). Buttons: 0 A, 1 B, 2 the 1 button, 3 the 2 button, 4 plus, 5 minus, 6 home, 7 Z,
// 8 C, 9-12 the cross pad by holding style, 13-15 shakes along x, y, z, 28 A, 29 1, 30 2, 31 B.
#pragma once

#include <cstdint>

class CRemoteHeap;
struct KPADStatus;
struct KPADUnifiedWpadStatus;
struct PADStatus;

constexpr int kWpadHeapSize = 0x20000; // 128 KB of MEM2 for the remote library
constexpr int kUniRingBufCount = 256;
constexpr int kRemoteSamplesPerPoll = 80;

// Rumble of one port.
class CForceFeedback {
  public:
    CForceFeedback();

    // Starts or stops the motor: a strength above 0 but below 0.3 counts as 0 and leaves the
    // motor as it was; the time left becomes `duration` either way.
    void toggle(float strength1, float strength2, float duration);

    int mPort;       // the controller index it drives; only 0 to 7 act
    float mTimeLeft; // seconds until the rumble is stopped
    int mEnabled;    // set when a controller is added on this port
    bool mMotorOn;
};

class CForceFeedbackManager {
  public:
    void toggle(int port, float strength1, float strength2, float duration); // ports 0 to 7
    bool isActive(int port) const;

    CForceFeedback mForceFeedback[8];
};

extern CForceFeedbackManager ourForceFeedbackManager;
extern CForceFeedbackManager* gForceFeedback;
extern bool gIsRumbleEnabled; // the player's rumble setting: off, scripts ask for rumble in vain
extern CRemoteHeap wpadHeap;
extern void* wpadHeapPtr;
extern KPADUnifiedWpadStatus uniRingBufs[kUniRingBufCount];
extern int gControllerListState;   // incremented whenever a controller comes or goes
extern bool disableControlPolling; // while set pollControls does nothing (the home menu)
extern bool wiiUsePointer;         // newly added remotes get their pointer switched on

void initControls();
void killControls();
void pollControls();
// Whether a press can still reach the controllers: the input script has lines to come, or
// live devices run. Without either, a wait for a press would never end.
bool controllerInputCanArrive();
// Makes `port` a connected controller; the previous value of gControllerListState.
int addController(int port);
void readController(int port, KPADStatus* status);
void readGCController(int port, PADStatus* status);
void* allocForWPAD(unsigned long size);
int freeForWPAD(void* block);
