// The host video interface (see vi.h).
#include "platform/vi/vi.h"

#include "platform/os/os.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"

#include <atomic>

namespace {

bool ourBlackPending = true; // the console starts black until the game asks otherwise
bool ourBlack = true;
void* ourPendingFrameBuffer = nullptr;
void* ourFrameBuffer = nullptr;
std::atomic<uint32_t> ourRetraceCount{0};
OSTime ourLastRetrace = 0;
long long ourFrameLimit = -1; // retraces before the power button is raised; -1: none
bool ourPowerRaised = false;

} // namespace

void VIInit() {
    ourBlackPending = true;
    ourBlack = true;
    ourPendingFrameBuffer = nullptr;
    ourFrameBuffer = nullptr;
    ourLastRetrace = OSGetTime();
    bool ok = false;
    long long frames = PlatformGetSettingInt("frames", -1, &ok);
    ourFrameLimit = ok ? frames : -1;
    ourPowerRaised = false;
}

void VISetBlack(bool black) {
    ourBlackPending = black;
}

void VIFlush() {
    ourBlack = ourBlackPending;
    ourFrameBuffer = ourPendingFrameBuffer;
}

void VISetNextFrameBuffer(void* frameBuffer) {
    ourPendingFrameBuffer = frameBuffer;
}

void VIWaitForRetrace() {
    if (OSIsVirtualTime()) {
        OSAdvanceVirtualTime(kVIRetraceTicks);
        ourLastRetrace = OSGetTime();
    } else {
        OSTime now = OSGetTime();
        OSTime next = ourLastRetrace + kVIRetraceTicks;
        if (now < next) {
            OSSleepTicks(next - now);
            ourLastRetrace = next;
        } else {
            // Late: the next retrace is the first boundary after now, as on the console.
            ourLastRetrace = now - (now - ourLastRetrace) % kVIRetraceTicks + kVIRetraceTicks;
            OSSleepTicks(ourLastRetrace - now);
        }
    }
    uint32_t count = ourRetraceCount.fetch_add(1) + 1;
    if (ourFrameLimit >= 0 && !ourPowerRaised && count >= uint64_t(ourFrameLimit)) {
        ourPowerRaised = true;
        // The same road as the host's power signal, so the game shuts down as the console would.
        PlatformPressPowerButton();
    }
}

uint32_t VIGetRetraceCount() {
    return ourRetraceCount.load();
}
bool VIIsBlack() {
    return ourBlack;
}
void* VIGetNextFrameBuffer() {
    return ourFrameBuffer;
}
