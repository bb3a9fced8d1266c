// The quad batch builders: corners reach the scratch buffer in the order 3, 2, 1, 0, batches are
// drawn when full (also at a size that is not a multiple of four), on request and at the end,
// and a builder that goes with vertices still held is a fatal stop. Nested render-state guards
// put their states back in reverse order.
#include "engine/render/mini3d.h"
#include "engine/render/quad_builder.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/temp_vertex_buffer.h"

#include <gtest/gtest.h>

namespace {

// Feeds recognisable quads to the batch builders and checks the vertex lists that come out, then
// checks the render-state guards on their own. Both addQuad overloads set the fields of four
// corners and close the quad with end; the x given identifies the quad and y the corner. The tests
// create the scratch vertex buffer before the builder that writes into it, and CQuadListCatcher
// collects what is drawn. A builder has to be emptied with allDone before it goes out of scope.
void addQuad(CQuadBuilder& builder, float x, bool flush = false) {
    for (int c = 0; c < 4; ++c) {
        builder.position(c, CVector(x, float(c), 0.0f));
        builder.color(c, 0xFF000000u | uint32_t(c));
        builder.uv(c, float(c), -float(c));
    }
    builder.end(flush);
}

// The same for vertices with a normal and two texture directions. The directions differ in axis
// and sign, so swapped fields would show. The quad is closed without asking for a flush.
void addQuad(CBumpQuadBuilder& builder, float x) {
    for (int c = 0; c < 4; ++c) {
        builder.position(c, CVector(x, float(c), 0.0f));
        builder.normal(c, CVector(0, 0, -1));
        builder.u1v1(c, float(c), 0.5f);
        builder.du(c, CVector(1, 0, 0));
        builder.dv(c, CVector(0, -1, 0));
        builder.color(c, 0x80FFFFFFu);
    }
    builder.end(false);
}

TEST(QuadBuilderTest, CornersGoInReverseOrderAndEveryFieldIsWritten) {
    CTempVertexBuffer scratch;
    CQuadListCatcher quads;
    CQuadBuilder builder;
    builder.start();
    addQuad(builder, 7.0f);
    // The count is in vertices, not quads.
    EXPECT_EQ(builder.getCount(), 4);
    EXPECT_TRUE(quads.lists.empty()) << "held until the batch ends";
    builder.allDone();
    EXPECT_EQ(builder.getCount(), 0);
    ASSERT_EQ(quads.sizes(), std::vector<size_t>{4});
    for (int i = 0; i < 4; ++i) {
        const SD3DLVertex& v = quads.lists[0][size_t(i)];
        // Slot 0 holds corner 3 and slot 3 holds corner 0, so y, colour and u all run downwards.
        const int corner = 3 - i;
        EXPECT_EQ(v.x, 7.0f);
        EXPECT_EQ(v.y, float(corner));
        // addQuad sets neither this field nor the specular colour. The builder must write the
        // zeros itself, as the scratch buffer may hold older data.
        EXPECT_EQ(v.reserved, 0u);
        EXPECT_EQ(v.color, 0xFF000000u | uint32_t(corner));
        EXPECT_EQ(v.specular, 0u);
        EXPECT_EQ(v.u, float(corner));
        EXPECT_EQ(v.v, -float(corner));
    }
    builder.allDone();
    EXPECT_EQ(quads.lists.size(), 1u) << "nothing held, nothing drawn";
}

TEST(QuadBuilderTest, BatchesEndWhenFullOnRequestAndAtTheEnd) {
    CTempVertexBuffer scratch;
    CQuadListCatcher quads;
    {
        CQuadBuilder builder;
        // 4096 quads are 16384 vertices. The first list goes out at 16380, which is 4095 quads, so
        // the last quad, with x 4095, is left for the second list.
        for (int i = 0; i < 4096; ++i) {
            addQuad(builder, float(i));
        }
        // The flush draws the held quad together with this one, 8 vertices. The next quad then
        // waits for allDone and makes the list of 4.
        addQuad(builder, -1.0f, true);
        addQuad(builder, -2.0f);
        builder.allDone();
    }
    EXPECT_EQ(quads.sizes(), (std::vector<size_t>{16380, 8, 4}));
    EXPECT_EQ(quads.lists[1][0].x, 4095.0f) << "the 4096th quad opens the second batch";

    {
        CBumpQuadBuilder builder;
        // 1926 quads give 7704 vertices, still under 7706, and the 1927th brings 7708 and ends the
        // batch. The 1928th is left over as the list of 4.
        for (int i = 0; i < 1928; ++i) {
            addQuad(builder, float(i));
        }
        builder.allDone();
    }
    // 7706 is no multiple of four: the batch ends once the count has passed it.
    ASSERT_EQ(quads.basisLists.size(), 2u);
    EXPECT_EQ(quads.basisLists[0].size(), 7708u);
    EXPECT_EQ(quads.basisLists[1].size(), 4u);
    // Slot 1 holds corner 2, hence y and u of 2.
    const SBumpQuadVertex& v = quads.basisLists[0][1];
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.nz, -1.0f);
    EXPECT_EQ(v.u, 2.0f);
    EXPECT_EQ(v.dux, 1.0f);
    EXPECT_EQ(v.dvy, -1.0f);
    EXPECT_EQ(v.color, 0x80FFFFFFu);
}

