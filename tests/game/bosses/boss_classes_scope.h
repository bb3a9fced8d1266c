// The boss tests' world while one lives: the registry holds the entity classes up to the tower,
// its platforms, the players' pointer actors, the blocking volumes, the arm actors, the flocks,
// the squid, the switch, the hammer blockers, the cine cameras, the robot and the yeti; the
// game object is the game base; the statistics and the random seed are kept, and the game's
// per-frame block byte starts and ends clear. Afterwards every actor left in the game is deleted
// and all of these put back.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "game/core/velbin_stats.h"

#include <vector>

class CActor;
class CGameBase;

class CBossClassesScope {
  public:
    CBossClassesScope();
    ~CBossClassesScope();
    CBossClassesScope(const CBossClassesScope&) = delete;
    CBossClassesScope& operator=(const CBossClassesScope&) = delete;

    // An actor of the class, named and listed with the game; not set up.
    static CActor* place(const char* className, const char* name);
    // The game's per-frame block byte cleared, as the game clears it once a frame.
    static void clearPointerBlock();

  private:
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
    unsigned mSavedSeed = 0;
};
