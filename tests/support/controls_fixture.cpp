// Controls on the virtual clock (see controls_fixture.h).
#include "tests/support/controls_fixture.h"

#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/kpad.h"
#include "platform/vi/vi.h"
#include "tools/content/input_script_writer.h"

namespace {

// Drives the engine's controls from a scripted input source, one video retrace at a time. Set-up
// clears the input and the global timing and controller state, a start call loads a script and
// brings the controls up, and each frame waits for a retrace and then polls. Tear-down uses two
// flags to undo only what was done: player ports are put back if they were bound, and the controls
// are killed if they were started.
void resetControllers() {
    for (SController& c : gController) {
        c = SController();
    }
}

} // namespace

void CScriptedControls::setUp(bool freshClock) {
    if (freshClock) {
        // Virtual time is switched on before the video interface is initialised.
        OSSetVirtualTime(true);
        VIInit();
    }
    PlatformInputClear();
    // Integer division: one sixtieth of 65536 comes to 1092.
    deltaT = 65536 / 60;
    videoDeltaT = 1.0f / 60.0f;
    disableControlPolling = false;
    wiiUsePointer = true;
    setMenuControlMode(0);
    resetControllers();
    for (int i = 0; i < 4; ++i) {
        KPADDisableDPD(i); // the sensing starts off, as on a fresh console
    }
}

void CScriptedControls::tearDown() {
    if (mPlayersBound) {
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPlayerPorts[k];
        }
        // Clearing the flag keeps a second tear-down from writing the saved ports again.
        mPlayersBound = false;
    }
    if (mStarted) {
        killControls();
        mStarted = false;
    }
    PlatformInputClear();
    // A latch left set (a Home press) would open the home menu in the next test that runs a
    // dialog, which no input then closes.
    resetControllers();
    wiiUsePointer = true;
}

void CScriptedControls::start(const CInputScriptWriter& script) {
    char error[256] = {};
    // On failure ASSERT_TRUE returns from this function only, so the controls stay down and
    // tear-down won't kill them.
    ASSERT_TRUE(PlatformInputLoadText(script.text().c_str(), "script", error, sizeof(error))) << error;
    initControls();
    mStarted = true;
}

void CScriptedControls::startFromFile(const std::string& path) {
    char error[256] = {};
    ASSERT_TRUE(PlatformInputLoadFile(path.c_str(), error, sizeof(error))) << error;
    initControls();
    mStarted = true;
}

void CScriptedControls::frame() {
    VIWaitForRetrace();
    pollControls();
}

void CScriptedControls::frames(int n) {
    for (int i = 0; i < n; ++i) {
        frame();
    }
}

void CScriptedControls::bindPlayersToRemotes() {
    for (int k = 0; k < 4; ++k) {
        // The old port must be read before the next line overwrites it. gGame has to exist both
        // here and at tear-down.
        mSavedPlayerPorts[k] = gGame->getControlInstance(k)->mPort;
        gGame->getControlInstance(k)->mPort = k;
    }
    gGame->defaultControls();
    mPlayersBound = true;
}
