// Frame drawing and the engine-wide screen overlays: brightness, the safe-area frame, the screen
// fade, cinema bars, the letterbox and the six on-screen message slots.
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/overlay.h"
#include "engine/scene/tagged_text.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Draws a frame as a stack of layers, later ones covering earlier ones, and keeps the state of the
// layers that outlast a frame. CGame::render fixes the order: the hooks' screens first, then
// brightness, overlays, fade, safe-area frame and debug menu. Calls such as fadeFromTo,
// setLetterboxMode and displayMessage only store values, which the matching render method reads
// later. Drawing runs through CMini3D's shared colour and blend state, so a pass that changes it
// has to put it back or leave it where the next pass expects it.
float gameBrightness = 0.5f;

namespace {

ProfileTag profileTag_renderBrightness("CGameBase_renderBrightness");

// A window-sized polygon from the window's top-left, in one colour, alpha-blended.
void fillWindowPoly(float left, float top, float width, float height, unsigned colour) {
    CHUDPoly poly;
    poly.x = left;
    poly.y = top;
    poly.width = width;
    poly.height = height;
    poly.colour = colour;
    poly.draw(ePolyBlendAlpha, EClampMode(3));
}

} // namespace

// ---- CGameBase -------------------------------------------------------------------------------

void CGameBase::renderBrightness() {
    ProfileScope profile(profileTag_renderBrightness);
    float d = gameBrightness - 0.5f;
    // Settings from about 0.45 to 0.55 count as neutral. The early return comes before the first
    // state change, so a neutral frame leaves CMini3D untouched.
    if (std::fabs(d) <= 0.05f) {
        return;
    }
    CMini3D::setDefaultMaterialStates();
    float amount;
    if (d > 0.0f) {
        CMini3D::setDestBlend(1);
        amount = d;
    } else {
        // The amount is positive in both branches; only the destination blend tells a setting
        // above 0.5 from one below it.
        CMini3D::setDestBlend(5);
        amount = -d;
    }
    // At brightness 1.0, d is 0.5, 0.5 * 63 is 31.5 and g becomes 31, giving the grey 0xFF1F1F1F.
    // Packing by multiplication works while g fits in one byte, which brightness settings from 0
    // to 1 keep to.
    unsigned g = unsigned(amount * 63.0f);
    unsigned colour = 0xFF000000u + g * 0x10000u + g * 0x100u + g;
    const float w = float(PIXX), h = float(PIXY);
    SD3DTLVertex v[4] = {{0, 0, 1, 1, colour, 0, 0.5f, 0.5f},
                         {w, 0, 1, 1, colour, 0, 0.5f, 0.5f},
                         {w, h, 1, 1, colour, 0, 0.5f, 0.5f},
                         {0, h, 1, 1, colour, 0, 0.5f, 0.5f}};
    static const unsigned short kIndices[6] = {0, 1, 2, 0, 2, 3};
    CMini3D::selectWhiteTexture(ETextureStage(0));
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    CMini3D::blendFlag = 1;
    CMini3D::setPolyType(192);
    CMini3D::polyList(v, 4, kIndices, 2);
    // These are fixed values, not the ones found on entry. A caller that needs its blend flag
    // afterwards must save it, as renderScreenSaver does.
    CMini3D::setDestBlend(0);
    CMini3D::blendFlag = 0;
}

void CGameBase::renderScreenSaver() {
    int blend = CMini3D::blendFlag;
    uint32_t colour = CMini3D::constantColorARGB;
    if (mSafeAreaDisplay) {
        renderSafeArea();
    }
    renderBrightness();
    CMini3D::blendFlag = blend;
    CMini3D::setARGB(colour);
}

void CGameBase::renderSafeArea() {
    int blend = CMini3D::blendFlag;
    uint32_t colour = CMini3D::constantColorARGB;
    CMini3D::setARGB(0xFFFF0000u);
    CMini3D::blendFlag = 0;
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    int w = int(x2 - x1), h = int(y2 - y1);
    // Three nested outlines make a frame three pixels thick, growing outwards. With w at 640 and a
    // border of 32, the left edges are 32, 31 and 30 and the right edges 608, 609 and 610.
    for (int i = 0; i < 3; ++i) {
        CMini3D::boxOutline(getSafeAreaBorderX() - i, getSafeAreaBorderY() - i, w + i - getSafeAreaBorderX(),
                            h + i - getSafeAreaBorderY());
    }
    CMini3D::blendFlag = blend;
    CMini3D::setARGB(colour);
}

