// The 0.8 build's sound-caching tester of the main menu (debug flag "BigProfileHeads"): menu
// button 8 caches the next cue of its table, button 9 destroys the oldest, "DoTheThing" makes
// both alternate on their own; every cue it holds starts on each update, and a status text says
// how far it got. It lives from its first update to the end of the program.
#pragma once

#include "engine/media/sound/sound_classes.h"

class VelbinSoundCachingTester {
  public:
    static constexpr int kAssetCount = 182;
    // Caching goes on within one trigger while fewer than this many cues are held.
    static constexpr int kWantedLoaded = 3;

    // The table's names: `count` of them (at most kAssetCount); the game's cue names by default.
    explicit VelbinSoundCachingTester(const char* const* names = nullptr, int count = kAssetCount);

    // One update: the two steps (by the presses or the automatic alternation), the starts and
    // the status text.
    void update(bool loadPressed, bool removePressed);
    // The load step. Cues that keep failing are tried once each at most: one pass over the table.
    void loadStep();
    void removeStep();

    const char* mNames[kAssetCount];
    int mCount;
    HSound loadedAssets[kAssetCount];
    unsigned char loadedOk[kAssetCount] = {};
    int currentAssetIndex = 0;
    int lastAssetRemoved = 0;
    int frame = 0;
    int numberOfAssetsLoaded = 0;
    bool autoLoading = false;
};

// The game's table of cue names for the tester, "test_music" first.
const char* const* soundCachingTesterNames();
