// The developers' level list (see dev_level_select_screen.h).
#include "game/screens/dev_level_select_screen.h"

#include "engine/render/mini3d.h"
#include "game/core/level_table.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"

bool VelbinDevLevelSelectScreen::init(unsigned) {
    mMenu = &mLevelMenu;
    mLevelMenu.finalizeInit(this);
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    const float w = x2 - x1, h = y2 - y1;
    mLevelMenu.mAreaLeft = w * 0.2f;
    mLevelMenu.mAreaRight = w * 0.8f;
    mLevelMenu.mAreaTop = h * 0.2f;
    mLevelMenu.mAreaBottom = h * 0.8f;
    mLevelMenu.mFirstItemY = 5.0f;
    for (int level = 0; level < Velbin::LevelProperties.mCount; ++level) {
        const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
        if (row.mIsLMPRLevel) {
            continue;
        }
        if (mLevelMenu.addItem(row.mNameStringID, false, false, nullptr)) {
            mLevelMenu.setMenuItemValue(mLevelMenu.mItemCount - 1, level);
        }
    }
    return true;
}

void VelbinDevLevelSelectScreen::okPressed(int) {
    const int item = mLevelMenu.mHighlighted;
    // An empty list has no item to read a level from.
    const int level = item >= 0 && item < mLevelMenu.mItemCount ? mLevelMenu.getMenuItemValue(item) : -1;
    playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    if (level >= 0 && mOwner) {
        mOwner->gotoNewScreen(eScrGameLoading, unsigned(level));
    }
}

void VelbinDevLevelSelectScreen::backPressed(int) {
    if (mOwner) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    }
}
