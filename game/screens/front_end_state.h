// What the level-select screens read of the game object alike: the first player's profile, a
// level index checked against the table, and the global sounds they play.
#pragma once

#include "engine/runtime/game.h"
#include "game/core/asset_names.h"

// The profile of the player who holds the first player controller; null when that player has
// none (a guest, or nobody holds the controller), so that no caller reads profile -1.
CGame::PlayerProfile* getFirstPlayerProfile();
bool isLevelInTable(int level);
// Whether the profile has completed the level; levels beyond what a profile records never are.
bool hasProfileCompletedLevel(const CGame::PlayerProfile* profile, int level);
// Starts the global set's cue, which plays on by itself.
void playGlobalSound(VelbinGlobalAsset::Sound::EName sound);
