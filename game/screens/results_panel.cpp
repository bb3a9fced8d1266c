// The results panel (see results_panel.h).
#include "game/screens/results_panel.h"

#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Plays the results as a chain of timed states: intro sprite, slide in, settle, shown, slide out,
// done. Rows are collected after resetVars, finalizeInit starts the sprite and arms the shimmer,
// then update advances the state and the counting numbers while render derives positions and fades
// from the state and mStateTime. That clock restarts at each change made through setState, so a
// state assigned directly would inherit the old time. The shown state lasts until an overlay
// button is clicked or close() is called.
constexpr unsigned kPanelWhite = 0xFFFFFFFFu;
constexpr unsigned kPanelTitleColour = 0xFFFFA060u;
constexpr unsigned kPanelOutline = 0xFF751729u;
constexpr int kCaptionId = 81;
constexpr int kTitleId = 243;
constexpr int kTitleNoWinnerId = 253;
constexpr float kLabelFitWidth = 245.0f;
constexpr float kEarlyLabelFitWidth = 140.0f;

float panelClamp01(float t) {
    return std::min(1.0f, std::max(0.0f, t));
}

textureStruct* panelImage(VelbinGlobalAsset::Image::EName image) {
    return VelbinGlobalAssets::get(image);
}

} // namespace

textureStruct* resultsProfilePicture(int n) {
    if (n < 1 || n > 30) {
        return nullptr;
    }
    // The picture images are taken to be consecutive, so picture n lies n entries after
    // UiProfilePic00. The range check above keeps other numbers, 0 included, from selecting an
    // unrelated image.
    return VelbinGlobalAssets::getImage(VelbinGlobalAsset::Image::UiProfilePic00 + n);
}

void VelbinShimmer::update(float dt) {
    mTimer += dt;
    if (mState == eWaiting) {
        // The band is parked and centred again on every waiting update, so each sweep starts from
        // the same place even if the window bounds changed.
        mX = -400.0f;
        mY = (CMini3D::winY2 - CMini3D::winY1) / 2.0f;
        if (mTimer >= mWaitTime) {
            mTimer = 0.0f;
            mState = eSweeping;
        }
        return;
    }
    // One sweep covers the window width plus 800: for a width of 640 that is 1440 units in
    // mSweepTime, from -400 to about 1040, which is 400 past the right edge.
    mX += dt / mSweepTime * (800.0f + (CMini3D::winX2 - CMini3D::winX1));
    if (mTimer >= mSweepTime) {
        mTimer = 0.0f;
        mState = eWaiting;
    }
}

void VelbinShimmer::render() {
    textureStruct* band = panelImage(VelbinGlobalAsset::Image::UiResultsShimmer);
    if (mState != eSweeping || !band) {
        return;
    }
    // The corners of a 384 x 1000 band turned 45 degrees, then clipped to the body vertically.
    const float corners[4][2] = {{-192.0f, -500.0f}, {192.0f, -500.0f}, {192.0f, 500.0f}, {-192.0f, 500.0f}};
    const float c = std::sqrt(0.5f);
    float p[4][2];
    for (int i = 0; i < 4; ++i) {
        p[i][0] = mX + c * corners[i][0] - c * corners[i][1];
        p[i][1] = mY + c * corners[i][0] + c * corners[i][1];
        // The first two corners are the upper ones after the turn and the last two the lower ones.
        // Only y is clamped, so the band keeps its slant and width but its edges lean differently
        // from a true 45 degree cut.
        p[i][1] = i < 2 ? std::max(p[i][1], mClipY1) : std::min(p[i][1], mClipY2);
    }
    DrawPoly(*band, p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1], kPanelWhite, EPolyBlend(2));
}

float VelbinResultsPanel::slideTime() {
    return isEarlyRevision() ? kEarlySlideTime : kSlideTime;
}

