// The main menu screen (see main_menu_screen.h).
#include "game/screens/main_menu_screen.h"

#include "engine/console/logical_controls.h"
#include "engine/files/text/language.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/logical_control.h"
#include "game/core/material_textures.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/model_caching_tester.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/sound_caching_tester.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

namespace {

// Runs the main menu as a stack of turning platforms with a camera rail between them. The current
// platform is kept in the game object; changing it records the previous one and raises a flag for
// the next or current update, while the rail backs off and travels. Update handles pointed choices
// first, then the platform it finds current, its soft buttons and the rail. Pointed items and soft
// buttons meet in processMenuSelections, which acts on an item's label id. Init must have filled
// the platform list before update or render runs.
constexpr float kSplashFadeSeconds = 0.5f;
constexpr int kStartLabel = kPlayLabelStringId, kJoinLabel = 222;
constexpr int kJoinCaptionId = 57; // over the first empty player box
// The 0.8 build's second soft button of the settings platform.
constexpr int kEarlySettingsRightLabel = 237;
constexpr float kTitleY = 118.0f;
// Indexed by controller for a player's own box, so a player keeps the colour of the controller
// whichever box they sit in.
const unsigned kPlayerBorderColor[kMenuPlayers] = {0xFFE2C965u, 0xFFE96D53u, 0xFF8ABDF6u, 0xFF9CE266u};
constexpr unsigned kEmptyBoxColour = 0xFF591129u;

struct PlatformLayout {
    CVector pos;
    int notches;
    float railDistance;
    CVector camOffset;
};
// Indexed by platform. Each platform lies 25 units below the one before, and its rail distance
// grows by the same 25: platform 2 is at height -55 and distance 50. A platform that is moved
// needs both values changed.
const PlatformLayout kLayout[VelbinMainMenuScreen::kPlatforms] = {
    {{0.0f, -5.0f, 0.0f}, 4, 0.0f, {0.0f, 0.55f, 1.85f}},     {{0.0f, -30.0f, 0.0f}, 8, 25.0f, {0.0f, 0.55f, 1.85f}},
    {{0.0f, -55.0f, 0.0f}, 4, 50.0f, {0.0f, 0.55f, 1.85f}},   {{0.0f, -80.0f, 0.0f}, 3, 75.0f, {0.0f, 6.55f, -5.25f}},
    {{0.0f, -105.0f, 0.0f}, 4, 100.0f, {0.0f, 0.55f, 1.85f}}, {{0.0f, -130.0f, 0.0f}, 3, 125.0f, {0.0f, 0.55f, 1.85f}},
};

// The label is more than a text id: processMenuSelections switches on it, so a label changed here
// needs its case changed there. Label 252, for example, leads to platform 1 through its target and
// sets game mode 0 through its case.
struct SlotSetup {
    int label, desc, target;
};
// By platform; a label of 0 ends a platform's list.
const SlotSetup kSlots[VelbinMainMenuScreen::kPlatforms][4] = {
    {{252, 201, 1}, {233, 196, 1}, {251, 200, 1}, {223, 194, 4}},
    {},
    {{248, -1, 5}, {226, -1, 5}, {227, -1, 5}, {228, -1, 5}},
    {{263, -1, 6}, {263, -1, 6}, {263, -1, 6}, {0, 0, 0}},
    {{250, 199, 3}, {215, 189, 6}, {216, 190, 6}, {259, 191, 6}},
    {{204, 195, 6}, {202, 188, 6}, {203, 193, 6}, {0, 0, 0}},
};

// The word of the title picture's name for the console language.
const char* titleLanguageWord() {
    // These words become part of a file name in init, so each must match a title picture.
    // Languages without a case fall back to the English picture.
    switch (getCurrentLanguage()) {
    case eLanguageItalian:
        return "Italian";
    case eLanguageGerman:
        return "German";
    case eLanguageJapanese:
        return "Japanese";
    case eLanguagePortuguese:
        return "Portuguese";
    case eLanguageKorean:
        return "Korean";
    case eLanguageChinese:
        return "Chinese";
    case eLanguageFrenchFrance:
    case eLanguageFrenchCanada:
        return "French";
    case eLanguageSpanishSpain:
    case eLanguageSpanishMexico:
        return "Spanish";
    default:
        return "English";
    }
}

// Null when there is no game or it is of another type; callers test the result before using it.
VelbinGame* mainMenuGame() {
    return dynamic_cast<VelbinGame*>(gGame);
}

// Setting A drives three channels and B the remaining one. Dividing by 10 turns a setting of 7
// into a volume of 0.7.
void setVolumeChannels() {
    if (!gSound) {
        return;
    }
    const CGame::SaveSettings& s = gGame->getSaveSettings();
    for (int channel : {0, 3, 1}) {
        gSound->setChannelVolume(channel, float(s.mSettingA) / 10.0f);
    }
    gSound->setChannelVolume(2, float(s.mSettingB) / 10.0f);
}

// A slot is free while its icon is 0; -1 means that all are taken.
int firstFreePlayerSlot() {
    for (int k = 0; k < kMenuPlayers; ++k) {
        if (gGame->getCurrentPlayerInfo(k).mIcon == 0) {
            return k;
        }
    }
    return -1;
}

} // namespace

