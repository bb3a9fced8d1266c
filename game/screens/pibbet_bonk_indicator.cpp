// The Pibbet bonk indicator (see pibbet_bonk_indicator.h).
#include "game/screens/pibbet_bonk_indicator.h"

#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_stats.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>
#include <cstdio>

namespace {
// Shows a bonk counter that fades out by itself. update refills a countdown in frames with a bonk
// and runs it down otherwise; render uses the seconds left as opacity for both the icon and the
// count beside it.
constexpr float kBonkRightInset = 110.0f;
constexpr float kBonkTopInset = 20.0f;
constexpr float kBonkTextGap = 4.0f;
constexpr unsigned kBonkTextColour = 0xFFECAF78u;
constexpr unsigned kBonkTextColour2 = 0xFF751729u;
constexpr float kBonkTextScale = 6.0f;
} // namespace

void VelbinPibbetBonkIndicator::update(float dt) {
    if (gVelbinStats.getStat(eStatAllPlayerCountThisFrame, 0) > 0) {
        // Refilled before dt is taken off, so a bonk at dt 0.5 leaves 3.5 s; repeated bonks
        // restart the time and do not add to it.
        mVisibility = kShowTime;
    }
    mVisibility = std::max(mVisibility - dt, 0.0f);
}

void VelbinPibbetBonkIndicator::render(float alpha) {
    textureStruct* icon = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::UiPibbetBonk);
    if (!icon) {
        return;
    }
    // Not clamped: the colour's alpha byte is.
    const float a = mVisibility * alpha;
    const float x = 640.0f - (float(CGameBase::getSafeAreaBorderX()) + kBonkRightInset);
    const float y = float(CGameBase::getSafeAreaBorderY()) + kBonkTopInset;
    int w = 0, h = 0;
    CMini3D::getTextureWH(icon, w, h);
    // With alpha 1 the icon stays opaque while at least one second is left and fades only in the
    // last one: 0.5 s left gives half opacity.
    DrawQuad(*icon, x, y, -1.0f, -1.0f, AlphaColor(a, 0xFFFFFFFFu), eHAlignLeft, eVAlignTop, 0.0f, true);
    char text[32];
    std::snprintf(text, sizeof(text), "x %i", gVelbinStats.getStat(eStatCreaturesKnockedOff, 0));
    if (gVelbinOverlay) {
        // The texture's measured size puts the text to the right of the icon and at half its
        // height.
        gVelbinOverlay->addUnlocalizedText(gRomanFont, text, x + float(w) + kBonkTextGap, y + float(h / 2),
                                           AlphaColor(a, kBonkTextColour), AlphaColor(a, kBonkTextColour2),
                                           kBonkTextScale, eAnchorMiddleLeft);
    }
}
