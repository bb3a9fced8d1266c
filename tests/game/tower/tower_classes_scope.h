// The tower tests' world while one lives: the registry holds the entity classes up to the tower,
// its platforms and the players' pointer actors, the game object is the game base, and the statistics are kept.
// Afterwards every actor left in the game is deleted and the registry, the game base and the statistics are put back.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/core/velbin_stats.h"

#include <vector>

class CActor;
class CGameBase;

class CTowerClassesScope {
  public:
    CTowerClassesScope();
    ~CTowerClassesScope();
    CTowerClassesScope(const CTowerClassesScope&) = delete;
    CTowerClassesScope& operator=(const CTowerClassesScope&) = delete;

    // An actor of the class, named and listed with the game; not set up.
    static CActor* place(const char* className, const char* name);

  private:
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
};
