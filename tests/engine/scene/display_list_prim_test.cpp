// Debug primitives: how records become nodes, and what their callbacks hand the renderer.
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/plain_textures.h"
#include "tests/support/screen_picture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const CVector kAhead(0, 0, 10);

// The camera guard is declared before the list, so it is constructed first and destroyed last, and
// the list lives entirely under the guarded camera.
class DisplayListPrimTest : public ::testing::Test {
  protected:
    CMini3DCameraGuard mCamera;
    CDisplayList mList;
};

// Catches the lit-vertex lists and the lighting switch on their way to the back end.
struct SCaughtList {
    std::vector<SD3DLVertex> vertices;
    std::vector<uint16_t> indices;
};
// The back-end hooks are plain function pointers without a context argument, so the catchers can
// only report through file-level state. SetUp clears it, since it outlives each test.
std::vector<SCaughtList> caughtLists;
std::vector<int> lightingCalls;

int catchList(const SD3DLVertex* v, int vertexCount, const uint16_t* indices, int triangles, int) {
    SCaughtList list;
    // The vertices and indices are copied, so the tests can read them after the draw call has
    // returned. Each triangle takes three indices.
    list.vertices.assign(v, v + vertexCount);
    list.indices.assign(indices, indices + 3 * triangles);
    caughtLists.push_back(list);
    return 0;
}
// Shapes of the editor tools come as plain vertices: only their triangles are counted.
int catchPlainList(const SVertex*, int, const uint16_t* indices, int triangles, int) {
    SCaughtList list;
    list.indices.assign(indices, indices + 3 * triangles);
    caughtLists.push_back(list);
    return 0;
}
int catchLighting(int on) {
    // Keeps the order of the calls as well as their values, so that off then on reads as {0, 1}.
    lightingCalls.push_back(on);
    return 0;
}

class PrimDrawTest : public DisplayListPrimTest {
  protected:
    void SetUp() override {
        mTextures = std::make_unique<CCachedPlainTextures>(); // meshes draw on the white texture
        // The hooks are process-wide, so their old values must be stored before the catchers
        // replace them below.
        mSavedMode = APImode;
        mSavedList = pAPIDLLpolyListD3DL;
        mSavedLighting = pAPIDLLenableLighting;
        mSavedPlain = pAPIDLLpolyListV;
        APImode = 1;
        pAPIDLLpolyListV = catchPlainList;
        pAPIDLLpolyListD3DL = catchList;
        pAPIDLLenableLighting = catchLighting;
        caughtLists.clear();
        lightingCalls.clear();
    }
    void TearDown() override {
        // Puts the previous back end back, so that tests run later do not draw into these
        // catchers.
        APImode = mSavedMode;
        pAPIDLLpolyListD3DL = mSavedList;
        pAPIDLLenableLighting = mSavedLighting;
        pAPIDLLpolyListV = mSavedPlain;
        mTextures.reset();
    }
    // Adds the record and runs its node's callback as the passes would.
    void draw(const CDisplayListPrim3D& prim) {
        CDisplayListNode* node = mList.addPrim3D(prim);
        // A fatal assertion returns only from this helper, not from the calling test. That test
        // goes on and then sees no caught lists.
        ASSERT_NE(node, nullptr);
        // Value-initialised, so the fields not set below are zero. The callback gets just its node
        // and the list that holds it.
        SDisplayListCallbackInfo info{};
        info.node = node;
        info.displayList = &mList;
        node->callback(&info);
    }
    std::unique_ptr<CCachedPlainTextures> mTextures;
    int mSavedMode = 0;
    decltype(pAPIDLLpolyListD3DL) mSavedList = nullptr;
    decltype(pAPIDLLenableLighting) mSavedLighting = nullptr;
    decltype(pAPIDLLpolyListV) mSavedPlain = nullptr;
};

// Callers choose only the lighting. The kind must be set because the list picks the node's
// callback by it, and the position is the one the node tests expect back.
CDisplayListPrim_Sphere sphere(bool unlit) {
    CDisplayListPrim_Sphere s;
    s.mKind = CDisplayListPrim_Sphere::kKind;
    s.setDefaults();
    s.mPosition = kAhead;
    s.mUnlit = unlit;
    s.mDetail = 4;
    return s;
}

} // namespace

