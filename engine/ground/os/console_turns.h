// The console's turns in the floors below it. The disc reads and the renderer's frame waits
// give the console its turns through these calls, which the console services define
// (engine/console/console_services.cpp): the floors below reach the console without
// including it.
#pragma once

// While set, reset returns to the console menu instead of restarting (disc-error dialogs).
extern bool gResetButtonShouldTriggerReturnToMenu;

void checkTheDamnResetButton();  // empty hook of the disc-read and storage-device steps
void checkTheDamnResetButton2(); // the polled reset and power check, once per frame
void idleCheck();                // controllers, one asynchronous-load step, thread sweep
