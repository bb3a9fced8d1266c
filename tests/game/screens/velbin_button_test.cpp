// Pointer buttons driven frame by frame through the remotes' cursors and the action control of
// each controller: hover, press, click (reported only to the clicker, for one update), the
// click sounds, the drag after a long press with the ease home, the return from off the screen
// and the wobble.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_input.h"
#include "game/screens/velbin_button.h"
#include "game/ui/language_str_map.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/ui_file_writer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kDt30 = 1.0f / 30.0f;
constexpr int kActionButton = 0; // the default mapping of "Primary Action"

class VelbinButtonTest : public ::testing::Test {
  protected:
    // The two cues a click plays, cached by the set-up.
    CSoundCueSetup mCues{{"MenuOkPressed", "PibbetAppear"}};
    void SetUp() override {
        mSavedInput = *gVelbinInput;
        for (int k = 0; k < 4; ++k) {
            mSavedControllers[k] = gController[k];
            gController[k].resetState();
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
            gVelbinInput->mConnected[k] = true;
            place(k, -100.0f, -100.0f);
        }
        gGame->defaultControls();
        String error;
        CStrList warnings;
        VelbinGlobalAssets::getSound(0)->cache("MenuOkPressed", error, warnings, false);
        VelbinGlobalAssets::getSound(5)->cache("PibbetAppear", error, warnings, false);
        // A 100 x 40 box centred on (200, 150): left 150, top 130.
        mButton.init(nullptr, nullptr, -1, VelbinButton::eButtonAnchorCentre, 200.0f, 150.0f, 100.0f, 40.0f, 5.0f);
    }
    void TearDown() override {
        *VelbinGlobalAssets::getSound(0) = -1;
        *VelbinGlobalAssets::getSound(5) = -1;
        for (int k = 0; k < 4; ++k) {
            gController[k] = mSavedControllers[k];
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        }
        *gVelbinInput = mSavedInput;
    }
    // The controller's cursor this frame; its history moves one place older.
    static void place(int k, float x, float y) {
        for (int i = VelbinInput::kCursorHistory - 1; i > 0; --i) {
            gVelbinInput->mCursorHistX[k][i] = gVelbinInput->mCursorHistX[k][i - 1];
            gVelbinInput->mCursorHistY[k][i] = gVelbinInput->mCursorHistY[k][i - 1];
        }
        gVelbinInput->mCursorX[k] = gVelbinInput->mCursorHistX[k][0] = x;
        gVelbinInput->mCursorY[k] = gVelbinInput->mCursorHistY[k][0] = y;
    }
    // One frame: controller k's cursor at (x, y) with the action control held or not.
    void frame(int k, float x, float y, bool held, float dt = kDt30) {
        place(k, x, y);
        SController& c = gController[k];
        c.mPrevButton[kActionButton] = c.mButton[kActionButton];
        c.mButton[kActionButton] = held ? 1 : 0;
        for (int other = 0; other < 4; ++other) {
            if (other != k) {
                gController[other].mPrevButton[kActionButton] = gController[other].mButton[kActionButton];
            }
        }
        mButton.update(dt);
    }

    VelbinButton mButton;
    VelbinInput mSavedInput;
    SController mSavedControllers[4];
    int mSavedPorts[4] = {};
};

TEST_F(VelbinButtonTest, InitPlacesTheBoxByItsAnchor) {
    struct Case {
        VelbinButton::EButtonAnchor anchor;
        float left;
    } cases[] = {
        {VelbinButton::eButtonAnchorLeft, 200.0f},
        {VelbinButton::eButtonAnchorCentre, 150.0f},
        {VelbinButton::eButtonAnchorRight, 100.0f},
        {VelbinButton::EButtonAnchor(7), 200.0f}, // no caller passes it: the given x
    };
    for (const Case& c : cases) {
        VelbinButton b;
        b.init(nullptr, nullptr, 3, c.anchor, 200.0f, 150.0f, 100.0f, 40.0f, 5.0f);
        EXPECT_FLOAT_EQ(b.mLeft, c.left) << c.anchor;
        EXPECT_FLOAT_EQ(b.mTop, 130.0f);
        EXPECT_FLOAT_EQ(b.mCaptionX, c.left + 50.0f);
        EXPECT_FLOAT_EQ(b.mCaptionY, 150.0f);
        EXPECT_FLOAT_EQ(b.mRestRight, c.left + 100.0f);
        EXPECT_FLOAT_EQ(b.mRestBottom, 170.0f);
        EXPECT_TRUE(b.mEnabled);
        EXPECT_EQ(b.mState, VelbinButton::eIdle);
    }
}

