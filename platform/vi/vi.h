// The video interface: screen blanking, register flush and the wait for the vertical retrace.
// Only the calls the console layer makes before a reset or shutdown exist so far; they do
// nothing until the video interface is built.
#pragma once

void VISetBlack(bool black);
void VIFlush();
void VIWaitForRetrace();
