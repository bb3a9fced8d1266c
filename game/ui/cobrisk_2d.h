// The UI library's 2D layer hooks, called by the engine's low-level start-up and shut-down. Both
// do nothing: the library keeps no 2D state of its own to start or stop (fonts, textures and the
// overlay batch are started by their owners).
#pragma once

void init2d();
void kill2d();
