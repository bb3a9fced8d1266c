// The sky bosses as the start-up registers them: the base every sky boss shares and the
// zeppelin, airplane and prince, each a game actor that a level places and the sky-diving game
// type finds by name.
#pragma once

#include "game/skydiving/bosses/sky_boss_airplane.h"
#include "game/skydiving/bosses/sky_boss_base.h"
#include "game/skydiving/bosses/sky_boss_prince.h"
#include "game/skydiving/bosses/sky_boss_zeppelin.h"