// Clearing column 0 is enough because mCount = 0 keeps the other columns from being read, and
// addListItem writes all four before raising the count.
void VelbinResultsPanel::StatListItem::resetVars() {
    mStringId = 0;
    mTextColour = 0xFFFFFFFFu;
    mFormat = eFormatCommas;
    mCount = 0;
    mValues[0] = 0;
    mShown[0] = 0.0f;
    mRowIndex = 0;
}

// Rows are dropped by count alone; their contents stay until overwritten. The sprite, winner and
// shimmer are not touched here, since finalizeInit sets them.
void VelbinResultsPanel::resetVars() {
    mActive = false;
    mState = eIntro;
    mStateTime = 0.0f;
    mCrownTimer = 0.0f;
    mCrownFrame = 0;
    mRowCount = 0;
}

void VelbinResultsPanel::addListItem(int stringId, unsigned textColour, unsigned shadowColour, EStatFormat format,
                                     int n, int value0, int value1, int value2, int value3, int border0, int border1,
                                     int border2, int border3) {
    // Rows past the limit are dropped without notice to the caller.
    if (mRowCount >= kMaxRows) {
        return;
    }
    StatListItem& item = mRows[mRowCount];
    item.mStringId = stringId;
    item.mTextColour = textColour;
    item.mShadowColour = shadowColour;
    item.mFormat = format;
    item.mCount = n;
    const int values[4] = {value0, value1, value2, value3};
    const int borders[4] = {border0, border1, border2, border3};
    for (int j = 0; j < 4; ++j) {
        item.mValues[j] = values[j];
        item.mBorders[j] = isEarlyRevision() ? kNoBorder : unsigned(borders[j]);
        // Columns start at zero so that update can count them up to their values.
        item.mShown[j] = 0.0f;
    }
    item.mRowIndex = mRowCount;
    ++mRowCount;
    // Rows added before finalizeInit are logged there in one go; only later ones are logged here,
    // so no row is logged twice.
    if (mActive) {
        logRow(item.mRowIndex);
    }
}

void VelbinResultsPanel::logRow(int row) const {
    const StatListItem& item = mRows[row];
    char line[160];
    int at = std::snprintf(line, sizeof(line), "Results row '%s':",
                           item.mStringId >= 0
                               ? static_cast<const char*>(Velbin::Text.translateSIDToLocalizedKAVString(item.mStringId))
                               : "");
    // snprintf returns the length it wanted to write, so at can pass the buffer's end: 158 plus 6
    // characters gives 164. The test against the size ends the loop before the remaining size
    // would wrap round to a huge unsigned number.
    for (int j = 0; j < item.mCount && j < 4 && at > 0 && at < int(sizeof(line)); ++j) {
        at += std::snprintf(line + at, sizeof(line) - size_t(at), " %d", item.mValues[j]);
    }
    debugPrintf("%s\n", line);
}

void VelbinResultsPanel::finalizeInit(Sprite* sprite, unsigned winner) {
    // The rows go to the log as well: a run can be checked for the scores and counts it showed.
    for (int i = 0; i < mRowCount; ++i) {
        logRow(i);
    }
    mShimmer.mState = VelbinShimmer::eWaiting;
    mShimmer.mSweepTime = 0.38f;
    mShimmer.mWaitTime = 21.0f;
    mShimmer.mClipX1 = 0.0f;
    mShimmer.mClipY1 = 55.0f;
    mShimmer.mClipX2 = 640.0f;
    mShimmer.mClipY2 = 385.0f;
    mShimmer.mX = -400.0f;
    mShimmer.mY = (CMini3D::winY2 - CMini3D::winY1) / 2.0f;
    mShimmer.mTimer = 20.8f; // the first sweep 0.2 s after the slide in starts
    mActive = true;
    mSprite = sprite;
    mWinner = winner;
    // A result without a winner appears without the chime.
    if (winner != kNoWinner) {
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::ResultsScreenChime);
    }
    if (mSprite) {
        mSprite->play(false, 0.0f, 1.0f, false);
    }
}

