// The splash and title screens on the virtual clock, with input from written scripts: the strap
// timing and its skip rules, the pictures drawn from the loading ticks and their stop at the
// last one, the home button's start, and the title's two-button start.
#include "engine/console/home_button.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "game/core/asset_sets.h"
#include "game/screens/splash_screen.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/frame_time.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWidth = 160, kHeight = 120;

// A texture of one colour (0xRRGGBBAA) as the texture cache reads it.
std::string solidTexture(uint32_t rgba) {
    return makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })});
}

class SplashTest : public CControlsTest {
  protected:
    SplashTest() : mScene(kWidth, kHeight) {}
    void SetUp() override {
        CControlsTest::SetUp();
        mSavedGlobalsLoaded = gGlobalAssets.isLoaded();
        mSavedMenuAssetsLoaded = gMainMenuAssets.isLoaded();
        mSavedEffectsCached = gGlobalAssets.mUngracefulTexturesCached;
        for (int k = 0; k < 4; ++k) {
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
        }
        gGame->defaultControls();
        // Strap A red, strap B green, Screen1 to Screen4 blue, yellow, cyan and magenta.
        mScene.disc.add("art/Splash/strapA_NOE_English.tex", solidTexture(0xFF0000FFu));
        mScene.disc.add("art/Splash/strapB_NOE_English.tex", solidTexture(0x00FF00FFu));
        const uint32_t pictures[4] = {0x0000FFFFu, 0xFFFF00FFu, 0x00FFFFFFu, 0xFF00FFFFu};
        for (int i = 0; i < 4; ++i) {
            mScene.disc.add("art/Splash/Screen" + std::to_string(i + 1) + ".tex", solidTexture(pictures[i]));
        }
        // The plain rectangles draw with the white texture; room for it and the six pictures.
        mScene.disc.add("art/white.tex", solidTexture(0xFFFFFFFFu));
        mScene.disc.add("art/ui/NoHome.tex", solidTexture(0xFFFFFFFFu)); // the console's forbidden icon
        mScene.disc.add("art/_swatch_gray_000.tex", solidTexture(0x000000FFu));
        // The effects' three textures, which the first global asset load must find.
        for (const char* effect : {"hotspot1", "spikeyglow", "glowSoft2"}) {
            mScene.disc.add(std::string("art/") + effect + ".tex", solidTexture(0xFFFFFFFFu));
        }
        mScene.disc.mount();
        killTexture();
        initTexture(16);
        CMini3D::cache2DTextures();
        mMgr = std::make_unique<CRecordingMgr>();
        mSplash.mOwner = mMgr.get();
        mSplash.mGame = gGame;
    }
    void TearDown() override {
        mSplash.kill();
        mMgr.reset();
        // The load flushed and reloaded the global and main-menu sets into this test's texture
        // cache: left loaded, their handles would name slots of a cache the next test rebuilds.
        if (!mSavedGlobalsLoaded) {
            gGlobalAssets.releaseAssets();
        }
        if (!mSavedMenuAssetsLoaded) {
            gMainMenuAssets.releaseAssets();
        }
        gGlobalAssets.mUngracefulTexturesCached = mSavedEffectsCached;
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        }
        CControlsTest::TearDown();
    }
    // n frames of the virtual clock, each with one update.
    void run(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) {
            frame();
            mSplash.update(dt, false);
            if (mStates.empty() || mStates.back() != mSplash.mState) {
                mStates.push_back(mSplash.mState);
            }
        }
    }
    // Up to the load, skipping the straps after 1.5 s.
    void runToTheLoad() {
        CInputScriptWriter script;
        script.at(0).remote(0, "connect").at(120).remote(0, "press a");
        start(script);
        ASSERT_TRUE(mSplash.init(0));
        run(200);
        ASSERT_EQ(mSplash.mState, VelbinSplashScreen::ePictures);
    }
    SRGBPixel centre() const { return readEFBPixel(int(kWidth * scaleX / 2), int(kHeight * scaleY / 2)); }

    CUiTestScene mScene;
    std::unique_ptr<CRecordingMgr> mMgr;
    VelbinSplashScreen mSplash;
    std::vector<int> mStates;
    int mSavedPorts[4];
    bool mSavedGlobalsLoaded = false;
    bool mSavedMenuAssetsLoaded = false;
    bool mSavedEffectsCached = false;
};

