// Scene services (see scene_services.h).
#include "engine/scene/scene_services.h"

namespace {
// Holds the single objects behind the scene's global pointers, with empty bodies for the calls
// made around the frame. The pointers take the addresses of static objects, so they are set before
// any code runs and must not be deleted.
CPostProcessFx ourPostProcessFx;
CMirrorGizmoManager ourMirrorGizmoManager;
CRTTGizmoManager ourRTTGizmoManager;
} // namespace

CPostProcessFx* gPostProcessFx = &ourPostProcessFx;
CMirrorGizmoManager* gMirrorGizmoManager = &ourMirrorGizmoManager;
CRTTGizmoManager* gRTTGizmoManager = &ourRTTGizmoManager;

void CVideoPlayer::setDefaultVideoFileExtension(const char*) {}
void CPostProcessFx::setupSpecialTextures() {}
void CPostProcessFx::initClass() {}
void CPostProcessFx::process(float) {}
void CPostProcessFx::initDebugInfo() {}
void CMirrorGizmoManager::setupSpecialTextures() {}
void CMirrorGizmoManager::reset() {}
void CRTTGizmoManager::setupSpecialTextures() {}
void CRTTGizmoManager::reset() {}
CDisplayList::CDisplayList() {}
