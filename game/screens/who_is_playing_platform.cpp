// The who-is-playing platform (see who_is_playing_platform.h).
#include "game/screens/who_is_playing_platform.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"

#include <cstdio>

namespace {

// Runs the sign posts through which controllers join, leave, and ask to create or delete profiles.
// With the camera at the platform, an update turns the platform, moves the signs to match, stores
// the zone under each pointer in the player entries, and then lets processSigns and processLeaving
// act on those zones, so zones must be fresh before input is handled. An entry's index means a
// controller where its mState is concerned, but a picture box where its icon, profile and
// controller are. Highlights and the trash can's swing come last, and rendering reads the results.
constexpr int kMenuSignPlatformModel = 1; // "EnvMenuPlat0" of the main-menu set
constexpr float kTrashSwingRate = 185.0f; // degrees a second
constexpr float kTrashSwingLimit = 6.0f;
constexpr float kTrashSize = 128.0f, kTrashPickedSize = 134.0f;
constexpr unsigned kProgressTitleColour = 0xFFFCE95Cu, kProgressValueColour = 0xFFFF8E33u;
constexpr unsigned kProgressOutline = 0xFF531B1Cu;
constexpr float kProgressSize = 4.0f;

// The last argument is half the side: the trash can at x 555 with a half of 64 spans 491 to 619.
bool insideSquare(float x, float y, float cx, float cy, float half) {
    return PointInQuad(x, y, cx - half, cy - half, cx + half, cy + half);
}

// A controller that has joined: some player entry has it and a picture.
bool isPlaying(int controller) {
    // Every entry is searched because a controller may have joined through any box, not just the
    // one with its own number.
    for (int k = 0; k < kMenuPlayers; ++k) {
        const CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(k);
        if (info.mController == controller && info.mIcon != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

void WhoIsPlayingPlatform::placeSignAtHome(int sign) {
    // The slot lies one rim radius out along the sign's direction; the sign half as far again.
    const CVector slot = computeSlotPos(sign);
    // Repeated for each selected update, since the slot moves as the platform turns. With a rim
    // radius of 4 the sign stands 6 from the centre.
    const CVector out = slot - mPos;
    mSignPosts[sign].mHomePos = slot + out * 0.5f;
    mSignPosts[sign].mHomeOrient = delta2Orient(out);
}

void WhoIsPlayingPlatform::init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset) {
    // The base goes first, because placing the signs depends on the platform's position and slots.
    MenuPlatform::init(pos, notches, rail, railDistance, camOffset);
    for (int i = 0; i < kSigns; ++i) {
        mSignPosts[i].init(unsigned(i));
        mSignPosts[i].mOwner = this;
        placeSignAtHome(i);
        mSignPosts[i].update(0.0f, mPickedSign);
    }
    mModel = VelbinMainMenuAssets::getModel(kMenuSignPlatformModel);
    mTrashAngle = 0.0f;
    mTrashSwingUp = false;
    mPickedSign = -1;
    mInitialNotch = 0;
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        // A zero icon marks an empty slot. With no saved profile the platform starts at notch 0.
        if (gGame->getProfile(i).mIcon != 0) {
            mInitialNotch = i;
            break;
        }
    }
    mNotches.setCurrentNotch(mInitialNotch);
}

// Unlike init, leaves the notch, the trash can and mPickedSign as they are.
void WhoIsPlayingPlatform::initSignPosts() {
    for (int i = 0; i < kSigns; ++i) {
        mSignPosts[i].init(unsigned(i));
        placeSignAtHome(i);
        mSignPosts[i].update(0.0f, mPickedSign);
    }
}

bool WhoIsPlayingPlatform::isASignPickedUp() const {
    for (const VelbinProfileSignPost& s : mSignPosts) {
        if (s.mDragging) {
            return true;
        }
    }
    return false;
}

int WhoIsPlayingPlatform::signInUpdateOrder(int n) const {
    // A C++ remainder keeps the sign of the dividend, so kSigns is added before the second one. At
    // notch 0, n = 0 gives -2 and then 6; the whole order is 6, 7, 0, 1, 2, 3, 4, 5.
    return ((mNotches.mCurNotch - 2 + n) % kSigns + kSigns) % kSigns;
}

void WhoIsPlayingPlatform::updateCursorHoveredStates(float) {
    for (int p = 0; p < kMenuPlayers; ++p) {
        const float x = gVelbinInput->getX2D(p), y = gVelbinInput->getY2D(p);
        int& zone = gGame->getCurrentPlayerInfo(p).mState;
        // Zones are written only on a hit, so the caller has to store eDropNone first. The order
        // of the tests does not matter, as the regions are apart: the boxes are 72 wide with
        // centres 157 apart and end at y 100, while the trash can begins at y 176.
        if (insideSquare(x, y, kTrashX, kTrashY, kTrashHalf)) {
            zone = eDropTrash;
        }
        for (int s = 0; s < kMenuPlayers; ++s) {
            if (insideSquare(x, y, kBoxX0 + kBoxStep * float(s), kBoxY, kBoxHalf)) {
                zone = s + 1;
            }
        }
    }
}

bool WhoIsPlayingPlatform::processSigns() {
    bool joined = false;
    VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    for (int n = 0; n < kSigns; ++n) {
        const int j = signInUpdateOrder(n);
        for (int c = 0; c < kMenuPlayers; ++c) {
            // Asked again for each sign and controller, since a join earlier in this pass can fill
            // the game or make this controller a player.
            if (isPlaying(c) || gGame->getNumPlayers() >= gGame->getMaxPlayersForCurrentGameMode()) {
                continue;
            }
            const int r = mSignPosts[j].processInput(j, c);
            if (r == VelbinProfileSignPost::ePickedUp) {
                VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::ProfilePickUp);
                // When several signs are picked up, the one with the lower z takes the place.
                if (mPickedSign == -1 || mSignPosts[j].mCurPos.z < mSignPosts[mPickedSign].mCurPos.z) {
                    mPickedSign = j;
                }
            } else if (r >= 1 && r <= 4) {
                // A result of 1 to 4 is a box number, one above the player entry: box 3 fills
                // entry 2. The icon and controller stored here are what isPlaying looks for, and
                // the profile index lets processLeaving bring the sign back.
                CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(r - 1);
                if (game && gGame->getFirstPlayerController() == -1) {
                    game->setFirstPlayerController(c);
                }
                VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::BonusPoints);
                player.mIcon = gGame->getProfile(j).mIcon;
                player.mProfile = j;
                player.mController = c;
                mPickedSign = -1;
                joined = true;
                if (game && gGame->returnTrueIfLastPlayerForGameMode()) {
                    game->mJoinComplete = true;
                }
            } else if (r == VelbinProfileSignPost::eTrashed) {
                VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::PibbetAppear);
                if (VelbinBaseScreen* screen = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentScreen() : nullptr) {
                    // Nothing is deleted here: the screen asks for confirmation and keeps the
                    // sign's index as the data for it.
                    screen->displayConfirmationScreen(Velbin::EConfirmationState(1), 212, 217, 214, 232, nullptr);
                    screen->mConfirmationData = j;
                }
            } else if (r == VelbinProfileSignPost::eCreateProfile) {
                return true; // the profile creation screen takes over
            }
        }
    }
    bool held = false;
    for (const VelbinProfileSignPost& s : mSignPosts) {
        held = held || s.mHeld;
    }
    // Once no sign is held, the picked sign is forgotten, including after a drop that joined
    // nobody.
    if (!held) {
        mPickedSign = -1;
    }
    processLeaving(joined);
    return false;
}