void VelbinResultsPanel::close() {
    // Requests in any other state are ignored, so a close during the slide in is not remembered
    // for later.
    if (mState == eShown) {
        setState(eSlidingOut);
    }
}

void VelbinResultsPanel::setState(int state) {
    mState = state;
    mStateTime = 0.0f;
}

bool VelbinResultsPanel::anyBottomButtonActivated() {
    const VelbinBaseScreen* overlay = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentOverlay() : nullptr;
    // With no overlay there is nothing to click, and the panel stays shown until close().
    if (!overlay) {
        return false;
    }
    for (unsigned button : {2u, 1u, 0u}) {
        for (unsigned c = 0; c < 4; ++c) {
            if (overlay->getButtonState(button, c) == VelbinButton::eClicked) {
                return true;
            }
        }
    }
    return false;
}

void VelbinResultsPanel::update(float dt) {
    mStateTime += dt;
    if (mSprite) {
        mSprite->update(dt);
    }
    mCrownTimer += dt;
    if (mCrownTimer > 0.1f) {
        mCrownTimer = 0.0f;
        // The mask wraps the frame through 0 to 3: after 3 comes 4 & 3 = 0.
        mCrownFrame = (mCrownFrame + 1) & 3;
    }
    // At most one transition happens per update, so even a very long dt passes through every state
    // instead of skipping some.
    switch (mState) {
    case eIntro:
        // A sprite that never loaded would hold the intro for ever: it counts as none.
        if (!mSprite || !mSprite->mLoaded || mSprite->mTime < 0.0f) {
            setState(eSlidingIn);
        }
        break;
    case eSlidingIn:
        if (mStateTime >= slideTime()) {
            setState(eSettling);
        }
        break;
    case eSettling:
        if (mStateTime >= kSettleTime) {
            setState(eShown);
        }
        break;
    case eShown:
        if (anyBottomButtonActivated()) {
            setState(eSlidingOut);
        }
        break;
    case eSlidingOut:
        if (mStateTime >= slideTime()) {
            setState(eDone);
        }
        break;
    default:
        break;
    }
    // Tested after the switch, so the shimmer's clock already runs in the update that leaves the
    // intro and stands still during the intro itself.
    if (mState == eSlidingIn || mState == eSettling || mState == eShown || mState == eSlidingOut) {
        mShimmer.update(dt);
    }
    // Counting runs in every state, the intro included, so the numbers may have reached their
    // values before the rows become visible.
    for (int k = 0; k < mRowCount; ++k) {
        StatListItem& item = mRows[k];
        for (int j = 0; j < item.mCount && j < 4; ++j) {
            const float target = float(item.mValues[j]);
            // Exact comparison is enough because std::min below ends on the target itself.
            if (item.mShown[j] == target) {
                continue;
            }
            if (item.mValues[j] > 0) {
                // The step is proportional to the target, so large and small values all take about
                // 0.8 s: 400 rises by 500 a second, 8 by 10. Zero and negative values are set at
                // once instead.
                item.mShown[j] = std::min(target, std::max(0.0f, item.mShown[j] + target / 0.8f * dt));
            } else {
                item.mShown[j] = target;
            }
        }
    }
}

