// The package handler table (see package.h).
#include "engine/files/package.h"

#include <cstring>

namespace {
// Handlers sit in a fixed array in registration order; entries at or past ourHandlerCount are
// unused or stale.
constexpr int kMaxHandlers = 32;
struct SHandler {
    char tag[5];
    PackageLoadHandler handler;
};
SHandler ourHandlers[kMaxHandlers];
int ourHandlerCount = 0;
} // namespace

PackageLoadCallbackFn gLoadCallback = nullptr;

void addPackageLoadHandler(const char* tag, PackageLoadHandler handler) {
    if (ourHandlerCount >= kMaxHandlers) {
        return;
    }
    // A tag registered twice takes two entries, as no earlier one is looked for.
    SHandler& h = ourHandlers[ourHandlerCount++];
    std::strncpy(h.tag, tag, 4);
    // strncpy adds no NUL after four characters, so the fifth byte ends the tag.
    h.tag[4] = 0;
    h.handler = handler;
}

int getPackageLoadHandlerCount() { return ourHandlerCount; }

const char* getPackageLoadHandlerTag(int index) {
    return index >= 0 && index < ourHandlerCount ? ourHandlers[index].tag : nullptr;
}

void clearPackageLoadHandlers() { ourHandlerCount = 0; }

void packageHandler_1tex(int, const char*, CInStream&) {}
