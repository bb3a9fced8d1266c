// The developer menu (see dev_menu.h).
#include "engine/game/tools/dev_menu.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"

#include <algorithm>
#include <cstdio>

// Holds the pools behind the menu tree, the behaviour of value-bound items, the nine-slice drawing
// of a frame and the controller's set-up and clean-up. Destroying a tree node hands its children
// back to the node pool. An item reaches a program variable through a type code and an untyped
// pointer; setValue writes through a replaceable callback and keeps its result as the changed
// flag, which processInput clears. A frame is an item placed by its centre, and its render turns
// the grid from getGrid into vertices. Statics are built in the order written, so the frame
// texture is ready before the controller's frame points at it.
StaticHeap<CDevMenuNode, kDevMenuNodeCount> collDevMenuNodes;
// Defined after the node pool and therefore destroyed before it, since statics in one file go in
// reverse order. A page hands its children to the node pool when it is destroyed.
StaticHeap<CDevMenuNode, kDevMenuPageCount> collDevMenuPages;

namespace {
CDevMenu theDevMenu;
} // namespace
CDevMenu* gDevMenu = &theDevMenu;
int gStorageDeviceId = -1;

// ---- Tree -----------------------------------------------------------------------------------

CDevMenuNode::~CDevMenuNode() {
    // detachChild moves mFirstChild on to the next sibling, which is what ends this loop. It must
    // come before remove, because it still reads the child's links.
    while (CDevMenuNode* child = mFirstChild) {
        detachChild(child);
        collDevMenuNodes.remove(child); // runs the child's destructor: its subtree goes first
    }
}

// The child must be in this node's list, which is not checked. With children A, B and C, detaching
// B joins A to C and leaves both ends alone; detaching a sole child sets both ends to null. The
// child is not freed here.
void CDevMenuNode::detachChild(CDevMenuNode* child) {
    if (mFirstChild == child) {
        mFirstChild = child->mNextSibling;
    }
    if (mLastChild == child) {
        mLastChild = child->mPrevSibling;
    }
    if (child->mPrevSibling) {
        child->mPrevSibling->mNextSibling = child->mNextSibling;
    }
    if (child->mNextSibling) {
        child->mNextSibling->mPrevSibling = child->mPrevSibling;
    }
    // Cleared last, because the steps above still read the sibling links.
    child->mParent = nullptr;
    child->mPrevSibling = nullptr;
    child->mNextSibling = nullptr;
}

CDevMenu::~CDevMenu() = default;

// ---- Items ----------------------------------------------------------------------------------

CMenuItem::CMenuItem() {
    // Not through the virtual call: while this constructor runs, a derived item's own part
    // does not exist.
    CMenuItem::setDefaults();
}

CMenuItem::~CMenuItem() = default;

// Leaves the item unbound: until setDataModel is called, getValue gives 0 and the default callback
// writes nothing.
void CMenuItem::setDefaults() {
    setPos(1.0f, 1.0f);
    setSize(1.0f, 1.0f);
    mShown = true;
    mSecondFlag = false;
    mForegroundColor = 0xFFFAFAFA;
    mBackgroundColor = 0xFF004B96;
    mSelectedForegroundColor = 0xFFFFFFFF;
    mSelectedBackgroundColor = 0xFF004B96;
    mDisabledForegroundColor = 0xFF96785A;
    mDisabledBackgroundColor = 0xFF32281E;
    mDataModel = nullptr;
    mDataModelType = eMenuDataInt;
    mValueChanged = false;
    mUserData = 0;
    mOnSetCallback = static_setValueCallback;
}

void CMenuItem::renderSelected() {
    if (mShown) {
        render(true);
    }
}

bool CMenuItem::processInput() {
    // A change noted by setValue lasts only until this call or a new setDataModel, so valueChanged
    // has to be read before then.
    mValueChanged = false;
    return false;
}

void CMenuItem::setPos(float x, float y) {
    mX = x;
    mY = y;
}

void CMenuItem::setSize(float w, float h) {
    mWidth = w;
    mHeight = h;
}

void CMenuItem::setBounds(float x, float y, float w, float h) {
    setPos(x, y);
    setSize(w, h);
}

// Either pointer may be null when the caller wants just one coordinate; getSize works the same
// way, and getBounds passes its pointers to both.
void CMenuItem::getPos(float* x, float* y) {
    if (x) {
        *x = mX;
    }
    if (y) {
        *y = mY;
    }
}

void CMenuItem::getSize(float* w, float* h) {
    if (w) {
        *w = mWidth;
    }
    if (h) {
        *h = mHeight;
    }
}

void CMenuItem::getBounds(float* x, float* y, float* w, float* h) {
    getPos(x, y);
    getSize(w, h);
}

