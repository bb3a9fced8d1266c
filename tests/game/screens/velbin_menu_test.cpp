// The text menu: the highlight walked with up and down (locks, wrapping, choose-on-release),
// the pointer's hover, the automatic scrolling with hotspots kept for items off the area, the
// refusals past its room, and the build's no-picture value.
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/screens/velbin_menu.h"
#include "game/screens/velbin_overlay.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/ui_test_font.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kSoundMenuScroll = 1;

class VelbinMenuTest : public ::testing::Test {
  protected:
    CSoundCueSetup mCues{{"MenuScroll"}};
    void SetUp() override {
        ASSERT_TRUE(loadUiTestFont(mFont));
        mSavedRoman = gRomanFont;
        gRomanFont = &mFont;
        String error;
        CStrList warnings;
        scroll().cache("MenuScroll", error, warnings, false);
        mMgr = std::make_unique<CRecordingMgr>();
        mOwner.mOwner = mMgr.get();
        mMgr->mCurScreen = &mOwner; // the owner takes the pointers
        mMenu.finalizeInit(&mOwner);
    }
    void TearDown() override {
        mMgr->mCurScreen = nullptr;
        mMgr.reset();
        scroll() = -1;
        gRomanFont = mSavedRoman;
        gVelbinOverlay->mTexts.n(0);
        gVelbinOverlay->mImages.n(0);
    }
    static HSound& scroll() { return *VelbinGlobalAssets::getSound(kSoundMenuScroll); }
    static int scrolls() { return CSoundCueSetup::liveInstancesOf(scroll()); }
    void addItems(int n, bool hotspot = false) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(mMenu.addUnlocalizedItem("item", hotspot, false, nullptr));
        }
    }

    CBitFont mFont;
    CBitFont* mSavedRoman = nullptr;
    std::unique_ptr<CRecordingMgr> mMgr;
    VelbinBaseScreen mOwner;
    VelbinMenu mMenu;
};

// An unlocalized item is as tall as its digits in the release; in the 0.8 build as tall as a
// localized item of the font (two spacings and the line, its cell at the size), so a point just
// below its glyphs hits.
TEST_F(VelbinMenuTest, AnUnlocalizedItemIsAsTallAsItsRevisionMakesIt) {
    ASSERT_TRUE(mMenu.addUnlocalizedItem("1 - 2", true, false, nullptr));
    mFont.setFontSize(mMenu.mHighlightedSize);
    const float digits = float(mFont.getTextHeight("1"));
    const float localized = 2.0f * mMenu.mExtraLineSpacing + float(int(float(mFont.maxGlyphHeight) * mFont.scale));
    ASSERT_NE(digits, localized);
    const VelbinMenu::Item& item = mMenu.mItems[0];
    EXPECT_FLOAT_EQ(item.mBottom - item.mTop, isEarlyRevision() ? localized : digits);
}

// An item's pictures start at the build's no-picture value, the count of its UI pictures; a
// picture at that value is not drawn.
TEST_F(VelbinMenuTest, ItemsStartWithTheBuildsNoPictureValue) {
    const int marker[3] = {96, 96, 97}; // by ERevision: release, interim, early
    const int expected = marker[int(gBuildRevision)];
    EXPECT_EQ(VelbinMenu::noPicture(), expected);
    EXPECT_EQ(mMenu.mItems[5].mPicture, expected) << "from the reset";
    ASSERT_TRUE(mMenu.addUnlocalizedItem("", false, false, nullptr));
    ASSERT_TRUE(mMenu.addItem(1, false, false, nullptr));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mMenu.mItems[i].mPicture, expected) << i;
        EXPECT_EQ(mMenu.mItems[i].mHighlightedPicture, expected) << i;
    }
}

TEST_F(VelbinMenuTest, UpAndDownMoveTheHighlightPastNoLock) {
    addItems(3);
    mMenu.mItems[0].mLocked = true;
    mMenu.mHighlighted = 1;
    mMenu.pressUp(0);
    EXPECT_EQ(mMenu.mHighlighted, 1) << "a locked item keeps the highlight where it is";
    EXPECT_EQ(scrolls(), 1) << "\"MenuScroll\" plays all the same";
    mMenu.pressDown(0);
    mMenu.pressDown(0);
    EXPECT_EQ(mMenu.mHighlighted, 2) << "without wrapping the end stops it";
    mMenu.mWrap = true;
    mMenu.pressDown(0);
    EXPECT_EQ(mMenu.mHighlighted, 2) << "wrapping onto the locked first item";
    mMenu.mItems[0].mLocked = false;
    mMenu.pressDown(0);
    EXPECT_EQ(mMenu.mHighlighted, 0);
    mMenu.pressUp(0);
    EXPECT_EQ(mMenu.mHighlighted, 2);
    mMenu.setSelected(1);
    EXPECT_EQ(mMenu.mHighlighted, 1);
    mMenu.mItems[0].mLocked = true;
    mMenu.setSelected(0);
    EXPECT_EQ(mMenu.mHighlighted, 1) << "a locked item is never selected";
}

