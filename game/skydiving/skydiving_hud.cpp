// The sky-diving game type's player panels on the game overlay: each player's box, picture,
// hearts, score and kills in its controller's corner of the safe frame.
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/runtime/console/engine_fonts.h"
#include "engine/runtime/game.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cstdio>

namespace {

constexpr float kPanelBoxSize = 64.0f;
constexpr float kPanelBeyondCorner = 16.0f;
constexpr float kHeartStep = 21.0f;
constexpr float kHeartInset = 0.9f * kHeartStep;
constexpr float kPanelTextScale = 4.5f;
constexpr float kKillIconFade = 1.3f; // seconds
constexpr unsigned kPanelShadow = 0xFF751729u;
const unsigned kPanelPlayerColor[4] = {0xFFEFDD93u, 0xFFD3423Du, 0xFFA6A8F3u, 0xFFBDDA80u};
const unsigned kPanelBorderColor[4] = {0xFFE2C965u, 0xFFE96D53u, 0xFF8ABDF6u, 0xFF9CE266u};

// Per controller: the corner (right or left, bottom or top), the box's alignment and the signs
// that point inward from the corner.
struct SPanelCorner {
    bool mRight, mBottom;
    int mAlignX, mAlignY;
    float mSignX, mSignY;
};
const SPanelCorner kPanelCorners[4] = {
    {true, true, 2, 2, -1.0f, -1.0f},
    {false, true, 1, 2, 1.0f, -1.0f},
    {false, false, 1, 1, 1.0f, 1.0f},
    {true, false, 2, 1, -1.0f, 1.0f},
};

void queueImage(textureStruct* texture, float x, float y, float w, float h, int alignX, int alignY, unsigned colour) {
    CHUDPoly quad;
    quad.texture = texture;
    quad.x = x;
    quad.y = y;
    quad.width = w;
    quad.height = h;
    quad.alignX = alignX;
    quad.alignY = alignY;
    quad.colour = colour;
    gVelbinOverlay->addImage(quad);
}

} // namespace

void VelbinSkydivingGameType::queuePlayerPanels() {
    if (!gVelbinOverlay) {
        return;
    }
    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        const int c = mPlayerControllers[i];
        if (c < 0 || c > 3) {
            continue;
        }
        const SPanelCorner& k = kPanelCorners[c];
        const VelbinSkydiver& player = mSkydivers[i];
        const float px = k.mRight ? right : left;
        const float py = k.mBottom ? bottom : top;
        const float boxX = px - k.mSignX * kPanelBeyondCorner;
        const float boxY = py - k.mSignY * kPanelBeyondCorner;
        queueImage(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiProfileSelectBox), boxX, boxY, kPanelBoxSize,
                   kPanelBoxSize, k.mAlignX, k.mAlignY, kPanelBorderColor[c]);
        textureStruct* picture = gGame->getProfilePicForPlayer(gGame->getPlayerIndexWithController(c));
        int w = 0, h = 0;
        if (picture) {
            CMini3D::getTextureWH(picture, w, h);
        }
        const float pw = 0.5f * float(w), ph = 0.5f * float(h);
        queueImage(picture, px, py, pw, ph, k.mAlignX, k.mAlignY, 0xFFFFFFFFu);
        // Hearts, one per point of the maximum health.
        for (int n = 0; n < player.getMaxHealth(); ++n) {
            textureStruct* heart =
                VelbinGameTypeAssets::get(n < player.getHealth() ? SkydivingGameTypeAsset::Image::UiSkyHeartFull
                                                                 : SkydivingGameTypeAsset::Image::UiSkyHeartEmpty);
            const float step = kHeartStep * float(n);
            const float x =
                k.mSignX > 0.0f ? px + pw + kHeartInset + step : px - (pw + kHeartStep + kHeartInset + step);
            const float y = k.mSignY > 0.0f ? py : py - ph - 6.0f;
            queueImage(heart, x, y, -1.0f, -1.0f, 1, 1, 0xFFFFFFFFu);
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%i", player.mScoring.mScore);
        gVelbinOverlay->addUnlocalizedTextWithShadow(
            gRomanFont, text, px + k.mSignX * (pw + kHeartStep), k.mSignY > 0.0f ? py + 38.0f : py,
            kPanelPlayerColor[i], kPanelShadow, kPanelTextScale, EAnchorPoint(k.mSignX > 0.0f ? 0x41 : 0x44), 2);
        // The kill icon fades out after each kill, the count beside it.
        const float since = player.mStatistics.getTimeSincePibbetKilled() / kKillIconFade;
        const float a = 1.0f - (since < 1.0f ? since : 1.0f);
        const float iconX = boxX, iconY = boxY + kPanelBoxSize * k.mSignY;
        queueImage(VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Image::UiPibbetBonk), iconX, iconY, kPanelBoxSize,
                   kPanelBoxSize, k.mAlignX, k.mAlignY, AlphaColor(a, 0xFFFFFFFFu));
        std::snprintf(text, sizeof(text), "x%i", player.mStatistics.getNumberOfPibbetsKilled());
        gVelbinOverlay->addUnlocalizedText(gRomanFont, text, iconX + kPanelBoxSize * k.mSignX, iconY + 32.0f * k.mSignY,
                                           AlphaColor(a, 0xFFECAF78u), AlphaColor(a, kPanelShadow), kPanelTextScale,
                                           EAnchorPoint(k.mSignX > 0.0f ? 0x21 : 0x24));
    }
}
