// The screen manager: the type names and the factory, the stack operations with the objects
// built at the next update, switch failures, hotspot and button routing, the confirmation box,
// the stack listing and the menu music's schedule.
#include "engine/console/controller_reading.h"
#include "engine/console/home_button.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/velbin_input.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_menu.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/frame_time.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tools/content/input_script_writer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Log = std::vector<std::string>;

// Whether `wanted` appears in the log in this order (other lines may lie between).
bool inOrder(const Log& log, const Log& wanted) {
    size_t at = 0;
    for (const std::string& line : log) {
        if (at < wanted.size() && line == wanted[at]) {
            ++at;
        }
    }
    return at == wanted.size();
}

TEST(ScreenTypes, NamesAndTheFactoryFollowTheTable) {
    EXPECT_STREQ(getScreenTypeStr(eScrSplash), "eScrSplash");
    EXPECT_STREQ(getScreenTypeStr(eScrEnding), "eScrEnding");
    for (int type : {23, 24, 31, -1, 33}) {
        EXPECT_EQ(getScreenTypeStr(type), nullptr) << type;
    }
    for (int type : {1, 7}) {
        EXPECT_EQ(CreateVelbinScreen(type), nullptr) << type;
    }
    // Every other type builds its class, which answers its own type; 0 and past 32 a plain base.
    for (int type = 0; type <= 40; ++type) {
        if (type == 1 || type == 7) {
            continue;
        }
        std::unique_ptr<VelbinBaseScreen> screen(CreateVelbinScreen(type));
        ASSERT_NE(screen, nullptr) << type;
        const int expected = type == 0 || type > 32 ? int(eScrBase) : type;
        EXPECT_EQ(int(screen->getType()), expected) << type;
    }
}

class ScreenMgrTest : public ::testing::Test {
  protected:
    void SetUp() override { mMgr = std::make_unique<CRecordingMgr>(); }
    void TearDown() override { mMgr.reset(); }
    CRecordingScreen* screen() const { return static_cast<CRecordingScreen*>(mMgr->mCurScreen); }
    CRecordingScreen* overlay() const { return static_cast<CRecordingScreen*>(mMgr->mCurOverlay); }

    std::unique_ptr<CRecordingMgr> mMgr;
};

TEST_F(ScreenMgrTest, ObjectsFollowTheTopContextAtTheNextUpdate) {
    mMgr->update(kDt); // an empty stack builds nothing
    EXPECT_EQ(mMgr->mCurScreen, nullptr);
    mMgr->gotoNewScreen(eScrCredits, 5);
    mMgr->gotoNewScreen(eScrControls, 6);
    mMgr->gotoPrevScreen();
    EXPECT_EQ(mMgr->mBuilt, 0) << "nothing is built before the update";
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mBuilt, 1) << "the context pushed and popped again never got an object";
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->mType, eScrCredits);
    EXPECT_EQ(screen()->mParam, 5u);
    EXPECT_EQ(mMgr->mContexts[0].mSerial, 1u);

    // An overlay: the screen updates covered, the overlay alone gets focus.
    mMgr->gotoNewOverlay(eScrPause, 2);
    mMgr->mLog.clear();
    mMgr->update(kDt);
    mMgr->processInput(kDt);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->mParam, 2u);
    EXPECT_TRUE(inOrder(mMgr->mLog, {"init 12 2", "update 26 covered", "update 12", "input 12 focused", "input 26"}));
    EXPECT_TRUE(mMgr->gotoPrevOverlay(eScrPause));
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mCurOverlay, nullptr);
    EXPECT_EQ(mMgr->mCurOverlaySerial, VelbinScreenMgr::kEmptySerial);
}

