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

// ---- Least of the level set for the game object's level bring-up, until sets are built ----
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/string_utils.h"

#include <cstdio>

bool CPortalSet::loadInitializationData(const char* set, int* streamingHeapSize, bool* wantsOutdoorShadowMaps,
                                        String& error) {
    *streamingHeapSize = 0;
    *wantsOutdoorShadowMaps = false;
    if (mLoaded && __kav_stricmp(set, mName) == 0) {
        return true;
    }
    error.printf("Level set %s can't be read: level sets are not built yet", set);
    return false;
}

bool CPortalSet::initStreamingHeap(int, String& error) {
    error = "Level sets have no streaming heap yet";
    return false;
}

bool CPortalSet::load(const char* set, String& error, CStrList&) {
    error.printf("Level set %s can't be read: level sets are not built yet", set);
    return false;
}

void CPortalSet::resetState() {}

bool CPortalSet::initScene(String& error) {
    if (mLoaded) {
        return true;
    }
    error = "No level set loaded";
    return false;
}

void CPortalSet::setupEvents(CStrList&) {}

bool CPortalSet::cache(CStrList&, CStrList&) {
    return true;
}

void CPortalSet::resetChunks() {}

void CPortalSet::unload() {
    mLoaded = false;
    mName[0] = 0;
}

void CPortalSet::resetSimDistances() {
    mRoomZeroSimDistance = 1e30f;
}

void CPortalSet::updateSimDistancesFromPoint(const CVector&) {
    if (mLoaded) {
        mRoomZeroSimDistance = 0.0f;
    }
}

float CPortalSet::getRoomSimDistance(int room) const {
    return room == 0 ? mRoomZeroSimDistance : 1e30f;
}

void CPortalSet::markPlaceholderLoaded(const char* set) {
    mLoaded = true;
    std::snprintf(mName, sizeof(mName), "%s", set);
}
// ---- end of the least of the level set ----
bool CPortalSet::collisionDetection(CCollisionInfo&) {
    return false;
}

void CPortalSet::getAmbientForRoom(int, float* r, float* g, float* b) {
    *r = *g = *b = 0.0f;
}

unsigned CLightingProbe::sampleAmbient(const CVector&) const {
    return 0;
}
