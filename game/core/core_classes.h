// The script groups and entity classes of the game core as the start-up registers them: the
// game actor and game type bases, the statistics' and the game types' script globals, and the
// remote input's script globals (the pointer model natives).
#pragma once

#include "game/core/velbin_actor.h"
#include "game/core/velbin_game_type.h"
#include "game/core/velbin_stats.h"

class VelbinInputGlobals {
  public:
    static void initClass();
};
