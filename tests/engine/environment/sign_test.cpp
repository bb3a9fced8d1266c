// Signs: the font's measures, the message's width, scrolling and wrapping, the tripled layout
// with glyphs cut at the panel's edges, the 256-quad limit, the colour, natives, the node and a
// picture of the text on its panel. The test font's glyphs are 20 pixels high (the panel's
// 1 ft): "A" 10 wide (0.5 ft), "B" 20 (1 ft), "C" 10 by 10, a space 5 (0.25 ft).
#include "engine/environment/sign.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"
#include "tests/engine/environment/envactor_fixture.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class SignTest : public EnvActorTest {
  protected:
    // Drawing lit vertices needs the renderer: every sign test brings it up.
    SignTest() : EnvActorTest(true) {}
    CSign* sign(const char* text, const std::function<void(CSign&)>& prepare = {},
                const CVector& at = CVector(50, 2, 50)) {
        return make<CSign>("CSign", at, [&](CSign& s) {
            std::strcpy(s.message, text);
            if (prepare) {
                prepare(s);
            }
        });
    }
    // The triangles the sign's drawing hands the renderer.
    static int trianglesDrawn(CSign* s) {
        CSign::SRenderData data;
        data.sign = s;
        std::memcpy(data.message, s->message, sizeof(data.message));
        data.scrollPos = s->scrollPos;
        data.messageWidth = s->messageWidth;
        data.messageLength = s->messageLength;
        CMini3D::stats.reset();
        s->renderData(&data);
        return CMini3D::stats.polyCount;
    }
};

TEST_F(SignTest, SetUpTakesTheFontsMeasuresAndTheMessagesWidth) {
    CSign* s = sign("AB A");
    ASSERT_NE(s, nullptr) << mError;
    EXPECT_FLOAT_EQ(CSign::maxCharHeight, 20.0f);
    EXPECT_FLOAT_EQ(CSign::maxCharWidth, 20.0f);
    EXPECT_FLOAT_EQ(CSign::spaceWidth, 5.0f);
    EXPECT_FLOAT_EQ(CSign::charScale, 1.0f / 20.0f) << "a full-height glyph fills the panel";
    EXPECT_EQ(s->messageLength, 4);
    EXPECT_FLOAT_EQ(s->messageWidth, 0.5f + 1.0f + 0.25f + 0.5f);
    EXPECT_EQ(s->boundingBox.min, CVector(-5.0f, 0.0f, -0.1f));
    EXPECT_EQ(s->boundingBox.max, CVector(5.0f, 1.0f, 0.1f));
    EXPECT_EQ(s->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate),
              kActorFlag_Draws | kActorFlag_ProcessCandidate);
    // A character the font lacks takes no room.
    CSign* odd = sign("A~A");
    EXPECT_FLOAT_EQ(odd->messageWidth, 1.0f);
}

TEST_F(SignTest, ScrollingWrapsAtTheMessagesWidthEitherWay) {
    CSign* left = sign("AB"); // 1.5 ft, moving left at 3 ft/s
    ASSERT_NE(left, nullptr) << mError;
    left->process(0.25f);
    EXPECT_FLOAT_EQ(left->scrollPos, 1.5f) << "below 0 becomes the width";
    left->process(0.1f);
    EXPECT_FLOAT_EQ(left->scrollPos, 1.2f);

    CSign* right = sign("AB", [](CSign& s) { s.scrollX = 2.0f; });
    right->process(0.5f);
    EXPECT_FLOAT_EQ(right->scrollPos, 1.0f);
    right->process(0.5f);
    EXPECT_EQ(right->scrollPos, 0.0f) << "past the width: back to 0";

    CSign* still = sign("AB", [](CSign& s) { s.scrollX = 0.0f; });
    still->process(3.0f);
    EXPECT_EQ(still->scrollPos, 0.0f);

    CSign* empty = sign("");
    for (int i = 0; i < 3; ++i) {
        empty->process(0.4f);
        EXPECT_EQ(empty->scrollPos, 0.0f) << "an empty message keeps its place";
    }
}

