// The disc-presence check that the console layer starts at reset. The disc is the host
// directory of the setting "disc": a disc is in the drive when that directory exists.
#pragma once

#include "platform/dvd/dvd.h"

// Starts the check; `callback` receives 1 when a disc is present and 0 when not. The host
// answers at once, before returning. Returns true when the check was started.
bool DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);
