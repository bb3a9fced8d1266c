// The remote controllers' low-level library on the host: probing, device types, the rumble
// motor, disconnecting, and the allocator through which the library takes its memory. The
// remotes themselves come from the scripted input source (input.h).
#pragma once

#include <cstdint>

constexpr int WPAD_MAX_CONTROLLERS = 4;

// Device types as probed: the remote alone or with an extension.
enum {
    WPAD_DEV_CORE = 0,
    WPAD_DEV_FREESTYLE = 1, // the Nunchuk
    WPAD_DEV_CLASSIC = 2,
    WPAD_DEV_NOT_FOUND = 253, // an extension is being identified
    WPAD_DEV_UNKNOWN = 255,
};

enum {
    WPAD_ERR_NONE = 0,
    WPAD_ERR_NO_CONTROLLER = -1,
    WPAD_ERR_BUSY = -2,
    WPAD_ERR_TRANSFER = -3,
    WPAD_ERR_INVALID = -4,
    WPAD_ERR_CORRUPTED = -7,
};

enum { WPAD_MOTOR_STOP = 0, WPAD_MOTOR_RUMBLE = 1 };

// The library's memory comes from the caller: WPADInit takes kWPADWorkSize bytes through the
// registered allocator and gives them back through the registered free (WPADShutdown, or a
// second WPADInit).
typedef void* (*WPADAlloc)(unsigned long size);
typedef int (*WPADFree)(void* block);
constexpr unsigned long kWPADWorkSize = 0x8000;

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
void WPADInit();
void WPADShutdown();
// WPAD_ERR_NONE with the device type, or WPAD_ERR_NO_CONTROLLER when the channel has no
// remote (the type is then left alone); -4 for a channel outside 0 to 3.
int32_t WPADProbe(int32_t channel, uint32_t* type);
void WPADControlMotor(int32_t channel, uint32_t command);
// Drops the remote's connection; it stays away until the input connects it again.
void WPADDisconnect(int32_t channel);

// ---- Speakers ------------------------------------------------------------------------------
// Each remote's speaker takes packets of 4-bit code (platform/ax/wenc.h), 20 bytes for 40
// samples at 6 kHz. Commands: off, on, and play (after on); the callback runs at once, with
// interrupts disabled as WPAD's callback context would have them, with 0 for a connected remote
// and WPAD_ERR_NO_CONTROLLER otherwise. With the setting "speaker-out" every packet sent is
// decoded into DIR/remote_N.wav (6 kHz mono); each play command restarts the decoder, as the
// encoder restarts with a first packet.
enum {
    WPAD_SPEAKER_OFF = 0,
    WPAD_SPEAKER_ON = 1,
    WPAD_SPEAKER_MUTE = 2,
    WPAD_SPEAKER_UNMUTE = 3,
    WPAD_SPEAKER_PLAY = 4
};
constexpr uint32_t kWPADSpeakerPacketBytes = 20;
typedef void (*WPADCallback)(int32_t channel, int32_t result);

int32_t WPADControlSpeaker(int32_t channel, uint32_t command, WPADCallback callback);
bool WPADIsSpeakerEnabled(int32_t channel);
// True while the speaker plays (on, then play, given while the remote was connected).
bool WPADCanSendStreamData(int32_t channel);
// WPAD_ERR_NONE when taken; WPAD_ERR_BUSY when the speaker does not play, WPAD_ERR_INVALID for
// a bad channel or length.
int32_t WPADSendStreamData(int32_t channel, const void* data, uint32_t length);

// Host queries for tests: the motor state of a channel, the block WPADInit holds (null when
// none).
uint32_t PlatformWPADMotor(int32_t channel);
void* PlatformWPADWorkMemory();

// The speaker packets a remote received since the last clear, oldest first (the newest
// kPlatformSpeakerPacketsKept are kept), and the commands it was given.
constexpr int kPlatformSpeakerPacketsKept = 2048;
int PlatformWPADSpeakerPacketCount(int32_t channel);
const uint8_t* PlatformWPADSpeakerPacket(int32_t channel, int index);
int PlatformWPADSpeakerCommandCount(int32_t channel, uint32_t command);
// Forgets the packets and command counts, switches every speaker off and closes speaker files.
void PlatformWPADResetSpeakers();
