// The credits: the staff list's layout, the game-over scene's timing and fades, the passes and
// the way out, the faces released by scroll position, pushed off the walls and apart, and the
// generator draws they make. The controls screen's looping animation and its way back, and the
// empty screens' types.
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "game/screens/controls_screen.h"
#include "game/screens/credits_screen.h"
#include "game/screens/screen_mgr.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Credits = VelbinCreditsScreen;
// The frame step of the tests that let the credits run in time. Others pass 0 to hold the scroll
// still, or a large step to jump.
constexpr float kCreditsDt = 1.0f / 60.0f;

// The screen under test is a member of the fixture that works on a recording manager, so a test
// drives it directly and reads from the manager's stack where it went.
class CreditsTest : public ::testing::Test {
  protected:
    CreditsTest() : mScene(640, 480) {}
    void SetUp() override {
        // The plain rectangles draw with the white texture.
        mScene.disc.add("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        // The game-over scene's picture behind the villain: blue.
        mScene.disc.add("art/PrinceDefeatedBG.tex",
                        makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x0000FFFFu; })}));
        // The files are on the disc before it is mounted, and the texture system is started again
        // before the 2D textures are cached.
        mScene.disc.mount();
        killTexture();
        initTexture(16);
        CMini3D::cache2DTextures();
        mSavedSeed = gRandomNumber;
        // A fixed seed makes the faces' random values the same on each run. The old seed goes back
        // in TearDown so that later tests are not affected.
        gRandomNumber = 12345;
        mMgr = std::make_unique<CRecordingMgr>();
        // The main menu goes on the stack first, so it lies below the credits and is there to be
        // returned to.
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(eScrCredits, 0);
        mCredits.mOwner = mMgr.get();
    }
    void TearDown() override {
        // The screen holds a plain pointer to the manager, so it is shut down before the manager
        // is destroyed.
        mCredits.kill();
        mMgr.reset();
        gRandomNumber = mSavedSeed;
    }
    // Needs at least one context on the stack, as an empty one would index at -1.
    const VelbinScreenMgr::VelbinScreenContext& top() const { return mMgr->mContexts[mMgr->mNumContexts - 1]; }
    int activeFaces() const {
        int n = 0;
        for (const Credits::Face& face : mCredits.mFaces) {
            n += face.mActive ? 1 : 0;
        }
        return n;
    }
    // Steps a copy of the seed as the engine's generator does: multiply, add, keep the low 31
    // bits. Comparing the result with gRandomNumber tells how many values the code drew without
    // knowing what they were used for.
    static unsigned seedAfter(unsigned seed, int draws) {
        for (int i = 0; i < draws; ++i) {
            seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        }
        return seed;
    }

    CUiTestScene mScene; // the game-over scene draws
    unsigned mSavedSeed = 0;
    std::unique_ptr<CRecordingMgr> mMgr;
    Credits mCredits;
};

// Each revision's list: the release's 150 lines, the interim build's 148 (its fourth section
// one heading and one entry shorter), the 0.8 build's first 129.
struct SCreditsRow {
    ERevision revision;
    int lines;
    int titles;
    float lastOffset;          // 0: not checked
    int passes;                // rolls before the credits end
    EVelbinScreenType leaveTo; // from a stack with the main menu under a select screen
};
// The interim offset is 90 less for the heading and entry it lacks. That matches the spacing
// checked in the first section, where the lines at 62, 97 and 152 are 35 and 55 apart.
constexpr SCreditsRow kCreditsRows[] = {
    {ERevision::Release, 150, 11, 6572.0f, 2, eScrMainMenu},
    {ERevision::Interim, 148, 11, 6572.0f - 90.0f, 2, eScrMainMenu},
    {ERevision::Early, 129, 10, 0.0f, 4, eScrEnvironmentSelect},
};
const SCreditsRow& creditsRow() {
    for (const SCreditsRow& row : kCreditsRows) {
        if (row.revision == gBuildRevision) {
            return row;
        }
    }
    // A revision without a row of its own is checked against the release's numbers.
    return kCreditsRows[0];
}

