// Disc-presence check over the host disc directory (see dvd_check.h).
#include "platform/dvd/dvd_check.h"

#include "platform/settings/settings.h"

#include <sys/stat.h>

bool DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback) {
    const char* disc = PlatformGetSetting("disc");
    struct stat info;
    bool present = disc && stat(disc, &info) == 0 && S_ISDIR(info.st_mode);
    if (callback) {
        callback(present ? 1 : 0, block);
    }
    return true;
}
