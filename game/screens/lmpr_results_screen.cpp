// The race results overlay (see lmpr_results_screen.h).
#include "game/screens/lmpr_results_screen.h"

#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/lmpr_hud_screen.h"
#include "game/screens/player_colours.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_readings.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>

namespace {

// Compares the two racers' statistics in a panel and carries out the button picked there. Init
// stops the first tower, settles the winner's column and fills the rows, column 0 for the first
// player's controller and 1 for the next active one. Update lets the win and lose texts stand
// before it moves the panel. A button press merely records an action, and update performs it on
// the current game screen once the panel reports that it is done.
constexpr unsigned kRaceRowText = 0xFFFE8828u;
constexpr unsigned kRaceRowShadow = 0xFF751729u;
constexpr int kRaceWinText = 81;
constexpr int kRaceLoseText = 80;
// The one level the 0.8 build refuses to lead on from.
constexpr int kEarlyNoNextRaceLevel = 118;

int raceStat(EVelbinStat stat, int controller) {
    return gVelbinStats.getStat(stat, controller);
}

// A controller without a player gets picture 0.
int racePicture(int controller) {
    const int slot = gGame->getPlayerIndexWithController(controller);
    return slot >= 0 ? gGame->getCurrentPlayerInfo(slot).mIcon : 0;
}

// The colour table has four entries, so a controller outside 0 to 3 gets -1 instead of an index.
int raceFrame(int controller) {
    return controller >= 0 && controller < 4 ? int(Velbin::kPlayerColor[controller]) : -1;
}

} // namespace

VelbinLMPRResultsScreen::VelbinLMPRResultsScreen() {
    mPanel.resetVars();
    for (VelbinResultsPanel::StatListItem& row : mPanel.mRows) {
        row.resetVars();
    }
}

// Whole-number division rounds down: 3 dropped and 1 lost give 66. More lost than dropped would be
// negative and is clamped to 0. The early return also keeps the division from a zero divisor.
int VelbinLMPRResultsScreen::raceAccuracy(int dropped, int lost) {
    if (dropped == 0) {
        return 0;
    }
    return std::clamp((dropped - lost) * 100 / dropped, 0, 100);
}

bool VelbinLMPRResultsScreen::init(unsigned param) {
    mClock = 0.0f;
    VelbinTower* first = VelbinLMPRHudScreen::raceTower(0);
    if (first) {
        first->pauseGameplay();
    }
    // The 0.8 build offers the next race on every row of the table.
    const int level = gGame->getCurrentLevelIndex();
    const bool early = isEarlyRevision();
    // With a table of 10 rows, index 9 counts as last in the release; in the early build it takes
    // index 10, which no row has.
    mLastLevel = level >= Velbin::LevelProperties.mCount - (early ? 0 : 1);
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    // On the last level the right button gets neither a picture nor a label.
    initBottomButtons(button, 220, button, 242, mLastLevel ? nullptr : button, mLastLevel ? -1 : 230, 0.0f, false);
    const int c0 = gGame->getFirstPlayerController();
    const int c1 = gGame->getNextActivePlayerController(c0);
    if (early) {
        // The fewer shapes lost wins, whatever the parameter.
        const int lost0 = raceStat(eStatShapesLost, c0), lost1 = raceStat(eStatShapesLost, c1);
        mWinnerColumn = lost0 < lost1 ? 0 : lost1 < lost0 ? 1 : -1;
    } else {
        // The parameter is the winner's controller, which has to be turned into a panel column; a
        // controller that is neither player's gives -1.
        mWinnerColumn = int(param) == c0 ? 0 : int(param) == c1 ? 1 : -1;
    }
    mPanel.finalizeInit(nullptr, unsigned(mWinnerColumn));
    // The 0.8 build shows the longer of the two times the towers kept for the players.
    const VelbinTowerReadings& readings = VelbinTowerReadings::live();
    // One race time serves both players, so the time row below shows this value in both columns.
    const int e = early   ? std::max(readings.getResultSeconds(c0), readings.getResultSeconds(c1))
                  : first ? int(first->getActualPlayTime())
                          : 0;
    // The panel's rows have four columns; a race fills two and passes -1 for the values and frames
    // of the others.
    auto row = [this](int id, VelbinResultsPanel::EStatFormat format, int v0, int v1, int b0, int b1) {
        mPanel.addListItem(id, kRaceRowText, kRaceRowShadow, format, 2, v0, v1, -1, -1, b0, b1, -1, -1);
    };
    row(-1, VelbinResultsPanel::eFormatPictures, racePicture(c0), racePicture(c1), raceFrame(c0), raceFrame(c1));
    row(6, VelbinResultsPanel::eFormatPercent,
        raceAccuracy(raceStat(eStatShapesDropped, c0), raceStat(eStatShapesLost, c0)),
        raceAccuracy(raceStat(eStatShapesDropped, c1), raceStat(eStatShapesLost, c1)), -1, -1);
    row(53, VelbinResultsPanel::eFormatCommas, raceStat(eStatShapesLost, c0), raceStat(eStatShapesLost, c1), -1, -1);
    row(54, VelbinResultsPanel::eFormatCommas, raceStat(eStatRaceAttacksFired, c0), raceStat(eStatRaceAttacksFired, c1),
        -1, -1);
    row(67, VelbinResultsPanel::eFormatPlain, e, e, -1, -1);
    mChosenAction = eActionNone;
    return true;
}