// A mode other than 0 takes away hero damage, enemy attacks and hero controls together. Mode 0
// gives all three back without recalling how they stood before. The bars themselves move later, in
// renderLetterbox.
void CGameBase::setLetterboxMode(int mode) {
    mLetterboxMode = mode;
    setAllowHeroDamageEnable(mode == 0);
    setAllowEnemyAttackEnable(mode == 0);
    setAllowHeroControlsEnable(mode == 0);
}

void CGameBase::renderLetterbox() {
    float fx1, fy1, fx2, fy2;
    CMini3D::getWindow(&fx1, &fy1, &fx2, &fy2);
    int x1 = int(fx1), y1 = int(fy1), x2 = int(fx2), y2 = int(fy2);
    // Unscaled time makes the slide last 0.35 seconds whatever the game's time scale. At 60 frames
    // a second the step is about 0.048, so the bars are fully in after some 21 frames.
    float step = mUnscaledFrameTime / 0.35f;
    mLetterboxPosition += mLetterboxMode != 0 ? step : -step;
    mLetterboxPosition = std::clamp(mLetterboxPosition, 0.0f, 1.0f);
    // The exact comparison works because clamp returns its lower bound itself. The position has to
    // be advanced before this test, or bars that start at 0 could not begin to move.
    if (mLetterboxPosition == 0.0f) {
        return;
    }
    float aspect = CMini3D::wideScreenFlag ? 1.3333333f : 1.0f;
    // Half of the height left over by a picture half as high as the window is wide. A 640 by 480
    // window gives 0.5 * (480 - 320) = 80 per bar, or about 26 with the wide-screen factor. A
    // window already flatter than that gives a negative value, which the next line turns into no
    // bar.
    float full = 0.5f * (float(y2 - y1) - aspect * float(x2 - x1) / 2.0f);
    int barFull = int(std::max(full, 0.0f));
    int bar = int(float(barFull) * mLetterboxPosition);
    if (bar > 0) {
        uint32_t colour = CMini3D::constantColorARGB;
        CMini3D::setARGB(0xFF000000u);
        // The corners passed are the last pixels inside, hence the -1. A bar of 80 in a window
        // from 0 to 480 covers rows 0 to 79, and the lower one rows 400 to 479.
        CMini3D::boxFill(x1, y1, x2 - 1, y1 + bar - 1);
        CMini3D::boxFill(x1, y2 - bar, x2 - 1, y2 - 1);
        CMini3D::setARGB(colour);
    }
}

// ---- CGame -----------------------------------------------------------------------------------

void CGame::render() {
    CMini3D::beginScene();
    CMini3D::clear(1);
    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::clear(2);
    CMini3D::setWindow(0.0f, 0.0f, float(PIXX), float(PIXY));
    gGameHooks->renderScreens();
    renderBrightness();
    gOverlay->render();
    gGameHooks->renderOverlay();
    flushAllFonts();
    gGameHooks->renderInput();
    // The screens and overlays above still run during a blanked frame, and what they drew is then
    // cleared. The fade, the brightness and the debug menu come afterwards and stay visible.
    if (mBlankFrameCounter > 0) {
        CMini3D::clear(1);
        --mBlankFrameCounter;
    }
    renderScreenFade();
    renderScreenSaver(); // draws the brightness a second time, after the fade
    renderDebugMenu();
    CMini3D::endScene();
}

// The current colour is set to the starting one at once, so a frame drawn before the fade advances
// already shows it.
void CGame::fadeFromTo(unsigned from, unsigned to, float seconds) {
    mFadeFrom = mFadeCurrent = from;
    mFadeTo = to;
    mFadeElapsed = 0.0f;
    mFadeDuration = seconds;
}

void CGame::resetScreenFade() {
    mFadeTo = 0;
    mFadeCurrent = 0;
    mFadeElapsed = 0.0f;
    mFadeDuration = 0.0f;
}

