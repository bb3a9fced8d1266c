// The tower results overlay (see tower_results_screen.h).
#include "game/screens/tower_results_screen.h"

#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/player_colours.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_readings.h"

#include <algorithm>

namespace {

constexpr unsigned kPlainText = 0xFFFE8828u;
constexpr unsigned kBonusText = 0xFF809EFFu;
constexpr unsigned kScoreText = 0xFFFFE82Cu;
constexpr unsigned kRowShadow = 0xFF751729u;
constexpr int kLevelSelectLabel = 220;
constexpr int kRestartLabel = 242;
constexpr int kNextLevelLabel = 229;

int resultsStat(EVelbinStat stat, int controller) {
    return gVelbinStats.getStat(stat, controller);
}

// Null when there is no manager or the current screen is not a game screen, so callers must test
// the result.
VelbinGameScreenBase* resultsGameScreen(const VelbinScreenMgr* mgr) {
    return mgr ? dynamic_cast<VelbinGameScreenBase*>(mgr->getCurrentScreen()) : nullptr;
}

} // namespace

// Binds the live readings at construction. Other readings have to be set before init, which takes
// the tower's times and layout through this pointer.
VelbinTowerResultsScreen::VelbinTowerResultsScreen() : mReadings(&VelbinTowerReadings::live()) {
    mPanel.resetVars();
    for (VelbinResultsPanel::StatListItem& row : mPanel.mRows) {
        row.resetVars();
    }
}

// Each time is cut to whole seconds before the subtraction: par 60.9 and time 50.2 give d = 10 and
// a bonus of 20,000. At d = 70 the formula still gives 980,000, while 71 would give 1,008,200.
int VelbinTowerResultsScreen::timeBonus(float parTime, float levelTime) {
    const int d = int(parTime) - int(levelTime);
    if (d < 0) {
        return 0;
    }
    // The cap is reached at d = 71: beyond it the square is never needed (it would overflow for
    // an absurd par).
    return d >= 71 ? 1000000 : 200 * d * d;
}

// Here the subtraction comes first and the difference is truncated toward zero. Par 70 and 60
// seconds give d = 10 and 100,000; d = 31 gives 961,000, and 32 would already pass the cap.
int VelbinTowerResultsScreen::earlyTimeBonus(float parTime, int levelSeconds) {
    const long long d = (long long)(double(parTime) - double(levelSeconds));
    if (d < 0) {
        return 0;
    }
    // The cap is reached at d = 32: beyond it the square is never needed (it would overflow for
    // a long par).
    return d >= 32 ? 999999 : int(std::min<long long>(1000LL * d * d, 999999LL));
}

int VelbinTowerResultsScreen::accuracyOf(int dropped, int lost) {
    if (dropped == 0) {
        return 0;
    }
    // Multiplying before the integer division keeps the percentage: 7 dropped and 2 lost give 500
    // / 7 = 71. More lost than dropped would go negative, which the maximum turns into 0.
    return std::max(0, (dropped - lost) * 100 / dropped);
}

// Walks the active controllers from the first player's and returns the number of entries written.
// The array must have room for four; the order written here becomes the column order of the panel.
int VelbinTowerResultsScreen::gatherPlayers(SPlayer* players) const {
    const int count = std::min(gGame->getNumPlayers(), 4);
    int controller = gGame->getFirstPlayerController();
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            controller = gGame->getNextActivePlayerController(controller);
        }
        // Two different indices are in use: the player info is found by slot, the border colour by
        // controller number. A controller without a slot gets picture 0 and profile -1.
        const int slot = gGame->getPlayerIndexWithController(controller);
        SPlayer& p = players[n++];
        p.controller = controller;
        p.picture = slot >= 0 ? gGame->getCurrentPlayerInfo(slot).mIcon : 0;
        p.profile = slot >= 0 ? gGame->getCurrentPlayerInfo(slot).mProfile : -1;
        p.frame = controller >= 0 && controller < 4 ? Velbin::kPlayerColor[controller] : VelbinResultsPanel::kNoBorder;
    }
    return n;
}

