// The race level list (labels per environment, nothing locked, the chosen level started, the
// way back, the art it needs), the mini-game menu (the first mini-game level, or nothing), and
// the menus of both level lists updated once a frame under the manager.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_input.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/lmpr_level_select_screen.h"
#include "game/screens/minigame_select_screen.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class RaceListTest : public CLevelSelectTest {
  protected:
    RaceListTest() : mScene(640, 480) {}
    void SetUp() override {
        CLevelSelectTest::SetUp();
        // Two grass races, a tower level, a cavern race, a grass race again.
        setTable(
            {levelRow(1, 0, true), levelRow(2, 0, true), levelRow(3, 0), levelRow(4, 1, true), levelRow(5, 0, true)});
        addUnlistedTail();
        mMgr->mNumContexts = 0;
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(eScrLMPRLevelSelect, 0);
    }
    // Twelve tower levels at the table's end, which the interim build's race list never reaches.
    static void addUnlistedTail() {
        for (int i = 0; i < 12; ++i) {
            Velbin::LevelProperties.add() = levelRow(90 + i, 2);
        }
    }
    void TearDown() override {
        mList.kill();
        CLevelSelectTest::TearDown();
    }
    void writeArt(bool withPanel) {
        for (const char* name : {"EnvSelectBack", "MultiplayerSelectionScreen"}) {
            if (withPanel || std::string(name) != "MultiplayerSelectionScreen") {
                mScene.disc.add(std::string("art/ui/") + name + ".tex",
                                makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
            }
        }
        mScene.disc.mount();
        mList.mOwner = mMgr.get();
        mMgr->mCurScreen = &mList;
    }

    CUiTestScene mScene;
    VelbinLMPRLevelSelectScreen mList;
};

TEST_F(RaceListTest, LabelsCountPerEnvironmentAndNothingIsLocked) {
    writeArt(true);
    ASSERT_TRUE(mList.init(0));
    const VelbinMenu& menu = mList.mLevelMenu;
    ASSERT_EQ(menu.mItemCount, 4);
    const struct {
        const char* text;
        int level;
    } items[] = {{"1 - 1", 0}, {"1 - 2", 1}, {"2 - 1", 3}, {"1 - 1", 4}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(menu.mItems[i].mText, items[i].text);
        EXPECT_EQ(menu.getMenuItemValue(i), items[i].level);
        EXPECT_FALSE(menu.mItems[i].mLocked);
    }
    EXPECT_EQ(mMgr->mCurScreen->mMenu, &menu) << "the manager drives the list";
    mList.update(kFrame, false);
    EXPECT_EQ(mList.mChosenNameSID, 1) << "the first item starts chosen";
}

// Fifteen races: the release lays them out in columns of eight from y 120; the 0.8 build in
// columns of seven from y 153 (7 + 7 + 1). The interim build leaves out the table's last twelve.
TEST_F(RaceListTest, EachRevisionLaysOutItsRaceColumns) {
    setTable({});
    for (int i = 0; i < 15; ++i) {
        Velbin::LevelProperties.add() = levelRow(i + 1, 0, true);
    }
    addUnlistedTail();
    writeArt(true);
    ASSERT_TRUE(mList.init(0));
    struct SRow {
        ERevision revision;
        int items;
        std::vector<int> columns; // items per column
        float top;
    } const expected[] = {
        {ERevision::Release, 15, {8, 7}, 120.0f},
        {ERevision::Interim, 15, {8, 7}, 120.0f},
        {ERevision::Early, 15, {7, 7, 1}, 153.0f},
    };
    const VelbinMenu& menu = mList.mLevelMenu;
    for (const SRow& row : expected) {
        if (row.revision != gBuildRevision) {
            continue;
        }
        ASSERT_EQ(menu.mItemCount, row.items);
        std::vector<int> columns;
        for (int i = 0; i < menu.mItemCount; ++i) {
            if (i == 0 || menu.mItems[i].mLeft != menu.mItems[i - 1].mLeft) {
                columns.push_back(0);
                EXPECT_EQ(menu.mItems[i].mTop, menu.mItems[0].mTop) << "each column starts at the top " << i;
            }
            ++columns.back();
        }
        EXPECT_EQ(columns, row.columns);
        EXPECT_FLOAT_EQ(menu.mItems[0].mTop, row.top);
    }
    // Races among the last twelve entries are never listed by the interim build.
    setTable({});
    for (int i = 0; i < 15; ++i) {
        Velbin::LevelProperties.add() = levelRow(i + 1, 0, true);
    }
    VelbinLMPRLevelSelectScreen shortList;
    shortList.mOwner = mMgr.get();
    ASSERT_TRUE(shortList.init(0));
    EXPECT_EQ(shortList.mLevelMenu.mItemCount, isInterimRevision() ? 3 : 15);
    shortList.kill();
}

TEST_F(RaceListTest, TheRightButtonStartsTheChosenRaceAndTheLeftGoesBack) {
    writeArt(true);
    ASSERT_TRUE(mList.init(0));
    mList.mHotspotStates[2] = 0; // controller 0 releases over the cavern race
    setActionButton(0, true);
    mList.update(kFrame, false);
    setActionButton(0, false);
    mList.update(kFrame, false);
    EXPECT_EQ(mList.mChosenNameSID, 4);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 1);
    mList.rightSoftButtonPressed(0);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), 2);
    EXPECT_EQ(top().mType, eScrGameLoading);
    EXPECT_EQ(top().mParam, 3u);
    mMgr->gotoPrevScreen();
    mList.leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrMainMenu);
}

