// The profile creation screen (see profile_creation_screen.h).
#include "game/screens/profile_creation_screen.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/menu_platform.h"
#include "game/screens/screen_mgr.h"
#include "game/ui/hud_text.h"
#include "game/ui/language_str_map.h"

namespace {

// Lets one controller pick a profile picture from a grid, for a new saved profile or for a guest.
// update finds the cell under the pointer and opens a confirmation box when the action button is
// let go; the accepting answer writes the picture into a player entry, and for a profile into the
// saved profile too. mParam, set by init, says which profile or guest entry is meant. Hover flags
// are set by update and used up by render.
constexpr int kMenuBackgroundModel = 0; // "EnvMenuBg"
constexpr int kProfilePromptId = 185, kGuestPromptId = 184;

// The controller that chooses; -1 when none is set.
int choosingController() {
    const VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    const int c = game ? game->mProfileCreatingController : -1;
    // A number outside the controller range becomes -1, because update uses the result as an index
    // into the cursor overrides.
    return c >= 0 && c < kMenuPlayers ? c : -1;
}

VelbinScreenMgr* managerOf(const VelbinBaseScreen& screen) {
    return screen.mOwner ? screen.mOwner : gVelbinScreenMgr;
}

textureStruct* pictureImage(int picture) {
    // Adds the picture number to the first image's value, so the picture images must follow one
    // another without gaps in the enum.
    return VelbinGlobalAssets::getImage(VelbinGlobalAsset::Image::UiProfilePic00 + picture);
}

} // namespace

VelbinProfileCreationScreen::~VelbinProfileCreationScreen() {
    kill();
}

void VelbinProfileCreationScreen::cellOf(int picture, float& left, float& top) {
    // Pictures count from 1, hence the minus one: picture 1 is the top left cell, and picture
    // kGridColumns + 1 starts the second row.
    left = kGridLeft + kCellSize * float((picture - 1) % kGridColumns);
    top = kGridTop + kCellSize * float((picture - 1) / kGridColumns);
}

bool VelbinProfileCreationScreen::isSelectable(int picture) const {
    // Guests may share a picture; a new profile may not take one that a saved profile or a current
    // player already has.
    if (!creatingProfile()) {
        return true;
    }
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        if (gGame->getProfile(i).mIcon == picture) {
            return false;
        }
    }
    for (int k = 0; k < kMenuPlayers; ++k) {
        if (gGame->getCurrentPlayerInfo(k).mIcon == picture) {
            return false;
        }
    }
    return true;
}

bool VelbinProfileCreationScreen::init(unsigned param) {
    mBackground = VelbinMainMenuAssets::getModel(kMenuBackgroundModel);
    // The release keeps the menu's lights and view to draw its background in; the 0.8 build
    // draws it in whatever is current.
    if (!isEarlyRevision()) {
        // Saved here because other drawing may change this state; renderBackground puts it back
        // before drawing the model.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        CMini3D::getLightColor(&mLightColour[0], &mLightColour[1], &mLightColour[2], 0);
        mLightDir = CMini3D::getLightVector(0);
        mOrigin = CMini3D::getOrigin();
        mViewPos = CMini3D::getViewPosition();
        mViewOrient = CMini3D::getViewOrientation();
        mFocalLength = 23.0f;
    }
    mParam = param;
    for (bool& h : mHovered) {
        h = false;
    }
    mHoveredPicture = -1;
    mChosenPicture = -1;
    initBottomButtons(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), kBackLabelStringId, nullptr, -1,
                      nullptr, -1, 0.0f, false);
    return true;
}

bool VelbinProfileCreationScreen::kill() {
    return true;
}

void VelbinProfileCreationScreen::update(float, bool) {
    const int c = choosingController();
    if (c == -1) {
        return;
    }
    const float x = gVelbinInput->getX2D(c), y = gVelbinInput->getY2D(c);
    for (int i = 1; i <= kPictures; ++i) {
        float left, top;
        cellOf(i, left, top);
        // A taken picture never counts as hovered, so it cannot be chosen either.
        if (isSelectable(i) && PointInQuad(x, y, left, top, left + kCellSize, top + kCellSize)) {
            mHovered[i - 1] = true;
            mHoveredPicture = i;
        }
    }
    if (mHoveredPicture != -1) {
        const SControlInstance* controls = gGame->getControlInstance(c);
        // The press only changes the cursor. The choice falls on release, for the picture under
        // the pointer at that moment, even if the press began on another.
        if (controls && controls->justPressed(eControlActionBtn)) {
            gVelbinInput->mUICursorOverride[c] = eUICursorPress;
        }
        if (controls && controls->justReleased(eControlActionBtn)) {
            mChosenPicture = mHoveredPicture;
            // State 1 is what both confirmation handlers test before they react.
            displayConfirmationScreen(Velbin::EConfirmationState(1), 235, 234, 231, 255, pictureImage(mChosenPicture));
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::PickupHit);
        }
    }
    // Forgotten after each update, so a release outside the grid chooses nothing.
    mHoveredPicture = -1;
}

