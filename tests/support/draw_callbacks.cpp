// Draw callbacks that draw nothing (see draw_callbacks.h).
#include "tests/support/draw_callbacks.h"

void noDraw(SDisplayListCallbackInfo*) {}
void noDraw2D(SDisplayListCallbackInfo2D*) {}
