// The front end's other screens and the sample pirate joust from power-on, on a console whose one
// profile has played up to the above-water minigame: the extra options (the settings with
// the music slider dragged down, the controls, the credits and the handheld unlock screen, each
// left by its Back), then the profile joined, the map on the above-water area, the joust
// from its level list, the ship rowed forward and back, the joust restarted through the pause
// menu and its confirmation (a joust has no win or loss of its own: the pause is its only way
// out), the fresh ship rowed, and the level left for the list the same way.
#include "tests/support/golden_picture.h"
#include "tests/support/sample_run.h"
#include "tools/content/save_file_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kPirateLevelFile = "SamplePirate.lvl";

// One profile (picture 1) that has done every level before the joust but the grass environment's
// handheld level (the meadow), its last level the joust; the handheld levels unlocked.
std::string playedUpToTheJoust(int joust, int handheld) {
    SPayloadFields payload;
    payload.handheldUnlocked = 1;
    payload.settingA = 10;
    payload.settingB = 10;
    payload.profiles[0].icon = 1;
    payload.profiles[0].lastLevel = joust;
    for (int level = 0; level < joust; ++level) {
        if (level != handheld) {
            payload.profiles[0].levelsDone.push_back(level);
        }
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return makeSaveFile(header, makeSavePayload(payload));
}

const char* const kMinigameRoad = R"(0 remote 0 connect
0 remote 0 extension stick
150 remote 0 press a
156 remote 0 release a
# The title platform's left item: the extra options; their front item, the settings.
1140 remote 0 pointer -0.2625 0.174
1144 remote 0 press a
1146 remote 0 release a
1230 remote 0 pointer 0.0 0.304
1234 remote 0 press a
1236 remote 0 release a
# The music slider's top notch dragged three notches down, then the settings' Back.
1330 remote 0 pointer 0.0 -0.54
1334 remote 0 press a
1340 remote 0 pointer 0.0 -0.45
1346 remote 0 pointer 0.0 -0.35
1352 remote 0 pointer 0.0 -0.25
1358 remote 0 pointer 0.0 -0.2
1364 remote 0 release a
1400 remote 0 pointer -0.6719 0.7125
1404 remote 0 press a
1406 remote 0 release a
# The controls (the right item) and their Back; the credits (the back item), a few seconds of
# them and their Back; the handheld unlock screen (the left item), waiting for a handheld that
# never answers, and its Back; the options' Back to the title platform.
1480 remote 0 pointer 0.2625 0.174
1484 remote 0 press a
1486 remote 0 release a
1580 remote 0 pointer -0.6719 0.7125
1584 remote 0 press a
1586 remote 0 release a
1660 remote 0 pointer 0.0 0.085
1664 remote 0 press a
1666 remote 0 release a
1900 remote 0 pointer -0.6719 0.7125
1904 remote 0 press a
1906 remote 0 release a
1980 remote 0 pointer -0.2625 0.174
1984 remote 0 press a
1986 remote 0 release a
2240 remote 0 pointer -0.6719 0.7125
2244 remote 0 press a
2246 remote 0 release a
2320 remote 0 pointer -0.6719 0.7125
2324 remote 0 press a
2326 remote 0 release a
# One player: the title's OK, the profile's sign to the first box, OK, the difficulty's Play.
2420 remote 0 pointer 0.6719 0.7125
2424 remote 0 press a
2426 remote 0 release a
2480 remote 0 pointer 0.0 -0.05
2484 remote 0 press a
2490 remote 0 pointer -0.3 -0.3
2496 remote 0 pointer -0.6 -0.55
2502 remote 0 pointer -0.74 -0.73
2508 remote 0 release a
2540 remote 0 pointer 0.6719 0.7125
2544 remote 0 press a
2546 remote 0 release a
2624 remote 0 press a
2626 remote 0 release a
# The above-water area.
2780 remote 0 pointer 0.284 -0.625
2784 remote 0 press a
2786 remote 0 release a
)";
// The joust's slot of the list pointed at on frame 2880, then:
const char* const kMinigamePlay = R"(2884 remote 0 press a
2886 remote 0 release a
# Play.
2920 remote 0 pointer 0.5938 0.7125
2924 remote 0 press a
2926 remote 0 release a
2980 remote 0 pointer 0 0
# Up rows the ship forward twice, down once back; plus pauses, the pause platform's restart
# item asks, and its Yes loads the joust again. There up rows the fresh ship once; plus pauses
# again, the back item (Levels) asks, and its Yes leaves for the level list.
3080 remote 0 press up
3082 remote 0 release up
3110 remote 0 press up
3112 remote 0 release up
3180 remote 0 press down
3182 remote 0 release down
3240 remote 0 press plus
3242 remote 0 release plus
3400 remote 0 pointer 0.2625 0.174
3404 remote 0 press a
3406 remote 0 release a
3540 remote 0 pointer 0.359 0.415
3544 remote 0 press a
3546 remote 0 release a
3600 remote 0 pointer 0 0
3740 remote 0 press up
3742 remote 0 release up
3800 remote 0 press plus
3802 remote 0 release plus
3960 remote 0 pointer 0.0 0.085
3964 remote 0 press a
3966 remote 0 release a
4100 remote 0 pointer 0.359 0.415
4104 remote 0 press a
4106 remote 0 release a
)";

