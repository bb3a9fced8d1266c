// The build's revision line, written into fatal reports and the start-up log.
#pragma once

// Formats "This is an unofficial build.  %s compiled %s %s\n" into `buffer` (bounded).
void formatRevisionLine(char* buffer, int size);
