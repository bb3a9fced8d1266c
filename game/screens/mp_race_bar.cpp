// The race HUD's race bar (see mp_race_bar.h).
#include "game/screens/mp_race_bar.h"

#include "engine/game/game.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_stats.h"
#include "game/screens/results_panel.h"
#include "game/tower/velbin_tower.h"

// Draws both racers on one vertical track. For each of the two game type actors, render casts to a
// tower, takes that tower's controller, reads the controller's race progress and turns it into a
// height through progressY. The pointer and the profile picture then share that height.
float MPRaceBar::progressY(int percent) {
    // 25 percent gives 45 + 105 = 150; 110 percent would give 456, below the track's end value.
    const float p = float(percent) / 100.0f;
    return 60.0f * (1.0f - p) + 420.0f * p;
}

void MPRaceBar::render() {
    CActor* actors[2] = {gGame->getCurrentGameTypeActor(), gGame->getCurrent2ndPlayerGameTypeActor()};
    constexpr unsigned kWhite = 0xFFFFFFFFu;
    if (textureStruct* track = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiMPRaceTrack)) {
        DrawQuad(*track, 320.0f, 240.0f, -1.0f, -1.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
    }
    const bool big = gGame->isDebugFlagSet(eDebugFlagBigProfileHeads);
    for (int k = 0; k < 2; ++k) {
        const auto* t = static_cast<VelbinTower*>(CEntity::cast(actors[k], VelbinTower::registryEntry.nameHash));
        // A side without a tower is skipped alone; the other is still drawn.
        if (!t) {
            continue;
        }
        const int c = t->getLocalPlayerIndex();
        const float y = progressY(gVelbinStats.getStat(eStatRaceProgress, c));
        // Both places lie 29 from the track's centre at 320.
        const float x = k == 0 ? 291.0f : 349.0f;
        if (textureStruct* pointer = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiMPRacePointer)) {
            if (k == 0) {
                DrawQuadMirror(*pointer, x, y, -1.0f, -1.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
            } else {
                DrawQuad(*pointer, x, y, -1.0f, -1.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
            }
        }
        const int slot = gGame->getPlayerIndexWithController(c);
        // A negative slot means no player entry for this controller, so it must not be used as an
        // index; the pointer is already drawn by then.
        textureStruct* picture = slot >= 0 ? resultsProfilePicture(gGame->getCurrentPlayerInfo(slot).mIcon) : nullptr;
        if (!picture) {
            continue;
        }
        if (big) {
            // Both large pictures meet at x 320, one ending and one starting there, so they stay
            // side by side even at equal progress.
            DrawQuad(*picture, 320.0f, y, 130.0f, 130.0f, kWhite, k == 0 ? eHAlignRight : eHAlignLeft, eVAlignCenter,
                     0.0f, true);
        } else {
            DrawQuad(*picture, x, y, 32.0f, 32.0f, kWhite, eHAlignCenter, eVAlignCenter, 0.0f, true);
        }
    }
}
