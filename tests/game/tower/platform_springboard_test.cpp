// Springboards on written tower levels: a triggered board tilts over its rotation time (or at once)
// with one "Sproing" unless it is a shooter, tilts the platform toward its final up vector, and
// stays raised while a stack top in the column below is within reach.
#include "game/core/asset_names.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int kChuteSb = eTowerPlatChute;
constexpr int kStdSb = eTowerPlatStandard;
constexpr int kTermSb = eTowerPlatTerminal;
constexpr float kSbDt = 0.125f; // exact in binary: blends add up without rounding

class PlatformSpringboardTest : public CTowerPlayFixture {
  protected:
    // Platform 1 a springboard (TDS 2) with these rows, above a standard platform that stands
    // 6 feet to the side, so that the board's final up vector leans toward it.
    VelbinPlatform* playSpringboard(CLevelFileWriter::Pairs rows) {
        rows.push_back({"mTDS", "2"});
        STowerLevelDesc desc = level({kChuteSb, kStdSb, kStdSb, kTermSb}, {}, {{1, rows}});
        desc.platforms[2].properties.push_back({"pos", "6, -10, 0"});
        desc.platforms[3].properties.push_back({"pos", "6, -20, 0"});
        desc.platforms[3].properties.push_back({"mTDS", "1"});
        if (!play(desc)) {
            return nullptr;
        }
        return platform(1);
    }
    // A stack landed with TDS shapes and the trigger pulled, the chute being spent.
    void triggerWithAFullSlot(VelbinPlatform* board) {
        landedStack(1, 0, Velbin::eShapeStar, 2);
        ASSERT_FALSE(mTower->mChute.isActive());
        board->triggerSpringboard();
        ASSERT_EQ(board->mSpringboardState, 1);
    }
};

TEST_F(PlatformSpringboardTest, TheTriggerNeedsASpentChuteAndASlotHoldingTheTrapdoorStrength) {
    VelbinPlatform* board = playSpringboard(springboardRows(0.5f));
    ASSERT_NE(board, nullptr);
    landedStack(1, 1, Velbin::eShapeTriangle, 1);
    board->triggerSpringboard();
    EXPECT_EQ(board->mSpringboardState, 0) << "one shape under a strength of 2";
    EXPECT_FALSE(board->isSpringboardTriggered());

    landedStack(1, 0, Velbin::eShapeStar, 2);
    mTower->mChute.mStacksLeftInBurst = 1;
    board->triggerSpringboard();
    EXPECT_EQ(board->mSpringboardState, 0) << "the chute still drops";
    mTower->mChute.mStacksLeftInBurst = 0;
    board->mSpringboardBlend = 0.4f;
    board->triggerSpringboard();
    EXPECT_EQ(board->mSpringboardState, 1);
    EXPECT_EQ(board->mSpringboardBlend, 0.0f);
    EXPECT_TRUE(board->springboardRotatingIntoPos());
    EXPECT_TRUE(board->isSpringboardTriggered());

    // A platform that is no springboard ignores the trigger.
    landedStack(2, 0, Velbin::eShapeStar, 5);
    platform(2)->triggerSpringboard();
    EXPECT_EQ(platform(2)->mSpringboardState, 0);
}

