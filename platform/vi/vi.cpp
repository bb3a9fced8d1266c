// Video interface placeholder (see vi.h).
#include "platform/vi/vi.h"

void VISetBlack(bool) {}
void VIFlush() {}
void VIWaitForRetrace() {}
