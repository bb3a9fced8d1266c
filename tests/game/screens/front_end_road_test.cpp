// The front end's whole road under the real screen manager, driven by one written input file on
// the virtual clock over a disc written as the game's is: the start-up files, the language map,
// the level table and a tower level. The splash, skipped by a press, gives way to the main menu;
// the main platform's single-player mode leads to the who-is-playing platform, where a turn of the
// cross pad brings a saved profile to the front and the next button joins it; back from the
// difficulty, a second remote clicks the join button and picks a picture as a guest; the
// difficulty platform starts the game on the environment map; a click on the grass walks there
// and opens its level list; a click on a level and the play button lead to that level's loading
// screen, which loads the tower level and hands over to the tower's game screen. The stack is
// checked at each step, and the frames the screens draw are read back from the frame buffer.
//
// The menus read their cursors from the game's remote poll, which does not read the remotes yet:
// each frame the test hands the pointer the file set (as the engine's controls read it) to the
// menus' cursor records, as that poll will. The 3D pointer rays stay a placeholder, so the sign
// posts are not dragged: the profile is chosen by turning the platform, as the screen allows.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/os/revision.h"
#include "engine/level/portal_set.h"
#include "engine/physics/physics.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/script/kelvo.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_game_type.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/environment_selection_screen.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_game_screen.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "game/ui/language_str_map.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/start_up_disc.h"
#include "tests/support/tower_level_writer.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_table_writer.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Plain colours of the pictures the frames are checked by (RGBA).
constexpr uint32_t kRoadStrapColour = 0xFF0000FFu;   // the splash's first strap: red
constexpr uint32_t kRoadTitleColour = 0xFFFF00FFu;   // the main menu's title: yellow
constexpr uint32_t kRoadPictureColour = 0xFF00FFFFu; // the profile pictures: magenta
constexpr uint32_t kRoadMapColour = 0x0000FFFFu;     // the planet page: blue
constexpr uint32_t kRoadIconColour = 0x00FF00FFu;    // the walking icon: green
constexpr uint32_t kRoadListColour = 0x00FFFFFFu;    // the grass's list picture: cyan

std::string roadTexture(uint32_t rgba, int width = 8, int height = 8) {
    return makeTexFile(3, {makeTestImage(width, height, [rgba](int, int) { return rgba; })});
}

// The file's pointer line for a point of the 640 x 480 menu screen.
std::string roadPointerLine(float x, float y) {
    char line[64];
    std::snprintf(line, sizeof(line), "pointer %.4f %.4f", x / 320.0f - 1.0f, y / 240.0f - 1.0f);
    return line;
}

bool roadColourNear(const SRGBPixel& p, uint32_t rgba) {
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40;
}