TEST_F(DisplayListPrimTest, ScreenKindsBecomeTwoDNodesInLayer10000WithACopyOfTheRecord) {
    CDisplayListPrim_Text3DPos text;
    text.mKind = CDisplayListPrim_Text3DPos::kKind;
    text.setDefaults();
    text.mPosition = kAhead;
    std::strcpy(text.mText, "goal");
    ASSERT_NE(mList.addPrim(text), nullptr);
    ASSERT_EQ(mList.numNodes2D, 1);
    const CDisplayListNode2D& node = mList.nodes2D[0];
    EXPECT_EQ(node.layer, 10000);
    EXPECT_EQ(node.callback, CDisplayListPrim_Text3DPos_callback);
    ASSERT_NE(node.userData, static_cast<const void*>(&text)) << "the caller may drop its record at once";
    // The caller's record is changed after the add. The node must still read "goal", which proves
    // that it does not point into the record.
    std::strcpy(text.mText, "changed");
    const auto& copy = *static_cast<const CDisplayListPrim_Text3DPos*>(node.userData);
    EXPECT_STREQ(copy.mText, "goal");
    EXPECT_EQ(copy.mPosition.z, 10.0f);
    // Only the used text is copied: the arena grows by the fixed fields and five characters.
    const int head = int(reinterpret_cast<const char*>(text.mText) - reinterpret_cast<const char*>(&text));
    // Five characters are the four letters and the terminator. Adding 7 and dividing by 8 rounds
    // up to a whole block: a head of 20 bytes would need 25 and take 32.
    EXPECT_EQ(mList.userDataUsed, (head + 5 + 7) / 8 * 8);

    CDisplayListPrim_Gauge2D gauge;
    gauge.mKind = CDisplayListPrim_Gauge2D::kKind;
    gauge.setDefaults();
    // Called directly, addPrim2D takes the layer from its caller, whereas addPrim above chose
    // 10000.
    CDisplayListNode2D* own = mList.addPrim2D(gauge, 3);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->layer, 3);
    EXPECT_EQ(own->callback, CDisplayListPrim_Gauge2D_callback);
}

TEST_F(DisplayListPrimTest, UnknownKindsAddNothing) {
    // These kinds lie outside the known range at both ends, including one far past it.
    for (int kind : {-1, 22, 1000}) {
        CDisplayListPrim prim{kind};
        EXPECT_EQ(mList.addPrim(prim), nullptr) << kind;
    }
    CDisplayListPrim world{9};
    // The cast changes only the static type. Kind 9 belongs to the world, so the 2D entry point
    // must refuse it by its number, and the 3D one must refuse screen kind 7 below.
    EXPECT_EQ(mList.addPrim2D(static_cast<const CDisplayListPrim2D&>(world), 10000), nullptr);
    CDisplayListPrim screen{7};
    EXPECT_EQ(mList.addPrim3D(static_cast<const CDisplayListPrim3D&>(screen)), nullptr);
    // A refused record must not use up a node either, so both counts stay at zero.
    EXPECT_EQ(mList.numNodes, 0);
    EXPECT_EQ(mList.numNodes2D, 0);
}

TEST_F(DisplayListPrimTest, WorldKindsAreTransparentUnlitDebugCastersUnlessLit) {
    CDisplayListPrim_Line3D line;
    line.mKind = CDisplayListPrim_Line3D::kKind;
    line.setDefaults();
    line.mA = CVector(-1, -1, 9);
    line.mB = CVector(1, 1, 11);
    CDisplayListNode* node = static_cast<CDisplayListNode*>(mList.addPrim(line));
    ASSERT_NE(node, nullptr);
    // World space is masked out because it depends on the instance depth and not on the kind. The
    // other bits must match exactly.
    EXPECT_EQ(node->flags & ~kNodeWorldSpace, 0x942);
    EXPECT_EQ(node->callback, CDisplayListPrim_Line3D_callback);
    // The box runs from (-1, -1, 9) to (1, 1, 11): its middle is (0, 0, 10) and each half side is
    // 1.
    EXPECT_EQ(node->centre, CVector(0, 0, 10));
    EXPECT_EQ(node->halfExtents, CVector(1, 1, 1));

    // A sphere is placed by a pushed translation, which is popped again.
    const struct {
        // The two values differ only in 0x40, the bit that an unlit shape adds.
        bool unlit;
        int flags;
    } cases[] = {{false, 0x902}, {true, 0x942}};
    for (const auto& c : cases) {
        CDisplayListPrim_Sphere s = sphere(c.unlit);
        s.mRadius = 2.0f;
        CDisplayListNode* n = mList.addPrim3D(s);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->flags, c.flags) << "under a transform the node is not in world space";
        // The position comes from the pushed translation, not from the box, whose half sides are
        // simply the radius of 2.
        EXPECT_EQ(n->position, kAhead);
        EXPECT_EQ(n->halfExtents, CVector(2, 2, 2));
        // A push left behind would shift each node added later and use up one of the few instance
        // levels.
        EXPECT_EQ(mList.instanceDepth, 0);
    }
}