// Gathers the players, freezes the tower, computes the bonus and then hands over to one of the
// layouts, each of which ends in startPanel. HUD types 1 to 3 are tested before the game mode, so
// they take precedence over the party layout.
bool VelbinTowerResultsScreen::init(unsigned param) {
    SPlayer players[4];
    const int n = gatherPlayers(players);
    const int first = gGame->getFirstPlayerController();
    // The 0.8 build had no handheld-link levels, so it never withholds the next-level button.
    mHandheldLevel = !isEarlyRevision() && gGame->isWiiDSLevel(gGame->getCurrentLevelIndex());
    // The tower is frozen before its times are read below, so the bonus and the rows are worked
    // out from a level that has stopped.
    mReadings->pauseGameplay(first);
    // The ordinary layouts leave this value alone, so it still tells a won level from a lost one
    // when the buttons are updated. The boss layouts replace it with their own winner.
    mWinner = param;
    // There is a single bonus, taken from the first player's controller; in the party layout every
    // player receives the same amount.
    const int bonus = isEarlyRevision()
                          ? earlyTimeBonus(mReadings->getParTime(first), mReadings->getResultSeconds(first))
                          : timeBonus(mReadings->getParTime(first), mReadings->getActualPlayTime(first));
    const bool lost = param == kLost;
    mChosenAction = eActionNone;
    // The boss layouts show, save and crown the same way whether the level was won or lost.
    switch (mReadings->getHUDType(first)) {
    case 1:
        initAlternateResults(players, n, 63, eStatShapesNetted);
        return true;
    case 3:
        initAlternateResults(players, n, 13, eStatBoidsNetted);
        return true;
    case 2:
        initRavoDeviResults(players, n);
        return true;
    default:
        break;
    }
    // Only mode 2 gets a column per player. Any other mode that comes this far shows the first
    // player alone.
    if (gGame->getGameMode() == 2) {
        initPartyResults(players, n, bonus, lost);
    } else if (n > 0) {
        initSingleResults(players[0], bonus, lost);
    } else {
        // With no players there are no rows to fill, but the panel is still started with its level
        // select and restart buttons.
        startPanel(false, kLost);
    }
    return true;
}

// Columns past the player count keep -1. The loop has no bound of its own, so n must be at most 4,
// which gatherPlayers ensures.
void VelbinTowerResultsScreen::addPictureRow(const SPlayer* players, int n) {
    int pictures[4] = {-1, -1, -1, -1};
    int frames[4] = {-1, -1, -1, -1};
    for (int i = 0; i < n; ++i) {
        pictures[i] = players[i].picture;
        frames[i] = int(players[i].frame);
    }
    mPanel.addListItem(-1, kPlainText, kRowShadow, VelbinResultsPanel::eFormatPictures, n, pictures[0], pictures[1],
                       pictures[2], pictures[3], frames[0], frames[1], frames[2], frames[3]);
}

void VelbinTowerResultsScreen::addPlayerRow(int stringId, unsigned colour, VelbinResultsPanel::EStatFormat format,
                                            int n, const int* values) {
    int v[4] = {-1, -1, -1, -1};
    for (int i = 0; i < n && i < 4; ++i) {
        v[i] = values[i];
    }
    // The 0.8 build draws every row in the standard colour.
    mPanel.addListItem(stringId, isEarlyRevision() ? kPlainText : colour, kRowShadow, format, n, v[0], v[1], v[2], v[3],
                       -1, -1, -1, -1);
}

bool VelbinTowerResultsScreen::rightButtonOffered() const {
    return mWinner != kLost && !mHandheldLevel;
}

// Called last by each layout, once its rows are in the panel. Only a won panel gets the sprite
// and, unless the level is a handheld one, the third button; otherwise that button has no texture
// and the label -1.
void VelbinTowerResultsScreen::startPanel(bool won, unsigned winnerColumn) {
    mPanel.finalizeInit(won ? VelbinGlobalAssets::getSprite(0) : nullptr, winnerColumn);
    textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton);
    const bool right = won && !mHandheldLevel;
    initBottomButtons(button, kLevelSelectLabel, button, kRestartLabel, right ? button : nullptr,
                      right ? kNextLevelLabel : -1, 0.0f, false);
}

