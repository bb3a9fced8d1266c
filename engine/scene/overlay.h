// The engine HUD overlay as the game loop drives it.
#pragma once

class CStrList;
class String;

class COverlay {
  public:
    bool mEnabled = false; // first member: read and written directly by the game loop

    void init();
    void kill();
    void process(float dt);
    // Only in a game loop, and only while the scripts have not hidden the HUD.
    bool isShown() const;
    void render();
    void onGameLoopStart();
    void onGameLoopStop();
    // The overlay's assets for a level: nothing to cache until the overlay draws any.
    bool cache(String& error, CStrList& warnings);
    void releaseAssets();
};

extern COverlay* gOverlay;
