// The game's one game object: the engine's CGame plus the level table at start-up.
#pragma once

#include "engine/runtime/game.h"

class VelbinCamShaker;

class VelbinGame : public CGame {
  public:
    VelbinGame();
    ~VelbinGame() override;

    // The engine start-up, then the level table; false when either fails.
    bool init() override;
    bool loadLevel(const char* name, String& error) override;

    // The camera shaker the current mode shakes the view with; null when none.
    VelbinCamShaker* mCamShaker = nullptr;
};
