// The program's entry point: reads the platform settings, then starts the application.
#include "engine/runtime/debug_print.h"
#include "engine/runtime/region.h"
#include "platform/os/os.h"
#include "platform/settings/settings.h"

#include <cstdio>

int main(int argc, char** argv) {
    char error[512];
    if (!PlatformParseSettings(argc, argv, error, sizeof(error))) {
        std::fprintf(stderr, "%s: %s\nRun with --help for the list of settings.\n", argv[0], error);
        return 2;
    }
    if (PlatformGetSetting("help")) {
        PlatformPrintSettingsHelp();
        return 0;
    }
    OSInit();
    OSReport("Starting up the application...\n");
    if (gBuildRegion == ERegion::NOE) {
        debugPrintf("NOE_BUILD is defined. \n");
    } else {
        debugPrintf("NOA_BUILD is defined.\n");
    }
    return 0;
}
