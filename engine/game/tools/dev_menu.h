// The developer menu machinery kept in the release build: the pooled menu tree that the game
// and the actors may add their debug variables to, the screen-space menu widgets bound to
// program variables, and the menu controller that tells the main loop whether a developer menu
// is open. Nothing opens one, so none ever is.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/scene/dynamic_light.h"

class CModel;
struct textureStruct;

// A tree node; the links are all the tree operations use.
class CDevMenuNode {
  public:
    CDevMenuNode() = default;
    // Frees the whole subtree: every child is detached and handed back to collDevMenuNodes,
    // which frees its own subtree the same way.
    ~CDevMenuNode();
    CDevMenuNode(const CDevMenuNode&) = delete;
    CDevMenuNode& operator=(const CDevMenuNode&) = delete;

    // Unlinks the child: the ends of the child list move past it, its siblings are joined and
    // its own parent and sibling links are cleared.
    void detachChild(CDevMenuNode* child);

    CDevMenuNode* mParent = nullptr;
    CDevMenuNode* mFirstChild = nullptr;
    CDevMenuNode* mLastChild = nullptr;
    CDevMenuNode* mPrevSibling = nullptr;
    CDevMenuNode* mNextSibling = nullptr;
};

constexpr int kDevMenuNodeCount = 1024;
constexpr int kDevMenuPageCount = 16;
extern StaticHeap<CDevMenuNode, kDevMenuNodeCount> collDevMenuNodes;
extern StaticHeap<CDevMenuNode, kDevMenuPageCount> collDevMenuPages; // page roots

class CDevMenu {
  public:
    ~CDevMenu();
};
extern CDevMenu* gDevMenu;

// How an item's data model reads its bound variable.
enum EMenuDataModel {
    eMenuDataInt = 1,      // int, written truncated toward zero
    eMenuDataFloat = 2,    // float
    eMenuDataBool = 3,     // one byte, true for any value but 0.0
    eMenuDataUnsigned = 4, // unsigned int
};

class CMenuItem {
  public:
    typedef bool (*OnSetCallback)(CMenuItem* item, float value);

    CMenuItem();
    virtual ~CMenuItem();
    virtual void setDefaults();
    virtual int getTypeFlags() = 0;
    virtual void render(bool selected) = 0;
    virtual void renderSelected();
    virtual bool processInput();
    virtual void setPos(float x, float y);
    virtual void setSize(float w, float h);
    virtual void setBounds(float x, float y, float w, float h);
    virtual void getPos(float* x, float* y);
    virtual void getSize(float* w, float* h);
    virtual void getBounds(float* x, float* y, float* w, float* h);
    virtual float getValue();
    virtual void setValue(float value);
    virtual bool valueChanged();
    virtual void setDataModel(int type, void* variable);
    virtual void setForegroundColor(unsigned int color);
    virtual void setBackgroundColor(unsigned int color);
    virtual void setSelectedForegroundColor(unsigned int color);
    virtual void setSelectedBackgroundColor(unsigned int color);
    virtual void setDisabledForegroundColor(unsigned int color);
    virtual void setDisabledBackgroundColor(unsigned int color);
    virtual void setUserData(unsigned int data);
    virtual void setOnSetCallback(OnSetCallback callback);

    // Writes the value into the bound variable; false, nothing written, without a variable
    // or with an unknown type.
    static bool static_setValueCallback(CMenuItem* item, float value);

    bool mShown;
    bool mSecondFlag;
    float mX;
    float mY;
    float mWidth;
    float mHeight;
    unsigned int mForegroundColor;
    unsigned int mBackgroundColor;
    unsigned int mSelectedForegroundColor;
    unsigned int mSelectedBackgroundColor;
    unsigned int mDisabledForegroundColor;
    unsigned int mDisabledBackgroundColor;
    void* mDataModel;
    int mDataModelType;
    bool mValueChanged;
    unsigned int mUserData;
    OnSetCallback mOnSetCallback;
};

// The frame's half extents and the 4 by 4 grid of its nine-slice drawing.
struct SMenuFrameGrid {
    float hx;
    float hy;
    float x[4]; // columns, left to right
    float y[4]; // rows, from Y + hy + c down to Y - hy - c
    float u[4];
    float v[4];
};

class CMenuFrame : public CMenuItem {
  public:
    CMenuFrame();
    ~CMenuFrame() override;
    void setDefaults() override;
    int getTypeFlags() override;
    void render(bool selected) override;
    void setBackgroundColor(unsigned int color) override;

    SMenuFrameGrid getGrid() const;

    static textureStruct frameTexture; // "ui\menu_frame.tga"

    bool mDrawBackground;
    textureStruct* mFrameTexture;
};

class CMenuController {
  public:
    static constexpr int kItemCount = 19;

    CMenuController();
    ~CMenuController();
    CMenuController(const CMenuController&) = delete;
    CMenuController& operator=(const CMenuController&) = delete;

    bool isMenuActive() const { return mActive; }

  private:
    CMenuItem* mItems[kItemCount];
    CMenuFrame mFrame;
    bool mActive;
    HSound mSound;
    [[maybe_unused]] HSoundInstance mSoundInstance; // the menu sound playing, once sound plays
    CBasicLightInfo mLight;
    CModel* mModel;
};

extern CMenuController* gMenuController;
extern int gStorageDeviceId; // -1: no save device chosen
