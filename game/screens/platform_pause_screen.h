// The in-game pause menu drawn as a small 3D menu over a wallpaper: a pause platform (resume,
// restart, quit to the level select, options) and below it a settings platform with the two
// volume sliders. It acts on the game screen, which stays the manager's current screen, and
// goes away by itself as soon as the game is no longer paused.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"
#include "game/screens/menu_camera_rail.h"
#include "game/screens/menu_platform_kinds.h"
#include "game/screens/settings_platform.h"

class VelbinGameScreenBase;

class VelbinPlatformPauseScreen : public VelbinBaseScreen {
  public:
    static constexpr int kLevelNameChars = 127; // of the level's translated name in the title
    // What the confirmation box asks here.
    enum { eConfirmRestart = 1, eConfirmQuit = 2 };

    bool init(unsigned param) override;
    bool kill() override { return true; }
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrPlatformPause; }
    void leftSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;
    void leftConfirmationButtonPressed(int controller) override;
    void rightConfirmationButtonPressed(int controller) override;

    // What a pause-platform label does: resume, ask to restart or quit, or the options.
    void actOnLabel(int labelId, int controller = -1);
    // A pointer's choice of a pause-platform slot, carried out while the camera rests there: at
    // once in the release, in the 0.8 build once the platform has turned it to the front.
    void chooseSlot(int slot, int controller);
    void gotoPlatform(int k);
    // The title line's text for a level outside the race: "<number>  <name>", the name cut.
    static void formatLevelTitle(char* out, int outSize, const char* number, const char* name);

    textureStruct mRenderTexture;
    int mPrevPlatform = 0;
    int mCurPlatform = 0; // 0 the pause platform, 1 the settings platform
    int mSelectedSlot = 0;
    bool mSelectionPending = false;
    MenuCameraRail mRail = {};
    MenuPlatform* mPlatforms[2] = {};
    SettingsPlatform mSettingsPlatform;
    PausePlatform mPausePlatform;
    bool mPlatformChanged = false;
    int mSelectingController = -1;

  private:
    VelbinGameScreenBase* gameScreen() const;
    // The 0.8 build's resume: for the pausing controller only, both overlays are popped, the
    // pause lifted and this overlay killed; true when it resumed.
    bool resumeAsEarlyBuild(int controller);
    void setBottomButtons();
};
