// The platform pause screen (see platform_pause_screen.h).
#include "game/screens/platform_pause_screen.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_input.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/ui/language_str_map.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs the pause menu as two platforms that one camera rail moves between. Input picks a slot,
// chooseSlot records it, and update passes the slot's label to actOnLabel, which resumes, opens a
// confirmation box or moves to the settings platform. The box's answer comes back through the two
// confirmation methods. Game actions go to the owner's current screen, looked up anew on each use.
// The early revision differs in how it resumes, when it carries out a choice and how it saves
// settings.
constexpr int kResume = 244, kRestart = 242, kQuit = 220, kOptions = 250;
// The 0.8 build's label of the settings platform's saving button.
constexpr int kSaveSettingsLabel = 237;
constexpr unsigned kPauseTitleColour = 0xFFFE8828u, kPauseTitleOutline = 0xFF751729u;

struct PauseSlot {
    int label, desc, target;
};
// The index is the slot number on the pause platform, so the order here decides which label a
// selected notch carries out.
constexpr PauseSlot kPauseSlots[4] = {{kResume, 198, 6}, {kRestart, 197, 6}, {kQuit, 192, 6}, {kOptions, 199, 3}};

} // namespace

VelbinGameScreenBase* VelbinPlatformPauseScreen::gameScreen() const {
    // Null without an owner, or when the manager's current screen is not a game screen; callers
    // have to test it.
    return mOwner ? dynamic_cast<VelbinGameScreenBase*>(mOwner->mCurScreen) : nullptr;
}

void VelbinPlatformPauseScreen::gotoPlatform(int k) {
    // The flag makes update rebuild the bottom buttons for the new platform. The previous platform
    // is stored before the current one is overwritten, since the rail is driven with both.
    mPlatformChanged = true;
    mPrevPlatform = mCurPlatform;
    mCurPlatform = k;
    mRail.setState(eRailBackOff);
}

bool VelbinPlatformPauseScreen::init(unsigned) {
    mSelectingController = -1;
    CMini3D::getRenderTexture(1, &mRenderTexture);
    mPlatformChanged = true;
    CMini3D::setValidStates();
    mRail = {};
    mRail.mStart = CVector(0.0f, 0.0f, -19.0f);
    mRail.mEnd = CVector(0.0f, -80.0f, -19.0f);
    mRail.mTravelSpeed = 128.0f;
    mRail.mApproachRate = 20.0f;
    mRail.mDistance = 0.0f;
    mRail.mViewDir = kUnitVectorZ;
    mRail.mState = eRailTravel;
    mRail.setState(eRailApproach);
    CMini3D::setAmbientLight(0.6512f);
    CMini3D::setLightColor(0.37f, 0.28f, 0.25f, 0);
    CMini3D::setLightVector(CVector(0.35f, -0.93f, -0.13f), 0);
    CMini3D::setFocalLength(23.0f, eZoomAuto);

    mPausePlatform.init(CVector(0.0f, -5.0f, 0.0f), 4, &mRail, 0.0f, CVector(0.0f, 0.55f, 1.85f));
    // Five feet higher over its platform than the main menu's settings view.
    mSettingsPlatform.init(CVector(0.0f, -30.0f, 0.0f), 3, &mRail, 20.0f, CVector(0.0f, 6.55f, -5.25f));
    for (int i = 0; i < 4; ++i) {
        // Only the position is kept from the platform's init, so this loop has to run after it;
        // the labels, descriptions and targets come from the table.
        mPausePlatform.mSlots[i] = {mPausePlatform.mSlots[i].mPos, false, kPauseSlots[i].label, kPauseSlots[i].desc,
                                    kPauseSlots[i].target,         true};
    }
    for (int i = 0; i < 3; ++i) {
        mSettingsPlatform.mSlots[i] = {mSettingsPlatform.mSlots[i].mPos, false, 263, -1, eMenuPlatformStay, true};
    }
    mPlatforms[0] = &mPausePlatform;
    mPlatforms[1] = &mSettingsPlatform;
    mPrevPlatform = mCurPlatform = 0;
    // Needs the rail distance and camera offset of the pause platform, so it comes after that
    // platform's init.
    mRail.placeAtPlatform(mPausePlatform.mRailDistance, mPausePlatform.mCamOffset);
    mSelectedSlot = 0;
    mSelectionPending = false;
    setBottomButtons();
    return true;
}

void VelbinPlatformPauseScreen::setBottomButtons() {
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    if (mCurPlatform == 0) {
        initBottomButtons(button, kBackLabelStringId, nullptr, -1, button, kNextLabelStringId, 0.0f, false);
    } else if (isEarlyRevision()) {
        initBottomButtons(button, kBackLabelStringId, nullptr, -1, button, kSaveSettingsLabel, 0.0f, false);
    } else {
        initBottomButtons(button, kBackLabelStringId, nullptr, -1, nullptr, -1, 0.0f, false);
    }
}

