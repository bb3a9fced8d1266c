// The thin runtime layer over the console OS: region language, engine clock, debug text
// output, mutex handles, reset and power, idle step and calendar time.
#pragma once

// Passes text unchanged to the console's report output; the debug channels end here.
void osDebugPrint(const char* text);
