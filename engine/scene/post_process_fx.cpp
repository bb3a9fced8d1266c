// Post effects (see post_process_fx.h).
#include "engine/scene/post_process_fx.h"

namespace {
CPostProcessFx ourPostProcessFx;
}

CPostProcessFx* gPostProcessFx = &ourPostProcessFx;

void CPostProcessFx::setupSpecialTextures() {}
void CPostProcessFx::initClass() {}
void CPostProcessFx::process(float) {}
void CPostProcessFx::initDebugInfo() {}

void CPostProcessFx::reset() {}