// The early revision's way back into the game, shared by the start button, the left button and the
// resume label. The game screen is fetched first and kept in a local, because the overlays are
// popped before the pause is lifted.
bool VelbinPlatformPauseScreen::resumeAsEarlyBuild(int controller) {
    VelbinGameScreenBase* game = gameScreen();
    // Only the pausing controller lifts the pause there, so the overlays close only for it: closed
    // for anyone else they would leave the game paused with no menu to resume it.
    if (!game || controller != game->mPausingController) {
        return false;
    }
    if (mOwner) {
        mOwner->gotoPrevOverlay();
        mOwner->gotoPrevOverlay();
    }
    game->unpause(controller);
    kill();
    return true;
}

void VelbinPlatformPauseScreen::chooseSlot(int slot, int controller) {
    // Only a note for update, which carries the choice out; the controller is kept because the
    // early revision's resume depends on who chose.
    mSelectionPending = true;
    mSelectedSlot = slot;
    mSelectingController = controller;
    // The 0.8 build first turns the chosen item to the front; a later choice replaces it.
    if (isEarlyRevision() && mCurPlatform == 0) {
        mPausePlatform.mNotches.setCurrentNotch(slot);
    }
}

// Works by label and not by slot, so pointed choices and the right button share it. Restart and
// quit only open the box here; the action itself waits for rightConfirmationButtonPressed. An
// unknown label does nothing.
void VelbinPlatformPauseScreen::actOnLabel(int labelId, int controller) {
    VelbinGameScreenBase* game = gameScreen();
    switch (labelId) {
    case kResume:
        if (isEarlyRevision()) {
            resumeAsEarlyBuild(controller);
        } else if (game) {
            game->unpause(-1);
        }
        break;
    case kRestart:
        displayConfirmationScreen(Velbin::EConfirmationState(eConfirmRestart), 212, 187, 231, 255, nullptr);
        break;
    case kQuit:
        displayConfirmationScreen(Velbin::EConfirmationState(eConfirmQuit), 212, 186, 231, 255, nullptr);
        break;
    case kOptions:
        gotoPlatform(1);
        break;
    default:
        break;
    }
}

void VelbinPlatformPauseScreen::update(float dt, bool) {
    VelbinGameScreenBase* game = gameScreen();
    if (!game) {
        return;
    }
    // The 0.8 build's overlay does not watch the pause: it closes itself when it resumes.
    if (!game->mPaused && !isEarlyRevision()) {
        if (mOwner) {
            mOwner->gotoPrevOverlay(eScrPlatformPause);
        }
        return;
    }
    CMini3D::setFocalLength(23.0f, eZoomAuto);
    // Pointing, choices and the start button count only while the camera rests, so a press during
    // a move is ignored.
    if (mRail.mState == eRailAtPlatform) {
        MenuSlotPointing pointing;
        pointing.begin();
        for (int c = 0; c < kMenuPlayers; ++c) {
            const SControlInstance* controls = gGame->getControlInstance(c);
            if (controls && controls->justPressed(eControlStart)) {
                if (!isEarlyRevision()) {
                    // Start resumes from the settings platform too, as this test does not look at
                    // mCurPlatform.
                    game->unpause(-1);
                } else if (resumeAsEarlyBuild(c)) {
                    // The overlays are popped and this one is killed, so the rest of the update
                    // must not run.
                    return;
                }
            }
            if (mCurPlatform == 0) {
                // Each controller's pointing is gathered first; finish after the loop settles it
                // for the platform.
                pointing.pointFor(mPausePlatform, c);
            }
        }
        if (mCurPlatform == 0) {
            pointing.finish(mPausePlatform);
        }
        bool chosenNow = false;
        if (pointing.mSelected) {
            chooseSlot(pointing.mSelectedSlot, pointing.mSelectingController);
            chosenNow = true;
        }
        // The pending flag is cleared before acting, so one choice is carried out once. The slot
        // index is read for its label before it goes back to 0.
        if (mSelectionPending && !isEarlyRevision()) {
            mSelectionPending = false;
            mRail.setState(eRailBackOff);
            actOnLabel(mPausePlatform.mSlots[mSelectedSlot].mLabelId, mSelectingController);
            // A choice made in this same update is held back by chosenNow, so even a slot that is
            // already in front waits for the next update. After that the platform's angle has to
            // equal the notch's target, wrapped to 360.
            mSelectedSlot = 0;
        } else if (mSelectionPending && !chosenNow &&
                   mPausePlatform.getWrappedAngle() == WrapNotch(mPausePlatform.mNotches.mTargetAngle, 360)) {
            // The 0.8 build's choice, once the turn has brought it to the front.
            mSelectionPending = false;
            mRail.setState(eRailBackOff);
            actOnLabel(mPausePlatform.mSlots[mPausePlatform.getSelectedNotch()].mLabelId, mSelectingController);
        }
    }
    mPausePlatform.update(dt);
    mSettingsPlatform.update(dt);
    DriveMenuRail(mRail, *mPlatforms[mCurPlatform], *mPlatforms[mPrevPlatform], dt);
    mPlatforms[mCurPlatform]->updateWhenPlatformIsSelected(dt);
    // Comes after the input handling, so a platform change made above gets its buttons in this
    // same update.
    if (mPlatformChanged) {
        setBottomButtons();
        mPlatformChanged = false;
    }
}

