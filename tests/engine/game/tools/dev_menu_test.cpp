// The developer menu: the pooled tree and its freeing, the items' data models, the frame's
// grid and drawing, and the controller that is never active.
#include "engine/game/tools/dev_menu.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"
#include "tests/support/plain_textures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Walks the pool's free list and counts it. The tests compare the count before and after, so a
// node that was not given back shows up as a smaller number.
int freeNodes() {
    int count = 0;
    for (HeapNode<CDevMenuNode>* node = collDevMenuNodes.mFreeList; node; node = node->mNext) {
        ++count;
    }
    return count;
}

// Links a new pooled node as the parent's last child.
CDevMenuNode* addChild(CDevMenuNode* parent) {
    CDevMenuNode* child = collDevMenuNodes.add();
    child->mParent = parent;
    // The old last child has to be read here, before the parent's end pointer moves on to the new
    // node; otherwise the node would become its own predecessor.
    child->mPrevSibling = parent->mLastChild;
    if (parent->mLastChild) {
        parent->mLastChild->mNextSibling = child;
    } else {
        parent->mFirstChild = child;
    }
    parent->mLastChild = child;
    return child;
}

TEST(DevMenuTree, DetachJoinsSiblingsAndMovesTheEnds) {
    const int before = freeNodes();
    {
        // The root lives on the stack, not in the pool, so it does not enter the count. The inner
        // scope ends its life before the final count is taken.
        CDevMenuNode root;
        CDevMenuNode* a = addChild(&root);
        CDevMenuNode* b = addChild(&root);
        CDevMenuNode* c = addChild(&root);
        // The three detachments cover different positions: b from the middle, a from the front,
        // then c as the sole child left, which must empty both ends of the list.
        root.detachChild(b);
        EXPECT_EQ(a->mNextSibling, c);
        EXPECT_EQ(c->mPrevSibling, a);
        EXPECT_EQ(b->mParent, nullptr);
        EXPECT_EQ(b->mPrevSibling, nullptr);
        EXPECT_EQ(b->mNextSibling, nullptr);
        root.detachChild(a);
        EXPECT_EQ(root.mFirstChild, c);
        root.detachChild(c);
        EXPECT_EQ(root.mFirstChild, nullptr);
        EXPECT_EQ(root.mLastChild, nullptr);
        // Detaching only unlinks a node; it still belongs to the caller and has to be given back
        // to the pool by hand.
        for (CDevMenuNode* n : {a, b, c}) {
            collDevMenuNodes.remove(n);
        }
    }
    EXPECT_EQ(freeNodes(), before);
}

TEST(DevMenuTree, FreeingAPageReturnsEveryDescendantToTheNodePool) {
    const int before = freeNodes();
    // The page comes from a pool of its own, so it is not part of the node count.
    CDevMenuNode* page = collDevMenuPages.add();
    // Adds up to 21: 3 children, 6 grandchildren and 12 nodes below those. The depth matters, as
    // freeing just the direct children would return no more than 3.
    int made = 0;
    for (int i = 0; i < 3; ++i) {
        CDevMenuNode* child = addChild(page);
        ++made;
        for (int j = 0; j < 2; ++j) {
            CDevMenuNode* grandchild = addChild(child);
            ++made;
            for (int k = 0; k < 2; ++k) {
                addChild(grandchild);
                ++made;
            }
        }
    }
    EXPECT_EQ(freeNodes(), before - made);
    collDevMenuPages.remove(page);
    EXPECT_EQ(freeNodes(), before);
    // No node is in use any more, so this check also needs earlier tests to have given theirs
    // back.
    EXPECT_EQ(collDevMenuNodes.getFirst(), nullptr);
}

// A concrete item for the abstract base.
class CTestItem : public CMenuItem {
  public:
    int getTypeFlags() override { return 0; }
    // A selected drawing counts 10 and a plain one 1, so the total tells which kind took place.
    void render(bool selected) override { renders += selected ? 10 : 1; }
    int renders = 0;
};

TEST(MenuItem, DataModelsReadAndWriteByTheirTable) {
    CTestItem item;
    int i = 0;
    float f = 0.0f;
    bool b = false;
    unsigned int u = 0;
    // Integers are cut towards zero, so -2.7 reads back as -2, not -3. For a bool any value other
    // than 0 counts as true, so 0.5 reads back as 1. Floats pass through unchanged.
    const struct {
        int type;
        void* variable;
        float set;
        float read;
    } cases[] = {
        {eMenuDataInt, &i, -2.7f, -2.0f}, {eMenuDataInt, &i, 3.9f, 3.0f},  {eMenuDataFloat, &f, -2.7f, -2.7f},
        {eMenuDataBool, &b, 0.5f, 1.0f},  {eMenuDataBool, &b, 0.0f, 0.0f}, {eMenuDataUnsigned, &u, 7.9f, 7.0f},
    };
    for (const auto& c : cases) {
        item.setDataModel(c.type, c.variable);
        // Setting a model clears the changed flag, which the case before left on.
        EXPECT_FALSE(item.valueChanged());
        item.setValue(c.set);
        EXPECT_TRUE(item.valueChanged()) << c.type;
        EXPECT_FLOAT_EQ(item.getValue(), c.read) << c.type << " " << c.set;
    }
    item.setDataModel(eMenuDataInt, &i);
    item.setValue(-2.7f);
    // Reads the variable itself, as getValue() alone could return a number kept inside the item.
    EXPECT_EQ(i, -2);
    item.setDataModel(eMenuDataBool, &b);
    item.setValue(0.5f);
    EXPECT_TRUE(b);
}

