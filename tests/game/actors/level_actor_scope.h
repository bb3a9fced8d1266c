// The level-actor tests' world while one lives: the registry holds the entity classes up to the
// tower and the level's own actors, the game object is the game base, and the statistics and
// the screen brightness are kept. Afterwards every actor left in the game is deleted, the light
// pool emptied, and the registry, game base, statistics and brightness put back.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "game/core/velbin_stats.h"

#include <vector>

class CActor;
class CGameBase;

class CLevelActorScope {
  public:
    CLevelActorScope();
    ~CLevelActorScope();
    CLevelActorScope(const CLevelActorScope&) = delete;
    CLevelActorScope& operator=(const CLevelActorScope&) = delete;

    // An actor of the class, named and listed with the game; not set up.
    static CActor* place(const char* className, const char* name);
    // The same, set up; a failed set-up fails the test.
    static CActor* placeSetUp(const char* className, const char* name);

  private:
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
    float mSavedBrightness = 0.5f;
};