// What a stack change does where it fades: the release stops the rumble; the 0.8 build leaves it
// running and shuts the home menu until the fade into the new screen has ended.
class ScreenMgrFadeTest : public ScreenMgrTest {
  protected:
    void SetUp() override {
        ScreenMgrTest::SetUp();
        mSavedRumble = gForceFeedback->mForceFeedback[0];
        mSavedRemoteType = gController[0].mType;
        mSavedHomeMenu = isHomeMenuEnabled;
        isHomeMenuEnabled = true;
    }
    void TearDown() override {
        gForceFeedback->mForceFeedback[0] = mSavedRumble;
        gController[0].mType = mSavedRemoteType;
        isHomeMenuEnabled = mSavedHomeMenu;
        ScreenMgrTest::TearDown();
    }
    // Updates and draws until the transition has run for `seconds`.
    void runFade(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) {
            mMgr->update(kDt);
            mMgr->render();
        }
    }
    // Remote 0 rumbling for five more seconds.
    static void startRumble() {
        gController[0].mType = 5;
        CForceFeedback& motor = gForceFeedback->mForceFeedback[0];
        motor.mPort = 0;
        motor.mEnabled = 1;
        motor.mMotorOn = true;
        motor.mTimeLeft = 5.0f;
    }
    CForceFeedback mSavedRumble;
    int mSavedRemoteType = 0;
    bool mSavedHomeMenu = true;
};

TEST_F(ScreenMgrFadeTest, AStackChangeStopsTheRumbleOrShutsTheHomeMenuByRevision) {
    const bool early = isEarlyRevision();
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->gotoNewScreen(eScrControls, 0);
    mMgr->update(kDt);
    struct SCase {
        const char* name;
        std::function<bool()> change;
    } const cases[] = {
        {"gotoNewOverlay", [this] { return mMgr->gotoNewOverlay(eScrPause, 0); }},
        {"gotoPrevOverlay of a type", [this] { return mMgr->gotoPrevOverlay(eScrPause); }},
        {"gotoNewScreen", [this] { return mMgr->gotoNewScreen(eScrMainMenu, 0); }},
        {"gotoPrevScreen", [this] { return mMgr->gotoPrevScreen(); }},
        {"jumpToScreen", [this] { return mMgr->jumpToScreen(eScrCredits, 0); }},
        {"gotoPrevOverlay without an overlay", [this] { return mMgr->gotoPrevOverlay(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(mMgr->mCurScreen->getType() == eScrSplash, false);
        runFade(0.6f);
        ASSERT_TRUE(isHomeMenuEnabled) << "open once the last fade has ended";
        startRumble();
        const int contexts = mMgr->mNumContexts;
        ASSERT_TRUE(c.change());
        EXPECT_EQ(mMgr->mTransitionTime, 0.0f);
        EXPECT_EQ(gForceFeedback->isActive(0), early) << "the rumble";
        EXPECT_EQ(gForceFeedback->mForceFeedback[0].mTimeLeft, early ? 5.0f : 0.0f);
        EXPECT_EQ(isHomeMenuEnabled, !early);
        if (std::string(c.name) == "gotoPrevOverlay without an overlay") {
            EXPECT_EQ(mMgr->mNumContexts, contexts);
            EXPECT_EQ(mMgr->mContexts[contexts - 1].mOverlayCount, 0);
        }
        mMgr->update(kDt);
        runFade(0.4f);
        EXPECT_EQ(isHomeMenuEnabled, !early) << "a home press during the fade opens nothing";
        runFade(0.2f);
        EXPECT_TRUE(isHomeMenuEnabled) << "after it, the menu";
    }
}

// A screen that shuts the home menu in its init (the unloading screen) gets it back in the 0.8
// build once its fade has ended; the splash and the loading screen neither fade nor reopen it.
TEST_F(ScreenMgrFadeTest, OnlyFadingScreensGiveTheHomeMenuBackInTheEarlyBuild) {
    const bool early = isEarlyRevision();
    for (EVelbinScreenType type : {eScrGameUnloading, eScrSplash, eScrGameLoading}) {
        mMgr->mOnInit[type] = [](CRecordingScreen&, unsigned) {
            wiiProhibitHomeMenu();
            return true;
        };
    }
    struct SCase {
        EVelbinScreenType type;
        bool reopened[2]; // release, early
    } const cases[] = {
        {eScrGameUnloading, {false, true}},
        {eScrSplash, {false, false}},
        {eScrGameLoading, {false, false}},
    };
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->update(kDt);
    for (const SCase& c : cases) {
        SCOPED_TRACE(getScreenTypeStr(c.type));
        mMgr->jumpToScreen(eScrCredits, 0);
        mMgr->gotoNewScreen(c.type, 0);
        runFade(0.3f);
        EXPECT_FALSE(isHomeMenuEnabled) << "during the fade";
        runFade(0.3f);
        EXPECT_EQ(isHomeMenuEnabled, c.reopened[early ? 1 : 0]);
        if (c.type != eScrGameUnloading) {
            mMgr->mTransitionTime = 0.25f;
            mMgr->gotoNewOverlay(eScrPause, 0);
            EXPECT_EQ(mMgr->mTransitionTime, 0.25f) << "no fade from this screen";
            mMgr->gotoPrevOverlay();
        }
        wiiEnableHomeMenu();
    }
}

TEST_F(ScreenMgrTest, AScreenWhoseInitPushesIsDroppedInTheSameUpdate) {
    mMgr->mOnInit[eScrCredits] = [this](CRecordingScreen&, unsigned) { return mMgr->gotoNewScreen(eScrControls, 9); };
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->update(kDt);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->mType, eScrControls);
    EXPECT_TRUE(inOrder(mMgr->mLog, {"init 26 0", "kill 26", "delete 26", "init 27 9", "update 27"}));
}

TEST_F(ScreenMgrTest, JumpingRebuildsTheTargetAndATypeNotOnTheStackEmptiesIt) {
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 1);
    mMgr->gotoNewScreen(eScrGameLoading, 3);
    mMgr->update(kDt);
    mMgr->mLog.clear();
    // To the current screen's own type: built again with the new parameter.
    EXPECT_TRUE(mMgr->jumpToScreen(eScrGameLoading, 4));
    mMgr->update(kDt);
    EXPECT_TRUE(inOrder(mMgr->mLog, {"kill 2", "delete 2", "init 2 4"}));
    EXPECT_EQ(screen()->mParam, 4u);

    // To a lower context: the ones above go, the target is built with its new parameter.
    mMgr->gotoNewScreen(eScrGameLoading, 3);
    mMgr->gotoNewOverlay(eScrPause, 0);
    mMgr->update(kDt);
    EXPECT_TRUE(mMgr->jumpToScreen(eScrEnvironmentSelect, 7));
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(screen()->mType, eScrEnvironmentSelect);
    EXPECT_EQ(screen()->mParam, 7u);
    EXPECT_EQ(mMgr->mCurOverlay, nullptr);

    // A type that is not on the stack: every context and overlay goes. The objects stay, as no
    // context replaces them: the screen is still updated, the overlay, with no entry, is not.
    mMgr->gotoNewScreen(eScrGameLoading, 3);
    mMgr->gotoNewOverlay(eScrPause, 0);
    mMgr->update(kDt);
    EXPECT_FALSE(mMgr->jumpToScreen(eScrCredits, 0));
    EXPECT_TRUE(ScreenStackTypes(*mMgr).empty());
    EXPECT_EQ(mMgr->mContexts[0].mType, eScrNull);
    EXPECT_EQ(mMgr->mContexts[1].mOverlayCount, 0);
    mMgr->mLog.clear();
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mLog, (Log{"update 2 covered"}));
    EXPECT_EQ(mMgr->mSwitchError, nullptr);
    // A screen pushed on the empty stack replaces both objects at the next update.
    EXPECT_TRUE(mMgr->gotoNewScreen(eScrCredits, 5));
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(screen()->mType, eScrCredits);
    EXPECT_EQ(mMgr->mCurOverlay, nullptr);
}

