// Debris chunks: the 300-record pool shared by all lists, the once-a-second refusal warning,
// lifetime expiry in the frame step, lists giving their records back, and the float unit's
// bias constants beside them.
#include "engine/runtime/console/console_services.h"
#include "engine/runtime/debris_chunks.h"
#include "engine/runtime/float_constants.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Any non-null model: the bookkeeping only tests whether a list has one.
const CModel* const kModel = reinterpret_cast<const CModel*>(&kChunkPoolSize);
const CVector kZero(0.0f, 0.0f, 0.0f);
const CEulerAngles kLevel(0.0f, 0.0f, 0.0f);

class DebrisChunksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mWasVirtual = OSIsVirtualTime();
        OSSetVirtualTime(true);
        gChunks->init();
    }
    void TearDown() override {
        gChunks->kill();
        OSSetVirtualTime(mWasVirtual);
    }
    static void advanceEngineTicks(unsigned ticks) { OSAdvanceVirtualTime(OSTime(ticks) * kTimeBasePerEngineTick); }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }
    bool mWasVirtual = false;
};

TEST_F(DebrisChunksTest, ThePoolServesThreeHundredAndWarnsAboutRefusalsOnceASecond) {
    CChunkList a;
    CChunkList b;
    a.setup(kModel);
    b.setup(kModel);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
    for (int i = 0; i < kChunkPoolSize; ++i) {
        ASSERT_TRUE((i % 2 ? a : b).addChunk(i, kZero, kLevel, kZero, 10.0f)) << i;
    }
    EXPECT_EQ(gChunks->freeChunkCount(), 0);

    CReportCapture capture;
    EXPECT_FALSE(a.addChunk(0, kZero, kLevel, kZero, 10.0f)); // the 301st: silent
    advanceEngineTicks(0x120000 - 1);
    EXPECT_FALSE(b.addChunk(0, kZero, kLevel, kZero, 10.0f)); // still within the second
    EXPECT_EQ(capture.text().find("CHUNK LIST FULL"), std::string::npos);
    advanceEngineTicks(1);
    EXPECT_FALSE(a.addChunk(0, kZero, kLevel, kZero, 10.0f));
    EXPECT_FALSE(a.addChunk(0, kZero, kLevel, kZero, 10.0f)); // a new interval started
    EXPECT_EQ(count(capture.text(), "CHUNK LIST FULL!!!\n"), 1u);
    advanceEngineTicks(0x120000);
    EXPECT_FALSE(b.addChunk(0, kZero, kLevel, kZero, 10.0f));
    EXPECT_EQ(count(capture.text(), "CHUNK LIST FULL!!!\n"), 2u);
    EXPECT_EQ(a.activeCount() + b.activeCount(), kChunkPoolSize);
}

TEST_F(DebrisChunksTest, AListWithoutAModelTakesNoRecord) {
    CChunkList list;
    EXPECT_FALSE(list.addChunk(3, kZero, kLevel, kZero, 1.0f));
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
}

TEST_F(DebrisChunksTest, AChunkExpiresInTheStepThatUsesUpItsLifetime) {
    CChunkList list;
    list.setup(kModel);
    const CVector where(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(list.addChunk(5, where, kLevel, kZero, 0.5f));
    ASSERT_TRUE(list.addChunk(6, kZero, kLevel, kZero, 0.75f));
    EXPECT_EQ(list.mCentre.x, 1.0f); // the first chunk of an empty list places the list
    EXPECT_EQ(list.mCentre.z, 3.0f);
    EXPECT_EQ(list.mActive->part, 6); // newest first
    gChunks->process(0.25f);
    EXPECT_EQ(list.activeCount(), 2);
    gChunks->process(0.25f); // the first reaches exactly 0: expired
    EXPECT_EQ(list.activeCount(), 1);
    EXPECT_EQ(list.mActive->part, 6);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize - 1);
    gChunks->process(0.3f);
    EXPECT_EQ(list.activeCount(), 0);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
}

TEST_F(DebrisChunksTest, DestroyingAListOrResettingGivesTheRecordsBack) {
    CChunkList keeper;
    keeper.setup(kModel);
    {
        CChunkList doomed;
        doomed.setup(kModel);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(doomed.addChunk(i, kZero, kLevel, kZero, 5.0f));
        }
        ASSERT_TRUE(keeper.addChunk(0, kZero, kLevel, kZero, 5.0f));
        EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize - 11);
    }
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize - 1);
    // The destroyed list left the chain: the frame step still reaches the other one.
    gChunks->process(5.0f);
    EXPECT_EQ(keeper.activeCount(), 0);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);

    ASSERT_TRUE(keeper.addChunk(1, kZero, kLevel, kZero, 5.0f));
    gChunks->reset();
    EXPECT_EQ(keeper.activeCount(), 0);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
}

TEST(FloatConstants, BiasesOfTheBitPatternApproximations) {
    EXPECT_EQ(OneAsInteger, 0x3F800000);
    EXPECT_EQ(kSqrShift, 0x1FC00000);
    EXPECT_EQ(kInvShift, 0x5F400000);
}

} // namespace