TEST(MenuItem, WithoutAModelReadsZeroAndWritesNothing) {
    CTestItem item;
    EXPECT_EQ(item.getValue(), 0.0f);
    item.setValue(4.0f);
    EXPECT_FALSE(item.valueChanged());
    int i = 9;
    // An unknown type is accepted here and refused when a value is set: the variable stays 9 and
    // the item counts as unchanged. Reading through such a type is not refused but stops the
    // program, as the next test shows.
    item.setDataModel(7, &i);
    item.setValue(4.0f); // unknown type: the callback refuses
    EXPECT_FALSE(item.valueChanged());
    EXPECT_EQ(i, 9);
}

TEST(MenuItemDeathTest, UnknownDataTypeIsAFatalStop) {
    CTestItem item;
    int i = 0;
    item.setDataModel(7, &i);
    // The read runs in a child process, so its exit does not end the test run. The exit code and
    // the text on the error stream are both compared.
    EXPECT_EXIT(item.getValue(), ::testing::ExitedWithCode(1),
                "Msg: CMenuItem::getValue - Unknown data type 7\nFile: uiparts\n");
}

TEST(MenuItem, DefaultsBoundsAndSelectedRendering) {
    CTestItem item;
    float x = 0, y = 0, w = 0, h = 0;
    item.getBounds(&x, &y, &w, &h);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(item.mForegroundColor, 0xFFFAFAFAu);
    EXPECT_EQ(item.mDisabledBackgroundColor, 0xFF32281Eu);
    EXPECT_EQ(item.mDataModelType, 1);
    item.setBounds(10, 20, 30, 40);
    // Null is allowed for a bound the caller does not want; the other two are still written.
    item.getBounds(nullptr, &y, nullptr, &h);
    EXPECT_EQ(y, 20.0f);
    EXPECT_EQ(h, 40.0f);
    item.renderSelected();
    item.mShown = false;
    item.renderSelected();
    // The first drawing adds 10 and the hidden one nothing. A total of 20 would mean that a hidden
    // item is still drawn.
    EXPECT_EQ(item.renders, 10);
    // A callback of the caller's decides the changed flag.
    item.setOnSetCallback([](CMenuItem*, float) { return false; });
    int i = 0;
    // The model is set after the callback, and the callback still applies. It replaces the writing
    // as well, so the variable stays 0.
    item.setDataModel(eMenuDataInt, &i);
    item.setValue(5.0f);
    EXPECT_FALSE(item.valueChanged());
    EXPECT_EQ(i, 0);
}

TEST(MenuFrame, GridOfAnEmptyFrameAndOfALargeOne) {
    CMenuFrame frame;
    EXPECT_EQ(frame.getTypeFlags(), 0x42);
    EXPECT_EQ(frame.mBackgroundColor, 0xE0000000u);
    EXPECT_TRUE(frame.mDrawBackground);
    // With no size, both half extents stop at 25.6. The outer edges lie 25.6 beyond them, so the
    // grid spans 2 * 51.2 = 102.4.
    frame.setBounds(100, 200, 0, 0);
    SMenuFrameGrid grid = frame.getGrid();
    EXPECT_FLOAT_EQ(grid.hx, 25.6f);
    EXPECT_FLOAT_EQ(grid.hy, 25.6f);
    EXPECT_FLOAT_EQ(grid.x[3] - grid.x[0], 102.4f);
    EXPECT_FLOAT_EQ(grid.y[0] - grid.y[3], 102.4f);
    EXPECT_FLOAT_EQ(grid.x[1], grid.x[2]); // the centre cell has no area
    EXPECT_FLOAT_EQ(grid.y[1], grid.y[2]);
    frame.setBounds(0, 0, 100, 60);
    grid = frame.getGrid();
    // The half width is 100 / 2 + 23.2 and the half height 60 / 2 + 12.8. The outer edges are
    // again 25.6 further out: 73.2 + 25.6 = 98.8 to the left, and 42.8 + 25.6 = 68.4 for the first
    // row.
    EXPECT_FLOAT_EQ(grid.hx, 73.2f);
    EXPECT_FLOAT_EQ(grid.hy, 42.8f);
    EXPECT_FLOAT_EQ(grid.x[0], -98.8f);
    EXPECT_FLOAT_EQ(grid.y[0], 68.4f);
    EXPECT_FLOAT_EQ(grid.u[0], 0.01f);
    EXPECT_FLOAT_EQ(grid.v[0], 0.99f);
    frame.mDrawBackground = false;
    // Setting a background colour also switches the background back on, so a caller that wants
    // none has to turn it off afterwards.
    frame.setBackgroundColor(0x12345678);
    EXPECT_TRUE(frame.mDrawBackground);
}

