// HUD polygons (corners by alignment, rotation about the centre or the anchor, colours, blend
// modes, early rejection) and the decal manager's release.
#include "engine/render/backend/api_table.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/render/os_font.h"
#include "engine/render/texture_decal.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"
#include "tests/support/temp_vertex_buffer.h"
#include "tests/support/texture_cache_setup.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Checks HUD polygons by the vertices and blend state that reach the back end, not by pixels. The
// fixture replaces the quad-list entry of the back-end table with a hook that copies both into the
// two vectors here, and tests read them after a draw. Rotated polygons and batches go out as
// triangle lists instead, so those tests read lastTLVertices or install a hook of their own. An
// empty backEndCalls shows that a polygon was rejected early. The decal manager test stands apart
// and compares raw memory around kill().
std::vector<SD3DTLVertex> quadVertices;
// Sampled inside the hook because draw() puts the former blend back before it returns. Empty means
// nothing was drawn since the last clear.
std::vector<int> blendAtDraw; // blendFlag, srcBlend, destBlend when a list was drawn

class HUDPolyTest : public ::testing::Test {
  protected:
    // The recording back end goes in first, because the quad hook then takes over one entry of the
    // same table. The log is cleared last so that calls made while setting up do not count.
    void SetUp() override {
        mTextures = std::make_unique<CTextureCacheSetup>();
        installRecordingBackEnd();
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        quadVertices.clear();
        blendAtDraw.clear();
        // A lambda without captures converts to the plain function pointer the table holds, which
        // is why the results go to file-scope vectors.
        pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int) {
            const SD3DTLVertex* tl = static_cast<const SD3DTLVertex*>(v);
            quadVertices.assign(tl, tl + n);
            blendAtDraw = {CMini3D::blendFlag, int(CMini3D::srcBlend), CMini3D::destBlendFlag};
            // Logged by hand, since this hook stands in for the table's former entry. Without it
            // the checks for an empty log would pass even when a quad was drawn.
            backEndCalls.push_back("quadList");
            return 1;
        };
        backEndCalls.clear();
    }
    void TearDown() override { mTextures.reset(); }
    std::unique_ptr<CTextureCacheSetup> mTextures;
    // Leaves alignment, rotation and colour at their defaults. The tests rely on those meaning a
    // top-left anchor and a visible colour.
    static CHUDPoly square(float x, float y, float size) {
        CHUDPoly p;
        p.x = x;
        p.y = y;
        p.width = p.height = size;
        return p;
    }
};

