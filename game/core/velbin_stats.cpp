// The game's statistics (see velbin_stats.h).
#include "game/core/velbin_stats.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

// Keeps the counters that play adds to and that other code and scripts read back, with two flag
// tables deciding how a statistic is written and cleared. constinit has the compiler build the
// table, flags included, so static constructors in other files can already use it. A script call
// passes through the proxy to kelvoGetStat, which checks the numbers, and then to getStat.
constinit VelbinStats gVelbinStats;

namespace {

void warnSinglePlayerWrite(EVelbinStat stat) {
    debugPrintf("Warning!!! Stat %i is an all player stat and is not being treated as such\n", int(stat));
}

// Block: the result, then the statistic and the player.
void VelbinStatGlobals_kelvoGetStat_proxy(void* block) {
    kelvoSetInt(block, 0, VelbinStatGlobals::kelvoGetStat(kelvoArgInt(block, 4), kelvoArgInt(block, 8)));
}

} // namespace

void VelbinStats::clearPerFrameStats() {
    for (int s = 0; s < kVelbinStatCount; ++s) {
        if (mPerFrame[s]) {
            for (int32_t& value : mValues[s]) {
                value = 0;
            }
        }
    }
}

void VelbinStats::clearStat(EVelbinStat stat, int player) {
    if (player >= 0) {
        mValues[stat][player] = 0;
        return;
    }
    for (int32_t& value : mValues[stat]) {
        value = 0;
    }
}

void VelbinStats::setStat(EVelbinStat stat, int value, int player) {
    if (player < 0) {
        // A caller that does not know the player cannot disturb per-player counts.
        if (mAllPlayer[stat]) {
            for (int32_t& v : mValues[stat]) {
                v = value;
            }
        }
        return;
    }
    // The write goes ahead after the warning, so the four values may then differ; a read with
    // player -1 sees just player 0's.
    if (mAllPlayer[stat]) {
        warnSinglePlayerWrite(stat);
    }
    mValues[stat][player] = value;
}

void VelbinStats::incStat(EVelbinStat stat, int amount, int player) {
    if (player < 0) {
        if (mAllPlayer[stat]) {
            for (int32_t& v : mValues[stat]) {
                v += amount;
            }
        }
        return;
    }
    if (mAllPlayer[stat]) {
        warnSinglePlayerWrite(stat);
    }
    mValues[stat][player] += amount;
}

int VelbinStats::getStat(EVelbinStat stat, int player) const {
    if (player < 0) {
        return mAllPlayer[stat] ? mValues[stat][0] : -1;
    }
    return mValues[stat][player];
}

void VelbinStatGlobals::initClass() {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "int kelvoGetStat(int statIndex, int playerIdx = -1)",
                                              VelbinStatGlobals_kelvoGetStat_proxy);
}

int VelbinStatGlobals::kelvoGetStat(int statIndex, int playerIdx) {
    // getStat indexes its table unchecked, so the range test comes first: statistic 75 gives -1
    // here. A -1 can also be a stored value, or the answer for player -1 on a per-player statistic
    // such as 20.
    if (statIndex < 0 || statIndex >= kVelbinStatCount || playerIdx < -1 || playerIdx >= kVelbinStatPlayers) {
        return -1;
    }
    return gVelbinStats.getStat(EVelbinStat(statIndex), playerIdx);
}
