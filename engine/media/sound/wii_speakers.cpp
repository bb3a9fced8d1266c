// The remote controllers' speakers (see wii_sound_device.h): switching speakers on and off as
// routed voices come and go, and the periodic alarm that moves 40 samples of each remote
// output, coded to 20 bytes, to its controller.
#include "engine/media/sound/wii_sound_device.h"
#include "platform/ax/ax.h"
#include "platform/os/os_thread.h"
#include "platform/pad/wpad.h"

#include <cstring>

// Remote sound runs along two paths that meet in lastRemoteChannels and speakerInfo.
// switchSpeakers sends on and off commands for the remotes whose bit changed, and the callback of
// a successful switch-on resets that remote's encoder and asks for play. The alarm handler pulls
// samples from the audio library, then encodes and sends them for remotes that are both routed and
// enabled.
bool CWiiSoundDevice::speakerAlarmIsEnabled = false;
OSAlarm CWiiSoundDevice::SpeakerAlarm;
uint32_t CWiiSoundDevice::lastRemoteChannels = 0;
CWiiSoundDevice::SSpeakerInfo CWiiSoundDevice::speakerInfo[4];

void CWiiSoundDevice::startSpeakerAlarm() {
    speakerAlarmIsEnabled = true;
    OSCreateAlarm(&SpeakerAlarm);
    OSSetPeriodicAlarm(&SpeakerAlarm, OSGetTime(), kSpeakerAlarmPeriod, updateRemoteSpeakers);
}

void CWiiSoundDevice::stopSpeakerAlarm() {
    OSCancelAlarm(&SpeakerAlarm);
    // Discards whatever is still queued, so a later start does not begin with old sound.
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    speakerAlarmIsEnabled = false;
}

void CWiiSoundDevice::switchSpeakers(uint32_t mask) {
    for (int n = 0; n < 4; ++n) {
        const uint32_t bit = 1u << (kVoiceModeRemoteShift + n);
        // Only changes send a command: going from 0x08000000 to 0x18000000 switches on remote 1
        // and leaves remote 0 alone.
        if ((mask & bit) && !(lastRemoteChannels & bit)) {
            WPADControlSpeaker(n, WPAD_SPEAKER_ON, wiimoteOnCallback);
        } else if (!(mask & bit) && (lastRemoteChannels & bit)) {
            WPADControlSpeaker(n, WPAD_SPEAKER_OFF, nullptr);
        }
    }
    lastRemoteChannels = mask;
}

void CWiiSoundDevice::wiimoteOnCallback(int32_t controller, int32_t result) {
    if (result != WPAD_ERR_NONE || controller < 0 || controller >= 4) {
        return;
    }
    speakerInfo[controller].firstPacket = 1;
    std::memset(&speakerInfo[controller].encoder, 0, sizeof speakerInfo[controller].encoder);
    WPADControlSpeaker(controller, WPAD_SPEAKER_PLAY, nullptr);
}

void CWiiSoundDevice::updateRemoteSpeakers(OSAlarm*, OSContext*) {
    // A short queue is left untouched for the next alarm.
    if (AXRmtGetSamplesLeft() < uint32_t(kSpeakerSamples)) {
        return;
    }
    for (int n = 0; n < 4; ++n) {
        SSpeakerInfo& info = speakerInfo[n];
        // Every output is read, so that all four advance together.
        AXRmtGetSamples(n, info.samples, kSpeakerSamples);
        if (!(lastRemoteChannels & (1u << (kVoiceModeRemoteShift + n))) || !WPADIsSpeakerEnabled(n)) {
            continue;
        }
        bool enabled = OSDisableInterrupts();
        if (WPADCanSendStreamData(n)) {
            uint8_t packet[kWPADSpeakerPacketBytes];
            const uint32_t flag = info.firstPacket ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
            // Cleared only when a packet is built, so a remote that cannot take data yet still
            // gets WENC_FLAG_FIRST on its first packet.
            info.firstPacket = 0;
            WENCGetEncodeData(&info.encoder, flag, info.samples, kSpeakerSamples, packet);
            WPADSendStreamData(n, packet, kWPADSpeakerPacketBytes);
        }
        OSRestoreInterrupts(enabled);
    }
    AXRmtAdvancePtr(kSpeakerSamples);
}
