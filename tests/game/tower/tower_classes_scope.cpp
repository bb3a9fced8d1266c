// The tower tests' world (see tower_classes_scope.h).
#include "tests/game/tower/tower_classes_scope.h"

#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "game/core/core_classes.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/support/placed_actor_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>

// Registers each base class ahead of those built on it, from CEntity up to the tower's own
// classes. Only the pointers to the earlier classes are copied, in table order, before the
// registry is cleared.
CTowerClassesScope::CTowerClassesScope() {
    mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    VelbinActor::initClass(&gActorClassRegistry);
    VelbinGameType::initClass(&gActorClassRegistry);
    VelbinTower::initClass(&gActorClassRegistry);
    VelbinPlatform::initClass(&gActorClassRegistry);
    VelbinInputModels::initClass(&gActorClassRegistry);
    mSavedGameBase = gGameBase;
    gGameBase = gGame;
    mSavedStats = gVelbinStats;
}

// The order matters: the actors go while the game is still the game base and their classes are
// still registered, and the statistics are put back after the last delete, so nothing written
// during deletion stays.
CTowerClassesScope::~CTowerClassesScope() {
    // Asks for the head afresh each round, since a deleted actor's link can't be followed.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gVelbinStats = mSavedStats;
    gActorClassRegistry.clear();
    for (CEntityClassType* type : mSavedClasses) {
        gActorClassRegistry.registerEntityClassType(type);
    }
    gGameBase = mSavedGameBase;
}

CActor* CTowerClassesScope::place(const char* className, const char* name) {
    return placeActorByClassName(className, name);
}
