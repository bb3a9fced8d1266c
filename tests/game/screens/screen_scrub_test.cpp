// The screen-scrub frost: blobs kept to the player's half in the race, the frost's states and
// their lengths, coverage as blobs go, rubbing only by the pointers of players in use (the
// others' rest at the corner), appearing blobs counted but kept, and the strict rub radius.
#include "engine/ground/os/revision.h"
#include "game/screens/screen_scrub.h"
#include "tests/game/screens/hud_widget_world.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class ScreenScrubTest : public ::testing::Test {
  protected:
    ScreenScrubTest() : mScrub(std::make_unique<VelbinScreenScrub>()) {
        // Every pointer far off the blobs unless a test moves it.
        for (int c = 0; c < VelbinInput::kPlayers; ++c) {
            pointAt(c, -1000.0f, -1000.0f);
        }
    }
    void pointAt(int c, float x, float y) {
        gVelbinInput->mCursorX[c] = x;
        gVelbinInput->mCursorY[c] = y;
    }
    void attack() { gVelbinStats.setStat(eStatRunningAttack, 1, mScrub->mPlayer); }
    // Frames of 1/64 s (exact in binary) adding up to `seconds`.
    void run(float seconds) {
        for (int f = 0; f < int(seconds * 64.0f); ++f) {
            mScrub->update(1.0f / 64.0f);
        }
    }
    int blobsIn(int state) const {
        int n = 0;
        for (int i = 0; i < mScrub->numBlobs(); ++i) {
            n += mScrub->mBlobs[i].state == state ? 1 : 0;
        }
        return n;
    }

    CHudWidgetWorld mWorld;
    std::unique_ptr<VelbinScreenScrub> mScrub;
};

TEST_F(ScreenScrubTest, RaceBlobsStayInTheirPlayersHalfAndOnlyThatPlayerRubs) {
    mWorld.players(3, true);
    struct SCase {
        int player, lo, hi;
    } cases[] = {{0, 4, 316}, {1, 324, 636}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.player);
        mScrub->resetVars();
        mScrub->finalizeInit(c.player);
        EXPECT_EQ(mScrub->numBlobs(), isEarlyRevision() ? 1200 : 600) << "the 0.8 build uses every blob";
        EXPECT_EQ(mScrub->mScrubber, c.player);
        int lo = 1000, hi = -1000;
        for (int i = 0; i < mScrub->numBlobs(); ++i) {
            lo = std::min(lo, mScrub->mBlobs[i].x);
            hi = std::max(hi, mScrub->mBlobs[i].x);
            EXPECT_GE(mScrub->mBlobs[i].y, 2);
            EXPECT_LE(mScrub->mBlobs[i].y, 478);
        }
        EXPECT_GE(lo, c.lo - 2);
        EXPECT_LE(hi, c.hi + 2);
        EXPECT_LT(lo, c.lo + 20) << "spread over the half";
        EXPECT_GT(hi, c.hi - 20);
    }
    mWorld.players(0, false);
    mScrub->resetVars();
    mScrub->finalizeInit(0);
    EXPECT_EQ(mScrub->numBlobs(), 1200);
    EXPECT_EQ(mScrub->mScrubber, -1) << "every player rubs outside the race";
}

TEST_F(ScreenScrubTest, AFrostFadesInForASecondHoldsTwelveAndThawsInOne) {
    mScrub->finalizeInit(0);
    run(1.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eIdle) << "no attack";
    EXPECT_EQ(mScrub->mCoverage, 0.0f);
    attack();
    run(0.5f);
    gVelbinStats.setStat(eStatRunningAttack, 0, 0); // the frost goes on by itself
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosting);
    EXPECT_NEAR(mScrub->mCoverage, 0.5f - 1.0f / 64.0f, 1e-4f) << "the frame of the attack is the frost's first";
    EXPECT_EQ(blobsIn(VelbinScreenScrub::eBlobAppearing), 1200);
    run(0.5f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosting);
    run(1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosted);
    EXPECT_EQ(blobsIn(VelbinScreenScrub::eBlobFrozen), 1200);
    run(11.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosted);
    EXPECT_FLOAT_EQ(mScrub->mCoverage, 1.0f);
    run(1.0f - 1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosted);
    run(1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eThawing) << "after 12.0 s";
    EXPECT_EQ(blobsIn(VelbinScreenScrub::eBlobFrozen), 0);
    run(0.5f);
    EXPECT_NEAR(mScrub->mCoverage, 0.5f, 1e-4f);
    run(0.5f - 1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eThawing);
    run(1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eIdle) << "after 1.0 s of thaw";
    run(1.0f / 64.0f);
    EXPECT_EQ(mScrub->mCoverage, 0.0f);
    // The next attack starts the next frost; a frost under way does not restart.
    attack();
    run(1.0f / 64.0f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosting);
    const float time = mScrub->mStateTime;
    run(1.0f / 64.0f);
    EXPECT_GT(mScrub->mStateTime, time);
}

