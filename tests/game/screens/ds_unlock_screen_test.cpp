// The handheld unlock screen over injected link results: the status by link state, the fall
// back after 3 s of silence, the unlock saved at once, the return only after the handheld has
// gone quiet, a message that fills all 16 bytes, and the way back to the map with the level list
// that led there. Also the developers' level list.
#include "engine/console/handheld_link.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "game/screens/dev_level_select_screen.h"
#include "game/screens/ds_unlock_screen.h"
#include "game/screens/environment_selection_screen.h"
#include "platform/mp/mp.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/support/at_revision.h"
#include "tests/support/report_capture.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using Unlock = VelbinDSUnlockScreen;

class HandheldUnlockTest : public CLevelSelectTest {
  protected:
    HandheldUnlockTest() : mScene(640, 480) {}
    void SetUp() override {
        CLevelSelectTest::SetUp();
        MPTestSetStepResult(0);
        MPTestSetDelivered(1, nullptr, 0);
        initWiiDsComm();
        mScene.disc.add("art/ui/WiiSwapPrince.tex",
                        makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        mScene.disc.mount();
        // The road here: the map with the grass list open, then this screen.
        mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 0);
        mMgr->gotoNewScreen(eScrDSUnlock, 0);
        mScreen.mOwner = mMgr.get();
        mMgr->mCurScreen = &mScreen;
    }
    void TearDown() override {
        mScreen.kill();
        killWiiDsComm();
        MPTestSetStepResult(0);
        MPTestSetDelivered(1, nullptr, 0);
        CLevelSelectTest::TearDown();
    }
    // The handheld sends these 16 bytes from now on (null: it is quiet).
    static void handheldSends(const char* text, bool fillAll = false) {
        if (!text) {
            MPTestSetDelivered(1, nullptr, 0);
            return;
        }
        unsigned char message[16] = {};
        std::memcpy(message, text, std::strlen(text));
        if (fillAll) {
            std::memset(message + std::strlen(text), 'x', 16 - std::strlen(text));
        }
        MPTestSetDelivered(1, message, 16);
    }
    // Updates of 1/60 s for the time.
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) {
            mScreen.update(kFrame, false);
        }
    }

    CUiTestScene mScene;
    CScratchSaveMemory mSaveMemory;
    Unlock mScreen;
};

TEST_F(HandheldUnlockTest, MessagesThatAreNotTheReplyOnlyConnectAndSilenceFallsBack) {
    ASSERT_TRUE(mScreen.init(0));
    EXPECT_EQ(mScreen.mLinkState, Unlock::eWaiting);
    const int statuses[] = {Unlock::statusStringId(0), Unlock::statusStringId(1), Unlock::statusStringId(2)};
    EXPECT_EQ(std::vector<int>(std::begin(statuses), std::end(statuses)), std::vector<int>({29, 26, 30}));
    // Drawn smaller than it was laid out, but in the interim and 0.8 builds (0: the default 6.0).
    EXPECT_EQ(mScreen.mInstructions.mParams.fontSize, atRevision(5.0f, 0.0f, 0.0f));
    handheldSends("HELLO");
    run(5.0f);
    // The 0.8 build's screen never talks to a handheld.
    EXPECT_EQ(mScreen.mLinkState, atRevision(Unlock::eConnected, Unlock::eConnected, Unlock::eWaiting))
        << "for as long as messages come";
    handheldSends(nullptr);
    run(2.9f);
    EXPECT_EQ(mScreen.mLinkState, atRevision(Unlock::eConnected, Unlock::eConnected, Unlock::eWaiting));
    run(0.2f);
    EXPECT_EQ(mScreen.mLinkState, Unlock::eWaiting) << "3 s after the last message";
    EXPECT_FALSE(gGame->getSaveSettings().mHandheldUnlocked);
    EXPECT_EQ(top().mType, eScrDSUnlock);
}

TEST_F(HandheldUnlockTest, TheReplyUnlocksAndSavesAndTheScreenLeavesOnlyAfterSilence) {
    // The 0.8 build's screen keeps its first state and unlocks, saves and plays nothing.
    const bool link = !isEarlyRevision();
    ASSERT_TRUE(mScreen.init(0));
    CReportCapture report;
    handheldSends("UNLOCK!");
    run(0.1f);
    EXPECT_EQ(mScreen.mLinkState, link ? Unlock::eUnlocked : Unlock::eWaiting);
    EXPECT_EQ(mScreen.mUnlocked, link);
    EXPECT_EQ(gGame->getSaveSettings().mHandheldUnlocked != 0, link);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName) != "", link) << "saved at once";
    EXPECT_EQ(report.text().find("Message: UNLOCK!\n") != std::string::npos, link) << report.text();
    run(6.0f);
    EXPECT_EQ(top().mType, eScrDSUnlock) << "a handheld that keeps sending keeps the screen";
    handheldSends(nullptr);
    run(2.9f);
    EXPECT_EQ(top().mType, eScrDSUnlock);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::BonusPoints), 0);
    run(0.2f);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::BonusPoints), link ? 1 : 0);
    // The line has no line feed of its own: the next one carries on from it.
    debugPrintf("|\n");
    EXPECT_EQ(report.text().find("Return to Level Select!|\n") != std::string::npos, link) << report.text();
    if (!link) {
        run(10.0f);
        EXPECT_EQ(top().mType, eScrDSUnlock) << "left only by its button";
        EXPECT_EQ(mScreen.mLinkState, Unlock::eWaiting);
        EXPECT_FALSE(gGame->getSaveSettings().mHandheldUnlocked);
        return;
    }
    EXPECT_EQ(top().mType, eScrEnvironmentSelect);
    ASSERT_EQ(top().mOverlayCount, 1) << "the list that led here opens again";
    EXPECT_EQ(top().mOverlays[0].mType, eScrLevelSelectOverlay);
}

