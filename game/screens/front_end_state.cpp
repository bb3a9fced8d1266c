// The level-select screens' shared reads (see front_end_state.h).
#include "game/screens/front_end_state.h"

#include "engine/runtime/console/logical_controls.h"
#include "engine/sound/sound_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_input.h"
#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

CGame::PlayerProfile* getFirstPlayerProfile() {
    const int slot = gGame->getPlayerIndexWithController(gGame->getFirstPlayerController());
    if (slot < 0 || slot >= CGame::kPlayerCount) {
        return nullptr;
    }
    const int profile = gGame->getCurrentPlayerInfo(slot).mProfile;
    if (profile < 0 || profile >= CGame::kProfileCount) {
        return nullptr;
    }
    return &gGame->getProfile(profile);
}

bool isLevelInTable(int level) {
    return level >= 0 && level < Velbin::LevelProperties.mCount;
}

bool hasProfileCompletedLevel(const CGame::PlayerProfile* profile, int level) {
    return profile && level >= 0 && level < CGame::kProfileLevels && profile->mLevelDone[level] != 0;
}

void playGlobalSound(VelbinGlobalAsset::Sound::EName sound) {
    if (HSound* cue = VelbinGlobalAssets::get(sound)) {
        cue->start(nullptr, nullptr, 0, false);
    }
}

void updateLevelListPressFeedback(const VelbinBaseScreen& screen, const VelbinMenu& menu) {
    const int highlighted = menu.mHighlighted;
    if (highlighted < 0 || highlighted >= menu.mItemCount || menu.mItems[highlighted].mLocked) {
        return;
    }
    const bool pointedAtChosen = menu.mChosen >= 0 && screen.getHotspotState(menu.mChosen) != -1;
    for (int p = 0; p < CGame::kPlayerCount; ++p) {
        const SControlInstance* controls = gGame->getControlInstance(p);
        if (!controls) {
            continue;
        }
        if (controls->justPressed(eControlActionBtn)) {
            gVelbinInput->setUICursor(p, eUICursorPress);
        } else if (controls->justReleased(eControlActionBtn)) {
            gVelbinInput->setUICursor(p, eUICursorPoint);
            if (pointedAtChosen) {
                playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
            }
        }
    }
}