// The manager builds the splash again on every update while its first strap cannot be loaded:
// the log names the file and the cache's reason once, not once a frame.
TEST_F(SplashTest, AStrapThatCannotBeLoadedIsNamedOnce) {
    ASSERT_TRUE(mSplash.init(0));
    mSplash.kill();
    mScene.disc.add("art/Splash/strapA_NOE_English.tex", "not a texture");
    mScene.disc.mount();
    killTexture();
    initTexture(16);
    CReportCapture report;
    for (int attempt = 0; attempt < 3; ++attempt) {
        VelbinSplashScreen again;
        again.mOwner = mMgr.get();
        again.mGame = gGame;
        EXPECT_FALSE(again.init(0));
    }
    const std::string named =
        "Failed Loading Splash\\strapA_NOE_English\n'Splash\\strapA_NOE_English': Error loading file";
    const size_t at = report.text().find(named);
    EXPECT_NE(at, std::string::npos) << report.text();
    EXPECT_EQ(report.text().find(named, at + 1), std::string::npos) << report.text();
}

TEST_F(SplashTest, WithoutPressesTheStrapsShowABABAndTheLimitEndsThem) {
    start(CInputScriptWriter().at(0).remote(0, "connect"));
    ASSERT_TRUE(mSplash.init(0));
    EXPECT_STREQ(mSplash.getLoadingScreenTextureName(0), "Splash\\strapA_NOE_English");
    EXPECT_STREQ(mSplash.getLoadingScreenTextureName(5), "Splash\\Screen4");
    EXPECT_EQ(mSplash.getNumLoadingScreenTextures(), 6);
    EXPECT_EQ(mSplash.getLoadingScreenTexture(6), nullptr);
    // Steps of 1/50 s keep the 5-s and 20-s tests off their exact edges.
    run(26, 0.02f);
    EXPECT_EQ(mSplash.mState, VelbinSplashScreen::eStrapA) << "after half a second of fade-in";
    run(4 * 251, 0.02f);
    const std::vector<int> expected = {0, 1, 2, 1, 2, 3};
    EXPECT_EQ(mStates, expected) << "the limit, tested after the switch, ends the fourth strap";
    EXPECT_GT(mSplash.mTotalTime, 20.0f);
    EXPECT_LT(mSplash.mTotalTime, 20.2f);
}

TEST_F(SplashTest, APressInTheFirstSecondIsIgnoredAndALaterOneSkips) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(45).remote(0, "press b").at(47).remote(0, "release b");
    script.at(100).remote(0, "press 1");
    start(script);
    ASSERT_TRUE(mSplash.init(0));
    run(60);
    EXPECT_EQ(mSplash.mState, VelbinSplashScreen::eStrapA);
    run(40);
    EXPECT_EQ(mSplash.mState, VelbinSplashScreen::eFadeOut);
    run(31);
    EXPECT_EQ(mSplash.mState, VelbinSplashScreen::ePrepare);
    EXPECT_EQ(mSplash.mPicture, 2);
}

TEST_F(SplashTest, AButtonHeldFromTheStartNeverSkips) {
    start(CInputScriptWriter().at(0).remote(0, "connect").remote(0, "press a"));
    ASSERT_TRUE(mSplash.init(0));
    run(5 * 60);
    EXPECT_EQ(mStates, (std::vector<int>{0, 1}));
}

TEST_F(SplashTest, LoadingTicksDrawThePicturesAndStopAtTheLastOne) {
    runToTheLoad();
    EXPECT_EQ(mSplash.mPicture, 2);
    std::vector<int> shown;
    for (int second = 0; second < 30; ++second) {
        frames(60);
        mSplash.loadingTick();
        if (shown.empty() || shown.back() != mSplash.mPicture) {
            shown.push_back(mSplash.mPicture);
            const SRGBPixel p = centre();
            const uint32_t expected[4][3] = {{0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
            const uint32_t* want = expected[mSplash.mPicture - 2];
            EXPECT_NEAR(p.r, want[0], 40) << "picture " << mSplash.mPicture;
            EXPECT_NEAR(p.g, want[1], 40) << "picture " << mSplash.mPicture;
            EXPECT_NEAR(p.b, want[2], 40) << "picture " << mSplash.mPicture;
            // A square picture on black: the window's left edge stays black.
            const SRGBPixel edge = readEFBPixel(2, int(kHeight * scaleY / 2));
            EXPECT_LT(edge.r + edge.g + edge.b, 60);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5})) << "the ticks stop at Screen4";
    EXPECT_EQ(mMgr->mNumContexts, 0) << "only the update moves on";
    run(1);
    EXPECT_EQ(mSplash.mPicture, 6);
    ASSERT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(mMgr->mContexts[0].mType, eScrMainMenu);
}

// Each information page stays 3.75 s, 5.0 s in the 0.8 build, whose first page is timed from the
// end of the flush whatever the loading ticks added meanwhile.
TEST_F(SplashTest, ThePagesTurnAtTheirRevisionsPace) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").at(120).remote(0, "press a");
    start(script);
    ASSERT_TRUE(mSplash.init(0));
    for (int i = 0; i < 400 && mSplash.mState != VelbinSplashScreen::ePictures; ++i) {
        run(1);
    }
    ASSERT_EQ(mSplash.mState, VelbinSplashScreen::ePictures);
    ASSERT_EQ(mSplash.mPicture, 2);
    const float page = isEarlyRevision() ? 5.0f : 3.75f;
    EXPECT_EQ(mSplash.mTimeInState == 0.0f, isEarlyRevision()) << "just after the flush";
    std::vector<int> turns; // the frame of each page change
    for (int i = 1; i <= 30 * 60 && mSplash.mPicture < 6; ++i) {
        const int before = mSplash.mPicture;
        run(1);
        if (mSplash.mPicture != before) {
            turns.push_back(i);
        }
    }
    ASSERT_EQ(turns.size(), 4u) << "pages 3, 4, 5, then the main menu";
    for (size_t k = 1; k < turns.size(); ++k) {
        EXPECT_NEAR(float(turns[k] - turns[k - 1]) * kDt, page, 2.0f * kDt) << k;
    }
    if (isEarlyRevision()) {
        EXPECT_NEAR(float(turns[0]) * kDt, page, 2.0f * kDt) << "a full first page";
    }
    ASSERT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(mMgr->mContexts[0].mType, eScrMainMenu);
}

