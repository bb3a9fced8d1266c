// Placing an actor by class name (see placed_actor_fixture.h).
#include "tests/support/placed_actor_fixture.h"

#include "engine/entity/actor.h"
#include "engine/files/strings/kstring.h"
#include "engine/runtime/game.h"

#include <cstdio>
#include <gtest/gtest.h>

CActor* placeActorByClassName(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(actor, nullptr) << className << ": " << static_cast<const char*>(error);
    if (actor) {
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
        gGameBase->addActorToList(actor);
    }
    return actor;
}
