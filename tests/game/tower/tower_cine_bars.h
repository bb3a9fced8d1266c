// The game's cinematic-bar clock for tower tests: only the main loop moves it, so tests set it
// through a pointer to the member, taken where it may be named.
#pragma once

#include "engine/game/game.h"

struct CTowerCineBars : CGame {
    static float& position() {
        constexpr float CGame::*member = &CTowerCineBars::mCinemaBarPosition;
        return gGame->*member;
    }
};
