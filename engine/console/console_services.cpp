// The thin runtime layer over the console OS (see console_services.h).
#include "engine/console/console_services.h"

#include "engine/console/controller_reading.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/media/sound/sound_engine.h"
#include "platform/ax/ai.h"
#include "platform/dvd/dvd_check.h"
#include "platform/os/os.h"
#include "platform/os/os_calendar.h"
#include "platform/os/os_reset.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/sc/sc.h"
#include "platform/thp/thp_player.h"
#include "platform/vi/vi.h"

#include <cstdlib>
#include <cstring>

// Restarts or powers off the console, runs the idle step and feeds movie sound to the audio DMA.
// The power and disc callbacks only store atomic flags. checkTheDamnResetButton2 polls the power
// flag and acts on it, while gameCubeReset waits for the disc callback's flag before it restarts.
// The idle step polls the controllers, advances file loads and frees the stacks of ended threads.
std::atomic<bool> shouldPowerOff{false};
std::atomic<bool> dvdCheckDisk{false};
std::atomic<bool> dvdCheckDiskFlag{false};
int gResetCode = 0;
bool gResetButtonShouldTriggerReturnToMenu = false;
bool gDisableTheDamnResetButton = false;
SThreadData threadList[kThreadListSize];
alignas(32) uint8_t soundBuffer[2][kSoundBufferHalfSize];
int soundBufferNumber = 0;
float videoVolume = 1.0f;

namespace {

ProfileTag profileTag_pollControls("pollControls");
// Static because the asynchronous disc check still uses the block after the call that starts it
// has returned.
DVDCommandBlock ourDiscCheckBlock;

// The black setting takes effect only after the flush and the next retrace, hence the wait.
void blankVideo() {
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
}

} // namespace

SThreadData::SThreadData() : mThread(), mStack(nullptr), mReserved(0) {}

// ---- Reset and power ---------------------------------------------------------------------
void resetButtonPressedCallback() {}

void powerButtonPressedCallback() {
    shouldPowerOff.store(true);
}

void checkTheDamnResetButton() {}

void checkTheDamnResetButton2() {
    if (OSGetResetButtonState() && !gDisableTheDamnResetButton) {
        killSoundImmediately();
        gameCubeReset();
    }
    if (shouldPowerOff.load()) {
        wiiPowerOff();
    }
}

void wiiPowerOff() {
    debugPrintf("Shutting power down.\n");
    killSoundImmediately();
    blankVideo();
    OSShutdownSystem();
}

// The result is stored before the completion flag, because gameCubeReset reads it as soon as that
// flag is true.
void DVDCheckDiskAsyncCallback(long result, DVDCommandBlock*) {
    dvdCheckDisk.store(result == 1);
    dvdCheckDiskFlag.store(true);
}

void gameCubeReset() {
    for (int i = 0; i < 4; ++i) {
        WPADControlMotor(i, WPAD_MOTOR_STOP);
    }
    debugPrintf("I'm resetting now.\n");
    // Both flags are cleared before the check starts, or an old completion would end the wait
    // below at once.
    dvdCheckDisk.store(false);
    dvdCheckDiskFlag.store(false);
    DVDCheckDiskAsync(&ourDiscCheckBlock, DVDCheckDiskAsyncCallback);
    blankVideo();
    PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN1_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
    while (!dvdCheckDiskFlag.load()) {
        sleepThread(0.1);
    }
    if (!dvdCheckDisk.load()) {
        gResetCode = 0;
    }
    if (gResetButtonShouldTriggerReturnToMenu) {
        OSReturnToMenu();
    }
    OSRestart(uint32_t(gResetCode));
}

// ---- Idle step, movie sound ----------------------------------------------------
void idleCheck() {
    profileBegin(profileTag_pollControls);
    pollControls();
    profileEnd(profileTag_pollControls);
    gAsyncLoadManager->process();
    OSCheckActiveThreads();
    for (SThreadData& record : threadList) {
        if (record.mStack && OSIsThreadTerminated(&record.mThread)) {
            ourFree(record.mStack);
            // Marks the record free and keeps the next idle step from freeing the same stack
            // twice.
            record.mStack = nullptr;
        }
    }
}

void AudioCallback() {
    bool previous = OSEnableInterrupts();
    // Alternates between 0 and 1, so the half filled here is not the one the previous call handed
    // over.
    soundBufferNumber ^= 1;
    uint8_t* half = soundBuffer[soundBufferNumber];
    std::memset(half, 0, kSoundBufferHalfSize);
    THPSimpleAudioOutput(reinterpret_cast<int16_t*>(half), kSoundBufferSamples, int(127.0f * videoVolume));
    // The DMA reads main memory, so the samples must leave the data cache before the transfer is
    // set up.
    DCFlushRange(half, kSoundBufferHalfSize);
    AIInitDMA(half, kSoundBufferHalfSize);
    OSRestoreInterrupts(previous);
}
