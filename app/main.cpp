// The program's entry point: reads the platform settings, then runs the engine's entry.
#include "engine/game/program_entry.h"
#include "platform/pad/input.h"
#include "platform/settings/settings.h"

int main(int argc, char** argv) {
    char error[512];
    if (!PlatformParseSettings(argc, argv, error, sizeof(error))) {
        PlatformExitWithSettingsError(error);
    }
    if (PlatformGetSetting("help")) {
        PlatformPrintSettingsHelp();
        return 0;
    }
    PlatformInputStart(); // a malformed input file stops the program before anything starts
    return programMain(argc, argv);
}
