// The game loading and unloading screens: the game screen each level row starts, the looping
// loading sprite stepped by at most 1/60 s a tick, and the ways back to the level select when a
// level cannot be played or the unloading target is gone.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/screens/game_loading_screen.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/frame_time.h"
#include "tests/support/report_capture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

Velbin::LevelProperty loadingRow(const char* file, int gameType, bool lmpr) {
    Velbin::LevelProperty p = {};
    std::snprintf(p.mFileName, sizeof(p.mFileName), "%s", file);
    p.mGameType = Velbin::EGameType(gameType);
    p.mIsLMPRLevel = lmpr;
    return p;
}

class GameLoadingTest : public CControlsTest {
  protected:
    GameLoadingTest() : mScene(64, 48) {}
    void SetUp() override {
        CControlsTest::SetUp();
        for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
            mSavedTable.push_back(Velbin::LevelProperties[i]);
        }
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p :
             {loadingRow("tower", 0, false), loadingRow("race", 0, true), loadingRow("sky", 1, false),
              loadingRow("mini", 2, false), loadingRow("strange", 7, false), loadingRow("nowhere", 0, false)}) {
            Velbin::LevelProperties.add() = p;
        }
        mSavedLevel = gGame->getCurrentLevelIndex();
        mMgr = std::make_unique<CRecordingMgr>();
    }
    void TearDown() override {
        mMgr.reset();
        // Loading a level loads its game type's set from the test's disc; those textures go with
        // the test's cache, so the set must not stay loaded for the tests after.
        gGameTypeAssets.releaseAssets();
        gEnvironmentAssets.releaseAssets();
        gLevelAssets.releaseAssets();
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p : mSavedTable) {
            Velbin::LevelProperties.add() = p;
        }
        gGame->setCurrentLevelIndex(mSavedLevel);
        CControlsTest::TearDown();
    }
    const VelbinScreenMgr::VelbinScreenContext& topContext() const { return mMgr->mContexts[mMgr->mNumContexts - 1]; }

    CUiTestScene mScene;
    std::unique_ptr<CRecordingMgr> mMgr;
    std::vector<Velbin::LevelProperty> mSavedTable;
    int mSavedLevel = -1;
};

TEST_F(GameLoadingTest, TheLevelRowPicksTheGameScreen) {
    const struct {
        unsigned level;
        EVelbinScreenType screen;
    } cases[] = {{0, eScrTowerGame}, {1, eScrLMPRGame}, {2, eScrSkydivingGame}, {3, eScrMiniGame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        mMgr->mNumContexts = 0;
        mMgr->gotoNewScreen(eScrGameLoading, c.level);
        VelbinGameLoadingScreen loading;
        loading.mOwner = mMgr.get();
        loading.mLevel = c.level;
        loading.mState = VelbinGameLoadingScreen::eLoaded;
        CReportCapture report;
        loading.update(kDt, false);
        EXPECT_EQ(topContext().mType, c.screen);
        EXPECT_NE(report.text().find("Level is done loading.\n"), std::string::npos);
    }
}

TEST_F(GameLoadingTest, ALevelThatCannotBePlayedGoesBackToTheSelectOnTheStack) {
    struct SCase {
        unsigned level;
        int state;
        const char* logged;
    } cases[] = {
        {5, VelbinGameLoadingScreen::eLoading, " !! Can't load level nowhere."}, // no such file
        {9, VelbinGameLoadingScreen::eLoading, " !! Can't load level ."},        // no such row
        {4, VelbinGameLoadingScreen::eLoaded, "Level 'strange' has a game type no screen plays.\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.level);
        mMgr->mNumContexts = 0;
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
        mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 0);
        mMgr->gotoNewScreen(eScrGameLoading, c.level);
        VelbinGameLoadingScreen loading;
        loading.mOwner = mMgr.get();
        loading.mLevel = c.level;
        loading.mState = c.state;
        CReportCapture report;
        loading.update(kDt, false);
        EXPECT_EQ(mMgr->mNumContexts, 2);
        EXPECT_EQ(topContext().mType, eScrEnvironmentSelect);
        EXPECT_EQ(gGame->getCurrentLevelIndex(), -1);
        const std::string& text = report.text();
        const size_t at = text.find(c.logged);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(c.logged, at + 1), std::string::npos) << "logged once";
    }
    // Without a select on the stack: the main menu.
    mMgr->mNumContexts = 0;
    mMgr->gotoNewScreen(eScrSplash, 0);
    mMgr->gotoNewScreen(eScrGameLoading, 5);
    VelbinGameLoadingScreen loading;
    loading.mOwner = mMgr.get();
    loading.mLevel = 5;
    loading.update(kDt, false);
    EXPECT_EQ(topContext().mType, eScrMainMenu);
}

