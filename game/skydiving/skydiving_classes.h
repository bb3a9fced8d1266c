// The script groups and entity classes of the sky-diving mode as the start-up registers them:
// the game type, the sky rings, the flying enemy and the spline placeholder (their sky bosses are
// in bosses/sky_boss_classes.h).
#pragma once

#include "game/skydiving/sky_flying_enemy.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"