TEST_F(CreditsTest, TheStaffListHasItsElevenSectionsOverSixThousandFiveHundredSeventyTwoUnits) {
    const SCreditsRow& row = creditsRow();
    ASSERT_EQ(Credits::lineCount(), row.lines);
    const Credits::Line* lines = Credits::lines();
    int titles = 0;
    for (int n = 0; n < Credits::lineCount(); ++n) {
        titles += lines[n].kind == Credits::eSectionTitle ? 1 : 0;
        EXPECT_NE(lines[n].text, nullptr);
    }
    EXPECT_EQ(titles, row.titles);
    EXPECT_FLOAT_EQ(lines[0].offset, 0.0f);
    EXPECT_EQ(lines[1].kind, Credits::eHeading);
    EXPECT_FLOAT_EQ(lines[1].offset, 62.0f) << "a heading right after a title";
    EXPECT_FLOAT_EQ(lines[2].offset, 97.0f);
    EXPECT_FLOAT_EQ(lines[3].offset, 152.0f);
    // A row with 0 here, as the early one has, leaves the last offset unchecked; the other checks
    // still apply.
    if (row.lastOffset > 0.0f) {
        EXPECT_FLOAT_EQ(lines[Credits::lineCount() - 1].offset, row.lastOffset);
    }
}

TEST_F(CreditsTest, TheGameOverSceneRunsFourAndAHalfSecondsFromBlackToWhite) {
    // The argument selects the way in: 1 asks for the game-over scene, 0 goes straight to the
    // list, as the end of this test checks.
    ASSERT_TRUE(mCredits.init(1));
    if (isEarlyRevision()) {
        EXPECT_FALSE(mCredits.mGameOver) << "the 0.8 build rolls the list at once";
        mCredits.update(kCreditsDt, false);
        EXPECT_LT(mCredits.mScroll, 480.0f);
        return;
    }
    ASSERT_TRUE(mCredits.mGameOver);
    EXPECT_EQ(mCredits.mOverlayColour, 0xFF000000u);
    mCredits.update(kCreditsDt, false);
    EXPECT_EQ(mCredits.mGameOverStage, Credits::eWaitForFrame) << "nothing loads before a frame was shown";
    // One render is what lets the scene leave eWaitForFrame. Without it the next update would keep
    // waiting.
    mCredits.render();
    mCredits.update(kCreditsDt, false);
    EXPECT_EQ(mCredits.mGameOverStage, Credits::ePlaying);
    // The update that moves on to ePlaying adds nothing to the clock, so the 4.5 seconds are
    // counted from the next one.
    EXPECT_FLOAT_EQ(mCredits.mTime, 0.0f);
    // The scene's frames as drawn: the first, one at 2 s and the last, each at the middle of
    // the screen, where only the picture behind shows (blue) between the fades. It is the one
    // picture on the disc: the three missing are left out, and the scene runs on.
    int updates = 0;
    unsigned firstColour = 0;
    std::vector<std::string> frames;
    // Returns the middle pixel as three numbers from 0 to 15. Dividing by 16 hides small rounding
    // differences, so pure blue reads "0 0 15". The buffer is cleared first so that nothing from
    // an earlier frame can be read.
    auto drawn = [this] {
        clearWholeEFB();
        mCredits.render();
        const SRGBPixel p = readEFBPixel(int(320 * scaleX), int(240 * scaleY));
        return std::to_string(p.r / 16) + " " + std::to_string(p.g / 16) + " " + std::to_string(p.b / 16);
    };
    // The bound of 1000 ends the loop if the scene never finishes; a correct run needs about 270
    // updates.
    while (mCredits.mGameOver && updates < 1000) {
        const float before = mCredits.mTime;
        // Draws just before the first update, before the one that crosses 2 s and before the one
        // that passes 4.5 s. These three frames match the three strings expected below.
        if (updates == 0 || (before < 2.0f && before + kCreditsDt >= 2.0f) || before + kCreditsDt > 4.5f) {
            frames.push_back(drawn());
        }
        mCredits.update(kCreditsDt, false);
        // Keeps the overlay colour left by the first update, when the fade from black has only
        // begun.
        firstColour = updates == 0 ? mCredits.mOverlayColour : firstColour;
        ++updates;
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"0 0 0", "0 0 15", "15 15 15"})) << "black, the picture, white";
    // 4.5 s at 60 updates a second is 270. The summed float steps may fall just short of 4.5,
    // which costs one more.
    EXPECT_GE(updates, 270);
    EXPECT_LE(updates, 271);
    EXPECT_GT(firstColour >> 24, 0xF0u) << "still nearly opaque black";
    EXPECT_EQ(firstColour & 0x00FFFFFFu, 0u);
    EXPECT_EQ(mCredits.mOverlayColour, 0xFFFFFFFFu) << "opaque white at the end";
    EXPECT_FLOAT_EQ(mCredits.mScroll, 480.0f) << "the credits start with the next update";
    mCredits.update(kCreditsDt, false);
    EXPECT_LT(mCredits.mScroll, 480.0f);

    ASSERT_TRUE(mCredits.init(0));
    EXPECT_FALSE(mCredits.mGameOver) << "from the main menu's entry: no scene";
}

