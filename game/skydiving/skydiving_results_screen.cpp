// The sky-diving results overlay (see skydiving_results_screen.h).
#include "game/skydiving/skydiving_results_screen.h"

#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

// The players' colours by controller.
const uint32_t kResultsPlayerColor[4] = {0xFFEFDD93u, 0xFFD3423Du, 0xFFA6A8F3u, 0xFFBDDA80u};
constexpr uint32_t kResultsShadow = 0xFF751729u;
constexpr uint32_t kResultsOrange = 0xFFFF8828u;
constexpr uint32_t kResultsYellow = 0xFFFFE82Cu;
constexpr uint32_t kResultsBlue = 0xFF809EFFu;

// The global results sprite.
constexpr int kResultsSprite = 0;

// Button labels.
constexpr int kLevelSelectLabel = 220;
constexpr int kRetryLabel = 242;
constexpr int kNextLevelLabel = 229;

// One listed player. The fields have no initialisers, so an entry means something only once
// collectResultsPlayers() has filled it; mSkydiver is borrowed from the game type, not owned.
struct SResultsPlayer {
    int mController;
    int mProfile;
    int mIcon;
    uint32_t mColour;
    const VelbinSkydiver* mSkydiver; // null when the course has no slot for the controller
};

// Walks the active controllers and returns how many entries of out were filled; the rest stay
// unset, so callers must stop at that count. The walk ends at a negative controller, at the game's
// player count or at four entries.
int collectResultsPlayers(const VelbinSkydivingGameType* gameType, SResultsPlayer (&out)[4]) {
    const int count = gGame->getNumPlayers();
    int n = 0;
    for (int c = gGame->getFirstPlayerController(); c >= 0 && n < count && n < 4;
         c = gGame->getNextActivePlayerController(c)) {
        const int slot = gGame->getPlayerIndexWithController(c);
        // A controller without a player index falls back to the info of slot 0. The colour below
        // therefore follows info.mController, which may then differ from c, and is white when that
        // is outside 0 to 3.
        const CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(slot >= 0 ? slot : 0);
        SResultsPlayer& p = out[n++];
        p.mController = c;
        p.mProfile = info.mProfile;
        p.mIcon = info.mIcon;
        p.mColour = info.mController >= 0 && info.mController < 4 ? kResultsPlayerColor[info.mController] : 0xFFFFFFFFu;
        p.mSkydiver = nullptr;
        // The game type keeps its own slot order, so the skydiver is found by controller and not
        // by list position. A null game type skips the search and leaves mSkydiver null.
        for (int s = 0; gameType && s < gameType->mNumPlayers && s < VelbinSkydivingGameType::kMaxPlayers; ++s) {
            if (gameType->mPlayerControllers[s] == c) {
                p.mSkydiver = &gameType->mSkydivers[s];
            }
        }
        if (c == gGame->getNextActivePlayerController(c)) {
            break; // a controller that names itself would never end the walk
        }
    }
    return n;
}

int collectedOf(const SResultsPlayer& p) {
    return p.mSkydiver ? p.mSkydiver->mStatistics.mNumberOfShapesCollected : 0;
}

int scoreOf(const SResultsPlayer& p) {
    return p.mSkydiver ? p.mSkydiver->mScoring.mScore : 0;
}

} // namespace

// The cast cuts the fraction off, so 100 is reached only when nothing was missed: 199 collected
// and 1 missed give 99.5, shown as 99. A total of zero is answered first, which avoids dividing by
// it.
int VelbinSkydivingResultsScreen::CollectionPercentage(int collected, int missed) {
    const int total = collected + missed;
    return total == 0 ? 100 : int(100.0 * double(collected) / double(total));
}

