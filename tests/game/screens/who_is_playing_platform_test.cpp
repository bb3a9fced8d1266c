// The who-is-playing platform and its profile sign posts, driven frame by frame through the
// pointers' rays and screen positions: picking a sign up and dropping it on a picture box, the
// trash can or nowhere, the boxes a mode refuses, the hit rectangle, the nearer of two signs,
// the starting notch, the mode's player limit, leaving by one's own box and the trash can's
// wobble.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_game.h"
#include "game/screens/who_is_playing_platform.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Sound = VelbinGlobalAsset::Sound::EName;

// Screen centres of the drop zones.
constexpr float kTrashCentreX = 555.0f, kTrashCentreY = 240.0f;
float boxCentreX(int s) {
    return 84.0f + 157.0f * float(s);
}
constexpr float kBoxCentreY = 64.0f;

class WhoIsPlayingTest : public CMenuControlsTest {
  protected:
    WhoIsPlayingTest()
        : CMenuControlsTest({VelbinGlobalAsset::Sound::ProfilePickUp, VelbinGlobalAsset::Sound::BonusPoints,
                             VelbinGlobalAsset::Sound::PibbetAppear}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        mGame = mState.mGame;
        ASSERT_NE(mGame, nullptr);
        for (CVector& dir : gVelbinInput->mRayDir) {
            dir = kUnitVectorY; // past every sign until a test aims
        }
        mRail = menuTestRail();
        mRail.mState = eRailAtPlatform;
        mMgr = std::make_unique<CRecordingMgr>();
        mHost = new VelbinBaseScreen();
        mHost->mOwner = mMgr.get();
        mMgr->mCurScreen = mHost;
    }
    void TearDown() override {
        mMgr.reset();
        CMenuControlsTest::TearDown();
    }
    // The platform in front of the camera, its drawn angle caught up, its signs placed.
    void start() {
        mPlatform.init(CVector(0.0f, -6.0f, 25.0f), 8, &mRail, 0.0f, kZeroVector);
        mPlatform.mNotches.mCurAngle = mPlatform.mNotches.mTargetAngle;
        mPlatform.update(0.0f);
        buttons(0, {});
        mPlatform.updateWhenPlatformIsSelected(kMenuTestDt);
    }
    // Where a ray toward a sign's board hits it: on the board's middle line, `up` feet high.
    CVector boardPoint(int sign, float up = 2.0f) const {
        return mPlatform.mSignPosts[sign].mCurPos + CVector(0.0f, up, 0.0f);
    }
    // One update: controller k aims at the world point, its 2D pointer at (x, y), the action
    // button down or up.
    void frame(int k, const CVector& at, float x, float y, bool held) {
        CVector dir = at;
        dir.normalize();
        gVelbinInput->mRayOrigin[k] = kZeroVector;
        gVelbinInput->mRayDir[k] = dir;
        pointer(k, x, y);
        if (held) {
            buttons(k, {kMenuPointerButton});
        } else {
            buttons(k, {});
        }
        mPlatform.updateWhenPlatformIsSelected(kMenuTestDt);
    }
    // Controller k picks the sign up, carries it and lets go with its pointer at (x, y).
    void carryAndDrop(int k, int sign, float x, float y) {
        const CVector at = boardPoint(sign);
        frame(k, at, 320.0f, 300.0f, false);
        frame(k, at, 320.0f, 300.0f, true);
        frame(k, at, x, y, true);
        frame(k, at, x, y, false);
    }
    static void join(int slot, int controller, int profile, int icon) {
        CFrontEndStateGuard::join(slot, controller, profile, icon);
    }

    CFrontEndStateGuard mState;
    VelbinGame* mGame = nullptr;
    MenuCameraRail mRail;
    WhoIsPlayingPlatform mPlatform;
    std::unique_ptr<CRecordingMgr> mMgr;
    VelbinBaseScreen* mHost = nullptr; // the manager's current screen; the manager deletes it
};

