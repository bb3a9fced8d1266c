// File-side services (see file_services.h).
#include "engine/files/file_services.h"

#include "engine/runtime/console_services.h"

namespace {
// The service functions below have empty bodies; gPod points at this one static object.
CPod ourPod;
} // namespace

CPod* gPod = &ourPod;
bool gUsePods = false;

void initFileSystem() {}
void killFileInfoCache() {}
void CPod::kill() {}
