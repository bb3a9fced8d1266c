// The sample race from power-on, two players on a console with four saved profiles: the race on
// the title platform, each player's sign carried to a picture box, the hardest difficulty, the
// race list's Play, the race itself (each tower's platforms turned under its stacks, one attack
// fired by each player at the other's tower, the first player's tower done first), the results
// and the race list again. Played once by two remotes and once by four, of which the last two
// join and the first two are left out.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_race.h"
#include "tests/support/sample_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRaceFrames = 2500;
constexpr int kRaceFrameEvery = 25;
constexpr int kRaceJoinedFrame = 1275;   // both players in their boxes
constexpr int kRaceIntroFrame = 1700;    // the level's name and the players' pictures
constexpr int kRaceAttackedFrame = 2175; // each player's half under the other's screen scrub
constexpr int kRaceResultsFrame = 2425;  // the results panel with its rows

// The developer's computer player, switched on the game's own way: the run opens the debug menu
// at power-on, the first remote's cross pad goes down to "UseAIPlayer", A switches it on and B
// closes the menu (the splash waits meanwhile: no remote reaches the game while the menu is
// open). Every tower set up then plays itself at skill 5: left alone, the two towers, dealt the
// same stacks, finish the first race together. The players' own presses still turn their
// platforms, and each race is decided by one player getting in its computer's way: in the first
// race the second player, then on the results' Restart the first, turns its own platform every
// other frame for most of the race. The computer turns it back after its reaction delay, but
// not in time for every landing, and the stacks that land late or wrong make that tower the
// last: the race goes to the other whichever frame a stack lands on, so the verdicts hold when
// the stacks fall elsewhere or a little earlier or later. Then the results' Levels.
const char* const kComputerRacesSetUp = R"(20 remote 0 press down
22 remote 0 release down
30 remote 0 press down
32 remote 0 release down
40 remote 0 press down
42 remote 0 release down
50 remote 0 press a
52 remote 0 release a
60 remote 0 press b
62 remote 0 release b
2290 remote P pointer 0 0.7125
2294 remote P press a
2296 remote P release a
2300 remote P pointer 0 0
3200 remote P pointer -0.6719 0.7125
3204 remote P press a
3206 remote P release a
)";

// B pressed on every other frame from `from` to `to` by `remote` ("P" or "Q").
std::string turnEveryOtherFrame(const char* remote, int from, int to) {
    std::string lines;
    for (int frame = from; frame <= to; frame += 2) {
        lines += std::to_string(frame) + " remote " + remote + " press b\n";
        lines += std::to_string(frame + 1) + " remote " + remote + " release b\n";
    }
    return lines;
}

std::string computerRaces() {
    return kComputerRacesSetUp + turnEveryOtherFrame("Q", 1830, 2030) + turnEveryOtherFrame("P", 2700, 2900);
}

