// The scripted input source behind the remote and pad libraries: a text file of frame-stamped
// changes (see README.md beside this file), named by the setting "input". State holds until a
// line changes it; each retrace turns the state of every connected remote into one sample, or
// several when the frame's lines are split by "sample". Without a file there is no remote and
// no pad.
#pragma once

#include <cstdint>

// Host state of one remote as the script left it.
struct SPlatformRemoteState {
    bool connected;
    uint32_t extension; // WPAD_DEV_CORE, WPAD_DEV_FREESTYLE or WPAD_DEV_CLASSIC
    uint32_t hold;      // KPAD_BUTTON_*
    float acc[3];
    float accValue;
    float nunchukAcc[3];
    float nunchukAccValue;
    float stick[2];
    float pointer[2];
    int validity; // 0 the pointer is not seen
    float distance;
};

struct SPlatformPadState {
    bool connected;
    uint16_t buttons; // PAD_BUTTON_*, PAD_TRIGGER_*
    int8_t stick[2];
    int8_t cstick[2];
};

// Parses a script; false with "<name>:<line>: <reason>" in `error` when a line is malformed.
// On success the script replaces the running one: all remotes and pads start disconnected and
// the script's frame 0 is the retrace count now (frames then count retraces from here).
bool PlatformInputLoadText(const char* text, const char* name, char* error, int errorSize);
// Reads and parses the file; a file that cannot be read is refused like a malformed line.
bool PlatformInputLoadFile(const char* path, char* error, int errorSize);
// Loads the file named by the setting "input" once (frame 0 is retrace 0); a malformed file
// ends the program with its message on standard error and exit status 2. Every library call
// of kpad, wpad and pad comes through here first.
void PlatformInputStart();
// Forgets the script and every device: no remote, no pad (the state without a file). The next
// library call reads the setting "input" again.
void PlatformInputClear();

// Applies the script's lines up to the current retrace and produces the samples of the frames
// passed. The library calls run it; tests may too.
void PlatformInputAdvance();

// Whether the script still has lines for later frames: without them no remote or pad will
// change again.
bool PlatformInputHasPendingLines();

// The live state (after the lines applied so far).
const SPlatformRemoteState& PlatformInputRemote(int channel);
const SPlatformPadState& PlatformInputPad(int channel);
// Host side of WPADDisconnect.
void PlatformInputDisconnectRemote(int channel);

// The live devices (live_input.h) when no script is given: the live source writes the state of
// what it drives here, and each retrace turns it into samples as a script's state is.
SPlatformRemoteState& PlatformInputLiveRemote(int channel);
SPlatformPadState& PlatformInputLivePad(int channel);
// Connects remote `channel` (nothing held, as a script's "connect").
void PlatformInputConnectRemote(int channel);
// For the next sample only: the remote's acceleration reads `value` on `axis` (a shake).
void PlatformInputShake(int channel, int axis, float value);

// Samples produced since the last take, oldest first; the kpad library takes them.
struct KPADStatus;
int PlatformInputTakeSamples(int channel, KPADStatus* out, int max);
void PlatformInputDropSamples();
// Pointer switch per channel, read when samples are produced.
void PlatformInputSetPointerEnabled(int channel, bool on);
