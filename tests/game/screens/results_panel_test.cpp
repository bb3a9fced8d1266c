// The results panel: its timeline (intro, slide in, settle, shown, slide out, done), which
// button presses count, the counting values, the rows' fade, the titles with and without a
// winner, the crown's frames and the shimmer's sweeps; the 0.8 build's shorter slide, wider
// columns and rows without borders.
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/screens/results_panel.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "tests/game/screens/results_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>

namespace {

using ResultsPanel = VelbinResultsPanel;

// The panel takes its button presses from the screen manager's current overlay, so each test runs
// with a manager and an overlay of its own behind gVelbinScreenMgr. A test adds rows, starts the
// panel with finalizeInit(), moves its time on with update(), then reads its state or the texts
// that render() queued in gVelbinOverlay.
class ResultsPanelTest : public CResultsTest {
  protected:
    void SetUp() override {
        CResultsTest::SetUp();
        mSavedMgr = gVelbinScreenMgr;
        gVelbinScreenMgr = &mMgr;
        mMgr.mCurOverlay = &mOverlay;
        mPanel.resetVars();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, mOverlay before mMgr, so without this the
        // manager would be left holding a pointer to a dead overlay.
        mMgr.mCurOverlay = nullptr;
        gVelbinScreenMgr = mSavedMgr;
        CResultsTest::TearDown();
    }
    // Button b of the overlay clicked by controller c (or back to idle with c = -1).
    void click(int b, int c) {
        // Idling every button first leaves at most the one asked for clicked.
        for (VelbinButton& button : mOverlay.mBottomButtons) {
            button.mState = VelbinButton::eIdle;
        }
        VelbinButton& button = mOverlay.mBottomButtons[b];
        button.mHidden = false;
        button.mState = c < 0 ? VelbinButton::eIdle : VelbinButton::eClicked;
        button.mOwner = c;
    }
    void step(float seconds) { mPanel.update(seconds); }

    VelbinScreenMgr mMgr;
    VelbinScreenMgr* mSavedMgr = nullptr;
    VelbinBaseScreen mOverlay;
    ResultsPanel mPanel;
};

TEST_F(ResultsPanelTest, SlidesInSettlesWaitsForAButtonAndSlidesOut) {
    mPanel.finalizeInit(nullptr, 0);
    EXPECT_TRUE(mPanel.mActive);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eIntro);
    click(1, 2); // a press in the intro is not seen
    mPanel.update(0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSlidingIn) << "no sprite: no intro";
    // The time that ended the intro is not carried over: the slide starts from 0, so in the
    // release it takes the 0.49 s and the 0.01 s below to reach 0.5 s.
    EXPECT_EQ(mPanel.mStateTime, 0.0f);
    const float slide = isEarlyRevision() ? 0.3f : 0.5f;
    step(slide - 0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSlidingIn) << "presses while sliding in are ignored";
    step(0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSettling);
    step(0.05f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSettling) << "and while settling";
    step(0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eShown);
    // Button 1 has been clicked since the intro. It has to go idle before the first update in
    // eShown, which would take it as a press and start the slide out.
    click(1, -1);
    step(2.0f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eShown) << "it waits for a button";
    mMgr.mCurOverlay = nullptr;
    click(0, 3);
    step(0.1f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eShown) << "no current overlay, no button";
    mMgr.mCurOverlay = &mOverlay;
    // Hidden only after click(), which unhides its button. Button 0 is still clicked by controller
    // 3 and the overlay is current again, so being hidden is all that holds the press back.
    mOverlay.mBottomButtons[0].mHidden = true;
    step(0.1f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eShown) << "a hidden button is not pressed";
    click(2, 3);
    mPanel.update(0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSlidingOut);
    step(slide - 0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSlidingOut);
    step(0.01f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eDone);
    mPanel.render();
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0) << "nothing drawn when done";
}

