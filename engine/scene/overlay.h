// The engine HUD overlay as the game loop drives it.
#pragma once

class COverlay {
  public:
    bool mEnabled = false; // first member: read and written directly by the game loop

    void init();
    void kill();
    void process(float dt);
    void render();
    void onGameLoopStart();
    void onGameLoopStop();
};

extern COverlay* gOverlay;