// Fills all figures first, then adds rows in display order. A lost level ends after accuracy, lost
// shapes and time; a won one goes on to save the profiles and show bonuses and scores.
void VelbinTowerResultsScreen::initPartyResults(const SPlayer* players, int n, int bonus, bool lost) {
    const int levelTime = int(mReadings->getActualPlayTime(gGame->getFirstPlayerController()));
    int accuracy[4], lostShapes[4], times[4], accuracyBonus[4], bonuses[4], scores[4];
    for (int i = 0; i < n; ++i) {
        const int c = players[i].controller;
        accuracy[i] = accuracyOf(resultsStat(eStatShapesDropped, c), resultsStat(eStatShapesLost, c));
        lostShapes[i] = resultsStat(eStatShapesLost, c);
        times[i] = levelTime;
        // The accuracy bonus is that percentage of the score, rounded down: a score of 1,250 at 71
        // percent adds 887.
        accuracyBonus[i] = resultsStat(eStatScore, c) * accuracy[i] / 100;
        bonuses[i] = bonus;
        scores[i] = resultsStat(eStatScore, c) + accuracyBonus[i] + bonus;
    }
    addPictureRow(players, n);
    addPlayerRow(6, kPlainText, VelbinResultsPanel::eFormatPercent, n, accuracy);
    addPlayerRow(53, kPlainText, VelbinResultsPanel::eFormatCommas, n, lostShapes);
    addPlayerRow(67, kPlainText, VelbinResultsPanel::eFormatPlain, n, times);
    // Leaving here keeps a lost level out of the profiles, since both the recording and the saving
    // come later.
    if (lost) {
        startPanel(false, kLost);
        return;
    }
    // Whole seconds are compared and equality counts as within par: par 60 with a play time of
    // 60.9 still qualifies.
    const bool withinPar = int(mReadings->getParTime(gGame->getFirstPlayerController())) - levelTime >= 0;
    int best = 0;
    for (int i = 0; i < n; ++i) {
        gGame->setSaveDataForProfile(players[i].profile, withinPar, levelTime, accuracy[i] == 100, scores[i]);
        // Equal scores are settled by the higher accuracy. If that is equal too, the earlier
        // player keeps the crown, because both comparisons are strict.
        if (scores[i] > scores[best] || (scores[i] == scores[best] && accuracy[i] > accuracy[best])) {
            best = i;
        }
    }
    // Saved once, after the loop has recorded every player's result.
    gGame->saveProfiles();
    addPlayerRow(7, kBonusText, VelbinResultsPanel::eFormatCommas, n, accuracyBonus);
    addPlayerRow(68, kBonusText, VelbinResultsPanel::eFormatCommas, n, bonuses);
    addPlayerRow(62, kScoreText, VelbinResultsPanel::eFormatCommas, n, scores);
    startPanel(true, unsigned(best));
}

// The one-player counterpart of initPartyResults, with the same score formula and the same early
// exit for a lost level. A tower with a bonus level swaps the lost-shapes row for one about bonus
// shapes.
void VelbinTowerResultsScreen::initSingleResults(const SPlayer& player, int bonus, bool lost) {
    const int c = player.controller;
    const bool bonusStage = mReadings->hasBonusLevel(c);
    const int levelTime = int(mReadings->getActualPlayTime(c));
    const int accuracy = accuracyOf(resultsStat(eStatShapesDropped, c), resultsStat(eStatShapesLost, c));
    const int lostShapes = resultsStat(eStatShapesLost, c);
    addPictureRow(&player, 1);
    addPlayerRow(6, kPlainText, VelbinResultsPanel::eFormatPercent, 1, &accuracy);
    if (!bonusStage) {
        addPlayerRow(53, kPlainText, VelbinResultsPanel::eFormatCommas, 1, &lostShapes);
    }
    addPlayerRow(67, kPlainText, VelbinResultsPanel::eFormatPlain, 1, &levelTime);
    if (lost) {
        startPanel(false, kLost);
        return;
    }
    const int accuracyBonus = resultsStat(eStatScore, c) * accuracy / 100;
    const int score = resultsStat(eStatScore, c) + accuracyBonus + bonus;
    // Par is judged on the play time in whole seconds, whereas the time recorded below is the one
    // the tower kept for this controller.
    const bool withinPar = int(mReadings->getParTime(c)) - levelTime >= 0;
    gGame->setSaveDataForProfile(player.profile, withinPar, mReadings->getResultSeconds(c), accuracy == 100, score);
    gGame->saveProfiles();
    addPlayerRow(7, kBonusText, VelbinResultsPanel::eFormatCommas, 1, &accuracyBonus);
    addPlayerRow(68, kBonusText, VelbinResultsPanel::eFormatCommas, 1, &bonus);
    if (bonusStage) {
        // Ten per landed bonus shape, so 7 shapes show 70. The figure has a row of its own and is
        // not part of the score computed above.
        const int bonusShapes = resultsStat(eStatBonusShapesLanded, c) * 10;
        addPlayerRow(10, kPlainText, VelbinResultsPanel::eFormatCommas, 1, &bonusShapes);
    }
    addPlayerRow(62, kScoreText, VelbinResultsPanel::eFormatCommas, 1, &score);
    startPanel(true, 0);
}

