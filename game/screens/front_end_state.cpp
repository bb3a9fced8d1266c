// The level-select screens' shared reads (see front_end_state.h).
#include "game/screens/front_end_state.h"

#include "engine/console/logical_controls.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/logical_control.h"
#include "game/core/material_textures.h"
#include "game/core/velbin_input.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_menu.h"

namespace {

// Gives the menu screens shared access to profiles, sounds, menu layout, window size and textures.
// The profile getters turn a player into a slot and pass it to one range-checked lookup, which
// returns null for a slot or profile number out of range, so callers test the pointer. The menu
// functions fill in a menu the caller owns, and the texture pair must be balanced: what
// cacheNamedTexture takes, giveBackTexture returns.
CGame::PlayerProfile* profileOfSlot(int slot) {
    if (slot < 0 || slot >= CGame::kPlayerCount) {
        return nullptr;
    }
    const int profile = gGame->getCurrentPlayerInfo(slot).mProfile;
    if (profile < 0 || profile >= CGame::kProfileCount) {
        return nullptr;
    }
    return &gGame->getProfile(profile);
}

} // namespace

CGame::PlayerProfile* getFirstPlayerProfile() {
    return profileOfSlot(gGame->getPlayerIndexWithController(gGame->getFirstPlayerController()));
}

// Starts the search from -1, the position before slot 0. This can be a different player from the
// one holding the first player's controller.
CGame::PlayerProfile* getFirstActivePlayerProfile() {
    return profileOfSlot(gGame->getNextActivePlayerInfoIndex(-1));
}

bool isLevelInTable(int level) {
    return level >= 0 && level < Velbin::LevelProperties.mCount;
}

// Has its own limit, the number of levels a profile records, which is separate from the table size
// isLevelInTable checks. A null profile counts as nothing completed.
bool hasProfileCompletedLevel(const CGame::PlayerProfile* profile, int level) {
    return profile && level >= 0 && level < CGame::kProfileLevels && profile->mLevelDone[level] != 0;
}

void playGlobalSound(VelbinGlobalAsset::Sound::EName sound) {
    if (HSound* cue = VelbinGlobalAssets::get(sound)) {
        cue->start(nullptr, nullptr, 0, false);
    }
}

// Gives cursor and sound feedback only; it does not start a level. Nothing happens while the
// highlighted item is locked or out of range.
void updateLevelListPressFeedback(const VelbinBaseScreen& screen, const VelbinMenu& menu, bool writeCursorDirectly) {
    const int highlighted = menu.mHighlighted;
    if (highlighted < 0 || highlighted >= menu.mItemCount || menu.mItems[highlighted].mLocked) {
        return;
    }
    // Worked out once for all players: any hotspot state but -1 on the chosen item counts, so the
    // sound does not depend on which player points there. Menu item numbers double as hotspot
    // numbers.
    const bool pointedAtChosen = menu.mChosen >= 0 && screen.getHotspotState(menu.mChosen) != -1;
    for (int p = 0; p < CGame::kPlayerCount; ++p) {
        const SControlInstance* controls = gGame->getControlInstance(p);
        if (!controls) {
            continue;
        }
        auto setCursor = [p, writeCursorDirectly](EUICursorState state) {
            if (writeCursorDirectly) {
                gVelbinInput->mUICursorState[p] = state;
            } else {
                gVelbinInput->setUICursor(p, state);
            }
        };
        if (controls->justPressed(eControlActionBtn)) {
            setCursor(eUICursorPress);
        } else if (controls->justReleased(eControlActionBtn)) {
            setCursor(eUICursorPoint);
            if (pointedAtChosen) {
                playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
            }
        }
    }
}

void setUpLevelListMenu(VelbinMenu& menu, VelbinBaseScreen* owner, int rowsPerColumn, float firstItemY) {
    constexpr unsigned kOutline = 0xFF591129u;
    float w, h;
    getWindowSize(w, h);
    menu.mItemSize = 4.5f;
    menu.mHighlightedSize = 5.0f;
    menu.mNormalColour = 0xFFFB7B24u;
    menu.mChosenColour = 0xFFF9FF41u;
    menu.mLockedColour = 0xFF9C8F87u;
    menu.mNormalOutline = menu.mChosenOutline = menu.mLockedOutline = kOutline;
    menu.mAnchor = eAnchorMiddleLeft;
    menu.mExtraLineSpacing = 5.5f;
    menu.mColumnLayout = true;
    menu.mRowsPerColumn = rowsPerColumn;
    menu.mColumnSpacing = 128.0f;
    menu.mChooseOnRelease = true;
    menu.mAutoScroll = false;
    menu.finalizeInit(owner);
    // Written after finalizeInit, so these values stand whatever it sets. In a 640 by 480 window
    // the area runs from 128 to 512 across and from 120 to 408 down.
    menu.mAreaLeft = w * 0.2f;
    menu.mAreaRight = w * 0.8f;
    menu.mAreaTop = h * 0.25f;
    menu.mAreaBottom = h * 0.85f;
    menu.mFirstItemX = 120.0f;
    menu.mFirstItemY = firstItemY;
}

void setUpPlainListMenu(VelbinMenu& menu, VelbinBaseScreen* owner) {
    // The owner keeps a plain pointer, so the menu must live as long as the screen uses it.
    // setUpLevelListMenu does not set this pointer itself.
    owner->mMenu = &menu;
    menu.finalizeInit(owner);
    float w, h;
    getWindowSize(w, h);
    menu.mAreaLeft = w * 0.2f;
    menu.mAreaRight = w * 0.8f;
    menu.mAreaTop = h * 0.2f;
    menu.mAreaBottom = h * 0.8f;
    menu.mFirstItemY = 5.0f;
}

void startChosenLevel(VelbinScreenMgr* owner, int level) {
    playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    // A negative level would turn into a huge number in the unsigned parameter, so it gets the
    // sound but no screen change.
    if (level >= 0 && owner) {
        owner->gotoNewScreen(eScrGameLoading, unsigned(level));
    }
}

// Mode 3 has its own level list and other modes return to the map. The development list is chosen
// only in mode 0 of the early revision, and only if it is still on the stack.
EVelbinScreenType levelSelectAfterALevel(const VelbinScreenMgr& manager) {
    const int mode = gGame->getGameMode();
    if (isEarlyRevision() && mode == 0 && manager.screenIsOnStack(eScrDevLevelSelect)) {
        return eScrDevLevelSelect;
    }
    return mode == 3 ? eScrLMPRLevelSelect : eScrEnvironmentSelect;
}

void getWindowSize(float& width, float& height) {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    width = x2 - x1;
    height = y2 - y1;
}

// Overwrites the struct without releasing what it held, so a texture in use must be given back
// first. Error text and messages are dropped; the caller learns only success or failure.
bool cacheNamedTexture(textureStruct& texture, const char* name) {
    texture = textureStruct();
    texture.setName(name);
    String error;
    CStrList messages;
    return CMini3D::cacheTexture(&texture, error, messages);
}

void giveBackTexture(textureStruct& texture) {
    ReleaseTextureProperly(&texture);
    // Clears the slot so that the struct no longer refers to the texture just released.
    texture.slot = 0;
}
