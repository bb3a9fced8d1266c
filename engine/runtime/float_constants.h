// The float unit: started and stopped with the low-level systems, with nothing to do on this
// console.
#pragma once

void initFloat();
void killFloat();
