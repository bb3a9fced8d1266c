// The game's asset sets: holders that each load one disc package and cache the assets its name
// table lists. Only their release at shut-down exists yet, and there is nothing to release.
#pragma once

class VelbinMainMenuAssets {
  public:
    static void releaseAssets();
};

struct textureStruct;

class VelbinGlobalAssets {
  public:
    static void releaseAssets();
    // The set's image table by number; null while the set is not loaded (it is not built yet).
    static textureStruct* getImage(int image);
};

class VelbinGameTypeAssets {
  public:
    static void releaseAssets();
};

class VelbinEnvironmentAssets {
  public:
    static void releaseAssets();
};