VelbinMainMenuScreen::~VelbinMainMenuScreen() {
    kill();
}

// The result is used directly as an index into the platform arrays, so a missing game or a stored
// value out of range falls back to the main platform.
int VelbinMainMenuScreen::getCurrentPlatform() const {
    const VelbinGame* game = mainMenuGame();
    const int k = game ? game->mMainMenuState : 0;
    return k >= 0 && k < kPlatforms ? k : 0;
}

void VelbinMainMenuScreen::setCurrentPlatform(int k) {
    if (VelbinGame* game = mainMenuGame()) {
        game->mMainMenuState = k;
    }
}

// The previous platform has to be read before the new one is stored, as the rail is driven between
// the two. Callers of this method set the rail going themselves; gotoPlatform does both.
void VelbinMainMenuScreen::changePlatform(int k) {
    mPlatformChanged = true;
    mPrevPlatform = getCurrentPlatform();
    setCurrentPlatform(k);
}

void VelbinMainMenuScreen::gotoPlatform(int k) {
    changePlatform(k);
    mRail.setState(eRailBackOff);
}

// The order matters: the save settings are read before the volumes are applied, and the platforms
// are filled before the rail is placed at one. A title picture that fails to load ends init before
// the rail and platforms are set up.
bool VelbinMainMenuScreen::init(unsigned param) {
    // The 0.8 build leaves the level index to the loading screen, has no way on to the credits
    // and sets the soft buttons in its first update.
    const bool early = isEarlyRevision();
    if (!early) {
        gGame->setCurrentLevelIndex(-1);
    }
    // While this is set render draws nothing, and the first update leaves for the credits.
    mGoingToCredits = !early && param == kCreditsParam;
    mSelectingController = -1;
    // The save is read once a run: a menu built again after a level keeps the volumes and
    // profiles the game object holds.
    VelbinGame* game = mainMenuGame();
    // The 0.8 build offers the storage device again to a player who declined saving.
    if (early && game) {
        game->enableSaving();
    }
    // The flag is raised before the read, so a failed load is not tried again by a later menu. A
    // result other than 0 puts both volumes at full.
    if (game && !game->mProfilesLoaded) {
        game->mProfilesLoaded = true;
        if (gGame->loadProfiles() != 0) {
            gGame->getSaveSettings().mSettingA = CGame::SaveSettings::kFullVolume;
            gGame->getSaveSettings().mSettingB = CGame::SaveSettings::kFullVolume;
        }
    }
    setVolumeChannels();
    hideBottomButtons();
    mBackgroundModel = VelbinMainMenuAssets::getModel(0);
    mTimeSinceInit = mTimeSinceInput = 0.0f;
    // This still sees the platform left by the previous menu, since init resets it to the main one
    // further down. The fade from black is therefore skipped when that was a deeper platform.
    if (getCurrentPlatform() == 0) {
        gGame->resetScreenFade();
        gGame->fadeFromTo(0xFF000000u, 0u, kSplashFadeSeconds);
    }
    char name[64];
    std::snprintf(name, sizeof(name), "ui\\TitleScreenTitle%s.%s", titleLanguageWord(), "tga");
    mTitleTexture.setName(name);
    String error;
    CStrList warnings;
    // The flag remembers whether there is a texture to release, so that kill can be called after a
    // failed init or a second time.
    mTitleCached = CMini3D::cacheTexture(&mTitleTexture, error, warnings);
    if (!mTitleCached) {
        return false;
    }
    if (gVelbinScreenMgr) {
        gVelbinScreenMgr->setEvolvingBackgroundMusic(VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::Swell1),
                                                     HSound(0));
    }
    // Makes the first update treat the opening platform as one just moved to.
    mPlatformChanged = true;
    CMini3D::setValidStates();
    mRail = {};
    mRail.mStart = CVector(0.0f, 0.0f, -19.0f);
    mRail.mEnd = CVector(0.0f, -80.0f, -19.0f);
    mRail.mTravelSpeed = 128.0f;
    mRail.mApproachRate = 20.0f;
    mRail.mDistance = 0.0f;
    mRail.mViewPos = mRail.mStart;
    mRail.mViewDir = kUnitVectorZ;
    mRail.mState = eRailTravel;
    mRail.setState(eRailApproach);
    mSelectedSlot = 0;
    mSelectionPending = false;
    CMini3D::setAmbientLight(0.9f);
    CMini3D::setLightColor(0.37f, 0.28f, 0.25f, 0);
    CMini3D::setLightVector(CVector(0.35f, -0.93f, -0.13f), 0);
    CMini3D::setFocalLength(23.0f, eZoomAuto);

    // The order must match the platform numbers, since the layout and slot tables are read with
    // the same index.
    MenuPlatform* platforms[kPlatforms] = {&mMainPlatform,     &mWhoIsPlayingPlatform, &mGameModePlatform,
                                           &mSettingsPlatform, &mExtraOptionsPlatform, &mDifficultyPlatform};
    for (int k = 0; k < kPlatforms; ++k) {
        const PlatformLayout& l = kLayout[k];
        // The three platforms with types of their own are set up through their members instead of
        // the base pointer, so the init of that type is the one called.
        if (k == eMenuPlatformWhoIsPlaying) {
            mWhoIsPlayingPlatform.init(l.pos, l.notches, &mRail, l.railDistance, l.camOffset);
        } else if (k == eMenuPlatformGameMode) {
            mGameModePlatform.init(l.pos, l.notches, &mRail, l.railDistance, l.camOffset);
        } else if (k == eMenuPlatformSettings) {
            mSettingsPlatform.init(l.pos, l.notches, &mRail, l.railDistance, l.camOffset);
        } else {
            platforms[k]->init(l.pos, l.notches, &mRail, l.railDistance, l.camOffset);
        }
        for (int i = 0; i < MenuPlatform::kMaxSlots; ++i) {
            MenuSlot& slot = platforms[k]->mSlots[i];
            // Each sign stands for a profile instead of a fixed menu item, so its slot has no
            // label or description and leads to the difficulty platform.
            if (k == eMenuPlatformWhoIsPlaying) {
                slot.mLabelId = slot.mDescId = -1;
                slot.mTarget = eMenuPlatformDifficulty;
                slot.mEnabled = true;
            } else if (i < 4 && kSlots[k][i].label != 0) {
                slot.mLabelId = kSlots[k][i].label;
                slot.mDescId = kSlots[k][i].desc;
                slot.mTarget = kSlots[k][i].target;
                slot.mEnabled = true;
            }
        }
        mPlatforms[k] = platforms[k];
    }

    // The screen manager's stored platform decides where the menu reopens, while the game object's
    // copy is reset first. A finished story always reopens at the main platform and uses up its
    // flag, a stored platform above 0 is restored, and anything else is a fresh start that clears
    // the current players.
    const int stored = gVelbinScreenMgr ? gVelbinScreenMgr->mMainMenuState : 0;
    setCurrentPlatform(0);
    mPrevPlatform = 0;
    if (game && game->isStoryFinished()) {
        game->setStoryFinished(false);
        mRail.placeAtPlatform(mPlatforms[0]->mRailDistance, mPlatforms[0]->mCamOffset);
    } else if (stored > 0 && stored < kPlatforms) {
        setCurrentPlatform(stored);
        mPrevPlatform = stored;
        mRail.placeAtPlatform(mPlatforms[stored]->mRailDistance, mPlatforms[stored]->mCamOffset);
    } else {
        gGame->clearCurrentPlayerInfo();
    }

    float left, top, right, bottom;
    getSafeFrameCoordinates(left, top, right, bottom);
    // With a safe frame from 24 to 456 this gives 432 + 12 = 444; the cast drops any fraction so
    // that the button sits on a whole pixel.
    const float joinY = float(int((bottom - top) + top / 2.0f));
    mJoinButton.init(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), nullptr, kJoinLabel,
                     VelbinButton::EButtonAnchor(1), (CMini3D::winX2 - CMini3D::winX1) / 2.0f, joinY, 110.0f, 50.0f,
                     5.0f);
    return true;
}

