// The remote input's cursors, drawn once a frame after the scene (see velbin_input.h): the menu
// cursor while a menu takes the pointer, else the game type's in-game cursor.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_game_type.h"
#include "game/core/velbin_input.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"

#include <algorithm>
#include <cmath>

namespace {

// Once a frame, render() picks a menu cursor or an in-game cursor for each player and draws it
// with DrawQuad at the stored pointer position. For the menu cursor, uiCursorLook settles the look
// from a state and an override, and uiCursorImage turns it into a texture. In play, the choice
// follows the game type's mCursorMode and the flags mOpenHand and mHideCursor. The remote's tilt
// becomes a roll angle used by both hand cursors. Code that wants the open hand must set mOpenHand
// again before each frame's render(), which clears it at the end.
constexpr unsigned kCursorNormal[VelbinInput::kPlayers] = {0xFFCEAA52u, 0xFFCD543Fu, 0xFF8494E9u, 0xFFB1D26Au};
constexpr unsigned kCursorDimmed[VelbinInput::kPlayers] = {0xFF968A5Eu, 0xFF916053u, 0xFF848EA8u, 0xFF79955Fu};
constexpr unsigned kCursorShadow = 0xFF000000u;
constexpr float kCursorsDegToRad = 3.14159265358979f / 180.0f;

// Gives null for an image that is not in the texture cache, so callers need a single null test
// before drawing, and a cursor still loading is left out of that frame.
textureStruct* loadedImage(VelbinGlobalAsset::Image::EName image) {
    textureStruct* texture = VelbinGlobalAssets::get(image);
    return texture && CMini3D::isTextureInCache(texture) ? texture : nullptr;
}

// The offset (x, y) turned by roll degrees about the screen normal.
void rotateCursorOffset(float x, float y, float roll, float& outX, float& outY) {
    // A roll of 90 takes (x, y) to (-y, x): (-29, -27) becomes (27, -29).
    const float c = std::cos(roll * kCursorsDegToRad), s = std::sin(roll * kCursorsDegToRad);
    outX = x * c - y * s;
    outY = x * s + y * c;
}

void setControllerPointer(int player, bool on) {
    SControlInstance* controls = gGame->getControlInstance(player);
    if (SController* c = controls ? controls->getPhysicalController() : nullptr) {
        c->setPointerOn(on);
    }
}

} // namespace

EUICursorState VelbinInput::uiCursorLook(int player) const {
    // The override replaces the pointing look alone; a press, a grab or an open hand keeps its
    // own. eUICursorHidden stands for no override.
    if (mUICursorOverride[player] != eUICursorHidden && mUICursorState[player] == eUICursorPoint) {
        return mUICursorOverride[player];
    }
    return mUICursorState[player];
}

namespace {

// The menu cursor's image of a look; null for the looks that draw nothing.
textureStruct* uiCursorImage(EUICursorState look) {
    switch (look) {
    case eUICursorPoint:
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiCursorPoint);
    case eUICursorPress:
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiCursorPress);
    case eUICursorOpen:
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiCursorOpen);
    case eUICursorGrab:
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiCursorGrab);
    default:
        return nullptr;
    }
}

} // namespace

void VelbinInput::renderUICursor(int player, float roll, float scale) {
    textureStruct* image = uiCursorImage(uiCursorLook(player));
    if (image && CMini3D::isTextureInCache(image)) {
        float hx = 0.0f, hy = 0.0f;
        rotateCursorOffset(-29.0f, -27.0f, roll, hx, hy);
        // (-29, -27) is the spot of the image, measured from its centre, that must sit on the
        // pointer. Subtracting it moves the centre instead: at roll 0 with the pointer at (100,
        // 100), the image is centred at (129, 127).
        const float x = mCursorX[player] - hx, y = mCursorY[player] - hy;
        const float w = mCursorSizeX[player] * scale, h = mCursorSizeY[player] * scale;
        const unsigned colour =
            mUICursorState[player] == eUICursorDimmed ? kCursorDimmed[player] : kCursorNormal[player];
        // The shadow goes first, so that the coloured cursor covers it where they overlap.
        DrawQuad(*image, x + 5.8f, y + 5.4f, w, h, kCursorShadow, eHAlignCenter, eVAlignCenter, roll, true);
        DrawQuad(*image, x, y, w, h, colour, eHAlignCenter, eVAlignCenter, roll, true);
    }
    mUICursorOverride[player] = eUICursorHidden; // the override lasts one frame
}