TEST_F(VelbinMenuTest, ChooseOnReleaseIgnoresUpAndDownAndFollowsThePointer) {
    addItems(3, true);
    mMenu.mChooseOnRelease = true;
    CSoundCueSetup::stopAll();
    mMenu.pressDown(0);
    mMenu.pressUp(0);
    EXPECT_EQ(mMenu.mHighlighted, 0);
    EXPECT_EQ(scrolls(), 0);
    // A pointer over item 2 highlights and hovers it, with the scroll sound.
    mOwner.mHotspotStates[2] = 1;
    mMenu.update(1.0f / 60.0f);
    EXPECT_EQ(mMenu.mHighlighted, 2);
    EXPECT_EQ(mMenu.mHovered, 2);
    EXPECT_EQ(scrolls(), 1);
    mOwner.mHotspotStates[2] = -1;
    mMenu.update(1.0f / 60.0f);
    EXPECT_EQ(mMenu.mHovered, -1);
    EXPECT_EQ(mMenu.mHighlighted, 2);
    // The chosen item takes the chosen colours, the highlighted one the normal ones.
    mMenu.mChosenColour = 0xFF00FF00u;
    mMenu.mChosen = 1;
    float size;
    unsigned colour, outline;
    mMenu.getItemTextParams(1, size, colour, outline);
    EXPECT_EQ(colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(size, mMenu.mHighlightedSize);
    mMenu.getItemTextParams(2, size, colour, outline);
    EXPECT_EQ(colour, mMenu.mNormalColour);
    EXPECT_FLOAT_EQ(size, mMenu.mHighlightedSize);
}

TEST_F(VelbinMenuTest, AnItemBelowTheAreaScrollsUpToItsBottomAndOffAreaItemsKeepHotspots) {
    mMenu.mAreaTop = 0.0f;
    mMenu.mAreaBottom = 50.0f;
    addItems(20, true);
    ASSERT_GT(mMenu.mItems[15].mTop, 50.0f) << "the test needs item 15 below the area";
    mMenu.setSelected(15);
    mMenu.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mMenu.mItems[15].mBottom + mMenu.mScrollY, 50.0f);
    const float scrolled = mMenu.mScrollY;
    mMenu.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mMenu.mScrollY, scrolled) << "visible now: no more scrolling";

    gVelbinOverlay->mTexts.n(0);
    mMenu.render();
    EXPECT_EQ(mOwner.mHotspotCount, 20) << "every item keeps its hotspot";
    EXPECT_FLOAT_EQ(mOwner.mHotspotPoints[0].y, mMenu.mItems[0].mTop + mMenu.mScrollY);
    int shown = 0;
    for (int i = 0; i < mMenu.mItemCount; ++i) {
        const VelbinMenu::Item& item = mMenu.mItems[i];
        shown += item.mBottom + mMenu.mScrollY >= 0.0f && item.mTop + mMenu.mScrollY <= 50.0f;
    }
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 20);
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, shown * 9) << "eight outline copies and the text per shown item";

    // Back above the area: the item's top meets the area's top.
    mMenu.setSelected(0);
    mMenu.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mMenu.mItems[0].mTop + mMenu.mScrollY, 0.0f);
}

TEST_F(VelbinMenuTest, ItemsPastTheRoomAreRefusedAndLongTextsCut) {
    CReportCapture report;
    ASSERT_TRUE(mMenu.addUnlocalizedItem("0123456789012345678901234567890123456789", false, false, nullptr));
    EXPECT_EQ(std::string(mMenu.mItems[0].mText), "0123456789012345678901234567890");
    EXPECT_NE(report.text().find("at most 31 characters"), std::string::npos) << report.text();
    addItems(VelbinMenu::kMaxItems - 1);
    EXPECT_EQ(mMenu.mItemCount, VelbinMenu::kMaxItems);
    EXPECT_FALSE(mMenu.addUnlocalizedItem("one more", false, false, nullptr));
    EXPECT_FALSE(mMenu.addItem(5, false, false, nullptr));
    EXPECT_EQ(mMenu.mItemCount, VelbinMenu::kMaxItems);
    EXPECT_NE(report.text().find("at most 128 items"), std::string::npos);
    mMenu.kill();
    EXPECT_EQ(mMenu.mItemCount, 0);
    EXPECT_FALSE(mMenu.mActive);
}

TEST_F(VelbinMenuTest, ColumnsFillDownThenAcross) {
    mMenu.mColumnLayout = true;
    mMenu.mRowsPerColumn = 2;
    mMenu.mColumnSpacing = 100.0f;
    mMenu.mFirstItemX = 200.0f;
    mMenu.mFirstItemY = 50.0f;
    addItems(3);
    EXPECT_FLOAT_EQ(mMenu.mItems[0].mTop, 50.0f);
    EXPECT_FLOAT_EQ(mMenu.mItems[2].mTop, 50.0f) << "the third item starts the second column";
    EXPECT_FLOAT_EQ(mMenu.mItems[2].mLeft - mMenu.mItems[0].mLeft, 100.0f);
    EXPECT_GT(mMenu.mItems[1].mTop, 50.0f);
}

} // namespace
