// The back-end function table: which slots this console fills, the operations it lacks, and
// the bring-up and shut-down through the table.
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_unsupported.h"
#include "engine/render/backend/wiirend.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <type_traits>

namespace {

// The omni light takes its radius before the colour; the pre-lit list ends with its draw flags.
static_assert(std::is_same_v<decltype(pAPIDLLsetOmniLight), int (*)(float, float, float, float)>);
static_assert(
    std::is_same_v<decltype(pAPIDLLpolyListD3DTL), int (*)(const SD3DTLVertex*, int, const uint16_t*, int, int)>);

// The 18 slots loadDLL must leave null. With the 86 filled ones they make up 104 slots, numbered 0
// to 103. The numbers are positions in the table, so a slot inserted in the middle shifts every
// later entry here.
const std::set<int> kEmptySlots = {5, 28, 63, 64, 65, 66, 67, 68, 69, 74, 75, 76, 94, 95, 96, 97, 102, 103};

// The table and lastHwnd are globals that outlive a test, so each test starts from an emptied
// table and hands an emptied one on.
class APITableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetBackEndUnderVirtualTime();
        unloadDLL();
        // A bring-up with a null window keeps the previous lastHwnd. Without this line a window
        // given in another test would still be there when the bring-up test expects null.
        lastHwnd = nullptr;
    }
    void TearDown() override { unloadDLL(); }
};

TEST_F(APITableTest, LoadFillsEverySlotButTheEmptyOnes) {
    // The table has to be seen empty first, or the check after loadDLL could pass on slots left
    // from before.
    for (int i = 0; i < kAPISlotCount; ++i) {
        EXPECT_FALSE(apiSlotIsSet(i)) << apiSlotName(i);
    }
    String error;
    ASSERT_TRUE(loadDLL(error));
    int filled = 0;
    for (int i = 0; i < kAPISlotCount; ++i) {
        // Works in both directions: slot 5 is in the set, so its count is 1 and the slot must be
        // empty; slot 6 is not, so it must be filled.
        EXPECT_EQ(apiSlotIsSet(i), kEmptySlots.count(i) == 0) << i << " " << apiSlotName(i);
        filled += apiSlotIsSet(i);
    }
    // The fixed total guards the set itself. If a slot lost its operation and its number were
    // added to kEmptySlots, the loop would still agree, but the total would drop to 85.
    EXPECT_EQ(filled, 86);
    // Spot checks of the order: the ends and the slots on either side of the empty runs.
    const std::pair<int, const char*> names[] = {
        {0, "pAPIDLLinit"},
        {5, "pAPIDLLsetMotionBlur"},
        {16, "pAPIDLLclear"},
        {28, "pAPIDLLpolyListBone"},
        {34, "pAPIDLLpolyListD3DTL"},
        {53, "pAPIDLLsetOmniLight"},
        {62, "pAPIDLLselectShadowMapTexture"},
        {70, "pAPIDLLbeginRenderToTexture"},
        {73, "pAPIDLLcopyBackBufferToRenderTexture"},
        {77, "pAPIDLLallocVertexBuffer"},
        {95, "pAPIDLLsetShaderGPRAllocation"},
        {101, "pAPIDLLsetMemoryTextureInPlace"},
        {103, "pAPIDLLsetCustomClipPlane"},
    };
    for (const auto& [slot, name] : names) {
        EXPECT_STREQ(apiSlotName(slot), name);
    }
    // The two ends of the index range: one past the last slot has no name, and a negative slot
    // counts as not set.
    EXPECT_EQ(apiSlotName(kAPISlotCount), nullptr);
    EXPECT_FALSE(apiSlotIsSet(-1));
    // Loading twice stores the same operations again.
    auto toggle = pAPIDLLtoggle;
    // No unload comes between the two loads, so this also shows that loadDLL accepts a table that
    // is already full.
    ASSERT_TRUE(loadDLL(error));
    EXPECT_EQ(pAPIDLLtoggle, toggle);
    EXPECT_EQ(pAPIDLLtoggle, &APIDLLtoggle);
}

