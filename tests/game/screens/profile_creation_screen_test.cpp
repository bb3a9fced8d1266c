// The profile creation screen driven by the choosing player's pointer: the pictures a new
// profile may not take, the hover, the choice on release and its confirmation box, and the
// commit for a profile slot (stored, saved, popped) or a guest (stored only), with the refusal
// when no player entry is free; the lights and view the background is drawn in.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/screens/profile_creation_screen.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/scratch_save_memory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class ProfileCreationTest : public CMenuControlsTest {
  protected:
    ProfileCreationTest() : CMenuControlsTest({VelbinGlobalAsset::Sound::PickupHit}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        mGame = mState.mGame;
        ASSERT_NE(mGame, nullptr);
        mGame->mProfileCreatingController = 2;
        mMgr = std::make_unique<CRecordingMgr>();
    }
    void TearDown() override {
        mScreen.reset();
        mMgr.reset();
        CMenuControlsTest::TearDown();
    }
    // The screen pushed over the main menu with the parameter.
    void open(unsigned param) {
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(eScrProfileCreation, param);
        mScreen = std::make_unique<VelbinProfileCreationScreen>();
        mScreen->mOwner = mMgr.get();
        ASSERT_TRUE(mScreen->init(param));
    }
    static void cellCentre(int picture, float& x, float& y) {
        VelbinProfileCreationScreen::cellOf(picture, x, y);
        x += 32.0f;
        y += 32.0f;
    }
    // One update with the chooser's (controller 2's) pointer on the picture's cell.
    void frameOn(int picture, bool held) {
        float x, y;
        cellCentre(picture, x, y);
        pointer(2, x, y);
        if (held) {
            buttons(2, {kMenuPointerButton});
        } else {
            buttons(2, {});
        }
        mScreen->update(kMenuTestDt, false);
    }
    void choose(int picture) {
        frameOn(picture, false);
        frameOn(picture, true);
        frameOn(picture, false);
    }
    static void join(int slot, int controller, int profile, int icon) {
        CFrontEndStateGuard::join(slot, controller, profile, icon);
    }

    CScratchSaveMemory mSaveMemory;
    CFrontEndStateGuard mState;
    VelbinGame* mGame = nullptr;
    std::unique_ptr<CRecordingMgr> mMgr;
    std::unique_ptr<VelbinProfileCreationScreen> mScreen;
};

TEST_F(ProfileCreationTest, TheGridIsSixByFiveCellsOf64) {
    struct Case {
        int picture;
        float left, top;
    } cases[] = {{1, 136.0f, 45.0f}, {6, 456.0f, 45.0f}, {7, 136.0f, 109.0f}, {30, 456.0f, 301.0f}};
    for (const Case& c : cases) {
        float left, top;
        VelbinProfileCreationScreen::cellOf(c.picture, left, top);
        EXPECT_FLOAT_EQ(left, c.left) << c.picture;
        EXPECT_FLOAT_EQ(top, c.top) << c.picture;
    }
}

TEST_F(ProfileCreationTest, PicturesInUseAreHiddenFromANewProfileButNotFromAGuest) {
    gGame->getProfile(0).mIcon = 3;
    gGame->getProfile(6).mIcon = 7;
    join(1, 0, -1, 12); // a guest's picture
    for (unsigned param : {2u, 9u}) {
        open(param);
        for (int i = 1; i <= 30; ++i) {
            const bool used = i == 3 || i == 7 || i == 12;
            EXPECT_EQ(mScreen->isSelectable(i), param == 9u || !used) << param << ": " << i;
        }
        // The pointer over a used picture hovers nothing for a profile.
        frameOn(7, false);
        EXPECT_EQ(mScreen->mHovered[6], param == 9u) << param;
        frameOn(8, false);
        EXPECT_TRUE(mScreen->mHovered[7]);
    }
}

TEST_F(ProfileCreationTest, TheChoiceIsMadeOnTheReleaseOverASelectablePicture) {
    gGame->getProfile(0).mIcon = 3;
    open(1);
    frameOn(5, false);
    frameOn(5, true);
    EXPECT_EQ(gVelbinInput->mUICursorOverride[2], eUICursorPress) << "a press only changes the cursor";
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    // Moved onto a used picture and released there: nothing.
    frameOn(3, false);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    EXPECT_EQ(mScreen->mChosenPicture, -1);
    // Released off the grid: nothing.
    frameOn(5, true);
    pointer(2, 20.0f, 20.0f);
    buttons(2, {});
    mScreen->update(kMenuTestDt, false);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::PickupHit), 0);
    // Released over picture 5.
    frameOn(5, true);
    frameOn(5, false);
    EXPECT_EQ(mScreen->mChosenPicture, 5);
    EXPECT_EQ(mMgr->mConfirmationState, 1);
    EXPECT_EQ(mMgr->mConfirmTitleId, 235u);
    EXPECT_EQ(mMgr->mConfirmMessageId, 234u);
    EXPECT_EQ(mMgr->mConfirmLeftLabelId, 231u);
    EXPECT_EQ(mMgr->mConfirmRightLabelId, 255u);
    EXPECT_EQ(mMgr->mConfirmImage, VelbinGlobalAssets::getImage(35 + 5));
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::PickupHit), 1);
    // Another controller's release chooses nothing.
    mScreen->mChosenPicture = -1;
    float x, y;
    cellCentre(9, x, y);
    pointer(2, x, y);
    buttons(1, {kMenuPointerButton});
    buttons(1, {});
    mScreen->update(kMenuTestDt, false);
    EXPECT_EQ(mScreen->mChosenPicture, -1);
}