bool VelbinSkydivingResultsScreen::init(unsigned param) {
    VelbinBaseScreen::init(param);
    mHandheldLinkLevel = gGame->isWiiDSLevel(gGame->getCurrentLevelIndex());
    // The cast gives null when the current actor is some other game type. The screen still opens
    // then, with zero scores and the unfinished form of the panel.
    mGameType = dynamic_cast<VelbinSkydivingGameType*>(gGameBase->getCurrentGameTypeActor());
    mHighlight = int32_t(param);
    mChoice = 0;
    mResultsPanel.resetVars();

    SResultsPlayer players[4];
    const int n = collectResultsPlayers(mGameType, players);
    // Misses and the best streak are static, shared by all players, while collected shapes are
    // counted per player. With 5 misses, a player with 15 shapes gets 75 percent and one with 5
    // gets 50.
    const int missed = VelbinSkydiver::Statistics::mNumberOfShapesMissed;
    const int streak = int(VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow);
    // Slots past the players hold -1; only the picture row has frames, in the players' colours.
    int32_t icons[4], scores[4], percent[4], collected[4], misses[4], streaks[4], frames[4];
    for (int i = 0; i < 4; ++i) {
        icons[i] = scores[i] = percent[i] = collected[i] = misses[i] = streaks[i] = frames[i] = -1;
    }
    for (int i = 0; i < n; ++i) {
        icons[i] = players[i].mIcon;
        scores[i] = scoreOf(players[i]);
        collected[i] = collectedOf(players[i]);
        percent[i] = CollectionPercentage(collected[i], missed);
        misses[i] = missed;
        streaks[i] = streak;
        frames[i] = int32_t(players[i].mColour);
    }
    // Passes all four slots of a row along with n, the number of real players. The rows are added
    // in display order and before finalizeInit().
    auto addRow = [&](int label, unsigned colour, VelbinResultsPanel::EStatFormat format, const int32_t* values,
                      const int32_t* borders) {
        mResultsPanel.addListItem(label, colour, kResultsShadow, format, n, values[0], values[1], values[2], values[3],
                                  borders[0], borders[1], borders[2], borders[3]);
    };
    const int32_t none[4] = {-1, -1, -1, -1};
    addRow(-1, kResultsOrange, VelbinResultsPanel::eFormatPictures, icons, frames);
    addRow(62, kResultsYellow, VelbinResultsPanel::eFormatCommas, scores, none);
    addRow(6, kResultsOrange, VelbinResultsPanel::eFormatPercent, percent, none);
    addRow(63, kResultsOrange, VelbinResultsPanel::eFormatCommas, collected, none);
    addRow(64, kResultsOrange, VelbinResultsPanel::eFormatCommas, misses, none);
    addRow(48, kResultsBlue, VelbinResultsPanel::eFormatCommas, streaks, none);

    // A finished course shows the results picture, plays the chime and crowns no one.
    const bool finished = mGameType && mGameType->getState() == VelbinSkydivingGameType::eCourseCompleted;
    if (finished) {
        mResultsPanel.finalizeInit(VelbinGlobalAssets::getSprite(kResultsSprite),
                                   VelbinResultsPanel::kNoRowHighlighted);
    } else {
        mResultsPanel.finalizeInit(nullptr, VelbinResultsPanel::kNoWinner);
        mHighlight = -1;
    }
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    initBottomButtons(button, kLevelSelectLabel, button, kRetryLabel, mHandheldLinkLevel ? nullptr : button,
                      mHandheldLinkLevel ? -1 : kNextLevelLabel, 0.0f, false);
    // Finished or lost, every player's course goes to its profile.
    for (int i = 0; i < n; ++i) {
        // The comparison with 100 marks a course without misses. It relies on
        // CollectionPercentage() rounding down; rounding to nearest would let 199 of 200 through.
        gGame->setSaveDataForProfile(players[i].mProfile, false, 0, percent[i] == 100, scores[i]);
    }
    // Saved once, after every listed player's data has been set.
    gGame->saveProfiles();
    return true;
}

void VelbinSkydivingResultsScreen::update(float dt, bool covered) {
    VelbinBaseScreen::update(dt, covered);
    mResultsPanel.update(dt);
    const int state = mResultsPanel.getState();
    if (state == VelbinResultsPanel::eDone) {
        // The choice is carried out by the game screen below this overlay. If the current screen
        // is not one, the choice is dropped, since mChoice is cleared either way.
        auto* game =
            gVelbinScreenMgr ? dynamic_cast<VelbinGameScreenBase*>(gVelbinScreenMgr->getCurrentScreen()) : nullptr;
        const int choice = mChoice;
        mChoice = 0; // acted on once
        if (game && choice == 1) {
            game->returnToLevelSelect();
        } else if (game && choice == 2) {
            game->restartLevel();
        } else if (game && choice == 3) {
            game->gotoNextLevel();
        }
        return;
    }
    // The buttons stand only while the panel waits for a choice, as the tower's results keep
    // them: the intro's caption, under the middle one, and the sliding panel show unhidden.
    const bool waiting = state == VelbinResultsPanel::eShown;
    mBottomButtons[0].mHidden = !waiting;
    mBottomButtons[1].mHidden = !waiting;
    mBottomButtons[2].mHidden = !waiting || mHandheldLinkLevel;
}

// Stores the choice and starts closing the panel; update() acts on it when the panel reports
// eDone. Presses in any other panel state are ignored, so they cannot replace the stored choice.
void VelbinSkydivingResultsScreen::choose(int choice) {
    if (mResultsPanel.getState() == VelbinResultsPanel::eShown) {
        mChoice = choice;
        mResultsPanel.close();
    }
}

// The controller argument is ignored, so any player may choose for the group. The numbers 1 to 3
// match the branches in update().
void VelbinSkydivingResultsScreen::leftSoftButtonPressed(int) {
    choose(1);
}

void VelbinSkydivingResultsScreen::middleSoftButtonPressed(int) {
    choose(2);
}

void VelbinSkydivingResultsScreen::rightSoftButtonPressed(int) {
    // A handheld-link level has no next level to offer.
    if (!mHandheldLinkLevel) {
        choose(3);
    }
}
