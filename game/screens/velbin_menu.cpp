// The text menu (see velbin_menu.h).
#include "game/screens/velbin_menu.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/logical_control.h"
#include "game/screens/base_screen.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"

#include <cstring>

namespace {

// Keeps a fixed array of items whose boxes are worked out once, when they are added, and moved
// afterwards only by the scroll offsets. Sizes, spacing, first position and column settings must
// therefore be set before the first item goes in. On each pass update() reads the pointer through
// the owner's hotspots, moves the highlight and scrolls to it, while render() registers the
// hotspots again at their scrolled places and queues the text in the overlay. Both do nothing
// until finalizeInit() has given the menu its owner.
constexpr int kSoundMenuScroll = 1;
constexpr int kImageGreenCheck = 3;
constexpr unsigned kDefaultColour = 0xFFFE8828u;
constexpr unsigned kDefaultOutline = 0xFF661C1Bu;
constexpr float kIconSize = 32.0f;
constexpr float kIconGap = 20.0f;

ProfileTag theMenuUpdateTag("VelbinMenu_update");

void playScroll() {
    if (HSound* cue = VelbinGlobalAssets::getSound(kSoundMenuScroll)) {
        cue->start(nullptr, nullptr, 0, false);
    }
}

// The height of one line of the font at its current size: its cell (the tallest glyph) scaled.
// The font's own line height is the ceiling of its size once the size is set, which scaled again
// puts the rows of a font drawn at a readable size a few pixels apart, each row's hotspot
// over the next ones; a font without glyph heights keeps that line height.
float scaledLineHeight(const CBitFont& font) {
    return font.maxGlyphHeight > 0 ? float(font.maxGlyphHeight) * font.scale : float(font.lineHeight) * font.scale;
}

// A null texture draws nothing, so callers pass an optional icon or a picture lookup straight in.
void drawImage(textureStruct* texture, float x, float y, float w, float h, EHAlignment hAlign, EVAlignment vAlign) {
    if (texture) {
        DrawQuad(*texture, x, y, w, h, 0xFFFFFFFFu, hAlign, vAlign, 0.0f, true);
    }
}

} // namespace

// Sets what resetVars() leaves alone, then calls it for the rest. Item texts, boxes and icons, the
// column spacing and the rows per column thus keep their values through a later kill().
VelbinMenu::VelbinMenu() {
    for (Item& item : mItems) {
        item.mText[0] = 0;
        item.mLeft = item.mTop = item.mRight = item.mBottom = 0.0f;
        item.mIcon = nullptr;
    }
    mColumnSpacing = 0.0f;
    mRowsPerColumn = 1;
    resetVars();
}

void VelbinMenu::resetVars() {
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    mOwner = nullptr;
    mActive = false;
    mItemSize = 6.0f;
    mHighlightedSize = 8.0f;
    mNormalColour = mChosenColour = mLockedColour = kDefaultColour;
    mNormalOutline = mChosenOutline = mLockedOutline = kDefaultOutline;
    mExtraLineSpacing = 0.0f;
    mWrap = false;
    mAnchor = eAnchorCentre;
    mColumnLayout = false;
    mChooseOnRelease = false;
    mScrollY = mScrollX = 0.0f;
    mAutoScroll = true;
    mAreaLeft = 0.0f;
    mAreaTop = 0.0f;
    // The area starts at 0,0 whatever the window's origin: a window from 10 to 650 gives a right
    // edge of 640 and a first item centred on 320.
    mAreaRight = x2 - x1;
    mAreaBottom = y2 - y1;
    for (Item& item : mItems) {
        item.mStringId = -1;
        item.mTicked = false;
        item.mHasHotspot = false;
        item.mPicture = noPicture();
        item.mHighlightedPicture = noPicture();
        item.mValue = 0;
        item.mLocked = false;
    }
    mItemCount = 0;
    mHighlighted = 0;
    mFirstItemY = 0.0f;
    mFirstItemX = (x2 - x1) / 2.0f;
    mChosen = 0;
    mHovered = 0;
}

// Items added before this call have no hotspot yet, because the adding methods need the owner; the
// next render() registers them.
void VelbinMenu::finalizeInit(VelbinBaseScreen* owner) {
    mOwner = owner;
    mActive = true;
}