// One screen-space list as the back end received it.
struct SScreenList {
    std::vector<SD3DTLVertex> v;
    int triangles;
    int flags;
};
// At namespace scope because the drawing hook is a plain function pointer and can't capture. Lists
// pile up across calls, so a test clears them before each drawing it checks.
std::vector<SScreenList> ourScreenLists;

// The frame covers its background quad (in the background colour) and then its nine slices
// over the 4 x 4 grid; the blending and polygon flags are set for the drawing and put back.
TEST(MenuFrame, DrawsTheBackgroundThenTheNineSlicesAndRestoresTheFlags) {
    unloadDLL();
    CMini3D::setValidStates();
    pAPIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int n, const uint16_t*, int t, int flags) {
        // The vertices are copied, since the pointer is only sure to be valid during the call.
        ourScreenLists.push_back(SScreenList{std::vector<SD3DTLVertex>(v, v + n), t, flags});
        return 1;
    };
    pAPIDLLselectTexture = [](int, int) { return 1; };
    APImode = 1;
    CCachedPlainTextures textures;
    textureStruct white;
    CMini3D::getWhiteTexture(&white);

    CMenuFrame frame;
    frame.setBounds(200, 100, 100, 40);
    frame.mFrameTexture = &white;
    // Known values to compare with afterwards. The background is drawn with other flags, so a
    // missing restore would show.
    CMini3D::blendFlag = 0;
    CMini3D::setPolyType(0x40);
    ourScreenLists.clear();
    frame.render(false);
    EXPECT_EQ(CMini3D::blendFlag, 0);
    EXPECT_EQ(CMini3D::polyFlag, 0x40);
    ASSERT_EQ(ourScreenLists.size(), 2u);

    const SScreenList& back = ourScreenLists[0];
    ASSERT_EQ(back.v.size(), 4u);
    EXPECT_EQ(back.triangles, 2);
    EXPECT_EQ(back.flags & 0xE0, 0xE0) << "blended, depth flags 0xC0";
    // For a frame of 100 by 40: 50 + 23.2 and 20 + 12.8. The bounds' x and y are the centre, so
    // the background runs from 126.8 to 273.2 across and, with 12.8 more at each end, from 54.4 to
    // 145.6 down.
    const float hx = 73.2f, hy = 32.8f;
    const float xs[4] = {200 - hx, 200 + hx, 200 + hx, 200 - hx};
    const float ys[4] = {100 - hy - 12.8f, 100 - hy - 12.8f, 100 + hy + 12.8f, 100 + hy + 12.8f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back.v[size_t(i)].sx, xs[i], 1e-3f) << i;
        EXPECT_NEAR(back.v[size_t(i)].sy, ys[i], 1e-3f) << i;
        EXPECT_EQ(back.v[size_t(i)].color, 0xE0000000u);
    }

    const SScreenList& slices = ourScreenLists[1];
    ASSERT_EQ(slices.v.size(), 16u);
    // Nine cells of two triangles each share the 16 grid points.
    EXPECT_EQ(slices.triangles, 18);
    const SMenuFrameGrid grid = frame.getGrid();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Points are stored row by row, so row 2, column 1 is number 9.
            const SD3DTLVertex& v = slices.v[size_t(4 * row + column)];
            EXPECT_FLOAT_EQ(v.sx, grid.x[column]);
            EXPECT_FLOAT_EQ(v.sy, grid.y[row]);
            EXPECT_FLOAT_EQ(v.u, grid.u[column]);
            EXPECT_FLOAT_EQ(v.v, grid.v[row]);
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
    }

    // Without a background, only the slices; a hidden frame draws nothing.
    frame.mDrawBackground = false;
    ourScreenLists.clear();
    frame.render(true);
    ASSERT_EQ(ourScreenLists.size(), 1u);
    EXPECT_EQ(ourScreenLists[0].v.size(), 16u);
    frame.mShown = false;
    ourScreenLists.clear();
    frame.render(false);
    EXPECT_TRUE(ourScreenLists.empty());
    unloadDLL();
    CMini3D::setValidStates();
}

TEST(MenuFrame, TheDefaultTextureIsTheFrameImage) {
    CMenuFrame frame;
    EXPECT_EQ(frame.mFrameTexture, &CMenuFrame::frameTexture);
    // The doubled backslash is a single one in the name itself.
    EXPECT_STREQ(CMenuFrame::frameTexture.name, "ui\\menu_frame.tga");
}

TEST(MenuController, NeverActiveAndNoSaveDevice) {
    EXPECT_FALSE(gMenuController->isMenuActive());
    EXPECT_EQ(gStorageDeviceId, -1);
}

} // namespace
