// Mirror gizmos (see mirror_gizmo.h).
#include "engine/scene/mirror_gizmo.h"

namespace {
CMirrorGizmoManager theMirrorGizmoManager;
}

// Initialized with a static object's address, so it is already set when other files' constructors
// run at start-up.
CMirrorGizmoManager* gMirrorGizmoManager = &theMirrorGizmoManager;

void CMirrorGizmoManager::setupSpecialTextures() {}
void CMirrorGizmoManager::reset() {}
int CMirrorGizmoManager::addScenesToDisplayList(CDisplayList&) {
    return 0;
}