TEST_F(CreditsTest, FacesComeByScrollPositionAndTheSecondPassEndsTheCredits) {
    ASSERT_TRUE(mCredits.init(0));
    mCredits.update(kCreditsDt, false);
    EXPECT_EQ(activeFaces(), 0) << "the list has just started";
    // The numbers here fit 65 faces spread evenly over 6100 units and cut to a whole number: 3050
    // gives 32.5, so 32, and 6099.9 gives just under 65, so 64.
    mCredits.mScroll = -3050.0f; // half way: 32 wanted
    // Updates of 0 s leave the scroll where it is while still releasing faces. Forty are more than
    // the 32 needed, so the count also shows that the release stops at the wanted number.
    for (int i = 0; i < 40; ++i) {
        mCredits.update(0.0f, false);
    }
    EXPECT_EQ(activeFaces(), 32) << "one per update, as many as wanted";
    mCredits.mScroll = -6099.9f;
    for (int i = 0; i < 40; ++i) {
        mCredits.update(0.0f, false);
    }
    EXPECT_EQ(activeFaces(), 64) << "the 65th needs the very end";

    // At 25 units a second this step takes the scroll from -6099.9 to -6124.9. The new pass starts
    // at exactly 480, so the overshoot is not carried over.
    mCredits.update(1.0f, false); // past -6100: the second pass
    EXPECT_EQ(mCredits.mPass, 1);
    EXPECT_FLOAT_EQ(mCredits.mScroll, 480.0f);
    EXPECT_FLOAT_EQ(mCredits.mScrollSpeed, 505.0f);
    EXPECT_EQ(activeFaces(), 64) << "none come back or go";
    EXPECT_EQ(top().mType, eScrCredits);
    // Each later pass is 480 a second faster; the last one ends the credits.
    const int passes = creditsRow().passes;
    // Runs once where there are two passes and three times where there are four. The 60 seconds
    // below keep a pass that never ends from hanging the test.
    for (int pass = 1; pass < passes; ++pass) {
        float seconds = 0.0f;
        while (mCredits.mPass == pass && seconds < 60.0f) {
            EXPECT_EQ(top().mType, eScrCredits);
            mCredits.update(kCreditsDt, false);
            seconds += kCreditsDt;
        }
        // A pass covers 480 + 6100 = 6580 units. Pass 1 runs at 505 a second and takes about 13.0
        // s; pass 2 runs at 985 and takes about 6.7 s.
        EXPECT_NEAR(seconds, 6580.0f / (25.0f + 480.0f * float(pass)), 0.1f) << pass;
    }
    EXPECT_EQ(mCredits.mPass, passes);
    EXPECT_EQ(top().mType, eScrMainMenu) << "the main menu, the screen below too";
}

