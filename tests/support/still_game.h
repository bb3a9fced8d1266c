// A game base for tests that only need the engine's frame time: nothing runs.
#pragma once

#include "engine/game/game_base.h"

class CStillGame : public CGameBase {
  public:
    void simulate() override {}
    void gameLoop() override {}
};
