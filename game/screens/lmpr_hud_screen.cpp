// The race HUD overlay (see lmpr_hud_screen.h).
#include "game/screens/lmpr_hud_screen.h"

#include "engine/runtime/game_base.h"
#include "game/tower/velbin_tower.h"

void VelbinLMPRHudScreen::update(float dt, bool covered) {
    VelbinBaseScreen::update(dt, covered);
    if (!gGameBase) {
        return;
    }
    if (VelbinTower* first = VelbinTower::findTowerFor("VelbinTower0")) {
        first->processMultiplayerRaceVictoryConditions(dt);
    }
}