TEST_F(VelbinButtonTest, AReleaseOverTheBoxClicksForOneUpdateOnlyForTheClicker) {
    frame(1, 200.0f, 150.0f, false);
    EXPECT_EQ(mButton.mState, VelbinButton::eHovered);
    EXPECT_TRUE(mButton.mHighlighted);
    frame(1, 200.0f, 150.0f, true);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mButton.getButtonState(k), VelbinButton::ePressed) << "a press shows to every controller";
    }
    EXPECT_EQ(gVelbinInput->mUICursorOverride[1], eUICursorPress);
    frame(1, 205.0f, 150.0f, false);
    EXPECT_EQ(mButton.getButtonState(1), VelbinButton::eClicked);
    for (int k : {0, 2, 3}) {
        EXPECT_EQ(mButton.getButtonState(k), VelbinButton::eIdle) << k;
    }
    EXPECT_FALSE(mButton.mPressed);
    EXPECT_EQ(gVelbinInput->mUICursorState[1], eUICursorPoint);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), 1) << "\"MenuOkPressed\"";
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(5)), 0);
    frame(1, 205.0f, 150.0f, false);
    EXPECT_EQ(mButton.getButtonState(1), VelbinButton::eHovered) << "the click lasts one update";
    frame(1, 400.0f, 400.0f, false);
    EXPECT_EQ(mButton.getButtonState(1), VelbinButton::eIdle);
}

// The 0.8 build has one click sound.
TEST_F(VelbinButtonTest, ADisabledClickStillClicksWithTheOtherSound) {
    const bool early = isEarlyRevision();
    mButton.mEnabled = false;
    frame(2, 180.0f, 140.0f, true);
    frame(2, 180.0f, 140.0f, true);
    frame(2, 180.0f, 140.0f, false);
    EXPECT_EQ(mButton.getButtonState(2), VelbinButton::eClicked);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(5)), early ? 0 : 1) << "\"PibbetAppear\"";
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), early ? 1 : 0);
}

TEST_F(VelbinButtonTest, APressThatStartedOutsideTheBoxOrAReleaseElsewhereDoesNotClick) {
    frame(0, 10.0f, 10.0f, true);
    frame(0, 200.0f, 150.0f, true); // moved in while held: held over the box from now on
    EXPECT_EQ(mButton.mState, VelbinButton::ePressed);
    frame(0, 10.0f, 10.0f, false); // released away from the box, early in the press
    EXPECT_EQ(mButton.mState, VelbinButton::eIdle);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), 0);
    // The 0.8 build leaves hidden buttons to the screen manager: the button itself still acts.
    const bool early = isEarlyRevision();
    mButton.mHidden = true;
    frame(0, 200.0f, 150.0f, true);
    frame(0, 200.0f, 150.0f, false);
    EXPECT_EQ(mButton.getButtonState(0), early ? VelbinButton::eClicked : VelbinButton::eIdle) << "hidden";
    EXPECT_EQ(mButton.mHighlighted, early);
}

