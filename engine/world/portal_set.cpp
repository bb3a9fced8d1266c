// Level set entry points (see portal_set.h).
#include "engine/world/portal_set.h"

namespace {
CPortalSet ourPortalSet;
}

CPortalSet* gPortalSet = &ourPortalSet;

void CPortalSet::init() {}
void CPortalSet::kill() {}
void CPortalSet::process() {}
// Geometry streaming consumes the restart request.
void CPortalSet::processStreamingGeometry() {
    mRestartStreaming = false;
}
int CPortalSet::findRoomForPoint(const CVector&) {
    return -1;
}
void CPortalSet::putActorIntoBsp(CActor*) {}
void CPortalSet::removeActorFromBsp(CActor*) {}

bool CPortalSet::collisionDetection(CCollisionInfo&) {
    return false;
}

void CPortalSet::getAmbientForRoom(int, float* r, float* g, float* b) {
    *r = *g = *b = 0.0f;
}

unsigned CLightingProbe::sampleAmbient(const CVector&) const {
    return 0;
}
