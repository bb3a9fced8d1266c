// The float unit (see float_constants.h).
#include "engine/runtime/float_constants.h"

void initFloat() {}
void killFloat() {}
