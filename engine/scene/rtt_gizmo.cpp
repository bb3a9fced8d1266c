// Render-to-texture gizmos (see rtt_gizmo.h).
#include "engine/scene/rtt_gizmo.h"

namespace {
// Supplies the one manager behind gRTTGizmoManager; its calls are empty and add no scenes.
CRTTGizmoManager theRTTGizmoManager;
}

CRTTGizmoManager* gRTTGizmoManager = &theRTTGizmoManager;

void CRTTGizmoManager::setupSpecialTextures() {}
void CRTTGizmoManager::reset() {}
int CRTTGizmoManager::addScenesToDisplayList(CDisplayList&) {
    return 0;
}
