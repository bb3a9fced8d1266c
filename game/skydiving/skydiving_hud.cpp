// The sky-diving game type's items on the game overlay: each player's panel (box, picture,
// hearts, score and kills in its controller's corner of the safe frame), the crosshairs below a
// falling player, the streak texts, and the pointer's feedback on its cursor.
#include "engine/game/game.h"
#include "engine/ground/math/geometry.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_input.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cstdio>

namespace {

constexpr float kPanelBoxSize = 64.0f;
// The border box is anchored this far outside the safe-frame corner, while the picture is anchored
// on the corner itself.
constexpr float kPanelBeyondCorner = 16.0f;
constexpr float kHeartStep = 21.0f;
constexpr float kHeartInset = 0.9f * kHeartStep;
constexpr float kPanelTextScale = 4.5f;
constexpr float kKillIconFade = 1.3f; // seconds
constexpr unsigned kPanelShadow = 0xFF751729u;
constexpr float kComboTextSeconds = 2.5f; // the multiplier shows this long after a level-up
// Indexed by player slot, whereas the border colours below are indexed by controller. The top byte
// of each value is its alpha.
const unsigned kPanelPlayerColor[4] = {0xFFEFDD93u, 0xFFD3423Du, 0xFFA6A8F3u, 0xFFBDDA80u};
const unsigned kPanelBorderColor[4] = {0xFFE2C965u, 0xFFE96D53u, 0xFF8ABDF6u, 0xFF9CE266u};

// Per controller: the corner (right or left, bottom or top), the box's alignment and the signs
// that point inward from the corner.
struct SPanelCorner {
    bool mRight, mBottom;
    int mAlignX, mAlignY;
    // Screen y grows downward, so top corners have +1 and bottom corners -1. Adding an offset
    // times the sign moves inward; subtracting it moves outward.
    float mSignX, mSignY;
};
// Rows follow controller numbers 0 to 3: bottom right, bottom left, top left, top right. The
// number is used directly as the index, so it must be range-checked first.
const SPanelCorner kPanelCorners[4] = {
    {true, true, 2, 2, -1.0f, -1.0f},
    {false, true, 1, 2, 1.0f, -1.0f},
    {false, false, 1, 1, 1.0f, 1.0f},
    {true, false, 2, 1, -1.0f, 1.0f},
};

// Uses the overlay without testing it, so callers return early when there is none.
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

// Lays out each panel from one corner of the safe frame, using the corner's signs so that the same
// offsets serve all four corners. Health and lives are not tested, so a player who is out is still
// queued.
void VelbinSkydivingGameType::queuePlayerPanels() {
    if (!gVelbinOverlay) {
        return;
    }
    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        // The slot chooses the player's data and the controller chooses the corner. A slot whose
        // controller is outside 0 to 3 gets no panel, which also keeps the table lookups in range.
        const int c = mPlayerControllers[i];
        if (c < 0 || c > 3) {
            continue;
        }
        const SPanelCorner& k = kPanelCorners[c];
        const VelbinSkydiver& player = mSkydivers[i];
        const float px = k.mRight ? right : left;
        const float py = k.mBottom ? bottom : top;
        // With the right edge at 600 the sign is -1, so the box is anchored at 616; with the left
        // edge at 40 it is anchored at 24.
        const float boxX = px - k.mSignX * kPanelBeyondCorner;
        const float boxY = py - k.mSignY * kPanelBeyondCorner;
        queueImage(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiProfileSelectBox), boxX, boxY, kPanelBoxSize,
                   kPanelBoxSize, k.mAlignX, k.mAlignY, kPanelBorderColor[c]);
        // The picture is looked up by the game's own player index, which is obtained from the
        // controller rather than taken from the slot.
        textureStruct* picture = gGame->getProfilePicForPlayer(gGame->getPlayerIndexWithController(c));
        // Without a picture both sizes stay 0, so the hearts and score are placed as if it had no
        // width.
        int w = 0, h = 0;
        if (picture) {
            CMini3D::getTextureWH(picture, w, h);
        }
        const float pw = 0.5f * float(w), ph = 0.5f * float(h);
        queueImage(picture, px, py, pw, ph, k.mAlignX, k.mAlignY, 0xFFFFFFFFu);
        // Hearts, one per point of the maximum health.
        for (int n = 0; n < player.getMaxHealth(); ++n) {
            // With health 2 of 3, hearts 0 and 1 are full and heart 2 is empty.
            textureStruct* heart =
                VelbinGameTypeAssets::get(n < player.getHealth() ? SkydivingGameTypeAsset::Image::UiSkyHeartFull
                                                                 : SkydivingGameTypeAsset::Image::UiSkyHeartEmpty);
            const float step = kHeartStep * float(n);
            // Hearts are placed with the left-hand alignment in every corner, so the right side
            // subtracts one more step to make room for the heart's own width. With a picture 32
            // wide, the first heart is at px + 50.9 on the left and px - 71.9 on the right; the
            // second is 21 further inward.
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
        // Clamping keeps the alpha from going below 0. At 0.65 s the ratio is 0.5 and the icon is
        // half transparent; from 1.3 s on it is still queued, with alpha 0.
        const float a = 1.0f - (since < 1.0f ? since : 1.0f);
        // One box height inward from the border box: below it in a top corner, above it in a
        // bottom one.
        const float iconX = boxX, iconY = boxY + kPanelBoxSize * k.mSignY;
        queueImage(VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Image::UiPibbetBonk), iconX, iconY, kPanelBoxSize,
                   kPanelBoxSize, k.mAlignX, k.mAlignY, AlphaColor(a, 0xFFFFFFFFu));
        std::snprintf(text, sizeof(text), "x%i", player.mStatistics.getNumberOfPibbetsKilled());
        gVelbinOverlay->addUnlocalizedText(gRomanFont, text, iconX + kPanelBoxSize * k.mSignX, iconY + 32.0f * k.mSignY,
                                           AlphaColor(a, 0xFFECAF78u), AlphaColor(a, kPanelShadow), kPanelTextScale,
                                           EAnchorPoint(k.mSignX > 0.0f ? 0x21 : 0x24));
        queueComboMultiplier(player);
    }
}

