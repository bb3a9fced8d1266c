// Party play's turns (see velbin_tower.h): whether the tower may pass to the next player, and the
// hand-over itself.
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr int kPartyPlayGameMode = 2;

} // namespace

bool VelbinTower::canTogglePlayer() const {
    const VelbinPlatform* current = curPlatform();
    return gGame->getGameMode() == kPartyPlayGameMode && current && !current->isInvisible();
}

void VelbinTower::togglePlayer() {
    const int present = getLocalPlayerIndex();
    int next = gGame->getNextActivePlayerController(present);
    if (next == -1) {
        // From the first player slot; a game without an active player keeps the turn where it is
        // rather than asking for ever.
        next = gGame->getNextActivePlayerController(-1);
    }
    if (next == -1) {
        return;
    }
    mPrevLocalPlayerIndex = present;
    setLocalPlayerIndex(next);
    // A run's log shows whose turn each is.
    debugPrintf("%s: the turn passes from player %d to player %d\n", getName(), present, next);
}
