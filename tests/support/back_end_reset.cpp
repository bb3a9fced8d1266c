// Back-end reset for tests (see back_end_reset.h).
#include "tests/support/back_end_reset.h"

#include "engine/render/backend/wiirend.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

void resetBackEndUnderVirtualTime() {
    OSSetVirtualTime(true);
    VIInit();
    resetBackEndForTest();
    GXHostSetBreakPtDelay(0);
}

void bringUpBackEndOnce() {
    if (!backEndIsUp()) {
        OSSetVirtualTime(true);
        VIInit();
        setupScreen();
    }
}