TEST_F(ProfileCreationTest, AcceptingStoresTheProfileSavesItAndGoesBack) {
    gGame->getProfile(4).mLastLevel = 33;
    gGame->getProfile(4).mLevelDone[2] = 1;
    join(0, 1, -1, 20); // a guest already there
    open(4);
    choose(11);
    ASSERT_EQ(mMgr->mConfirmationState, 1);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), "");
    mScreen->rightConfirmationButtonPressed(2);
    const CGame::PlayerProfile& profile = gGame->getProfile(4);
    EXPECT_EQ(profile.mIcon, 11);
    EXPECT_EQ(profile.mLastLevel, 0);
    EXPECT_EQ(profile.mLevelDone[2], 0) << "a fresh profile";
    const CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(1);
    EXPECT_EQ(player.mIcon, 11);
    EXPECT_EQ(player.mController, 2);
    EXPECT_EQ(player.mProfile, 4);
    EXPECT_NE(readSaveMemoryFile(kSaveFileDataName), "") << "saved";
    EXPECT_EQ(mMgr->mNumContexts, 1) << "back to the caller";
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    EXPECT_EQ(gGame->getFirstPlayerController(), 2);
    EXPECT_FALSE(mGame->mJoinComplete) << "co-op takes up to four";
}

TEST_F(ProfileCreationTest, AGuestIsStoredInItsEntryAndNothingIsSaved) {
    gGame->setGameMode(0);
    join(0, 0, 3, 4);
    mGame->setFirstPlayerController(0);
    open(8 + 1);
    choose(4); // a guest may share a profile's picture
    mScreen->rightConfirmationButtonPressed(2);
    const CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(1);
    EXPECT_EQ(player.mIcon, 4);
    EXPECT_EQ(player.mController, 2);
    EXPECT_EQ(player.mProfile, -1);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), "");
    EXPECT_EQ(mMgr->mNumContexts, 1);
    EXPECT_EQ(gGame->getFirstPlayerController(), 0) << "kept";
    EXPECT_TRUE(mGame->mJoinComplete) << "the second of two players";
}

TEST_F(ProfileCreationTest, DecliningOrHavingNoFreeEntryKeepsTheScreenAndChangesNothing) {
    open(0);
    choose(2);
    mScreen->leftConfirmationButtonPressed(2);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    EXPECT_EQ(mMgr->mNumContexts, 2);
    EXPECT_EQ(gGame->getProfile(0).mIcon, 0);
    // All four entries hold pictures: there is no fifth to write.
    for (int k = 0; k < 4; ++k) {
        join(k, k == 2 ? 3 : k, -1, 20 + k);
    }
    choose(2);
    ASSERT_EQ(mMgr->mConfirmationState, 1);
    mScreen->rightConfirmationButtonPressed(2);
    EXPECT_EQ(gGame->getProfile(0).mIcon, 0);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), "");
    EXPECT_EQ(mMgr->mNumContexts, 2) << "the screen stays";
    EXPECT_EQ(mMgr->mConfirmationState, 0) << "the box closes";
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(gGame->getCurrentPlayerInfo(k).mIcon, 20 + k);
    }
    // A guest parameter past the four entries is refused the same way.
    mScreen.reset();
    open(8 + 4);
    gGame->clearCurrentPlayerInfo();
    choose(2);
    mScreen->rightConfirmationButtonPressed(2);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
    // The left soft button leaves without a choice.
    const int before = mMgr->mNumContexts;
    mScreen->leftSoftButtonPressed(2);
    EXPECT_EQ(mMgr->mNumContexts, before - 1);
}

// The background is drawn in the lights and view the release captured when the screen opened;
// the 0.8 build draws it in whatever is current, at origin 0.
TEST_F(ProfileCreationTest, TheBackgroundKeepsTheMenusViewInTheReleaseOnly) {
    float savedAmbient[3];
    CMini3D::getAmbientLight(&savedAmbient[0], &savedAmbient[1], &savedAmbient[2]);
    const CVector savedOrigin = CMini3D::getOrigin();
    const CVector menuView(1.0f, 2.0f, 3.0f), laterView(-4.0f, 5.0f, 6.0f), laterOrigin(7.0f, 8.0f, 9.0f);
    CMini3D::setAmbientLight(0.25f, 0.25f, 0.25f);
    CMini3D::setViewPosition(menuView);
    CMini3D::setOrigin(kZeroVector);
    open(0);
    CMini3D::setAmbientLight(0.75f, 0.75f, 0.75f);
    CMini3D::setViewPosition(laterView);
    CMini3D::setOrigin(laterOrigin);
    mScreen->renderBackground();
    const bool early = isEarlyRevision();
    float r, g, b;
    CMini3D::getAmbientLight(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, early ? 0.75f : 0.25f);
    EXPECT_TRUE(CMini3D::getViewPosition() == (early ? laterView : menuView));
    if (early) {
        EXPECT_TRUE(CMini3D::getOrigin() == kZeroVector);
    }
    CMini3D::setAmbientLight(savedAmbient[0], savedAmbient[1], savedAmbient[2]);
    CMini3D::setOrigin(savedOrigin);
}

} // namespace
