// The mini-game menu (see minigame_select_screen.h).
#include "game/screens/minigame_select_screen.h"

#include "game/core/level_table.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"

namespace {
// Shows a single menu item and, when it is confirmed, starts the first level of the mini-game type
// through the owning screen manager.
constexpr int kMiniGameStringId = 229;
} // namespace

bool VelbinMinigameSelectScreen::init(unsigned) {
    setUpPlainListMenu(mMenuItems, this);
    mMenuItems.addItem(kMiniGameStringId, true, false, nullptr);
    return true;
}

void VelbinMinigameSelectScreen::okPressed(int) {
    // A highlight other than 0 passes -1 in place of a level index.
    const int level =
        mMenuItems.mHighlighted == 0 ? Velbin::GetIdxOfFirstLevelOfGameType(Velbin::eGameTypeMiniGame) : -1;
    startChosenLevel(mOwner, level);
}

void VelbinMinigameSelectScreen::backPressed(int) {
    if (mOwner) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    }
}
