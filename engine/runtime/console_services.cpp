// The thin runtime layer over the console OS (see console_services.h).
#include "engine/runtime/console_services.h"

#include "platform/os/os.h"

void osDebugPrint(const char* text) { OSReport("%s", text); }
