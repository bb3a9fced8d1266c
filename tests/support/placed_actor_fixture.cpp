// Placing an actor by class name (see placed_actor_fixture.h).
#include "tests/support/placed_actor_fixture.h"

#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"

#include <cstdio>
#include <gtest/gtest.h>

// Creates an actor from the global class registry, names it and lists it with the game, without
// running its set-up.
CActor* placeActorByClassName(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    EXPECT_NE(actor, nullptr) << className << ": " << static_cast<const char*>(error);
    if (actor) {
        // A name too long for the actor's fixed buffer is cut, and the result still ends in a
        // zero.
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
        gGameBase->addActorToList(actor);
    }
    return actor;
}
