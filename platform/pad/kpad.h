// The remotes' sample library on the host: samples of buttons, acceleration, pointer and
// extension per remote, produced once per retrace from the scripted input source (input.h),
// with the processing parameters and switches the engine sets.
#pragma once

#include <cstdint>

struct Vec2 {
    float x, y;
};
struct KPADVec {
    float x, y, z;
};

// Remote buttons (KPADStatus::hold, trig, release).
enum {
    KPAD_BUTTON_LEFT = 0x0001,
    KPAD_BUTTON_RIGHT = 0x0002,
    KPAD_BUTTON_DOWN = 0x0004,
    KPAD_BUTTON_UP = 0x0008,
    KPAD_BUTTON_PLUS = 0x0010,
    KPAD_BUTTON_2 = 0x0100,
    KPAD_BUTTON_1 = 0x0200,
    KPAD_BUTTON_B = 0x0400,
    KPAD_BUTTON_A = 0x0800,
    KPAD_BUTTON_MINUS = 0x1000,
    KPAD_BUTTON_Z = 0x2000, // Nunchuk
    KPAD_BUTTON_C = 0x4000, // Nunchuk
    KPAD_BUTTON_HOME = 0x8000,
};

enum { KPAD_BUTTON_PROC_MODE_LOOSE = 0, KPAD_BUTTON_PROC_MODE_TIGHT = 1 };

// One sample. Buttons with the press and release edges against the sample before; the
// acceleration in g with its change value and speed; the pointer in -1..1 screen units (y down)
// with its validity (0 not seen; pointer off also reads 0) and distance; the device type
// (WPAD_DEV_*) and the error of the read (WPAD_ERR_*); the Nunchuk's stick and acceleration.
struct KPADStatus {
    uint32_t hold;
    uint32_t trig;
    uint32_t release;
    KPADVec acc;
    float acc_value;
    float acc_speed;
    Vec2 pos;
    Vec2 vec;
    float speed;
    float dist;
    uint32_t dev_type;
    int8_t wpad_err;
    int8_t dpd_valid_fg;
    struct {
        struct {
            Vec2 stick;
            KPADVec acc;
            float acc_value;
            float acc_speed;
        } fs;
        struct {
            uint32_t hold;
            Vec2 lstick;
            Vec2 rstick;
        } cl;
    } ex_status;
};

// The raw ring the library is handed at start; 56 bytes an entry as on the console. The host
// keeps its sample queues itself and leaves the ring untouched.
struct KPADUnifiedWpadStatus {
    uint8_t bytes[56];
};
static_assert(sizeof(KPADUnifiedWpadStatus) == 56);

void KPADInitEx(KPADUnifiedWpadStatus* ring, uint32_t count);
// Copies the samples produced since the last read, at most `count`, into `samples`: index 0
// is the newest, higher indices older. Returns how many were written (0: nothing new, or no
// remote on the channel). Older samples past `count` are dropped.
int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count);
void KPADSetButtonProcMode(int32_t channel, uint8_t mode);
uint8_t KPADGetButtonProcMode(int32_t channel);
void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity);
void KPADGetAccParam(int32_t channel, float* playRadius, float* sensitivity);
void KPADSetPosParam(int32_t channel, float playRadius, float sensitivity);
void KPADGetPosParam(int32_t channel, float* playRadius, float* sensitivity);
// The pointer (infrared sensing): while off, samples report validity 0 and no position.
void KPADEnableDPD(int32_t channel);
void KPADDisableDPD(int32_t channel);
void KPADEnableAimingMode(int32_t channel);
void KPADDisableAimingMode(int32_t channel);
// Drops the samples not read yet on every channel.
void KPADReset();

// Host queries for tests: pointer and aiming switches, how often the pointer was switched
// (on or off) and how often the library was reset.
bool PlatformKPADIsDPDEnabled(int32_t channel);
int PlatformKPADDPDSwitchCount(int32_t channel);
bool PlatformKPADIsAimingMode(int32_t channel);
int PlatformKPADResetCount();