// The destructor calls this too, so the title is released under its flag. Resetting the fade keeps
// an unfinished one from running on into the next screen.
bool VelbinMainMenuScreen::kill() {
    if (mTitleCached) {
        ReleaseTextureProperly(&mTitleTexture);
        mTitleCached = false;
    }
    gGame->resetScreenFade();
    return true;
}

void VelbinMainMenuScreen::hideBottomButtons() {
    initBottomButtons(nullptr, -1, nullptr, -1, nullptr, -1, 0.0f, false);
}

// A label of -1 leaves that button without a picture as well as without a text; the middle button
// is unused on this screen.
void VelbinMainMenuScreen::setBottomButtons(int leftLabel, int rightLabel) {
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    initBottomButtons(leftLabel == -1 ? nullptr : button, leftLabel, nullptr, -1, rightLabel == -1 ? nullptr : button,
                      rightLabel, 0.0f, false);
}

// All platforms are updated, not just the current one, because render draws them all. The rail
// comes after them and gets both ends of the move.
void VelbinMainMenuScreen::drivePlatformsAndRail(float dt) {
    for (MenuPlatform* p : mPlatforms) {
        p->update(dt);
    }
    DriveMenuRail(mRail, *mPlatforms[getCurrentPlatform()], *mPlatforms[mPrevPlatform], dt);
}