TEST_F(ScreenMgrTest, AnOverlayLeftUnderAPushedScreenComesBackWithItsSelection) {
    mMgr->mOnInit[eScrLevelSelectOverlay] = [](CRecordingScreen& s, unsigned) {
        s.mOwnMenu.finalizeInit(&s);
        for (int i = 0; i < 4; ++i) {
            s.mOwnMenu.addUnlocalizedItem("item", false, false, nullptr);
        }
        s.mMenu = &s.mOwnMenu;
        return true;
    };
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 3);
    mMgr->update(kDt);
    ASSERT_NE(overlay(), nullptr);
    overlay()->mOwnMenu.mHighlighted = 2;
    mMgr->update(kDt); // the selection is saved each frame
    EXPECT_EQ(mMgr->mContexts[0].mOverlays[0].mSavedSelection, 2);
    mMgr->gotoNewScreen(eScrGameLoading, 0);
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mCurOverlay, nullptr);
    mMgr->gotoPrevScreen();
    mMgr->update(kDt);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->mType, eScrLevelSelectOverlay);
    EXPECT_EQ(overlay()->mParam, 3u);
    EXPECT_EQ(overlay()->mOwnMenu.mHighlighted, 2);
}

TEST_F(ScreenMgrTest, FailedSwitchesUnwindAndSetTheError) {
    mMgr->gotoNewScreen(eScrSplash, 0);
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    mMgr->gotoNewOverlay(eScrPause, 0);
    mMgr->mOnInit[eScrCredits] = [](CRecordingScreen&, unsigned) { return false; };
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mSwitchError, std::string("Screen Switch Failure! Please Re-install!"));
    EXPECT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(mMgr->mCurScreen, nullptr);
    EXPECT_EQ(mMgr->mCurScreenSerial, VelbinScreenMgr::kEmptySerial);
    mMgr->update(kDt);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->mType, eScrSplash) << "the bottom context is built again";

    // An overlay that fails takes every overlay entry of its context with it; the screen stays.
    mMgr->mOnInit[eScrPause] = [](CRecordingScreen&, unsigned) { return false; };
    mMgr->gotoNewOverlay(eScrTowerHUD, 0);
    mMgr->update(kDt);
    EXPECT_EQ(mMgr->mSwitchError, nullptr) << "cleared by a switch whose overlay stage completes";
    mMgr->gotoNewOverlay(eScrPause, 0);
    mMgr->update(kDt);
    EXPECT_NE(mMgr->mSwitchError, nullptr);
    EXPECT_EQ(mMgr->mContexts[0].mOverlayCount, 0);
    EXPECT_EQ(mMgr->mCurOverlay, nullptr);
    EXPECT_EQ(screen()->mType, eScrSplash);

    // The abstract types build nothing: a failed switch.
    mMgr->gotoNewScreen(eScrGameBase, 0);
    mMgr->update(kDt);
    EXPECT_NE(mMgr->mSwitchError, nullptr);
    EXPECT_EQ(mMgr->mNumContexts, 1);
}