TEST_F(WhoIsPlayingTest, ThePlatformStartsAtTheFirstSavedProfile) {
    struct Case {
        std::vector<int> saved;
        int notch;
    } cases[] = {{{}, 0}, {{3, 6}, 3}, {{0, 5}, 0}, {{7}, 7}};
    for (const Case& c : cases) {
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            gGame->getProfile(i).mIcon = 0;
        }
        for (int i : c.saved) {
            gGame->getProfile(i).mIcon = static_cast<unsigned char>(i + 1);
        }
        WhoIsPlayingPlatform p;
        p.init(kZeroVector, 8, &mRail, 0.0f, kZeroVector);
        EXPECT_EQ(p.mInitialNotch, c.notch);
        EXPECT_EQ(p.getSelectedNotch(), c.notch);
        EXPECT_EQ(p.mPickedSign, -1);
    }
}

TEST_F(WhoIsPlayingTest, ASignDroppedOnAFreeBoxJoinsItsPlayerThere) {
    struct Case {
        int mode, box;
        bool taken, joins;
    } cases[] = {
        {1, 0, false, true}, {1, 3, false, true},  {0, 1, false, true},
        {3, 1, false, true}, {3, 2, false, false}, {3, 3, false, false}, // the race takes two players
        {1, 2, true, false},                                             // someone is there
    };
    // The 0.8 build's sign posts never refuse: every drop on a box joins there.
    const bool early = isEarlyRevision();
    for (const Case& c : cases) {
        gGame->clearCurrentPlayerInfo();
        mGame->setFirstPlayerController(-1);
        gGame->setGameMode(c.mode);
        if (c.taken) {
            join(c.box, 3, -1, 9);
        }
        gGame->getProfile(2).mIcon = 5;
        start();
        ASSERT_EQ(mPlatform.getSelectedNotch(), 2);
        CSoundCueSetup::stopAll();
        carryAndDrop(1, 2, boxCentreX(c.box), kBoxCentreY);
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::ProfilePickUp), 1) << c.mode << " " << c.box;
        const CGame::CurrentPlayerInfo& p = gGame->getCurrentPlayerInfo(c.box);
        if (c.joins || early) {
            EXPECT_EQ(p.mIcon, 5);
            EXPECT_EQ(p.mProfile, 2);
            EXPECT_EQ(p.mController, 1);
            EXPECT_EQ(gGame->getFirstPlayerController(), 1);
            EXPECT_FALSE(mPlatform.mSignPosts[2].mShown);
            EXPECT_EQ(plays(VelbinGlobalAsset::Sound::BonusPoints), 1);
        } else {
            EXPECT_EQ(p.mController, c.taken ? 3 : -1) << c.mode << " " << c.box;
            EXPECT_TRUE(mPlatform.mSignPosts[2].mShown);
            EXPECT_EQ(plays(VelbinGlobalAsset::Sound::BonusPoints), 0);
            frame(1, boardPoint(2), 320.0f, 300.0f, false);
            EXPECT_TRUE(mPlatform.mSignPosts[2].mCurPos == mPlatform.mSignPosts[2].mHomePos) << "back home";
        }
        EXPECT_EQ(mPlatform.mPickedSign, -1);
    }
}

TEST_F(WhoIsPlayingTest, ASavedProfileOnTheTrashAsksBeforeAnythingIsDeleted) {
    gGame->getProfile(4).mIcon = 12;
    start();
    carryAndDrop(0, 4, kTrashCentreX, kTrashCentreY);
    EXPECT_EQ(mMgr->mConfirmationState, 1);
    EXPECT_EQ(mMgr->mConfirmTitleId, 212u);
    EXPECT_EQ(mMgr->mConfirmMessageId, 217u);
    EXPECT_EQ(mMgr->mConfirmLeftLabelId, 214u);
    EXPECT_EQ(mMgr->mConfirmRightLabelId, 232u);
    EXPECT_EQ(mHost->mConfirmationData, 4);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::PibbetAppear), 1);
    EXPECT_EQ(gGame->getProfile(4).mIcon, 12) << "only the menu's confirmation deletes it";
    EXPECT_TRUE(mPlatform.mSignPosts[4].mShown);
    frame(0, boardPoint(4), 320.0f, 300.0f, false);
    EXPECT_TRUE(mPlatform.mSignPosts[4].mCurPos == mPlatform.mSignPosts[4].mHomePos);
}

