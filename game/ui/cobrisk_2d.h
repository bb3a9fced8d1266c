// The UI library's 2D layer, started and stopped with the low-level systems.
#pragma once

void init2d();
void kill2d();