TEST_F(VelbinButtonTest, AHoldOfASecondDragsTheButtonAndItEasesHome) {
    float x = 200.0f, y = 150.0f;
    frame(0, x, y, true);
    for (int i = 0; i < 30; ++i) { // one second held still
        frame(0, x, y, true);
    }
    ASSERT_TRUE(mButton.mPressed);
    EXPECT_GE(mButton.mPressTime, VelbinButton::kDragTime);
    EXPECT_FLOAT_EQ(mButton.mLeft, 150.0f);
    for (int i = 0; i < 10; ++i) { // dragged 50 right and 20 down
        x += 5.0f;
        y += 2.0f;
        frame(0, x, y, true);
    }
    EXPECT_FLOAT_EQ(mButton.mLeft, 200.0f);
    EXPECT_FLOAT_EQ(mButton.mTop, 150.0f);
    EXPECT_FLOAT_EQ(mButton.mCaptionX, 250.0f);
    EXPECT_EQ(gVelbinInput->mUICursorOverride[0], eUICursorGrab);
    // Off the box the long press holds on until the control is let go.
    frame(0, x, 400.0f, true);
    EXPECT_TRUE(mButton.mPressed);
    EXPECT_FLOAT_EQ(mButton.mTop, 380.0f) << "still dragged: 230 down";
    // Let go at once, over the box that has just caught up: no click, and the press ends (the
    // 0.8 build looks only at the rest box, so the cursor is not over it there).
    frame(0, x, 400.0f, false);
    EXPECT_FALSE(mButton.mPressed);
    EXPECT_EQ(mButton.mState, isEarlyRevision() ? VelbinButton::eIdle : VelbinButton::eHovered);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), 0);
    const float draggedLeft = 200.0f;
    EXPECT_FLOAT_EQ(mButton.mTop, 380.0f * (1.0f - kDt30) + 130.0f * kDt30) << "on its way home";
    // Each update closes the fraction dt of the distance, then snaps within 0.01.
    float expected = draggedLeft * (1.0f - kDt30) + 150.0f * kDt30;
    EXPECT_FLOAT_EQ(mButton.mLeft, expected);
    int updates = 1;
    auto home = [&] { return mButton.mLeft == 150.0f && mButton.mTop == 130.0f && mButton.mCaptionX == 200.0f; };
    while (!home() && updates < 100000) {
        const float before = mButton.mLeft;
        frame(0, 600.0f, 10.0f, false);
        ++updates;
        const float eased = before * (1.0f - kDt30) + 150.0f * kDt30;
        if (std::fabs(before - 150.0f) > VelbinButton::kSnapDistance) {
            EXPECT_FLOAT_EQ(mButton.mLeft, eased);
        } else {
            EXPECT_EQ(mButton.mLeft, 150.0f) << "within 0.01 it snaps";
        }
    }
    EXPECT_EQ(mButton.mLeft, 150.0f) << "home exactly";
    EXPECT_EQ(mButton.mCaptionX, 200.0f);
    EXPECT_EQ(mButton.mTop, 130.0f);
}

TEST_F(VelbinButtonTest, AButtonLeftOffTheScreenReturnsAfterSevenSeconds) {
    float x = 200.0f;
    for (int i = 0; i < 31; ++i) {
        frame(0, x, 150.0f, true);
    }
    // Dragged 400 to the left and held there: off the screen, and no easing home while pressed.
    int offScreenUpdates = 0;
    for (int i = 0; i < 400 && (i < 10 || mButton.mLeft < 0.0f); ++i) {
        if (i < 10) {
            x -= 40.0f;
        }
        const bool wasOff = mButton.mLeft <= 0.0f;
        frame(0, x, 150.0f, true);
        offScreenUpdates += wasOff ? 1 : 0; // the updates that began off the screen
    }
    if (!isEarlyRevision()) {
        EXPECT_FLOAT_EQ(mButton.mLeft, 150.0f) << "set up again at its place";
        EXPECT_NEAR(float(offScreenUpdates) * kDt30, 7.0f, 2.0f * kDt30) << "after 7 s off the screen";
        EXPECT_FALSE(mButton.mPressed);
        return;
    }
    // The 0.8 build never lays it out again: it stays where it was left, then eases back.
    EXPECT_FLOAT_EQ(mButton.mLeft, -250.0f) << "still where it was dragged";
    EXPECT_TRUE(mButton.mPressed);
    frame(0, x, 150.0f, false);
    EXPECT_FALSE(mButton.mPressed);
    EXPECT_FLOAT_EQ(mButton.mLeft, -250.0f * (1.0f - kDt30) + 150.0f * kDt30) << "easing, not placed";
}