TEST_F(ScreenMgrTest, StackRoomIsRefusedWithAMessage) {
    CReportCapture report;
    for (int i = 0; i < VelbinScreenMgr::kMaxContexts; ++i) {
        ASSERT_TRUE(mMgr->gotoNewScreen(eScrCredits, unsigned(i)));
    }
    EXPECT_FALSE(mMgr->gotoNewScreen(eScrCredits, 99));
    EXPECT_EQ(mMgr->mNumContexts, VelbinScreenMgr::kMaxContexts);
    EXPECT_NE(report.text().find("at most 32 screens"), std::string::npos) << report.text();
    for (int i = 0; i < VelbinScreenMgr::kMaxOverlays; ++i) {
        ASSERT_TRUE(mMgr->gotoNewOverlay(eScrPause, 0));
    }
    EXPECT_FALSE(mMgr->gotoNewOverlay(eScrPause, 0));
    EXPECT_NE(report.text().find("at most 16 overlays"), std::string::npos);
    // The last context is never popped.
    while (mMgr->mNumContexts > 1) {
        ASSERT_TRUE(mMgr->gotoPrevScreen());
    }
    EXPECT_FALSE(mMgr->gotoPrevScreen());
    EXPECT_EQ(mMgr->mNumContexts, 1);
    // A wrong expected type changes nothing.
    mMgr->gotoNewOverlay(eScrTowerHUD, 0);
    report.clear();
    EXPECT_FALSE(mMgr->gotoPrevOverlay(eScrPause));
    EXPECT_EQ(report.text(), "VelbinScreenMgr::gotoPrevOverlay - expected overlay was not the top overlay.\n");
    EXPECT_TRUE(mMgr->gotoPrevOverlay(eScrCount));
    EXPECT_FALSE(mMgr->gotoPrevOverlay(eScrCount));
}

TEST_F(ScreenMgrTest, TheStackListingNamesEachContextBottomFirst) {
    gGame->toggleDebugFlag(eDebugFlagScreenStackDebug);
    CReportCapture report;
    mMgr->gotoNewScreen(eScrSplash, 0);
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    report.clear();
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    gGame->toggleDebugFlag(eDebugFlagScreenStackDebug);
    EXPECT_EQ(report.text(), "SCREEN_STACK_DEBUG\neScrSplash\neScrMainMenu\neScrEnvironmentSelect\n");
}

