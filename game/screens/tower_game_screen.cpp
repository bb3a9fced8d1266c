// The tower game screen (see tower_game_screen.h).
#include "game/screens/tower_game_screen.h"

#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/level_table.h"
#include "game/core/velbin_input.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>

namespace {

constexpr const char* kStoryCueName = "HighSurprise3";

void playStoryPage(Sprite& page) {
    page.play(false, 0.0f, 1.0f, false);
}

bool isResultsOverlay(EVelbinScreenType type) {
    return type == eScrTowerResults || type == eScrLMPRResults || type == eScrSkydivingResults;
}

} // namespace

// Without a game the level is -1, which the range test rejects before the table is indexed.
bool VelbinTowerGameScreen::isStoryLevel() {
    const int level = gGame ? gGame->getCurrentLevelIndex() : -1;
    return level >= 0 && level < Velbin::LevelProperties.mCount &&
           Velbin::LevelProperties[level].mNameStringID == kStoryLevelNameId;
}

VelbinTower* VelbinTowerGameScreen::currentTower() {
    CActor* actor = gGame ? gGame->getCurrentGameTypeActor() : nullptr;
    return static_cast<VelbinTower*>(CEntity::cast(actor, VelbinTower::registryEntry.nameHash));
}

bool VelbinTowerGameScreen::init(unsigned param) {
    // Cleared on every init, so a screen used again for another level carries no story over;
    // initStory raises the flag again only on the story level.
    mStoryActive = false;
    mStoryTime = 0.0f;
    VelbinGameScreenBase::init(param);
    initStory();
    return true;
}

void VelbinTowerGameScreen::initStory() {
    if (isStoryLevel()) {
        mStoryActive = true;
        mStoryPage = 0;
        for (int i = 0; i < kStoryPages; ++i) {
            char name[16];
            // Pages are numbered from 1 on disk and from 0 in the array: slot 0 takes Story1.sa
            // and slot 5 takes Story6.sa.
            std::snprintf(name, sizeof(name), "Story%d.sa", i + 1);
            mStoryPages[i].load(name, true);
        }
        playStoryPage(mStoryPages[0]);
        mStoryCue.cache(kStoryCueName, false);
        // The instance is kept because one sound runs under all the pages and updateStory has to
        // stop it after the last.
        mStorySound = mStoryCue.start(nullptr, nullptr, 0, false);
    }
}

bool VelbinTowerGameScreen::kill() {
    // Goes over all eight slots, although initStory fills only the first six.
    for (Sprite& page : mStoryPages) {
        page.kill();
    }
    VelbinGameScreenBase::kill();
    return true;
}

void VelbinTowerGameScreen::update(float dt, bool covered) {
    mStoryTime += dt;
    VelbinGameScreenBase::update(dt, covered);
    updatePauseBlockAndStory(dt);
}

void VelbinTowerGameScreen::updatePauseBlockAndStory(float dt) {
    // With no overlay up the pause block keeps its last value. An overlay of another type clears
    // it, so processInput has to set it again on each pass while the tower starts up.
    if (const VelbinBaseScreen* overlay = mOwner ? mOwner->mCurOverlay : nullptr) {
        if (isResultsOverlay(overlay->getType())) {
            // The 0.8 build lets the pause through over the sky-diving results.
            mPauseBlocked = !isEarlyRevision() || overlay->getType() != eScrSkydivingResults;
            // Bars a level's script asked for slide away under the results.
            gGame->mCinemaBarsRequested = false;
        } else {
            mPauseBlocked = false;
        }
    }
    if (isStoryLevel()) {
        updateStory(dt);
    }
}

void VelbinTowerGameScreen::updateStory(float dt) {
    // The tower is matched to the story flag on every update, not once at init, so a tower that
    // turns up later is frozen too. The isGameplayPaused tests limit the calls to the frames where
    // the two disagree.
    if (VelbinTower* tower = currentTower()) {
        if (mStoryActive && !tower->isGameplayPaused()) {
            tower->mStoryShowing = true;
            tower->pauseGameplay();
        } else if (!mStoryActive && tower->isGameplayPaused()) {
            tower->mStoryShowing = false;
            tower->unpauseGameplay();
        }
    }
    // This return must stay below the tower step: once the last page clears mStoryActive, the next
    // update still has to get that far to resume play.
    if (!mStoryActive || mPaused) {
        return;
    }
    Sprite& page = mStoryPages[mStoryPage];
    page.update(dt);
    // A page whose time is negative after its step has played out.
    bool done = page.mTime < 0.0f;
    // A release on any one controller is enough, and it turns one page per update. Without an
    // input object the pages end only by running out.
    for (int c = 0; c < VelbinInput::kPlayers && gVelbinInput; ++c) {
        done = done || gVelbinInput->isJustReleased(VelbinInput::eMenuOk, c);
    }
    if (!done) {
        return;
    }
    mStoryTime = 0.0f;
    page.stop();
    ++mStoryPage;
    // When page 5 ends the index becomes 6, which ends the story and its sound; any earlier page
    // hands over to the next one.
    if (mStoryPage >= kStoryPages) {
        mStoryActive = false;
        mStorySound.stop(true);
    } else {
        playStoryPage(mStoryPages[mStoryPage]);
    }
}

void VelbinTowerGameScreen::processInput(float dt, bool focused) {
    // The 0.8 build lets the pause through during the start-up countdown.
    const VelbinTower* tower = isEarlyRevision() ? nullptr : currentTower();
    if (tower && tower->getState() == VelbinTower::eTowerStartup) {
        // Set before the base handles input, so the block is already in place for this frame's
        // pause control.
        mPauseBlocked = true;
    }
    VelbinGameScreenBase::processInput(dt, focused);
}

void VelbinTowerGameScreen::render() {
    VelbinGameScreenBase::render();
    // Drawn after the base, so the page covers the world. The range test matters because the index
    // rests at 6 once the story is over.
    if (mStoryActive && isStoryLevel() && mStoryPage >= 0 && mStoryPage < kStoryPages) {
        mStoryPages[mStoryPage].render(-1.0f);
    }
}
