// The game screen base and the pause overlay (see game_screen_base.h).
#include "game/screens/game_screen_base.h"

#include "engine/console/editor/editor_tools.h"
#include "engine/files/stream/stream_file.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/front_end_state.h"
#include "game/screens/screen_mgr.h"

#include <algorithm>

namespace {

// Runs the play phase of a level: init starts the engine's game loop, update steps it, render
// draws the views and the dimming, and kill stops it. A pause travels through shared fields:
// processInput sets mPaused and opens the overlay, update lets mDimTime grow, and the overlay
// waits for full dimming and a delay of its own before it opens the platform pause. unpause clears
// mPaused again. The level transitions load nothing themselves; they choose a level or a target
// and hand it to the loading or unloading screen.
constexpr float kSplitFocalLength = 37.5f;

} // namespace

bool VelbinGameScreenBase::init(unsigned) {
    mDimTime = 0.0f;
    mDimAmount = 0.0f;
    mPauseBlocked = false;
    mPlatformPaused = false;
    mPaused = false;
    mPausingController = -1;
    // The 0.8 build ran the stress step before the game loop started.
    if (isEarlyRevision()) {
        runLevelLoadStressStep();
    }
    debugPrintf("gameLoop() {\n");
    char memoryInfo[256];
    gEd->getMemUsageInfo(memoryInfo);
    debugPrintf("%s\n", memoryInfo);
    gGame->resetCheats();
    String error;
    // Unlike a level that fails to load, a game loop that will not start has no way back to a
    // list: it is treated as fatal.
    if (!gGame->gameLoopStart(false, error)) {
        GTFO("Can't start game loop.  %s", static_cast<const char*>(error));
    }
    gGame->initFrameTime();
    gGame->gameLoopGo(false, true);
    // Fades from opaque white to the same white with zero alpha, so only the opacity changes.
    fadeFromTo(0xFFFFFFFFu, 0x00FFFFFFu, 0.6f);
    return true;
}

bool VelbinGameScreenBase::kill() {
    CMini3D::finishDMA();
    // Pause comes before stop, the reverse of start and go in init.
    gGame->gameLoopPause(false, true);
    gGame->gameLoopStop(false);
    return true;
}

EVelbinScreenType VelbinGameScreenBase::getType() const {
    return eScrGameBase;
}

void VelbinGameScreenBase::update(float dt, bool) {
    // Counts up while paused and down otherwise, held between 0 and 0.2 s. At 0.1 s mDimAmount is
    // 0.5, and a pause lifted there brightens again from that point.
    mDimTime = std::clamp(mDimTime + (mPaused ? dt : -dt), 0.0f, kDimTime);
    mDimAmount = mDimTime / kDimTime;
    gGame->processProfiling();
    // A negative answer would skip the step; this game's answer is always positive.
    const int notifications = gGame->handleNotifications() ? 1 : 0;
    if (notifications >= 0) {
        const bool simulating = notifications != 0 && !mPaused;
        // There are two depths of pause. mPaused stops only simulate, while mPlatformPaused,
        // worked out by the last render, also stops the work that must not overlap rendering.
        // Queued videos go on in both.
        if (!mPlatformPaused) {
            if (simulating) {
                gGame->simulate();
            }
            gGame->simStuffThatCannotRunParallelWithRendering();
        }
        gGame->playQueuedVideos();
        gShouldNotHitTheDisk = true;
    }
    if (!isEarlyRevision()) {
        runLevelLoadStressStep();
    }
}

void VelbinGameScreenBase::runLevelLoadStressStep() {
    // The count is tested first because the random pick takes a remainder by it.
    if (gGame->isDebugFlagSet(eDebugFlagRunLevelLoadingStressTest) && Velbin::LevelProperties.mCount > 0) {
        debugPrintf("LEVEL_LOAD_STRESS_TEST: Level loaded.\n");
        dumpHeapStats(&gOurHeap, 5, nullptr);
        dumpHeapStats(&gOurMem2Heap, 5, nullptr);
        const int count = Velbin::LevelProperties.mCount;
        int level;
        // Draws again while the pick is a race row, so the table must hold at least one other row.
        do {
            // A linear congruential step cut to 31 bits. The remainder brings it into the table:
            // 1000 with 30 rows gives row 10.
            gRandomNumber = (gRandomNumber * 1103515245u + 12345u) & 0x7FFFFFFFu;
            level = int(gRandomNumber % unsigned(count));
        } while (Velbin::LevelProperties[level].mIsLMPRLevel);
        mOwner->jumpToScreen(eScrGameLoading, unsigned(level));
    }
}

void VelbinGameScreenBase::processInput(float, bool) {
    for (int c = 0; c < 4; ++c) {
        // mPaused is tested again for each controller, so when two players press in the same frame
        // the lower number gets the pause.
        if (gVelbinInput->isJustPressed(VelbinInput::eMenuStart, c) && !mPauseBlocked && !mPaused) {
            // Restarts the dimming, so the overlay waits the full time even if an earlier pause
            // was still brightening.
            mDimTime = 0.0f;
            mPaused = true;
            mPausingController = c;
            mOwner->gotoNewOverlay(eScrPause, unsigned(c));
        }
    }
}

