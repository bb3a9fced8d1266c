// The HUD's per-level collectible counters: a column of icons at the right of the screen, each
// with the count of its statistic beside it, one per kind of creature or object the level lets
// the players hammer or net. The level's actors include the counters they need from their setup;
// the game type's reset empties the collection at every level start; the tower HUD draws it.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/render/texture_struct.h"
#include "game/core/velbin_stats.h"

class VelbinStatCounterCollection {
  public:
    struct StatInfo {
        EVelbinStat stat;
        textureStruct icon; // cached while the entry exists
    };

    VelbinStatCounterCollection();
    ~VelbinStatCounterCollection();
    VelbinStatCounterCollection(const VelbinStatCounterCollection&) = delete;
    VelbinStatCounterCollection& operator=(const VelbinStatCounterCollection&) = delete;

    // Adds the statistic's counter unless it has one. A statistic without an icon, or whose icon
    // cannot be cached, adds nothing: the level plays on without that counter.
    void includeStat(EVelbinStat stat);
    // Gives every icon back, last first, and empties the collection.
    void resetVars();
    // Draws the column at once: from 60 inside the right safe border, yOffset below the top one,
    // each icon with "x <all-player value>" beside it; an icon whose size cannot be read takes
    // no room.
    void render(float alpha, int yOffset);

    int count() const { return mStats.mCount; }
    const StatInfo& entry(int i) const { return mStats[i]; }

  private:
    Array<StatInfo> mStats;
};

extern VelbinStatCounterCollection gVelbinStatCounterCollection;

// The all-player statistic a hammered or netted model of that name raises, by the first of
// "*fish*" 62, "*pibbet*" 23, "*asteroid*" 63, "*seagull*" 64, "*stingray*" 66, "*bat*" 67,
// "*butterfly*" 68 it matches (case ignored); 75 (none) otherwise and for no name.
EVelbinStat GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(const char* modelName);
// The counter icon's texture name of a counted statistic; null for any other.
const char* GetStatCounterIconName(EVelbinStat stat);
