// The level set's answers to the calls the actors and the scene declare below it
// (engine/collision/level_query.h, engine/actors/actor_level_set.h, engine/scene/scene_level_set.h): each forwards to
// gPortalSet.
#include "engine/actors/actor_level_set.h"
#include "engine/collision/level_query.h"
#include "engine/level/portal_set.h"
#include "engine/scene/scene_level_set.h"

// ---- The actors' calls ------------------------------------------------------------------------

void putActorIntoLevelBsp(CActor* actor) {
    // With no level set the call does nothing, so actors need no check of their own before
    // calling.
    if (gPortalSet) {
        gPortalSet->putActorIntoBsp(actor);
    }
}

void removeActorFromLevelBsp(CActor* actor) {
    if (gPortalSet) {
        gPortalSet->removeActorFromBsp(actor);
    }
}

bool levelCollisionDetection(CCollisionInfo& query) {
    // Without a set the && skips the query: the answer is no hit, and the query stays as the
    // caller filled it.
    return gPortalSet && gPortalSet->collisionDetection(query);
}

int findActorsInLevelVicinity(const CVector& centre, float radius, CActor** out, int maxCount, const char* classFilter,
                              unsigned int flagMask) {
    // Without a set the count is 0 and out is not written, so a caller reads only as many entries
    // as the count says.
    return gPortalSet ? gPortalSet->findActorsInVicinity(centre, radius, out, maxCount, classFilter, flagMask) : 0;
}

int getLevelRoomCount() {
    return gPortalSet ? gPortalSet->mNumRooms : 0;
}

CRoom* getLevelRoom(int index) {
    // The index must lie from 0 to getLevelRoomCount() - 1. Null means there is no set, though an
    // entry in range may be null too, as the set's own code tests for it.
    return gPortalSet ? gPortalSet->mRooms[index] : nullptr;
}

// ---- The scene's calls ------------------------------------------------------------------------

bool cullOrientedBoxWithLevelVisibility(const CVector& pos, const CMatrix& matrix, const CVector& halfExtents,
                                        float radius, const CPortalVisibility* visibility) {
    return gPortalSet && gPortalSet->cullOrientedBoxWithPortalVisibility(pos, matrix, halfExtents, radius, visibility);
}

void setLevelMoonDir(const CVector& dir) {
    if (gPortalSet) {
        gPortalSet->setMoonDir(dir);
    }
}

void setLevelMoonColor(int r, int g, int b) {
    if (gPortalSet) {
        gPortalSet->setMoonColor(r, g, b);
    }
}