TEST_F(ScreenScrubTest, RubbingEveryBlobAwayLeavesNoCoverageAndNothingToDraw) {
    mScrub->finalizeInit(0);
    attack();
    run(1.5f);
    ASSERT_EQ(mScrub->mState, VelbinScreenScrub::eFrosted);
    // The first player's pointer sweeps the screen in rows.
    for (int y = 0; y <= 480; y += 30) {
        for (int x = 0; x <= 640; x += 30) {
            pointAt(0, float(x), float(y));
            mScrub->update(1.0f / 64.0f);
        }
    }
    pointAt(0, -1000.0f, -1000.0f);
    run(0.25f);
    EXPECT_EQ(mScrub->mState, VelbinScreenScrub::eFrosted);
    EXPECT_EQ(blobsIn(VelbinScreenScrub::eBlobClear), 1200);
    EXPECT_EQ(mScrub->mCoverage, 0.0f);
    EXPECT_EQ(gVelbinStats.getStat(eStatFrostRubbed, 0), 1200) << "each blob counted once";
}

TEST_F(ScreenScrubTest, OnlyThePointersOfPlayersInUseRub) {
    mScrub->finalizeInit(0);
    attack();
    run(1.5f);
    // Controller 3 belongs to no player: its pointer rests at the corner, over blobs there.
    int found[VelbinScreenScrub::kMaxBlobs];
    int count = 0;
    mScrub->findClosestBlobs(0, 0, found, count);
    mScrub->mBlobs[0].x = mScrub->mBlobs[0].y = 5; // at least one blob under the corner
    pointAt(3, 0.0f, 0.0f);
    run(0.25f);
    EXPECT_EQ(blobsIn(VelbinScreenScrub::eBlobFrozen), 1200) << "an absent controller rubs nothing";
    EXPECT_EQ(gVelbinStats.getStat(eStatFrostRubbed, 3), 0);
    EXPECT_FALSE(gVelbinInput->mScrubCursor[3]);
    EXPECT_TRUE(gVelbinInput->mScrubCursor[0]) << "the player's pointer shows the scrubbing cursor";
    // The player's pointer at the same place does.
    pointAt(0, 0.0f, 0.0f);
    mScrub->update(1.0f / 64.0f);
    EXPECT_LT(blobsIn(VelbinScreenScrub::eBlobFrozen), 1200);
    EXPECT_GT(gVelbinStats.getStat(eStatFrostRubbed, 0), 0);
}

TEST_F(ScreenScrubTest, AppearingBlobsAreCountedEveryFrameButNotRubbedAndTheRadiusIsStrict) {
    mScrub->finalizeInit(0);
    for (int i = 0; i < mScrub->numBlobs(); ++i) {
        mScrub->mBlobs[i].x = mScrub->mBlobs[i].y = 400; // all far from the test's points
    }
    VelbinScreenScrub::Blob& near = mScrub->mBlobs[0];
    VelbinScreenScrub::Blob& edge = mScrub->mBlobs[1];
    near = {100, 100, 0, VelbinScreenScrub::eBlobAppearing, 0.0f};
    edge = {145, 100, 0, VelbinScreenScrub::eBlobFrozen, 0.0f};              // exactly 45 units away
    mScrub->mBlobs[2] = {100, 144, 0, VelbinScreenScrub::eBlobFrozen, 0.0f}; // 44 units away
    pointAt(0, 100.9f, 100.9f);                                              // truncated to whole units
    mScrub->meltBlobsNearCursors();
    mScrub->meltBlobsNearCursors();
    EXPECT_EQ(near.state, VelbinScreenScrub::eBlobAppearing) << "appearing blobs stay";
    EXPECT_EQ(edge.state, VelbinScreenScrub::eBlobFrozen) << "45 units is outside";
    EXPECT_EQ(mScrub->mBlobs[2].state, VelbinScreenScrub::eBlobRubbed);
    EXPECT_EQ(gVelbinStats.getStat(eStatFrostRubbed, 0), 3) << "the appearing blob twice, the rubbed one once";
}

} // namespace
