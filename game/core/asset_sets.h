// The game's asset sets: holders that each load one disc package and cache the assets its name
// table lists. Only their release at shut-down exists yet, and there is nothing to release.
#pragma once

class VelbinMainMenuAssets {
  public:
    static void releaseAssets();
};

struct textureStruct;
class HSound;

class VelbinGlobalAssets {
  public:
    static constexpr int kSoundCount = 14;

    static void releaseAssets();
    // The set's image table by number; null while the set is not loaded (it is not built yet).
    static textureStruct* getImage(int image);
    // The set's sound table by number (0 "MenuOkPressed" .. 13 "PickupHit"); its cues stay
    // uncached until the set loads them. Null outside the table.
    static HSound* getSound(int sound);
};

class VelbinGameTypeAssets {
  public:
    static void releaseAssets();
};

class VelbinEnvironmentAssets {
  public:
    static void releaseAssets();
};