TEST(QuadBuilderDeathTest, ABuilderGoneWithVerticesLeftStops) {
    CTempVertexBuffer scratch;
    // The quad is complete but not drawn, and the builder's destructor raises the stop. Both
    // builders use the same text.
    EXPECT_DEATH(
        {
            CQuadBuilder builder;
            addQuad(builder, 0.0f);
        },
        "CQuadBuilder - Data left");
    EXPECT_DEATH(
        {
            CBumpQuadBuilder builder;
            addQuad(builder, 0.0f);
        },
        "CQuadBuilder - Data left");
}

TEST(RenderStateGuardTest, NestedGuardsUnwindInReverse) {
    // These states are static and outlive the test, so they are saved by hand and put back at the
    // end, independently of the guards being tested.
    const int cull = CMini3D::cullMode;
    const int poly = CMini3D::polyFlag;
    const int dest = CMini3D::destBlendFlag;
    const int fog = CMini3D::fogFlag;
    const EMultiTextureBlend blend = CMini3D::mtb;
    CMini3D::setCullMode(1);
    CMini3D::setPolyType(0xC0);
    CMini3D::setDestBlend(0);
    CMini3D::setFogEnable(1);
    {
        // A guard takes the current value when it is made and puts it back when it is destroyed.
        // The cull mode here goes 1, 2, 0, then back to 2 and to 1.
        CSaveMultiTextureBlend outerBlend;
        CSaveCullMode outerCull;
        CSavePolyType outerPoly;
        CSaveDestBlend outerDest;
        CSaveFogEnable outerFog;
        CMini3D::setCullMode(2);
        CMini3D::setPolyType(0x40);
        CMini3D::setDestBlend(1);
        CMini3D::setFogEnable(0);
        {
            CSaveCullMode innerCull;
            CSavePolyType innerPoly;
            CSaveDestBlend innerDest;
            CSaveFogEnable innerFog;
            // Each inner value differs from the one the outer block set, so a guard that restored
            // nothing would be noticed.
            CMini3D::setCullMode(0);
            CMini3D::setPolyType(0x80);
            CMini3D::setDestBlend(3);
            CMini3D::setFogEnable(1);
        }
        // The inner guards put back what the outer ones had set, not what the test began with.
        EXPECT_EQ(CMini3D::cullMode, 2);
        EXPECT_EQ(CMini3D::polyFlag, 0x40);
        EXPECT_EQ(CMini3D::destBlendFlag, 1);
        EXPECT_EQ(CMini3D::fogFlag, 0);
    }
    // With the outer guards gone, the values set before the block are back.
    EXPECT_EQ(CMini3D::cullMode, 1);
    EXPECT_EQ(CMini3D::polyFlag, 0xC0);
    EXPECT_EQ(CMini3D::destBlendFlag, 0);
    EXPECT_EQ(CMini3D::fogFlag, 1);
    CMini3D::setCullMode(cull);
    CMini3D::setPolyType(poly);
    CMini3D::setDestBlend(dest);
    CMini3D::setFogEnable(fog);
    CMini3D::setMultiTextureBlend(blend);
}

} // namespace
