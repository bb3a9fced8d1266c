// Host libraries allocate from the host, not from the engine heaps: a frame's GL work (shader
// builds included) leaves the heaps' statistics as they were, and delete finds either kind.
#include "engine/ground/memory/heap.h"
#include "platform/gx/gx.h"
#include "platform/os/os_alloc.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct SHeapFigures {
    int32_t used1, blocks1, used2, blocks2;
    bool operator==(const SHeapFigures&) const = default;
};

SHeapFigures figures() {
    return SHeapFigures{gOurHeap.usedBytes, gOurHeap.usedBlocks, gOurMem2Heap.usedBytes, gOurMem2Heap.usedBlocks};
}

TEST(GXHostAllocTest, FrameOfGLWorkLeavesEngineHeapsUnchanged) {
    std::vector<uint8_t> fifo(0x8000), copy(64 * 64 * 4), texels(16 * 16 * 4, 0x80);
    std::vector<uint8_t> efb(64 * 64 * 3);
    GXInit(fifo.data(), uint32_t(fifo.size()));
    ASSERT_TRUE(GXHostHasContext());
    DCFlushRange(texels.data(), uint32_t(texels.size()));
    GXHostForgetPrograms(); // so the driver compiles inside this frame
    SHeapFigures before = figures();
    GXSetNumChans(1);
    GXSetNumTexGens(1);
    GXSetNumTevStages(3);
    GXSetFog(GX_FOG_PERSP_REVEXP2, 0.1f, 0.9f, 0, 1, GXColor{1, 2, 3, 255});
    GXTexObj obj;
    GXInitTexObj(&obj, texels.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT3, 3);
    GXPosition3f32(0, 0, 0);
    GXPosition3f32(1, 0, 0);
    GXPosition3f32(0, 1, 0);
    GXSetTexCopySrc(0, 0, 64, 64);
    GXSetTexCopyDst(64, 64, GX_TF_RGBA8, false);
    GXCopyTex(copy.data(), true);
    GXHostReadEFB(efb.data(), 0, 0, 64, 64);
    GXDrawDone();
    SHeapFigures after = figures(); // before any failure message allocates
    EXPECT_TRUE(after == before);
    EXPECT_GT(GXHostProgramCount(), 0);
}

TEST(GXHostAllocTest, ScopesAndHostThreadsAllocateOutsideTheBanks) {
    int* engine = new int(1);
    EXPECT_TRUE(OSIsBankAddress(engine));
    int* host = nullptr;
    {
        OSHostAllocScope scope;
        host = new int(2);
    }
    EXPECT_FALSE(OSIsBankAddress(host));
    int* fromThread = nullptr;
    int* fromMarked = nullptr;
    std::thread([&] { fromThread = new int(3); }).join();
    std::thread([&] {
        OSMarkEngineThread();
        fromMarked = new int(4);
    }).join();
    EXPECT_FALSE(OSIsBankAddress(fromThread));
    EXPECT_TRUE(OSIsBankAddress(fromMarked));
    SHeapFigures before = figures();
    // Delete on any thread picks the heap by address.
    delete host;
    delete fromThread;
    EXPECT_TRUE(figures() == before);
    delete engine;
    delete fromMarked;
    EXPECT_EQ(gOurHeap.usedBlocks, before.blocks1 - 2);
}

} // namespace