TEST_F(HUDPolyTest, CornersFollowTheAlignment) {
    // Alignment 1 puts the anchor on the left or top edge, 2 on the right or bottom, 3 in the
    // middle. With x 10 and width 100 the left edge is 10, 10 - 100 = -90 or 10 - 50 = -40. The
    // mixed last case shows that the axes are independent.
    struct {
        int alignX, alignY;
        float left, top;
    } cases[] = {{1, 1, 10, 20}, {2, 2, -90, -30}, {3, 3, -40, -5}, {1, 3, 10, -5}};
    for (const auto& c : cases) {
        CHUDPoly p;
        p.x = 10;
        p.y = 20;
        p.width = 100;
        p.height = 50;
        p.alignX = c.alignX;
        p.alignY = c.alignY;
        SD3DTLVertex* v = p.generateVertexList();
        EXPECT_FLOAT_EQ(v[0].sx, c.left) << c.alignX;
        EXPECT_FLOAT_EQ(v[0].sy, c.top) << c.alignY;
        EXPECT_FLOAT_EQ(v[2].sx, c.left + 100);
        EXPECT_FLOAT_EQ(v[2].sy, c.top + 50);
        EXPECT_FLOAT_EQ(v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(v[3].v, 1.0f);
        EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
    }
    // One value past each end of the range 1 to 3. alignX goes back to 1 before the second check
    // so that alignY alone causes that stop.
    CHUDPoly bad = square(0, 0, 10);
    bad.alignX = 4;
    EXPECT_DEATH(bad.generateVertexList(), "Invalid alignment in your CHUDPoly");
    bad.alignX = 1;
    bad.alignY = 0;
    EXPECT_DEATH(bad.generateVertexList(), "Invalid alignment in your CHUDPoly");
}

TEST_F(HUDPolyTest, RotatesAboutTheCentreOrTheAnchor) {
    // The centre is (5, 5), and a quarter turn takes an offset (dx, dy) to (-dy, dx). The top-left
    // offset (-5, -5) becomes (5, -5), which is the point (10, 0).
    CHUDPoly p = square(0, 0, 10);
    p.rotation = float(M_PI / 2);
    SD3DTLVertex* v = p.generateVertexList();
    EXPECT_NEAR(v[0].sx, 10.0f, 1e-4f);
    EXPECT_NEAR(v[0].sy, 0.0f, 1e-4f);
    EXPECT_NEAR(v[2].sx, 0.0f, 1e-4f);
    EXPECT_NEAR(v[2].sy, 10.0f, 1e-4f);

    // About the anchor on the right edge: (20, 0) stays, the top-left (10, 0) goes to (20, -10).
    CHUDPoly q = square(20, 0, 10);
    q.alignX = 2;
    q.rotateAboutCentre = 0;
    q.rotation = float(M_PI / 2);
    v = q.generateVertexList();
    EXPECT_NEAR(v[1].sx, 20.0f, 1e-4f);
    EXPECT_NEAR(v[1].sy, 0.0f, 1e-4f);
    EXPECT_NEAR(v[0].sx, 20.0f, 1e-4f);
    EXPECT_NEAR(v[0].sy, -10.0f, 1e-4f);

    // The turned square spans x 10 to 20 and y -10 to 0, so it merely touches the window's top
    // edge and must still be drawn.
    q.draw(ePolyBlendAlpha, EClampMode(3));
    ASSERT_EQ(lastTLVertices.size(), 4u) << "a rotated polygon goes as two triangles";
    // rfind from position 0 tests for a prefix: four vertices and two triangles, with the later
    // arguments left open.
    EXPECT_EQ(backEndCalls.back().rfind("polyListD3DTL(4,2,", 0), 0u) << backEndCalls.back();
}

TEST_F(HUDPolyTest, CornerColoursAndTransparency) {
    CHUDPoly p = square(0, 0, 10);
    p.colour = 0x00FFFFFF;
    p.draw(ePolyBlendAlpha, EClampMode(0));
    EXPECT_TRUE(backEndCalls.empty()) << "alpha 0 draws nothing";
    p.useCornerColours = true;
    // p.colour is still transparent here, so this draw passes only if the corner colours replace
    // it both in the visibility test and in the vertices.
    p.cornerColours[0] = p.cornerColours[1] = p.cornerColours[3] = 0;
    p.cornerColours[2] = 0xFF00FF00;
    p.draw(ePolyBlendAlpha, EClampMode(0));
    ASSERT_EQ(quadVertices.size(), 4u) << "one opaque corner is enough";
    EXPECT_EQ(quadVertices[2].color, 0xFF00FF00u);
    EXPECT_EQ(quadVertices[0].color, 0u);
    p.useCornerColours = false;
    p.colour = 0x80123456;
    p.draw(ePolyBlendAlpha, EClampMode(0));
    for (const SD3DTLVertex& v : quadVertices) {
        EXPECT_EQ(v.color, 0x80123456u);
    }
    CHUDPoly empty = square(0, 0, 0);
    backEndCalls.clear();
    empty.draw(ePolyBlendAlpha, EClampMode(0));
    EXPECT_TRUE(backEndCalls.empty()) << "zero size";
}

TEST_F(HUDPolyTest, BlendModesSetAndRestoreTheFactors) {
    // Mode 0 only switches blending off, so the factors 7 and 6 set in the loop show through.
    // Modes 5 and -1 are out of range and draw nothing, which leaves the record empty.
    struct {
        int blend;
        std::vector<int> atDraw; // blendFlag, source, destination
    } cases[] = {{0, {0, 7, 6}}, {1, {1, 0, 0}}, {2, {1, 1, 1}}, {3, {1, 1, 5}}, {4, {1, 2, 2}}, {5, {}}, {-1, {}}};
    for (const auto& c : cases) {
        // The factors 7 and 6 differ from those modes 1 to 4 set, so a missed restore shows. For
        // blendFlag itself mode 0 is the telling case.
        CMini3D::blendFlag = 1;
        CMini3D::setSrcBlend(ESourceBlend(7));
        CMini3D::setDestBlend(6);
        blendAtDraw.clear();
        CHUDPoly p = square(5, 5, 10);
        p.draw(EPolyBlend(c.blend), EClampMode(3));
        EXPECT_EQ(blendAtDraw, c.atDraw) << c.blend;
        EXPECT_EQ(CMini3D::blendFlag, 1) << c.blend;
        EXPECT_EQ(int(CMini3D::srcBlend), 7) << c.blend;
        EXPECT_EQ(CMini3D::destBlendFlag, 6) << c.blend;
    }
}

TEST_F(HUDPolyTest, PolygonsOutsideTheWindowChangeNoState) {
    struct {
        float x, y;
    } outside[] = {{700, 10}, {-50, 10}, {10, 500}, {10, -50}};
    for (const auto& o : outside) {
        // The polygon asks for blend 0 and the state holds 3, with 17 as a marker in alphaRef.
        // Rejection therefore has to come before the material states are set.
        CMini3D::mtb = EMultiTextureBlend(3);
        CMini3D::alphaRef = 17;
        backEndCalls.clear();
        CHUDPoly p = square(o.x, o.y, 20);
        p.multiTextureBlend = EMultiTextureBlend(0);
        p.draw(ePolyBlendAlpha, EClampMode(3));
        EXPECT_TRUE(backEndCalls.empty()) << o.x << "," << o.y;
        EXPECT_EQ(int(CMini3D::mtb), 3);
        EXPECT_EQ(CMini3D::alphaRef, 17) << "default material states untouched";
    }
    CHUDPoly edge = square(630, 470, 20);
    edge.draw(ePolyBlendAlpha, EClampMode(3));
    EXPECT_EQ(quadVertices.size(), 4u) << "partly inside is drawn";
    CMini3D::mtb = EMultiTextureBlend(0);
}

// Many polygons of one picture go as one list of their corners, in order, those that draw
// nothing alone left out, under the blend given and with the blend put back after.
TEST_F(HUDPolyTest, ManyPolygonsDrawAsOneListOfTheirCorners) {
    CTempVertexBuffer scratch; // the lists are built in the renderer's whole scratch buffer
    // Static, because a lambda without captures can reach only such variables. They outlive the
    // test body, hence the clearing.
    static std::vector<std::vector<SD3DTLVertex>> lists;
    static std::vector<std::vector<uint16_t>> indexLists;
    lists.clear();
    indexLists.clear();
    pAPIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int n, const uint16_t* indices, int t, int) {
        lists.emplace_back(v, v + n);
        indexLists.emplace_back(indices, indices + 3 * t);
        blendAtDraw = {CMini3D::blendFlag, int(CMini3D::srcBlend), CMini3D::destBlendFlag};
        return 1;
    };
    // Only polygons 0 and 2 should survive: 1 lies outside, 3 has no size and 4 is transparent.
    std::vector<CHUDPoly> polys = {square(10, 10, 8), square(700, 10, 8), square(40, 40, 16), square(50, 50, 0),
                                   square(90, 20, 4)};
    polys[1].colour = 0xFFFFFFFFu; // outside the window
    polys[2].rotation = 0.5f;      // turned: its corners as it builds them
    polys[4].colour = 0x00FFFFFFu; // wholly transparent
    polys[0].colour = 0x80102030u;
    std::vector<SD3DTLVertex> expected;
    for (int i : {0, 2}) {
        const SD3DTLVertex* v = polys[size_t(i)].generateVertexList();
        expected.insert(expected.end(), v, v + 4);
    }
    std::vector<CHUDPoly*> order;
    for (CHUDPoly& p : polys) {
        order.push_back(&p);
    }
    CMini3D::blendFlag = 0;
    CHUDPoly::drawAll(order.data(), int(order.size()), ePolyBlendAdd, EClampMode(3));
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::memcmp(&lists[0][i], &expected[i], sizeof(SD3DTLVertex)), 0) << i;
    }
    // Each quad becomes triangles 0, 1, 2 and 0, 2, 3, offset by four for each quad already in the
    // list. Skipped polygons leave no gap, so polygon 2 starts at 4.
    EXPECT_EQ(indexLists[0], (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(blendAtDraw, (std::vector<int>{1, 1, 1})) << "additive while drawn";
    EXPECT_EQ(CMini3D::blendFlag, 0) << "and put back";

    // Nothing to draw: no list, no state touched.
    lists.clear();
    indexLists.clear();
    CMini3D::alphaRef = 17;
    CHUDPoly::drawAll(&order[1], 1, ePolyBlendAlpha, EClampMode(3));
    // An out-of-range blend refuses the whole batch, although polygons 0 and 2 could be drawn.
    CHUDPoly::drawAll(order.data(), int(order.size()), EPolyBlend(7), EClampMode(3));
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(CMini3D::alphaRef, 17);

    // More than one list holds: the rest in another, in order.
    std::vector<CHUDPoly> many(2050, square(100, 100, 2));
    // A list holds 2048 polygons, so two of the 2050 spill over as eight vertices. The moved last
    // one starts at vertex 4, and indices restart in each list, ending at 7 and not 8199.
    many.back().x = 300;
    order.clear();
    for (CHUDPoly& p : many) {
        order.push_back(&p);
    }
    CHUDPoly::drawAll(order.data(), int(order.size()), ePolyBlendAlpha, EClampMode(3));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 4u * 2048u);
    ASSERT_EQ(lists[1].size(), 8u);
    EXPECT_EQ(lists[1][4].sx, 300.0f) << "the last polygon last";
    EXPECT_EQ(indexLists[1].back(), 7);
    CMini3D::alphaRef = 0;
}

