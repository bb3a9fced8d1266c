// The remotes' speakers on the host (see wpad.h): the speaker states, the packets kept for
// tests and the speaker files of the setting "speaker-out".
#include "platform/ax/ax.h"
#include "platform/ax/wav_file.h"
#include "platform/ax/wenc.h"
#include "platform/os/os.h"
#include "platform/os/os_thread.h"
#include "platform/pad/input.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// One remote's speaker. Playing implies on: play copies the on flag, while off and on both clear
// playing.
struct SSpeaker {
    bool on = false;
    bool playing = false;
    WENCInfo decoder = {};
    bool firstPacket = true;
    // A ring indexed by packetCount modulo its size: with 2048 slots, the 2049th packet lands in
    // slot 0 over the oldest.
    uint8_t packets[kPlatformSpeakerPacketsKept][kWPADSpeakerPacketBytes] = {};
    int packetCount = 0; // all received; the newest kept wrap around
    int commands[5] = {};
    CHostWavFile file;
    // Set by the first packet whether or not a file opens, so a missing setting or a failed open
    // is not tried again for each packet. PlatformWPADResetSpeakers clears it.
    bool fileTried = false;
};

SSpeaker ourSpeakers[WPAD_MAX_CONTROLLERS];

bool speakerValid(int32_t channel) {
    return channel >= 0 && channel < WPAD_MAX_CONTROLLERS;
}

// Asked on the main thread only (speaker commands): the input script moves on first.
bool connected(int32_t channel) {
    PlatformInputAdvance();
    return PlatformInputRemote(channel).connected;
}

void writeToFile(int32_t channel, SSpeaker& s, const uint8_t* packet) {
    if (!s.fileTried) {
        s.fileTried = true;
        const char* dir = PlatformGetSetting("speaker-out");
        if (dir && *dir) {
            // The result is not checked because mkdir also fails when the directory exists
            // already; a path that cannot be written shows in the open below.
            mkdir(dir, 0777);
            char path[1024];
            std::snprintf(path, sizeof path, "%s/remote_%d.wav", dir, int(channel));
            if (!s.file.open(path, AX_RMT_SAMPLE_RATE, 1)) {
                OSReport("WPAD: cannot write the speaker file '%s'\n", path);
            }
        }
    }
    if (!s.file.isOpen()) {
        return;
    }
    // Each byte holds two 4-bit codes, so a packet of 20 bytes becomes 40 samples.
    int16_t samples[2 * kWPADSpeakerPacketBytes];
    // The decoder state carries over from packet to packet; only the first packet after a play
    // command or a reset starts it afresh.
    WENCHostDecode(&s.decoder, s.firstPacket ? WENC_FLAG_FIRST : WENC_FLAG_CONT, packet, 2 * kWPADSpeakerPacketBytes,
                   samples);
    s.firstPacket = false;
    s.file.write(samples, 2 * kWPADSpeakerPacketBytes);
}

} // namespace

int32_t WPADControlSpeaker(int32_t channel, uint32_t command, WPADCallback callback) {
    if (!speakerValid(channel)) {
        return WPAD_ERR_INVALID;
    }
    OSInterruptGuard off;
    SSpeaker& s = ourSpeakers[channel];
    // For a remote that is away the command is neither counted nor applied, but the callback still
    // runs with the error.
    int32_t result = connected(channel) ? WPAD_ERR_NONE : WPAD_ERR_NO_CONTROLLER;
    if (result == WPAD_ERR_NONE) {
        if (command < 5) {
            ++s.commands[command];
        }
        switch (command) {
        case WPAD_SPEAKER_OFF:
            s.on = s.playing = false;
            break;
        case WPAD_SPEAKER_ON:
            s.on = true;
            // On during play stops the stream: packets get WPAD_ERR_BUSY until another play
            // command.
            s.playing = false;
            break;
        case WPAD_SPEAKER_PLAY:
            // Play while the speaker is off leaves it silent, yet the command is counted and the
            // result is still WPAD_ERR_NONE.
            s.playing = s.on;
            s.firstPacket = true;
            break;
        // Mute and unmute are counted but change no state. Commands of 5 and above are not even
        // counted, which keeps the index inside the array.
        default:
            break;
        }
    }
    if (callback) {
        callback(channel, result);
    }
    return result;
}

bool WPADIsSpeakerEnabled(int32_t channel) {
    OSInterruptGuard off;
    return speakerValid(channel) && ourSpeakers[channel].on;
}

bool WPADCanSendStreamData(int32_t channel) {
    // The alarm asks at interrupt level: the speaker's own state, which a connected remote's
    // play command set, answers without touching the input.
    OSInterruptGuard off;
    return speakerValid(channel) && ourSpeakers[channel].playing;
}

int32_t WPADSendStreamData(int32_t channel, const void* data, uint32_t length) {
    if (!speakerValid(channel) || !data || length != kWPADSpeakerPacketBytes) {
        return WPAD_ERR_INVALID;
    }
    OSInterruptGuard off;
    if (!WPADCanSendStreamData(channel)) {
        return WPAD_ERR_BUSY;
    }
    SSpeaker& s = ourSpeakers[channel];
    // The bytes are copied, so the caller may reuse its buffer after the call.
    std::memcpy(s.packets[s.packetCount % kPlatformSpeakerPacketsKept], data, kWPADSpeakerPacketBytes);
    ++s.packetCount;
    writeToFile(channel, s, static_cast<const uint8_t*>(data));
    return WPAD_ERR_NONE;
}

int PlatformWPADSpeakerPacketCount(int32_t channel) {
    OSInterruptGuard off;
    if (!speakerValid(channel)) {
        return 0;
    }
    int n = ourSpeakers[channel].packetCount;
    return n < kPlatformSpeakerPacketsKept ? n : kPlatformSpeakerPacketsKept;
}

const uint8_t* PlatformWPADSpeakerPacket(int32_t channel, int index) {
    OSInterruptGuard off;
    if (!speakerValid(channel) || index < 0 || index >= PlatformWPADSpeakerPacketCount(channel)) {
        return nullptr;
    }
    const SSpeaker& s = ourSpeakers[channel];
    // With 2050 packets received, 2048 are kept and oldest is 2: index 0 reads slot 2, and index
    // 2047 reads 2049 % 2048, slot 1. The pointer returned leads into the ring, so later packets
    // can overwrite what it shows.
    int oldest = s.packetCount - PlatformWPADSpeakerPacketCount(channel);
    return s.packets[(oldest + index) % kPlatformSpeakerPacketsKept];
}

int PlatformWPADSpeakerCommandCount(int32_t channel, uint32_t command) {
    OSInterruptGuard off;
    return speakerValid(channel) && command < 5 ? ourSpeakers[channel].commands[command] : 0;
}

// The packet bytes stay in the ring, but a count of 0 puts them out of reach. With fileTried
// cleared, the next packet reads the setting again and opens its file anew.
void PlatformWPADResetSpeakers() {
    OSInterruptGuard off;
    for (SSpeaker& s : ourSpeakers) {
        s.on = s.playing = false;
        s.firstPacket = true;
        s.packetCount = 0;
        std::memset(s.commands, 0, sizeof s.commands);
        s.file.close();
        s.fileTried = false;
    }
}
