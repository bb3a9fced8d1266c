// The tower try-again overlay (see tower_try_again_screen.h).
#include "game/screens/tower_try_again_screen.h"

#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"

namespace {
constexpr int kTryAgainBackLabel = 220;
constexpr int kTryAgainRestartLabel = 245;
constexpr int kTryAgainText = 80;
constexpr float kTryAgainTextX = 152.0f;
constexpr float kTryAgainTextY = 206.0f;
constexpr unsigned kTryAgainTextColour = 0xFF96A4BCu;
constexpr unsigned kTryAgainTextShadow = 0xFF7E2930u;
constexpr float kTryAgainTextSize = 8.0f;
constexpr int kTryAgainShadowOffset = 2;

// Null when there is no manager or when its current screen is not a game screen; both button
// handlers then do nothing.
VelbinGameScreenBase* tryAgainGameScreen(const VelbinScreenMgr* mgr) {
    return mgr ? dynamic_cast<VelbinGameScreenBase*>(mgr->mCurScreen) : nullptr;
}
} // namespace

bool VelbinTowerTryAgainScreen::init(unsigned) {
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    // The middle button gets no texture and the label -1, which leaves the left and right ones.
    initBottomButtons(button, kTryAgainBackLabel, nullptr, -1, button, kTryAgainRestartLabel, 0.0f, false);
    return true;
}

void VelbinTowerTryAgainScreen::render() {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    int w = 0, h = 0;
    // Without the picture, w and h stay 0 and the text is still drawn, placed from the window's
    // centre.
    if (textureStruct* picture = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiTowerLose)) {
        CMini3D::getTextureWH(picture, w, h);
        DrawQuad(*picture, cx, cy, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
    }
    if (gVelbinOverlay) {
        // The text offsets are measured from the picture's top left corner. In a 640 by 480 window
        // starting at 0, a 400 by 300 picture puts the text at x = 320 + 152 - 200 = 272 and y =
        // 240 + 206 - 150 = 296.
        gVelbinOverlay->addText(kTryAgainText, cx + kTryAgainTextX - float(w / 2), cy + kTryAgainTextY - float(h / 2),
                                kTryAgainTextColour, kTryAgainTextShadow, kTryAgainTextSize, eAnchorMiddleLeft,
                                kTryAgainShadowOffset);
    }
}

void VelbinTowerTryAgainScreen::leftSoftButtonPressed(int) {
    if (VelbinGameScreenBase* game = tryAgainGameScreen(mOwner)) {
        game->returnToLevelSelect();
    }
}

void VelbinTowerTryAgainScreen::rightSoftButtonPressed(int) {
    if (VelbinGameScreenBase* game = tryAgainGameScreen(mOwner)) {
        game->restartLevel();
    }
}
