// The display list: nodes and their placement, the arena, 2D nodes, the box tests against the
// clip volumes, material flags and chained callbacks.
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "platform/os/os.h"
#include "tests/support/draw_callbacks.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A filler for tests that look at pools, arenas and callbacks and not at where the node lies.
const CBoundingBox3D kUnitBox(CVector(-1, -1, -1), CVector(1, 1, 1));

class DisplayListTest : public ::testing::Test {
  protected:
    CMini3DCameraGuard mCamera;
    CDisplayList mList;
};

// Compares each component on its own. Rotated positions carry rounding from the sine and cosine,
// so exact equality would be too strict.
bool nearInDisplayList(const CVector& a, const CVector& b, float e = 1e-5f) {
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

} // namespace

TEST_F(DisplayListTest, ANodeAtDepthZeroIsInWorldSpaceWithItsDefaults) {
    int data = 7;
    CDisplayListNode* node =
        mList.addNodeNoTrivialReject(CBoundingBox3D(CVector(1, 2, 3), CVector(3, 6, 7)), noDraw, kNodeOpaque, 0, &data);
    ASSERT_NE(node, nullptr);
    // The list adds the world-space bit itself because no transform is pushed. The caller passed
    // only the opaque bit.
    EXPECT_EQ(node->flags, kNodeOpaque | kNodeWorldSpace);
    EXPECT_EQ(node->position, CVector(0, 0, 0));
    EXPECT_EQ(node->orientation, kMatrixIdentity);
    EXPECT_EQ(node->centre, CVector(2, 4, 5));
    EXPECT_EQ(node->halfExtents, CVector(1, 2, 2));
    // The radius is the length of the half extents: the square root of 1 + 4 + 4 is 3.
    EXPECT_EQ(node->radius, 3.0f);
    EXPECT_EQ(node->sortBias, 0.0f);
    EXPECT_EQ(node->tag0, 0);
    EXPECT_EQ(node->tag1, -1);
    EXPECT_EQ(node->callback, noDraw);
    EXPECT_EQ(node->userData, &data) << "size 0 keeps the caller's pointer";
    EXPECT_EQ(node->ownerKey, nullptr);
    EXPECT_EQ(node->linkedNode, nullptr);
}

TEST_F(DisplayListTest, PushedTransformsPlaceTheNode) {
    CMatrix turn; // a quarter turn about y: local +x goes to world -z
    turn.genMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f));
    mList.instance(CVector(10, 0, 0), turn);
    // This push is relative to the first. The turn is about y, so the offset along y is unchanged
    // and the combined origin is (10, 5, 0).
    mList.translate(CVector(0, 5, 0));
    CDisplayListNode* node = mList.addNodeNoTrivialReject(CBoundingBox3D(CVector(1, 0, 0), CVector(3, 0, 0)), noDraw,
                                                          kNodeTransparent, 0, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags, kNodeTransparent) << "not world space under a transform";
    EXPECT_TRUE(nearInDisplayList(node->position, CVector(10, 5, 0)));
    // The box's middle is (2, 0, 0) locally. The turn takes it to (0, 0, -2), so the centre lands
    // at about (10, 5, -2).
    EXPECT_TRUE(nearInDisplayList(node->centre, CVector(10, 5, 0) + turn.xformB2I(CVector(2, 0, 0))));
    EXPECT_TRUE(node->orientation.isEqualToWithinTolerance(turn, 1e-5f));
    mList.instanceRestore();
    mList.instanceRestore();
    EXPECT_EQ(mList.instanceDepth, 0);
}

TEST_F(DisplayListTest, AFifthInstancePushIsAFatalStop) {
    // The three pushes together with the base level fill the stack.
    for (int i = 0; i < 3; ++i) {
        mList.translate(CVector(1, 0, 0));
    }
    // A death test runs its statement in a child process, so the depth here is still three. That
    // is why three restores follow before the underflow check.
    EXPECT_DEATH(mList.translate(CVector(1, 0, 0)), "instance stack overflow");
    mList.instanceRestore();
    mList.instanceRestore();
    mList.instanceRestore();
    EXPECT_DEATH(mList.instanceRestore(), "instance stack underflow");
}

