// The race level list (see lmpr_level_select_screen.h).
#include "game/screens/lmpr_level_select_screen.h"

#include "engine/game/tools/memory_reports.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/material_textures.h"
#include "game/screens/front_end_state.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

namespace {

// Builds a flat menu from the race rows of the level table and starts the row picked in it. Each
// item carries its level index as its value, so the item's position and the printed number never
// have to be turned back into a level. Update copies the chosen level's name id for render to
// draw, and the right button reads the same value to start the level.
constexpr int kInterimUnlisted = 12;

constexpr int kLmprTitleStringId = 14;
constexpr unsigned kLmprNormalColour = 0xFFFB7B24u;
constexpr unsigned kLmprOutline = 0xFF591129u;

} // namespace

VelbinLMPRLevelSelectScreen::~VelbinLMPRLevelSelectScreen() {
    kill();
}

bool VelbinLMPRLevelSelectScreen::init(unsigned) {
    // Back from a level, the heaps show what it left behind (the level screens are gone by now).
    logEngineHeapFigures();
    // Either picture failing ends init before the menu is set up; kill, which the destructor also
    // calls, gives both back.
    if (!cacheNamedTexture(mBackgroundTex, "ui\\EnvSelectBack.tga") ||
        !cacheNamedTexture(mPanelTex, "ui\\MultiplayerSelectionScreen.tga")) {
        return false;
    }
    VelbinMenu& menu = mLevelMenu;
    // The 0.8 build's list stands lower, in columns of seven.
    if (isEarlyRevision()) {
        setUpLevelListMenu(menu, this, 7, 153.0f);
    } else {
        setUpLevelListMenu(menu, this, 8, 120.0f);
    }
    // Update below drives this menu itself and does not call the base class's update.
    mMenu = &mLevelMenu;
    mUpdatesOwnMenu = true;

    // The counter restarts whenever the environment differs from the last listed level's.
    int previousEnvironment = -1;
    // Race rows of environments 0, 0 and 1 read "1 - 1", "1 - 2" and "2 - 1". Rows that are not
    // race levels are skipped before the counter is touched, so they leave no gaps in the numbers.
    int counter = 0;
    // The interim build never lists the table's last twelve entries.
    const int listed = Velbin::LevelProperties.mCount - (isInterimRevision() ? kInterimUnlisted : 0);
    for (int level = 0; level < listed; ++level) {
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        if (!row.mIsLMPRLevel) {
            continue;
        }
        counter = row.mEnvType == previousEnvironment ? counter + 1 : 1;
        previousEnvironment = row.mEnvType;
        // Two ints of at most 11 characters, the separator and the terminator take 26 bytes at
        // worst.
        char text[32];
        std::snprintf(text, sizeof(text), "%i - %i", int(row.mEnvType) + 1, counter);
        // The value goes to the last item, so it may be set only when the add succeeded; otherwise
        // it would overwrite the previous item's level.
        if (menu.addUnlocalizedItem(text, true, false, nullptr)) {
            menu.setMenuItemValue(menu.mItemCount - 1, level);
        }
    }
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    initBottomButtons(button, kBackLabelStringId, nullptr, -1, button, kPlayLabelStringId, 0.0f, false);
    return true;
}

void VelbinLMPRLevelSelectScreen::update(float dt, bool) {
    mLevelMenu.update(dt);
    const int chosen = mLevelMenu.mChosen;
    // An empty list or a choice out of range gives -1 here, which turns into a name id of -1, and
    // render then draws no name.
    const int level = chosen >= 0 && chosen < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(chosen) : -1;
    mChosenNameSID = isLevelInTable(level) ? Velbin::LevelProperties[level].mNameStringID : -1;
    // The 0.8 build wrote the cursor state as it stood, a disconnected controller's too.
    updateLevelListPressFeedback(*this, mLevelMenu, isEarlyRevision());
}

void VelbinLMPRLevelSelectScreen::render() {
    float w, h;
    getWindowSize(w, h);
    DrawQuad(mBackgroundTex, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    DrawQuad(mPanelTex, w / 2.0f, h / 2.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    if (gVelbinOverlay) {
        gVelbinOverlay->addText(kLmprTitleStringId, 133.0f, 75.0f, kLmprNormalColour, kLmprOutline, 6.0f,
                                eAnchorMiddleLeft, 2);
    }
    if (mChosenNameSID >= 0) {
        DrawTextWithShadowToFit(mChosenNameSID, w / 2.0f, 410.0f, kLmprNormalColour, kLmprOutline, 5.0f, eAnchorCentre,
                                200.0f, 2);
    }
}

void VelbinLMPRLevelSelectScreen::rightSoftButtonPressed(int) {
    const int chosen = mLevelMenu.mChosen;
    if (chosen < 0 || chosen >= mLevelMenu.mItemCount) {
        return; // no race level in the table
    }
    startChosenLevel(mOwner, mLevelMenu.getMenuItemValue(chosen));
}

void VelbinLMPRLevelSelectScreen::leftSoftButtonPressed(int) {
    if (mOwner) {
        mOwner->gotoPrevScreen();
    }
}

bool VelbinLMPRLevelSelectScreen::kill() {
    giveBackTexture(mPanelTex);
    giveBackTexture(mBackgroundTex);
    return true;
}
