// What the level-select screens share: the first player's profile, a level index checked
// against the table, the global sounds they play and their lists' press feedback.
#pragma once

#include "engine/runtime/game.h"
#include "game/core/asset_names.h"

class VelbinBaseScreen;
class VelbinMenu;

// The profile of the player who holds the first player controller; null when that player has
// none (a guest, or nobody holds the controller), so that no caller reads profile -1.
CGame::PlayerProfile* getFirstPlayerProfile();
bool isLevelInTable(int level);
// Whether the profile has completed the level; levels beyond what a profile records never are.
bool hasProfileCompletedLevel(const CGame::PlayerProfile* profile, int level);
// Starts the global set's cue, which plays on by itself.
void playGlobalSound(VelbinGlobalAsset::Sound::EName sound);
// The level lists' answer to the action button while their highlighted item is open: the
// cursor closes on a press and opens on a release, and a release while some pointer is on the
// chosen item plays the confirmation sound.
void updateLevelListPressFeedback(const VelbinBaseScreen& screen, const VelbinMenu& menu);
