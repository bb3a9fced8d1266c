// Display-list draw callbacks that draw nothing, for tests that only look at what a list
// records or how it is walked.
#pragma once

struct SDisplayListCallbackInfo;
struct SDisplayListCallbackInfo2D;

void noDraw(SDisplayListCallbackInfo*);
void noDraw2D(SDisplayListCallbackInfo2D*);
