// Game-core services the engine's game object calls: remote input, the four static asset sets,
// the heroes and the colour blend.
#pragma once

class CActor;

class VelbinInput {
  public:
    void pollInput(float dt);
    void finalizeInit();
    void render(); // the remote cursors
};
extern VelbinInput* gVelbinInput;

class VelbinMainMenuAssets {
  public:
    static void releaseAssets();
};
class VelbinGlobalAssets {
  public:
    static void releaseAssets();
};
class VelbinGameTypeAssets {
  public:
    static void releaseAssets();
};
class VelbinEnvironmentAssets {
  public:
    static void releaseAssets();
};

extern CActor* gHeroList[2];

// Per-channel linear blend of two ARGB colours; t is clamped to 0..1.
unsigned LerpARGB(unsigned from, unsigned to, float t);
