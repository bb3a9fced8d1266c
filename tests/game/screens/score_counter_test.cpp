// The score counter: the pop to 1.5 times the size on a change and its shrinking at 6 a second,
// a value changing every frame holding the pop, nothing drawn at alpha 0, the top right of the safe area (the race's
// first controller at the top left), an override, and the slide down with the player's tower's start-up.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/screens/score_counter.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/quad_catcher.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each test starts in game mode 0 with no game type actors, so no tower moves the score, and with
// the counter bound to player 0's eStatScore. Tests change the score through gVelbinStats, then
// read the counter's fields, the position from getPosition() or the quads that render() hands to a
// catcher.
class ScoreCounterTest : public CHudWidgetTest {
  protected:
    void SetUp() override {
        CHudWidgetTest::SetUp();
        mSavedMode = gGame->getGameMode();
        mSavedType = CurrentGameTypeActor;
        mSaved2nd = Current2ndPlayerGameTypeActor;
        // A tower in its start-up would shift the score's position, so both pointers are cleared
        // and put back in TearDown.
        CurrentGameTypeActor = nullptr;
        Current2ndPlayerGameTypeActor = nullptr;
        gGame->setGameMode(0);
        mCounter.finalizeInit(0, eStatScore);
    }
    void TearDown() override {
        CurrentGameTypeActor = mSavedType;
        Current2ndPlayerGameTypeActor = mSaved2nd;
        gGame->setGameMode(mSavedMode);
        CHudWidgetTest::TearDown();
    }
    // The drawn text's quads (the last of the nine copies in the one list) and their bounds.
    SQuadBounds drawnText(float alpha) {
        CQuadListCatcher catcher;
        mCounter.render(alpha);
        // Four vertices to a quad and one quad to a glyph: "734" gives 3 * 4 * 9 = 108 vertices,
        // of which the last 12 are the text itself.
        if (catcher.screenLists.size() != 1u || catcher.screenLists[0].empty() ||
            catcher.screenLists[0].size() % (9 * 4) != 0) {
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded and empty bounds go back.
            ADD_FAILURE() << "not nine copies of the text";
            return {};
        }
        const auto& all = catcher.screenLists[0];
        mLastColour = all.back().color;
        return boundsOf(std::vector<SD3DTLVertex>(all.end() - long(all.size() / 9), all.end()));
    }
    float placedY() const {
        float x, y;
        EAnchorPoint anchor;
        mCounter.getPosition(x, y, anchor);
        return y;
    }

    VelbinScoreCounter mCounter;
    int mSavedMode = 0;
    CActor* mSavedType = nullptr;
    CActor* mSaved2nd = nullptr;
    uint32_t mLastColour = 0;
};

TEST_F(ScoreCounterTest, AChangePopsTheScoreWhichShrinksAtSixASecondUnlessItChangesEveryFrame) {
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.0f);
    mCounter.update(0.05f);
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.0f) << "0 shown, 0 scored";
    gVelbinStats.setStat(eStatScore, 100, 0);
    mCounter.update(0.05f);
    // The update that notices the change sets the full pop and takes nothing off for its own 0.05
    // s.
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.5f);
    EXPECT_EQ(mCounter.mShownValue, 100);
    mCounter.update(0.05f);
    // 1.5 - 6 * 0.05 = 1.2. The next update would give 0.9 and is held at 1.0.
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.2f);
    mCounter.update(0.05f);
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.0f) << "not below rest";
    for (int frame = 0; frame < 10; ++frame) {
        gVelbinStats.incStat(eStatScore, 5, 0);
        mCounter.update(0.05f);
        EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.5f) << frame;
    }
    // Player 1's score changes while the counter follows player 0, so the pop left by the loop
    // just goes on shrinking.
    gVelbinStats.setStat(eStatScore, 9, 1);
    mCounter.update(0.05f);
    EXPECT_FLOAT_EQ(mCounter.mPopScale, 1.2f) << "another player's score is not this one's";
}

TEST_F(ScoreCounterTest, TheScoreStandsAtTheTopRightGroupedByThreesAndPopsInSize) {
    gVelbinStats.setStat(eStatScore, 734, 0);
    {
        // The catcher is kept to this block, so it is gone before drawnText() sets up its own.
        CQuadListCatcher catcher;
        mCounter.render(0.0f);
        EXPECT_TRUE(catcher.screenLists.empty()) << "alpha 0 draws no score";
    }
    // "734": three 5-pixel glyphs ending at the safe area's right edge, its top at the top.
    SQuadBounds text = drawnText(1.0f);
    EXPECT_NEAR(text.right, 590.0f, 0.5f);
    EXPECT_NEAR(text.left, 590.0f - 15.0f, 0.5f);
    EXPECT_NEAR(text.top, 46.0f, 0.5f);
    EXPECT_EQ(mLastColour, 0xFFECAF78u);
    drawnText(0.5f);
    // Half of 255, cut to 127, is the 0x7F in the top byte; the other three bytes stay as they
    // were.
    EXPECT_EQ(mLastColour, 0x7FECAF78u) << "the alpha with the colour";

    // The text above was already drawn as 734 without an update, but the pop starts only when
    // update() sees the change. Passing 0 seconds starts it and shrinks nothing.
    mCounter.update(0.0f);
    ASSERT_FLOAT_EQ(mCounter.mPopScale, 1.5f);
    text = drawnText(1.0f);
    EXPECT_NEAR(text.right - text.left, 1.5f * 15.0f, 0.5f) << "size 9";

    // With the top left as anchor the popped size does not matter: the left and top edges stand at
    // the point given.
    mCounter.setOverride(100.0f, 200.0f, eAnchorTopLeft);
    text = drawnText(1.0f);
    EXPECT_NEAR(text.left, 100.0f, 0.5f);
    EXPECT_NEAR(text.top, 200.0f, 0.5f);
    mCounter.resetVars();
    EXPECT_EQ(mCounter.mOverride, 0);
}