TEST_F(RaceListTest, APressOfADisconnectedControllerHidesItsCursorButInTheEarlyBuild) {
    writeArt(true);
    ASSERT_TRUE(mList.init(0));
    mList.update(kFrame, false);         // the first race highlighted
    gVelbinInput->mConnected[0] = false; // the fixture puts the input back
    gVelbinInput->mCursorX[0] = 200.0f;
    const bool early = isEarlyRevision();
    const struct {
        bool held;
        EUICursorState release, early;
    } steps[] = {{true, eUICursorHidden, eUICursorPress}, {false, eUICursorHidden, eUICursorPoint}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.held);
        setActionButton(0, s.held);
        mList.update(kFrame, false);
        EXPECT_EQ(gVelbinInput->mUICursorState[0], early ? s.early : s.release);
        EXPECT_EQ(gVelbinInput->mCursorX[0], early ? 200.0f : 0.0f) << "the setter resets the cursor";
    }
}

TEST_F(RaceListTest, WithoutRacesTheRightButtonDoesNothingAndWithoutItsArtInitFails) {
    setTable({levelRow(3, 0)});
    writeArt(true);
    ASSERT_TRUE(mList.init(0));
    EXPECT_EQ(mList.mLevelMenu.mItemCount, 0);
    mList.rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrLMPRLevelSelect);
    mList.kill();

    CTempDisc bare; // the background alone
    bare.add("art/ui/EnvSelectBack.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    bare.mount();
    VelbinLMPRLevelSelectScreen list;
    EXPECT_FALSE(list.init(0));
}

TEST_F(RaceListTest, TheMiniGameMenuStartsTheFirstMiniGameLevel) {
    const struct {
        const char* what;
        std::vector<Velbin::LevelProperty> table;
        EVelbinScreenType screen;
        unsigned level;
    } cases[] = {
        {"the first of two",
         {levelRow(1, 0), levelRow(2, 0, false, Velbin::eGameTypeMiniGame),
          levelRow(3, 0, false, Velbin::eGameTypeMiniGame)},
         eScrGameLoading,
         1},
        {"none in the table", {levelRow(1, 0)}, eScrLMPRLevelSelect, 0},
    };
    int sounds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& row : c.table) {
            Velbin::LevelProperties.add() = row;
        }
        VelbinMinigameSelectScreen menu;
        menu.mOwner = mMgr.get();
        ASSERT_TRUE(menu.init(0));
        EXPECT_EQ(menu.mMenu, &menu.mMenuItems);
        EXPECT_EQ(menu.mMenuItems.mItemCount, 1);
        menu.okPressed(0);
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), ++sounds) << "the sound plays either way";
        EXPECT_EQ(top().mType, c.screen);
        if (c.screen == eScrGameLoading) {
            EXPECT_EQ(top().mParam, c.level);
            mMgr->gotoPrevScreen();
        }
        menu.backPressed(0);
        EXPECT_EQ(top().mType, eScrMainMenu);
        mMgr->gotoNewScreen(eScrLMPRLevelSelect, 0);
    }
}

// A manager that builds the two real level lists and recording screens for the rest.
class CLevelListMgr : public CRecordingMgr {
  protected:
    VelbinBaseScreen* createScreen(EVelbinScreenType type) override {
        if (type == eScrLMPRLevelSelect) {
            return new VelbinLMPRLevelSelectScreen;
        }
        if (type == eScrLevelSelectOverlay) {
            return new VelbinLevelSelectScreenOverlay;
        }
        return CRecordingMgr::createScreen(type);
    }
};

// The menu updates recorded by the profiler while `step` runs.
template <typename Step> int menuUpdatesDuring(Step step) {
    int id = -1;
    for (ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext) {
        if (std::string(tag->mName) == "VelbinMenu_update") {
            id = tag->mId;
        }
    }
    EXPECT_GE(id, 0) << "the menu's update has no profile tag";
    profileReset();
    profileStart();
    step();
    profileStop();
    int count = 0;
    for (int i = 0; i < bufferInfo; ++i) {
        count += eventBuf[i].mCode == uint32_t(id | kProfileBeginEvent);
    }
    profileReset();
    return count;
}

// Both lists update their menu in their own update before they read it; the manager, which
// updates the menus of the screens it drives, must not update theirs a second time.
TEST_F(RaceListTest, EachLevelListsMenuIsUpdatedOnceAFrame) {
    writeArt(true);
    mScene.disc.add("art/ui/StageSelectGrass.tex",
                    makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    mScene.disc.mount();
    mMgr->mCurScreen = nullptr;
    CLevelListMgr mgr;
    // A screen of another kind whose menu the manager drives: once as well.
    mgr.mOnInit[eScrCredits] = [](CRecordingScreen& screen, unsigned) {
        screen.mMenu = &screen.mOwnMenu;
        return true;
    };
    struct SCase {
        const char* what;
        EVelbinScreenType screen;
        bool listOverlay;
    } cases[] = {
        {"race list", eScrLMPRLevelSelect, false},
        {"level list over the map", eScrEnvironmentSelect, true},
        {"a driven menu", eScrCredits, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        mgr.mNumContexts = 0;
        mgr.gotoNewScreen(eScrMainMenu, 0);
        mgr.gotoNewScreen(c.screen, 0);
        if (c.listOverlay) {
            mgr.gotoNewOverlay(eScrLevelSelectOverlay, 0);
        }
        mgr.update(kFrame); // builds them
        VelbinBaseScreen* listed = c.listOverlay ? mgr.mCurOverlay : mgr.mCurScreen;
        ASSERT_NE(listed, nullptr);
        ASSERT_NE(listed->mMenu, nullptr);
        EXPECT_EQ(menuUpdatesDuring([&] { mgr.update(kFrame); }), 1);
    }
    mgr.mNumContexts = 0;
    mgr.update(kFrame);
}

} // namespace