TEST_F(ResultsPanelTest, AnIntroSpritePlaysOnceWithItsCaptionBeforeTheSlide) {
    Sprite sprite;
    sprite.mLoaded = true;
    sprite.mFrameCount = 12;
    sprite.mFramesPerSecond = 10.0f;
    // Set so that the check below can see finalizeInit() clear it on the caller's own sprite; the
    // intro waits for the sprite to stop, which a looping one would not do.
    sprite.mLoop = true;
    mPanel.finalizeInit(&sprite, 1);
    EXPECT_EQ(sprite.mTime, 0.0f);
    EXPECT_FALSE(sprite.mLoop) << "once";
    click(0, 0);
    step(0.5f);
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eIntro) << "the sprite still plays; the press is ignored";
    mPanel.render();
    EXPECT_EQ(queuedCount(sid(81)), 9) << "the caption with its outline";
    ASSERT_NE(queued(sid(81)), nullptr);
    EXPECT_EQ(queued(sid(81))->colour, 0xFFFFA060u);
    step(0.6f); // past its tenth frame it stops
    EXPECT_EQ(mPanel.getState(), ResultsPanel::eSlidingIn);

    // A sprite that never loaded counts as none.
    Sprite unloaded;
    ResultsPanel other;
    other.resetVars();
    other.finalizeInit(&unloaded, 1);
    other.update(0.01f);
    EXPECT_EQ(other.getState(), ResultsPanel::eSlidingIn);
}

TEST_F(ResultsPanelTest, ValuesCountUpOverEightTenthsOfASecondAndRowsFadeInOneByOne) {
    // After the format come the column count, four values and four borders. All four values are
    // passed whatever the count, so the 99 here lies past the three columns and must not show.
    mPanel.addListItem(6, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPlain, 3, 200, 0, -5, 99, -1, -1, -1, -1);
    mPanel.addListItem(-1, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatCommas, 1, 1234567, 0, 0, 0, -1, -1, -1, -1);
    mPanel.addListItem(7, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPercent, 1, 75, 0, 0, 0, -1, -1, -1, -1);
    EXPECT_EQ(mPanel.mRows[2].mRowIndex, 2);
    mPanel.finalizeInit(nullptr, 0);
    // Counting runs from the start of the panel, not from eShown: after 0.4 of the 0.8 s the first
    // value stands at 200 * 0.4 / 0.8 = 100. The same update ends the intro.
    mPanel.update(0.4f);
    EXPECT_FLOAT_EQ(mPanel.mRows[0].mShown[0], 100.0f);
    EXPECT_EQ(mPanel.mRows[0].mShown[1], 0.0f);
    EXPECT_EQ(mPanel.mRows[0].mShown[2], -5.0f) << "a target of 0 or below shows at once";
    EXPECT_EQ(mPanel.mRows[0].mShown[3], 0.0f) << "columns past the count stay";
    // At 0.9 s the count would be 225, hence the clamp. This update also completes the slide in
    // either revision, which leaves only the settling before eShown.
    mPanel.update(0.5f);
    EXPECT_EQ(mPanel.mRows[0].mShown[0], 200.0f) << "clamped to the target";

    // Shown from here: row k fades in from 0.5 + 0.1 k s over 0.2 s (the 0.8 build: from 0.3 s).
    step(0.06f);
    ASSERT_EQ(mPanel.getState(), ResultsPanel::eShown);
    // Moves the table's times, written for the release, to the early build's start: 0.6 s becomes
    // 0.4 s, which is again 0.1 s into row 0's fade.
    const float early = isEarlyRevision() ? -0.2f : 0.0f;
    // Row 0 is half in at 0.6 s, (0.6 - 0.5) / 0.2 * 255 = 127. Row 2 starts at 0.7 s, when row 0
    // is just full, and reaches its own half at 0.8 s.
    struct {
        float time;
        unsigned alpha0, alpha2;
    } fades[] = {{0.4f, 0, 0}, {0.6f, 127, 0}, {0.7f, 255, 0}, {0.8f, 255, 127}, {2.0f, 255, 255}};
    for (const auto& f : fades) {
        SCOPED_TRACE(f.time);
        // The state's clock is set directly, so a case does not depend on the steps before it.
        mPanel.mStateTime = f.time + early;
        // Empties the queue, so that the lookups find this render's texts and not an earlier
        // case's.
        gVelbinOverlay->init();
        mPanel.render();
        const SOverlayText* plain = queued("200");
        const SOverlayText* percent = queued("75%");
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(percent, nullptr);
        // The alpha is the top byte of the colour. The tolerance of 1 takes up float rounding at
        // the half-way points.
        EXPECT_NEAR(double(plain->colour >> 24), double(f.alpha0), 1.0);
        EXPECT_NEAR(double(percent->colour >> 24), double(f.alpha2), 1.0);
        EXPECT_NE(queued("1,234,567"), nullptr) << "thousands separators";
        EXPECT_NE(queued("-5"), nullptr);
    }
    // Once sliding out, the rows are gone at once.
    click(0, 0);
    mPanel.update(0.01f);
    gVelbinOverlay->init();
    mPanel.render();
    // A faded row is still queued, with alpha 0, which is why the lookup can be dereferenced here.
    EXPECT_EQ(queued("200")->colour >> 24, 0u);
}