TEST(ScoreText, GroupedByThreesButInTheEarlyBuild) {
    const struct {
        int score;
        const char *release, *early;
    } cases[] = {
        {734, "734", "734"}, {1000, "1,000", "1000"}, {1234567, "1,234,567", "1234567"}, {-2500, "-2,500", "-2500"}};
    for (const auto& c : cases) {
        char text[32];
        VelbinScoreCounter::formatScore(c.score, text, int(sizeof(text)));
        EXPECT_STREQ(text, isEarlyRevision() ? c.early : c.release);
    }
    char small[4];
    // Four bytes hold three characters and the terminator, and the separator takes one of them:
    // "1,234,567" is cut to "1,2".
    VelbinScoreCounter::formatScore(1234567, small, int(sizeof(small)));
    EXPECT_STREQ(small, isEarlyRevision() ? "123" : "1,2") << "cut to the buffer";
}

TEST_F(ScoreCounterTest, InTheRaceTheFirstControllersScoreStandsAtTheLeftAndTheOthersAtTheRight) {
    // The left side needs both the race's mode 3 and the first controller's player: the same
    // player 2 stands at the right in mode 0, and so does player 0 in the race.
    const struct {
        int mode, first, player;
        float x;
        EAnchorPoint anchor;
    } cases[] = {
        {3, 2, 2, 50.0f, eAnchorTopLeft},
        {3, 2, 0, 590.0f, eAnchorTopRight},
        {0, 2, 2, 590.0f, eAnchorTopRight},
        {1, 0, 0, 590.0f, eAnchorTopRight},
    };
    for (const auto& c : cases) {
        gGame->setGameMode(c.mode);
        firstPlayerIs(c.first);
        mCounter.finalizeInit(c.player, eStatScore);
        // Starting values that no case expects, so an output left unwritten fails.
        float x = 0.0f, y = 0.0f;
        EAnchorPoint anchor = eAnchorCentre;
        mCounter.getPosition(x, y, anchor);
        EXPECT_FLOAT_EQ(x, c.x) << c.mode << " " << c.player;
        EXPECT_FLOAT_EQ(y, 46.0f) << c.mode << " " << c.player << ": no tower, no slide";
        EXPECT_EQ(anchor, c.anchor) << c.mode << " " << c.player;
    }
}

TEST_F(ScoreCounterTest, ThePlayersTowerInItsStartUpSlidesTheScoreDownOverTheFirstSecond) {
    // Actors live where entity handles reach them.
    std::unique_ptr<VelbinTower> firstTower(new VelbinTower), secondTower(new VelbinTower);
    VelbinTower& first = *firstTower;
    VelbinTower& second = *secondTower;
    // In the race, player 1 as the first controller goes with the current tower and player 0 with
    // the second one.
    gGame->setGameMode(3);
    firstPlayerIs(1);
    CurrentGameTypeActor = &first;
    Current2ndPlayerGameTypeActor = &second;
    first.mState = VelbinTower::eTowerStartup;
    second.mState = VelbinTower::eTowerStartup;
    second.mStateTimer = 0.75f;
    // The score starts 80 above its place and comes down in step with the tower's timer, y = 46 -
    // 80 * (1 - t): 0.5 s gives 6, and the second tower's 0.75 s gives 26. Times below 0 and above
    // 1 s are held at the two ends.
    const struct {
        int player;
        float stateTime;
        float y;
    } cases[] = {
        {1, 0.0f, 46.0f - 80.0f},  {1, 0.5f, 6.0f},
        {1, 0.26f, 46.0f - 59.0f}, // 46 - 59.2 truncated
        {1, 1.5f, 46.0f},          {1, -1.0f, 46.0f - 80.0f},
        {0, 0.0f, 26.0f}, // the other player's, the second tower's 0.75 s
    };
    for (const auto& c : cases) {
        first.mStateTimer = c.stateTime;
        mCounter.finalizeInit(c.player, eStatScore);
        EXPECT_FLOAT_EQ(placedY(), c.y) << c.player << " at " << c.stateTime;
    }
    // The timer is back at 0, which in the start-up would mean the full 80, so this shows that the
    // state decides and not the timer alone.
    first.mState = VelbinTower::ETowerState(1);
    first.mStateTimer = 0.0f;
    mCounter.finalizeInit(1, eStatScore);
    EXPECT_FLOAT_EQ(placedY(), 46.0f) << "past the start-up";
    gGame->setGameMode(0);
    first.mState = VelbinTower::eTowerStartup;
    // The counter was not set up again after the mode changed: the position is worked out from the
    // mode and the tower at each call.
    EXPECT_FLOAT_EQ(placedY(), 46.0f - 80.0f) << "outside the race the current tower";
    // The towers are destroyed at the end of this body, before TearDown restores the pointers, so
    // the globals must let go of them here.
    CurrentGameTypeActor = nullptr;
    Current2ndPlayerGameTypeActor = nullptr;
}

} // namespace
