// The handheld unlock screen (see ds_unlock_screen.h).
#include "game/screens/ds_unlock_screen.h"

#include "engine/console/handheld_link.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/material_textures.h"
#include "game/screens/front_end_state.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"

#include <cstring>

namespace {

constexpr int kInstructionsStringId = 28;
constexpr unsigned kTextColour = 0xFFECAF78u;
constexpr unsigned kTextOutline = 0xFF751729u;

} // namespace

// The language fills the rest of each array with zeros, so all kMessageSize bytes can be copied
// and sent without reading past the text.
const char VelbinDSUnlockScreen::kIdleMessage[kMessageSize] = "VELBN";
const char VelbinDSUnlockScreen::kDoneMessage[kMessageSize] = "VELBNDONE";
const char VelbinDSUnlockScreen::kUnlockReply[kMessageSize] = "UNLOCK!";

VelbinDSUnlockScreen::~VelbinDSUnlockScreen() {
    kill();
}

// Any state other than connected or unlocked, waiting included, gets the text of the default case.
int VelbinDSUnlockScreen::statusStringId(int linkState) {
    switch (linkState) {
    case eConnected:
        return 26;
    case eUnlocked:
        return 30;
    default:
        return 29;
    }
}

bool VelbinDSUnlockScreen::init(unsigned) {
    mQuietTime = 0.0f;
    mUnlocked = false;
    // Without the background the screen gives up here, before the instructions, the link state and
    // the button are set up.
    if (!cacheNamedTexture(mBackgroundTex, "ui\\WiiSwapPrince.tga")) {
        return false;
    }
    TextParams params;
    params.font = Velbin::Text.getFont(kInstructionsStringId);
    params.reserved = 0;
    params.anchor = eAnchorCentre;
    params.fontSize = 0.0f;
    params.colour = kTextColour;
    params.shadowColour = kTextOutline;
    params.scaleX = params.scaleY = 0.85f;
    // The instructions' box: 472 wide and 106 high, below the status line that render puts at 220.
    params.left = 86;
    params.top = 287;
    params.right = 558;
    params.bottom = 393;
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(kInstructionsStringId);
    mInstructions.init(text, params, nullptr, 0, 1.0f);
    if (!isEarlyRevision() && !isInterimRevision()) {
        mInstructions.mParams.fontSize = 5.0f; // drawn smaller than it was laid out
    }
    mLinkState = eWaiting;
    initBottomButtons(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), kBackLabelStringId, nullptr, -1,
                      nullptr, -1, 0.0f, false);
    return true;
}

// Exchanges one message with the handheld per update and measures the silence since the last one
// received. That silence drops a lost connection and, after an unlock, closes the screen.
void VelbinDSUnlockScreen::update(float dt, bool) {
    mQuietTime += dt;
    if (isEarlyRevision()) {
        // The 0.8 build had no link yet: the screen waits until its button is pressed.
        return;
    }
    char send[kMessageSize];
    // The done message is sent on every update from the unlock on, as mUnlocked is not cleared
    // again until init.
    std::memcpy(send, mUnlocked ? kDoneMessage : kIdleMessage, kMessageSize);
    // The handheld may fill all 16 bytes: one more keeps the text terminated.
    char received[kMessageSize + 1] = {};
    const unsigned from = processWiiDsComm(send, received);
    // Must come before the print and the comparison, which both read up to a terminating zero.
    received[kMessageSize] = 0;
    if (from & 1u) {
        resetIdleControlTimers();
        // Any message counts as a connection; the comparison below then raises the state to
        // unlocked if the text matches exactly.
        mLinkState = eConnected;
        debugPrintf("Message: %s\n", received);
        if (std::strcmp(received, kUnlockReply) == 0) {
            mUnlocked = true;
            mLinkState = eUnlocked;
            // Set before saveProfiles so that the save includes it. Each repeated unlock reply
            // saves again.
            gGame->getSaveSettings().mHandheldUnlocked = 1;
            gGame->saveProfiles();
        }
        mQuietTime = 0.0f;
    } else if (mQuietTime >= kQuietTime) {
        mQuietTime = 0.0f;
        if (mLinkState == eConnected) {
            mLinkState = eWaiting;
        } else if (mLinkState == eUnlocked) {
            playGlobalSound(VelbinGlobalAsset::Sound::BonusPoints);
            // No line feed: the next log line carries on from it.
            debugPrintf("Return to Level Select!");
            if (mOwner) {
                mOwner->gotoPrevScreen();
            }
        }
    }
}

// The background is stretched to the window and the status line centred on its width, while the
// instructions keep their fixed box. Without an overlay only the status line is missing.
void VelbinDSUnlockScreen::render() {
    float w, h;
    getWindowSize(w, h);
    DrawQuad(mBackgroundTex, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    mInstructions.render();
    if (gVelbinOverlay) {
        gVelbinOverlay->addText(statusStringId(mLinkState), w / 2.0f, 220.0f, kTextColour, kTextOutline, 6.0f,
                                eAnchorCentre, 2);
    }
}

void VelbinDSUnlockScreen::leftSoftButtonPressed(int) {
    if (mOwner) {
        mOwner->gotoPrevScreen();
    }
}

// Gives back the one texture init loads; the destructor calls it as well.
bool VelbinDSUnlockScreen::kill() {
    giveBackTexture(mBackgroundTex);
    return true;
}