// The string id names the row and the statistic supplies both the displayed value and the saved
// score. There is no lost case: whoever has the highest value gets the crown.
void VelbinTowerResultsScreen::initAlternateResults(const SPlayer* players, int n, int stringId, int stat) {
    unsigned winner = 0;
    int values[4];
    int longest = 0;
    for (int i = 0; i < n; ++i) {
        // The value has to be stored before the comparison reads values[winner]; on the first pass
        // player 0 is compared with itself.
        values[i] = resultsStat(EVelbinStat(stat), players[i].controller);
        longest = std::max(longest, mReadings->getResultSeconds(players[i].controller));
        // Unsigned, not below: at equal values the later player wins.
        if (unsigned(values[i]) >= unsigned(values[winner])) {
            winner = unsigned(i);
        }
        gGame->setSaveDataForProfile(players[i].profile, true, longest, true, values[i]);
    }
    gGame->saveProfiles();
    // Replaces the kLost that init stored for a lost level, so rightButtonOffered agrees with the
    // won panel started below.
    mWinner = winner;
    addPictureRow(players, n);
    addPlayerRow(stringId, kPlainText, VelbinResultsPanel::eFormatCommas, n, values);
    startPanel(true, winner);
}

void VelbinTowerResultsScreen::initRavoDeviResults(const SPlayer* players, int n) {
    unsigned winner = 0;
    int points[4], hits[4], accuracy[4];
    int longest = 0;
    for (int i = 0; i < n; ++i) {
        const int c = players[i].controller;
        points[i] = resultsStat(eStatSkyPoints, c);
        hits[i] = resultsStat(eStatPlanesDowned, c);
        const int thrown = resultsStat(eStatHammersThrown, c);
        // The zero test avoids a division by zero for a player who threw nothing. The cast rounds
        // down: 2 hits from 3 throws give 66.
        accuracy[i] = thrown == 0 ? 0 : int(100.0f * float(hits[i]) / float(thrown));
        longest = std::max(longest, mReadings->getResultSeconds(c));
        // The same tie rule as in initAlternateResults: points of 300, 500 and 500 crown the third
        // player.
        if (unsigned(points[i]) >= unsigned(points[winner])) {
            winner = unsigned(i);
        }
        gGame->setSaveDataForProfile(players[i].profile, true, longest, true, points[i]);
    }
    gGame->saveProfiles();
    mWinner = winner;
    addPictureRow(players, n);
    addPlayerRow(62, kScoreText, VelbinResultsPanel::eFormatCommas, n, points);
    addPlayerRow(59, kPlainText, VelbinResultsPanel::eFormatCommas, n, hits);
    addPlayerRow(6, kPlainText, VelbinResultsPanel::eFormatPercent, n, accuracy);
    startPanel(true, winner);
}

// Advances the panel, then either carries out the chosen action once the panel is done or keeps
// the buttons' visibility in step with it.
void VelbinTowerResultsScreen::update(float dt, bool) {
    mPanel.update(dt);
    if (mPanel.getState() == VelbinResultsPanel::eDone) {
        VelbinGameScreenBase* game = resultsGameScreen(mOwner ? mOwner : gVelbinScreenMgr);
        const int action = mChosenAction;
        mChosenAction = eActionNone; // carried out once
        // The action is dropped when the current screen is not a game screen, as it has already
        // been cleared.
        if (game && action == eActionLevelSelect) {
            game->returnToLevelSelect();
        } else if (game && action == eActionRestart) {
            game->restartLevel();
        } else if (game && action == eActionNextLevel) {
            game->gotoNextLevel();
        }
        return;
    }
    const bool shown = mPanel.getState() == VelbinResultsPanel::eShown;
    // Buttons are visible only in the panel's shown state, the same state in which the press
    // handlers accept input.
    mBottomButtons[eLeftButton].mHidden = !shown;
    mBottomButtons[eMiddleButton].mHidden = !shown;
    mBottomButtons[eRightButton].mHidden = !(shown && rightButtonOffered());
}

// Records the choice without leaving; update acts on it when the panel reports eDone. While the
// panel is still shown, a later press replaces an earlier one.
void VelbinTowerResultsScreen::leftSoftButtonPressed(int) {
    if (mPanel.getState() == VelbinResultsPanel::eShown) {
        mChosenAction = eActionLevelSelect;
    }
}

void VelbinTowerResultsScreen::middleSoftButtonPressed(int) {
    if (mPanel.getState() == VelbinResultsPanel::eShown) {
        mChosenAction = eActionRestart;
    }
}

void VelbinTowerResultsScreen::rightSoftButtonPressed(int) {
    // Tests the offer again as well as the panel state, so a press on the right button cannot
    // start the next level when the button is withheld.
    if (mPanel.getState() == VelbinResultsPanel::eShown && rightButtonOffered()) {
        mChosenAction = eActionNextLevel;
    }
}