void VelbinInput::render() {
    VelbinBaseScreen* screen = gVelbinScreenMgr->getCurrentScreen();
    // A loading screen takes the in-game branch even when the manager calls it interactive.
    const bool menu =
        gVelbinScreenMgr->isCurScreenOrOverlayInteractive() && !(screen && screen->getType() == eScrGameLoading);
    VelbinGameType* type = dynamic_cast<VelbinGameType*>(gGame->getCurrentGameTypeActor());
    const bool race = gGame->getGameMode() == 3;
    for (int p = 0; p < kPlayers; ++p) {
        // atan2 gives the tilt in radians and the division turns it into degrees. With mAccelX 0
        // and mAccelY -1 the tilt is -90, so the roll is 0 and the image is drawn unturned.
        const float roll =
            -(90.0f +
              std::atan2(std::clamp(mAccelY[p], -1.0f, 1.0f), std::clamp(mAccelX[p], -1.0f, 1.0f)) / kCursorsDegToRad);
        if (menu) {
            setControllerPointer(p, true);
            mCursorSizeX[p] = mCursorSizeY[p] = 64.0f;
            mCursorColour[p] = 0xFFFFFFFFu;
            renderUICursor(p, roll, 1.0f);
            continue;
        }
        // A player without a remote points nowhere: its cursor, zeroed by setUICursor, would stand
        // in the screen's top left corner.
        textureStruct* cursor = mConnected[p] ? loadedImage(mCursorTexture[p]) : nullptr;
        const float x = mCursorX[p], y = mCursorY[p];
        if (!type) {
            setControllerPointer(p, false);
            if (textureStruct* crosshair =
                    mConnected[p] ? loadedImage(VelbinGlobalAsset::Image::UiCrosshair) : nullptr) {
                DrawQuad(*crosshair, x, y, mCursorSizeX[p], mCursorSizeY[p], mCursorColour[p], eHAlignCenter,
                         eVAlignCenter, 0.0f, true);
            }
            continue;
        }
        if (type->mCursorMode == 0) {
            setControllerPointer(p, true);
            textureStruct* hand = mConnected[p] ? loadedImage(VelbinGlobalAsset::Image::UiCursorOpen) : nullptr;
            if (mOpenHand[p] && hand) {
                float hx = 0.0f, hy = 0.0f;
                rotateCursorOffset(-27.0f, -22.0f, roll, hx, hy);
                // In race mode player 0's hand is held to x 0..320 and another player's to
                // 320..640. The shadow is clamped by itself, so when x - hx is 640 both quads end
                // up at the same x.
                const float minX = race ? (p == 0 ? 0.0f : 320.0f) : 0.0f;
                const float maxX = race ? (p == 0 ? 320.0f : 640.0f) : 640.0f;
                const unsigned colour = mUICursorState[p] == eUICursorDimmed ? kCursorDimmed[p] : kCursorNormal[p];
                DrawQuad(*hand, std::clamp(x - hx + 5.4f, minX, maxX), std::clamp(y - hy + 4.4f, 0.0f, 480.0f),
                         mCursorSizeX[p], mCursorSizeY[p], kCursorShadow, eHAlignCenter, eVAlignCenter, roll, true);
                DrawQuad(*hand, std::clamp(x - hx, minX, maxX), std::clamp(y - hy, 0.0f, 480.0f), mCursorSizeX[p],
                         mCursorSizeY[p], colour, eHAlignCenter, eVAlignCenter, roll, true);
            }
            if (!mHideCursor[p] && cursor) {
                DrawQuad(*cursor, x, y, mCursorSizeX[p], mCursorSizeY[p], mCursorColour[p], eHAlignCenter,
                         eVAlignCenter, 0.0f, true);
            }
        } else if (type->mCursorMode == 1) {
            setControllerPointer(p, false);
            if (cursor) {
                DrawQuad(*cursor, x, y, mCursorSizeX[p], mCursorSizeY[p], mCursorColour[p], eHAlignCenter,
                         eVAlignCenter, 0.0f, true);
            }
        }
    }
    for (int p = 0; p < kPlayers; ++p) {
        // The old value is kept before the flag is cleared; the other order would leave
        // mOpenHandPrev false every time. The loop is separate so that it also covers players who
        // left the loop above by continue.
        mOpenHandPrev[p] = mOpenHand[p];
        mOpenHand[p] = false;
        mScrubCursor[p] = false;
    }
}
