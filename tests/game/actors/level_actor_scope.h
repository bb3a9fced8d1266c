// The level-actor tests' world while one lives: the registry holds the entity classes up to the
// tower and the level's own actors, the game object is the game base, and the statistics, the
// screen brightness, the random seed, the current game type and the heroes are kept.
// Afterwards every actor left in the game is deleted, the light pool emptied, and all of these
// put back.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/core/velbin_stats.h"
#include "tools/content/level_file_writer.h"

#include <vector>

class CActor;
class CGameBase;
class String;
class VelbinTower;

class CLevelActorScope {
  public:
    CLevelActorScope();
    ~CLevelActorScope();
    CLevelActorScope(const CLevelActorScope&) = delete;
    CLevelActorScope& operator=(const CLevelActorScope&) = delete;

    // An actor of the class, named and listed with the game; not set up.
    static CActor* place(const char* className, const char* name);
    // The same with the level text's properties read into it.
    static CActor* placeWith(const char* className, const char* name, const CLevelFileWriter::Pairs& properties);
    // The same, set up; a failed set-up fails the test.
    static CActor* placeSetUp(const char* className, const char* name);
    // The actor's set-up; its message, when asked for, in `error`.
    static bool setUp(CActor* actor, String* error = nullptr);
    // "VelbinTower0", the current game type, serving player 1, its hammers 0.5 ft in radius.
    static VelbinTower* towerInPlay();

  private:
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
    float mSavedBrightness = 0.5f;
    unsigned mSavedSeed = 0;
    CActor* mSavedGameType = nullptr;
    CActor* mSavedHeroes[2] = {};
};