void CGame::renderScreenFade() {
    // The top byte is the opacity: 0x00FFFFFF draws nothing, while 0x01000000 is already drawn.
    if ((mFadeCurrent >> 24) == 0) {
        return;
    }
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    fillWindowPoly(x1, y1, x2 - x1, y2 - y1, mFadeCurrent);
}

float CGame::getCineBarsLinearT() {
    return std::clamp(mCinemaBarPosition / 1.5f, 0.0f, 1.0f);
}

void CGame::renderCineBars() {
    float t = getCineBarsLinearT();
    // Rises quickly and settles gently: t of 0.5 gives s of 0.75 and bars 45 high, against 60 at t
    // of 1.
    float s = 1.0f - (t - 1.0f) * (t - 1.0f);
    float h = 60.0f * s;
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    fillWindowPoly(0.0f, 0.0f, x2 - x1, h, 0xFF000000u);
    fillWindowPoly(0.0f, (y2 - y1) - h, x2 - x1, h, 0xFF000000u);
    // The request is used up by this draw, so it has to be made again for a later frame.
    mCinemaBarsRequested = false;
}

void CGame::renderLetterbox() {
    CGameBase::renderLetterbox();
}

void CGame::displayMessage(const char* text, float seconds, int slot, int x, int y, ETextAlignX alignment, bool boxed,
                           unsigned colour, CBitFont* font, float scale) {
    // The unsigned comparison also catches negative slots, as -1 becomes a huge number. Unlike the
    // setters below, which refuse such a slot, this call falls back to slot 0.
    if (unsigned(slot) >= unsigned(kMessageCount)) {
        debugPrintf("***WARNING*** trying to display a message to an invalid slot!\n");
        slot = 0;
    }
    SMessage& m = mMessages[slot];
    // Empty text takes the slot's message down. The slot is corrected first, so an empty text for
    // an invalid slot clears slot 0.
    if (!text || !*text) {
        m.mRemaining = 0.0f;
        return;
    }
    m.mColour = colour;
    m.mScale = scale;
    m.mX = float(x);
    m.mY = float(y);
    m.mAlignment = alignment;
    m.mBoxed = boxed;
    m.mFont = font ? font : gMediumFont;
    // A negative time asks for one that grows with the text: 40 characters stay for 1 + 40 / 20 =
    // 3 seconds. A time of 0 is stored as it is and shows nothing.
    m.mRemaining = seconds >= 0.0f ? seconds : 1.0f + float(std::strlen(text)) / 20.0f;
    std::strncpy(m.mText, text, sizeof m.mText - 1);
    // strncpy writes no terminator when the text fills the space it was given, so the last byte is
    // set by hand.
    m.mText[sizeof m.mText - 1] = 0;
}

namespace {
// The slot as the message setters accept it; an invalid one is reported with the setter's name.
bool isValidMessageSlot(int slot, const char* setter) {
    if (unsigned(slot) < unsigned(CGame::kMessageCount)) {
        return true;
    }
    debugPrintf("***WARNING*** invalid text message slot %d selected in CGame::%s\n", slot, setter);
    return false;
}
} // namespace

// displayMessage overwrites colour, position, alignment, scale and boxing, so call the setters for
// these after it. The maximum width is the exception: it stays until it is set again or
// resetMessages runs.
void CGame::setMessageColor(int slot, unsigned colour) {
    if (isValidMessageSlot(slot, "setMessageColor")) {
        mMessages[slot].mColour = colour;
    }
}

void CGame::setMessagePosition(int slot, int x, int y, ETextAlignX alignment) {
    if (isValidMessageSlot(slot, "setMessagePosition")) {
        mMessages[slot].mX = float(x);
        mMessages[slot].mY = float(y);
        mMessages[slot].mAlignment = alignment;
    }
}

void CGame::setMessageSize(int slot, float scale) {
    if (isValidMessageSlot(slot, "setMessageSize")) {
        mMessages[slot].mScale = scale;
    }
}

void CGame::setMessageBoxed(int slot, bool boxed) {
    if (isValidMessageSlot(slot, "setMessageBoxed")) {
        mMessages[slot].mBoxed = boxed;
    }
}

void CGame::setMessageMaxWidth(int slot, float maxWidth) {
    if (isValidMessageSlot(slot, "setMessageMaxWidth")) {
        mMessages[slot].mMaxWidth = maxWidth;
    }
}

