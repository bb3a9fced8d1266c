// The build's revision line (see revision.h).
#include "engine/ground/diagnostics/revision.h"

#include <cstdio>

void formatRevisionLine(char* buffer, int size) {
    std::snprintf(buffer, size_t(size), "This is an unofficial build.  %s compiled %s %s\n", "main.cpp", __DATE__,
                  __TIME__);
}