// A level that cannot be loaded goes back where leaving a level goes (the map in game modes 0 to
// 2, the race list in mode 3), not to whichever list lies highest on the stack; only when that
// screen is not on the stack does the highest list, or the main menu, take it.
TEST_F(GameLoadingTest, ALevelThatCannotBeLoadedGoesWhereLeavingALevelGoes) {
    struct SCase {
        int mode;
        std::vector<EVelbinScreenType> below; // above the main menu, under the loading screen
        EVelbinScreenType expected;
    } cases[] = {
        {0, {eScrEnvironmentSelect, eScrMinigameSelect}, eScrEnvironmentSelect},
        {2, {eScrEnvironmentSelect, eScrMinigameSelect}, eScrEnvironmentSelect},
        {0,
         {eScrEnvironmentSelect, eScrDevLevelSelect},
         isEarlyRevision() ? eScrDevLevelSelect : eScrEnvironmentSelect},
        {1, {eScrEnvironmentSelect, eScrDevLevelSelect}, eScrEnvironmentSelect},
        {3, {eScrLMPRLevelSelect, eScrEnvironmentSelect}, eScrLMPRLevelSelect},
        {0, {eScrMinigameSelect}, eScrMinigameSelect},
    };
    const int savedMode = gGame->getGameMode();
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.below.size() << " below");
        gGame->setGameMode(c.mode);
        mMgr->mNumContexts = 0;
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        for (EVelbinScreenType type : c.below) {
            mMgr->gotoNewScreen(type, 0);
        }
        mMgr->gotoNewScreen(eScrGameLoading, 5);
        VelbinGameLoadingScreen loading;
        loading.mOwner = mMgr.get();
        loading.mLevel = 5; // "nowhere": no such file
        loading.update(kDt, false);
        EXPECT_EQ(topContext().mType, c.expected);
    }
    gGame->setGameMode(savedMode);
}

TEST_F(GameLoadingTest, UnloadingReturnsToItsTargetOrTheSelectOnTheStack) {
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 3);
    mMgr->gotoNewScreen(eScrGameLoading, 0);
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    mMgr->gotoNewScreen(eScrGameUnloading, eScrEnvironmentSelect);
    VelbinGameUnloadingScreen unloading;
    unloading.mOwner = mMgr.get();
    unloading.mTarget = eScrEnvironmentSelect;
    unloading.update(kDt, false);
    EXPECT_EQ(mMgr->mNumContexts, 5) << "one update after init first";
    unloading.update(kDt, false);
    EXPECT_EQ(mMgr->mNumContexts, 2);
    EXPECT_EQ(topContext().mType, eScrEnvironmentSelect);

    // A target that is gone: the release goes back to the select still on the stack, not up for
    // good; after the last level, to the main menu with the ending's parameter. The 0.8 build
    // pushes whatever target is not on the stack, the ending too.
    struct SCase {
        EVelbinScreenType target;
        EVelbinScreenType top[3]; // release, interim, early
        int contexts[3];
        unsigned param[3];
    } const cases[] = {
        {eScrLMPRLevelSelect,
         {eScrEnvironmentSelect, eScrEnvironmentSelect, eScrLMPRLevelSelect},
         {2, 2, 4},
         {0, 0, 0}},
        {eScrEnding, {eScrMainMenu, eScrMainMenu, eScrEnding}, {1, 1, 4}, {345, 345, 0}},
    };
    const int revision = int(gBuildRevision);
    for (const SCase& c : cases) {
        SCOPED_TRACE(getScreenTypeStr(c.target));
        while (mMgr->mNumContexts > 2) {
            mMgr->gotoPrevScreen();
        }
        ASSERT_EQ(topContext().mType, eScrEnvironmentSelect);
        mMgr->gotoNewScreen(eScrGameUnloading, c.target);
        VelbinGameUnloadingScreen leaving;
        leaving.mOwner = mMgr.get();
        leaving.mTarget = c.target;
        leaving.mState = VelbinGameUnloadingScreen::eLeaving;
        leaving.update(kDt, false);
        EXPECT_EQ(mMgr->mNumContexts, c.contexts[revision]);
        EXPECT_EQ(topContext().mType, c.top[revision]);
        EXPECT_EQ(topContext().mParam, c.param[revision]);
    }
}

