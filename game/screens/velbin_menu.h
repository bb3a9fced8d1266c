// The text menu: a list of items the player walks with up and down or picks with the pointer.
// Items are laid out once, when added, in one column or in several; each can carry a pointer
// hotspot on its owner screen, a lock, a tick mark, an icon and a value for the owner. A screen
// owns its menu and may hand it to the manager, which then updates, draws and routes it.
#pragma once

#include "game/core/draw_2d.h"

class VelbinBaseScreen;
struct textureStruct;

class VelbinMenu {
  public:
    static constexpr int kMaxItems = 128;
    static constexpr int kTextSize = 32; // 31 characters and the terminator
    // The value of an item's two picture indices that means none: the build's count of UI
    // pictures, 96 (97 in the 0.8 build).
    static int noPicture();

    struct Item {
        int mStringId;
        char mText[kTextSize];
        bool mTicked;
        float mLeft, mTop, mRight, mBottom;
        bool mHasHotspot;
        int mPicture;
        int mHighlightedPicture;
        int mValue;
        bool mLocked;
        textureStruct* mIcon;
    };

    VelbinMenu();
    void resetVars();
    void finalizeInit(VelbinBaseScreen* owner);
    void kill();
    // False, with a message, when the menu is full.
    bool addItem(int stringId, bool hotspot, bool locked, textureStruct* icon);
    // A text longer than 31 characters is cut, with a message.
    bool addUnlocalizedItem(const char* text, bool hotspot, bool locked, textureStruct* icon);
    // Highlights the item unless it is locked.
    void setSelected(int item);
    void setMenuItemValue(int item, int value);
    int getMenuItemValue(int item) const;
    void pressUp(int controller);
    void pressDown(int controller);
    void update(float dt);
    void render();
    void getItemTextParams(int item, float& size, unsigned& colour, unsigned& outline) const;

    VelbinBaseScreen* mOwner;
    bool mActive;
    float mItemSize;
    float mHighlightedSize;
    unsigned mNormalColour, mNormalOutline;
    unsigned mChosenColour, mChosenOutline;
    unsigned mLockedColour, mLockedOutline;
    float mExtraLineSpacing;
    bool mWrap;
    EAnchorPoint mAnchor;
    bool mColumnLayout;
    float mColumnSpacing;
    int mRowsPerColumn;
    bool mChooseOnRelease;
    float mScrollY, mScrollX;
    bool mAutoScroll;
    float mAreaLeft, mAreaTop, mAreaRight, mAreaBottom;
    Item mItems[kMaxItems];
    int mItemCount;
    int mHighlighted;
    float mFirstItemY;
    float mFirstItemX;
    int mChosen;
    int mHovered;

  private:
    void move(int step);
    // Places the new item of width w and line step at the next slot.
    void place(Item& item, float w, float step);
    bool inArea(const Item& item) const;
};