void VelbinMainMenuScreen::update(float dt, bool) {
    // The 0.8 build's two debug testers, each made on first use and kept for the rest of the
    // program; the model tester runs first.
    if (isEarlyRevision() && gGame->isDebugFlagSet(eDebugFlagUseShapeCam)) {
        static VelbinModelCachingTester* models = new VelbinModelCachingTester();
        // The presses of all controllers are merged, so any player can work the tester.
        bool still = false, animated = false, texture = false;
        for (int k = 0; k < kMenuPlayers; ++k) {
            still = still || gVelbinInput->isJustPressed(VelbinInput::eMenuOne, k);
            animated = animated || gVelbinInput->isJustPressed(VelbinInput::eMenuTwo, k);
            texture = texture || gVelbinInput->isJustPressed(VelbinInput::eMenuBack, k);
        }
        models->update(still, animated, texture);
    }
    if (isEarlyRevision() && gGame->isDebugFlagSet(eDebugFlagBigProfileHeads)) {
        static VelbinSoundCachingTester* tester = new VelbinSoundCachingTester();
        bool load = false, remove = false;
        for (int k = 0; k < kMenuPlayers; ++k) {
            load = load || gVelbinInput->isJustPressed(VelbinInput::eMenuOne, k);
            remove = remove || gVelbinInput->isJustPressed(VelbinInput::eMenuTwo, k);
        }
        tester->update(load, remove);
    }
    gVelbinInput->setPointerRay();
    if (mPlatformChanged) {
        hideBottomButtons();
    }
    // A press of any of these controls cuts the opening fade short.
    for (int k = 0; k < kMenuPlayers; ++k) {
        const SControlInstance* c = gGame->getControlInstance(k);
        if (c && (c->isPressed(eControlAltAction) || c->isPressed(eControlActionBtn) ||
                  c->isPressed(eControlActionDown) || c->isPressed(eControlActionUp))) {
            gGame->resetScreenFade();
        }
    }
    // This can change the platform, so the current one is read only afterwards and the rest of the
    // update already works for the new one.
    updateMenuPlatforms(dt);
    // The 0.8 build sets a platform's soft buttons as soon as the menu moves there; the release
    // once the rail has arrived, hiding them on the way.
    const bool early = isEarlyRevision();
    // In the release this holds on the update in which the rail changes to standing at the
    // platform, so the buttons are built once per arrival and not on each update.
    const bool arrived = early ? mPlatformChanged : mRail.mStateChanged && mRail.mState == eRailAtPlatform;
    const int current = getCurrentPlatform();
    mPlatforms[current]->updateWhenPlatformIsSelected(dt);
    switch (current) {
    case eMenuPlatformMain:
        if (arrived) {
            setBottomButtons(-1, kNextLabelStringId);
        }
        break;
    case eMenuPlatformWhoIsPlaying:
        if (mPlatformChanged) {
            mWhoIsPlayingPlatform.initSignPosts();
        }
        if (arrived) {
            setBottomButtons(kBackLabelStringId, kNextLabelStringId);
        }
        // Enough players have joined, so the button that leads on draws attention to itself.
        if (gGame->getNumPlayers() >= gGame->getMinPlayersForCurrentGameMode()) {
            mBottomButtons[eRightButton].mNudge = true;
        }
        updateWhoIsPlayingPlat(dt);
        break;
    case eMenuPlatformGameMode:
    case eMenuPlatformExtraOptions:
        if (arrived) {
            setBottomButtons(kBackLabelStringId, kNextLabelStringId);
        }
        break;
    case eMenuPlatformSettings:
        if (arrived) {
            setBottomButtons(kBackLabelStringId, early ? kEarlySettingsRightLabel : -1);
        }
        // updateMenuPlatforms returns early for the settings, so their platforms and rail are
        // driven here.
        drivePlatformsAndRail(dt);
        break;
    case eMenuPlatformDifficulty:
        if (arrived) {
            setBottomButtons(kBackLabelStringId, kStartLabel);
        }
        break;
    }
    if (!early && !arrived && mRail.mStateChanged && mRail.mState != eRailAtPlatform) {
        hideBottomButtons();
    }
    // Cleared after the switch, because a choice made earlier in this same update must still reach
    // the sign posts and the early build's buttons.
    mPlatformChanged = false;
    if (mGoingToCredits) {
        // All players are cleared before leaving, so none is still seated after the credits.
        for (int k = 0; k < kMenuPlayers; ++k) {
            gGame->getCurrentPlayerInfo(k).clear();
        }
        if (gVelbinScreenMgr) {
            gVelbinScreenMgr->gotoNewScreen(eScrCredits, 1);
        }
    }
}

