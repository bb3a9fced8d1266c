// The HUD's per-level collectible counters: one icon and count per statistic the level's actors
// include. Least form until the HUD draws them: there are no counters to remove.
#pragma once

#include "game/core/velbin_stats.h"

class VelbinStatCounterCollection {
  public:
    // Removes every counter; the next level's actors include theirs again.
    void resetVars();
    // Shows the statistic's counter for the level; nothing is drawn until the counters exist.
    void includeStat(EVelbinStat) {}
};

extern VelbinStatCounterCollection gVelbinStatCounterCollection;

// The all-player statistic a hammered or netted model of that name raises, by the first of
// "*fish*" 62, "*pibbet*" 23, "*asteroid*" 63, "*seagull*" 64, "*stingray*" 66, "*bat*" 67,
// "*butterfly*" 68 it matches (case ignored); 75 (none) otherwise.
EVelbinStat GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(const char* modelName);