// The last column stands at the right, the others this far apart.
// The rows go to the log when the panel opens, each with its label and one value per column, so
// that a run's log holds the scores and counts its results showed.
TEST_F(ResultsPanelTest, EveryRowIsLoggedWithItsLabelAndItsColumns) {
    mPanel.addListItem(6, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPlain, 3, 200, 0, -5, 99, -1, -1, -1, -1);
    mPanel.addListItem(-1, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatCommas, 1, 1234567, 8, 8, 8, -1, -1, -1, -1);
    // finalizeInit() is what logs the rows added so far, so the capture has to be in place before
    // it.
    CReportCapture report;
    mPanel.finalizeInit(nullptr, 0);
    const std::string label(static_cast<const char*>(Velbin::Text.translateSIDToLocalizedKAVString(6)));
    // The log gets the targets, not the counting values, as no update has run. It also leaves out
    // the row's format (1234567 has no commas) and the values past the column count, here the 99
    // and the 8s.
    const std::string expected = "Results row '" + label + "': 200 0 -5\nResults row '': 1234567\n";
    EXPECT_NE(report.text().find(expected), std::string::npos) << report.text();
}

// The race results start their panel before they add its rows: those rows go to the log as
// they come, once each, after the rows the panel was started with.
TEST_F(ResultsPanelTest, RowsAddedOnceThePanelHasStartedAreLoggedAsTheyCome) {
    mPanel.addListItem(-1, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPictures, 2, 3, 7, 0, 0, -1, -1, -1, -1);
    CReportCapture report;
    mPanel.finalizeInit(nullptr, 0);
    mPanel.addListItem(53, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatCommas, 2, 0, 1, 0, 0, -1, -1, -1, -1);
    const std::string label(static_cast<const char*>(Velbin::Text.translateSIDToLocalizedKAVString(53)));
    // The whole text is compared, so the first row logged a second time when the next one arrives
    // would fail.
    EXPECT_EQ(report.text(), "Results row '': 3 7\nResults row '" + label + "': 0 1\n");
}

