// The race HUD overlay (see lmpr_hud_screen.h).
#include "game/screens/lmpr_hud_screen.h"

#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_table.h"
#include "game/screens/results_panel.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_tower.h"
#include "game/ui/sprite.h"

#include <algorithm>

// Keeps the race overlay's paired widgets in step with the two towers and runs the race's end
// test. The constructor resets every widget, init then binds index 0 to the first player and 1 to
// the second, and update and render walk the same pairs each frame. Nothing holds on to a tower:
// raceTower looks it up again on each use, so a missing one is met as null. The introduction is
// drawn last, over the widgets.
VelbinLMPRHudScreen::VelbinLMPRHudScreen() {
    for (int i = 0; i < 2; ++i) {
        mLoseMeters[i].resetVars();
        mBonkIndicators[i].resetVars();
        mChargeBars[i].resetVars();
        mScoreCounters[i].resetVars();
        mScreenScrubs[i].resetVars();
    }
    mRaceBar.resetVars();
}

// The screen's kill does nothing, so the lose meters are shut down here.
VelbinLMPRHudScreen::~VelbinLMPRHudScreen() {
    mLoseMeters[0].kill();
    mLoseMeters[1].kill();
}

// Null comes back without a game, and each caller tests for it before using the tower.
VelbinTower* VelbinLMPRHudScreen::raceTower(int i) {
    if (!gGame) {
        return nullptr;
    }
    CActor* actor = i == 0 ? gGame->getCurrentGameTypeActor() : gGame->getCurrent2ndPlayerGameTypeActor();
    return static_cast<VelbinTower*>(CEntity::cast(actor, VelbinTower::registryEntry.nameHash));
}

// Fully opaque up to 2.5 s, then a linear fade of half a second: 2.75 s gives 0.5, and from 3 s on
// the clamp holds it at 0.
float VelbinLMPRHudScreen::introAlpha(float runningTime) {
    return 1.0f - std::clamp((runningTime - 2.5f) / 0.5f, 0.0f, 1.0f);
}

bool VelbinLMPRHudScreen::init(unsigned) {
    for (int i = 0; i < 2; ++i) {
        const VelbinTower* t = raceTower(i);
        // A missing tower leaves its widgets on the index itself, so they are still initialised.
        const int c = t ? t->getLocalPlayerIndex() : i;
        mLoseMeters[i].finalizeInit(c);
        mBonkIndicators[i].finalizeInit();
        mChargeBars[i].finalizeInit(c);
        mScoreCounters[i].finalizeInit(c, eStatScore);
        mScreenScrubs[i].finalizeInit(c);
    }
    mRaceBar.finalizeInit();
    return true;
}

void VelbinLMPRHudScreen::update(float dt, bool covered) {
    VelbinBaseScreen::update(dt, covered);
    for (int i = 0; i < 2; ++i) {
        mLoseMeters[i].update(dt);
        mBonkIndicators[i].update(dt);
        mChargeBars[i].update(dt);
        mScoreCounters[i].update(dt);
        mScreenScrubs[i].update(dt);
    }
    mRaceBar.update(dt);
    if (Sprite* shapes = VelbinGlobalAssets::getSprite(0); shapes && shapes->mTime >= 0.0f) {
        shapes->update(dt);
        shapes->render(-1.0f);
    }
    // The first tower alone runs the test, once per update, for both players.
    if (VelbinTower* first = raceTower(0)) {
        first->processMultiplayerRaceVictoryConditions(dt);
    }
}

void VelbinLMPRHudScreen::render() {
    for (int i = 0; i < 2; ++i) {
        mLoseMeters[i].render(1.0f);
        mBonkIndicators[i].render(1.0f);
        mChargeBars[i].render(1.0f);
        mScoreCounters[i].render(1.0f);
        mScreenScrubs[i].render(1.0f);
    }
    mRaceBar.render();
    const VelbinTower* first = raceTower(0);
    if (first && first->getState() == VelbinTower::eTowerStartup) {
        renderIntro(*first);
    }
}

void VelbinLMPRHudScreen::renderIntro(const VelbinTower& first) {
    // gGame needs no test here: render calls this with a tower, and raceTower finds none without a
    // game.
    const int level = gGame->getCurrentLevelIndex();
    if (gVelbinOverlay && level >= 0 && level < Velbin::LevelProperties.mCount) {
        gVelbinOverlay->addText(Velbin::LevelProperties[level].mNameStringID, 320.0f, 240.0f, 0xFFFE8828u, 0xFF751729u,
                                6.0f * first.mStartupPulse, EAnchorPoint(0x22), 2);
    }
    // The start-up clock counts unpaused play only.
    const unsigned colour = AlphaColor(introAlpha(first.mStartupTimer), 0xFFFFFFFFu);
    const int controllers[2] = {gGame->getFirstPlayerController(),
                                gGame->getNextActivePlayerController(gGame->getFirstPlayerController())};
    for (int i = 0; i < 2; ++i) {
        // A controller with no player gives a negative slot, and its picture is skipped.
        const int slot = gGame->getPlayerIndexWithController(controllers[i]);
        textureStruct* picture = slot >= 0 ? resultsProfilePicture(gGame->getCurrentPlayerInfo(slot).mIcon) : nullptr;
        if (picture) {
            DrawQuad(*picture, i == 0 ? 160.0f : 480.0f, 270.0f, 80.0f, 80.0f, colour, eHAlignCenter, eVAlignCenter,
                     0.0f, true);
        }
    }
}
