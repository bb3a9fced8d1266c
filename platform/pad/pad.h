// The GameCube-controller library on the host: four pad channels (the engine's ports 4 to 7)
// fed by the scripted input source (input.h). A channel reads as connected only while the
// input has a pad there; without an input file every channel reports no controller.
#pragma once

#include <cstdint>

constexpr uint32_t PAD_CHAN0_BIT = 0x80000000u;
constexpr uint32_t PAD_CHAN1_BIT = 0x40000000u;
constexpr uint32_t PAD_CHAN2_BIT = 0x20000000u;
constexpr uint32_t PAD_CHAN3_BIT = 0x10000000u;
constexpr int PAD_MAX_CONTROLLERS = 4;

enum {
    PAD_BUTTON_LEFT = 0x0001,
    PAD_BUTTON_RIGHT = 0x0002,
    PAD_BUTTON_DOWN = 0x0004,
    PAD_BUTTON_UP = 0x0008,
    PAD_TRIGGER_Z = 0x0010,
    PAD_TRIGGER_R = 0x0020,
    PAD_TRIGGER_L = 0x0040,
    PAD_BUTTON_A = 0x0100,
    PAD_BUTTON_B = 0x0200,
    PAD_BUTTON_X = 0x0400,
    PAD_BUTTON_Y = 0x0800,
    PAD_BUTTON_START = 0x1000,
};

enum { PAD_ERR_NONE = 0, PAD_ERR_NO_CONTROLLER = -1, PAD_ERR_NOT_READY = -2, PAD_ERR_TRANSFER = -3 };
enum { PAD_MOTOR_STOP = 0, PAD_MOTOR_RUMBLE = 1, PAD_MOTOR_STOP_HARD = 2 };

struct PADStatus {
    uint16_t button;
    int8_t stickX;
    int8_t stickY;
    int8_t substickX; // the C stick
    int8_t substickY;
    uint8_t triggerL;
    uint8_t triggerR;
    uint8_t analogA;
    uint8_t analogB;
    int8_t err; // PAD_ERR_*
};

bool PADInit();
// Fills the four statuses (a channel without a pad gets PAD_ERR_NO_CONTROLLER and nothing
// pressed); returns the mask of channels that reported no error.
uint32_t PADRead(PADStatus status[PAD_MAX_CONTROLLERS]);
// Resets and recalibrates the channels in `mask`; true when the request was taken.
bool PADReset(uint32_t mask);
bool PADRecalibrate(uint32_t mask);
void PADControlMotor(int32_t channel, uint32_t command);

// Host queries for tests: the last motor command of a channel, and how often a channel was
// reset or recalibrated.
uint32_t PlatformPADMotor(int32_t channel);
int PlatformPADResetCount(int32_t channel);
int PlatformPADRecalibrateCount(int32_t channel);