void VelbinPlatformPauseScreen::formatLevelTitle(char* out, int outSize, const char* number, const char* name) {
    char cut[kLevelNameChars + 1];
    // strncpy writes no terminator when the name has 127 characters or more, so the next line sets
    // it. A null name becomes empty; number "2-3" and name "Cave" give "2-3  Cave".
    std::strncpy(cut, name ? name : "", kLevelNameChars);
    cut[kLevelNameChars] = 0;
    std::snprintf(out, size_t(outSize), "%s  %s", number, cut);
}

void VelbinPlatformPauseScreen::render() {
    // The 0.8 build drew the platforms straight over the game, without a backdrop, in the view
    // its rail set in the update.
    if (!isEarlyRevision()) {
        mRail.setRenderViewPosAndSettings();
    }
    textureStruct* wallpaper =
        isEarlyRevision() ? nullptr : VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiWallpaper);
    if (wallpaper) {
        // Ten strips of 64 cover the 640 wide screen.
        for (int i = 0; i < 10; ++i) {
            DrawQuad(*wallpaper, 64.0f * float(i), 0.0f, 64.0f, 480.0f, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f,
                     false);
        }
    }
    CMini3D::setOrigin(kZeroVector);
    mPausePlatform.render();
    mSettingsPlatform.render();
    if (mCurPlatform == 0) {
        const float cx = (CMini3D::winX2 - CMini3D::winX1) / 2.0f;
        DrawTextWithShadow(56, cx, 100.0f, kPauseTitleColour, kPauseTitleOutline, 6.0f, eAnchorCentre, 2);
        const int level = gGame->getCurrentLevelIndex();
        // An index outside the level table leaves out the level line and keeps the pause title.
        if (level >= 0 && level < Velbin::LevelProperties.mCount) {
            const int nameId = Velbin::LevelProperties[level].mNameStringID;
            if (gGame->getGameMode() == kRaceMode) {
                DrawTextWithShadow(nameId, cx, 135.0f, kPauseTitleColour, kPauseTitleOutline, 5.0f, eAnchorCentre, 2);
            } else {
                char number[32];
                getLevelNumberInEnvDashLevelFormat(number, level);
                const FastString name = Velbin::Text.translateSIDToLocalizedKAVString(nameId);
                // Room for the longest case: 31 characters of number, two spaces, 127 of name and
                // the terminator make 161 of the 162.
                char title[32 + 2 + kLevelNameChars + 1];
                formatLevelTitle(title, int(sizeof(title)), number, name);
                DrawUnlocalizedTextWithShadow(Velbin::Text.getFont(nameId), title, cx, 135.0f, kPauseTitleColour,
                                              kPauseTitleOutline, 5.0f, eAnchorCentre, 2);
            }
        }
    }
    mPlatforms[mCurPlatform]->renderWhenPlatformIsSelected();
}

// Back means resume on the pause platform and return to it from the settings platform.
void VelbinPlatformPauseScreen::leftSoftButtonPressed(int controller) {
    if (mCurPlatform == 0) {
        if (isEarlyRevision()) {
            resumeAsEarlyBuild(controller);
        } else if (VelbinGameScreenBase* game = gameScreen()) {
            game->unpause(-1);
        }
    } else {
        gotoPlatform(0);
    }
}

void VelbinPlatformPauseScreen::rightSoftButtonPressed(int controller) {
    if (mCurPlatform == 0) {
        mRail.setState(eRailBackOff);
        // Takes the slot at the front of the platform, without a pointer or a pending choice, so
        // it acts at once in both revisions.
        actOnLabel(mPausePlatform.mSlots[mPausePlatform.getSelectedNotch()].mLabelId, controller);
    } else if (isEarlyRevision()) {
        // The 0.8 build's settings platform saves through its own right button.
        gGame->saveProfiles();
        gotoPlatform(0);
    }
}

// The declining answer: it closes the box and leaves the game paused with nothing else changed.
void VelbinPlatformPauseScreen::leftConfirmationButtonPressed(int) {
    const int state = getConfirmationState();
    if (state == eConfirmRestart || state == eConfirmQuit) {
        returnFromConfirmationScreen();
    }
}

void VelbinPlatformPauseScreen::rightConfirmationButtonPressed(int) {
    // Read once, before the box is closed, so that both branches judge the question that was
    // asked.
    const int state = getConfirmationState();
    VelbinGameScreenBase* game = gameScreen();
    if (state == eConfirmRestart) {
        // Without a game screen the action is skipped, but the box still closes.
        if (game) {
            game->restartLevel();
        }
        returnFromConfirmationScreen();
    } else if (state == eConfirmQuit) {
        if (game) {
            game->returnToLevelSelect();
            if (isEarlyRevision()) {
                gGame->setLastLevelPlayedForAllActiveProfiles();
            }
        }
        returnFromConfirmationScreen();
    }
}
