// The bonus-stage panel: the results' rating by completion band (a completion that is no number
// rating lowest), the completed shape's name by shape and set, each display's time and text
// height (the shape's line following its rise-hold-sink graph), a new trigger restarting the
// display, the busy state the tower waits on, and what each display draws.
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "game/core/asset_sets.h"
#include "game/screens/bonus_stage_hud.h"
#include "game/screens/tower_hud_screen.h"
#include "game/ui/language_str_map.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/quad_catcher.h"
#include "tools/content/ui_file_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Hud = VelbinBonusStageHUD;

// A lower band includes its upper edge: 0.1 still gives string 0, 0.25 gives 2 and 0.5 gives 3,
// while 1.0 already counts as full and gives 1. The ids do not follow the rating's order, so they
// cannot be compared to rank two results.
TEST(BonusStageHudTest, ResultsRateTheCompletionByItsBandAndShapesByTheirSet) {
    const struct {
        float completion;
        int id;
    } bands[] = {{-1.0f, 0}, {0.0f, 0},  {0.1f, 0},  {0.11f, 2}, {0.25f, 2}, {0.3f, 3},
                 {0.5f, 3},  {0.51f, 4}, {0.99f, 4}, {1.0f, 1},  {3.0f, 1}};
    for (const auto& b : bands) {
        Hud hud;
        hud.triggerBonusResults(b.completion);
        EXPECT_EQ(hud.mStringId, b.id) << b.completion;
        EXPECT_EQ(hud.mDisplay, Hud::eResults);
        // The ratio is kept as given, so -1 and 3 are not clamped although they rate as empty and
        // full.
        EXPECT_FLOAT_EQ(hud.mResultsRatio, b.completion);
    }
    Hud nan;
    // Every ordered comparison with a NaN is false, so a chain of upper limits would fall through
    // to its last case, the full rating. This pins that it does not.
    nan.triggerBonusResults(std::nanf(""));
    EXPECT_EQ(nan.mStringId, 0) << "no number rates lowest, not full";

    // Both tables are indexed by the shape's value, and a set that is neither of the two, such as
    // 7, takes the normal names.
    const int chest[] = {79, 45, 9, 61, 58}, normal[] = {66, 70, 12, 23, 46};
    for (int shape = 0; shape < 5; ++shape) {
        EXPECT_EQ(Hud::shapeStringId(Velbin::EShape(shape), Velbin::eShapeSetChest), chest[shape]) << shape;
        EXPECT_EQ(Hud::shapeStringId(Velbin::EShape(shape), Velbin::eShapeSetNormal), normal[shape]) << shape;
        EXPECT_EQ(Hud::shapeStringId(Velbin::EShape(shape), Velbin::EShapeSet(7)), normal[shape]) << shape;
    }
    Hud hud;
    hud.triggerShapesComplete(Velbin::eShapeCircle, Velbin::eShapeSetChest);
    EXPECT_EQ(hud.mStringId, 61);
    // The string stays at 61, the circle's from the chest set, though the set passed is now the
    // normal one. The display itself still starts.
    hud.triggerShapesComplete(Velbin::eShapeNone, Velbin::eShapeSetNormal);
    EXPECT_EQ(hud.mStringId, 61) << "another shape keeps the string";
    EXPECT_EQ(hud.mDisplay, Hud::eShapesComplete);
}