// Does not test the overlay itself; the panel loop calls it after doing so.
void VelbinSkydivingGameType::queueComboMultiplier(const VelbinSkydiver& player) {
    if (player.mScoring.mSecondsSinceComboMilestone >= kComboTextSeconds || player.mScoring.getComboMultiplier() <= 1 ||
        !player.mModel.isModelLoaded()) {
        return;
    }
    const IMovementAspect& movement = player.getCurrentMovementAspect();
    const CMatrix& orient = movement.getWorldSpaceOrientation();
    const CBoundingBox3D& box = player.mModel.getGoodBoundingBox();
    // The offset runs along the player's own axes, so the text follows the body as it turns. A box
    // 2 wide and 6 high puts it 1 to the right and 3 up from the movement position.
    const CVector corner = movement.getWorldSpacePosition() + GetRight(orient) * (0.5f * GetWidth(box)) +
                           GetUp(orient) * (0.5f * GetHeight(box));
    CVector2D screen;
    if (!WorldToScreen(corner, screen, false)) {
        return;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "x%i", player.mScoring.getComboMultiplier());
    gVelbinOverlay->addUnlocalizedText(gRomanFont, text, screen.x, screen.y, 0xFF306EA9u, 0xFF92D4F4u, 5.0f,
                                       EAnchorPoint(0x41));
}

