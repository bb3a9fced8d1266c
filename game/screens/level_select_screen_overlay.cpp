// The level list of an environment (see level_select_screen_overlay.h).
#include "game/screens/level_select_screen_overlay.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/material_textures.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/front_end_state.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

namespace {

// Lists the levels of one environment and starts the chosen one. init builds the list for the game
// mode and fetches the map picture; update turns the menu's hovered and chosen items into level
// indices and name ids, which render draws together with the merged records of the current
// players. Each item carries its level's table index as its value, which leads back to the level
// although the list leaves rows out. The right button starts the level or opens the handheld
// unlock screen, depending on the flag the last update set.
constexpr int kCoop = 1;
constexpr int kTitleStringId = 14;
constexpr int kUnlockLabelStringId = 254;
constexpr unsigned kNormalColour = 0xFFFB7B24u;
constexpr unsigned kChosenColour = 0xFFF9FF41u;
constexpr unsigned kOutline = 0xFF591129u;

struct SEnvironmentRow {
    const char* mapPicture;
    int nameStringId;
};
// A row's position is the environment number, which init also casts to Velbin::EEnvironmentType,
// so the rows must keep that enum's order.
const SEnvironmentRow kEnvironments[] = {
    {"ui\\StageSelectGrass.tga", 34},         {"ui\\StageSelectCavern.tga", 32},
    {"ui\\StageSelectIce.tga", 35},           {"ui\\StageSelectAbovewater.tga", 31},
    {"ui\\StageSelectUnderwater.tga", 39},    {"ui\\StageSelectWhale.tga", 41},
    {"ui\\StageSelectLava.tga", 36},          {"ui\\StageSelectCity.tga", 33},
    {"ui\\StageSelectMoonbase.tga", 37},      {"ui\\StageSelectBlackhole.tga", 40},
    {"ui\\StageSelectSpinningTower.tga", 38},
};
// Taken from the table, so the range check in init follows when a row is added.
constexpr int kEnvironmentCount = int(sizeof(kEnvironments) / sizeof(kEnvironments[0]));

int nameOf(int level) {
    // -1 stands for no name; render draws the name line only for ids from 0 up.
    return isLevelInTable(level) ? Velbin::LevelProperties[level].mNameStringID : -1;
}

void drawGlobalImage(VelbinGlobalAsset::Image::EName image, float x, float y) {
    if (textureStruct* texture = VelbinGlobalAssets::get(image)) {
        DrawQuad(*texture, x, y, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    }
}

} // namespace

VelbinLevelSelectScreenOverlay::~VelbinLevelSelectScreenOverlay() {
    kill();
}

bool VelbinLevelSelectScreenOverlay::init(unsigned environment) {
    mNeedsHandheldUnlock = false;
    mMenu = &mLevelMenu;
    mUpdatesOwnMenu = true;
    mHoveredLevel = mHoveredNameSID = -1;
    mEnvironment = int(environment);
    // Starts from an empty texture, so that kill does not meet an earlier one if init stops before
    // the new one is cached.
    mMapTex = textureStruct();
    if (isInterimRevision()) {
        // The interim build opened every level, the handheld ones too (that flag's switch also
        // flips the game's handheld unlock).
        for (EDebugFlag flag : {eDebugFlagUnlockAllLevels, eDebugFlagUnlockWIIDSLevels}) {
            // The call flips the flag, so it is tested first; otherwise opening the list a second
            // time would switch the flag off again.
            if (!gGame->isDebugFlagSet(flag)) {
                gGame->toggleDebugFlag(flag);
            }
        }
    }
    // environment is unsigned, so this one comparison also turns away a negative number passed in.
    const bool known = environment < unsigned(kEnvironmentCount);
    if (known) {
        mEnvironmentNameSID = kEnvironments[environment].nameStringId;
    }
    const int mode = gGame->getGameMode();
    // Co-op and party play share one list that ignores progress, while mode 0 goes by a profile.
    // Any other mode fills no list.
    if (mode == kCoop || mode == kPartyPlayMode) {
        loadEnvironmentMapForMultiplayerCoopOrParty(Velbin::EEnvironmentType(mEnvironment));
    } else if (mode == 0) {
        loadEnvironmentMapForSinglePlayer(Velbin::EEnvironmentType(mEnvironment));
    }
    // The order of the || keeps the table from being read with an environment it does not hold.
    if (!known || !cacheNamedTexture(mMapTex, kEnvironments[environment].mapPicture)) {
        return false;
    }
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    if (isEarlyRevision()) {
        // The 0.8 build fitted each button to its label.
        initBottomButtons(button, kBackLabelStringId, nullptr, -1, button, kPlayLabelStringId, 0.0f, false);
    } else {
        initBottomButtonsWithButtonWidth(button, kBackLabelStringId, nullptr, -1, button, kPlayLabelStringId, 160.0f,
                                         0.0f, false);
    }
    return true;
}

void VelbinLevelSelectScreenOverlay::fillMenu(Velbin::EEnvironmentType environment, bool singlePlayer) {
    // Seven rows make a column, so the eighth level of an environment starts the second one.
    setUpLevelListMenu(mLevelMenu, this, 7, 153.0f);
    const bool unlockAll = gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels);
    // Without a profile nothing counts as completed: only the first level (and the handheld
    // levels, which are never locked) can be started.
    // The 0.8 build read the progress of the first active player rather than of the one holding
    // the first player controller.
    const CGame::PlayerProfile* profile = nullptr;
    if (singlePlayer) {
        profile = isEarlyRevision() ? getFirstActivePlayerProfile() : getFirstPlayerProfile();
    }
    // Runs over the whole table, not just this environment: an unfinished level of an earlier
    // environment locks the ordinary levels that follow it here too.
    bool earlierNotCompleted = false;
    int position = 0;
    for (int level = 0; level < Velbin::LevelProperties.mCount; ++level) {
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        if (row.mIsLMPRLevel) {
            continue;
        }
        const bool handheld = gGame->isWiiDSLevel(level);
        if (row.mEnvType == environment) {
            bool locked;
            if (singlePlayer) {
                locked = !unlockAll && earlierNotCompleted && level != 0 && !handheld;
            } else {
                // A boss is any level that isInPartyPlayLevel refuses. Completion plays no part in
                // these modes.
                const bool boss = !gGame->isInPartyPlayLevel(level);
                // The 0.8 build's debug flag opens every co-op and party level, bosses too.
                locked = unlockAll ? boss && !isEarlyRevision() : boss && level != 0 && !handheld;
            }
            char text[32];
            // position counts only this environment's rows, so the third level of environment 0
            // reads "1 - 3". It rises before the item is added, so a refused item still uses up
            // its number.
            std::snprintf(text, sizeof(text), "%i - %i", int(environment) + 1, ++position);
            if (mLevelMenu.addUnlocalizedItem(text, true, locked, getIconForLevel(level))) {
                // The item just added is the last one, which holds only because the add succeeded.
                mLevelMenu.setMenuItemValue(mLevelMenu.mItemCount - 1, level);
            }
        }
        // Comes after the lock test, so the first unfinished level itself stays open: with 0 and 1
        // completed, 2 can be played and 3 is locked. Handheld levels hold nothing back.
        if (singlePlayer && !handheld && !hasProfileCompletedLevel(profile, level)) {
            earlierNotCompleted = true;
        }
    }
}