void WhoIsPlayingPlatform::processLeaving(bool joined) {
    // The release that dropped a sign on a box is still current here. Without this return,
    // controller 0 joining through box 2 would be found over that box as the owner of entry 1 and
    // sent away in the same update.
    if (joined) {
        return;
    }
    for (int k = 0; k < kMenuPlayers; ++k) {
        const int zone = gGame->getCurrentPlayerInfo(k).mState;
        if (zone < 1 || zone > 4) {
            continue;
        }
        const SControlInstance* controls = gGame->getControlInstance(k);
        if (controls && controls->isPressed(eControlActionBtn)) {
            gVelbinInput->mUICursorOverride[k] = eUICursorPress;
        }
        CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(zone - 1);
        // The 0.8 build lets any controller over a player's box send that player away.
        const bool own = player.mController == k || isEarlyRevision();
        if (controls && controls->justReleased(eControlActionBtn) && player.mIcon != 0 && own) {
            // Has to come before mController is cleared, as it is told which controller leaves. In
            // the same way mProfile is cleared last, after it has been used to show the sign
            // again.
            gGame->resetFirstPlayerController(player.mController);
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::PibbetAppear);
            player.mController = -1;
            player.mIcon = 0;
            if (player.mProfile >= 0 && player.mProfile < kSigns) {
                mSignPosts[player.mProfile].mShown = true;
            }
            player.mProfile = -1;
        }
    }
}

void WhoIsPlayingPlatform::keepNearestHighlight() {
    for (int v = 0; v < kMenuPlayers; ++v) {
        int best = 9999;
        int chosen = -1;
        for (int i = 0; i < kSigns; ++i) {
            VelbinProfileSignPost& s = mSignPosts[i];
            if (s.mHoverController != v || !s.mHighlighted) {
                continue;
            }
            // All of this controller's highlights are cleared and at most one is set again, so
            // overlapping signs do not light up together.
            s.mHighlighted = false;
            if (s.mCurPos.z < float(best)) {
                chosen = i;
                best = int(s.mCurPos.z);
            }
        }
        if (chosen != -1) {
            mSignPosts[chosen].mHighlighted = true;
        }
    }
}