TEST(LevelLoadingAnimation, OnlyARealThreeLetterExtensionGivesWay) {
    struct SCase {
        const char* file;
        const char* animation; // null: none of its own
    } const cases[] = {
        {"x.lvl", "x.sa"},       {"Grass\\a1.lvl", "Grass\\a1.sa"},
        {"tower", nullptr},      {"ab", nullptr},
        {"abc", nullptr},        {".lvl", nullptr},
        {"a.lv", nullptr},       {"a.b.c", nullptr},
        {"dir.x\\lvl", nullptr}, {"", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        char out[16] = "untouched";
        EXPECT_EQ(levelLoadingAnimationName(c.file, out, int(sizeof(out))), c.animation != nullptr);
        EXPECT_STREQ(out, c.animation ? c.animation : "untouched");
    }
    char small[5];
    EXPECT_FALSE(levelLoadingAnimationName("abcd.lvl", small, int(sizeof(small)))) << "no room";
}

// The 0.8 build plays "data\<level>.sa" where the disc has it; the release always the default.
TEST_F(GameLoadingTest, ALevelMayPlayItsOwnLoadingAnimationInTheEarlyBuild) {
    Velbin::LevelProperties.n(0);
    for (const char* file : {"x.lvl", "y.lvl", "tower"}) {
        Velbin::LevelProperties.add() = loadingRow(file, 0, false);
    }
    mScene.disc.add("data/x.sa", "not a sprite");
    mScene.disc.mount();
    const char* const expected[3][2] = {{"DefaultLoading.sa", "x.sa"},
                                        {"DefaultLoading.sa", "DefaultLoading.sa"},
                                        {"DefaultLoading.sa", "DefaultLoading.sa"}};
    for (unsigned level = 0; level < 3; ++level) {
        SCOPED_TRACE(Velbin::LevelProperties[int(level)].mFileName);
        VelbinGameLoadingScreen loading;
        loading.mOwner = mMgr.get();
        loading.mLevel = level;
        CReportCapture quiet;
        loading.preLoad();
        EXPECT_STREQ(loading.mSprite.mName.c_str(), expected[level][isEarlyRevision() ? 1 : 0]);
    }
}

TEST_F(GameLoadingTest, TheSpriteStepsAtMostASixtiethATickAndLoops) {
    STestSprite sprite;
    STestClip clip;
    clip.framesPerSecond = 60.0f;
    for (int i = 0; i < 4; ++i) {
        STestFrame f;
        f.texture = 255;
        clip.frames.push_back(f);
    }
    sprite.clips.push_back(clip);
    sprite.framesPerSecond = 60.0f;
    sprite.frameCount = 4;
    STestLayer layer;
    layer.end = 4.0f;
    sprite.layers.push_back(layer);
    mScene.disc.add("data/DefaultLoading.sa", makeSpriteFile(sprite));
    mScene.disc.mount();
    start(CInputScriptWriter());
    VelbinGameUnloadingScreen screen;
    screen.mOwner = mMgr.get();
    screen.preLoad();
    ASSERT_TRUE(screen.mSprite.mLoaded);
    EXPECT_EQ(screen.mSprite.mTime, 0.0f);
    frames(600); // a long blocked stretch
    screen.loadingTick();
    EXPECT_FLOAT_EQ(screen.mSprite.mTime, kDt) << "one step, not ten seconds";
    // Past its end the sprite stops; the next tick starts it again.
    bool stopped = false, restarted = false;
    for (int i = 0; i < 8; ++i) {
        frames(6);
        screen.loadingTick();
        stopped = stopped || screen.mSprite.mTime < 0.0f;
        restarted = restarted || (stopped && screen.mSprite.mTime >= 0.0f);
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(restarted) << "the animation loops through a long load";
    EXPECT_EQ(screen.getNumLoadingScreenTextures(), screen.mSprite.getNumTextures());
}

} // namespace