TEST_F(HandheldUnlockTest, AMessageFillingAllSixteenBytesIsReadAsSixteenCharacters) {
    ASSERT_TRUE(mScreen.init(0));
    CReportCapture report;
    handheldSends("UNLOCK!", true);
    run(0.1f);
    const bool link = !isEarlyRevision();
    EXPECT_EQ(mScreen.mLinkState, link ? Unlock::eConnected : Unlock::eWaiting)
        << "the reply and more is not the reply";
    EXPECT_EQ(report.text().find("Message: UNLOCK!xxxxxxxxx\n") != std::string::npos, link) << report.text();
}

TEST_F(HandheldUnlockTest, TheLeftButtonLeavesAndTheMapComesBackOnTheListsEnvironment) {
    // The cavern's list led here: it left its environment for the map.
    setTable({levelRow(1, 0), levelRow(2, 1), levelRow(3, 1)});
    mMgr->gotoPrevScreen();
    mMgr->clearOverlays();
    mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 1);
    mMgr->gotoNewScreen(eScrDSUnlock, 0);
    // The 0.8 build's list leaves no environment: its map starts on the last level played's
    // (none here, so the first open one: the cavern too, the grass holding only its handheld
    // level).
    const bool early = isEarlyRevision();
    game().mPendingEnvironment = early ? -1 : 1;
    ASSERT_TRUE(mScreen.init(0));
    mScreen.leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrEnvironmentSelect);
    ASSERT_EQ(top().mOverlayCount, 1);
    EXPECT_EQ(top().mOverlays[0].mParam, 1u);
    writeEnvironmentMapArt(mScene.disc);
    VelbinEnvironmentSelectionScreen map;
    map.mOwner = mMgr.get();
    ASSERT_TRUE(map.init(0));
    EXPECT_EQ(map.mCurrentArea, 1) << "the icon on the cavern, whatever the progress says";
    EXPECT_EQ(game().mPendingEnvironment, -1);
    map.kill();
}

TEST_F(HandheldUnlockTest, WithoutItsBackgroundInitFails) {
    CTempDisc bare;
    bare.mount();
    EXPECT_FALSE(mScreen.init(0));
}

TEST_F(HandheldUnlockTest, TheDevelopersListStartsAnyLevelButRaces) {
    setTable({levelRow(1, 0), levelRow(2, 0, true), levelRow(3, 1)});
    mMgr->mNumContexts = 0;
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    mMgr->gotoNewScreen(eScrDevLevelSelect, 0);
    VelbinDevLevelSelectScreen list;
    list.mOwner = mMgr.get();
    ASSERT_TRUE(list.init(0));
    ASSERT_EQ(list.mLevelMenu.mItemCount, 2);
    EXPECT_EQ(list.mLevelMenu.mItems[1].mStringId, 3);
    EXPECT_FALSE(list.mLevelMenu.mItems[1].mHasHotspot);
    list.mLevelMenu.mHighlighted = 1;
    list.okPressed(0);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 1);
    EXPECT_EQ(top().mType, eScrGameLoading);
    EXPECT_EQ(top().mParam, 2u);
    mMgr->gotoPrevScreen();
    list.backPressed(0);
    EXPECT_EQ(top().mType, eScrMainMenu);

    setTable({levelRow(2, 0, true)});
    VelbinDevLevelSelectScreen empty;
    empty.mOwner = mMgr.get();
    ASSERT_TRUE(empty.init(0));
    mMgr->gotoNewScreen(eScrDevLevelSelect, 0);
    empty.okPressed(0);
    EXPECT_EQ(top().mType, eScrDevLevelSelect) << "an empty list starts nothing";
}

TEST_F(HandheldUnlockTest, TheEarlyDevelopersListShowsTheFileNamesOfLevelsNamedBy166) {
    Velbin::LevelProperty first = levelRow(166, 0), second = levelRow(166, 1);
    std::strcpy(first.mFileName, "TowerA.lvl");
    std::strcpy(second.mFileName, "TowerB.lvl");
    setTable({first, levelRow(7, 0), second});
    VelbinDevLevelSelectScreen list;
    list.mOwner = mMgr.get();
    ASSERT_TRUE(list.init(0));
    const VelbinMenu& menu = list.mLevelMenu;
    ASSERT_EQ(menu.mItemCount, 3);
    const bool early = isEarlyRevision();
    const struct {
        int item;
        const char* fileName; // shown in the 0.8 build
        int stringId;
    } cases[] = {{0, "TowerA.lvl", 166}, {1, nullptr, 7}, {2, "TowerB.lvl", 166}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const VelbinMenu::Item& item = menu.mItems[c.item];
        if (early && c.fileName) {
            EXPECT_EQ(item.mStringId, -1);
            EXPECT_STREQ(item.mText, c.fileName);
        } else {
            EXPECT_EQ(item.mStringId, c.stringId);
        }
        EXPECT_FALSE(item.mHasHotspot);
        EXPECT_FALSE(item.mLocked);
        EXPECT_EQ(menu.getMenuItemValue(c.item), c.item);
    }
}

} // namespace
