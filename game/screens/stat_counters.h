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
