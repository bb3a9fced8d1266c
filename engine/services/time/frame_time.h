// The game loop's clock and state as the floors below the game object read them: the frame-time
// globals, the frame time handed to updates, and whether the loop runs and a level is loaded.
// The game object keeps them (engine/game/game_base.h) and defines these calls
// (engine/game/game_object_calls.cpp); without a game object they answer no time, no loop and
// no level.
#pragma once

// 16.16 fixed-point seconds: 65536 is one second.
extern int deltaT;        // scaled by the global time factor after CGame::computeFrameTime
extern int prevDeltaT;    // deltaT of the previous frame
extern int clipDeltaT;    // upper bound of deltaT: 4096 (1/16 s)
extern float videoDeltaT; // float seconds, before time factors

// Engine ticks per second of the frame code: ticks / 18 is 16.16 fixed point.
constexpr int kFrameTicksPerSecond = 1179648;

// The frame time as handed to updates: seconds, scaled by the global time factor.
float getGameFrameTime();
// Starts the frame clock afresh, so that a long wait does not count as one frame.
void initFrameTime();
// True while the game loop runs.
bool isInGameLoop();
// True while a level is loaded.
bool isLevelLoaded();
