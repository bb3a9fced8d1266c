// What the walking characters and the cinematics ask of the game object, which defines these
// (engine/game/game_object_calls.cpp): the level's gravity and fall-out height, whether the
// heroes take their players' controls, and the subtitle line a cinematic shows.
#pragma once

// The gravity walking characters fall by, feet per second squared.
float getCharacterGravity();
// Below this height a character leaves the level.
float getFallOutHeight();
bool areHeroControlsAllowed();
// Shows the line for that many seconds; nothing without a game object.
void setSubtitle(const char* text, float seconds);
