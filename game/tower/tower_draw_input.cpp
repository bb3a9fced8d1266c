// The tower's render-last steps that belong to the players' pointers: the target cursors of the
// targeting HUD and the pointer models drawn over the scene (see velbin_tower.h).
#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/game_modes.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_tower.h"

#include <cstring>

namespace {

constexpr int kTargetHUDType = 2;
// The first two levels teach the first player without the net.
constexpr int kLevelsWithoutFirstPlayerNet = 2;
// Environment image 5 is the targeting HUD's cursor in every environment that has one.
constexpr EnvironmentAsset::Image::EName kTargetCursorImage = EnvironmentAsset::Image::EName(5);

bool drawInputControllerActive(int controller) {
    const int slot = gGame->getPlayerIndexWithController(controller);
    return slot >= 0 && gGame->getCurrentPlayerInfo(slot).mIcon != 0;
}

} // namespace

void VelbinTower::renderTargetCursors() {
    if (mAlternateHUDType != kTargetHUDType) {
        return;
    }
    // An image the environment did not load is not drawn.
    textureStruct* target = VelbinEnvironmentAssets::get(kTargetCursorImage);
    if (!target || !CMini3D::isTextureInCache(target)) {
        return;
    }
    for (int c = 0; c < kMaxControllers; ++c) {
        if (gVelbinInput->isCursorOnScreen(c)) {
            DrawQuad(*target, gVelbinInput->getX2D(c), gVelbinInput->getY2D(c), -1.0f, -1.0f, 0xFFFFFFFFu,
                     eHAlignCenter, eVAlignCenter, 0.0f, true);
        }
    }
}

bool VelbinTower::drawsInputModelOverlay(int controller) const {
    if (mDisableNet || gGame->getGameMode() == kRaceGameMode || gGame->getCineBarsLinearT() > 0.0f ||
        std::strncmp(getName(), "MP", 2) == 0 || controller < 0 || controller >= kMaxControllers) {
        return false;
    }
    if (!drawInputControllerActive(controller) || gVelbinInput->mOpenHand[controller]) {
        return false;
    }
    const int level = gGame->getCurrentLevelIndex();
    return !(controller == gGame->getFirstPlayerController() && level >= 0 && level < kLevelsWithoutFirstPlayerNet);
}

void VelbinTower::renderInputModelOverlays() {
    for (int c = 0; c < kMaxControllers; ++c) {
        if (mInputModels[c] && drawsInputModelOverlay(c)) {
            mInputModels[c]->renderLast();
        }
    }
}
