// Start-up registration of the material system (see render_classes.h).
#include "engine/render/render_classes.h"

void CMaterialSystem::initClass() {}