TEST_F(DisplayListPrimTest, TheInstanceDepthComesBackToTheCallersAfterEveryKind) {
    // The caller's own push, so the depth is 1 before the record is added and must be 1 again
    // after it.
    mList.translate(CVector(0, 0, 5));
    CDisplayListPrim_BoxSolid3D box;
    box.mKind = CDisplayListPrim_BoxSolid3D::kKind;
    box.setDefaults();
    box.mBox = CBoundingBox3D(CVector(-1, -1, -1), CVector(1, 1, 1));
    box.mPosition = CVector(0, 0, 5);
    CDisplayListNode* node = mList.addPrim3D(box);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->position, CVector(0, 0, 10)) << "the record's placement stacks on the caller's";
    EXPECT_EQ(mList.instanceDepth, 1);
    // Takes off the caller's push. The record's own push has already been removed by addPrim3D.
    mList.instanceRestore();
}

TEST_F(DisplayListPrimTest, ATinyShapeStaysAsACasterButLosesItsDrawPass) {
    CDisplayListPrim_Line3D line;
    line.mKind = CDisplayListPrim_Line3D::kKind;
    line.setDefaults();
    line.mA = CVector(0, 0, 400);
    // By the projected-size rule, 240 × 0.001 / 400 is about 0.0006 pixels at a zoom of 1, far
    // below the 2.5 needed to be drawn.
    line.mB = CVector(0.001f, 0, 400);
    CDisplayListNode* node = mList.addPrim3D(line);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags & kNodeTransparent, 0);
    // The remaining caster bit is why a node is returned at all, since a node without flags is
    // refused.
    EXPECT_NE(node->flags & kNodeCheapShadowCaster, 0);
}

TEST_F(PrimDrawTest, TheLightingSwitchIsOffOnlyForUnlitShapesAndComesBack) {
    // The colour and the polygon flag are renderer globals that drawing may change. They are read
    // here and compared once all four draws are done.
    const uint32_t colour = CMini3D::constantColorARGB;
    const int poly = CMini3D::polyFlag;
    // Runs with the lighting off and then on, because the callback must put back the value it
    // found and not a fixed one.
    for (int before : {0, 1}) {
        CMini3D::useLighting = before;
        lightingCalls.clear();
        draw(sphere(false));
        EXPECT_TRUE(lightingCalls.empty()) << "lit: left as it was";
        EXPECT_EQ(CMini3D::useLighting, before);
        lightingCalls.clear();
        draw(sphere(true));
        if (before) {
            EXPECT_EQ(lightingCalls, (std::vector<int>{0, 1})) << "off to draw, then back";
        } else {
            // Lighting is already off, so the unlit sphere has nothing to switch and the back end
            // must not be called.
            EXPECT_TRUE(lightingCalls.empty());
        }
        EXPECT_EQ(CMini3D::useLighting, before);
    }
    EXPECT_EQ(CMini3D::constantColorARGB, colour);
    EXPECT_EQ(CMini3D::polyFlag, poly);
    // The last round leaves the lighting on, so it is turned off here for the tests that follow.
    CMini3D::useLighting = 0;
}