std::string raceSaveBytes(const SSampleRun& run) {
    std::ifstream in(run.dir / "nand" / "Velbin", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What both runs show the same way: the race loaded from the race list, one attack begun on each
// tower, the first player's tower won while the second still played, the results' rows, and
// the race list again; nothing saved.
void expectTheRace(const SSampleRun& run, const std::string& verdict, const std::string& save) {
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "Main Menu Assets loaded ok!",
                            "TEXTURE: Loading 'ui\\MultiplayerSelectionScreen.tga'", "CPortalSet::load(SampleRace)",
                            "MPVelbinTower0 successfully setup.", "Level Is Valid To Run!",
                            "MPVelbinTower0: attack 1 begins", "\nVelbinTower0: attack 1 begins", verdict,
                            "Results row 'Attacks fired': 1 1", "CGameBase: unloadLevel(SampleRace)",
                            "TEXTURE: Loading 'ui\\MultiplayerSelectionScreen.tga'", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.log.find("LeftIdx", run.log.find("LeftIdx") + 1), std::string::npos) << "decided once";
    EXPECT_EQ(run.log.find("the computer player plays"), std::string::npos) << "no debug menu, no computer player";
    int attacks = 0;
    for (size_t at = run.log.find(": attack "); at != std::string::npos; at = run.log.find(": attack ", at + 1)) {
        ++attacks;
    }
    EXPECT_EQ(attacks, 2) << "one attack on each tower";
    expectNoFaultLines(run.log);
    // The first player's tower: every stack landed; the second's lost one shape of its four
    // dropped (the turned-away stack); each fired one attack; the time is the first tower's.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row(""), (std::vector<std::vector<int>>{{1, 2}})) << "the two players' pictures";
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100, 75}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{0, 1}}));
    EXPECT_EQ(row("Attacks fired"), (std::vector<std::vector<int>>{{1, 1}}));
    EXPECT_EQ(row("Time"), (std::vector<std::vector<int>>{{6, 6}}));
    // A race is not a level of anyone's story: the results write no save.
    EXPECT_TRUE(raceSaveBytes(run) == save) << "the save file changed";
    for (int frame : {kRaceJoinedFrame, kRaceIntroFrame, kRaceAttackedFrame, kRaceResultsFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
}

TEST(SampleRaceRun, TwoRemotesRaceFromPowerOnEachAttackingTheOtherAndTheFirstPlayerWins) {
    const std::string save = fourNewProfiles();
    const SSampleRun run =
        runSampleGameFromSave("race", {{"Velbin", save}}, sampleRaceInput(0, 1, 2), kRaceFrames, kRaceFrameEvery);
    expectTheRace(run, "LeftIdx = 0, RightIdx = 1, Action = Left Wins, Left State = Won, Right State = Playing", save);
    expectLooksLikeGolden(frameImage(run, kRaceIntroFrame), "race_intro");
    expectLooksLikeGolden(frameImage(run, kRaceAttackedFrame), "race_attacked");
    expectLooksLikeGolden(frameImage(run, kRaceResultsFrame), "race_results");
}

// Four remotes on the console: the last two join, so the race's players are controllers 3 and
// 2 (the first to join is the first player), their statistics, bars and picture frames follow
// those controllers, and the two remotes left out are disconnected once the menu leaves the
// who-is-playing platform (their pointers, shown there, are gone in the race).
TEST(SampleRaceRun, FourRemotesTheTwoThatJoinRaceAndTheOthersAreLetGo) {
    const std::string save = fourNewProfiles();
    const SSampleRun run =
        runSampleGameFromSave("race_four", {{"Velbin", save}}, sampleRaceInput(3, 2, 4), kRaceFrames, kRaceFrameEvery);
    expectTheRace(run, "LeftIdx = 3, RightIdx = 2, Action = Left Wins, Left State = Won, Right State = Playing", save);
    expectLooksLikeGolden(frameImage(run, kRaceJoinedFrame), "race_four_joined");
    expectLooksLikeGolden(frameImage(run, kRaceAttackedFrame), "race_four_attacked");
    expectLooksLikeGolden(frameImage(run, kRaceResultsFrame), "race_four_results");
}

TEST(SampleRaceRun, TheComputerPlayerSwitchedOnInTheDebugMenuWinsOneRaceAndLosesTheNext) {
    const std::string save = fourNewProfiles();
    const SSampleRun run = runSampleGameFromSave(
        "race_computer", {{"Velbin", save}}, sampleRaceInput(0, 1, 2, computerRaces()), 3300, 50, "--debug-menu=on");
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"VelbinTower0: the computer player plays at skill 5",
                            "MPVelbinTower0: the computer player plays at skill 5", "Level Is Valid To Run!",
                            "LeftIdx = 0, RightIdx = 1, Action = Left Wins, Left State = Won, Right State = Playing",
                            "CGameBase: unloadLevel(SampleRace)", "VelbinTower0: the computer player plays at skill 5",
                            "MPVelbinTower0: the computer player plays at skill 5", "Level Is Valid To Run!",
                            "LeftIdx = 0, RightIdx = 1, Action = Right Wins, Left State = Playing, Right State = Won",
                            "CGameBase: unloadLevel(SampleRace)",
                            "TEXTURE: Loading 'ui\\MultiplayerSelectionScreen.tga'", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    // Each race: the turned tower's stack turned away, the other tower's every stack landed. The
    // computer fires no attacks.
    auto row = [&](const char* label) { return resultsRows(run.log, label); };
    EXPECT_EQ(row("Accuracy"), (std::vector<std::vector<int>>{{100, 75}, {80, 100}}));
    EXPECT_EQ(row("Shapes lost"), (std::vector<std::vector<int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(row("Attacks fired"), (std::vector<std::vector<int>>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(raceSaveBytes(run) == save) << "the save file changed";
    // The first race under way, and the second race's results.
    expectLooksLikeGolden(frameImage(run, 1900), "race_computer_playing");
    expectLooksLikeGolden(frameImage(run, 3150), "race_computer_results");
}

} // namespace
