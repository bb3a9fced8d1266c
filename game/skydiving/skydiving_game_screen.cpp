// The sky-diving game screen (see skydiving_game_screen.h).
#include "game/skydiving/skydiving_game_screen.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/render/hud_poly.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/skydiving_game_type.h"
#include "game/ui/sprite.h"

namespace {

// Lays the level's tutorial over the base game screen. update() settles the pause block first and
// then starts, loops or ends the tutorial, and render() draws it while mShowingTutorial is set.
// The screen stops and restarts play only through the game type's mGameplayPaused, which
// processing of the level reads on each frame.
constexpr int kTutorialDismissControl = 41; // the A button
constexpr float kButtonImageSize = 48.0f;

Sprite& tutorialSprite() {
    return gLevelAssets.mSprites[0];
}

} // namespace

bool VelbinSkydivingGameScreen::init(unsigned param) {
    const bool ok = VelbinGameScreenBase::init(param);
    // Cleared on each init, so a level entered again shows its tutorial again.
    mShowingTutorial = false;
    mTutorialShown = false;
    return ok;
}

void VelbinSkydivingGameScreen::update(float dt, bool covered) {
    VelbinGameScreenBase::update(dt, covered);
    updatePauseBlock();
    updateTutorial(dt);
}

void VelbinSkydivingGameScreen::updatePauseBlock() {
    // Decided afresh on each frame, so the block lifts by itself once the results overlay has
    // gone.
    if (gVelbinScreenMgr && gVelbinScreenMgr->getOverlayType() == eScrSkydivingResults) {
        mPauseBlocked = true;
        gGame->mCinemaBarsRequested = false;
    } else {
        mPauseBlocked = false;
    }
}

void VelbinSkydivingGameScreen::updateTutorial(float dt) {
    // Null when the current game type is of another class, which is why it is tested before each
    // use below.
    auto* gameType = dynamic_cast<VelbinSkydivingGameType*>(gGameBase->getCurrentGameTypeActor());
    Sprite& tutorial = tutorialSprite();
    // A level without a loaded sprite is not paused at all. Setting mTutorialShown inside makes
    // this true for one frame only.
    if (tutorial.mLoaded && gameType && gameType->getState() == VelbinSkydivingGameType::eInGame && !mTutorialShown) {
        VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::TutorialChime);
        tutorial.play(false, -1.0f, 1.0f, false);
        mShowingTutorial = true;
        mTutorialShown = true;
        gameType->mGameplayPaused = true;
    }
    if (!mShowingTutorial) {
        return;
    }
    for (int c = 0; c < CGame::kPlayerCount; ++c) {
        SControlInstance* controls = gGame->getControlInstance(c);
        if (controls && controls->justReleased(kTutorialDismissControl)) {
            mShowingTutorial = false;
            // The tutorial ends even if the game type has gone in the meantime.
            if (gameType) {
                gameType->mGameplayPaused = false;
            }
            return;
        }
    }
    if (tutorial.mTime < 0.0f) { // run to its end: again from the start
        tutorial.play(false, -1.0f, 1.0f, false);
    }
    tutorial.update(dt);
}

void VelbinSkydivingGameScreen::render() {
    VelbinGameScreenBase::render();
    if (!mShowingTutorial) {
        return;
    }
    tutorialSprite().render(-1.0f);
    CHUDPoly button;
    button.texture = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiWiimoteButtonA);
    // Border plus size gives the far edge of the safe area: a border of 32 and a size of 576 put
    // the button at 608.
    button.x = float(CGameBase::getSafeAreaBorderX() + CGameBase::getSafeAreaSizeX());
    button.y = float(CGameBase::getSafeAreaBorderY() + CGameBase::getSafeAreaSizeY());
    button.width = button.height = kButtonImageSize;
    button.colour = 0xFFFFFFFFu;
    button.alignX = button.alignY = 2;
    if (gVelbinOverlay) {
        gVelbinOverlay->addImage(button);
    }
}