TEST_F(CreditsTest, TheLeftButtonGoesToTheMainMenuOrBack) {
    // Takes the credits off the stack so that the select screen can be put between them and the
    // main menu. Only then do going to the main menu and going back one screen lead to different
    // places.
    mMgr->gotoPrevScreen();
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewScreen(eScrCredits, 0);
    ASSERT_TRUE(mCredits.init(1));
    mCredits.leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, creditsRow().leaveTo) << "also during the game-over scene";
    // Empties the stack to build one without a main menu, where the button has to fall back to the
    // previous screen.
    mMgr->mNumContexts = 0;
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewScreen(eScrCredits, 0);
    mCredits.leftSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrEnvironmentSelect) << "no main menu on the stack";
}

TEST_F(CreditsTest, AFacePushedOutOfAWallLandsOneUnitInsideTheMargin) {
    ASSERT_TRUE(mCredits.init(0));
    const struct {
        float x, y, vx, vy;
        // A -1 marks the axis that is not checked. The other values fit a margin of 8 plus one
        // unit: 8 + 1 = 9 at the left and top, 640 - 9 = 631 at the right and 480 - 9 = 471 at the
        // bottom.
        float wantX, wantY;
        bool vxFlips;
    } cases[] = {
        {5, 200, -30, 0, 9, -1, true},
        {636, 200, 30, 0, 631, -1, true},
        {300, 3, 0, -30, -1, 9, false},
        {300, 477, 0, 30, -1, 471, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        Credits::Face& face = mCredits.mFaces[0];
        // A fresh face each time, so nothing from the last bounce carries into this case.
        face = Credits::Face();
        face.mActive = true;
        face.mPosition = CVector(c.x, c.y, 0.0f);
        face.mVelocity = CVector(c.vx, c.vy, 0.0f);
        const unsigned seed = gRandomNumber;
        // The step is so short that the face moves only 0.03 units, and the place it ends up in
        // comes from the push.
        mCredits.updateSprites(0.001f);
        if (c.wantX >= 0) {
            EXPECT_FLOAT_EQ(face.mPosition.x, c.wantX);
        }
        if (c.wantY >= 0) {
            EXPECT_FLOAT_EQ(face.mPosition.y, c.wantY);
        }
        // The product of the old and new speed on the wall's axis is negative only if the
        // direction turned round, whatever the new size.
        const float along = c.vxFlips ? face.mVelocity.x * c.vx : face.mVelocity.y * c.vy;
        EXPECT_LT(along, 0.0f) << "bounced back";
        // Two of the three draws are those an active face makes in any update. The other faces are
        // inactive and draw nothing.
        EXPECT_EQ(gRandomNumber, seedAfter(seed, 3)) << "a bounce draws a third value";
    }
}

TEST_F(CreditsTest, OfTwoCloseFacesTheFirstIsPushedEightBeyondTheMidpoint) {
    ASSERT_TRUE(mCredits.init(0));
    Credits::Face& first = mCredits.mFaces[0];
    Credits::Face& second = mCredits.mFaces[1];
    first.mActive = second.mActive = true;
    first.mPosition = CVector(100.0f, 200.0f, 0.0f);
    first.mVelocity = CVector(3.0f, 4.0f, 0.0f);
    second.mPosition = CVector(110.0f, 200.0f, 0.0f);
    second.mVelocity = CVector(0.0f, 0.0f, 0.0f);
    const unsigned seed = gRandomNumber;
    // With a step of 0 the velocities move nothing, so the change in position comes from the push
    // alone.
    mCredits.updateSprites(0.0f);
    // The midpoint of 100 and 110 is 105, and 8 beyond it on the first face's own side is 97. Its
    // speed of 5, from (3, 4), is kept and turned to point straight left.
    EXPECT_FLOAT_EQ(first.mPosition.x, 110.0f - 5.0f - 8.0f);
    EXPECT_FLOAT_EQ(first.mPosition.y, 200.0f);
    EXPECT_FLOAT_EQ(first.mVelocity.x, -5.0f) << "the same speed, away from the other";
    EXPECT_FLOAT_EQ(first.mVelocity.y, 0.0f);
    // The faces are handled in turn and the second sees the first's new place: 97 and 110 have
    // their midpoint at 103.5, and 8 beyond it is 111.5.
    EXPECT_FLOAT_EQ(second.mPosition.x, 97.0f + 6.5f + 8.0f) << "13 apart still: the second, in its turn, likewise";
    // Two faces make four draws, so being pushed apart costs no extra value, unlike a bounce off a
    // wall.
    EXPECT_EQ(gRandomNumber, seedAfter(seed, 4)) << "two draws per active face";
}

// ---- Controls and the empty screens -----------------------------------------------------------

class ControlsTest : public ::testing::Test {
  protected:
    ControlsTest() : mScene(640, 480) {}
    void SetUp() override {
        mMgr = std::make_unique<CRecordingMgr>();
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(eScrControls, 0);
        mControls.mOwner = mMgr.get();
    }
    void TearDown() override {
        // Shut down before the manager it points to, as in the credits fixture.
        mControls.kill();
        mMgr.reset();
    }

    CUiTestScene mScene;
    std::unique_ptr<CRecordingMgr> mMgr;
    VelbinControlsScreen mControls;
};

TEST_F(ControlsTest, TheAnimationLoopsWithAtMostOneUpdatesGap) {
    // Three frames at 30 per second: 0.1 s a run.
    STestSprite sprite;
    STestClip clip;
    clip.frames = {STestFrame(), STestFrame(), STestFrame()};
    sprite.clips = {clip};
    sprite.frameCount = 3;
    sprite.layers = {{0, 0.0f, 0.0f, 0.0f, 3.0f, 1}};
    mScene.disc.add("data/Controls.sa", makeSpriteFile(sprite));
    mScene.disc.mount();
    ASSERT_TRUE(mControls.init(0));
    EXPECT_TRUE(mControls.mSprite.mLoaded);
    int stoppedInARow = 0, worst = 0, restarts = 0;
    float last = mControls.mSprite.mTime;
    for (int i = 0; i < 120; ++i) {
        mControls.update(1.0f / 60.0f, false);
        const float time = mControls.mSprite.mTime;
        // A negative time means the sprite is stopped. The longest row of such updates is the gap
        // a player would see between two runs.
        stoppedInARow = time < 0.0f ? stoppedInARow + 1 : 0;
        worst = stoppedInARow > worst ? stoppedInARow : worst;
        // A restart shows either as a time that is running again after a stop or as one that
        // jumped back without a stop seen in between.
        restarts += time >= 0.0f && (last < 0.0f || time < last) ? 1 : 0;
        last = time;
    }
    EXPECT_LE(worst, 1);
    // A run of 0.1 s takes 6 updates, so 120 updates leave room for up to 20 runs, and the limit
    // of 10 allows for the gaps.
    EXPECT_GE(restarts, 10) << "it runs again and again";
}

TEST_F(ControlsTest, WithoutItsSpriteTheScreenKeepsItsButtonBack) {
    // No sprite file is put on the disc here, yet init must still succeed, and update and render
    // must run without the sprite, or the player could not reach the button.
    ASSERT_TRUE(mControls.init(0));
    mControls.update(1.0f / 60.0f, false);
    mControls.render();
    mControls.leftSoftButtonPressed(0);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mType, eScrMainMenu);
}

// The screens are only built and asked for their type, with no init, so neither a manager nor a
// disc is needed.
TEST(EmptyScreens, TheFactoryBuildsEachOfItsType) {
    for (EVelbinScreenType type : {eScrCredits, eScrControls, eScrCutscene, eScrEnding}) {
        std::unique_ptr<VelbinBaseScreen> screen(CreateVelbinScreen(type));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getType(), type);
    }
}

} // namespace