TEST(TextureDecalManagerTest, KillUnlinksOneListAndIgnoresOtherHandles) {
    CTextureDecalManager m;
    // Zeroes the padding too, so that whole managers can be compared with memcmp.
    std::memset(&m, 0, sizeof m);
    m.nodes[0].next = &m.nodes[1];
    m.nodes[0].value = 5;
    m.nodes[1].value = 6;
    m.lists[0] = &m.nodes[0];
    m.lists[255] = &m.nodes[2];
    m.nodes[2].value = 9;
    CTextureDecalManager before;
    std::memcpy(&before, &m, sizeof m);
    // The low 16 bits hold the list number plus one. 0 and 0x10000 give 0, 257 and 0x20101 give
    // 257, one past the last list, and 2 names a list that is empty.
    for (int handle : {0, 0x10000, 257, 0x20101, 2}) {
        m.kill(handle);
        EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0) << handle;
    }
    m.kill(0x10001); // low 16 bits: list 1
    EXPECT_EQ(m.nodes[0].value, 0u);
    EXPECT_EQ(m.nodes[0].next, nullptr);
    EXPECT_EQ(m.nodes[1].value, 0u);
    // kill() clears the nodes but not the head pointer, so a non-null head does not mean that the
    // list holds live decals.
    EXPECT_EQ(m.lists[0], &m.nodes[0]) << "the head keeps its value";
    m.kill(256);
    EXPECT_EQ(m.nodes[2].value, 0u);
    EXPECT_EQ(gTextureDecalManager, &ourTextureDecalManager);

    COSFont os;
    EXPECT_EQ(os.DrawText("anything", 1, 2, 0xFFFFFFFF, 0), 0);
    os.flush();
}

} // namespace