TEST_F(DisplayListTest, TheNodePoolFillsAndWarnsOnceASecond) {
    const bool wasVirtual = OSIsVirtualTime(); // put back as found: later tests may rely on it
    // Virtual time moves only when the test advances it, so the first two refusals are sure to
    // fall within the same second.
    OSSetVirtualTime(true);
    CReportCapture report;
    for (int i = 0; i < CDisplayList::kMaxNodes; ++i) {
        ASSERT_NE(mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 0, nullptr), nullptr) << i;
    }
    const char* warning = "**WARNING** Display list full!\n";
    auto count = [&]() {
        int n = 0;
        // Restarts the search one character after each match, which counts every printed copy of
        // the warning.
        for (size_t at = report.text().find(warning); at != std::string::npos;
             at = report.text().find(warning, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 0, nullptr), nullptr);
    const int first = count();
    // Whether the first refusal prints may depend on an earlier warning, so only the upper limit
    // is fixed. The later checks compare with this count.
    EXPECT_LE(first, 1);
    EXPECT_EQ(mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 0, nullptr), nullptr);
    EXPECT_EQ(count(), first) << "no second warning within the second";
    // One second's worth of timer ticks, after which the next refusal must print again.
    OSAdvanceVirtualTime(OS_TIMER_CLOCK);
    EXPECT_EQ(mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 0, nullptr), nullptr);
    EXPECT_EQ(count(), first + 1);
    mList.reset();
    EXPECT_NE(mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 0, nullptr), nullptr);
    OSSetVirtualTime(wasVirtual);
}

TEST_F(DisplayListTest, UserDataIsCopiedIntoTheArenaInBlocksOfEight) {
    const double source[2] = {1.5, -2.5};
    CDisplayListNode* copied = mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 16, source);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->userData, static_cast<const void*>(source));
    EXPECT_EQ(std::memcmp(copied->userData, source, 16), 0);
    // A size with no source only reserves room. The node gets a pointer into the arena, and
    // nothing is copied.
    CDisplayListNode* reserved = mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 3, nullptr);
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(static_cast<const unsigned char*>(reserved->userData),
              static_cast<const unsigned char*>(copied->userData) + 16);
    // The first block takes 16 bytes and the second rounds 3 up to 8, which makes 24.
    EXPECT_EQ(mList.userDataUsed, 24) << "3 bytes take 8";
    mList.reset();
    EXPECT_EQ(mList.userDataUsed, 0);
    // The arena may fill exactly; one byte more is a fatal stop naming the rounded size.
    ASSERT_NE(mList.allocUserData(CDisplayList::kArenaSize - 8), nullptr);
    // One byte rounds up to 8 and takes exactly the last free block. The next request has no room
    // left.
    ASSERT_NE(mList.allocUserData(1), nullptr);
    EXPECT_EQ(mList.userDataUsed, CDisplayList::kArenaSize);
    EXPECT_DEATH(mList.allocUserData(1), "CDisplayList::allocUserData - Can't allocate 8 more bytes");
}

TEST_F(DisplayListTest, TwoDNodesKeepTheirLayerAndRefuseThe257th) {
    CReportCapture report;
    int a = 1;
    CDisplayListNode2D* first = mList.addNode2D(noDraw2D, sizeof(a), &a, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->layer, 5);
    EXPECT_EQ(*static_cast<const int*>(first->userData), 1);
    EXPECT_NE(first->userData, static_cast<const void*>(&a));
    // Starts at 1 because the node added above already holds the first place in the pool.
    for (int i = 1; i < CDisplayList::kMaxNodes2D; ++i) {
        ASSERT_NE(mList.addNode2D(noDraw2D, 0, nullptr, 0), nullptr);
    }
    const char* warning = "**WARNING** Too many 2D display list nodes\n";
    EXPECT_EQ(mList.addNode2D(noDraw2D, 0, nullptr, 0), nullptr);
    EXPECT_EQ(mList.addNode2D(noDraw2D, 0, nullptr, 0), nullptr);
    const std::string& text = report.text();
    const size_t once = text.find(warning);
    ASSERT_NE(once, std::string::npos);
    // Two refusals must give two warnings: unlike the 3D pool's message, this one is not held back
    // for a second.
    EXPECT_NE(text.find(warning, once + 1), std::string::npos) << "printed every time";
    mList.reset();
    EXPECT_EQ(mList.numNodes2D, 0);
}