TEST(BonusStageHudTest, EachDisplayLastsItsTimeAtItsHeightAndANewTriggerRestartsIt) {
    Hud hud;
    EXPECT_FALSE(hud.isBusy());
    hud.update(0.1f);
    EXPECT_EQ(hud.mDisplay, Hud::eNone);

    hud.triggerBonusIntro();
    EXPECT_EQ(hud.mStringId, 11);
    EXPECT_TRUE(hud.isBusy());
    // Two steps of 0.5 add up to exactly 1 in a float, so the check after the second one shows
    // that a display ends only once its time is exceeded.
    hud.update(0.5f);
    EXPECT_FLOAT_EQ(hud.mTextY, 240.0f);
    hud.update(0.5f);
    EXPECT_TRUE(hud.isBusy()) << "exactly its second: not over yet";
    hud.triggerBonusResults(0.3f); // replaces the intro and starts afresh
    EXPECT_FLOAT_EQ(hud.mTime, 0.0f);
    // One and a half seconds would have ended the intro, so a display still running proves that
    // the results use their own length. The 0.6 that follows brings the time to 2.1, past the two
    // seconds.
    hud.update(1.5f);
    EXPECT_EQ(hud.mDisplay, Hud::eResults) << "the results' own two seconds";
    EXPECT_FLOAT_EQ(hud.mTextY, 385.0f);
    hud.update(0.6f);
    EXPECT_FALSE(hud.isBusy());
    EXPECT_FLOAT_EQ(hud.mTime, 0.0f);

    // The shape's line rises from 500 to 385 in 0.3 s, holds until 1.2 s, sinks by 1.5 s.
    hud.triggerShapesComplete(Velbin::eShapeStar, Velbin::eShapeSetNormal);
    const struct {
        // Halfway up the rise, at 0.15 s, the text has covered half of the 115 between 500 and
        // 385, which gives 442.5. Halfway down the sink, at 1.35 s, it passes the same height.
        float t, y;
    } graph[] = {{0.15f, 442.5f}, {0.3f, 385.0f}, {0.9f, 385.0f}, {1.2f, 385.0f}, {1.35f, 442.5f}, {1.5f, 500.0f}};
    float now = 0.0f;
    for (const auto& g : graph) {
        // update() takes the time gone by, not a point on the graph, so each step is the
        // difference from the one before.
        hud.update(g.t - now);
        now = g.t;
        EXPECT_NEAR(hud.mTextY, g.y, 0.01f) << g.t;
    }
    EXPECT_TRUE(hud.isBusy());
    hud.triggerShapesComplete(Velbin::eShapeHeart, Velbin::eShapeSetNormal); // a second one
    hud.update(0.15f);
    EXPECT_NEAR(hud.mTextY, 442.5f, 0.01f) << "rising again from the start";
    // 0.15 + 1.36 = 1.51, just over the 1.5 s counted from the second trigger.
    hud.update(1.36f);
    EXPECT_FALSE(hud.isBusy());
}

TEST(BonusStageHudTest, ResultsAndCompletedShapesStartTheGlobalSpriteOnceTheIntroDoesNot) {
    Sprite& sprite = *VelbinGlobalAssets::getSprite(0);
    // The sprite is shared by the whole program, so its playback fields are saved here and written
    // back at the end.
    const float time = sprite.mTime, speed = sprite.mSpeed, fade = sprite.mFadeDuration, left = sprite.mFadeRemaining;
    const bool loop = sprite.mLoop, hold = sprite.mHoldLastFrame;
    Hud hud;
    sprite.stop();
    hud.triggerBonusIntro();
    // A stopped sprite has a negative time, and the intro has to leave it that way.
    EXPECT_LT(sprite.mTime, 0.0f);
    const char* const what[] = {"results", "shape"};
    for (const char* w : what) {
        sprite.stop();
        // Looping and triple speed are set on purpose: a start that only rewound the time would
        // leave them and fail below.
        sprite.mLoop = true;
        sprite.mSpeed = 3.0f;
        // This compares pointers, not text, which works because w is copied from the same array.
        if (w == what[0]) {
            hud.triggerBonusResults(0.7f);
        } else {
            hud.triggerShapesComplete(Velbin::eShapeSquare, Velbin::eShapeSetChest);
        }
        EXPECT_FLOAT_EQ(sprite.mTime, 0.0f) << w;
        EXPECT_FALSE(sprite.mLoop) << w << ": once";
        EXPECT_FLOAT_EQ(sprite.mSpeed, 1.0f) << w;
        EXPECT_FALSE(sprite.mHoldLastFrame) << w;
    }
    sprite.mTime = time;
    sprite.mSpeed = speed;
    sprite.mFadeDuration = fade;
    sprite.mFadeRemaining = left;
    sprite.mLoop = loop;
    sprite.mHoldLastFrame = hold;
}