void VelbinResultsPanel::render() {
    if (mState == eIntro) {
        if (mSprite && mSprite->mLoaded) {
            mSprite->render(-1.0f);
            if (gVelbinOverlay) {
                gVelbinOverlay->addText(kCaptionId, 320.0f, 385.0f, kPanelTitleColour, kPanelOutline, 6.0f,
                                        EAnchorPoint(0x22), 2);
            }
        }
        return;
    }
    if (mState == eDone) {
        return;
    }
    float duration = slideTime();
    if (mState == eSettling) {
        duration = kSettleTime;
    }
    // Progress through the current state, from 0 to 1. The shown state has no duration to divide
    // by and uses the resting positions set below.
    const float t = mState == eShown ? 1.0f : panelClamp01(mStateTime / duration);
    float tabX = 0.0f;
    float top = 105.0f;
    if (mState == eSlidingIn) {
        // The slide in overshoots by 6 units on both axes, and settling takes that back. The tab
        // goes from -640 to 6 and then 0, the body from 585 to 99 and then 105; halfway in, at t =
        // 0.5, they are at -317 and 342.
        tabX = -640.0f * (1.0f - t) + 6.0f * t;
        top = 585.0f * (1.0f - t) + 99.0f * t;
    } else if (mState == eSettling) {
        tabX = 6.0f * (1.0f - t);
        top = 99.0f * (1.0f - t) + 105.0f * t;
    } else if (mState == eSlidingOut) {
        tabX = -640.0f * t;
        top = 105.0f * (1.0f - t) + 585.0f * t;
    }
    if (textureStruct* tab = panelImage(VelbinGlobalAsset::Image::UiResultsTab)) {
        DrawQuad(*tab, tabX, 55.0f, 640.0f, 80.0f, kPanelWhite, eHAlignLeft, eVAlignTop, 0.0f, true);
    }
    if (gVelbinOverlay) {
        gVelbinOverlay->addText(mWinner == kNoWinner ? kTitleNoWinnerId : kTitleId,
                                tabX + float(CGameBase::getSafeAreaBorderX()), 77.0f, kPanelTitleColour, kPanelOutline,
                                8.0f, EAnchorPoint(0x21), 2);
    }
    if (textureStruct* stripe = panelImage(VelbinGlobalAsset::Image::UiLinedTransparentBG)) {
        for (int i = 0; i < 7; ++i) {
            DrawQuad(*stripe, 0.0f, top + 40.0f * float(i), 640.0f, 40.0f, kPanelWhite, eHAlignLeft, eVAlignTop, 0.0f,
                     true);
        }
    }
    if (textureStruct* line = panelImage(VelbinGlobalAsset::Image::UiDarkLine)) {
        DrawQuad(*line, 0.0f, top + 276.0f, 640.0f, -1.0f, kPanelWhite, eHAlignLeft, eVAlignTop, 0.0f, true);
    }
    for (int k = 0; k < mRowCount; ++k) {
        // The value passed is the bottom of the row's stripe. At rest, row 0 gets 145 and its
        // stripe spans 105 to 145.
        renderStatLine(k, top + 40.0f * float(k + 1));
    }
    mShimmer.render();
}

