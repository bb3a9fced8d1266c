// The main menu screen: six menu platforms one below the other on the camera rail. The players
// choose a game mode on the main platform, join with their profiles on the who-is-playing
// platform, choose a difficulty and start; the extra options lead to the volume settings,
// controls, credits and the handheld link. The current platform lives in the game object, so
// the menu reopens where it was left.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"
#include "game/screens/menu_camera_rail.h"
#include "game/screens/menu_platform_kinds.h"
#include "game/screens/settings_platform.h"
#include "game/screens/velbin_button.h"
#include "game/screens/who_is_playing_platform.h"

class CModel;

class VelbinMainMenuScreen : public VelbinBaseScreen {
  public:
    static constexpr int kPlatforms = 6;
    static constexpr unsigned kCreditsParam = 345; // straight to the credits
    // What the confirmation box asks here.
    enum { eConfirmDeleteProfile = 1, eConfirmLeavePlayers = 2 };

    ~VelbinMainMenuScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrMainMenu; }
    void leftSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;
    void leftConfirmationButtonPressed(int controller) override;
    void rightConfirmationButtonPressed(int controller) override;

    void updateMenuPlatforms(float dt);
    // A pointer's choice of a slot of the current platform, carried out by the next platform
    // update: at once in the release, in the 0.8 build once the platform has turned it to the
    // front (a later choice replaces a pending one).
    void chooseSlot(int slot, int controller);
    // What a chosen label does: the game mode, the difficulty and the start, or another screen.
    void processMenuSelections(int labelId, int controller);
    void updateWhoIsPlayingPlat(float dt);
    void renderCurrentPlayerPics();
    // The platform the game object holds as current.
    int getCurrentPlatform() const;
    // Platform change: the camera backs off, travels and approaches platform k.
    void gotoPlatform(int k);

    CModel* mBackgroundModel = nullptr; // not owned
    textureStruct mTitleTexture;
    bool mTitleCached = false;
    float mTimeSinceInit = 0.0f, mTimeSinceInput = 0.0f; // not read
    bool mGoingToCredits = false;
    int mPrevPlatform = 0;
    int mSelectedSlot = 0;
    bool mSelectionPending = false;
    MenuCameraRail mRail = {};
    MenuPlatform* mPlatforms[kPlatforms] = {};
    MainMenuPlatform mMainPlatform;
    WhoIsPlayingPlatform mWhoIsPlayingPlatform;
    GameModePlatform mGameModePlatform;
    SettingsPlatform mSettingsPlatform;
    ExtraOptionsPlatform mExtraOptionsPlatform;
    DifficultyPlatform mDifficultyPlatform;
    VelbinButton mJoinButton;
    bool mPlatformChanged = false;
    int mSelectingController = -1;

  private:
    void setCurrentPlatform(int k);
    // Changes the platform without moving the camera (a slot's own target).
    void changePlatform(int k);
    void startGame();
    bool joinButtonShown() const;
    void setBottomButtons(int leftLabel, int rightLabel);
    void hideBottomButtons();
    void drivePlatformsAndRail(float dt);
    // The 0.8 build's pending choice, once the platform's turn has brought an item to the front:
    // that item is carried out for the controller that chose.
    void carryOutEarlyChoice(int current);
};