// Handles the platforms whose items are picked by pointing at them. Who-is-playing and the
// settings have handling of their own in update and are left out here, their rail included.
void VelbinMainMenuScreen::updateMenuPlatforms(float dt) {
    const int current = getCurrentPlatform();
    if (current == eMenuPlatformWhoIsPlaying || current == eMenuPlatformSettings) {
        return;
    }
    bool chosenNow = false;
    // Items can be picked only while the camera stands at the platform, so a press during the
    // travel cannot start a second move. All controllers are gathered between begin and finish,
    // which leaves one selected slot and controller to act on.
    if (mRail.mState == eRailAtPlatform) {
        MenuSlotPointing pointing;
        pointing.begin();
        for (int c = 0; c < kMenuPlayers; ++c) {
            pointing.pointFor(*mPlatforms[current], c);
        }
        pointing.finish(*mPlatforms[current]);
        if (pointing.mSelected) {
            chooseSlot(pointing.mSelectedSlot, pointing.mSelectingController);
            chosenNow = true;
        }
    }
    // In the early build a choice made in this update waits at least until the next one, as the
    // platform has yet to turn. The release carries it out at once.
    if (mSelectionPending && isEarlyRevision() && !chosenNow) {
        carryOutEarlyChoice(current);
    } else if (mSelectionPending && !isEarlyRevision()) {
        mSelectionPending = false;
        // The slot is taken from the platform that was current before the move; its label is still
        // needed after changePlatform has made another one current.
        const MenuSlot& slot = mPlatforms[current]->mSlots[mSelectedSlot];
        if (slot.mTarget != eMenuPlatformStay && slot.mTarget != eMenuPlatformNone) {
            changePlatform(slot.mTarget);
        }
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::MenuOkPressed);
        mRail.setState(eRailBackOff);
        // Runs after the move, so a label that sends the menu elsewhere has the last word over the
        // slot's target.
        processMenuSelections(slot.mLabelId, mSelectingController);
        mSelectedSlot = 0;
    }
    drivePlatformsAndRail(dt);
}

// Records the choice without acting on it; updateMenuPlatforms or carryOutEarlyChoice does that
// and clears the pending flag.
void VelbinMainMenuScreen::chooseSlot(int slot, int controller) {
    mSelectionPending = true;
    mSelectedSlot = slot;
    mSelectingController = controller;
    // The 0.8 build first turns the chosen item to the front; a later choice replaces it.
    if (isEarlyRevision()) {
        mPlatforms[getCurrentPlatform()]->mNotches.setCurrentNotch(slot);
    }
}

void VelbinMainMenuScreen::carryOutEarlyChoice(int current) {
    MenuPlatform& platform = *mPlatforms[current];
    // Both angles are compared in wrapped form, since a target reached by a full extra turn faces
    // the same way. Until they agree the choice stays pending and is tried again on the next
    // update.
    const int target = WrapNotch(platform.mNotches.mTargetAngle, 360);
    if (platform.getWrappedAngle() != target) {
        return;
    }
    mSelectionPending = false;
    // The slot now at the front is used, which is the chosen one once the turn has ended.
    const MenuSlot& slot = platform.mSlots[platform.getSelectedNotch()];
    if (slot.mTarget != eMenuPlatformStay && slot.mTarget != eMenuPlatformNone) {
        changePlatform(slot.mTarget);
    }
    VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::MenuOkPressed);
    mRail.setState(eRailBackOff);
    processMenuSelections(slot.mLabelId, mSelectingController);
}

// The mode must have been set by an earlier platform. Modes 0 to 2 go to the environment map and
// the race to its own list; any other mode leaves the menu where it is.
void VelbinMainMenuScreen::startGame() {
    if (!gVelbinScreenMgr) {
        return;
    }
    const int mode = gGame->getGameMode();
    if (mode >= 0 && mode <= 2) {
        gVelbinScreenMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    } else if (mode == kRaceMode) {
        gVelbinScreenMgr->gotoNewScreen(eScrLMPRLevelSelect, 0);
    }
}

// The label id is the key here, whichever platform the item is on. Labels without a case, such as
// those of the game mode platform, do nothing beyond the move their target makes.
void VelbinMainMenuScreen::processMenuSelections(int labelId, int) {
    switch (labelId) {
    case 252:
        gGame->setGameMode(0);
        break;
    case 233:
        gGame->setGameMode(2);
        break;
    case 251:
        gGame->setGameMode(3);
        break;
    case 204:
        // Difficulty is stored before the game starts. The values do not follow the order on the
        // platform: its items 204, 202 and 203 set 1, 0 and 2.
        gGame->setDifficulty(1);
        startGame();
        break;
    case 202:
        gGame->setDifficulty(0);
        startGame();
        break;
    case 203:
        gGame->setDifficulty(2);
        startGame();
        break;
    case 250:
        // The 0.8 build moves there by the item's target alone, the options kept as the previous
        // platform.
        if (!isEarlyRevision()) {
            // After a pointed choice the item's target has already made the settings current, so
            // this second move records them as the previous platform too. From the right soft
            // button it is the only move.
            gotoPlatform(eMenuPlatformSettings);
        }
        break;
    case 215:
        if (gVelbinScreenMgr) {
            gVelbinScreenMgr->gotoNewScreen(eScrControls, 0);
        }
        break;
    case 216:
        if (gVelbinScreenMgr) {
            gVelbinScreenMgr->gotoNewScreen(eScrCredits, 0);
        }
        break;
    case 259:
        if (gVelbinScreenMgr) {
            gVelbinScreenMgr->gotoNewScreen(eScrDSUnlock, 0);
        }
        break;
    default:
        break;
    }
}