void VelbinResultsPanel::renderStatLine(int row, float y) {
    const StatListItem& item = mRows[row];
    const float centre = y - 20.0f;
    // The 0.8 build spreads the columns wider: 250, 185, 135 and 100 for one to four.
    const bool early = isEarlyRevision();
    // The starting spacing already fits three columns, so that case below only shrinks the text. A
    // count outside 1 to 4 keeps both defaults.
    float spacing = early ? 135.0f : 100.0f;
    float scale = 6.0f;
    switch (item.mCount) {
    case 1:
        spacing = 250.0f;
        break;
    case 2:
        spacing = early ? 185.0f : 150.0f;
        break;
    case 3:
        scale = 4.5f;
        break;
    case 4:
        spacing = early ? 100.0f : 75.0f;
        scale = 4.0f;
        break;
    default:
        break;
    }
    // The fade is measured from the start of the current state. Row 2 begins slideTime() + 0.2 s
    // into it and is opaque 0.2 s later. When the slide out begins the clock is back at zero, so
    // the row contents vanish at once and the empty panel leaves.
    const float start = slideTime() + 0.1f * float(item.mRowIndex);
    const float a = mStateTime < start ? 0.0f : std::min(1.0f, (mStateTime - start) / 0.2f);
    const float border = float(CGameBase::getSafeAreaBorderX());
    const unsigned text = AlphaColor(a, item.mTextColour);
    const unsigned shadow = AlphaColor(a, item.mShadowColour);
    // An id of -1 marks a row without a label; its columns are still drawn.
    if (item.mStringId != -1) {
        DrawTextWithShadowToFit(item.mStringId, border + 16.0f, centre, text, shadow, scale, EAnchorPoint(0x21),
                                early ? kEarlyLabelFitWidth : kLabelFitWidth, 2);
    }
    const int n = std::min(item.mCount, 4);
    for (int j = 0; j < n; ++j) {
        // Columns are laid out from the right edge inwards, the last one touching the border. With
        // four columns, a spacing of 75 and no border they end at x = 415, 490, 565 and 640.
        const float x = 640.0f - border - spacing * float(n - 1 - j);
        if (item.mFormat == eFormatPictures) {
            renderPictureColumn(item, j, x, centre, AlphaColor(a, kPanelWhite));
            continue;
        }
        const int v = int(item.mShown[j]);
        // Starts empty so that a format not handled below prints nothing rather than stray memory.
        char buffer[32] = "";
        if (item.mFormat == eFormatCommas) {
            addCommasToNumber(buffer, v);
        } else if (item.mFormat == eFormatPercent) {
            std::snprintf(buffer, sizeof(buffer), "%i%%", v);
        } else if (item.mFormat == eFormatPlain) {
            std::snprintf(buffer, sizeof(buffer), "%i", v);
        }
        if (gVelbinOverlay) {
            gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, buffer, x, centre, text, shadow, scale,
                                                         EAnchorPoint(0x24), 2);
        }
    }
}

void VelbinResultsPanel::renderPictureColumn(const StatListItem& item, int column, float x, float centre,
                                             unsigned white) const {
    const float s = gGame && gGame->isDebugFlagSet(eDebugFlagBigProfileHeads) ? 130.0f : 48.0f;
    // The row's fade arrives packed in the top byte of white; it is unpacked because the border
    // applies the same fade to its own colour. A byte of 0x80 gives 128 / 255, about 0.5.
    const float alpha = float((white >> 24) & 0xFFu) / 255.0f;
    if (item.mBorders[column] != kNoBorder) {
        if (textureStruct* box = panelImage(VelbinGlobalAsset::Image::UiProfileSelectBox)) {
            // The box is 38 larger than the picture and shifted right by half of that, which
            // centres it. For a picture of 48 it spans x - 67 to x + 19 around x - 48 to x.
            DrawQuad(*box, x + 19.0f, centre, 38.0f + s, 38.0f + s, AlphaColor(alpha, item.mBorders[column]),
                     eHAlignRight, eVAlignCenter, 0.0f, true);
        }
    }
    if (textureStruct* picture = resultsProfilePicture(int(item.mShown[column]))) {
        DrawQuad(*picture, x, centre, s, s, white, eHAlignRight, eVAlignCenter, 0.0f, true);
    }
    // The winner is matched against the column index, so columns have to be added in the same
    // order that the winner number counts. Each picture row gets its own crown.
    if (mWinner == unsigned(column)) {
        if (textureStruct* crown = panelImage(VelbinGlobalAsset::Image::UiUIWinCrown)) {
            // The crown image holds four frames in a 2 x 2 grid: bit 0 of the frame picks the
            // column and bit 1 the row, so frame 2 starts at (0, 0.5).
            const float u = (mCrownFrame & 1) ? 0.5f : 0.0f;
            const float v = (mCrownFrame & 2) ? 0.5f : 0.0f;
            // Raised by a full picture height, the crown's lower edge meets the picture's upper
            // edge at centre - s / 2.
            DrawQuadUV(*crown, x, centre - s, s, s, white, eHAlignRight, eVAlignCenter, u, v, u + 0.5f, v + 0.5f);
        }
    }
}
