// The level-actor tests' world (see level_actor_scope.h).
#include "tests/game/actors/level_actor_scope.h"

#include "engine/entity/actor.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/strlist.h"
#include "engine/runtime/game.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/light_pool.h"
#include "game/core/core_classes.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>
#include <gtest/gtest.h>

CLevelActorScope::CLevelActorScope() {
    mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    VelbinActor::initClass(&gActorClassRegistry);
    VelbinGameType::initClass(&gActorClassRegistry);
    VelbinTower::initClass(&gActorClassRegistry);
    VelbinLight::initClass(&gActorClassRegistry);
    VelbinLightSwitch::initClass(&gActorClassRegistry);
    VelbinLinearActuator::initClass(&gActorClassRegistry);
    VelbinPivot::initClass(&gActorClassRegistry);
    VelbinModelEmitter::initClass(&gActorClassRegistry);
    VelbinProp::initClass(&gActorClassRegistry);
    VelbinEnvironmentProp::initClass(&gActorClassRegistry);
    VelbinClouds::initClass(&gActorClassRegistry);
    VelbinBlockingVolume::initClass(&gActorClassRegistry);
    VelbinUnderwaterBubbles::initClass(&gActorClassRegistry);
    VelbinUnderwaterBubbleEmitter::initClass(&gActorClassRegistry);
    VelbinUnderwaterBubbleBV::initClass(&gActorClassRegistry);
    VelbinPirateShip::initClass(&gActorClassRegistry);
    VelbinPirateJoustingGameType::initClass(&gActorClassRegistry);
    mSavedGameBase = gGameBase;
    gGameBase = gGame;
    mSavedStats = gVelbinStats;
    mSavedBrightness = gameBrightness;
    VelbinLightPool::clear();
}

CLevelActorScope::~CLevelActorScope() {
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    VelbinLightPool::clear();
    gameBrightness = mSavedBrightness;
    gVelbinStats = mSavedStats;
    gActorClassRegistry.clear();
    for (CEntityClassType* type : mSavedClasses) {
        gActorClassRegistry.registerEntityClassType(type);
    }
    gGameBase = mSavedGameBase;
}

CActor* CLevelActorScope::place(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(actor, nullptr) << className << ": " << static_cast<const char*>(error);
    if (actor) {
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
        gGameBase->addActorToList(actor);
    }
    return actor;
}

CActor* CLevelActorScope::placeSetUp(const char* className, const char* name) {
    CActor* actor = place(className, name);
    if (actor) {
        String error;
        CStrList warnings;
        EXPECT_TRUE(actor->setupGracefully(error, warnings)) << name << ": " << static_cast<const char*>(error);
    }
    return actor;
}