TEST_F(WhoIsPlayingTest, AnEmptySlotClickedOpensProfileCreationForIt) {
    start();
    ASSERT_EQ(mPlatform.getSelectedNotch(), 0);
    // Dropped on the trash can an empty sign does nothing; the 0.8 build opens the creation.
    carryAndDrop(2, 0, kTrashCentreX, kTrashCentreY);
    EXPECT_EQ(mMgr->mNumContexts, isEarlyRevision() ? 1 : 0);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    mMgr->mNumContexts = 0;
    // Clicked where it stands: the creation screen for slot 0, made for that controller.
    const CVector at = boardPoint(0);
    frame(2, at, 320.0f, 300.0f, false);
    frame(2, at, 320.0f, 300.0f, true);
    frame(2, at, 320.0f, 300.0f, false);
    ASSERT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(mMgr->mContexts[0].mType, eScrProfileCreation);
    EXPECT_EQ(mMgr->mContexts[0].mParam, 0u);
    EXPECT_EQ(mGame->mProfileCreatingController, 2);
}

TEST_F(WhoIsPlayingTest, TheHitRectangleKeepsItsSizeWhileTheBoardIsDrawnLarger) {
    VelbinProfileSignPost sign;
    sign.init(0);
    sign.mHomePos = CVector(0.0f, -6.0f, 20.0f);
    sign.mHomeOrient = delta2Orient(CVector(0.0f, 0.0f, -1.0f));
    sign.update(0.0f, -1);
    struct Case {
        float across, up;
        bool hit;
    } cases[] = {
        {0.0f, 2.0f, true},  {2.0f, 0.2f, true},   {-2.0f, 4.4f, true},
        {2.3f, 2.0f, false}, {-2.5f, 2.0f, false}, // within the drawn 5.2, outside 4.2
        {0.0f, 4.7f, false}, {0.0f, 5.3f, false},  // within the drawn 5.5, above 4.5
    };
    for (const Case& c : cases) {
        sign.mHighlighted = true;
        sign.mHoverController = -1;
        CVector dir = sign.mCurPos + CVector(c.across, c.up, 0.0f);
        dir.normalize();
        gVelbinInput->mRayOrigin[0] = kZeroVector;
        gVelbinInput->mRayDir[0] = dir;
        EXPECT_EQ(sign.processInput(0, 0), VelbinProfileSignPost::eNothing);
        EXPECT_EQ(sign.mHoverController == 0, c.hit) << c.across << ", " << c.up;
    }
}

TEST_F(WhoIsPlayingTest, OfTwoSignsUnderOnePointerTheNearerIsHighlightedAndTaken) {
    start();
    const int c = mPlatform.getSelectedNotch();
    const int farther = (c + 6) % 8, nearer = (c + 7) % 8; // updated in this order
    ASSERT_GT(mPlatform.mSignPosts[farther].mCurPos.z, mPlatform.mSignPosts[nearer].mCurPos.z);
    const CVector at(-0.17f, -0.15f, 1.0f);
    frame(0, at, 320.0f, 300.0f, false);
    ASSERT_EQ(mPlatform.mSignPosts[farther].mHoverController, 0) << "both under the pointer";
    ASSERT_EQ(mPlatform.mSignPosts[nearer].mHoverController, 0);
    EXPECT_TRUE(mPlatform.mSignPosts[nearer].mHighlighted);
    EXPECT_FALSE(mPlatform.mSignPosts[farther].mHighlighted);
    frame(0, at, 320.0f, 300.0f, true);
    EXPECT_EQ(mPlatform.mPickedSign, nearer);
    frame(0, at * 1.0f + CVector(0.05f, 0.0f, 0.0f), 320.0f, 300.0f, true);
    EXPECT_TRUE(mPlatform.mSignPosts[nearer].mDragging);
    EXPECT_FALSE(mPlatform.mSignPosts[farther].mDragging);
    EXPECT_TRUE(mPlatform.mSignPosts[farther].mCurPos == mPlatform.mSignPosts[farther].mHomePos);
}