TEST_F(PrimDrawTest, CurvedShapesBelowThreeSegmentsDrawTwelve) {
    // Draws one shape of the given kind and returns its triangle count. The caught lists are
    // cleared first, so that earlier shapes do not add to the sum.
    auto trianglesFor = [this](int kind, int segments) {
        caughtLists.clear();
        CDisplayListPrim_Cylinder cyl;
        CDisplayListPrim_Cone cone;
        CDisplayListPrim_EllipticCylinder ell;
        if (kind == CDisplayListPrim_Cylinder::kKind) {
            cyl.mKind = kind;
            cyl.setDefaults();
            cyl.mEnd0 = CVector(0, 0, 9);
            cyl.mEnd1 = CVector(0, 0, 11);
            cyl.mRadius = 1.0f;
            // Without caps only the side is drawn, so the count depends on the number of segments
            // alone.
            cyl.mCap0 = cyl.mCap1 = false;
            cyl.mSegments = segments;
            draw(cyl);
        } else if (kind == CDisplayListPrim_Cone::kKind) {
            // No defaults are applied here: the record is value-initialised and the fields that
            // matter are set one by one.
            cone = CDisplayListPrim_Cone{};
            cone.mKind = kind;
            cone.mEnd0 = CVector(0, 0, 9);
            cone.mEnd1 = CVector(0, 0, 11);
            cone.mRadius0 = 1.0f;
            cone.mRadius1 = 0.5f;
            cone.mSegments = segments;
            draw(cone);
        } else {
            ell = CDisplayListPrim_EllipticCylinder{};
            ell.mKind = kind;
            ell.mEnd0 = CVector(0, 0, 9);
            ell.mEnd1 = CVector(0, 0, 11);
            ell.mAxisA = CVector(1, 0, 0);
            ell.mAxisB = CVector(0, 0.5f, 0);
            ell.mSegments = segments;
            draw(ell);
        }
        size_t triangles = 0;
        // Sums over all caught lists, so the result does not depend on how many calls the shape is
        // split into.
        for (const SCaughtList& l : caughtLists) {
            triangles += l.indices.size() / 3;
        }
        return triangles;
    };
    for (int kind : {18, 19, 20}) {
        const size_t twelve = trianglesFor(kind, 12);
        // Without this check, a shape that drew nothing would pass the equality tests below with 0
        // equal to 0.
        ASSERT_GT(twelve, 0u) << kind;
        for (int segments : {0, 1, 2}) {
            EXPECT_EQ(trianglesFor(kind, segments), twelve) << kind << " with " << segments;
        }
        // Three is the lowest count taken as given, so it must yield fewer triangles than the
        // substitute of twelve.
        EXPECT_LT(trianglesFor(kind, 3), twelve) << kind;
    }
}

TEST_F(PrimDrawTest, MeshFacesAreFannedAndFacesWithBadIndicesSkipped) {
    auto mesh = std::make_unique<CDisplayListPrim_SimpleMesh>();
    mesh->mKind = CDisplayListPrim_SimpleMesh::kKind;
    mesh->setDefaults();
    mesh->mColor = 0xFF102030u;
    const CVector corners[4] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
    for (int i = 0; i < 4; ++i) {
        mesh->mVertices[i] = corners[i];
    }
    mesh->mVertexCount = 4;
    // A quad, an edge (no triangle), a triangle reaching past the vertices, one with a
    // negative index, then a good triangle.
    const int faces[] = {4, 0, 1, 2, 3, 2, 0, 1, 3, 0, 1, 4, 3, -1, 1, 2, 3, 3, 2, 1};
    std::memcpy(mesh->mFaceData, faces, sizeof(faces));
    mesh->mFaceCount = 5;
    draw(*mesh);
    ASSERT_EQ(caughtLists.size(), 1u);
    // The quad 0 1 2 3 fans from its first corner into 0 1 2 and 0 2 3. The edge and the two bad
    // faces add nothing, and the final 3 2 1 follows directly.
    EXPECT_EQ(caughtLists[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 3, 2, 1}));
    // Skipping faces does not drop vertices: all four are passed on, and index 2 is still the
    // corner (1, 1, 10).
    ASSERT_EQ(caughtLists[0].vertices.size(), 4u);
    EXPECT_EQ(caughtLists[0].vertices[2].x, 1.0f);
    EXPECT_EQ(caughtLists[0].vertices[2].color, 0xFF102030u);
    EXPECT_EQ(caughtLists[0].vertices[2].u, 0.5f);
}

