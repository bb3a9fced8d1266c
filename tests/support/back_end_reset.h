// Puts the graphics back end back to "not brought up", on the virtual clock, with a GPU that
// reaches breakpoints at once, so that a test can bring it up under its own settings.
#pragma once

void resetBackEndUnderVirtualTime();
// Brings the graphics back end up on the virtual clock unless it is up already (tests that
// share one bring-up).
void bringUpBackEndOnce();