void VelbinGameScreenBase::render() {
    VelbinBaseScreen* overlay = mOwner ? mOwner->mCurOverlay : nullptr;
    // Taken from the current overlay at every render and read by the next update. While it is set,
    // neither the views nor the dimming are drawn here.
    mPlatformPaused = overlay && overlay->getType() == eScrPlatformPause;
    const float width = float(PIXX), height = float(PIXY);
    for (int i = 0; i < gGameViewCount; ++i) {
        CGameView* view = gGameViewList[i];
        if (!mPlatformPaused && view) {
            if (gGameViewCount == 1) {
                view->setWindow(0.0f, 0.0f, width, height);
            } else {
                // The views stand side by side: at a width of 640, view 0 covers 0 to 320 and view
                // 1 covers 320 to 640.
                view->setWindow(float(i) * width / 2.0f, 0.0f, float(i + 1) * width / 2.0f, height);
                view->setFocalLength(kSplitFocalLength, view->mZoomMethod);
            }
            // The views share one display list, so each must be rendered before the next one is
            // built.
            view->createDisplayList(gTheDisplayList);
            view->renderDisplayList(gTheDisplayList);
        }
        gVelbinInput->setPointerRay();
    }
    if (!mPlatformPaused) {
        CMini3D::setWindow(0.0f, 0.0f, width, height);
        // Full dimming is an alpha of 128, about half black; a dim amount of 0.5 gives 64. The
        // shift puts it in the top byte and leaves the colour black.
        const unsigned alpha = unsigned(std::clamp(128.0f * mDimAmount, 0.0f, 128.0f));
        DrawRect(0.0f, 0.0f, width, height, alpha << 24, ePolyBlendAlpha);
    }
}

void VelbinGameScreenBase::unpause(int controller) {
    // The 0.8 build had no "any controller" value: only the pausing one resumes.
    if ((controller == -1 && !isEarlyRevision()) || controller == mPausingController) {
        // Only the flag changes here: update then runs the dimming back, and outside the 0.8 build
        // the overlay closes itself when it sees the flag cleared.
        mPaused = false;
    }
}

void VelbinGameScreenBase::restartLevel() {
    mOwner->jumpToScreen(eScrGameLoading, unsigned(gGame->getCurrentLevelIndex()));
}

void VelbinGameScreenBase::gotoNextLevel() {
    const int level = gGame->getCurrentLevelIndex();
    const int count = Velbin::LevelProperties.mCount;
    // The 0.8 build went on from a handheld level as from any other, and played the bosses in
    // party play too.
    const bool early = isEarlyRevision();
    // The order of these cases decides. Handheld levels, mode 3, the end of the story and the end
    // of an environment are each settled before a next row is searched for.
    if (gGame->isWiiDSLevel(level) && !early) {
        returnToLevelSelect();
    } else if (gGame->getGameMode() == 3) {
        if (level + 1 >= count) {
            returnToLevelSelect();
        } else {
            mOwner->jumpToScreen(eScrGameLoading, unsigned(level + 1));
        }
    } else if (gGame->isLastLevelPeriod()) {
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            game->setStoryFinished(true);
        }
        // The unloading screen does not unwind to eScrEnding; it recognises it and goes to the
        // main menu with a parameter of its own.
        mOwner->gotoNewScreen(eScrGameUnloading, eScrEnding);
    } else if (isCurrentLevelLastInEnvironment()) {
        returnToLevelSelect();
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            // The level list reads this flag in its update and clears the overlays, so that the
            // map can play its walk.
            game->setEnvironmentFinished(true);
        }
    } else {
        int next = level + 1;
        if (gGame->getGameMode() == 2 && !early) {
            while (next < count && isLevelABossLevel(next)) {
                ++next;
            }
        }
        // With level 11 just played and handheld rows at 12 and 13, next ends at 14.
        while (next < count && gGame->isWiiDSLevel(next)) {
            ++next;
        }
        // Past the last row there is no next level.
        if (next >= count) {
            returnToLevelSelect();
        } else {
            mOwner->jumpToScreen(eScrGameLoading, unsigned(next));
        }
    }
}

void VelbinGameScreenBase::returnToLevelSelect() {
    CMini3D::clear(1);
    // The target is chosen now, from the stack as it stands, and travels as the unloading screen's
    // parameter.
    mOwner->gotoNewScreen(eScrGameUnloading, levelSelectAfterALevel(*mOwner));
}

bool VelbinPauseScreen::init(unsigned) {
    mPauseMenu.finalizeInit(this);
    mPauseMenu.mFirstItemY = 215.0f;
    for (int id : {244, 242, 219}) {
        mPauseMenu.addItem(id, false, false, nullptr);
    }
    mHandOverTime = 0.0f;
    mHandedOver = false;
    return true;
}

void VelbinPauseScreen::update(float dt, bool) {
    // Null when the current screen is not a game screen; the overlay then ends as it does after an
    // unpause.
    VelbinGameScreenBase* game = dynamic_cast<VelbinGameScreenBase*>(mOwner->mCurScreen);
    // The 0.8 build's overlay stays until the platform pause screen closes it, and leaves the
    // screen fade alone.
    const bool early = isEarlyRevision();
    if (!game || !game->mPaused) {
        if (!early) {
            mOwner->gotoPrevOverlay(eScrPause);
        }
        return;
    }
    // The timer restarts once the dimming is full and counts towards the delay only from then on,
    // so the platform pause opens about 0.2 + 0.35 = 0.55 s after the press.
    mHandOverTime += dt;
    if (mHandedOver && mHandOverTime > kHandOverDelay) {
        mOwner->gotoNewOverlay(eScrPlatformPause, 0);
        if (!early) {
            // Both colours have zero alpha and the time is 0, so a fade still running ends at
            // once.
            gGame->fadeFromTo(0x00FFFFFFu, 0x00FFFFFFu, 0.0f);
        }
        kill();
    }
    if (game->mDimTime >= VelbinGameScreenBase::kDimTime && !mHandedOver) {
        mHandedOver = true;
        mHandOverTime = 0.0f;
    }
}

EVelbinScreenType VelbinPauseScreen::getType() const {
    return eScrPause;
}