// ---- Screen-space pictures --------------------------------------------------------------------

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Draws into the emulated frame buffer and reads pixels back. The screen is set up before the
// textures and torn down after them.
class PrimPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUpScreenPicture(kWidth, kHeight);
        mTextures = std::make_unique<CCachedPlainTextures>();
    }
    void TearDown() override {
        mTextures.reset();
        tearDownScreenPicture();
    }
    void drawGauge(const CDisplayListPrim_Gauge2D& gauge) {
        // Clears what the previous gauge left, so that a count of green pixels belongs to this
        // drawing alone.
        clearWholeEFB();
        CDisplayList list;
        CDisplayListNode2D* node = list.addPrim2D(gauge, 10000);
        ASSERT_NE(node, nullptr);
        SDisplayListCallbackInfo2D info{node, &list, nullptr};
        node->callback(&info);
    }
    // The green EFB pixels along the row through virtual y, and along the column through x.
    static int greenInRow(float y) {
        int n = 0;
        // Walks real EFB pixels, not virtual units, so counts grow with the scale. Tests therefore
        // compare them with each other or with zero.
        for (int x = 0; x < int(kWidth * scaleX); ++x) {
            n += isGreen(readEFBPixel(x, int(y * scaleY)));
        }
        return n;
    }
    static int greenInColumn(float x) {
        int n = 0;
        for (int y = 0; y < int(kHeight * scaleY); ++y) {
            n += isGreen(readEFBPixel(int(x * scaleX), y));
        }
        return n;
    }
    // Uses wide margins instead of an exact colour, so small rounding in the stored pixel does not
    // matter.
    static bool isGreen(const SRGBPixel& p) { return p.g > 200 && p.r < 50 && p.b < 50; }
    std::unique_ptr<CCachedPlainTextures> mTextures;
};

// The value is a fraction of the gauge's default range, so over 10 units each 0.1 is one unit.
CDisplayListPrim_Gauge2D gaugeAt(float value, bool vertical) {
    CDisplayListPrim_Gauge2D g;
    g.mKind = CDisplayListPrim_Gauge2D::kKind;
    g.setDefaults();
    // Inner rectangle 101..111 by 101..111: 10 units either way.
    g.mX1 = 100;
    g.mY1 = 100;
    g.mX2 = 112;
    g.mY2 = 112;
    g.mValue = value;
    g.mVertical = vertical;
    return g;
}

} // namespace

TEST_F(PrimPictureTest, AGaugeRoundsItsFillToWholeUnits) {
    const uint32_t colour = 0xFF123456u;
    CMini3D::setARGB(colour);
    drawGauge(gaugeAt(1.0f, false));
    // 106.5 lies halfway down the inner rectangle and in the middle of a unit, away from the
    // edges. The full count is the yardstick for the checks below.
    const int full = greenInRow(106.5f);
    EXPECT_GT(full, 0);
    EXPECT_EQ(CMini3D::constantColorARGB, colour) << "the caller's colour comes back";

    drawGauge(gaugeAt(0.04f, false));
    EXPECT_EQ(greenInRow(106.5f), 0) << "0.04 of 10 rounds to nothing";
    drawGauge(gaugeAt(0.05f, false));
    const int one = greenInRow(106.5f);
    EXPECT_GT(one, 0) << "0.05 of 10 rounds to one unit";
    // One unit of ten is well below half of the full row, so this catches a fill that was rounded
    // up too far.
    EXPECT_LT(one, full / 2);
    drawGauge(gaugeAt(-3.0f, false));
    EXPECT_EQ(greenInRow(106.5f), 0);
    drawGauge(gaugeAt(7.0f, false));
    EXPECT_EQ(greenInRow(106.5f), full) << "clamped at the maximum";

    // Minimum equal to maximum: full above them, empty otherwise (not a number counts as 0).
    CDisplayListPrim_Gauge2D flat = gaugeAt(0.5f, false);
    // With no range between the limits, the fraction divides by zero: 0.5 gives 0 / 0, and 0.6
    // gives a positive number over 0, which is clamped to full.
    flat.mMin = flat.mMax = 0.5f;
    drawGauge(flat);
    EXPECT_EQ(greenInRow(106.5f), 0);
    flat.mValue = 0.6f;
    drawGauge(flat);
    EXPECT_EQ(greenInRow(106.5f), full);
}

TEST_F(PrimPictureTest, AVerticalGaugeFillsFromItsTopEdge) {
    drawGauge(gaugeAt(0.5f, true));
    const int column = greenInColumn(106.5f);
    EXPECT_GT(column, 0);
    // Half of 10 units fills y 101 to 106, so the sample at 102.5 is green and the one at 109.5 is
    // not.
    EXPECT_TRUE(isGreen(readEFBPixel(int(106.5f * scaleX), int(102.5f * scaleY))));
    EXPECT_FALSE(isGreen(readEFBPixel(int(106.5f * scaleX), int(109.5f * scaleY))));
    EXPECT_EQ(greenInRow(109.5f), 0) << "filled half-way down, not at the bottom";
    drawGauge(gaugeAt(1.0f, true));
    EXPECT_GT(greenInColumn(106.5f), column);
}
