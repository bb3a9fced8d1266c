// Remote library placeholder (see wpad.h).
#include "platform/pad/wpad.h"

void WPADControlMotor(int32_t, uint32_t) {}
