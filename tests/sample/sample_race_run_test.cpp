// The sample race from power-on, two players on a console with four saved profiles: the race on
// the title platform, each player's sign carried to a picture box, the hardest difficulty, the
// race list's Play, the race itself (each tower's platforms turned under its stacks, one attack
// fired by each player at the other's tower, the first player's tower done first), the results
// and the race list again. Played once by two remotes and once by four, of which the last two
// join and the first two are left out.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_run.h"
#include "tools/content/save_file_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Four profiles, pictures 1 to 4, none of which has played; the volumes where the game puts them.
std::string fourProfiles() {
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    for (int k = 0; k < 4; ++k) {
        payload.profiles[k].icon = uint8_t(k + 1);
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return makeSaveFile(header, makeSavePayload(payload));
}

// The road and the race, with P the first player's remote and Q the second's. The stacks of both
// towers come from the one random generator in the same order, so the same presses play the
// same race whichever remotes make them.
const char* const kRaceRoad = R"(# A skips the splash's straps; the race item at the back of the title platform.
150 remote P press a
156 remote P release a
1140 remote P pointer 0.0 0.085
1144 remote P press a
1146 remote P release a
# The front sign (profile 1) carried to the first picture box, the sign to its right (profile 2)
# to the second: the second joined, the menu goes on to the difficulty.
1200 remote P pointer 0.0 -0.05
1204 remote P press a
1210 remote P pointer -0.3 -0.3
1216 remote P pointer -0.6 -0.55
1222 remote P pointer -0.74 -0.73
1228 remote P release a
1240 remote P pointer 0.9 0.9
1250 remote Q pointer 0.366 -0.04
1254 remote Q press a
1260 remote Q pointer 0.2 -0.3
1266 remote Q pointer -0.2 -0.55
1272 remote Q pointer -0.247 -0.73
1278 remote Q release a
1290 remote Q pointer 0.9 0.9
# The cross pad turns the hardest difficulty to the front (five landings charge an attack), then
# Play, and the race list's Play.
1420 remote P press left
1422 remote P release left
1470 remote P pointer 0.6719 0.7125
1474 remote P press a
1476 remote P release a
1560 remote P pointer 0.6719 0.7125
1564 remote P press a
1566 remote P release a
1600 remote P pointer 0 0
1600 remote Q pointer 0 0
)";

// The race played by the two players.
const char* const kRacePlay =
    R"(# First stacks: both towers turn their middle platform and then their terminal under them.
1825 remote P press b
1825 remote Q press b
1828 remote P release b
1828 remote Q release b
1890 remote P press b
1890 remote Q press b
1893 remote P release b
1893 remote Q release b
# Second stacks, both in the column beside the first ones (each landing's platform-hit effect
# draws from the random generator too): each player turns its own platforms under them, some
# twice; the fifth landing (the second middle platform)
# fills both bars and A fires them; the first player turns its terminal to match, the second
# turns its own past and loses the stack.
2024 remote P press b
2024 remote Q press b
2027 remote P release b
2027 remote Q release b
2031 remote Q press b
2034 remote Q release b
2055 remote P press b
2055 remote Q press b
2058 remote P release b
2058 remote Q release b
2062 remote P press b
2065 remote P release b
2086 remote P press a
2086 remote Q press a
2089 remote P release a
2089 remote Q release a
2090 remote P press b
2090 remote Q press b
2093 remote P release b
2093 remote Q release b
2097 remote P press b
2097 remote Q press b
2100 remote P release b
2100 remote Q release b
# The results' Levels: back to the race list.
2430 remote P pointer -0.6719 0.7125
2434 remote P press a
2436 remote P release a
)";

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

std::string raceInput(int first, int second, int connected, const std::string& play = kRacePlay) {
    std::string input;
    for (int r = 0; r < connected; ++r) {
        input += "0 remote " + std::to_string(r) + " connect\n0 remote " + std::to_string(r) + " extension stick\n";
    }
    for (int r = 0; r < connected; ++r) {
        if (r != first && r != second) {
            // The others point beside the who-is-playing platform's signs, where its pictures show them.
            input += "1190 remote " + std::to_string(r) + " pointer " + (r % 2 ? "0.6" : "-0.6") + " 0.3\n";
        }
    }
    // The road's frames only grow, but the other remotes' lines come first: merge by frame.
    std::multimap<int, std::string> lines;
    for (size_t at = 0; at < input.size();) {
        const size_t end = input.find('\n', at);
        const std::string line = input.substr(at, end - at);
        lines.emplace(std::stoi(line), line);
        at = end + 1;
    }
    const std::string road = kRaceRoad + play;
    for (size_t at = 0; at < road.size();) {
        const size_t end = road.find('\n', at);
        std::string line = road.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        for (char& c : line) {
            c = c == 'P' ? char('0' + first) : c == 'Q' ? char('0' + second) : c;
        }
        lines.emplace(std::stoi(line), line);
    }
    std::string merged;
    for (const auto& [frame, line] : lines) {
        merged += line + "\n";
    }
    return merged;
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
    const std::string save = fourProfiles();
    const SSampleRun run =
        runSampleGameFromSave("race", {{"Velbin", save}}, raceInput(0, 1, 2), kRaceFrames, kRaceFrameEvery);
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
    const std::string save = fourProfiles();
    const SSampleRun run =
        runSampleGameFromSave("race_four", {{"Velbin", save}}, raceInput(3, 2, 4), kRaceFrames, kRaceFrameEvery);
    expectTheRace(run, "LeftIdx = 3, RightIdx = 2, Action = Left Wins, Left State = Won, Right State = Playing", save);
    expectLooksLikeGolden(frameImage(run, kRaceJoinedFrame), "race_four_joined");
    expectLooksLikeGolden(frameImage(run, kRaceAttackedFrame), "race_four_attacked");
    expectLooksLikeGolden(frameImage(run, kRaceResultsFrame), "race_four_results");
}

TEST(SampleRaceRun, TheComputerPlayerSwitchedOnInTheDebugMenuWinsOneRaceAndLosesTheNext) {
    const std::string save = fourProfiles();
    const SSampleRun run = runSampleGameFromSave("race_computer", {{"Velbin", save}},
                                                 raceInput(0, 1, 2, computerRaces()), 3300, 50, "--debug-menu=on");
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