TEST_F(ScreenMgrTest, HotspotsTakeTheHighestControllerInside) {
    VelbinInput saved = *gVelbinInput;
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->update(kDt);
    screen()->setHotspotRect(100.0f, 100.0f, 200.0f, 200.0f);
    screen()->setHotspotRect(300.0f, 300.0f, 310.0f, 310.0f);
    for (int c = 0; c < 4; ++c) {
        gVelbinInput->mCursorX[c] = gVelbinInput->mCursorY[c] = -50.0f;
    }
    gVelbinInput->mCursorX[1] = gVelbinInput->mCursorY[1] = 150.0f;
    gVelbinInput->mCursorX[2] = gVelbinInput->mCursorY[2] = 120.0f;
    mMgr->processInput(kDt);
    EXPECT_EQ(screen()->getHotspotState(0), 2);
    EXPECT_EQ(screen()->getHotspotState(1), -1);
    // Under an overlay the screen's hotspots answer -1: the overlay takes the pointers.
    mMgr->gotoNewOverlay(eScrPause, 0);
    mMgr->update(kDt);
    mMgr->processInput(kDt);
    EXPECT_EQ(screen()->mHotspotStates[0], 2);
    EXPECT_EQ(screen()->getHotspotState(0), -1);
    *gVelbinInput = saved;
}

TEST_F(ScreenMgrTest, AHotspotNeedsFourPointsAndRoom) {
    mMgr->gotoNewScreen(eScrCredits, 0);
    mMgr->update(kDt);
    CReportCapture report;
    const float triangle[6] = {0, 0, 10, 0, 0, 10};
    screen()->setHotspot(3, triangle);
    EXPECT_EQ(screen()->mHotspotCount, 0);
    EXPECT_NE(report.text().find("at least 4 points"), std::string::npos);
    for (int i = 0; i < 127; ++i) {
        screen()->setHotspotRect(0.0f, 0.0f, 1.0f, 1.0f);
    }
    EXPECT_EQ(screen()->mHotspotCount, 127);
    screen()->setHotspotRect(0.0f, 0.0f, 1.0f, 1.0f); // 512 points would be reached
    EXPECT_EQ(screen()->mHotspotCount, 127);
    // Anchored rectangles move to cover what is drawn from that point.
    screen()->clearHotspots();
    screen()->setHotspotRectWhenAnchoredToPoint(100.0f, 100.0f, 140.0f, 120.0f, EAnchorPoint(36));
    EXPECT_FLOAT_EQ(screen()->mHotspotPoints[0].x, 80.0f);
    EXPECT_FLOAT_EQ(screen()->mHotspotPoints[0].y, 100.0f);
    screen()->setHotspotRectWhenAnchoredToPoint(100.0f, 100.0f, 140.0f, 120.0f, EAnchorPoint(17));
    EXPECT_FLOAT_EQ(screen()->mHotspotPoints[4].x, 120.0f);
    EXPECT_FLOAT_EQ(screen()->mHotspotPoints[4].y, 110.0f);
}

// The menu buttons come from a written input script on the virtual clock.
class ScreenMgrInputTest : public CControlsTest {
  protected:
    void SetUp() override {
        CControlsTest::SetUp();
        for (int k = 0; k < 4; ++k) {
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
        }
        gGame->defaultControls();
        mSavedInput = *gVelbinInput;
        mMgr = std::make_unique<CRecordingMgr>();
    }
    void TearDown() override {
        mMgr.reset();
        *gVelbinInput = mSavedInput;
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        }
        CControlsTest::TearDown();
    }
    // A frame as the main loop runs it: the remotes, the game's input poll, then the screens.
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
            gVelbinInput->pollInput(kDt);
            mMgr->processInput(kDt);
            mMgr->update(kDt);
        }
    }

    CRecordingScreen* screen() const { return static_cast<CRecordingScreen*>(mMgr->mCurScreen); }

    std::unique_ptr<CRecordingMgr> mMgr;
    int mSavedPorts[4];
    VelbinInput mSavedInput;
};