// An unbound item reads as 0 before its type is looked at. Whole numbers pass through float, which
// holds them exactly only up to 16777216, so 16777217 reads back as 16777216.
float CMenuItem::getValue() {
    if (!mDataModel) {
        return 0.0f;
    }
    switch (mDataModelType) {
    case eMenuDataInt:
        return float(*static_cast<int*>(mDataModel));
    case eMenuDataFloat:
        return *static_cast<float*>(mDataModel);
    case eMenuDataBool:
        return *static_cast<bool*>(mDataModel) ? 1.0f : 0.0f;
    case eMenuDataUnsigned:
        return float(*static_cast<unsigned int*>(mDataModel));
    default:
        gtfoSourceFile = "uiparts";
        gtfoSourceLine = __LINE__;
        reallyGTFO("CMenuItem::getValue - Unknown data type %d", mDataModelType);
    }
}

// The callback is called unchecked, so it must not be null. The flag records what the callback
// returned, not whether the value differs: the default one returns true after writing 5 over 5.
void CMenuItem::setValue(float value) {
    mValueChanged = mOnSetCallback(this, value);
}

bool CMenuItem::valueChanged() {
    return mValueChanged;
}

// Only the address is kept, so the variable must outlive the binding, and the type must match it
// because reads and writes cast by that code.
void CMenuItem::setDataModel(int type, void* variable) {
    mDataModelType = type;
    mDataModel = variable;
    mValueChanged = false;
}

void CMenuItem::setForegroundColor(unsigned int color) {
    mForegroundColor = color;
}
void CMenuItem::setBackgroundColor(unsigned int color) {
    mBackgroundColor = color;
}
void CMenuItem::setSelectedForegroundColor(unsigned int color) {
    mSelectedForegroundColor = color;
}
void CMenuItem::setSelectedBackgroundColor(unsigned int color) {
    mSelectedBackgroundColor = color;
}
void CMenuItem::setDisabledForegroundColor(unsigned int color) {
    mDisabledForegroundColor = color;
}
void CMenuItem::setDisabledBackgroundColor(unsigned int color) {
    mDisabledBackgroundColor = color;
}
void CMenuItem::setUserData(unsigned int data) {
    mUserData = data;
}
void CMenuItem::setOnSetCallback(OnSetCallback callback) {
    mOnSetCallback = callback;
}

// The value must fit the target type once its fraction is dropped: 2.7 stores 2 in an int, but -1
// is out of range for an unsigned variable.
bool CMenuItem::static_setValueCallback(CMenuItem* item, float value) {
    void* variable = item->mDataModel;
    if (!variable) {
        return false;
    }
    switch (item->mDataModelType) {
    case eMenuDataInt:
        *static_cast<int*>(variable) = int(value);
        return true;
    case eMenuDataFloat:
        *static_cast<float*>(variable) = value;
        return true;
    case eMenuDataBool:
        *static_cast<bool*>(variable) = value != 0.0f;
        return true;
    case eMenuDataUnsigned:
        *static_cast<unsigned int*>(variable) = (unsigned int)(value);
        return true;
    default:
        return false;
    }
}

// ---- Frame ----------------------------------------------------------------------------------

namespace {

constexpr float kFrameCorner = 25.6f; // half the corner piece's side of 51.2
constexpr float kFrameMarginX = 23.2f;
constexpr float kFrameMarginY = 12.8f;
constexpr unsigned int kFrameBackground = 0xE0000000;

} // namespace

// The frame image; one texture supplies all four corners, mirrored about its centre.
textureStruct CMenuFrame::frameTexture = [] {
    textureStruct t;
    std::snprintf(t.name, sizeof(t.name), "%s", "ui\\menu_frame.tga");
    return t;
}();

CMenuFrame::CMenuFrame() {
    // The base constructor has already filled the shared fields; this adds the frame's own and
    // replaces the background colour.
    CMenuFrame::setDefaults();
}

CMenuFrame::~CMenuFrame() = default;

void CMenuFrame::setDefaults() {
    mDrawBackground = true;
    mBackgroundColor = kFrameBackground;
    mFrameTexture = &frameTexture;
}

int CMenuFrame::getTypeFlags() {
    return 0x42;
}

// Choosing a colour also switches the background on, even if mDrawBackground had been cleared.
void CMenuFrame::setBackgroundColor(unsigned int color) {
    mBackgroundColor = color;
    mDrawBackground = true;
}

