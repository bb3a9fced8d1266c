// The host wireless link (see mp.h).
#include "platform/mp/mp.h"

#include "platform/os/os.h"

#include <cstring>

namespace {

// Set by MPStartup and cleared by MPCleanup; while it is true another start returns -1, so the
// working memory is never allocated twice.
bool ourMpStarted = false;
MPFreeFunc ourMpFree = nullptr;
void* ourMpWork = nullptr;
constexpr unsigned long kWorkBytes = 0x4000; // the library's working memory

// Start-up and clean-up leave the injected result and data alone, so they carry over from one
// session to the next until set again.
int ourStepResult = 0;
uint32_t ourDeliveredAid = 0;
uint8_t ourDelivered[512];
uint32_t ourDeliveredLength = 0;

} // namespace

int MPDSInit(MPDSContext* context, const MPDSConfig* config) {
    if (!context || !config) {
        return -1;
    }
    context->config = *config;
    context->portConfig = nullptr;
    return 0;
}

int MPDSSetupPortConfig(MPDSContext* context, MPConfig* config) {
    if (!context || !config) {
        return -1;
    }
    context->portConfig = config;
    return 0;
}

int MPStartup(const MPConfig* config) {
    if (ourMpStarted) {
        return -1;
    }
    // A missing configuration or allocator still starts the link, with no working memory. A
    // refused allocation returns before the flag is set, so the caller can simply try again.
    if (config && config->alloc) {
        ourMpWork = config->alloc(kWorkBytes);
        if (!ourMpWork) {
            return -2;
        }
        ourMpFree = config->free;
    }
    ourMpStarted = true;
    OSReport("MP: handheld link started\n");
    return 0;
}

int MPDisconnectAll() {
    return 0;
}

int MPCleanup() {
    if (ourMpStarted) {
        ourMpStarted = false;
        if (ourMpWork && ourMpFree) {
            ourMpFree(ourMpWork);
        }
        ourMpWork = nullptr;
        ourMpFree = nullptr;
        OSReport("MP: handheld link stopped\n");
    }
    return 0;
}

bool MPIsStarted() {
    return ourMpStarted;
}

int MPDSTryStep(MPDSContext*, const void*, MPDSDataSet* received) {
    // The data set is written only when the step succeeds and something was delivered; otherwise
    // the caller's old bytes stay.
    if (ourStepResult == 0 && received && ourDeliveredLength) {
        std::memcpy(received->data, ourDelivered, ourDeliveredLength);
    }
    return ourStepResult;
}

// The pointer leads into the caller's own data set, so the next successful step into it can change
// the bytes.
const void* MPDSGetData(const MPDSContext*, const MPDSDataSet* received, uint32_t aid, uint32_t* length) {
    if (!received || aid != ourDeliveredAid || ourDeliveredLength == 0) {
        return nullptr;
    }
    if (length) {
        *length = ourDeliveredLength;
    }
    return received->data;
}

void MPTestSetStepResult(int result) {
    ourStepResult = result;
}

void MPTestSetDelivered(uint32_t aid, const void* data, uint32_t length) {
    // A length of zero is what marks no delivery; the old node number and bytes then no longer
    // matter.
    if (!data || length > sizeof(ourDelivered)) {
        ourDeliveredLength = 0;
        return;
    }
    ourDeliveredAid = aid;
    std::memcpy(ourDelivered, data, length);
    ourDeliveredLength = length;
}