TEST_F(DisplayListTest, CheckBoxAppliesTheMasterVolumeTheVisibleVolumeAndTheProjectedSize) {
    const CBoundingBox3D ahead(CVector(-1, -1, 9), CVector(1, 1, 11));
    // checkBox returns the requested flags less those that fail, so asking for none gives none
    // even for a visible box.
    EXPECT_EQ(mList.checkBox(ahead, 0), 0);
    EXPECT_EQ(mList.checkBox(ahead, 0x1807), 0x1807) << "open volumes pass every box";

    // A shadow caster must lie in the master volume whatever the visible volume says.
    mList.masterClipVolume.setToBox(CBoundingBox3D(CVector(-5, -5, 0), CVector(5, 5, 20)));
    // Moved far from the box on purpose, so that only the master volume can let the caster
    // through.
    mList.visibleVolume.setToBox(CBoundingBox3D(CVector(100, 100, 100), CVector(101, 101, 101)));
    EXPECT_EQ(mList.checkBox(ahead, kNodeCastsShadows), kNodeCastsShadows);
    EXPECT_EQ(mList.checkBox(ahead, kNodeCastsShadows | kNodeOpaque), kNodeCastsShadows)
        << "outside the visible volume: no pass bits";
    const CBoundingBox3D away(CVector(50, 50, 50), CVector(52, 52, 52));
    EXPECT_EQ(mList.checkBox(away, kNodeCastsShadows | kNodeOpaque), 0);
    mList.masterClipVolume.setEmpty();
    EXPECT_EQ(mList.checkBox(ahead, kNodeCastsShadows), 0) << "the empty master volume rejects every caster";
    // Even a sphere with a radius of 1000 must fail, since an empty volume has no inside for it to
    // reach.
    EXPECT_EQ(mList.checkSphere(CVector(0, 0, 10), 1000.0f, 0), 0);

    // Corners touching the visible volume's bound count as inside.
    mList.masterClipVolume.numSlabs = 0;
    // The volume begins at z 11, just where the box ends. checkBox keeps this contact, whereas
    // classifyBox would call it outside.
    mList.visibleVolume.setToBox(CBoundingBox3D(CVector(-20, -20, 11), CVector(20, 20, 30)));
    EXPECT_EQ(mList.checkBox(ahead, kNodeOpaque), kNodeOpaque);
    mList.visibleVolume.numSlabs = 0;

    // Projected size 240 × diameter × zoomY / depth: exactly 2.5 pixels is kept.
    const CBoundingBox3D exact(CVector(-0.5f, 0, 96), CVector(0.5f, 0, 96));
    // The diameter is 1, so the size is 240 × 1 / 96 = 2.5 at a zoom of 1. The limit itself
    // passes.
    EXPECT_EQ(mList.checkBox(exact, kNodeOpaque | kNodeTransparent), kNodeOpaque | kNodeTransparent);
    const CBoundingBox3D small(CVector(-0.45f, 0, 96), CVector(0.45f, 0, 96));
    // A diameter of 0.9 gives 2.25 pixels, so the two draw bits are taken from 0x1807 and 0x1804
    // remains.
    EXPECT_EQ(mList.checkBox(small, 0x1807), 0x1804) << "too small to draw, still a caster";
    // When no flag survives, addNode returns null and the pool is left as it was.
    EXPECT_EQ(mList.addNode(small, noDraw, kNodeOpaque, 0, nullptr), nullptr);
    EXPECT_EQ(mList.numNodes, 0);
    ASSERT_NE(mList.addNode(small, noDraw, kNodeOpaque | kNodeCheapShadowCaster, 0, nullptr), nullptr);
    // The opaque bit was lost to the size test, and the world-space bit was added because no
    // transform is pushed.
    EXPECT_EQ(mList.nodes[0].flags, kNodeCheapShadowCaster | kNodeWorldSpace);
}

TEST_F(DisplayListTest, SpheresOnASlabBoundAreRejected) {
    mList.masterClipVolume.setToBox(CBoundingBox3D(CVector(0, 0, 0), CVector(10, 10, 10)));
    EXPECT_EQ(mList.checkSphere(CVector(5, 5, 5), 1.0f, 0x1234), 1);
    // The sphere's nearest point is x 10, exactly on the bound, and contact counts as outside
    // here. At 10.5 the sphere reaches in and passes.
    EXPECT_EQ(mList.checkSphere(CVector(11, 5, 5), 1.0f, 0), 0) << "w·n equal to upper + r";
    EXPECT_EQ(mList.checkSphere(CVector(10.5f, 5, 5), 1.0f, 0), 1);
    mList.translate(CVector(-20, 0, 0)); // the sphere is given in the instance frame
    // The instance moves x 25 to 5, the middle of the volume. Taken as a world position, it would
    // be rejected.
    EXPECT_EQ(mList.checkSphere(CVector(25, 5, 5), 1.0f, 0), 1);
    mList.instanceRestore();
}