// The release passes the home button on from Screen1; the earlier builds once the splash has run
// a second after its fade-in (0.9 s: ignored), also while a strap is up. The 0.8 build's kill
// leaves the home menu to the manager.
TEST_F(SplashTest, TheHomeButtonWorksFromItsRevisionsPoint) {
    struct SRow {
        ERevision revision;
        int firstIcon; // the frame of the press that first reaches the console
        bool killReopens;
    } const rows[] = {{ERevision::Release, 240, true}, {ERevision::Interim, 110, true}, {ERevision::Early, 110, false}};
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    // The fade-in ends after frame 30: 0.9 s later is frame 84, 1.0 s frame 90.
    for (int at : {60, 84, 110, 240}) {
        script.at(at).remote(0, "press home").at(at + 2).remote(0, "release home");
        if (at == 110) {
            script.at(130).remote(0, "press a");
        }
    }
    start(script);
    ASSERT_TRUE(mSplash.init(0));
    EXPECT_FALSE(isHomeMenuEnabled) << "forbidden from init";
    int firstIcon = -1;
    float totalAtIcon = 0.0f;
    for (int i = 1; i <= 260 && firstIcon < 0; ++i) {
        run(1);
        mSplash.handleHomeButton();
        if (isDisplayingNoHomeIcon) {
            firstIcon = i;
            totalAtIcon = mSplash.mTotalTime;
        }
    }
    for (const SRow& row : rows) {
        if (row.revision != gBuildRevision) {
            continue;
        }
        EXPECT_GE(firstIcon, row.firstIcon);
        EXPECT_LE(firstIcon, row.firstIcon + 3) << "at " << totalAtIcon << " s";
        mSplash.kill();
        EXPECT_EQ(isHomeMenuEnabled, row.killReopens);
    }
    wiiEnableHomeMenu();
    isDisplayingNoHomeIcon = false;
    noHomeIconDisplayFadeInStartTime = noHomeIconDisplayStartTime = 0;
}

// The title: both remote buttons held start it once; one alone never does.
class TitleTest : public SplashTest {};

TEST_F(TitleTest, OneButtonAloneNeverStartsAndBothStartOnce) {
    CSoundCueSetup cues({"MenuOkPressed"});
    String error;
    CStrList warnings;
    VelbinGlobalAssets::getSound(0)->cache("MenuOkPressed", error, warnings, false);
    for (const char* name :
         {"TitleScreenBack", "TitleScreenTitleEnglish", "WiimoteButtonA", "WiimoteButtonB", "TitleScreenPlus"}) {
        mScene.disc.add(std::string("art/ui/") + name + ".tex", solidTexture(0x808080FFu));
    }
    mScene.disc.mount();
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(1, "connect");
    script.at(5).remote(0, "press a").remote(1, "press b");
    script.at(60).remote(1, "press a");
    start(script);
    VelbinTitleScreen title;
    title.mOwner = mMgr.get();
    ASSERT_TRUE(title.init(0));
    for (int i = 0; i < 59; ++i) {
        frame();
        title.update(kDt, false);
    }
    EXPECT_FALSE(title.mStarted) << "a on one remote and b on another is not both";
    for (int i = 0; i < 30 && mMgr->mNumContexts == 0; ++i) {
        frame();
        title.update(kDt, false);
    }
    EXPECT_TRUE(title.mStarted);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), 1) << "the sound plays once";
    ASSERT_EQ(mMgr->mNumContexts, 1) << "a quarter second later, the main menu";
    EXPECT_EQ(mMgr->mContexts[0].mType, eScrMainMenu);
    title.kill();
    *VelbinGlobalAssets::getSound(0) = -1;
}

} // namespace
