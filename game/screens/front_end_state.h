// What the front end's list screens share: the first player's profile, a level index checked
// against the table, the global sounds, the level lists' look and press feedback, the start of
// a chosen level, and the textures they name, cache and give back.
#pragma once

#include "engine/game/game.h"
#include "game/core/asset_names.h"
#include "game/screens/screen_type.h"

class VelbinBaseScreen;
class VelbinMenu;
class VelbinScreenMgr;
struct textureStruct;

// The profile of the player who holds the first player controller; null when that player has
// none (a guest, or nobody holds the controller), so that no caller reads profile -1.
CGame::PlayerProfile* getFirstPlayerProfile();
// The profile of the first active current-player record, null as above.
CGame::PlayerProfile* getFirstActivePlayerProfile();
bool isLevelInTable(int level);
// Whether the profile has completed the level; levels beyond what a profile records never are.
bool hasProfileCompletedLevel(const CGame::PlayerProfile* profile, int level);
// Starts the global set's cue, which plays on by itself.
void playGlobalSound(VelbinGlobalAsset::Sound::EName sound);
// The level lists' answer to the action button while their highlighted item is open: the
// cursor closes on a press and opens on a release, and a release while some pointer is on the
// chosen item plays the confirmation sound. Written directly, the cursor state ignores the
// setter's rule for a disconnected controller.
void updateLevelListPressFeedback(const VelbinBaseScreen& screen, const VelbinMenu& menu,
                                  bool writeCursorDirectly = false);
// The level lists' menu: sizes, colours, columns 128 apart from x 120, the scroll area over the
// middle of the window, an item chosen by releasing the button on it.
void setUpLevelListMenu(VelbinMenu& menu, VelbinBaseScreen* owner, int rowsPerColumn, float firstItemY);
// The plain lists' menu, handed to the manager: first item at y 5, the scroll area over the
// middle 60 % of the window.
void setUpPlainListMenu(VelbinMenu& menu, VelbinBaseScreen* owner);
// Plays the confirmation and, for a level (0 or more), goes to its loading screen.
void startChosenLevel(VelbinScreenMgr* owner, int level);
// The screen a level is left for: the race list in game mode 3, the environment map otherwise;
// in the 0.8 build the developers' list a single-player level was started from, when it is on
// the stack.
EVelbinScreenType levelSelectAfterALevel(const VelbinScreenMgr& manager);
void getWindowSize(float& width, float& height);
// Names the texture and caches it; false when it cannot be.
bool cacheNamedTexture(textureStruct& texture, const char* name);
// Gives the texture back once: a second call (a destructor's after kill) does nothing.
void giveBackTexture(textureStruct& texture);