TEST_F(WhoIsPlayingTest, ReachingTheModesMaximumCompletesTheJoinAndStopsPickingUp) {
    gGame->setGameMode(0); // two players at most
    gGame->getProfile(1).mIcon = 3;
    gGame->getProfile(5).mIcon = 7;
    join(0, 0, 5, 7);
    mGame->setFirstPlayerController(0);
    start();
    carryAndDrop(1, 1, boxCentreX(1), kBoxCentreY);
    EXPECT_EQ(gGame->getNumPlayers(), 2);
    EXPECT_TRUE(mGame->mJoinComplete);
    EXPECT_EQ(gGame->getFirstPlayerController(), 0) << "kept";
    CSoundCueSetup::stopAll();
    const CVector at = boardPoint(0);
    frame(2, at, 320.0f, 300.0f, false);
    frame(2, at, 320.0f, 300.0f, true);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::ProfilePickUp), 0);
    EXPECT_EQ(mPlatform.mPickedSign, -1);
    EXPECT_FALSE(mPlatform.mSignPosts[0].mHeld);
}

TEST_F(WhoIsPlayingTest, APlayerLeavesByClickingTheirOwnBox) {
    gGame->getProfile(3).mIcon = 8;
    join(0, 0, 3, 8);  // a profile player on controller 0
    join(1, 2, -1, 4); // a guest on controller 2
    start();
    ASSERT_FALSE(mPlatform.mSignPosts[3].mShown);
    // The release lets only a player's own controller send them away; the 0.8 build any
    // controller over the box, the first player's controller then moving off the leaver's.
    struct Case {
        int controller, box;
        bool leaves[3]; // by ERevision: release, interim, early
    } cases[] = {{0, 1, {false, false, true}}, {2, 1, {true, true, false}}, {0, 0, {true, true, true}}};
    mGame->setFirstPlayerController(2);
    bool gone[2] = {false, false};
    for (const Case& c : cases) {
        const bool leaves = c.leaves[int(gBuildRevision)];
        CSoundCueSetup::stopAll();
        frame(c.controller, kUnitVectorY, boxCentreX(c.box), kBoxCentreY, true);
        EXPECT_EQ(gVelbinInput->mUICursorOverride[c.controller], eUICursorPress);
        frame(c.controller, kUnitVectorY, boxCentreX(c.box), kBoxCentreY, false);
        const CGame::CurrentPlayerInfo& p = gGame->getCurrentPlayerInfo(c.box);
        gone[c.box] = gone[c.box] || leaves;
        EXPECT_EQ(p.mIcon == 0, gone[c.box]) << c.controller << " on " << c.box;
        EXPECT_EQ(plays(VelbinGlobalAsset::Sound::PibbetAppear), leaves ? 1 : 0) << c.controller << " on " << c.box;
        if (leaves) {
            EXPECT_EQ(p.mController, -1);
            EXPECT_EQ(p.mProfile, -1);
        }
        if (leaves && c.box == 1) {
            EXPECT_EQ(gGame->getFirstPlayerController(), 0) << "moved off the guest's controller";
        }
    }
    EXPECT_TRUE(mPlatform.mSignPosts[3].mShown) << "the profile's sign stands again";
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(mPlatform.mSignPosts[i].mShown) << "the guest shows no sign: " << i;
    }
}

TEST_F(WhoIsPlayingTest, TheTrashCanWobblesDownwardsFirstWhileASignIsOverIt) {
    start();
    const CVector at = boardPoint(0);
    frame(1, at, 320.0f, 300.0f, false);
    frame(1, at, 320.0f, 300.0f, true);
    frame(1, at, kTrashCentreX, kTrashCentreY, true);
    EXPECT_LT(mPlatform.mTrashAngle, 0.0f) << "downwards first";
    float lowest = 0.0f;
    bool turned = false;
    for (int i = 0; i < 20; ++i) {
        const float before = mPlatform.mTrashAngle;
        frame(1, at, kTrashCentreX, kTrashCentreY, true);
        lowest = std::min(lowest, mPlatform.mTrashAngle);
        turned = turned || mPlatform.mTrashAngle > before;
    }
    EXPECT_TRUE(turned);
    EXPECT_LT(lowest, -6.0f);
    EXPECT_GT(lowest, -6.0f - 185.0f * kMenuTestDt - 1e-3f);
    // Carried away from it, the can comes back to rest at 185 degrees a second.
    for (int i = 0; i < 10; ++i) {
        frame(1, at, 320.0f, 300.0f, true);
    }
    EXPECT_EQ(mPlatform.mTrashAngle, 0.0f);
}

} // namespace