SMenuFrameGrid CMenuFrame::getGrid() const {
    SMenuFrameGrid grid;
    const float c = kFrameCorner;
    // The lower bound stops the inner lines from crossing: a frame of zero size gets 25.6 both
    // ways and its inner lines meet at the centre. A width of 100 gives 50 + 23.2 = 73.2.
    grid.hx = std::max(mWidth / 2.0f + kFrameMarginX, c);
    grid.hy = std::max(mHeight / 2.0f + kFrameMarginY, c);
    // With mX 0 and hx 73.2 the columns are -98.8, -47.6, 47.6 and 98.8: a corner piece 51.2 wide
    // at each side and a stretch between.
    const float xs[4] = {mX - grid.hx - c, mX - grid.hx + c, mX + grid.hx - c, mX + grid.hx + c};
    const float ys[4] = {mY + grid.hy + c, mY + grid.hy - c, mY - grid.hy + c, mY - grid.hy - c};
    // The equal middle entries make the middle cells stretch the texture's centre line. v is read
    // backwards because the rows start at the largest y, so y[0] gets 0.99.
    const float uv[4] = {0.01f, 0.5f, 0.5f, 0.99f};
    for (int i = 0; i < 4; ++i) {
        grid.x[i] = xs[i];
        grid.y[i] = ys[i];
        grid.u[i] = uv[i];
        grid.v[i] = uv[3 - i];
    }
    return grid;
}

namespace {

SD3DTLVertex screenVertex(float x, float y, unsigned colour, float u, float v) {
    return SD3DTLVertex{x, y, 1.0f, 1.0f, colour, 0, u, v};
}

} // namespace

void CMenuFrame::render(bool) {
    if (!mShown) {
        return;
    }
    const SMenuFrameGrid g = getGrid();
    flushAllFonts(); // text drawn earlier stays under the frame
    // The renderer's state is shared by everything drawn, so it is saved here and put back after
    // the last polygon list.
    const int savedBlend = CMini3D::blendFlag;
    const int savedPolyFlags = CMini3D::polyFlag;
    const EFillMode savedFill = CMini3D::fillMode;
    CMini3D::blendFlag = 1;
    CMini3D::setPolyType(0xC0);
    const ETextureStage stage0 = ETextureStage(0);
    if (mDrawBackground) {
        // The background reaches hx sideways and hy + 12.8 vertically, short of the grid's outer
        // edge at 25.6 beyond each, so the image drawn next overlaps its rim.
        const float ext = kFrameCorner * 0.5f;
        const SD3DTLVertex quad[4] = {
            screenVertex(mX - g.hx, mY - g.hy - ext, mBackgroundColor, 0.0f, 0.0f),
            screenVertex(mX + g.hx, mY - g.hy - ext, mBackgroundColor, 1.0f, 0.0f),
            screenVertex(mX + g.hx, mY + g.hy + ext, mBackgroundColor, 1.0f, 1.0f),
            screenVertex(mX - g.hx, mY + g.hy + ext, mBackgroundColor, 0.0f, 1.0f),
        };
        static const unsigned short kQuad[6] = {0, 1, 2, 0, 2, 3};
        CMini3D::selectBlackTexture(stage0);
        CMini3D::polyList(quad, 4, kQuad, 2);
    }
    if (mFrameTexture) {
        SD3DTLVertex grid[16];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                grid[4 * row + column] = screenVertex(g.x[column], g.y[row], 0xFFFFFFFFu, g.u[column], g.v[row]);
            }
        }
        // The nine cells, two triangles each.
        unsigned short indices[9 * 6];
        int n = 0;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Vertices are numbered four to a row, so a + 4 is the same column one row on. Row
                // 1, column 2 gives a = 6 and the triangles 6, 7, 11 and 6, 11, 10.
                const unsigned short a = (unsigned short)(4 * row + column);
                const unsigned short cell[6] = {a, (unsigned short)(a + 1), (unsigned short)(a + 5),
                                                a, (unsigned short)(a + 5), (unsigned short)(a + 4)};
                for (unsigned short i : cell) {
                    indices[n++] = i;
                }
            }
        }
        CMini3D::texture(mFrameTexture, stage0);
        CMini3D::polyList(grid, 16, indices, 18);
    }
    CMini3D::blendFlag = savedBlend;
    CMini3D::setPolyType(savedPolyFlags);
    CMini3D::setFillMode(savedFill);
}

// ---- Controller -----------------------------------------------------------------------------

namespace {
CMenuController ourMenuController;
} // namespace

CMenuController* gMenuController = &ourMenuController;

// The item slots start as null, so the destructor can delete them all whether or not they were
// filled.
CMenuController::CMenuController() : mItems{}, mActive(false), mModel(nullptr) {
    gStorageDeviceId = -1;
}

CMenuController::~CMenuController() {
    // The model belongs to the cache, so the controller gives up its reference instead of deleting
    // it.
    if (mModel) {
        CModelCache::removeReference(mModel);
        mModel = nullptr;
    }
    for (CMenuItem*& item : mItems) {
        // The controller owns its items, which must come from new; the virtual destructor lets
        // each derived item clean up its own part.
        delete item;
        item = nullptr;
    }
    mLight.freeMemory();
}
