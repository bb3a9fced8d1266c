// The level-actor tests' world (see level_actor_scope.h).
#include "tests/game/actors/level_actor_scope.h"

#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/light_pool.h"
#include "game/core/core_classes.h"
#include "game/tower/velbin_tower.h"
#include "tests/support/entity_text.h"
#include "tests/support/placed_actor_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>

// Replaces process-wide game state with a small known world for as long as the object lives. The
// static helpers rely on that world: they find classes in the swapped registry and list actors
// with the current game base, so a scope must exist before they are called. An actor goes from
// placing, through its property text, to set-up, in that order. Destruction deletes the actors
// first and restores the globals around them afterwards.
CLevelActorScope::CLevelActorScope() {
    // The table is copied before clear empties it; the copy is what the destructor registers
    // again.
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
    VelbinAnimatedTagAttachments::initClass(&gActorClassRegistry);
    mSavedGameBase = gGameBase;
    gGameBase = gGame;
    mSavedStats = gVelbinStats;
    mSavedBrightness = gameBrightness;
    mSavedSeed = gRandomNumber;
    mSavedGameType = CurrentGameTypeActor;
    mSavedHeroes[0] = gHeroList[0];
    mSavedHeroes[1] = gHeroList[1];
    // The pool is static, so entries left by earlier code would count against its limit.
    VelbinLightPool::clear();
}

CLevelActorScope::~CLevelActorScope() {
    // Actors go first, while their classes, the pool and gGameBase still stand. The list is asked
    // for its first actor each time, as every deletion alters it.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    VelbinLightPool::clear();
    CurrentGameTypeActor = mSavedGameType;
    gHeroList[0] = mSavedHeroes[0];
    gHeroList[1] = mSavedHeroes[1];
    gRandomNumber = mSavedSeed;
    gameBrightness = mSavedBrightness;
    gVelbinStats = mSavedStats;
    gActorClassRegistry.clear();
    // Registering in the order of the saved copy rebuilds the table in its former order.
    for (CEntityClassType* type : mSavedClasses) {
        gActorClassRegistry.registerEntityClassType(type);
    }
    // gGameBase comes after the deletion loop, which needs it to reach the actors placed under
    // this scope.
    gGameBase = mSavedGameBase;
}

CActor* CLevelActorScope::place(const char* className, const char* name) {
    return placeActorByClassName(className, name);
}

CActor* CLevelActorScope::placeWith(const char* className, const char* name,
                                    const CLevelFileWriter::Pairs& properties) {
    CActor* actor = place(className, name);
    // A failed placement is passed on as null for the caller to handle, and an empty property list
    // skips the reading altogether.
    if (actor && !properties.empty()) {
        CLevelFileWriter writer;
        writer.block("actor", properties);
        // An empty string from the reader means that every property was accepted; anything else is
        // the message that fails the test.
        EXPECT_EQ(readEntityText(*actor, writer.text()), "") << name;
    }
    return actor;
}

CActor* CLevelActorScope::placeSetUp(const char* className, const char* name) {
    CActor* actor = place(className, name);
    if (actor) {
        String error;
        // The failure is recorded but the actor is still returned, so the calling test carries on
        // with it.
        EXPECT_TRUE(setUp(actor, &error)) << name << ": " << static_cast<const char*>(error);
    }
    return actor;
}

bool CLevelActorScope::setUp(CActor* actor, String* error) {
    String message;
    CStrList warnings;
    const bool ok = actor->setupGracefully(message, warnings);
    // The message is copied out whether set-up succeeded or not; warnings are collected and
    // dropped.
    if (error) {
        *error = message;
    }
    return ok;
}

VelbinTower* CLevelActorScope::towerInPlay() {
    auto* tower = static_cast<VelbinTower*>(place("VelbinTower", "VelbinTower0"));
    tower->mLocalPlayerIndex = 1;
    tower->mThrownHammerRadius = 0.5f;
    // The tower is placed but not set up, and becomes the current game type only through this
    // pointer, which the destructor puts back.
    CurrentGameTypeActor = tower;
    return tower;
}
