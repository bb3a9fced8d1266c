// A base for tests of the 3D menus: the four controllers on the default mapping with every
// button up, connected remotes with their pointers off the screen, the given global sounds
// cached as real cues, and the renderer's camera at the origin looking down +z. Everything
// is put back afterwards, and what the menus queued on the game overlay is dropped.
#pragma once

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "game/core/asset_names.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_camera_rail.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

// Buttons of the default control mapping.
constexpr int kMenuPointerButton = 0; // "Primary Action"
constexpr int kMenuRotateLeftButton = 7;
constexpr int kMenuRotateRightButton = 1;
constexpr int kMenuLeftActionButton = 9;
constexpr int kMenuRightActionButton = 10;
constexpr int kMenuDownActionButton = 12;
constexpr int kMenuUpActionButton = 11;
constexpr int kMenuStartButton = 4;

// The menus' frame time.
constexpr float kMenuTestDt = 1.0f / 30.0f;

// The pause menu's rail, straight down from (0, 0, -19), travelling.
MenuCameraRail menuTestRail();

class VelbinGame;

// The game object's front-end state for a test's lifetime: the four player entries (cleared),
// the eight profiles (emptied), the saved settings, game mode 1, the difficulty, the first
// player's controller, and the game's menu platform, join, profile-creation, save-read and
// story flags (platform 0, no join, controller -1, the save counted as read, no story), and the
// volumes of the four sound channels the menus set. All put back afterwards.
class CFrontEndStateGuard {
  public:
    CFrontEndStateGuard();
    ~CFrontEndStateGuard();
    CFrontEndStateGuard(const CFrontEndStateGuard&) = delete;
    CFrontEndStateGuard& operator=(const CFrontEndStateGuard&) = delete;

    VelbinGame* mGame;
    // Player entry `slot` joined with the controller, profile and picture.
    static void join(int slot, int controller, int profile, int icon);

  private:
    CGame::CurrentPlayerInfo mPlayers[4];
    CGame::PlayerProfile mProfiles[CGame::kProfileCount];
    CGame::SaveSettings mSettings;
    float mChannelVolumes[4] = {}; // the sound channels the menus set from the settings
    int mMode, mDifficulty, mFirst, mMenuState, mCreating;
    bool mJoinComplete, mProfilesLoaded, mStory;
};

class CMenuControlsTest : public ::testing::Test {
  protected:
    explicit CMenuControlsTest(std::vector<VelbinGlobalAsset::Sound::EName> sounds);
    void SetUp() override;
    void TearDown() override;

    static HSound& cue(VelbinGlobalAsset::Sound::EName sound);
    static int plays(VelbinGlobalAsset::Sound::EName sound);
    // A new frame of the controllers: the listed buttons of controller k down, every other up.
    static void buttons(int k, std::initializer_list<int> down);
    // The same with several controllers' buttons: pairs of controller and button.
    static void buttonsOf(std::initializer_list<std::pair<int, int>> down);
    static void pointer(int k, float x, float y);

    std::vector<VelbinGlobalAsset::Sound::EName> mSounds;
    std::unique_ptr<CSoundCueSetup> mCues;
    CMini3DCameraGuard mCamera;
    VelbinInput mSavedInput;
    SController mSavedControllers[4];
    int mSavedPorts[4] = {};
};