std::string roadPixelText(const SRGBPixel& p) {
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

// What a tower level needs while the road runs: the classes it places, a physics world, the
// scratch stack the tower's animated models pose on and the game as the game base. When it goes
// the level is unloaded and the registry, the statistics, the world and the stack are as found.
class CRoadLevelWorld {
  public:
    CRoadLevelWorld() {
        mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinTower::initClass(&gActorClassRegistry);
        VelbinPlatform::initClass(&gActorClassRegistry);
        VelbinInputModels::initClass(&gActorClassRegistry);
        mSavedGameBase = gGameBase;
        gGameBase = gGame;
        mSavedGameType = int(gGameTypeAssets.mLoadedType);
        mSavedStats = gVelbinStats;
        mOwnWorld = !gPhysics->mWorld;
        if (mOwnWorld) {
            gPhysics->init();
        }
        mSavedGravity = gPhysics->getGravityVector();
        mOwnScratch = !gScratchMemory;
        if (mOwnScratch) {
            initScratchMemory();
        }
        mOwnScripts = !KelvoVirtualMachine::isInitialized();
        if (mOwnScripts) {
            KelvoVirtualMachine::init();
        }
        KelvoVirtualMachine::unloadAllUserPrograms();
    }
    ~CRoadLevelWorld() {
        gGame->unloadLevel();
        gPortalSet->unload();
        // The loading screen loaded the level's sets.
        gLevelAssets.releaseAssets();
        if (mSavedGameType == -1) {
            gGameTypeAssets.releaseAssets();
        }
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        if (mOwnScripts) {
            KelvoVirtualMachine::kill();
        }
        gEnvironmentAssets.releaseAssets();
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        gVelbinStats = mSavedStats;
        gActorClassRegistry.clear();
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
        gGameBase = mSavedGameBase;
        gPhysics->setGravity(mSavedGravity);
        if (mOwnWorld) {
            gPhysics->kill();
        }
        if (mOwnScratch) {
            killScratchMemory();
        }
    }
    CRoadLevelWorld(const CRoadLevelWorld&) = delete;
    CRoadLevelWorld& operator=(const CRoadLevelWorld&) = delete;

  private:
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
    CVector mSavedGravity = CVector(0.0f, 0.0f, 0.0f);
    bool mOwnWorld = false;
    bool mOwnScratch = false;
    bool mOwnScripts = false;
    int mSavedGameType = -1;
};

class FrontEndRoadTest : public CControlsTest {
  protected:
    FrontEndRoadTest() : mScene(640, 480) {}
    void SetUp() override {
        CControlsTest::SetUp();
        ASSERT_EQ(PIXX, 640);
        ASSERT_EQ(PIXY, 480);
        mSavedInput = *gVelbinInput;
        mSavedGlobalsLoaded = gGlobalAssets.isLoaded();
        mSavedMenuAssetsLoaded = gMainMenuAssets.isLoaded();
        for (int k = 0; k < 4; ++k) {
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
        }
        gGame->defaultControls();
        for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
            mSavedTable.push_back(Velbin::LevelProperties[i]);
        }
        mSavedLevel = gGame->getCurrentLevelIndex();
        std::memcpy(mSavedLevelToLoad, gLevelToLoad, sizeof(gLevelToLoad));
        ASSERT_NE(mState.mGame, nullptr);
        mSavedPending = mState.mGame->mPendingEnvironment;
        mSavedFinished = mState.mGame->isEnvironmentFinished();
        mState.mGame->mPendingEnvironment = -1;
        mState.mGame->setEnvironmentFinished(false);
        gGame->setCurrentLevelIndex(-1);
        // Two saved profiles, in slots 0 and 2; the one in slot 2 has finished the first level.
        for (int slot : {0, 2}) {
            CGame::PlayerProfile& profile = gGame->getProfile(slot);
            profile.mIcon = slot + 1;
            profile.mLastLevel = -1;
        }
        gGame->getProfile(2).mLevelDone[0] = 1;

        ASSERT_NO_FATAL_FAILURE(writeDisc());
        mWorld = std::make_unique<CRoadLevelWorld>();
        mSceneScope = std::make_unique<CLevelSelectSceneScope>(mScene.font, 256);
        // The level table as the game reads it, its names found in the language map.
        ASSERT_TRUE(Velbin::Text.init());
        Velbin::LoadLevelProperties();
        Velbin::installLevelTableHooks();
        ASSERT_EQ(Velbin::LevelProperties.mCount, 4);
        mRoad = std::make_unique<CGameScreenMgrScope>();
    }
    void TearDown() override {
        mRoad.reset();
        mWorld.reset();
        // The splash loaded the global and main-menu sets; sets loaded before stay.
        if (!mSavedGlobalsLoaded) {
            gGlobalAssets.releaseAssets();
        }
        if (!mSavedMenuAssetsLoaded) {
            gMainMenuAssets.releaseAssets();
        }
        mSceneScope.reset();
        Velbin::Text.kill();
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p : mSavedTable) {
            Velbin::LevelProperties.add() = p;
        }
        gGame->setCurrentLevelIndex(mSavedLevel);
        std::memcpy(gLevelToLoad, mSavedLevelToLoad, sizeof(gLevelToLoad));
        if (VelbinGame* game = mState.mGame) {
            game->mPendingEnvironment = mSavedPending;
            game->setEnvironmentFinished(mSavedFinished);
        }
        // Captions and arrows the menus queued on the game overlay go undrawn.
        gVelbinOverlay->init();
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        }
        *gVelbinInput = mSavedInput;
        gGame->resetScreenFade();
        if (!mInputFile.empty()) {
            std::filesystem::remove(mInputFile);
        }
        CControlsTest::TearDown();
    }
    // The disc: what start-up reads, the language map, the pictures of the road, the level
    // table (grass: two levels and its handheld level; the cavern after) and the second grass
    // level, a tower level with its set and assets.
    void writeDisc() {
        CTempDisc& disc = mScene.disc;
        for (const auto& file : startUpDiscFiles()) {
            disc.add(file.first, file.second);
        }
        STestStringMap strings; // string n is "S<n>": the levels' names are 1 to 4
        for (int i = 0; i < 300; ++i) {
            strings.strings.push_back({"S" + std::to_string(i), "T" + std::to_string(i)});
        }
        disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(strings));

        // The splash's straps and pictures, the plain rectangles' white, the console's forbidden
        // icon and swatch, the effects' textures the first global load must find, the unlock
        // screen's and the cavern's pictures, the level's fog and light textures, and every
        // image of the global set (the screens draw the set's images wherever it has loaded).
        for (const char* name : {"Splash/strapB_NOE_English",
                                 "Splash/Screen1",
                                 "Splash/Screen2",
                                 "Splash/Screen3",
                                 "Splash/Screen4",
                                 "white",
                                 "ui/NoHome",
                                 "_swatch_gray_000",
                                 "hotspot1",
                                 "spikeyglow",
                                 "glowSoft2",
                                 "ui/StageSelectCavern",
                                 "ui/WiiSwapPrince",
                                 "volfog",
                                 "lights/default_spot",
                                 "lights/default_spot_falloff",
                                 "lights/default_omni_falloff",
                                 "lights/default_fake_spot",
                                 "lights/default_fake_spot_falloff",
                                 "lights/slow_spot_falloff"}) {
            disc.add(std::string("art/") + name + ".tex", roadTexture(0xFFFFFFFFu));
        }
        for (int image = 0; image < VelbinGlobalAsset::Image::Count; ++image) {
            std::string name = VelbinGlobalAsset::Image::GetFileName(VelbinGlobalAsset::Image::EName(image));
            for (char& c : name) {
                c = c == '\\' ? '/' : c;
            }
            // The profile pictures fill their 64-pixel cells.
            const bool picture = name.rfind("ui/ProfilePics/", 0) == 0;
            disc.add("art/" + name + ".tex",
                     picture ? roadTexture(kRoadPictureColour, 64, 64) : roadTexture(0xFFFFFFFFu));
        }
        writeEnvironmentMapArt(disc);
        // Over the map's white: the pictures the frames are read by.
        disc.add("art/Splash/strapA_NOE_English.tex", roadTexture(kRoadStrapColour));
        disc.add("art/ui/TitleScreenTitleEnglish.tex", roadTexture(kRoadTitleColour, 64, 32));
        disc.add("art/ui/EnvSelectBack.tex", roadTexture(kRoadMapColour));
        disc.add("art/ui/SSVelbin.tex", roadTexture(kRoadIconColour));
        disc.add("art/ui/StageSelectGrass.tex", roadTexture(kRoadListColour, 64, 64));

        STowerLevelDesc level;
        level.fileName = "grass2.lvl";
        level.nameKey = "S2";
        level.platforms = towerPlatforms({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
        level.platforms[2].properties.push_back({"mTDS", "1"}); // a terminal's trapdoor holds
        addTowerLevel(disc, level);
        // The game's script and the level's, with nothing to do.
        const std::pair<const char*, const char*> programs[] = {
            {"global", ".func helper \"void globalHelper()\"\n ret\n"},
            {"grass2", ".func main \"void main()\"\n ret\n"}};
        for (const auto& program : programs) {
            std::string text, error;
            ASSERT_TRUE(kelvoAssemble(program.first, program.second, text, error)) << error;
            disc.add(std::string("world/") + program.first + ".kelvo", text);
        }
        disc.add("data/levelprops.dat", makeLevelTable({{"grass1.lvl", "S1", 0, 0, 0},
                                                        {"grass2.lvl", "S2", 0, 0, 0},
                                                        {"grass3.lvl", "S3", 0, 0, 0},
                                                        {"cavern1.lvl", "S4", 0, 1, 0}}));
        disc.mount();
    }
    // Written as a file, as the setting "input" names one, and read from there.
    void startFromInputFile(const CInputScriptWriter& script) {
        mInputFile =
            (std::filesystem::temp_directory_path() / ("road_input_" + std::to_string(getpid()) + ".txt")).string();
        ASSERT_TRUE(script.writeFile(mInputFile));
        mControls.startFromFile(mInputFile);
    }
    // One frame of the game: the input half, then the update.
    void frame() {
        frameInput();
        mRoad->update(kDt);
    }
    // The retrace and the controls' poll, the pointers handed to the menus' cursors, the input.
    void frameInput() {
        CControlsTest::frame();
        for (int k = 0; k < 4; ++k) {
            float x = -100.0f, y = -100.0f;
            const bool seen = gController[k].getPointerXY(x, y);
            gVelbinInput->mConnected[k] = PlatformInputRemote(k).connected;
            gVelbinInput->mCursorX[k] = seen ? x : -100.0f;
            gVelbinInput->mCursorY[k] = seen ? y : -100.0f;
        }
        mRoad->processInput(kDt);
        ++mFrame;
    }
    // The frames before the script's frame `at`: its lines are not applied yet.
    void runTo(unsigned at) {
        while (mFrame + 1 < at) {
            frame();
        }
    }
    std::vector<int> stack() const {
        std::vector<int> types;
        for (int i = 0; i < mRoad->mNumContexts; ++i) {
            types.push_back(int(mRoad->mContexts[i].mType));
        }
        return types;
    }
    VelbinMainMenuScreen* menu() const { return dynamic_cast<VelbinMainMenuScreen*>(mRoad->getCurrentScreen()); }
    // The screens' frame as they draw it now, into a frame buffer cleared to black.
    void drawFrame() {
        clearWholeEFB();
        mRoad->render();
    }
    static SRGBPixel pixel(float x, float y) { return readEFBPixel(int(x * scaleX), int(y * scaleY)); }

    static constexpr float kDt = 1.0f / 60.0f;
    CUiTestScene mScene;
    CFrontEndStateGuard mState;
    CMini3DCameraGuard mCamera;
    std::unique_ptr<CRoadLevelWorld> mWorld;
    std::unique_ptr<CLevelSelectSceneScope> mSceneScope;
    std::unique_ptr<CGameScreenMgrScope> mRoad;
    unsigned mFrame = 0;

  private:
    VelbinInput mSavedInput;
    int mSavedPorts[4] = {};
    std::vector<Velbin::LevelProperty> mSavedTable;
    int mSavedLevel = -1;
    char mSavedLevelToLoad[sizeof(gLevelToLoad)] = {};
    int mSavedPending = -1;
    bool mSavedFinished = false;
    bool mSavedGlobalsLoaded = false;
    bool mSavedMenuAssetsLoaded = false;
    std::string mInputFile;
};

