// The road from the environment map to a level under the real screen manager, which builds the
// screens, routes the remotes' pointers to their hotspots and drives the list's menu: a player
// points at an area and clicks, the icon walks, the manager opens that environment's list, the
// player clicks a level and the right button leads to its loading screen. Then the handheld
// level's detour through the unlock screen and back to the same list.
#include "engine/ground/os/revision.h"
#include "game/screens/ds_unlock_screen.h"
#include "game/screens/environment_selection_screen.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/screen_mgr.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class LevelSelectRoadTest : public CLevelSelectTest {
  protected:
    LevelSelectRoadTest() : mScene(640, 480) {}
    void SetUp() override {
        CLevelSelectTest::SetUp();
        // Grass: two levels and its handheld level; the cavern after.
        setTable({levelRow(1, 0), levelRow(2, 0), levelRow(3, 0), levelRow(4, 1)});
        complete(0, {0});
        for (const char* name : {"StageSelectGrass", "StageSelectCavern", "WiiSwapPrince"}) {
            mScene.disc.add(std::string("art/ui/") + name + ".tex",
                            makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        }
        writeEnvironmentMapArt(mScene.disc);
        mSceneScope = std::make_unique<CLevelSelectSceneScope>(mScene.font);
        for (int k = 0; k < 4; ++k) {
            gVelbinInput->mConnected[k] = true;
            pointAt(k, -100.0f, -100.0f);
        }
        mRoad = std::make_unique<CGameScreenMgrScope>();
        mRoad->gotoNewScreen(eScrMainMenu, 0);
        mRoad->gotoNewScreen(eScrEnvironmentSelect, 0);
    }
    void TearDown() override {
        mRoad.reset();
        mSceneScope.reset();
        CLevelSelectTest::TearDown();
    }
    static void pointAt(int k, float x, float y) {
        gVelbinInput->mCursorX[k] = x;
        gVelbinInput->mCursorY[k] = y;
    }
    // One frame of the game: input, then the update.
    void frame(float dt = kFrame) {
        mRoad->processInput(dt);
        mRoad->update(dt);
    }
    // Controller 0 at (x, y) presses and releases the action button, a frame each.
    void click(float x, float y) {
        pointAt(0, x, y);
        frame();
        setActionButton(0, true);
        frame();
        setActionButton(0, false);
        frame();
    }
    const VelbinScreenMgr::VelbinScreenContext& road() const { return mRoad->mContexts[mRoad->mNumContexts - 1]; }
    VelbinLevelSelectScreenOverlay* list() const {
        return dynamic_cast<VelbinLevelSelectScreenOverlay*>(mRoad->getCurrentOverlay());
    }
    // The list item's middle on the screen.
    CVector2D itemAt(int item) const {
        const VelbinMenu::Item& i = list()->mLevelMenu.mItems[item];
        return CVector2D((i.mLeft + i.mRight) / 2.0f, (i.mTop + i.mBottom) / 2.0f);
    }

    CUiTestScene mScene;
    std::unique_ptr<CLevelSelectSceneScope> mSceneScope;
    std::unique_ptr<CGameScreenMgrScope> mRoad;
};

TEST_F(LevelSelectRoadTest, FromTheMapThroughTheListToTheLoadingScreen) {
    frame();
    auto* map = dynamic_cast<VelbinEnvironmentSelectionScreen*>(mRoad->getCurrentScreen());
    ASSERT_NE(map, nullptr) << "the manager built the map";
    EXPECT_EQ(map->mCurrentArea, 0) << "on the grass, the one open environment";

    click(200.0f, 400.0f); // inside the grass's area
    EXPECT_TRUE(map->mOpenLevelListPending);
    EXPECT_FLOAT_EQ(map->mMoveDuration, 0.2f) << "a walk in place";
    for (int i = 0; i < 20 && !list(); ++i) {
        frame();
    }
    ASSERT_NE(list(), nullptr) << "the walk ended in the grass's list";
    EXPECT_EQ(mRoad->getCurrentScreen(), map) << "the map stays below";
    EXPECT_EQ(road().mType, eScrEnvironmentSelect);
    ASSERT_EQ(road().mOverlayCount, 1);
    EXPECT_EQ(road().mOverlays[0].mParam, 0u);
    ASSERT_EQ(list()->mLevelMenu.mItemCount, 3);
    EXPECT_FALSE(list()->mLevelMenu.mItems[1].mLocked) << "the first level is done";

    const CVector2D second = itemAt(1);
    click(second.x, second.y);
    EXPECT_EQ(list()->mChosenLevel, 1);
    list()->rightSoftButtonPressed(0);
    EXPECT_EQ(road().mType, eScrGameLoading);
    EXPECT_EQ(road().mParam, 1u);
    const VelbinScreenMgr::VelbinScreenContext& below = mRoad->mContexts[mRoad->mNumContexts - 2];
    EXPECT_EQ(below.mType, eScrEnvironmentSelect);
    EXPECT_EQ(below.mOverlayCount, 1) << "the list's entry waits for the way back";
}

TEST_F(LevelSelectRoadTest, TheHandheldLevelsDetourReturnsToTheSameList) {
    frame();
    click(200.0f, 400.0f);
    for (int i = 0; i < 20 && !list(); ++i) {
        frame();
    }
    ASSERT_NE(list(), nullptr);
    const CVector2D handheld = itemAt(2);
    click(handheld.x, handheld.y);
    if (isInterimRevision()) {
        // The interim list unlocked the handheld levels as it opened: no detour.
        EXPECT_FALSE(list()->mNeedsHandheldUnlock);
        list()->rightSoftButtonPressed(0);
        EXPECT_EQ(road().mType, eScrGameLoading);
        EXPECT_EQ(road().mParam, 2u);
        return;
    }
    EXPECT_TRUE(list()->mNeedsHandheldUnlock);
    list()->rightSoftButtonPressed(0);
    EXPECT_EQ(road().mType, eScrDSUnlock);
    // The 0.8 build's map keeps no environment: the list's entry alone brings it back.
    EXPECT_EQ(game().mPendingEnvironment, isEarlyRevision() ? -1 : 0);
    frame();
    ASSERT_NE(dynamic_cast<VelbinDSUnlockScreen*>(mRoad->getCurrentScreen()), nullptr);
    EXPECT_EQ(list(), nullptr);

    // Back as the unlock screen leaves: the map built anew on the grass, its list open again.
    game().getSaveSettings().mHandheldUnlocked = 1;
    mRoad->getCurrentScreen()->leftSoftButtonPressed(0);
    frame();
    auto* map = dynamic_cast<VelbinEnvironmentSelectionScreen*>(mRoad->getCurrentScreen());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mCurrentArea, 0);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->mEnvironment, 0);
    EXPECT_EQ(game().mPendingEnvironment, -1);
    click(handheld.x, handheld.y);
    EXPECT_FALSE(list()->mNeedsHandheldUnlock) << "unlocked now: the level can be started";
}

} // namespace