TEST_F(PlatformSpringboardTest, ATriggeredBoardRisesInItsTimeOrAtOnceWithOneSproingUnlessItShoots) {
    const struct {
        const char* what;
        float duration;
        bool rotates;
        bool shooter;
        int framesToRaise; // of kSbDt
        int sproings;
    } cases[] = {
        {"half a second", 0.5f, true, false, 4, 1},
        {"a second", 1.0f, true, false, 8, 1},
        {"no rotation", 0.5f, false, false, 1, 1},
        {"no rotation on a shooter", 0.5f, false, true, 1, 0},
        {"rotating shooter", 0.25f, true, true, 2, 0},
        // A board with no time to turn would blend by 0/0 and hang half-way.
        {"no duration", 0.0f, true, false, 1, 1},
        {"a negative duration", -1.0f, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLevelFileWriter::Pairs rows = springboardRows(c.duration, c.rotates);
        if (c.shooter) {
            rows.push_back({"mIsShooter", "1"});
        }
        VelbinPlatform* board = playSpringboard(rows);
        ASSERT_NE(board, nullptr);
        CTowerSoundCues cues({TowerGameTypeAsset::Sound::Sproing});
        ASSERT_TRUE(cues.ready());
        triggerWithAFullSlot(board);
        for (int f = 1; f < c.framesToRaise; ++f) {
            frame(kSbDt);
            EXPECT_EQ(board->mSpringboardState, 1) << f;
            EXPECT_FLOAT_EQ(board->mSpringboardBlend, kSbDt * float(f) / c.duration) << f;
        }
        frame(kSbDt);
        EXPECT_EQ(board->mSpringboardState, 2);
        EXPECT_EQ(board->mSpringboardBlend, 1.0f);
        EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::Sproing), c.sproings);
        frame(kSbDt); // nothing below: it starts down, and never sounds again
        EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::Sproing), c.sproings);
        EXPECT_FALSE(std::isnan(board->mSpringboardBlend));
        mGame->unloadLevel();
    }
}

TEST_F(PlatformSpringboardTest, TheBlendTiltsTheBoardFromItsPlacedUpToItsFinalUp) {
    VelbinPlatform* board = playSpringboard(springboardRows(0.5f));
    ASSERT_NE(board, nullptr);
    const CVector placed = board->getInitialUp();
    const CVector final = board->getFinalUp();
    ASSERT_LT(placed * final, 0.99f) << "the board leans toward the platform to the side";
    EXPECT_NEAR((board->getCurUp() - placed).length(), 0.0f, 1e-4f);
    triggerWithAFullSlot(board);
    for (int f = 0; f < 4; ++f) {
        frame(kSbDt);
    }
    // The rotation of this frame used the blend before it reached 1; the next one is whole.
    frame(kSbDt);
    EXPECT_NEAR((board->getCurUp() - final).length(), 0.0f, 1e-3f);
}

TEST_F(PlatformSpringboardTest, ARaisedBoardStaysUpWhileAStackTopBelowIsWithinReach) {
    const struct {
        const char* what;
        float gapBelow; // feet from the column's top down to the highest stack's top
        float lowerGap; // a second, lower stack in another column (0: none)
        bool staysUp;
    } cases[] = {
        {"6 feet under it", 6.0f, 0.0f, true},
        {"7 feet under it", 7.0f, 0.0f, false},
        {"the higher of two columns decides", 6.0f, 9.0f, true},
        {"both far", 7.0f, 9.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelbinPlatform* board = playSpringboard(springboardRows(0.5f));
        ASSERT_NE(board, nullptr);
        triggerWithAFullSlot(board);
        for (int f = 0; f < 4; ++f) {
            frame(kSbDt);
        }
        ASSERT_EQ(board->mSpringboardState, 2);
        VelbinPlatform* below = platform(2);
        const float column = below->getShapePathLength(RadialPos(5));
        const float stackHeight = 2.0f * GetShapeHeight(Velbin::eShapeCircle, Velbin::EShapeSet(mTower->mShapeSet));
        const int high = fallingStack(2, 1, Velbin::eShapeCircle, 2, column - c.gapBelow - stackHeight);
        stack(high).mHeld = true; // it stays where it is put
        if (c.lowerGap > 0.0f) {
            stack(fallingStack(2, 2, Velbin::eShapeCircle, 2, column - c.lowerGap - stackHeight)).mHeld = true;
        }
        // The column of the terminal, two platforms down, does not count.
        stack(fallingStack(3, 0, Velbin::eShapeStar, 1, 9.0f)).mHeld = true;
        frame(kSbDt);
        if (c.staysUp) {
            EXPECT_EQ(board->mSpringboardState, 2);
            EXPECT_EQ(board->mSpringboardBlend, 1.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(board->mSpringboardBlend, 0.75f);
        for (int f = 0; f < 3; ++f) {
            frame(kSbDt);
        }
        EXPECT_EQ(board->mSpringboardState, 0);
        EXPECT_EQ(board->mSpringboardBlend, 0.0f);
        EXPECT_FALSE(board->isSpringboardTriggered());
        mGame->unloadLevel();
    }
}

} // namespace