void VelbinLevelSelectScreenOverlay::loadEnvironmentMapForSinglePlayer(Velbin::EEnvironmentType environment) {
    fillMenu(environment, true);
}

void VelbinLevelSelectScreenOverlay::loadEnvironmentMapForMultiplayerCoopOrParty(Velbin::EEnvironmentType environment) {
    fillMenu(environment, false);
}

VelbinLevelSelectScreenOverlay::LevelRecords VelbinLevelSelectScreenOverlay::getRecords(int level) {
    LevelRecords records;
    // Profiles record only kProfileLevels levels; for any other index the records stay empty.
    if (level < 0 || level >= CGame::kProfileLevels) {
        return records;
    }
    for (int slot = 0; slot < CGame::kPlayerCount; ++slot) {
        const int index = gGame->getCurrentPlayerInfo(slot).mProfile;
        // A slot without a profile, such as a guest's, adds nothing.
        if (index < 0 || index >= CGame::kProfileCount) {
            continue;
        }
        const CGame::PlayerProfile& profile = gGame->getProfile(index);
        // One current player with the flag is enough to set it for the whole group.
        records.mGuruTime = records.mGuruTime || profile.mLevelFlagA[level];
        records.mAccuracy = records.mAccuracy || profile.mLevelFlagB[level];
        const int time = profile.mLevelLow[level];
        // A time of 0 means none recorded, so it neither counts as the best nor blocks the first
        // real one: 0, 95 and 80 give 80.
        if (time != 0 && (records.mBestTime == 0 || time < records.mBestTime)) {
            records.mBestTime = time;
        }
        if (profile.mLevelHigh[level] > records.mBestScore) {
            records.mBestScore = profile.mLevelHigh[level];
        }
    }
    return records;
}

bool VelbinLevelSelectScreenOverlay::chosenItemOpen() const {
    const int chosen = mLevelMenu.mChosen;
    // The index is checked before the item is read, so no choice (-1) counts as not open.
    return chosen >= 0 && chosen < mLevelMenu.mItemCount && !mLevelMenu.mItems[chosen].mLocked;
}