// English strings 0 to 79, each "ab" in the UI test font (two 5-pixel glyphs at size 6).
class BonusStageDrawTest : public CHudWidgetTest {
  protected:
    // The order matters: the string file goes onto the disc before it is mounted, and the disc is
    // mounted before Text.init() reads it. Eighty strings are enough because the highest id the
    // panel uses is 79.
    void SetUp() override {
        CHudWidgetTest::SetUp();
        STestStringMap map;
        for (int i = 0; i < 80; ++i) {
            map.strings.push_back({"S" + std::to_string(i), "ab"});
        }
        mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
        mScene.disc.mount();
        ASSERT_TRUE(Velbin::Text.init());
        Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    }
    void TearDown() override {
        // Text was given the address of the scene's font, so it is shut down before the base
        // fixture.
        Velbin::Text.kill();
        killMessage();
        CHudWidgetTest::TearDown();
    }
    // The bounds of the text drawn (the last of its nine copies); false when none is.
    bool drawnText(Hud& hud, SQuadBounds& text) {
        CQuadListCatcher catcher;
        hud.render(0.0f); // the alpha is not used
        if (catcher.screenLists.empty()) {
            return false;
        }
        EXPECT_EQ(catcher.screenLists.size(), 1u);
        const auto& all = catcher.screenLists.back();
        // Nine copies of two glyphs with four corners each make 72 vertices; the last eight are
        // therefore the copy on top.
        EXPECT_EQ(all.size(), 9u * 2 * 4);
        EXPECT_EQ(all.back().color, 0xFFECAF78u);
        text = boundsOf(std::vector<SD3DTLVertex>(all.end() - 8, all.end()));
        return true;
    }
};

TEST_F(BonusStageDrawTest, TheTextShowsCentredAtItsHeightAndTheResultsTextGoesForTheLastTenth) {
    Hud hud;
    SQuadBounds text{};
    EXPECT_FALSE(drawnText(hud, text)) << "no display";

    hud.triggerBonusIntro();
    hud.update(0.5f);
    ASSERT_TRUE(drawnText(hud, text));
    EXPECT_NEAR((text.left + text.right) / 2.0f, 320.0f, 0.5f);
    EXPECT_NEAR((text.top + text.bottom) / 2.0f, 240.0f, 1.5f);

    hud.triggerBonusResults(0.5f);
    hud.update(1.7f);
    ASSERT_TRUE(drawnText(hud, text)) << "at 85 % of its time";
    EXPECT_NEAR((text.top + text.bottom) / 2.0f, 385.0f, 1.5f);
    hud.update(0.1f);
    // The display must still be running here, or the missing text would only show that it had
    // ended and not that it hides at 1.8 of 2 seconds.
    ASSERT_TRUE(hud.isBusy());
    EXPECT_FALSE(drawnText(hud, text)) << "at 90 %";

    hud.triggerShapesComplete(Velbin::eShapeStar, Velbin::eShapeSetNormal);
    // 1.35 of 1.5 s is also 90 %, the point at which the results' text is already gone, but a
    // completed shape's text is still drawn.
    hud.update(1.35f);
    ASSERT_TRUE(drawnText(hud, text)) << "to the end";
    EXPECT_NEAR((text.top + text.bottom) / 2.0f, 442.5f, 1.5f) << "sinking";
    hud.update(0.2f);
    EXPECT_FALSE(drawnText(hud, text));
}

TEST_F(BonusStageDrawTest, TheTowerHudEndsTheDisplaysItsTowerStarts) {
    VelbinTowerHudScreen screen;
    screen.mBonusStageHUD.triggerShapesComplete(Velbin::eShapeSquare, Velbin::eShapeSetNormal);
    // Forty-five frames of 1/30 s only reach 1.5 s, which is not yet over; the forty-sixth passes
    // it. The panel gets its time through the screen's update alone.
    for (int i = 0; i < 46; ++i) {
        screen.update(1.0f / 30.0f, false);
    }
    EXPECT_FALSE(screen.mBonusStageHUD.isBusy()) << "1.5 s and a frame";
}

} // namespace
