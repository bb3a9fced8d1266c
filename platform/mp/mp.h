// The console's wireless link library for the handheld console, on the host: there is no
// radio, so the link only logs that it was started and stopped.
#pragma once

int MPStartup();
int MPDisconnectAll();
int MPCleanup();
bool MPIsStarted();
