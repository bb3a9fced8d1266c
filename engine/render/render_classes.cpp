// Start-up registration of the renderer and its materials (see render_classes.h).
#include "engine/render/render_classes.h"

void WaveformControlGlobals::initClass() {}

void SWaveformControl::initClass() {}

void CMaterialSystem::initClass() {}