void VelbinProfileCreationScreen::renderBackground() {
    if (isEarlyRevision()) {
        CMini3D::setOrigin(kZeroVector);
        CXForm at;
        at.setupTranslate(kZeroVector);
        CMini3D::instance(at);
        if (mBackground) {
            mBackground->render(nullptr);
        }
        CMini3D::instanceRestore();
        return;
    }
    // Lights, origin and view are set before the model is drawn, since it is drawn in whatever is
    // current.
    CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
    CMini3D::setLightColor(mLightColour[0], mLightColour[1], mLightColour[2], 0);
    CMini3D::setLightVector(mLightDir, 0);
    CMini3D::setOrigin(mOrigin);
    CMini3D::setFocalLength(mFocalLength, eZoomAuto);
    CMini3D::setViewPosition(mViewPos);
    CMini3D::setViewOrientation(mViewOrient);
    if (mBackground) {
        mBackground->render(nullptr);
    }
}

void VelbinProfileCreationScreen::render() {
    renderBackground();
    // The hovered picture last, larger, over its neighbours.
    for (bool hoveredPass : {false, true}) {
        for (int i = 1; i <= kPictures; ++i) {
            textureStruct* image = pictureImage(i);
            // A picture is drawn in the pass that matches its hover flag, so it appears once;
            // taken ones leave an empty cell.
            if (mHovered[i - 1] != hoveredPass || !image || !isSelectable(i)) {
                continue;
            }
            float left, top;
            cellOf(i, left, top);
            const float size = hoveredPass ? kHoveredSize : kCellSize;
            DrawQuad(*image, left + kCellSize / 2.0f, top + kCellSize / 2.0f, size, size, 0xFFFFFFFFu, eHAlignCenter,
                     eVAlignCenter, 0.0f, true);
        }
    }
    // update only sets these flags, so they are cleared here, after both passes have read them;
    // otherwise a picture would stay enlarged after the pointer left it.
    for (bool& h : mHovered) {
        h = false;
    }
    const int prompt = creatingProfile() ? kProfilePromptId : kGuestPromptId;
    const TextParams params = MenuTextParams(Velbin::Text.getFont(prompt), 0.0f, 120, 385, 520, 445);
    HUDText text;
    const FastString words = Velbin::Text.translateSIDToLocalizedKAVString(prompt);
    text.init(words, params, nullptr, 0, 1.0f);
    text.mParams.fontSize = 4.0f;
    text.render();
}

void VelbinProfileCreationScreen::leftSoftButtonPressed(int) {
    if (VelbinScreenMgr* mgr = managerOf(*this)) {
        mgr->gotoPrevScreen();
    }
}

void VelbinProfileCreationScreen::leftConfirmationButtonPressed(int) {
    VelbinScreenMgr* mgr = managerOf(*this);
    if (mgr && mgr->mConfirmationState == 1) {
        returnFromConfirmationScreen();
    }
}

void VelbinProfileCreationScreen::rightConfirmationButtonPressed(int) {
    VelbinScreenMgr* mgr = managerOf(*this);
    // Also keeps the picture number in range before it is stored in the player entry and the
    // profile's byte.
    if (!mgr || mgr->mConfirmationState != 1 || mChosenPicture < 1 || mChosenPicture > kPictures) {
        return;
    }
    VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    const int controller = game ? game->mProfileCreatingController : -1;
    // The player entry that receives the picture: the first free one for a profile, the
    // parameter's for a guest. Without one there is nowhere to put the choice: the box closes
    // and the grid stays.
    int entry = -1;
    if (creatingProfile()) {
        for (int k = 0; k < kMenuPlayers && entry == -1; ++k) {
            // Icon 0 marks a free entry; the loop stops at the first one found.
            if (gGame->getCurrentPlayerInfo(k).mIcon == 0) {
                entry = k;
            }
        }
    } else if (mParam - kFirstGuestParam < unsigned(kMenuPlayers)) {
        entry = int(mParam - kFirstGuestParam);
    }
    if (entry == -1) {
        returnFromConfirmationScreen();
        return;
    }
    CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(entry);
    if (creatingProfile()) {
        CGame::PlayerProfile& profile = gGame->getProfile(int(mParam));
        // Cleared before the new values go in, so nothing of the slot's earlier profile remains;
        // saving comes after profile and player entry are filled.
        profile.clear();
        profile.mIcon = static_cast<unsigned char>(mChosenPicture);
        profile.mLastLevel = 0;
        player.mIcon = mChosenPicture;
        player.mController = controller;
        player.mProfile = int(mParam);
        gGame->saveProfiles();
    } else {
        player.mIcon = mChosenPicture;
        player.mController = controller;
        // -1 marks a guest: the entry has no saved profile behind it, and nothing is saved.
        player.mProfile = -1;
    }
    // Only the first to join becomes the first player; later ones leave that controller alone.
    if (game && gGame->getFirstPlayerController() == -1) {
        game->setFirstPlayerController(controller);
    }
    mgr->gotoPrevScreen();
    // Asked after the entry is filled, so the player who has just joined is already in place when
    // the game checks whether the group is complete.
    if (game && gGame->returnTrueIfLastPlayerForGameMode()) {
        game->mJoinComplete = true;
    }
    returnFromConfirmationScreen();
}