TEST_F(SignTest, TheTextStandsThreeTimesInARowWithinThePanel) {
    CSign* s = sign("AB");
    ASSERT_NE(s, nullptr) << mError;
    // Pen from -3 ft: A B A B A B end at +1.5 ft, all on the panel: six quads.
    EXPECT_EQ(trianglesDrawn(s), 6 * 2);
    EXPECT_EQ(CSign::clr, 0xFFFF0000u) << "red by default";
    EXPECT_FLOAT_EQ(CSign::mx, 1.5f) << "three widths from the start";

    // A width's scroll shows the same picture: the same quads again.
    s->scrollPos = s->messageWidth;
    EXPECT_EQ(trianglesDrawn(s), 6 * 2);

    CSign* empty = sign("");
    EXPECT_EQ(trianglesDrawn(empty), 0) << "an empty message draws nothing";

    CSign* coloured = sign("A", [](CSign& q) {
        q.red = 0x12;
        q.green = 0x34;
        q.blue = 0x56;
    });
    trianglesDrawn(coloured);
    EXPECT_EQ(CSign::clr, 0xFF123456u);
}

TEST_F(SignTest, AGlyphAcrossThePanelsEdgeIsCutWithItsTextureAndOneBeyondOnlyMovesThePen) {
    CSign* s = sign("B");
    ASSERT_NE(s, nullptr) << mError;
    const SCharInfo* b = mFont->getCharInfo("B");
    ASSERT_NE(b, nullptr);
    SD3DLVertex v[8];
    unsigned short indices[12];
    int verts = 0, tris = 0;
    CSign::clr = 0xFF00FF00u;
    CSign::my = 0.0f;
    CSign::mx = -5.25f; // a quarter of the 1-ft glyph hangs over the left edge
    s->addCharacter('B', v, verts, indices, tris);
    ASSERT_EQ(verts, 4);
    EXPECT_EQ(tris, 2);
    EXPECT_FLOAT_EQ(CSign::mx, -4.25f);
    EXPECT_FLOAT_EQ(v[0].x, -5.0f);
    EXPECT_FLOAT_EQ(v[2].x, -4.25f);
    EXPECT_FLOAT_EQ(v[0].u, b->uMin + 0.25f * (b->uMax - b->uMin)) << "the texture is cut to match";
    EXPECT_FLOAT_EQ(v[2].u, b->uMax);
    EXPECT_FLOAT_EQ(v[0].v, b->vMax) << "bottom";
    EXPECT_FLOAT_EQ(v[1].v, b->vMin) << "top";
    EXPECT_EQ(v[0].color, 0xFF00FF00u);
    const unsigned short first[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(indices, first, sizeof(first)), 0);

    // Over the right edge: the right coordinate moves, measured from the left.
    CSign::mx = 4.5f;
    s->addCharacter('B', v, verts, indices, tris);
    ASSERT_EQ(verts, 8);
    EXPECT_FLOAT_EQ(v[6].x, 5.0f);
    EXPECT_FLOAT_EQ(v[6].u, b->uMin + 0.5f * (b->uMax - b->uMin));
    EXPECT_EQ(indices[6], 4);

    // Wholly beyond: nothing made, the pen still moves; a space only moves the pen.
    s->addCharacter('B', v, verts, indices, tris);
    EXPECT_EQ(verts, 8);
    EXPECT_FLOAT_EQ(CSign::mx, 6.5f);
    s->addCharacter(' ', v, verts, indices, tris);
    EXPECT_FLOAT_EQ(CSign::mx, 6.75f);
    EXPECT_EQ(tris, 4);

    // A character the font has no glyph record for makes nothing and leaves the pen, as it
    // takes no room in the message's width.
    ASSERT_EQ(mFont->getCharInfo("~"), nullptr);
    CSign::mx = 0.0f;
    s->addCharacter('~', v, verts, indices, tris);
    EXPECT_EQ(verts, 8);
    EXPECT_EQ(tris, 4);
    EXPECT_FLOAT_EQ(CSign::mx, 0.0f);
}

TEST_F(SignTest, AFrameDrawsAtMostTwoHundredAndFiftySixQuads) {
    std::string longText(255, 'A');
    CSign* s = sign(longText.c_str(), [](CSign& q) { q.panelWidth = 1000.0f; });
    ASSERT_NE(s, nullptr) << mError;
    EXPECT_EQ(s->messageLength, 255);
    EXPECT_EQ(trianglesDrawn(s), 2 * 256) << "765 glyphs on the panel, 256 drawn (1536 indices)";
}