void VelbinLevelSelectScreenOverlay::update(float dt, bool) {
    VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    if (game && game->isEnvironmentFinished()) {
        // The map below plays the walk to the next environment.
        if (mOwner) {
            // The list is itself an overlay, so update returns without touching the menu once they
            // have been cleared.
            mOwner->clearOverlays();
        }
        return;
    }
    mLevelMenu.update(dt);
    const int hovered = mLevelMenu.mHovered;
    // An index outside the items becomes level -1, and nameOf turns that into no name; the chosen
    // item is treated the same way below.
    mHoveredLevel = hovered >= 0 && hovered < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(hovered) : -1;
    mHoveredNameSID = nameOf(mHoveredLevel);
    const int chosen = mLevelMenu.mChosen;
    mChosenLevel = chosen >= 0 && chosen < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(chosen) : -1;
    mChosenNameSID = nameOf(mChosenLevel);

    // The interim build never led to the unlock screen.
    mNeedsHandheldUnlock =
        !isInterimRevision() && gGame->isWiiDSLevel(mChosenLevel) && !gGame->getSaveSettings().mHandheldUnlocked;
    // rightSoftButtonPressed tests the same flag, so the label and the button's effect agree.
    mBottomButtons[eRightButton].changeSID(mNeedsHandheldUnlock ? kUnlockLabelStringId : kPlayLabelStringId);

    updateLevelListPressFeedback(*this, mLevelMenu);
}

void VelbinLevelSelectScreenOverlay::render() {
    float ww, wh;
    getWindowSize(ww, wh);
    DrawQuad(mMapTex, ww / 2.0f, wh / 2.0f, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    if (gVelbinOverlay) {
        gVelbinOverlay->addText(kTitleStringId, 133.0f, 75.0f, kNormalColour, kOutline, 6.0f, eAnchorMiddleLeft, 2);
        gVelbinOverlay->addText(mEnvironmentNameSID, 80.0f, 125.0f, kChosenColour, kOutline, 6.0f, eAnchorMiddleLeft,
                                2);
    }
    int name = mChosenNameSID;
    unsigned colour = kChosenColour;
    // A hovered level takes over the name line from the chosen one, in the normal colour. The test
    // goes by name id, so two levels that share a name count as the same here.
    if (mHoveredNameSID != mChosenNameSID && mHoveredLevel >= 0) {
        name = mHoveredNameSID;
        colour = kNormalColour;
    }
    if (name >= 0) {
        DrawTextWithShadowToFit(name, ww / 2.0f, 410.0f, colour, kOutline, 5.0f, eAnchorCentre, 200.0f, 2);
    }
    // Everything below belongs to the chosen level, and the table read there needs a valid index.
    if (mChosenLevel < 0) {
        return;
    }
    const LevelRecords records = getRecords(mChosenLevel);
    const bool skydiving = Velbin::LevelProperties[mChosenLevel].mGameType == Velbin::eGameTypeSkydiving;
    // The 0.8 build shows it on the shape-collecting levels too.
    if (!skydiving && (isEarlyRevision() || !isLevelAShapeCollectingLevel(mChosenLevel))) {
        drawGlobalImage(records.mGuruTime ? VelbinGlobalAsset::Image::UiStageSelectGuruTime
                                          : VelbinGlobalAsset::Image::UiStageSelectGuruTimeGrey,
                        386.0f, 363.0f);
    }
    drawGlobalImage(records.mAccuracy ? VelbinGlobalAsset::Image::UiStageSelectAccuracy
                                      : VelbinGlobalAsset::Image::UiStageSelectAccuracyGrey,
                    434.0f, 363.0f);
    char text[32];
    // A best time of 0 means there is none, and the line is left out. 95 seconds read "1:35".
    if (records.mBestTime >= 1) {
        std::snprintf(text, sizeof(text), "%i:%i", records.mBestTime / 60, records.mBestTime % 60);
        DrawUnlocalizedTextWithShadow(gRomanFont, text, 567.0f, 347.0f, kChosenColour, kOutline, 4.5f,
                                      eAnchorMiddleRight, 2);
    }
    if (records.mBestScore >= 1) {
        // The largest int, "2,147,483,647", takes 13 characters, well within the 32 bytes.
        addCommasToNumber(text, int(records.mBestScore));
        DrawUnlocalizedTextWithShadow(gRomanFont, text, 567.0f, 372.0f, kChosenColour, kOutline, 4.5f,
                                      eAnchorMiddleRight, 2);
    }
}

void VelbinLevelSelectScreenOverlay::rightSoftButtonPressed(int) {
    // Tested before the item's lock, so a handheld level leads to the unlock screen instead of
    // starting.
    if (mNeedsHandheldUnlock) {
        // The map built again after the unlock screen starts on this environment, this list open
        // (the 0.8 build's map keeps no such environment).
        VelbinGame* game = isEarlyRevision() ? nullptr : dynamic_cast<VelbinGame*>(gGame);
        if (game) {
            game->mPendingEnvironment = mEnvironment;
        }
        if (mOwner) {
            mOwner->gotoNewScreen(eScrDSUnlock, 0);
        }
        return;
    }
    if (!chosenItemOpen()) {
        return;
    }
    // The item's value is the table index that fillMenu stored, not the item's place in the list.
    startChosenLevel(mOwner, mLevelMenu.getMenuItemValue(mLevelMenu.mChosen));
}

void VelbinLevelSelectScreenOverlay::leftSoftButtonPressed(int) {
    if (mOwner) {
        // Clearing the overlays closes this list and leaves the map below it in view.
        mOwner->clearOverlays();
    }
}

bool VelbinLevelSelectScreenOverlay::kill() {
    giveBackTexture(mMapTex);
    return true;
}