void VelbinMenu::kill() {
    resetVars();
}

// Uses mItemCount as the new item's slot, so it must run before the count goes up. With 4 rows per
// column, slot 6 lands in column 1, row 2. A first x of 100, a column spacing of 200 and a width
// of 80 then give left 260 and right 340, since x is the middle of the item. The top is the row
// times this item's own step, not a sum of earlier heights. The bottom is left to the caller.
void VelbinMenu::place(Item& item, float w, float step) {
    if (mColumnLayout && mRowsPerColumn > 0) {
        const int column = mItemCount / mRowsPerColumn;
        const int row = mItemCount % mRowsPerColumn;
        item.mLeft = mFirstItemX + mColumnSpacing * float(column) - w / 2.0f;
        item.mTop = mFirstItemY + step * float(row);
    } else {
        item.mLeft = mFirstItemX - w / 2.0f;
        item.mTop = mFirstItemY + step * float(mItemCount);
    }
    item.mRight = item.mLeft + w;
}

int VelbinMenu::noPicture() {
    return isEarlyRevision() ? 97 : 96;
}

bool VelbinMenu::addItem(int stringId, bool hotspot, bool locked, textureStruct* icon) {
    if (mItemCount >= kMaxItems) {
        debugPrintf("VelbinMenu::addItem - the menu holds at most %d items.\n", kMaxItems);
        return false;
    }
    Item& item = mItems[mItemCount];
    item.mStringId = stringId;
    item.mPicture = item.mHighlightedPicture = noPicture();
    item.mLocked = locked;
    float step = mExtraLineSpacing;
    float w = 0.0f;
    if (CBitFont* font = Velbin::Text.getFont(stringId)) {
        // Measured at the highlighted size, so that the box also fits the text when it is
        // highlighted. The font is left at this size. With no font the item is still added, with
        // zero width.
        font->setFontSize(mHighlightedSize);
        step += float(int(scaledLineHeight(*font)));
        FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
        w = float(font->getTextWidth(text));
    }
    place(item, w, step);
    // The extra spacing is already in step and is added once more here: a line height of 20.7 is
    // cut to 20, and with a spacing of 2 the rows are 22 apart and the box is 24 tall.
    item.mBottom = item.mTop + step + mExtraLineSpacing;
    item.mHasHotspot = hotspot;
    if (hotspot && mOwner) {
        mOwner->setHotspotRect(item.mLeft, item.mTop, item.mRight, item.mBottom);
    }
    item.mIcon = icon;
    ++mItemCount;
    return true;
}

bool VelbinMenu::addUnlocalizedItem(const char* text, bool hotspot, bool locked, textureStruct* icon) {
    if (mItemCount >= kMaxItems) {
        debugPrintf("VelbinMenu::addUnlocalizedItem - the menu holds at most %d items.\n", kMaxItems);
        return false;
    }
    Item& item = mItems[mItemCount];
    // The id -1 makes render() use mText, and an empty text makes it draw the item's picture
    // instead. The text pointer itself must not be null, as its length is taken at once.
    item.mStringId = -1;
    if (std::strlen(text) >= size_t(kTextSize)) {
        debugPrintf("VelbinMenu::addUnlocalizedItem - an item's text holds at most %d characters; cut.\n",
                    kTextSize - 1);
    }
    // strncpy writes no terminator when the text fills the whole count, so the next line sets it.
    // A text of 40 characters keeps its first 31.
    std::strncpy(item.mText, text, kTextSize - 1);
    item.mText[kTextSize - 1] = 0;
    item.mPicture = item.mHighlightedPicture = noPicture();
    item.mLocked = locked;
    float step = mExtraLineSpacing;
    float w = 0.0f;
    float charHeight = 0.0f;
    float localizedHeight = 2.0f * mExtraLineSpacing; // what addItem gives an item of this font
    if (CBitFont* font = gRomanFont) {
        font->setFontSize(mHighlightedSize);
        // Unlike addItem(), the line height is not cut to a whole number here.
        step += scaledLineHeight(*font);
        w = float(font->getTextWidth(item.mText));
        charHeight = float(font->getTextHeight("1"));
        localizedHeight += float(int(scaledLineHeight(*font)));
    }
    place(item, w, step);
    // The 0.8 build's unlocalized item is as tall as a localized one, not only its digits.
    item.mBottom = item.mTop + (isEarlyRevision() ? localizedHeight : charHeight);
    item.mHasHotspot = hotspot;
    if (hotspot && mOwner) {
        mOwner->setHotspotRect(item.mLeft, item.mTop, item.mRight, item.mBottom);
    }
    item.mIcon = icon;
    ++mItemCount;
    return true;
}