TEST(DisplayListMaterials, FlagsForMaterials) {
    struct Case {
        int blend0, flags0, blend1, flags1, count, expected;
    };
    // Transparency 0 gives 0x01 and 8 gives 0x02, merged over the list. 0x40 stays only if every
    // material has flag 1, so one material without it turns 0x43 into 0x03. With a count of 0 or
    // less no material clears it, and the result is 0x40.
    const Case cases[] = {
        {0, 1, 0, 1, 2, 0x41}, {8, 1, 8, 1, 2, 0x42}, {8, 1, 0, 1, 2, 0x43},  {0, 1, 8, 0, 2, 0x03},
        {0, 0, 0, 1, 1, 0x01}, {0, 1, 0, 1, 0, 0x40}, {0, 1, 0, 1, -3, 0x40},
    };
    for (const Case& c : cases) {
        CMaterial m0, m1;
        m0.transparency = c.blend0;
        m0.flags = c.flags0;
        m1.transparency = c.blend1;
        m1.flags = c.flags1;
        CMaterial* list[2] = {&m0, &m1};
        EXPECT_EQ(CDisplayList::getFlagsForMaterials(c.count, list), c.expected)
            << c.blend0 << " " << c.flags0 << " " << c.blend1 << " " << c.flags1 << " " << c.count;
    }
}

namespace {
// The callbacks have no other way to report, so they store the data pointer they saw in call
// order. There is room for two calls, which is why the test resets the counter first.
const void* seenData[2];
int calls = 0;
void previous(SDisplayListCallbackInfo* info) {
    seenData[calls++] = info->node->userData;
}
void chained(SDisplayListCallbackInfo* info) {
    const SDisplayListChainData* head = static_cast<const SDisplayListChainData*>(info->node->userData);
    // Runs the earlier callback through the chain data. During that call the node must carry its
    // old data, and the block must be back in place on return.
    head->chain(info);
    seenData[calls++] = info->node->userData;
}
} // namespace

TEST_F(DisplayListTest, AChainedCallbackRunsThePreviousOneWithItsData) {
    int original = 3;
    CDisplayListNode* node = mList.addNodeNoTrivialReject(kUnitBox, previous, kNodeOpaque, 0, &original);
    ASSERT_NE(node, nullptr);
    // The chain data sits at the start of the block, and the 4 extra bytes are room for the new
    // callback's own data.
    void* block = mList.chainNodeCallback(node, chained, int(sizeof(SDisplayListChainData)) + 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(node->callback, chained);
    EXPECT_EQ(node->userData, block);
    SDisplayListCallbackInfo info{};
    info.node = node;
    calls = 0;
    node->callback(&info);
    ASSERT_EQ(calls, 2);
    // The earlier callback sees the pointer it was added with, not the block, so it needs no
    // knowledge of the chaining.
    EXPECT_EQ(seenData[0], &original);
    EXPECT_EQ(seenData[1], block) << "the block is the node's data again afterwards";
}

TEST_F(DisplayListTest, ResetEmptiesTheFrame) {
    // From here to the reset, each piece of frame state is moved off its starting value, so that
    // the checks below can tell a reset field from an untouched one.
    mList.addNodeNoTrivialReject(kUnitBox, noDraw, kNodeOpaque, 8, nullptr);
    mList.numScenes = 2;
    mList.scenes[1].kind = kSceneMirror;
    mList.roomFlags[7] = 3;
    mList.moonInUse = true;
    mList.visibleVolume.setEmpty();
    mList.translate(CVector(1, 2, 3));
    mList.reset();
    EXPECT_EQ(mList.numNodes, 0);
    EXPECT_EQ(mList.numScenes, 0);
    EXPECT_EQ(mList.scenes[1].kind, 0);
    // A fresh scene has -1 here and not 0, so clearing the scenes to zero would not be enough.
    EXPECT_EQ(mList.scenes[1].cubeFace, -1);
    EXPECT_EQ(mList.roomFlags[7], 0);
    EXPECT_FALSE(mList.moonInUse);
    EXPECT_EQ(mList.visibleVolume.numSlabs, 0);
    // The reset also drops the transform pushed above, which was never restored, so a new frame
    // starts at depth zero.
    EXPECT_EQ(mList.instanceDepth, 0);
    EXPECT_EQ(mList.moonLight.fallOff, 16.0f);
    EXPECT_EQ(mList.spareLight.lightType, int(eLightOmni));
}
