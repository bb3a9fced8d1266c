// The mini-game menu (see minigame_select_screen.h).
#include "game/screens/minigame_select_screen.h"

#include "engine/render/mini3d.h"
#include "game/core/level_table.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"

namespace {
constexpr int kMiniGameStringId = 229;
} // namespace

bool VelbinMinigameSelectScreen::init(unsigned) {
    mMenu = &mMenuItems;
    mMenuItems.finalizeInit(this);
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    const float w = x2 - x1, h = y2 - y1;
    mMenuItems.mFirstItemY = 5.0f;
    mMenuItems.mAreaLeft = w * 0.2f;
    mMenuItems.mAreaRight = w * 0.8f;
    mMenuItems.mAreaTop = h * 0.2f;
    mMenuItems.mAreaBottom = h * 0.8f;
    mMenuItems.addItem(kMiniGameStringId, true, false, nullptr);
    return true;
}

void VelbinMinigameSelectScreen::okPressed(int) {
    const int level =
        mMenuItems.mHighlighted == 0 ? Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeMiniGame) : -1;
    playGlobalSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    if (level >= 0 && mOwner) {
        mOwner->gotoNewScreen(eScrGameLoading, unsigned(level));
    }
}

void VelbinMinigameSelectScreen::backPressed(int) {
    if (mOwner) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    }
}