// There must be room for another player in this mode. Outside the race a profile is needed as
// well; the race lets players join without one.
bool VelbinMainMenuScreen::joinButtonShown() const {
    return gGame->getNumPlayers() < gGame->getMaxPlayersForCurrentGameMode() &&
           (gGame->getGameMode() == kRaceMode || gGame->doesAPlayerHaveAProfile());
}

// Takes the place of updateMenuPlatforms for this platform: it keeps the soft button and join
// button in line with the number of players, then drives platforms and rail.
void VelbinMainMenuScreen::updateWhoIsPlayingPlat(float dt) {
    mBottomButtons[eRightButton].mEnabled = gGame->getNumPlayers() >= gGame->getMinPlayersForCurrentGameMode();
    const bool joinShown = joinButtonShown();
    mJoinButton.mHidden = !joinShown;
    if (joinShown) {
        mJoinButton.update(dt);
    }
    for (MenuPlatform* p : mPlatforms) {
        p->update(dt);
    }
    if (mRail.mState == eRailAtPlatform) {
        VelbinGame* game = mainMenuGame();
        // The flag is taken once, and only with the camera at rest, so the move to the difficulty
        // starts from a settled platform.
        if (game && game->mJoinComplete) {
            game->mJoinComplete = false;
            gotoPlatform(eMenuPlatformDifficulty);
        }
        for (int c = 0; c < kMenuPlayers; ++c) {
            // A controller that already belongs to a player cannot join again.
            if (mJoinButton.getButtonState(c) == VelbinButton::eClicked &&
                gGame->getPlayerIndexWithController(c) == -1) {
                const int slot = firstFreePlayerSlot();
                if (game) {
                    game->mProfileCreatingController = c;
                }
                if (gVelbinScreenMgr && slot != -1) {
                    // Adding 8 keeps a joining player's slot apart from the sign numbers 0 to 7
                    // that the right soft button passes: the second slot is sent as 9.
                    gVelbinScreenMgr->gotoNewScreen(eScrProfileCreation, 8 + slot);
                }
            }
        }
    }
    DriveMenuRail(mRail, *mPlatforms[getCurrentPlatform()], *mPlatforms[mPrevPlatform], dt);
}

// Each platform has its own way back, which is not always the previous platform: the difficulty
// returns to who-is-playing and the extra options to the main platform.
void VelbinMainMenuScreen::leftSoftButtonPressed(int) {
    switch (getCurrentPlatform()) {
    case eMenuPlatformWhoIsPlaying:
        // Going back would drop the players who have joined, so it is confirmed first and
        // rightConfirmationButtonPressed makes the move. With nobody joined the menu goes back at
        // once.
        if (gGame->getNumPlayers() > 0) {
            displayConfirmationScreen(Velbin::EConfirmationState(eConfirmLeavePlayers), 212, 267, 214, 232, nullptr);
        } else {
            gotoPlatform(eMenuPlatformMain);
            gGame->clearCurrentPlayerInfo();
        }
        break;
    case eMenuPlatformGameMode:
        gotoPlatform(eMenuPlatformWhoIsPlaying);
        gGame->clearCurrentPlayerInfo();
        // The signs are built anew because the players they showed have just been cleared.
        for (int i = 0; i < WhoIsPlayingPlatform::kSigns; ++i) {
            mWhoIsPlayingPlatform.mSignPosts[i].init(unsigned(i));
        }
        break;
    case eMenuPlatformSettings:
        gotoPlatform(eMenuPlatformExtraOptions);
        // The 0.8 build saves the settings on leaving them.
        if (isEarlyRevision()) {
            gGame->saveProfiles();
        }
        break;
    case eMenuPlatformExtraOptions:
        gotoPlatform(eMenuPlatformMain);
        break;
    case eMenuPlatformDifficulty:
        gotoPlatform(eMenuPlatformWhoIsPlaying);
        mWhoIsPlayingPlatform.initSignPosts();
        break;
    default:
        break;
    }
}

