// Debris chunks: the 300-record pool shared by all lists, the once-a-second refusal warning,
// lifetime expiry in the frame step, lists giving their records back, the pieces launched in
// the level set at their part's size, and the float unit's bias constants beside them.
#include "engine/console/console_services.h"
#include "engine/ground/os/float_constants.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/level/set_chunks.h"
#include "engine/render/model.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

const CVector kZero(0.0f, 0.0f, 0.0f);
const CEulerAngles kLevel(0.0f, 0.0f, 0.0f);

class DebrisChunksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mWasVirtual = OSIsVirtualTime();
        OSSetVirtualTime(true);
        gChunks->init();
        gPortalSet->resetChunks();
        // A stone of two flat parts, a foot square and 1.5 by 1.25 feet, and one collision mesh;
        // all small enough to fly as particles, whether the physics world is up or not.
        SModelDesc stone;
        stone.parts = {quadPart("chip", -1, 0, 0, 1, 1, 0), quadPart("slab", -1, -1, 0, 0.5f, 1.25f, 0.5f)};
        SCollisionMeshDesc hull;
        hull.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        hull.triangles = {0, 1, 2, 0, 2, 3};
        hull.triangleBytes = {0, 0};
        stone.collisionMeshes = {{"hull", hull}};
        mDisc.add("models/stone.smb", writeModelFile(stone));
        mDisc.mount();
        String error;
        CStrList warnings;
        ASSERT_TRUE(mModel->load("stone", error, warnings)) << static_cast<const char*>(error);
    }
    void TearDown() override {
        gPortalSet->resetChunks(); // the set's slots point at the pool's records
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
    CTempDisc mDisc;
    std::unique_ptr<CModel> mModel = std::make_unique<CModel>();
};

TEST_F(DebrisChunksTest, ThePoolServesThreeHundredAndWarnsAboutRefusalsOnceASecond) {
    CChunkList a;
    CChunkList b;
    a.setup(mModel.get());
    b.setup(mModel.get());
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
    for (int i = 0; i < kChunkPoolSize; ++i) {
        ASSERT_TRUE((i % 2 ? a : b).addChunk(i % 3, kZero, kLevel, kZero, 10.0f)) << i;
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
    list.setup(mModel.get());
    const CVector where(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(list.addChunk(1, where, kLevel, kZero, 0.5f));
    ASSERT_TRUE(list.addChunk(0, kZero, kLevel, kZero, 0.75f));
    EXPECT_EQ(list.mCentre.x, 1.0f); // the first chunk of an empty list places the list
    EXPECT_EQ(list.mCentre.z, 3.0f);
    EXPECT_EQ(list.mRadius, 1.5f) << "the slab's largest side";
    EXPECT_EQ(list.mActive->part, 0); // newest first
    gChunks->process(0.25f);
    EXPECT_EQ(list.activeCount(), 2);
    gChunks->process(0.25f); // the first reaches exactly 0: expired
    EXPECT_EQ(list.activeCount(), 1);
    EXPECT_EQ(list.mActive->part, 0);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize - 1);
    gChunks->process(0.3f);
    EXPECT_EQ(list.activeCount(), 0);
    EXPECT_EQ(gChunks->freeChunkCount(), kChunkPoolSize);
}

TEST_F(DebrisChunksTest, DestroyingAListOrResettingGivesTheRecordsBack) {
    CChunkList keeper;
    keeper.setup(mModel.get());
    {
        CChunkList doomed;
        doomed.setup(mModel.get());
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(doomed.addChunk(i % 3, kZero, kLevel, kZero, 5.0f));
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

// Each piece flies in the level set as a debris slot of its part's box size, moved through
// its record; a part the model does not have sheds nothing.
TEST_F(DebrisChunksTest, PiecesAreLaunchedInTheSetAtTheirPartsSize) {
    CChunkList list;
    list.setup(mModel.get());
    const struct {
        int part;
        CVector size;
    } cases[] = {{0, CVector(1, 1, 0)}, {1, CVector(1.5f, 1.25f, 0)}, {2, CVector(1, 1, 1)}}; // 2: the hull
    const int before = setChunkActiveCount();
    for (const auto& c : cases) {
        const int slot = setChunkNextSlot();
        ASSERT_TRUE(list.addChunk(c.part, CVector(0, 50, 0), kLevel, CVector(1, 0, 0), 5.0f)) << c.part;
        const CChunkable* piece = setChunkSlot(slot);
        EXPECT_EQ(piece->modelChunk, list.mActive) << c.part;
        EXPECT_EQ(piece->localBox.size(), c.size) << c.part;
        EXPECT_EQ(piece->vel, CVector(1, 0, 0)) << c.part;
    }
    EXPECT_EQ(setChunkActiveCount(), before + 3);
    for (int part : {-1, 3, 1000}) {
        EXPECT_FALSE(list.addChunk(part, kZero, kLevel, kZero, 1.0f)) << part;
    }
    EXPECT_EQ(list.activeCount(), 3);
    EXPECT_EQ(setChunkActiveCount(), before + 3);
}

TEST(FloatConstants, BiasesOfTheBitPatternApproximations) {
    EXPECT_EQ(OneAsInteger, 0x3F800000);
    EXPECT_EQ(kSqrShift, 0x1FC00000);
    EXPECT_EQ(kInvShift, 0x5F400000);
}

} // namespace