void VelbinSkydivingGameType::queueRingMarkers(const VelbinSkydiver& player, const VelbinSkyRing& ring) {
    if (!gVelbinOverlay) {
        return;
    }
    // Distance down the axis, size on screen and colour: the further a crosshair lies, the smaller
    // and fainter it is.
    static const struct {
        float below, size;
        unsigned colour;
    } kMarkers[3] = {{3.0f, 48.0f, 0x44FFFFFFu}, {6.0f, 24.0f, 0x25FFFFFFu}, {10.0f, 12.0f, 0x11FFFFFFu}};
    const CVector at = player.getCurrentMovementAspect().getWorldSpacePosition();
    // Taking the ring's axis instead of the player's keeps the markers in line with the course
    // however the body is tilted.
    const CVector up = GetUp(ring.bodyMatrix);
    textureStruct* crosshair = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Image::UiSkyCrosshair);
    for (const auto& m : kMarkers) {
        CVector2D screen;
        // Each marker is projected separately, so one that fails to project does not stop the
        // others.
        if (WorldToScreen(at - up * m.below, screen, false)) {
            queueImage(crosshair, screen.x, screen.y, m.size, m.size, 3, 3, m.colour);
        }
    }
}

void VelbinSkydivingGameType::queueStreakTexts() {
    if (!gVelbinOverlay) {
        return;
    }
    // The streak is a static shared by all players, so everyone shows the same number; the combo
    // level and the fade time belong to each player.
    const unsigned streak = VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow;
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        const VelbinSkydiver& player = mSkydivers[i];
        if (player.getState() != VelbinSkydiver::eSkydiving) {
            continue;
        }
        CVector2D screen;
        if (!WorldToScreen(player.getCurrentMovementAspect().getWorldSpacePosition(), screen, false)) {
            continue;
        }
        char text[32];
        if (player.mScoring.mComboLevel < 2) {
            std::snprintf(text, sizeof(text), "%i", int(streak));
        } else {
            std::snprintf(text, sizeof(text), "%ix%i", int(streak), int(player.mScoring.mComboLevel));
        }
        const float since = player.mStatistics.mTimeSinceShapeCollected;
        // The clamp also keeps a negative value from being converted to unsigned. After 0.25 s the
        // result is 191, and from 1 s on it is 0.
        const unsigned alpha = unsigned(255.0f * (1.0f - (since < 1.0f ? since : 1.0f)));
        // The shifted alpha leaves the low 24 bits clear, so adding the colour cannot carry into
        // it.
        gVelbinOverlay->addUnlocalizedText(gRomanFont, text, screen.x, screen.y, (alpha << 24) + 0xECAF78u,
                                           (alpha << 24) + 0x751729u, 5.0f, EAnchorPoint(0x22));
    }
}

// The slot is not checked here and must be a valid player index; only its controller is
// range-checked.
void VelbinSkydivingGameType::updatePointerFeedback(int slot) {
    const int c = mPlayerControllers[slot];
    if (!gVelbinInput || c < 0 || c >= VelbinInput::kPlayers) {
        return;
    }
    const VelbinSkydiver& player = mSkydivers[slot];
    gVelbinInput->mCursorSizeX[c] = 32.0f;
    gVelbinInput->mCursorSizeY[c] = 32.0f;
    // Stays false while the model is not loaded, because there is no box to test against, and the
    // cursor is then red.
    bool over = false;
    if (player.mModel.isModelLoaded()) {
        const IMovementAspect& movement = player.getCurrentMovementAspect();
        const CBoundingBox3D& box = player.mModel.getGoodBoundingBox();
        // The box is in model space, so its centre is turned by the player's orientation before
        // the position is added.
        const CVector centre =
            movement.getWorldSpacePosition() + movement.getWorldSpaceOrientation().xformB2I((box.min + box.max) * 0.5f);
        CVector origin, direction;
        gVelbinInput->getPointerRay(origin, direction, c);
        float t = 0.0f;
        // The size passed is the box's full diagonal, not half of it: a box of 1 by 2 by 2 gives
        // 3, so the pointer counts as over the player somewhat outside the body. The distance
        // written to t is not used.
        over = rayIntersectSphere(origin, direction, centre, (box.max - box.min).length(), &t) != 0;
    }
    gVelbinInput->mCursorColour[c] = over ? 0xFF00E62Du : 0xFFD73232u;
}