TEST_F(APITableTest, BringUpWithoutAWindowSucceedsAndShutDownEmptiesTheTable) {
    // Must exist before initAccelerator runs, since the start and done messages are looked up in
    // what it collected.
    CReportCapture capture;
    String error;
    ASSERT_TRUE(initAccelerator(nullptr, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(lastHwnd, nullptr);
    EXPECT_TRUE(backEndIsUp());
    const std::string& text = capture.text();
    size_t start = text.find("Initializing 3D API...\n");
    size_t done = text.find("Initialized 3D API OK\n");
    // Both finds have to be checked before the positions are compared: npos is the largest size_t,
    // so a missing done message would otherwise satisfy start < done.
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(start, done);
    // The card's note is not reported.
    EXPECT_EQ(text.find("initCard"), std::string::npos);

    // Set to a nonzero value by hand so that the 0 read after killAccelerator can only come from
    // the shut-down.
    APImode = 1;
    // Drops the bring-up messages, leaving only shut-down text for the searches below.
    capture.clear();
    killAccelerator();
    EXPECT_EQ(APImode, 0);
    for (int i = 0; i < kAPISlotCount; ++i) {
        EXPECT_FALSE(apiSlotIsSet(i)) << apiSlotName(i);
    }
    EXPECT_NE(capture.text().find("Shutting down 3D API...\n"), std::string::npos);
    EXPECT_NE(capture.text().find("Shut down 3D API OK\n"), std::string::npos);
    EXPECT_TRUE(VIIsBlack()); // the back end's own shut-down ran through its slot

    // A second shut-down finds the kill slot empty and only prints.
    killAccelerator();
    EXPECT_EQ(APImode, 0);
}

TEST_F(APITableTest, AGivenWindowIsRememberedForLaterBringUps) {
    int window = 0;
    String error;
    ASSERT_TRUE(initAccelerator(&window, error));
    EXPECT_EQ(lastHwnd, &window);
    // Brings the back end up again with no shut-down in between; the null window must not
    // overwrite the one remembered from the first call.
    ASSERT_TRUE(initAccelerator(nullptr, error));
    EXPECT_EQ(lastHwnd, &window);
}

// Each operation is called twice and must print its message both times, so a warning printed only
// once would fail. The return values are part of the contract too: some operations answer 0 and
// others -1.
TEST_F(APITableTest, UnsupportedOperationsPrintTheirNameOnEveryCall) {
    struct SCase {
        // Lets plain functions and lambdas share one table. The lambdas adapt calls that need an
        // argument, or whose result has to be turned into an int.
        std::function<int()> call;
        const char* message; // null: silent
        int result;
    };
    const SCase cases[] = {
        {APIDLLlockFrame, "APIDLLlockFrame -- not implemented\n", 0},
        {APIDLLunlockFrame, "APIDLLunlockFrame -- not implemented\n", 0},
        {APIDLLcreateDynamicMeshBasis, "APIDLLcreateDynamicMeshBasis -- not implemented\n", -1},
        {APIDLLrenderDynamicMeshBasis, "APIDLrenderDynamicMeshBasis -- not implemented\n", -1},
        {APIDLLpolyListStencil, "APIDLLpolyListStencil -- not implemented\n", -1},
        {[] {
             // The 0 comes from the lambda, so for this row only the printed message says anything
             // about the operation.
             APIDLLsetMatrixPalette();
             return 0;
         },
         "APIDLLsetMatrixPalette -- not implemented\n", 0},
        {APIDLLdotListD3DL, "APIDLLdotListD3DL -- not implemented\n", 0},
        {APIDLLdotListD3DTL, "APIDLLdotListD3DTL -- not implemented\n", 0},
        {APIDLLlineListD3DTL, "APIDLLlineListD3DTL -- not implemented\n", 0},
        {[] { return APIDLLsetFillMode(1); }, "APIDLLsetFillMode -- not implemented\n", 0},
        {APIDLLdrawPixels, "APIDLLdrawPixels -- not implemented\n", 0},
        {APIDLLbeginCubeMapRender, "APIDLLbeginCubeMapRender -- not implemented\n", 0},
        {APIDLLendCubeMapRender, "APIDLLendCubeMapRender -- not implemented\n", 0},
        {APIDLLselectCubeTexture, "APIDLLselectCubeTexture -- not implemented\n", 0},
        {APIDLLbeginShadowMapRender, "APIDLbeginShadowMapRender -- yeah, right.\n", -1},
        {APIDLLendShadowMapRender, "APIDLLendShadowMapRender -- yeah, right.\n", -1},
        {APIDLLselectShadowMapTexture, "APIDLLselectShadowMapTexture -- yeah, right.\n", -1},
        {APIDLLallocVertexBuffer, "APIDLLallocVertexBuffer -- not implemented\n", -1},
        {APIDLLfreeVertexBuffer, "APIDLLfreeVertexBuffer -- not implemented\n", -1},
        {[] { return APIDLLgetVertexBuffer() ? 1 : 0; }, nullptr, 0},
        {APIDLLunregisterVertexBuffer, "APIDLunregisterVertexBuffer -- not implemented\n", -1},
        {APIDLLallocIndexBuffer, "APIDLLallocIndexBuffer -- not implemented\n", -1},
        {APIDLLfreeIndexBuffer, "APIDLLfreeIndexBuffer -- not implemented\n", -1},
        {[] { return APIDLLgetIndexBuffer() ? 1 : 0; }, nullptr, 0},
        {APIDLLunregisterIndexBuffer, "APIDLLunregisterIndexBuffer -- not implemented\n", -1},
        {APIDLLsetStencilEnable, "APIDLLsetStencilEnable -- not implemented\n", 0},
        {APIDLLsetStencilPass, "APIDLLsetStencilPass -- not implemented\n", 0},
        {APIDLLsetStencilFunc, "APIDLLsetStencilFunc -- not implemented\n", 0},
        {APIDLLsetWaterConstants, "APIDLLsetWaterConstants -- not implemented\n", -1},
    };
    for (const SCase& c : cases) {
        // A fresh capture for each row, so the text compared below holds this row's two calls and
        // nothing from the row before.
        CReportCapture capture;
        EXPECT_EQ(c.call(), c.result) << (c.message ? c.message : "silent");
        EXPECT_EQ(c.call(), c.result);
        // The message twice over, or an empty string for a silent operation, which must then print
        // nothing at all. The comparison is exact, so a row has to repeat the printed text letter
        // for letter, even where it differs from the function's name.
        std::string expected = c.message ? std::string(c.message) + c.message : "";
        EXPECT_EQ(capture.text(), expected);
    }
}

// The call answers -1 with or without a buffer. The note goes into the caller's buffer when there
// is one, and a null buffer is accepted.
TEST_F(APITableTest, InitCardLeavesItsNoteWhenGivenABuffer) {
    const int32_t description[5] = {640, 480, 32, 0, 0};
    char text[128] = {};
    EXPECT_EQ(APIDLLinitCard(0, description, text), -1);
    EXPECT_STREQ(text, "You should not call initCard on the GC if you can avoid it.");
    EXPECT_EQ(APIDLLinitCard(0, description, nullptr), -1);
}

} // namespace