void WhoIsPlayingPlatform::updateWhenPlatformIsSelected(float dt) {
    MenuPlatform::updateWhenPlatformIsSelected(dt);
    for (int n = 0; n < kSigns; ++n) {
        const int j = signInUpdateOrder(n);
        // The home is moved before the sign's own update, so the sign works from this update's
        // platform angle.
        placeSignAtHome(j);
        mSignPosts[j].update(dt, mPickedSign);
    }
    if (mRail && mRail->mState == eRailAtPlatform) {
        for (int k = 0; k < kMenuPlayers; ++k) {
            gGame->getCurrentPlayerInfo(k).mState = eDropNone;
        }
        updateCursorHoveredStates(dt);
        // Creating a profile ends the update at once, without the highlight and trash can steps.
        if (processSigns()) {
            return;
        }
    } else {
        // Signs take no input while the rail is elsewhere, but leaving is still handled.
        processLeaving(false);
    }
    keepNearestHighlight();
    updateTrashCan(dt);
}

void WhoIsPlayingPlatform::updateTrashCan(float dt) {
    bool wobble = false;
    for (int k = 0; k < kMenuPlayers; ++k) {
        if (gGame->getCurrentPlayerInfo(k).mState != eDropTrash) {
            continue;
        }
        for (const VelbinProfileSignPost& s : mSignPosts) {
            // The can swings only for a pointer that is over it and carries a sign itself; another
            // controller's drag does not count.
            wobble = wobble || (s.mDragging && s.mCarrier == k);
        }
    }
    const float step = kTrashSwingRate * dt;
    if (!wobble) {
        // Clamped at 0 from either side, so the can comes to rest level: 2 degrees with a step of
        // 3 gives 0, not -1.
        mTrashAngle = mTrashAngle > 0.0f ? std::max(mTrashAngle - step, 0.0f) : std::min(mTrashAngle + step, 0.0f);
    } else if (mTrashSwingUp) {
        // The direction flips once the limit is passed, so the angle can overshoot by up to a
        // step. At 60 updates a second a step is about 3.1 degrees, and a swing starting from 0
        // turns at about 6.2.
        mTrashAngle += step;
        mTrashSwingUp = !(mTrashAngle > kTrashSwingLimit);
    } else {
        mTrashAngle -= step;
        mTrashSwingUp = mTrashAngle < -kTrashSwingLimit;
    }
}

void WhoIsPlayingPlatform::renderWhenPlatformIsSelected() {
    const int c = mNotches.mCurNotch;
    // The front sign and the next one last, over the others.
    for (int n = 2; n < 10; ++n) {
        mSignPosts[(c + n) % kSigns].render();
    }
    const CGame::PlayerProfile& profile = gGame->getProfile(c);
    if (profile.mIcon != 0) {
        int done = 0, last = 0;
        for (int level = 0; level < CGame::kProfileLevels; ++level) {
            if (profile.mLevelDone[level] == 1) {
                ++done;
                // Ends as the highest finished level, not the one finished most recently. It stays
                // 0 when none is finished, and level 0's environment is then named.
                last = level;
            }
        }
        // Multiplied before dividing, since done / kProfileLevels alone would be 0 until every
        // level is finished. The percentage is rounded down.
        const int percent = 100 * done / CGame::kProfileLevels;
        const float cx = (CMini3D::winX2 - CMini3D::winX1) / 2.0f;
        DrawTextWithShadow(205, cx - 7.0f, 120.0f, kProgressTitleColour, kProgressOutline, kProgressSize,
                           eAnchorMiddleRight, 2);
        if (last < Velbin::LevelProperties.mCount) {
            DrawTextWithShadow(getEnvironmentNameSID(Velbin::LevelProperties[last].mEnvType), cx + 7.0f, 144.0f,
                               kProgressValueColour, kProgressOutline, kProgressSize, eAnchorMiddleLeft, 2);
        }
        char text[16];
        std::snprintf(text, sizeof(text), "%i%%", percent);
        DrawUnlocalizedTextWithShadow(gRomanFont, text, cx + 7.0f, 120.0f, kProgressValueColour, kProgressOutline,
                                      kProgressSize, eAnchorMiddleLeft, 2);
        DrawTextWithShadow(206, cx - 7.0f, 144.0f, kProgressTitleColour, kProgressOutline, kProgressSize,
                           eAnchorMiddleRight, 2);
    }
    if (textureStruct* trash = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiTrashcan)) {
        const float size = isASignPickedUp() ? kTrashPickedSize : kTrashSize;
        DrawQuad(*trash, kTrashX, kTrashY, size, size, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, mTrashAngle, true);
    }
}
