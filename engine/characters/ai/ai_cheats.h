// The cheat the AI controllers read of the game object, which defines it
// (engine/game/game_object_calls.cpp); off without one.
#pragma once

// While true, every AI controller skips its frame.
bool isAiFrozen();