// Points of the 640 x 480 screen the file points at: the bottom buttons' right and left ones on
// the main menu, the join button, the fifth profile picture, the confirmation box's right button,
// the list's play button, the grass on the map and the list's second level (the UI test font's
// rows stand its 20-pixel cell at the list's size 5, 8.3, and the spacing 5.5 apart, from 153).
constexpr float kMenuNextX = 535.0f, kMenuNextY = 411.0f;
constexpr float kMenuBackX = 80.0f, kMenuBackY = 411.0f;
constexpr float kJoinX = 320.0f, kJoinY = 411.0f;
constexpr float kPictureX = 424.0f, kPictureY = 77.0f;
constexpr float kConfirmX = 435.0f, kConfirmY = 340.0f;
constexpr float kListPlayX = 510.0f, kListPlayY = 411.0f;
constexpr float kGrassX = 200.0f, kGrassY = 400.0f;
constexpr float kSecondLevelX = 120.0f, kSecondLevelY = 169.0f;

bool buttonCovers(const VelbinButton& button, float x, float y) {
    return !button.mHidden && x > button.mLeft && x < button.mLeft + button.mWidth && y > button.mTop &&
           y < button.mTop + button.mHeight;
}

TEST_F(FrontEndRoadTest, AnInputFileRunsTheRoadFromTheSplashToATowerLevelsGameScreen) {
    // The frames of the file's steps; each leaves the screens time to settle before the next.
    // The 0.8 build's splash pages last 5 s, not 3.75 s: everything from the menu on comes later.
    const unsigned late = isEarlyRevision() ? 400 : 0;
    const unsigned kSkip = 150, kMenu = 1200 + late, kTurns = 1350 + late, kJoin = 1450 + late, kBack = 1560 + late,
                   kGuest = 1660 + late, kPick = 1760 + late, kConfirm = 1800 + late, kHarder = 1900 + late,
                   kStart = 2050 + late, kGrass = 2150 + late, kLevel = 2250 + late, kPlay = 2300 + late;
    CInputScriptWriter script;
    auto click = [&script](unsigned at, float x, float y, int remote = 0) {
        script.at(at)
            .remote(remote, roadPointerLine(x, y))
            .at(at + 2)
            .remote(remote, "press a")
            .at(at + 4)
            .remote(remote, "release a");
    };
    auto turnRight = [&script](unsigned at) {
        script.at(at).remote(0, "press right").at(at + 2).remote(0, "release right");
    };
    script.at(0).remote(0, "connect").remote(1, "connect").remote(1, roadPointerLine(600.0f, 20.0f));
    script.at(kSkip).remote(0, "press a").at(kSkip + 1).remote(0, "release a");
    click(kMenu, kMenuNextX, kMenuNextY); // single player
    turnRight(kTurns);
    turnRight(kTurns + 30);
    click(kJoin, kMenuNextX, kMenuNextY);     // the profile in front joins
    click(kBack, kMenuBackX, kMenuBackY);     // back to who is playing, the player staying
    click(kGuest, kJoinX, kJoinY, 1);         // the second remote joins as a guest...
    click(kPick, kPictureX, kPictureY, 1);    // ...with the fifth picture...
    click(kConfirm, kConfirmX, kConfirmY, 1); // ...confirmed
    turnRight(kHarder);
    click(kStart, kMenuNextX, kMenuNextY); // easy: the second label
    click(kGrass, kGrassX, kGrassY);
    click(kLevel, kSecondLevelX, kSecondLevelY);
    click(kPlay, kListPlayX, kListPlayY);
    startFromInputFile(script);
    mRoad->gotoNewScreen(eScrSplash, 0);

    runTo(100);
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash}));
    drawFrame();
    EXPECT_TRUE(roadColourNear(pixel(320.0f, 240.0f), kRoadStrapColour)) << roadPixelText(pixel(320.0f, 240.0f));
    runTo(kSkip);
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash}));
    // The skipped straps, then the pictures until the main menu takes over, on its first platform.
    runTo(kMenu);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    ASSERT_TRUE(buttonCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kMenuNextX, kMenuNextY));
    drawFrame();
    EXPECT_TRUE(roadColourNear(pixel(320.0f, 118.0f), kRoadTitleColour)) << "the title, centred on (320, 118)";
    EXPECT_FALSE(roadColourNear(pixel(320.0f, 140.0f), kRoadTitleColour)) << "its own 32 lines high";

    // The front label sets single play and leads to who is playing, which starts on the first
    // saved profile; two turns bring the third slot's to the front.
    runTo(kTurns);
    EXPECT_EQ(gGame->getGameMode(), 0);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.getSelectedNotch(), 0);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
    runTo(kJoin);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.getSelectedNotch(), 2);
    ASSERT_TRUE(buttonCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kMenuNextX, kMenuNextY));

    // Next: that profile plays on controller 0, and the camera goes on to the difficulty.
    runTo(kBack);
    ASSERT_EQ(gGame->getNumPlayers(), 1);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mProfile, 2);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mController, 0);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mIcon, 3);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu}));
    ASSERT_TRUE(buttonCovers(menu()->mBottomButtons[VelbinBaseScreen::eLeftButton], kMenuBackX, kMenuBackY));

    // Back on who is playing with the profile still in, the join button waits for a guest; the
    // second remote's click on it opens the picture grid for player entry 1.
    runTo(kGuest);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(gGame->getNumPlayers(), 1);
    ASSERT_TRUE(buttonCovers(menu()->mJoinButton, kJoinX, kJoinY));
    runTo(kPick);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrProfileCreation}));
    EXPECT_EQ(mRoad->mContexts[2].mParam, 9u) << "a guest in entry 1";
    drawFrame();
    EXPECT_TRUE(roadColourNear(pixel(kPictureX, kPictureY), kRoadPictureColour)) << "the fifth picture's cell";
    EXPECT_TRUE(roadColourNear(pixel(168.0f, 77.0f), kRoadPictureColour)) << "the first's";
    EXPECT_FALSE(roadColourNear(pixel(168.0f, 400.0f), kRoadPictureColour)) << "below the grid";
    runTo(kConfirm);
    ASSERT_EQ(mRoad->mConfirmationState, 1);
    ASSERT_NE(mRoad->getCurrentScreen(), nullptr);
    ASSERT_TRUE(buttonCovers(mRoad->getCurrentScreen()->mConfirmButtons[1], kConfirmX, kConfirmY));

    // The guest plays on the second remote without a profile. With the two players single play
    // takes, the join is complete: the menu is back and goes on to the difficulty by itself.
    runTo(kHarder);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu}));
    ASSERT_EQ(gGame->getNumPlayers(), 2);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(1).mController, 1);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(1).mProfile, -1);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(1).mIcon, 5);
    EXPECT_EQ(gGame->getFirstPlayerController(), 0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);

    // One turn and start: the easy difficulty, and the map over the main menu.
    runTo(kGrass);
    EXPECT_EQ(gGame->getDifficulty(), 0);
    EXPECT_EQ(gGame->getGameMode(), 0);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect}));
    auto* map = dynamic_cast<VelbinEnvironmentSelectionScreen*>(mRoad->getCurrentScreen());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mCurrentArea, 0);
    EXPECT_EQ(mRoad->getCurrentOverlay(), nullptr);
    // The map's frame: the planet page over the window, the icon on the grass (its point
    // shifted 24 right), the grass's path circle, and no circle on the locked cavern, whose
    // white highlight is drawn dimmed (0x44444444 over the blue) while the open grass's is not
    // drawn at all.
    // The interim build's map opens the cavern too: no dimming there, and its path circle.
    drawFrame();
    const bool interim = isInterimRevision();
    const uint32_t dimmedOverBlue = 0x1212CDFFu;
    EXPECT_TRUE(roadColourNear(pixel(4.0f, 107.0f), interim ? 0x0000FFFFu : dimmedOverBlue))
        << roadPixelText(pixel(4.0f, 107.0f));
    EXPECT_TRUE(roadColourNear(pixel(63.0f, 249.0f), kRoadMapColour)) << roadPixelText(pixel(63.0f, 249.0f));
    EXPECT_TRUE(roadColourNear(pixel(600.0f, 20.0f), kRoadMapColour)) << roadPixelText(pixel(600.0f, 20.0f));
    EXPECT_TRUE(roadColourNear(pixel(205.0f, 378.0f), kRoadIconColour)) << roadPixelText(pixel(205.0f, 378.0f));
    EXPECT_TRUE(roadColourNear(pixel(181.0f, 378.0f), 0xFFFFFFFFu)) << roadPixelText(pixel(181.0f, 378.0f));
    EXPECT_TRUE(roadColourNear(pixel(108.0f, 233.0f), interim ? 0xFFFFFFFFu : kRoadMapColour))
        << roadPixelText(pixel(108.0f, 233.0f));

    // The click on the grass walks there and opens its list, where the joined profile's progress
    // opens the second level.
    runTo(kLevel);
    auto* list = dynamic_cast<VelbinLevelSelectScreenOverlay*>(mRoad->getCurrentOverlay());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(mRoad->getCurrentScreen(), map);
    ASSERT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mOverlayCount, 1);
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mOverlays[0].mType, eScrLevelSelectOverlay);
    EXPECT_EQ(list->mEnvironment, 0);
    ASSERT_EQ(list->mLevelMenu.mItemCount, 3);
    EXPECT_FALSE(list->mLevelMenu.mItems[1].mLocked);
    // The list's frame: the grass's picture at its own size in the middle, over the map.
    drawFrame();
    EXPECT_TRUE(roadColourNear(pixel(320.0f, 240.0f), kRoadListColour)) << roadPixelText(pixel(320.0f, 240.0f));
    EXPECT_TRUE(roadColourNear(pixel(350.0f, 268.0f), kRoadListColour));
    EXPECT_TRUE(roadColourNear(pixel(360.0f, 240.0f), kRoadMapColour)) << "beyond its 64 pixels";
    EXPECT_TRUE(roadColourNear(pixel(600.0f, 20.0f), kRoadMapColour)) << "the map below";

    // The level clicked is chosen; play pushes its loading screen over the map, whose list waits
    // for the way back.
    runTo(kPlay);
    EXPECT_EQ(list->mChosenLevel, 1);
    ASSERT_TRUE(buttonCovers(list->mBottomButtons[VelbinBaseScreen::eRightButton], kListPlayX, kListPlayY));
    runTo(kPlay + 5); // the release over play: the button reports the click at the next input
    frameInput();
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect, eScrGameLoading}));
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mParam, 1u);
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 2].mOverlayCount, 1);

    // The update builds the loading screen, which loads and readies the tower level; the next
    // hands over to the tower's game screen above it.
    mRoad->update(kDt);
    EXPECT_STREQ(gLevelToLoad, "grass2.lvl");
    EXPECT_EQ(gGame->getCurrentLevelIndex(), 1);
    ASSERT_NE(gGame->findActorByName("VelbinTower0"), nullptr) << "the level's tower";
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect, eScrGameLoading}));
    frame();
    frame();
    EXPECT_EQ(stack(),
              (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect, eScrGameLoading, eScrTowerGame}));
    EXPECT_NE(dynamic_cast<VelbinTowerGameScreen*>(mRoad->getCurrentScreen()), nullptr);
    EXPECT_EQ(mRoad->mContexts[2].mOverlayCount, 1) << "the list's entry for the way back";
}

} // namespace