TEST_F(SignTest, ScriptsReadAndReplaceTheMessage) {
    CSign* s = sign("AB");
    ASSERT_NE(s, nullptr) << mError;
    s->scrollPos = 0.7f;
    std::string longText(300, 'B');
    s->setMessage(longText.c_str());
    EXPECT_EQ(std::strlen(s->getMessage()), 255u) << "cut to 255 characters";
    EXPECT_FLOAT_EQ(s->messageWidth, 255.0f);
    EXPECT_FLOAT_EQ(s->scrollPos, 0.7f) << "the scroll stays";
    s->setMessage(nullptr);
    EXPECT_STREQ(s->getMessage(), "");
    EXPECT_EQ(s->messageWidth, 0.0f);

    // Blocks as scripts lay them out, in script memory (a free thread's stack); a string
    // parameter or result is a String slot in the block.
    KelvoVirtualMachine::init();
    uint8_t* block = KelvoVirtualMachine::thread(KELVO_MAX_THREADS - 1)->stack;
    kelvoSetPointer(block, 0, s);
    kelvoStringConstruct(block + 4);
    kelvoStringSetText(block + 4, "BA");
    CSign_setMessage_proxy(block);
    kelvoStringRelease(block + 4);
    EXPECT_STREQ(s->getMessage(), "BA");
    EXPECT_FLOAT_EQ(s->messageWidth, 1.5f);

    kelvoStringConstruct(block);
    kelvoSetPointer(block, 4, s);
    CSign_getMessage_proxy(block);
    EXPECT_STREQ(kelvoArgString(block, 0), "BA");
    kelvoStringRelease(block);

    kelvoSetPointer(block, 4, static_cast<const void*>(nullptr));
    CSign_getMessage_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CSign::getMessage - called on NULL object");
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CSign_setMessage_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CSign::setMessage - called on NULL object");
    KelvoVirtualMachine::kill();
}

TEST_F(SignTest, TheTextCoversItsPanelAndNothingBesideIt) {
    setPictureCamera();
    // 12 ft ahead, its panel 10 x 1 ft about the view axis; "B" glyphs fill it without gaps.
    CSign* s = sign(std::string(12, 'B').c_str(), {}, CVector(0.0f, -0.5f, 12.0f));
    ASSERT_NE(s, nullptr) << mError;
    s->scrollPos = 0.3f;
    CDisplayList list;
    s->addToDisplayList(list);
    ASSERT_EQ(list.numNodes, 1);
    EXPECT_EQ(list.nodes[0].flags, 0x42);
    const auto* data = static_cast<const CSign::SRenderData*>(list.nodes[0].userData);
    EXPECT_EQ(data->sign, s);
    EXPECT_STREQ(data->message, s->message);
    EXPECT_EQ(data->scrollPos, 0.3f);
    s->scrollPos = 0.0f; // the node drew with the copy taken when it was added

    CMini3D::toggle();
    CMini3D::beginScene();
    CMini3D::clear(3);
    SDisplayListCallbackInfo info{};
    info.reset();
    info.node = &list.nodes[0];
    info.displayList = &list;
    CMini3D::setOriginAndInstance(list.nodes[0].position, list.nodes[0].orientation);
    list.nodes[0].callback(&info);
    CMini3D::instanceRestore();
    CMini3D::endScene();
    auto redAt = [](float x, float y) {
        const float p[3] = {x, y, 12.0f};
        STVertex out{};
        CMini3D::rotatePoint(p, &out);
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY))).r;
    };
    for (float x : {-4.7f, -2.0f, 0.1f, 3.3f, 4.7f}) {
        EXPECT_GT(redAt(x, 0.0f), 150) << "the text at " << x;
    }
    EXPECT_LT(redAt(-5.4f, 0.0f), 30) << "cut at the left edge";
    EXPECT_LT(redAt(5.4f, 0.0f), 30) << "cut at the right edge";
    EXPECT_LT(redAt(0.0f, 0.9f), 30) << "above the panel";
}

} // namespace
