// The developers' level list (see dev_level_select_screen.h).
#include "game/screens/dev_level_select_screen.h"

#include "engine/ground/os/revision.h"
#include "game/core/level_table.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"

namespace {

constexpr int kUnnamedLevelStringId = 166;

} // namespace

bool VelbinDevLevelSelectScreen::init(unsigned) {
    setUpPlainListMenu(mLevelMenu, this);
    for (int level = 0; level < Velbin::LevelProperties.mCount; ++level) {
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        if (row.mIsLMPRLevel) {
            continue;
        }
        // The 0.8 build's levels without a name of their own show their file name.
        const bool byFileName = isEarlyRevision() && row.mNameStringID == kUnnamedLevelStringId;
        if (byFileName ? mLevelMenu.addUnlocalizedItem(row.mFileName, false, false, nullptr)
                       : mLevelMenu.addItem(row.mNameStringID, false, false, nullptr)) {
            mLevelMenu.setMenuItemValue(mLevelMenu.mItemCount - 1, level);
        }
    }
    return true;
}

void VelbinDevLevelSelectScreen::okPressed(int) {
    const int item = mLevelMenu.mHighlighted;
    // An empty list has no item to read a level from.
    const int level = item >= 0 && item < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(item) : -1;
    startChosenLevel(mOwner, level);
}

void VelbinDevLevelSelectScreen::backPressed(int) {
    if (mOwner) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    }
}