TEST_F(ResultsPanelTest, TheColumnsSpreadByTheirCountAndTheRevisionsSpacing) {
    const struct {
        int n;
        float spacing[3]; // by ERevision: release, interim, early
    } cases[] = {{1, {250, 250, 250}}, {2, {150, 150, 185}}, {3, {100, 100, 135}}, {4, {75, 75, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        mPanel.resetVars();
        // Targets below 0 show at once, so each column has its final text after a single short
        // update, and the differing numbers tell the columns apart.
        mPanel.addListItem(6, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPlain, c.n, -11, -12, -13, -14, -1, -1, -1,
                           -1);
        mPanel.finalizeInit(nullptr, ResultsPanel::kNoWinner);
        mPanel.update(0.01f);
        gVelbinOverlay->init();
        mPanel.render();
        const float spacing = c.spacing[int(gBuildRevision)];
        // The last column's value: three columns hold -11, -12 and -13, and -10 - 3 = -13.
        const std::string last = std::to_string(-10 - c.n);
        ASSERT_NE(queued(last), nullptr);
        const float right = queued(last)->x;
        if (c.n == 1) {
            EXPECT_GT(right, 500.0f) << "one column at the right";
        }
        for (int j = 0; j < c.n; ++j) {
            const std::string value = std::to_string(-11 - j);
            ASSERT_NE(queued(value), nullptr) << value;
            // Positions are measured back from the last column. With three columns in the release
            // they stand 200, 100 and 0 to the left of it; with one column the spacing is
            // multiplied by 0 and has no effect.
            EXPECT_FLOAT_EQ(queued(value)->x, right - spacing * float(c.n - 1 - j)) << value;
        }
    }
}

TEST_F(ResultsPanelTest, TheEarlyRowsKeepNoBorders) {
    // The border colours are too large for a signed int, so they are cast on the way in and
    // compared as unsigned below. addListItem() itself drops them in the early build, as nothing
    // else runs before the check.
    mPanel.addListItem(-1, 0xFFFE8828u, 0xFF751729u, ResultsPanel::eFormatPictures, 2, 3, 4, -1, -1, int(0xFFEFDD93u),
                       int(0xFFD3423Du), -1, -1);
    const unsigned kept[2] = {0xFFEFDD93u, 0xFFD3423Du};
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(mPanel.mRows[0].mBorders[j], isEarlyRevision() ? ResultsPanel::kNoBorder : kept[j]) << j;
    }
}

TEST_F(ResultsPanelTest, TheTitleAndTheCrownFollowTheWinner) {
    // Winner 0 is a real winner like 2; kNoWinner alone brings the other title.
    for (unsigned winner : {0u, 2u, ResultsPanel::kNoWinner}) {
        SCOPED_TRACE(winner);
        ResultsPanel panel;
        panel.resetVars();
        panel.finalizeInit(nullptr, winner);
        panel.update(0.01f);
        gVelbinOverlay->init();
        panel.render();
        EXPECT_EQ(queuedCount(sid(243)), winner == ResultsPanel::kNoWinner ? 0 : 9);
        EXPECT_EQ(queuedCount(sid(253)), winner == ResultsPanel::kNoWinner ? 9 : 0);
    }
    // The crown turns through its four quarters, one every tenth of a second (just over).
    mPanel.finalizeInit(nullptr, 0);
    int frames[6];
    for (int& f : frames) {
        // Read before the update, so the first entry is the starting frame. The five updates
        // between the six reads end at 0.11, 0.22 and so on to 0.55 s, each crossing one tenth,
        // and the fifth read wraps to 0.
        f = mPanel.mCrownFrame;
        mPanel.update(0.11f);
    }
    const int want[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(frames[i], want[i]) << i;
    }
}

TEST_F(ResultsPanelTest, TheShimmerSweepsFirstAfterATenthAndThenEvery21Seconds) {
    mPanel.finalizeInit(nullptr, 0);
    const VelbinShimmer& s = mPanel.mShimmer;
    EXPECT_EQ(s.mState, VelbinShimmer::eWaiting);
    mPanel.update(0.01f); // into the slide: the shimmer starts counting
    // This step and the next bracket the first sweep's start: still waiting after 0.18 s, sweeping
    // by 0.20 s.
    step(0.18f);
    EXPECT_EQ(s.mState, VelbinShimmer::eWaiting);
    step(0.02f);
    EXPECT_EQ(s.mState, VelbinShimmer::eSweeping);
    const float x0 = s.mX;
    step(0.1f);
    EXPECT_GT(s.mX, x0) << "moves right";
    // The sweep is over within this step, yet the position stays past the right edge for now; it
    // goes back to -400 in a later, waiting update.
    step(0.29f);
    EXPECT_EQ(s.mState, VelbinShimmer::eWaiting);
    EXPECT_GT(s.mX, 640.0f) << "swept past the right edge";
    // No button is clicked, so the panel stays up through the long wait. The two steps add up to
    // 21.01 s, just past the 21 s between sweeps.
    step(20.99f);
    EXPECT_EQ(s.mState, VelbinShimmer::eWaiting);
    EXPECT_EQ(s.mX, -400.0f) << "back at the left while waiting";
    step(0.02f);
    EXPECT_EQ(s.mState, VelbinShimmer::eSweeping);
}

TEST(ResultsPictureTest, OnlyPictureNumbers1To30HaveAPicture) {
    // Keeps the flag as it was when back is constructed, before the line below sets it, and puts
    // it back at the end of the test, as there is no fixture here to do so.
    struct SLoadedBack {
        bool loaded = gGlobalAssets.mLoaded;
        ~SLoadedBack() { gGlobalAssets.mLoaded = loaded; }
    } back;
    gGlobalAssets.mLoaded = true;
    const struct {
        int number;
        bool drawn;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {17, true}, {30, true}, {31, false}, {1000, false}};
    for (const auto& c : cases) {
        textureStruct* picture = resultsProfilePicture(c.number);
        EXPECT_EQ(picture != nullptr, c.drawn) << c.number;
        if (picture) {
            // The picture is the number's own entry counted from UiProfilePic00, so 17 gives
            // UiProfilePic00 + 17. Number 0 has no picture although the index would name that
            // first entry.
            EXPECT_EQ(picture, &gGlobalAssets.mImages[VelbinGlobalAsset::Image::UiProfilePic00 + c.number]);
        }
    }
}

} // namespace
