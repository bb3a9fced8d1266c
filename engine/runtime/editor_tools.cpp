// The editor tools (see editor_tools.h).
#include "engine/runtime/editor_tools.h"

#include <cstring>

namespace {
CEditorTools ourEditorTools;
}

CEditorTools* gEd = &ourEditorTools;

void CEditorTools::processQueuedRenderCalls() {}

void CEditorTools::getMemUsageInfo(char* out) {
    // The heaps keep no per-allocation debug records in this build.
    std::strcpy(out, "No memory debug info available for this compiler.");
}

void CEditorTools::initClass() {}