// The limit is the array's capacity, not the number of items, so a highlight can be chosen before
// the items are added. An index out of range leaves the old highlight.
void VelbinMenu::setSelected(int item) {
    if (item >= 0 && item < kMaxItems && !mItems[item].mLocked) {
        mHighlighted = item;
    }
}

// Adding an item does not touch its value, so one set beforehand stays until resetVars().
void VelbinMenu::setMenuItemValue(int item, int value) {
    if (item >= 0 && item < kMaxItems) {
        mItems[item].mValue = value;
    }
}

int VelbinMenu::getMenuItemValue(int item) const {
    return item >= 0 && item < kMaxItems ? mItems[item].mValue : 0;
}

// Does nothing in choose-on-release mode, where the pointer alone picks. From the last of 5 items,
// a step down gives candidate 5, which becomes 0 with wrap and stays at 4 without.
void VelbinMenu::move(int step) {
    if (mItemCount == 0 || mChooseOnRelease) {
        return;
    }
    const int from = mHighlighted < 0 ? 0 : mHighlighted;
    int candidate = from + step;
    if (candidate < 0) {
        candidate = mWrap ? mItemCount - 1 : 0;
    } else if (candidate >= mItemCount) {
        candidate = mWrap ? 0 : mItemCount - 1;
    }
    // A locked candidate leaves the highlight where it was. The sound plays either way, also at
    // the end of a list that does not wrap.
    if (!mItems[candidate].mLocked) {
        mHighlighted = candidate;
    }
    playScroll();
}

void VelbinMenu::pressUp(int) {
    move(-1);
}

void VelbinMenu::pressDown(int) {
    move(1);
}

// Any overlap counts, even a shared edge: with an area from 0 to 480, an item from 470 to 490 is
// inside.
bool VelbinMenu::inArea(const Item& item) const {
    return item.mRight + mScrollX >= mAreaLeft && item.mLeft + mScrollX <= mAreaRight &&
           item.mBottom + mScrollY >= mAreaTop && item.mTop + mScrollY <= mAreaBottom;
}

void VelbinMenu::update(float) {
    ProfileScope scope(theMenuUpdateTag);
    if (!mActive) {
        return;
    }
    const int before = mHighlighted;
    // Hovering is worked out afresh each time, but the highlight is not, so the last item pointed
    // at stays highlighted when the pointer leaves. If several items are hit, the first in the
    // list wins.
    mHovered = -1;
    for (int i = 0; i < mItemCount && mOwner; ++i) {
        const Item& item = mItems[i];
        if (!item.mLocked && item.mHasHotspot && mOwner->getHotspotState(i) != -1) {
            mHighlighted = mHovered = i;
            break;
        }
    }
    if (mHighlighted != before) {
        playScroll();
    }
    // Scrolls only when the highlighted item is wholly outside, and only vertically. With the
    // area's bottom at 480, an item from 490 to 510 gets a scroll of -30, which puts its bottom on
    // the edge; an item above the area is brought down until its top meets the area's top.
    if (mAutoScroll && mHighlighted >= 0 && mHighlighted < mItemCount) {
        const Item& item = mItems[mHighlighted];
        if (!inArea(item)) {
            if (item.mTop + mScrollY > mAreaBottom) {
                mScrollY += mAreaBottom - (item.mBottom + mScrollY);
            }
            if (item.mBottom + mScrollY < mAreaTop) {
                mScrollY += mAreaTop - (item.mTop + mScrollY);
            }
        }
    }
    if (mChooseOnRelease && mOwner) {
        for (int c = 0; c < 4; ++c) {
            const SControlInstance* controls = gGame->getControlInstance(c);
            if (!controls || !controls->justReleased(eControlActionBtn)) {
                continue;
            }
            for (int i = 0; i < mItemCount; ++i) {
                // The hotspot state is compared with the controller's number, so a release chooses
                // only an item that this controller points at. There is no early exit: of several
                // matches the last one is chosen.
                if (!mItems[i].mLocked && mOwner->getHotspotState(i) == c) {
                    mChosen = i;
                }
            }
        }
    }
}