void VelbinMainMenuScreen::rightSoftButtonPressed(int controller) {
    const int current = getCurrentPlatform();
    MenuPlatform& platform = *mPlatforms[current];
    // The soft button acts on the item turned to the front, not on one a controller points at.
    const MenuSlot& front = platform.mSlots[platform.getSelectedNotch()];
    switch (current) {
    case eMenuPlatformMain:
    case eMenuPlatformGameMode:
        // The move comes before the label's action, as with a pointed choice, so both paths end in
        // the same state.
        if (front.mTarget != eMenuPlatformStay && front.mTarget != eMenuPlatformNone) {
            gotoPlatform(front.mTarget);
        }
        processMenuSelections(front.mLabelId, controller);
        break;
    case eMenuPlatformWhoIsPlaying: {
        const int players = gGame->getNumPlayers();
        const int mode = gGame->getGameMode();
        if (mode == 0 && players > 0) {
            gotoPlatform(eMenuPlatformDifficulty);
        } else if (mode == 0) {
            // In single player the sign at the front is the profile itself, so its notch serves as
            // the profile's index.
            const int notch = platform.getSelectedNotch();
            const CGame::PlayerProfile& profile = gGame->getProfile(notch);
            VelbinGame* game = mainMenuGame();
            // An icon of 0 marks an empty profile; that sign leads to creating one instead of
            // playing.
            if (profile.mIcon != 0) {
                // A first controller that is already set is kept; otherwise the one that pressed
                // becomes it.
                if (game && gGame->getFirstPlayerController() == -1) {
                    game->setFirstPlayerController(controller);
                }
                CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(0);
                player.mIcon = profile.mIcon;
                player.mProfile = notch;
                player.mController = controller;
                gotoPlatform(eMenuPlatformDifficulty);
            } else {
                if (game) {
                    // Stored before the screen changes, because the notch passed along does not
                    // tell which controller asked for the profile.
                    game->mProfileCreatingController = controller;
                }
                if (gVelbinScreenMgr) {
                    gVelbinScreenMgr->gotoNewScreen(eScrProfileCreation, unsigned(notch));
                }
            }
        } else if ((mode == 2 && players >= 2 && players <= 4) || (mode == kRaceMode && players == 2)) {
            gotoPlatform(eMenuPlatformDifficulty);
        }
        // The 0.8 build reports who is playing after every press of it.
        if (isEarlyRevision()) {
            gGame->debugPrintOutCurrentPlayers();
            gGame->debugPrintOutPlayerProfiles();
        }
        break;
    }
    case eMenuPlatformExtraOptions:
    case eMenuPlatformDifficulty:
        // The release leaves the move to the label's action: 250 goes to the settings by itself,
        // while the others open a screen or start the game.
        if (isEarlyRevision() && front.mTarget != eMenuPlatformStay && front.mTarget != eMenuPlatformNone) {
            gotoPlatform(front.mTarget);
        }
        processMenuSelections(front.mLabelId, controller);
        break;
    case eMenuPlatformSettings:
        // The 0.8 build's second settings button leaves them too, saving.
        if (isEarlyRevision()) {
            gotoPlatform(eMenuPlatformExtraOptions);
            gGame->saveProfiles();
        }
        break;
    default:
        break;
    }
}

// Declining changes nothing but the box itself. Confirmation states that this menu does not open
// are left alone.
void VelbinMainMenuScreen::leftConfirmationButtonPressed(int) {
    const int state = getConfirmationState();
    if (state == eConfirmDeleteProfile || state == eConfirmLeavePlayers) {
        returnFromConfirmationScreen();
    }
}

void VelbinMainMenuScreen::rightConfirmationButtonPressed(int) {
    const int state = getConfirmationState();
    if (state == eConfirmDeleteProfile) {
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::BonusPoints);
        // The data is the profile's index and is checked before use. Saving follows the clearing,
        // so the stored profiles lose the deleted one too.
        if (mConfirmationData >= 0 && mConfirmationData < CGame::kProfileCount) {
            gGame->getProfile(mConfirmationData).clear();
        }
        gGame->saveProfiles();
        returnFromConfirmationScreen();
    } else if (state == eConfirmLeavePlayers) {
        // The same two steps as going back with nobody joined, now that the players have agreed to
        // leave.
        gotoPlatform(eMenuPlatformMain);
        gGame->clearCurrentPlayerInfo();
        returnFromConfirmationScreen();
    }
}

