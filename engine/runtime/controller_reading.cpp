// Controller reading placeholder (see controller_reading.h).
#include "engine/runtime/controller_reading.h"

void initControls() {}
void killControls() {}
void pollControls() {}