constexpr int kMinigameFrames = 4340;
constexpr int kMinigameFrameEvery = 60;
// The frames compared with golden pictures: the settings after the drag, the credits, the
// handheld unlock screen, the joust before and after the ship rowed, the restart's
// confirmation, the restarted joust, the quit's confirmation and the level list after it.
constexpr int kSettingsFrame = 1380;
constexpr int kCreditsFrame = 1800;
constexpr int kHandheldFrame = 2100;
constexpr int kJoustStartFrame = 3060;
constexpr int kJoustRowedFrame = 3180;
constexpr int kRestartAskedFrame = 3480;
constexpr int kJoustRestartedFrame = 3720;
constexpr int kQuitAskedFrame = 4080;
constexpr int kJoustListFrame = kMinigameFrames;

std::string minigameSaveBytes(const SSampleRun& run) {
    std::ifstream in(run.dir / "nand" / "Velbin", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SampleMinigameRun, TheFrontEndsOtherScreensThenThePirateJoustRowedRestartedAndLeftThroughThePause) {
    const int joust = sampleDiscLevelIndex(kPirateLevelFile);
    ASSERT_GE(joust, 0) << "the pirate joust is not in the sample disc's level table";
    const int meadow = sampleDiscLevelIndex("SampleMeadow.lvl");
    ASSERT_GE(meadow, 0) << "the meadow is not in the sample disc's level table";
    const std::string save = playedUpToTheJoust(joust, meadow);
    const SSampleRun run = runSampleGameFromSave(
        "minigame", {{"Velbin", save}}, kMinigameRoad + levelListSlotPointer(2880, kPirateLevelFile) + kMinigamePlay,
        kMinigameFrames, kMinigameFrameEvery);
    EXPECT_EQ(run.status, 0) << run.log;
    // The main menu is built again each time one of its screens comes back to it.
    const char* const title = "TEXTURE: Loading 'ui\\TitleScreenTitleEnglish.tga'";
    const char* const setUp = "VelbinPirateJoustingGameType0 successfully setup.";
    const char* const unload = "CGameBase: unloadLevel(SamplePirate)";
    const std::string rowed = "VelbinPirateShip0: rowed to ";
    expectInOrder(run.log, {"CGame::init {", "Main Menu Assets loaded ok!", title, title, title,
                            "TEXTURE: Loading 'ui\\WiiSwapPrince.tga'", title,
                            // the joust's level: the minigames' game type has no package
                            "Game Type loaded ok!", "CPortalSet::load(SamplePirate)",
                            "Kelvo: Loading program SamplePirate.kelvo", setUp,
                            // each press one row: forward, forward, back
                            rowed + "9.5 ft/s", rowed + "19.0 ft/s", rowed + "9.5 ft/s",
                            // the restart: the level unloaded and loaded again, its ship at rest
                            unload, "CPortalSet::load(SamplePirate)", setUp, rowed + "9.5 ft/s",
                            // Levels
                            unload, "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    EXPECT_EQ(logLinesOf(run.log, rowed), 4u) << "a held button rowed more than once";
    EXPECT_EQ(logLinesOf(run.log, unload), 2u);
    expectNoFaultLines(run.log);
    // Nothing asks for a save: the settings' Back keeps the volumes unsaved, the handheld gave
    // no new unlock, and the joust, which has no end of its own, records nothing when it is
    // restarted or left through the pause.
    EXPECT_TRUE(minigameSaveBytes(run) == save) << "the save file changed";
    // Nor does the joust reach a results screen: only a tower or a sky dive ends a level so.
    EXPECT_EQ(logLinesOf(run.log, "Results row '"), 0u);
    EXPECT_FALSE(savedLevel(run, joust).done);
    for (int frame : {kSettingsFrame, kCreditsFrame, kHandheldFrame, kJoustStartFrame, kJoustRowedFrame,
                      kRestartAskedFrame, kJoustRestartedFrame, kQuitAskedFrame, kJoustListFrame}) {
        EXPECT_TRUE(std::filesystem::exists(frameImage(run, frame))) << frame;
    }
    expectLooksLikeGolden(frameImage(run, kSettingsFrame), "minigame_settings");
    expectLooksLikeGolden(frameImage(run, kCreditsFrame), "minigame_credits");
    expectLooksLikeGolden(frameImage(run, kHandheldFrame), "minigame_handheld_unlock");
    expectLooksLikeGolden(frameImage(run, kJoustStartFrame), "minigame_joust");
    expectLooksLikeGolden(frameImage(run, kJoustRowedFrame), "minigame_joust_rowed");
    expectLooksLikeGolden(frameImage(run, kRestartAskedFrame), "minigame_restart_asked");
    // The restarted joust shows the ship back where the level places it, as the first start did.
    expectLooksLikeGolden(frameImage(run, kJoustRestartedFrame), "minigame_joust");
    expectLooksLikeGolden(frameImage(run, kQuitAskedFrame), "minigame_quit_asked");
    expectLooksLikeGolden(frameImage(run, kJoustListFrame), "minigame_level_list");
}

} // namespace
