// The host wireless link (see mp.h).
#include "platform/mp/mp.h"

#include "platform/os/os.h"

namespace {
bool ourStarted = false;
}

int MPStartup() {
    ourStarted = true;
    OSReport("MP: handheld link started\n");
    return 0;
}

int MPDisconnectAll() {
    return 0;
}

int MPCleanup() {
    if (ourStarted) {
        ourStarted = false;
        OSReport("MP: handheld link stopped\n");
    }
    return 0;
}

bool MPIsStarted() {
    return ourStarted;
}