void CGame::resetMessages() {
    for (SMessage& m : mMessages) {
        m.mText[0] = 0;
        m.mRemaining = 0.0f;
        m.mAlignment = eTextAlignX_Center;
        m.mFont = gTitleFont;
        m.mBoxed = false;
        m.mColour = 0xFFFFFFFFu;
        // Negative coordinates ask renderMessages for its default place, and a negative width for
        // its default wrapping.
        m.mX = m.mY = -1.0f;
        m.mMaxWidth = -1.0f;
        m.mScale = 1.0f;
    }
}

void CGame::renderMessages() {
    uint32_t savedColour = CMini3D::constantColorARGB;
    const float left = float(getSafeAreaBorderX()), top = float(getSafeAreaBorderY());
    const float width = float(getSafeAreaSizeX()), height = float(getSafeAreaSizeY());
    for (SMessage& m : mMessages) {
        if (!(m.mRemaining > 0.0f) || !m.mText[0] || !m.mFont) {
            continue;
        }
        CTaggedTextParser parser;
        parser.setFont(m.mFont);
        parser.setColor(m.mColour);
        // The message fades during its last second: with 0.25 seconds left the opacity is 0.25.
        parser.setOpacity(std::min(m.mRemaining, 1.0f));
        ETextAlignX align = m.mAlignment;
        float anchorX, wrap;
        // A negative x overrides the slot's alignment and its maximum width as well as its
        // position.
        if (m.mX < 0.0f) {
            align = eTextAlignX_Center;
            anchorX = left + width * 0.5f;
            wrap = width;
        } else {
            // Positions are given on a 640 by 480 grid that is stretched over the safe area. With
            // left at 32 and width at 576, x of 160 lands at 32 + 144 = 176.
            anchorX = left + m.mX * width / 640.0f;
            wrap = m.mMaxWidth;
            if (wrap <= 0.0f) {
                // Wraps at the edge the text runs towards. For an anchor of 176 in the area from
                // 32 to 608, that is 432 for left-aligned text and 144 for right-aligned text.
                wrap = align == eTextAlignX_Left    ? left + width - anchorX
                       : align == eTextAlignX_Right ? anchorX - left
                                                    : width;
            }
        }
        float anchorY = m.mY < 0.0f ? top + 0.75f * height : top + m.mY * height / 480.0f;
        float fontScale = m.mFont->scale;
        // The font is shared, so its scale is changed only for this message and restored on both
        // ways out. It is set before parsing, which takes the wrap width and must work at the size
        // that is drawn.
        m.mFont->setScale(m.mScale * fontScale);
        char error[kTaggedTextErrorSize];
        if (!parser.parse(m.mText, int(wrap), error)) {
            m.mFont->setScale(fontScale);
            continue;
        }
        parser.position(int(anchorX), int(anchorY), int(wrap), align, eTextAlignY_Top);
        // Without the element count test, the bounds would keep their INT_MAX and INT_MIN starting
        // values and the size sums would overflow.
        if (m.mBoxed && parser.elements.mCount > 0) {
            int bx1 = INT_MAX, by1 = INT_MAX, bx2 = INT_MIN, by2 = INT_MIN;
            for (int i = 0; i < parser.elements.mCount; ++i) {
                const CTaggedTextElement& e = parser.elements[i];
                bx1 = std::min(bx1, e.x);
                by1 = std::min(by1, e.y);
                bx2 = std::max(bx2, e.x + e.width);
                by2 = std::max(by2, e.y + e.height);
            }
            // A black box no more opaque than the text colour: 0xFFFFFFFF gives 0x88000000 and
            // 0x40FFFFFF gives 0x40000000. Comparing whole numbers works because both carry only
            // the top byte.
            unsigned box = std::min(m.mColour & 0xFF000000u, 0x88000000u);
            fillWindowPoly(float(bx1 - 8), float(by1 - 8), float(bx2 - bx1 + 16), float(by2 - by1 + 16), box);
        }
        parser.render();
        m.mFont->setScale(fontScale);
        parser.elements.freeMemory();
    }
    CMini3D::setARGB(savedColour);
}

void addPoolLights(char& slot) {
    // gGameHooks is used without a test, here as in CGame::render, so the hooks must be installed
    // before the first call.
    gGameHooks->setMini3DLightsFromPool(slot);
}