TEST_F(ScreenMgrInputTest, ConfirmAndBackGoToOverlayAndScreenButNeverToTheMainMenu) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(1, "connect");
    script.at(3).remote(1, "press a").at(5).remote(1, "release a");
    script.at(8).remote(0, "press b").at(10).remote(0, "release b");
    script.at(13).remote(0, "press a").at(15).remote(0, "release a");
    start(script);
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 0);
    step(1);
    step(11);
    EXPECT_TRUE(inOrder(mMgr->mLog, {"ok 17 1", "ok 16 1", "back 17 0", "back 16 0"}))
        << ::testing::PrintToString(mMgr->mLog);
    // The main menu gets no confirm or back routing.
    mMgr->jumpToScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    mMgr->mLog.clear();
    step(6);
    for (const std::string& line : mMgr->mLog) {
        EXPECT_EQ(line.rfind("ok ", 0), std::string::npos) << line;
    }
}

TEST_F(ScreenMgrInputTest, UnderAConfirmationBoxNothingElseUpdatesAndThePictureFadesIn) {
    start(CInputScriptWriter().at(0).remote(0, "connect").at(4).remote(0, "press a").at(6).remote(0, "release a"));
    mMgr->gotoNewScreen(eScrCredits, 0);
    step(1);
    textureStruct picture;
    screen()->displayConfirmationScreen(Velbin::EConfirmationState(3), 1, 2, 3, 4, &picture);
    EXPECT_EQ(mMgr->mConfirmationState, 3);
    EXPECT_FALSE(screen()->mConfirmButtons[0].mHidden);
    mMgr->mLog.clear();
    step(60);
    for (const std::string& line : mMgr->mLog) {
        EXPECT_EQ(line.rfind("update", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("input", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("ok", 0), std::string::npos) << line;
    }
    EXPECT_FLOAT_EQ(mMgr->mConfirmTime, 0.85f) << "capped: the picture stays opaque";
    screen()->returnFromConfirmationScreen();
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    EXPECT_TRUE(screen()->mConfirmButtons[0].mHidden);
    step(1);
    EXPECT_TRUE(inOrder(mMgr->mLog, {"input 26 focused", "update 26"}));
}

TEST_F(ScreenMgrTest, TheMenuMusicStepsOnItsSchedule) {
    // Without evolving, the clock runs but nothing is sent.
    mMgr->updateEvolvedMusic(20.0f);
    EXPECT_EQ(mMgr->mMusic.mEvolvedPercentage, 0);
    HSound layers[4];
    mMgr->setEvolvingBackgroundMusic(layers, HSound());
    EXPECT_TRUE(mMgr->mMusicEvolving);
    EXPECT_EQ(mMgr->mMusic.mEvolvedPercentage, 20);
    EXPECT_FALSE(mMgr->mMusic.mHasBase) << "the base keeps its level";
    struct SStep {
        float to;
        int percent;
    };
    const SStep steps[] = {{13.5f, 20}, {13.6f, 40}, {27.2f, 60}, {40.8f, 80}, {54.3f, 100}, {67.9f, 100}};
    for (const SStep& s : steps) {
        mMgr->updateEvolvedMusic(s.to - mMgr->mMusicTime);
        EXPECT_EQ(mMgr->mMusic.mEvolvedPercentage, s.percent) << s.to;
    }
    EXPECT_EQ(mMgr->mMusicTime, 0.0f) << "the clock starts over after the last step";
    mMgr->stopEvolvingMusic();
    EXPECT_FALSE(mMgr->mMusicEvolving);
}

// The menus' base track is the sound definitions' first cue, which no asset set caches: it is
// cached as the music starts, and plays (silently, at the level its start gave it).
TEST_F(ScreenMgrTest, TheMenuMusicsBaseTrackPlaysThoughNoSetCachedIt) {
    CSoundCueSetup cues({"AmbientFirst", "Swell"});
    HSound layers[4];
    layers[0] = HSound(1);
    ASSERT_TRUE(layers[0].cache("Swell", true));
    const HSound base(0);
    CReportCapture report;
    mMgr->setEvolvingBackgroundMusic(layers, base);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(base), 1);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(layers[0]), 1);
    EXPECT_EQ(report.text().find("is not cached"), std::string::npos) << report.text();
    mMgr->stopEvolvingMusic();
}

} // namespace
