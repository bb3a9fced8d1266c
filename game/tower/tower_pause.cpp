// The tower's scripted 2D animations, its HUD prompt chain and its pause (see velbin_tower.h): an
// SA pauses play until the player dismisses it with the action button; each prompt waits for the
// action it asks for.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

constexpr float kPromptButtonDelay = 0.25f;
constexpr int kActionButtonTrigger = 0;
constexpr int kLastSATrigger = VelbinTower::kNumSATriggers - 1;

bool isSAIndex(int index) {
    return index >= 0 && index < VelbinTower::kNumScriptedAnims;
}

void playOnce(Sprite& sa) {
    sa.play(false, 0.0f, 1.0f, false);
}

} // namespace

bool VelbinTower::loadSA(int index, const char* file) {
    // Both come from the level script: a slot outside the two, or a name that would leave
    // "data", loads nothing.
    if (!isSAIndex(index) || !file || !isSafeDataFileName(file)) {
        debugPrintf("VelbinTower::loadSA - refused slot %d, file '%s'\n", index, file ? file : "");
        return false;
    }
    return mScriptedAnims[index].load(file, true);
}

void VelbinTower::playSA(int index, float timer) {
    if (!isSAIndex(index)) {
        return;
    }
    for (Sprite& sa : mScriptedAnims) {
        sa.stop();
    }
    playOnce(mScriptedAnims[index]);
    VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::TutorialChime);
    mSATime = timer;
    // A pause the script made already covers the SA; dismissing it then ends that pause.
    if (!isGameplayPaused()) {
        ++mPauseCount;
    }
}

void VelbinTower::dismissSA() {
    mScriptedAnims[mCurSA].stop();
    if (isGameplayPaused()) {
        unpauseGameplay();
    }
    mSATime = 0.0f;
    gVelbinStats.incStat(eStatAnimationsDismissed, 1, -1);
    if (mCurSA == 0) {
        mCurSA = 1;
    }
}

void VelbinTower::updateMiddleOfGameSAs(float dt) {
    // The early build leaves the rumble alone.
    const bool rumble = !isEarlyRevision();
    if (rumble) {
        gIsRumbleEnabled = true;
    }
    if (mSATime > 0.0f) {
        if (rumble) {
            gIsRumbleEnabled = false;
        }
        mSAShowing = true;
        Sprite& sa = mScriptedAnims[mCurSA];
        const float period = sa.mFramesPerSecond > 0.0f ? 1.0f / sa.mFramesPerSecond : 0.0f;
        const float last = sa.mFramesPerSecond > 0.0f ? float(sa.mFrameCount - 1) / sa.mFramesPerSecond : 0.0f;
        if (sa.mTime < 0.0f || std::fabs(sa.mTime - last) <= period) {
            playOnce(sa);
        }
        for (int c = 0; c < kMaxControllers; ++c) {
            const SControlInstance* controls = gGame->getControlInstance(c);
            if (controls && controls->justReleased(eControlActionBtn)) {
                dismissSA();
                break;
            }
        }
    }
    for (Sprite& sa : mScriptedAnims) {
        sa.update(dt);
    }
}

bool VelbinTower::isGameScreenPaused() const {
    const VelbinBaseScreen* screen = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentScreen() : nullptr;
    const auto* game = dynamic_cast<const VelbinGameScreenBase*>(screen);
    return game && game->mPaused;
}

VelbinTowerHudScreen* VelbinTower::towerHudOverlay() {
    VelbinBaseScreen* overlay = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentOverlay() : nullptr;
    return overlay && overlay->getType() == eScrTowerHUD ? static_cast<VelbinTowerHudScreen*>(overlay) : nullptr;
}

void VelbinTower::fireSATrigger(int kind) {
    VelbinTowerHudScreen* hud = towerHudOverlay();
    if (!hud || mSATriggerIndex >= kLastSATrigger || mSATrigger[mSATriggerIndex + 1] != kind) {
        return;
    }
    mSATriggerTimer = 0.0f;
    ++mSATriggerIndex;
    hud->fireSATrigger(mSATriggerIndex);
}

void VelbinTower::updateTimerTriggers(float dt) {
    mSATriggerTimer += dt;
    if (mSATriggerIndex == kLastSATrigger || mSATriggerTimer < kPromptButtonDelay) {
        return;
    }
    // The players' controllers in turn; the first press counts, whatever the chain makes of it.
    int controller = gGame->getFirstPlayerController();
    for (int n = 0; n < gGame->getNumPlayers() && controller >= 0; ++n) {
        const SControlInstance* controls = gGame->getControlInstance(controller);
        if (controls && controls->justPressed(eControlActionBtn)) {
            fireSATrigger(kActionButtonTrigger);
            return;
        }
        controller = gGame->getNextActivePlayerController(controller);
    }
}