// The view is set first, then the background and all platforms are drawn, then the selected
// platform's extras, and the flat pictures last so that they lie on top.
void VelbinMainMenuScreen::render() {
    if (mGoingToCredits) {
        return;
    }
    // The 0.8 build's rail has set the view in its update.
    if (!isEarlyRevision()) {
        mRail.setRenderViewPosAndSettings();
    }
    CMini3D::setOrigin(kZeroVector);
    if (mBackgroundModel) {
        mBackgroundModel->render(nullptr);
    }
    for (MenuPlatform* p : mPlatforms) {
        p->render();
    }
    const int current = getCurrentPlatform();
    mPlatforms[current]->renderWhenPlatformIsSelected();
    switch (current) {
    case eMenuPlatformMain:
    case eMenuPlatformExtraOptions:
        // The 0.8 build shows the title on the main platform only.
        if (current == eMenuPlatformExtraOptions && isEarlyRevision()) {
            break;
        }
        DrawQuad(mTitleTexture, (CMini3D::winX2 - CMini3D::winX1) / 2.0f, kTitleY, -1.0f, -1.0f, 0xFFFFFFFFu,
                 eHAlignCenter, eVAlignCenter, 0.0f, true);
        break;
    case eMenuPlatformWhoIsPlaying:
        // The 0.8 build shows the join button while the camera still travels, too.
        if ((mRail.mState == eRailAtPlatform || isEarlyRevision()) && joinButtonShown()) {
            mJoinButton.render();
        }
        // The boxes have fixed screen places above the signs, so they wait until the camera has
        // arrived.
        if (mRail.mState == eRailAtPlatform) {
            renderCurrentPlayerPics();
        }
        break;
    case eMenuPlatformGameMode:
    case eMenuPlatformDifficulty:
        renderCurrentPlayerPics();
        break;
    default:
        break;
    }
}

// Draws a row of player boxes: a joined player's in the controller's colour with the profile
// picture, the others in the empty colour. It is shared by three platforms, and the caption and
// the growing of empty boxes apply to who-is-playing alone.
void VelbinMainMenuScreen::renderCurrentPlayerPics() {
    textureStruct* box = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiProfileSelectBox);
    if (!box) {
        return;
    }
    // The 0.8 build shows four slots in every mode.
    const bool early = isEarlyRevision();
    const int boxes = gGame->getGameMode() == kRaceMode && !early ? 2 : 4;
    const bool onSigns = getCurrentPlatform() == eMenuPlatformWhoIsPlaying;
    bool labelled = false;
    for (int i = 0; i < boxes; ++i) {
        const float x = WhoIsPlayingPlatform::kBoxX0 + WhoIsPlayingPlatform::kBoxStep * float(i);
        const float y = WhoIsPlayingPlatform::kBoxY;
        const CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(i);
        if (player.mIcon != 0) {
            // The colour table has four entries; a player without a valid controller gets the
            // first colour.
            const int c = player.mController >= 0 && player.mController < kMenuPlayers ? player.mController : 0;
            DrawQuad(*box, x, y, 72.0f, 72.0f, kPlayerBorderColor[c], eHAlignCenter, eVAlignCenter, 0.0f, true);
            if (textureStruct* picture = gGame->getProfilePicForPlayer(i)) {
                DrawQuad(*picture, x, y, 44.0f, 44.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, 0.0f, true);
            }
        } else {
            // An empty box grows from 24 to the full 72 while a sign is held, showing where it can
            // be dropped.
            const float size = onSigns && mWhoIsPlayingPlatform.isASignPickedUp() ? 72.0f : 24.0f;
            DrawQuad(*box, x, y, size, size, kEmptyBoxColour, eHAlignCenter, eVAlignCenter, 0.0f, true);
            // The 0.8 build labels the box under a confirmation box too, and draws the caption at
            // once, under the overlay batch rather than in it.
            const bool boxOpen = gGame->getNumPlayers() < gGame->getMaxPlayersForCurrentGameMode() &&
                                 (early || getConfirmationState() == Velbin::eConfirmNone);
            // Only the first empty box gets the caption, and only while the mode has room for
            // another player.
            if (onSigns && !labelled && boxOpen) {
                labelled = true;
                // The outer boxes' captions start 20 units outside the box centre and are anchored
                // at that outer end, so the text runs inwards and stays on the screen. The middle
                // boxes centre theirs.
                const float tx = i == 0 ? x - 20.0f : i == 3 ? x + 20.0f : x;
                const EAnchorPoint anchor = i == 0 ? eAnchorMiddleLeft : i == 3 ? eAnchorMiddleRight : eAnchorCentre;
                if (early) {
                    DrawTextWithShadow(kJoinCaptionId, tx, 88.0f, 0xFFFB7B24u, kEmptyBoxColour, 4.5f, anchor, 2);
                } else {
                    gVelbinOverlay->addText(kJoinCaptionId, tx, 88.0f, 0xFFFB7B24u, kEmptyBoxColour, 4.5f, anchor, 2);
                }
            }
        }
        for (int j = 0; j < kMenuPlayers; ++j) {
            // The state counts boxes from 1, so a state of 3 marks the box with index 2. The frame
            // is drawn after the box itself and covers it in that player's colour.
            if (gGame->getCurrentPlayerInfo(j).mState == i + 1) {
                DrawQuad(*box, x, y, 72.0f, 72.0f, kPlayerBorderColor[j], eHAlignCenter, eVAlignCenter, 0.0f, true);
            }
        }
    }
}