void VelbinLMPRResultsScreen::update(float dt, bool) {
    mClock += dt;
    // Holding the panel's update back keeps it from advancing behind the texts that render shows
    // until then.
    if (mClock > kTextTime) {
        mPanel.update(dt);
    }
    if (mPanel.getState() == VelbinResultsPanel::eDone) {
        const VelbinScreenMgr* mgr = mOwner ? mOwner : gVelbinScreenMgr;
        // The action needs the game screen under this overlay; if the current screen is of another
        // type the cast gives null and the action is dropped.
        auto* game = mgr ? dynamic_cast<VelbinGameScreenBase*>(mgr->getCurrentScreen()) : nullptr;
        const int action = mChosenAction;
        mChosenAction = eActionNone; // carried out once
        if (game && action == eActionLevelSelect) {
            game->returnToLevelSelect();
        } else if (game && action == eActionRestart) {
            game->restartLevel();
        } else if (game && action == eActionNextLevel &&
                   (isEarlyRevision() ? gGame->getCurrentLevelIndex() != kEarlyNoNextRaceLevel : !mLastLevel)) {
            game->gotoNextLevel();
        }
    } else {
        const bool shown = mPanel.getState() == VelbinResultsPanel::eShown;
        for (VelbinButton& b : mBottomButtons) {
            b.mHidden = !shown;
        }
    }
    // This has to follow the loop above, which shows all the buttons again once the panel is
    // shown.
    if (mLastLevel) {
        mBottomButtons[eRightButton].mHidden = true;
    }
}

void VelbinLMPRResultsScreen::render() {
    if (mClock >= kTextTime) {
        mPanel.render();
        return;
    }
    if (!gVelbinOverlay) {
        return;
    }
    const bool firstWon = mWinnerColumn == 0;
    gVelbinOverlay->addText(firstWon ? kRaceWinText : kRaceLoseText, 160.0f, 240.0f, 0xFFECAF78u, 0xFF751729u, 6.0f,
                            EAnchorPoint(0x22), 2);
    gVelbinOverlay->addText(firstWon ? kRaceLoseText : kRaceWinText, 480.0f, 240.0f, 0xFFECAF78u, 0xFF751729u, 6.0f,
                            EAnchorPoint(0x22), 2);
}

void VelbinLMPRResultsScreen::leftSoftButtonPressed(int) {
    // Presses count only while the panel is fully shown, so one made during the texts or while the
    // panel is moving leaves no action behind.
    if (mPanel.getState() == VelbinResultsPanel::eShown) {
        mChosenAction = eActionLevelSelect;
    }
}

void VelbinLMPRResultsScreen::middleSoftButtonPressed(int) {
    if (mPanel.getState() == VelbinResultsPanel::eShown) {
        mChosenAction = eActionRestart;
    }
}

void VelbinLMPRResultsScreen::rightSoftButtonPressed(int) {
    // The last level is tested here as well as in update, so a press on the hidden button records
    // nothing.
    if (mPanel.getState() == VelbinResultsPanel::eShown && !mLastLevel) {
        mChosenAction = eActionNextLevel;
    }
}
