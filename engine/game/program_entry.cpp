// The program's entry (see program_entry.h).
#include "engine/game/program_entry.h"

#include "engine/console/console_services.h"
#include "engine/console/handheld_link.h"
#include "engine/game/game.h"
#include "engine/game/tools/memory_reports.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/memory_budget.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/os/os_services.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/vi/vi.h"

// Brings the console up, runs the game object once and takes the handheld link down again.
// programMain records the start time and the free memory, sets up the platform, the screen and the
// button callbacks, and then hands over to mainProgram. The two sizes are globals, so code
// elsewhere can still read them after start-up.
int gLargestAvailableMemoryBlockAtProgramStartup = 0;
int gLargestAvailableMemoryBlockAtProgramStartupMem2 = 0;

namespace {
char* ourEmptyArgs[1] = {nullptr};
} // namespace

void logStartupMemory(int largestMem1, int largestMem2) {
    OSReport("WIIRUN: Largest available memory block: %.1fK\n", double(largestMem1) / 1024.0);
    OSReport("WIIRUN: Largest available memory block (MEM2): %.1fK\n", double(largestMem2) / 1024.0);
    OSReport("WIIRUN: Static memory usage: %.1fK\n", double(budgetUsedBytes(1, largestMem1)) / 1024.0);
}

void mainProgram(int, char**) {
    if (gGame->init()) {
        gGame->run();
        gGame->kill();
    }
}

int programMain(int, char**) {
    // The first reading of the clock: the settings have chosen it by now (nothing built before
    // main reads it).
    gStartTime = float(getTime()) / float(kFrameTicksPerSecond);
    OSReport("Starting up the application...\n");
    // Measured before the screen and the handheld link are set up, so memory taken by those steps
    // is still counted as free here.
    gLargestAvailableMemoryBlockAtProgramStartup = getLargestAvailableMemoryBlock(32768);
    gLargestAvailableMemoryBlockAtProgramStartupMem2 = getLargestAvailableMemoryBlockOnMem2(32768);
    logStartupMemory(gLargestAvailableMemoryBlockAtProgramStartup, gLargestAvailableMemoryBlockAtProgramStartupMem2);

    OSInit();
    DVDInit();
    VIInit();
    // These registers set how the CPU converts integers in paired-single loads and stores. Scale 0
    // means no scaling: a u8 of 200 loads as 200.0.
    OSSetGQR(2, OS_GQR_U8, 0);
    OSSetGQR(3, OS_GQR_U16, 0);
    OSSetGQR(4, OS_GQR_S8, 0);
    OSSetGQR(5, OS_GQR_S16, 0);

    OSReport("Host I/O must be rewritten for HIO2\n");
    setupScreen();
    // Seeds the generator from the clock; generateRandomName later steps this same number.
    gRandomNumber = getTime();

    OSSetResetCallback(resetButtonPressedCallback);
    OSSetPowerCallback(powerButtonPressedCallback);
    initWiiDsComm();

    mainProgramStarted = true;
    mainProgram(0, ourEmptyArgs);
    // Reached whether or not init succeeded, so the link started above is closed on both paths.
    killWiiDsComm();
    return 0;
}