// The order of the tests sets the priority: locked beats chosen, and chosen beats highlighted. In
// choose-on-release mode a highlighted item only grows and keeps the normal colours, because the
// chosen colours then mark mChosen.
void VelbinMenu::getItemTextParams(int item, float& size, unsigned& colour, unsigned& outline) const {
    const bool locked = item >= 0 && item < kMaxItems && mItems[item].mLocked;
    if (locked) {
        size = mItemSize;
        colour = mLockedColour;
        outline = mLockedOutline;
    } else if (mChooseOnRelease && item == mChosen) {
        size = mHighlightedSize;
        colour = mChosenColour;
        outline = mChosenOutline;
    } else if (item == mHighlighted) {
        size = mHighlightedSize;
        colour = mChooseOnRelease ? mNormalColour : mChosenColour;
        outline = mChooseOnRelease ? mNormalOutline : mChosenOutline;
    } else {
        size = mItemSize;
        colour = mNormalColour;
        outline = mNormalOutline;
    }
}

void VelbinMenu::render() {
    if (!mOwner) {
        return;
    }
    // Boxes move with the scroll, so the old hotspots are dropped and registered again on each
    // pass. A scroll made in update() reaches them only here.
    mOwner->clearHotspots();
    for (int i = 0; i < mItemCount; ++i) {
        const Item& item = mItems[i];
        const float left = item.mLeft + mScrollX, top = item.mTop + mScrollY;
        const float right = item.mRight + mScrollX, bottom = item.mBottom + mScrollY;
        // Done before the area test, so an item scrolled out of view keeps its hotspot and
        // scrolling does not change how many are registered.
        if (item.mHasHotspot) {
            if (mColumnLayout) {
                mOwner->setHotspotRectWhenAnchoredToPoint(left, top, right, bottom, mAnchor);
            } else {
                mOwner->setHotspotRect(left, top, right, bottom);
            }
        }
        if (!inArea(item)) {
            continue;
        }
        const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
        float size;
        unsigned colour, outline;
        if (item.mStringId != -1) {
            getItemTextParams(i, size, colour, outline);
            // Only queued here: the text appears when the overlay itself is rendered.
            gVelbinOverlay->addText(item.mStringId, cx, cy, colour, outline, size, mAnchor, 2);
            if (item.mTicked) {
                drawImage(VelbinGlobalAssets::getImage(kImageGreenCheck), right, top, kIconSize, kIconSize, eHAlignLeft,
                          eVAlignTop);
            }
            // The icon is centred 20 left of the box. Being 32 wide, it covers left - 36 to left -
            // 4 and does not touch the text's box.
            drawImage(item.mIcon, left - kIconGap, cy, kIconSize, kIconSize, eHAlignCenter, eVAlignCenter);
        } else if (item.mText[0] == 0) {
            // Neither id nor text: the item is a picture, stretched over its box. The highlighted
            // picture replaces it only if one has been set.
            int picture = item.mPicture;
            if (i == mHighlighted && item.mHighlightedPicture != noPicture()) {
                picture = item.mHighlightedPicture;
            }
            if (picture != noPicture()) {
                drawImage(VelbinGlobalAssets::getImage(picture), left, top, right - left, bottom - top, eHAlignLeft,
                          eVAlignTop);
            }
        } else {
            getItemTextParams(i, size, colour, outline);
            gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, item.mText, cx, cy, colour, outline, size, mAnchor,
                                                         2);
            if (item.mTicked) {
                drawImage(VelbinGlobalAssets::getImage(kImageGreenCheck), right, top, kIconSize, kIconSize, eHAlignLeft,
                          eVAlignTop);
            }
            drawImage(item.mIcon, cx - kIconGap, cy, kIconSize, kIconSize, eHAlignCenter, eVAlignCenter);
        }
    }
}