TEST_F(VelbinButtonTest, TheWobbleSwingsWhileHoveredAndDecaysWhenLeft) {
    float angle = 0.0f;
    bool rising = true, turnedDown = false, turnedUp = false;
    for (int i = 0; i < 40; ++i) {
        frame(3, 200.0f, 150.0f, false);
        angle += (rising ? 1.0f : -1.0f) * 185.0f * kDt30;
        if (rising && angle > 6.0f) {
            rising = false;
            turnedDown = true;
        } else if (!rising && angle < -6.0f) {
            rising = true;
            turnedUp = true;
        }
        EXPECT_NEAR(mButton.mWobbleAngle, angle, 1e-3f) << i;
    }
    EXPECT_TRUE(turnedDown);
    EXPECT_TRUE(turnedUp);
    // Left alone: back to 0 at 75 degrees a second, and it stays there.
    for (int i = 0; i < 10; ++i) {
        const float before = mButton.mWobbleAngle;
        frame(3, 500.0f, 400.0f, false);
        const float step = 75.0f * kDt30;
        const float expected = std::fabs(before) <= step ? 0.0f : before - std::copysign(step, before);
        EXPECT_NEAR(mButton.mWobbleAngle, expected, 1e-4f) << i;
    }
    EXPECT_EQ(mButton.mWobbleAngle, 0.0f);
    // A nudge swings it slowly for one update; a plain button never wobbles.
    // The 0.8 build has no nudge.
    mButton.mNudge = true;
    frame(3, 500.0f, 400.0f, false);
    EXPECT_NEAR(mButton.mWobbleAngle, isEarlyRevision() ? 0.0f : 65.0f * kDt30, 1e-4f);
    EXPECT_FALSE(mButton.mNudge);
    mButton.mWobbleAngle = 0.0f;
    mButton.mPlain = true;
    frame(3, 200.0f, 150.0f, false);
    EXPECT_EQ(mButton.mWobbleAngle, 0.0f);
}

// A button dragged away: the 0.8 build hit-tests its rest box, the release the box as drawn.
// The click sound plays only for a click inside the rest box in either.
TEST_F(VelbinButtonTest, AwayFromItsPlaceTheButtonIsHitWhereTheRevisionLooks) {
    struct Case {
        const char* where;
        float x, y;
        bool over[3]; // by ERevision: release, interim, early
        bool clicks[3];
    } cases[] = {
        // Drawn at left 350, top 130 (350..450 x 130..170); at rest 150..250 x 130..170.
        {"drawn box only", 400.0f, 150.0f, {true, true, false}, {false, false, false}},
        {"rest box only", 200.0f, 150.0f, {false, false, true}, {false, false, true}},
    };
    const int r = int(gBuildRevision);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        mButton.init(nullptr, nullptr, -1, VelbinButton::eButtonAnchorCentre, 200.0f, 150.0f, 100.0f, 40.0f, 5.0f);
        mButton.mLeft = mButton.mRestX + 200.0f;
        mButton.mCaptionX = mButton.mRestCaptionX + 200.0f;
        frame(1, c.x, c.y, false);
        EXPECT_EQ(mButton.mHighlighted, c.over[r]);
        EXPECT_EQ(mButton.mOver[1], c.over[r]);
        frame(1, c.x, c.y, true);
        EXPECT_EQ(mButton.mState == VelbinButton::ePressed, c.clicks[r]) << "a hold on the rest box presses";
        frame(1, c.x, c.y, false);
        EXPECT_EQ(mButton.getButtonState(1) == VelbinButton::eClicked, c.clicks[r]);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::getSound(0)), c.clicks[r] ? 1 : 0);
        CSoundCueSetup::stopAll();
        frame(1, -100.0f, -100.0f, false);
    }
}

// A new caption takes the largest size up to 5 (and half a step above, as the fitting helper
// tries) at which its text fits the box less 10 pixels.
TEST_F(VelbinButtonTest, ANewCaptionIsSizedToFitTheBox) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    STestStringMap english;
    english.strings = {{"STR_SHORT", "ab"}, {"STR_LONG", "abcdefghij"}};
    disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    disc.mount();
    CBitFont font;
    ASSERT_TRUE(loadUiTestFont(font));
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &font);
    struct Case {
        int id;
        float width, size;
    } cases[] = {
        {1, 40.0f, 3.5f}, // 100 x s / 12 pixels: 3 fits 30, and so does 3.5
        {0, 40.0f, 5.5f}, // short: 5 fits, and so does 5.5
        {1, 10.0f, 2.5f}, // never fits: 5 - 4, raised to the smallest size
    };
    for (const Case& c : cases) {
        mButton.init(nullptr, nullptr, -1, VelbinButton::eButtonAnchorLeft, 0.0f, 0.0f, c.width, 20.0f, 9.0f);
        mButton.changeSID(c.id);
        EXPECT_EQ(mButton.mCaptionId, c.id);
        EXPECT_FLOAT_EQ(mButton.mCaptionSize, c.size) << c.id << " in " << c.width;
    }
    Velbin::Text.kill();
}

} // namespace
