// The disc tool, run as the build runs it: the sample sources make the sample disc (the writers'
// bytes, the same twice over, and the build's own disc), and each kind of fault in a source
// fails with one line naming the source, the line or key and what was expected, leaving no disc.
// Its check loads a written disc through the program's loaders and names each file that fails.
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sample_cache.h"
#include "tests/support/pod_writer.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/effect_writer.h"
#include "tools/content/font_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_table_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/movie_writer.h"
#include "tools/content/music_score.h"
#include "tools/content/package_writer.h"
#include "tools/content/physics_def_writer.h"
#include "tools/content/sample_writer.h"
#include "tools/content/save_file_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/sound_def_writer.h"
#include "tools/content/synth_writer.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"
#include "tools/content/water_animation_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;

const fs::path kSampleSources = VELBIN_SOURCE_DIR "/data/sample_src";

// A picture's texture: its texels as 8-bit RGBA, alpha-tested when every texel is opaque or
// clear.
std::string texOfPicture(const std::string& bytes) {
    const STestImage image = pictureOfPng(bytes);
    bool clear = false, between = false;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        clear = clear || image.rgba[i] == 0;
        between = between || (image.rgba[i] != 0 && image.rgba[i] != 255);
    }
    STexAssetOptions options;
    options.transparency = clear && !between ? 1 : 0;
    return makeTexFile(3, {image}, {}, options);
}

// The "1tex" chunks of a package: (name, data), up to its end chunk.
std::vector<std::pair<std::string, std::string>> texturesOfPackage(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> chunks;
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    for (size_t at = 0; at + 128 <= bytes.size();) {
        const uint32_t tag = word(at + 4), size = word(at + 8);
        if (tag == CPackageWriter::tagValue("NoMo") || at + 128 + size > bytes.size()) {
            break;
        }
        EXPECT_EQ(tag, CPackageWriter::tagValue("1tex"));
        chunks.emplace_back(std::string(bytes.c_str() + at + 12), bytes.substr(at + 128, size));
        at = (at + 128 + size + 31) & ~size_t(31);
    }
    return chunks;
}

// The string map files of the 14 UI languages, by base name; the four with numbered files have
// their strings in the first.
const std::pair<const char*, bool> kLanguageFiles[] = {
    {"ChineseTraditional(zh-hant)", true},
    {"EnglishUnitedStates(en-us)", false},
    {"EnglishGreatBritain(en-gb)", false},
    {"FrenchCanada(fr-ca)", false},
    {"FrenchFrance(fr-fr)", false},
    {"German(de)", false},
    {"Italian(it)", false},
    {"Japanese(ja)", true},
    {"Korean(ko)", true},
    {"Polish(pl)", false},
    {"Portuguese(pt)", false},
    {"Russian(ru)", true},
    {"SpanishSpain(es-es)", false},
    {"SpanishMexico(es-mx)", false},
};

std::string lsmPathOf(const std::pair<const char*, bool>& language) {
    return lsmDiscPath(language.first, language.second ? 1 : 0);
}

// The strings by id (the ids between are empty) in English; the other languages leave all of
// them empty, which draws the English text.
std::vector<STestString> sampleStrings(bool english) {
    const std::pair<int, STestString> named[] = {
        {0, {"BONUS_RESULT_KEEP_TRYING", "Keep trying!"}},
        {1, {"BONUS_RESULT_PERFECT", "Perfect!"}},
        {2, {"BONUS_RESULT_NOT_BAD", "Not bad!"}},
        {3, {"BONUS_RESULT_GOOD", "Good!"}},
        {4, {"BONUS_RESULT_GREAT", "Great!"}},
        {5, {"LEVEL_NAME_UNKNOWN", "Unknown level"}},
        {6, {"RESULTS_ACCURACY", "Accuracy"}},
        {7, {"RESULTS_ACCURACY_BONUS", "Accuracy bonus"}},
        {9, {"BONUS_CHEST_SQUARES_DONE", "Square chests complete!"}},
        {10, {"RESULTS_BONUS_STAGE", "Bonus stage"}},
        {11, {"BONUS_INTRO", "Bonus stage!"}},
        {12, {"BONUS_SQUARES_DONE", "Squares complete!"}},
        {13, {"RESULTS_TARGETS_HIT", "Targets hit"}},
        {14, {"TITLE_CHOOSE_LEVEL", "Choose a level"}},
        {15, {"MAP_TITLE", "Choose a place"}},
        {23, {"BONUS_CIRCLES_DONE", "Circles complete!"}},
        {26, {"HANDHELD_LINK_CONNECTED", "The handheld console is connected."}},
        {28,
         {"HANDHELD_LINK_INSTRUCTIONS",
          "Turn on your handheld console and choose download play to receive the level."}},
        {29, {"HANDHELD_LINK_WAITING", "Waiting for the handheld console..."}},
        {30, {"HANDHELD_LINK_UNLOCKED", "The handheld levels are unlocked!"}},
        {31, {"ENV_ABOVE_WATER", "Harbour"}},
        {32, {"ENV_CAVERN", "Caverns"}},
        {33, {"ENV_CITY", "City"}},
        {34, {"ENV_GRASS", "Meadows"}},
        {35, {"ENV_ICE", "Ice Peaks"}},
        {36, {"ENV_LAVA", "Volcano"}},
        {37, {"ENV_MOON_BASE", "Moon Base"}},
        {38, {"ENV_SPINNING_TOWER", "Spinning Tower"}},
        {39, {"ENV_UNDERWATER", "Reef"}},
        {40, {"ENV_VORTEX", "Vortex"}},
        {41, {"ENV_WHALE", "Whale"}},
        {45, {"BONUS_CHEST_TRIANGLES_DONE", "Triangle chests complete!"}},
        {46, {"BONUS_HEARTS_DONE", "Hearts complete!"}},
        {48, {"RESULTS_BEST_STREAK", "Best streak"}},
        {53, {"RESULTS_SHAPES_LOST", "Shapes lost"}},
        {54, {"RESULTS_ATTACKS_FIRED", "Attacks fired"}},
        {55, {"SPLASH_NOTICE", "Velbin: a sample game written by its own tools."}},
        {56, {"PAUSE_TITLE", "Paused"}},
        {57, {"PLAYERS_PRESS_TO_JOIN", "Press A to join"}},
        {58, {"BONUS_CHEST_HEARTS_DONE", "Heart chests complete!"}},
        {59, {"RESULTS_HITS", "Hits"}},
        {60, {"TITLE_PRESS_START", "Press A to start"}},
        {61, {"BONUS_CHEST_CIRCLES_DONE", "Circle chests complete!"}},
        {62, {"RESULTS_SCORE", "Score"}},
        {63, {"RESULTS_SHAPES_COLLECTED", "Shapes collected"}},
        {64, {"RESULTS_SHAPES_MISSED", "Shapes missed"}},
        {66, {"BONUS_STARS_DONE", "Stars complete!"}},
        {67, {"RESULTS_TIME", "Time"}},
        {68, {"RESULTS_TIME_BONUS", "Time bonus"}},
        {69, {"GURU_TIME_OUT", "Time's up!"}},
        {70, {"BONUS_TRIANGLES_DONE", "Triangles complete!"}},
        {71, {"CONNECT_NUNCHUK_1", "Connect the Nunchuk to remote 1."}},
        {72, {"CONNECT_NUNCHUK_2", "Connect the Nunchuk to remote 2."}},
        {73, {"CONNECT_NUNCHUK_3", "Connect the Nunchuk to remote 3."}},
        {74, {"CONNECT_NUNCHUK_4", "Connect the Nunchuk to remote 4."}},
        {75, {"CONNECT_REMOTE_1", "Connect remote 1."}},
        {76, {"CONNECT_REMOTE_2", "Connect remote 2."}},
        {77, {"CONNECT_REMOTE_3", "Connect remote 3."}},
        {78, {"CONNECT_REMOTE_4", "Connect remote 4."}},
        {79, {"BONUS_CHEST_STARS_DONE", "Star chests complete!"}},
        {80, {"VERSUS_LOSE", "You lose"}},
        {81, {"VERSUS_WIN", "You win!"}},
        {83, {"LEVEL_SAMPLE_APE", "Sample Ape Boss"}},
        {140, {"LEVEL_SAMPLE_ROBOT", "Sample Robot Boss"}},
        {176, {"LEVEL_SAMPLE_SQUID", "Sample Squid Boss"}},
        {180, {"LEVEL_SAMPLE_VAMPIRE", "Sample Vampire Boss"}},
        {182, {"LEVEL_SAMPLE_YETI", "Sample Yeti Boss"}},
        {183, {"LEVEL_SAMPLE_ZEPPELIN", "Sample Zeppelin Boss"}},
        {184, {"PROFILE_PROMPT_GUEST", "Choose a picture for the guest."}},
        {185, {"PROFILE_PROMPT_NEW", "Choose a picture for your profile."}},
        {186, {"CONFIRM_QUIT_TO_LEVELS", "Leave the level for the level list?"}},
        {187, {"CONFIRM_RESTART", "Start the level again?"}},
        {188, {"DIFFICULTY_CASUAL_ABOUT", "For a first climb: the towers go easy on you."}},
        {189, {"EXTRAS_CONTROLS_ABOUT", "Which button does what."}},
        {190, {"EXTRAS_CREDITS_ABOUT", "Who made this game."}},
        {191, {"EXTRAS_HANDHELD_ABOUT", "Send levels to a handheld console nearby."}},
        {192, {"PAUSE_LEVELS_ABOUT", "Leave this level and choose another."}},
        {193, {"DIFFICULTY_EXPERT_ABOUT", "For old hands: the towers forgive nothing."}},
        {194, {"MAIN_EXTRAS_ABOUT", "Settings, controls, credits and the handheld link."}},
        {195, {"DIFFICULTY_NORMAL_ABOUT", "The towers as they were built."}},
        {196, {"MAIN_PARTY_ABOUT", "Two to four players play any level of the map."}},
        {197, {"PAUSE_RESTART_ABOUT", "Start this level again from the beginning."}},
        {198, {"PAUSE_RESUME_ABOUT", "Go back to the level where you left it."}},
        {199, {"SETTINGS_ABOUT", "The volume of the music and the sound effects."}},
        {200, {"MAIN_RACE_ABOUT", "Two players race side by side: first to finish wins."}},
        {201, {"MAIN_ADVENTURE_ABOUT", "Climb the map's towers one after another, alone or with a friend."}},
        {202, {"DIFFICULTY_CASUAL", "Casual"}},
        {203, {"DIFFICULTY_EXPERT", "Expert"}},
        {204, {"DIFFICULTY_NORMAL", "Normal"}},
        {205, {"PROFILE_PROGRESS", "Done:"}},
        {206, {"PROFILE_LAST_PLACE", "Last place:"}},
        {207, {"SETTINGS_HINT", "Press up or down on the cross pad, or click + and -, to set the volume."}},
        {212, {"CONFIRM_TITLE", "Are you sure?"}},
        {213, {"BUTTON_BACK", "Back"}},
        {214, {"BUTTON_CANCEL", "Cancel"}},
        {215, {"EXTRAS_CONTROLS", "Controls"}},
        {216, {"EXTRAS_CREDITS", "Credits"}},
        {217, {"CONFIRM_DELETE_PROFILE", "Throw this profile away? Its progress will be lost."}},
        {219, {"PAUSE_QUIT", "Quit"}},
        {220, {"BUTTON_LEVEL_SELECT", "Levels"}},
        {222, {"BUTTON_JOIN", "Join"}},
        {223, {"MAIN_EXTRAS", "Extras"}},
        {226, {"GAME_MODE_TWO_PLAYERS", "Two players"}},
        {227, {"GAME_MODE_THREE_PLAYERS", "Three players"}},
        {228, {"GAME_MODE_FOUR_PLAYERS", "Four players"}},
        {229, {"BUTTON_NEXT", "Next"}},
        {230, {"BUTTON_REMATCH", "Rematch"}},
        {231, {"BUTTON_NO", "No"}},
        {232, {"BUTTON_OK", "OK"}},
        {233, {"MAIN_PARTY", "Party"}},
        {234, {"CONFIRM_PROFILE_PICTURE", "Play with this picture?"}},
        {235, {"PROFILE_PICTURE_TITLE", "Your picture"}},
        {236, {"BUTTON_PLAY", "Play"}},
        {237, {"BUTTON_SAVE", "Save"}},
        {242, {"BUTTON_RESTART", "Restart"}},
        {243, {"RESULTS_TITLE", "Results"}},
        {244, {"PAUSE_RESUME", "Resume"}},
        {245, {"BUTTON_TRY_AGAIN", "Try again"}},
        {248, {"GAME_MODE_ONE_PLAYER", "One player"}},
        {250, {"EXTRAS_SETTINGS", "Settings"}},
        {251, {"MAIN_RACE", "Race"}},
        {252, {"MAIN_ADVENTURE", "Adventure"}},
        {253, {"RESULTS_TITLE_NO_WINNER", "Level over"}},
        {254, {"BUTTON_UNLOCK", "Unlock"}},
        {255, {"BUTTON_YES", "Yes"}},
        {256, {"LEVEL_SAMPLE_HANDHELD", "Sample Handheld Tower"}},
        {257, {"LEVEL_SAMPLE_RACE", "Sample Race"}},
        {258, {"LEVEL_SAMPLE_SKY", "Sample Sky Dive"}},
        {259, {"EXTRAS_HANDHELD", "Handheld link"}},
        {260, {"SLIDER_QUIET", "Quiet"}},
        {261, {"SLIDER_MUSIC", "Music"}},
        {262, {"SLIDER_LOUD", "Loud"}},
        {263, {"SETTINGS_VOLUME", "Volume"}},
        {264, {"SLIDER_LOW", "Low"}},
        {265, {"SLIDER_EFFECTS", "Sound effects"}},
        {267, {"CONFIRM_LEAVE_PLAYERS", "Go back? The players who joined will leave."}},
        {272, {"SAVE_KEEP_DAMAGED_DATA", "Keep the save data"}},
        {273, {"SAVE_CONTINUE_WITHOUT_SAVING", "Continue without saving"}},
        {275, {"SAVE_DELETE_DAMAGED_DATA", "Delete the save data"}},
        {280, {"LEVEL_SAMPLE_WORLD", "Sample Harbour"}},
        {281, {"LEVEL_SAMPLE_WORLD_HANDHELD", "Sample Handheld Harbour"}},
        {286, {"SAVE_NOT_ENOUGH_SPACE", "There is not enough room in the save memory. %s must be free to save."}},
        {287, {"SAVE_TOO_MANY_FILES", "There are too many files in the save memory to save."}},
        {290, {"LEVEL_SAMPLE_SKY_COURSE", "Sample Sky Course"}},
        {291, {"SAVE_MANAGE_DATA", "Manage save data"}},
        {292, {"LEVEL_SAMPLE_PRINCE", "Sample Prince's Flight"}},
        {294, {"LEVEL_SAMPLE_AIRPLANE", "Sample Bomber"}},
        {295, {"LEVEL_SAMPLE_PRACTICE", "Sample Practice Tower"}},
        {296, {"LEVEL_SAMPLE_PIBBETS", "Sample Pibbet Reef"}},
        {297, {"SAVE_MEMORY_CORRUPTED", "The save memory is corrupted."}},
        {300, {"LEVEL_SAMPLE_VILLAGE", "Sample Village"}},
        {320, {"SPLASH_NOTICE_PRERELEASE", "Velbin 0.8: a pre-release of the sample game."}},
        {359, {"LEVEL_SAMPLE_TOWER", "Sample Tower"}},
        {360, {"LEVEL_SAMPLE_COOP", "Sample Co-op Tower"}},
        {361, {"LEVEL_SAMPLE_PIRATE", "Sample Pirate Joust"}},
        {400,
         {"PROMPT_TURN", "Stacks of shapes fall from the chute. Press B to turn the platform under a falling stack."}},
        {401,
         {"PROMPT_MATCH",
          "Turn the slot of the stack's own shape under it. On any other slot the stack loses a shape."}},
        {402,
         {"PROMPT_GOAL", "Bring every kind of shape down to the bottom to win. Lose two shapes and the tower falls."}},
        {403, {"PROMPT_GO", "Ready? Go!"}},
        {404, {"PROMPT_TURN_BOTH", "B turns the platform one way, Z on the Nunchuk turns it back the other way."}},
        {405, {"PROMPT_DROP", "In a hurry? Press down on the cross pad and the falling stack drops faster."}},
        {406, {"PROMPT_GOAL_ANY", "Bring every kind of shape down to the bottom. Lose too many and the tower falls."}},
        {407,
         {"PROMPT_NET",
          "Shapes knocked off the tower can be saved: swing the pointer through them to catch them in your net."}},
        {408,
         {"PROMPT_THROW", "Creatures climb onto your stacks. Point at one and press A to knock it off with a hammer."}},
        {409, {"PROMPT_RACE", "Race side by side up your own towers: the first to finish wins."}},
        {410,
         {"PROMPT_ATTACK",
          "Landing stacks fills your charge bar. When it is full, press A to send your rival an attack."}},
        {411, {"PROMPT_COOP", "Two players share this tower: each of you turns the platform with B."}},
        {412, {"PROMPT_VILLAGE", "This tower turns slowly over the village square: start your turns early."}},
        {413,
         {"PROMPT_GADGETS", "Flippers, clamshells and mines stand in the stacks' way. Watch where each stack goes."}},
        {414,
         {"PROMPT_BUTTERFLIES", "Butterflies carry stacks back up. Circle the pointer to spin a twirling platform."}},
        {415, {"PROMPT_YETI", "A yeti sleeps beside this tower. He wakes when the first platform is full."}},
        {416, {"PROMPT_YETI_FIGHT", "He twists the platforms and blows on the stacks. Keep turning them back."}},
        {417, {"PROMPT_BOSS_WIN", "Finish the tower to beat him."}},
        {418,
         {"PROMPT_ROBOT", "A robot walks in when a stack first lands on the third platform. Point at a switch on it "
                          "and press A to stop that limb."}},
        {419,
         {"PROMPT_VAMPIRE",
          "The vampire's bats grab shapes from your stacks. Swing the pointer through them to net them."}},
        {420, {"PROMPT_VAMPIRE_HAMMER", "When he lands, point at him and press A to throw your hammer."}},
        {421, {"PROMPT_VAMPIRE_WIN", "Catch his last bat to beat him."}},
        {422, {"PROMPT_APE", "Biplanes circle the tower. Point at one and press A to throw a hammer at it."}},
        {423, {"PROMPT_APE_WIN", "A falling plane downs every plane it meets. Down 35 of them to win."}},
        {424,
         {"PROMPT_SQUID", "The squid's weak points open for a few seconds at a time. Hit each of them with a hammer "
                          "while it is open."}},
        {425, {"PROMPT_SQUID_ARMS", "Its arms slam across the stacks' way. Let the stacks fall between them."}},
        {426,
         {"PROMPT_SKY", "Steer round the rings with the Nunchuk stick and fly through the chains of shapes. Press A to "
                        "fire a shape ahead."}},
        {427,
         {"PROMPT_SKY_BOSS",
          "Steer with the Nunchuk stick. Point at the boss and press A to fire shapes until its parts break off."}},
        {428, {"PROMPT_NET_BATS", "Swing the pointer through the bats to catch them in your net."}},
        {2010, {"LEVEL_SAMPLE_GADGETS", "Sample Gadget Tower"}},
        {2020, {"LEVEL_SAMPLE_RULES", "Sample Butterfly Tower"}},
        {2040, {"LEVEL_SAMPLE_WRECK", "Sample Wreck Tower"}},
        {2050, {"LEVEL_SAMPLE_SCENERY", "Sample Scenery Tower"}},
        {2060, {"LEVEL_SAMPLE_LAVA_HANDHELD", "Sample Lava Handheld Tower"}},
        {2070, {"LEVEL_SAMPLE_ICE_HANDHELD", "Sample Ice Handheld Tower"}},
    };
    // The table runs to the highest id named.
    std::vector<STestString> strings(size_t(std::end(named)[-1].first) + 1);
    for (const auto& [id, string] : named) {
        strings[size_t(id)] = {string.name, english ? string.text : ""};
    }
    return strings;
}

TEST(MkdiscTest, TheSampleSourcesWriteTheSampleDiscTheSameEveryTime) {
    const fs::path scratch = makeScratchDirectory("mkdisc_");
    const fs::path first = scratch / "first", second = scratch / "nested" / "second";
    const SCommandRun run = runMkdisc(kSampleSources.string() + " " + first.string());
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(runMkdisc(kSampleSources.string() + " " + second.string()).status, 0);

    std::map<std::string, std::string> expected;
    // The sample levels of the grass environment: a tower, the sky dive and the meadow (a tower whose
    // start plays a movie: the environment's last level, the one the handheld unlocks); the harbour,
    // the bomber, the co-op tower and the pirate joust (a minigame) above the water, ending on a second
    // row of the harbour's file (the handheld one of that environment); the yeti and the village in the
    // ice's; the reef and the practice towers of the underwater environment with the gadget tower second
    // among them, the butterfly tower third and the scenery's last before its handheld row, then the sky
    // course and the zeppelin in the whale's, which bring the vampire's level (the cavern's, after the
    // robot's in the lava's) and the ape's (the city's, before the prince) to the hammer's levels, each
    // environment ending on a handheld row; the squid boss's tower alone in the spinning tower's
    // environment (the one environment whose last level is no handheld level); and the race, the
    // table's last row, where no level's next level is it and its own next level is none.
    std::vector<SLevelTableRowSpec> rows = {{"SampleTower.lvl", "LEVEL_SAMPLE_TOWER", 0, 0, 0},
                                            {"SampleSky.lvl", "LEVEL_SAMPLE_SKY", 1, 0, 0},
                                            {"SampleMeadow.lvl", "LEVEL_SAMPLE_HANDHELD", 0, 0, 0},
                                            {"SampleYeti.lvl", "LEVEL_SAMPLE_YETI", 0, 2, 0},
                                            {"SampleVillage.lvl", "LEVEL_SAMPLE_VILLAGE", 0, 2, 0},
                                            {"SampleYeti.lvl", "LEVEL_SAMPLE_ICE_HANDHELD", 0, 2, 0},
                                            {"SampleWorld.lvl", "LEVEL_SAMPLE_WORLD", 0, 3, 0},
                                            {"SampleAirplane.lvl", "LEVEL_SAMPLE_AIRPLANE", 1, 3, 0},
                                            {"SampleCoop.lvl", "LEVEL_SAMPLE_COOP", 0, 3, 0},
                                            {"SamplePirate.lvl", "LEVEL_SAMPLE_PIRATE", 2, 3, 0},
                                            {"SampleWorld.lvl", "LEVEL_SAMPLE_WORLD_HANDHELD", 0, 3, 0},
                                            {"SamplePibbets.lvl", "LEVEL_SAMPLE_PIBBETS", 0, 4, 0},
                                            {"SampleGadgets.lvl", "LEVEL_SAMPLE_GADGETS", 0, 4, 0},
                                            {"SampleRules.lvl", "LEVEL_SAMPLE_RULES", 0, 4, 0},
                                            {"SampleTower.lvl", "LEVEL_SAMPLE_PRACTICE", 0, 4, 0},
                                            {"SampleWreck.lvl", "LEVEL_SAMPLE_WRECK", 0, 4, 0},
                                            {"SampleScenery.lvl", "LEVEL_SAMPLE_SCENERY", 0, 4, 0},
                                            {"SampleTower.lvl", "LEVEL_SAMPLE_HANDHELD", 0, 4, 0},
                                            {"SampleSkyCourse.lvl", "LEVEL_SAMPLE_SKY_COURSE", 1, 5, 0},
                                            {"SampleZeppelin.lvl", "LEVEL_SAMPLE_ZEPPELIN", 1, 5, 0},
                                            {"SampleTower.lvl", "LEVEL_SAMPLE_HANDHELD", 0, 5, 0},
                                            {"SampleRobot.lvl", "LEVEL_SAMPLE_ROBOT", 0, 6, 0},
                                            {"SampleRobot.lvl", "LEVEL_SAMPLE_LAVA_HANDHELD", 0, 6, 0},
                                            {"SampleVampire.lvl", "LEVEL_SAMPLE_VAMPIRE", 0, 1, 0},
                                            {"SampleTower.lvl", "LEVEL_SAMPLE_HANDHELD", 0, 1, 0},
                                            {"SampleApe.lvl", "LEVEL_SAMPLE_APE", 0, 7, 0},
                                            {"SamplePrince.lvl", "LEVEL_SAMPLE_PRINCE", 1, 7, 0},
                                            {"SampleTower.lvl", "LEVEL_SAMPLE_HANDHELD", 0, 7, 0},
                                            {"SampleSquid.lvl", "LEVEL_SAMPLE_SQUID", 0, 10, 0},
                                            {"SampleRace.lvl", "LEVEL_SAMPLE_RACE", 0, 0, 1}};
    expected["data/levelprops.dat"] = makeLevelTable(rows);
    expected["data/tweak.txt"] = readDiscFile(kSampleSources / "data" / "tweak.txt");
    for (const char* language : {"en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES", "it", "de", "ja", "pt", "nl",
                                 "ko", "cs", "hu", "pl", "ru", "ch"}) {
        const std::string path = std::string("world/") + language + "/msglist.txt";
        expected[path] = readDiscFile(kSampleSources / path);
        EXPECT_EQ(expected[path].substr(0, 20), "Velbin message list\n") << path;
    }
    expected["art/white.tex"] = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
    expected["art/_swatch_gray_000.tex"] = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x000000FFu; })});
    // The splash pictures and the effects' textures, one colour each (0xRRGGBBAA).
    const std::pair<const char*, uint32_t> solid[] = {
        {"art/Splash/Screen1.tex", 0x2850A0FFu}, {"art/Splash/Screen2.tex", 0xC8A028FFu},
        {"art/Splash/Screen3.tex", 0x28A078FFu}, {"art/Splash/Screen4.tex", 0xA03C8CFFu},
        {"art/ui/Button.tex", 0xFFFFFFFFu},      {"art/hotspot1.tex", 0xFFFFFFFFu},
        {"art/spikeyglow.tex", 0xFFFFFFFFu},     {"art/glowSoft2.tex", 0xFFFFFFFFu},
    };
    for (const auto& file : solid) {
        const uint32_t colour = file.second;
        expected[file.first] = makeTexFile(3, {makeTestImage(8, 8, [colour](int, int) { return colour; })});
    }
    // The splash straps of each language a region shows in its own words, alike in colour.
    const std::pair<const char*, std::vector<const char*>> straps[] = {
        {"NOE", {"English", "Dutch", "French", "German", "Italian", "Spanish"}},
        {"NOA", {"English", "French", "Spanish"}},
    };
    for (const auto& [region, languages] : straps) {
        for (const char* language : languages) {
            const std::string stem = std::string("_") + region + "_" + language + ".tex";
            expected["art/Splash/strapA" + stem] =
                makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x203060FFu; })});
            expected["art/Splash/strapB" + stem] =
                makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x602030FFu; })});
        }
    }
    // The front end's pictures, each its PNG source as a 32-bit texture.
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSampleSources)) {
        const std::string source = entry.path().lexically_relative(kSampleSources).generic_string();
        if (source.size() > 8 && source.compare(source.size() - 8, 8, ".tex.png") == 0) {
            expected[source.substr(0, source.size() - 4)] = texOfPicture(readDiscFile(entry.path()));
            ++pictures;
        }
    }
    EXPECT_GE(pictures, 100);
    // The save banner's pictures, their texels in the banner's tiles.
    for (const char* name : {"banner.tga", "icon.tga"}) {
        expected[name] = makeBannerPicture(pictureOfPng(readDiscFile(kSampleSources / (std::string(name) + ".png"))));
    }
    for (const auto& file : stockMaterialFiles()) {
        expected[file.first] = file.second;
    }
    // Japanese text draws with a font of its own, the ROM font's glyphs so far; the Roman font is
    // DejaVu Sans, whose glyphs are its kind's test's concern: here, all of ISO 8859-1 that prints.
    for (const auto& file : sampleRomanFontFiles()) {
        std::string japanese = file.first;
        japanese.replace(japanese.find("FontRoman"), 9, "FontJapanese1");
        expected[japanese] = file.second;
    }
    for (const auto& language : kLanguageFiles) {
        STestStringMap map;
        map.strings = sampleStrings(std::string(language.first) == "EnglishUnitedStates(en-us)");
        expected[lsmPathOf(language)] = makeLsmFile(map);
    }
    // The four channels whose volumes the front end sets, one priority, and the front end's
    // cues on the effects channel (in name order, as lookups need), each playing a short sound
    // of its own name.
    const char* const frontEndCues[] = {"BonusPoints",        "MenuHover",    "MenuOkPressed",  "MenuScroll",
                                        "PibbetAppear",       "PickupHit",    "PlatformRotate", "ProfilePickUp",
                                        "ResultsScreenChime", "TutorialChime"};
    SSoundDefinitionDesc sound;
    sound.priorityFadeTime = 0.5f;
    for (const char* name : frontEndCues) {
        SSoundCueDesc desc;
        desc.name = name;
        desc.sounds = {soundOfSamples({name}, false, std::string(name) == "ResultsScreenChime" ? 2 : 0)};
        sound.cues.push_back(desc);
    }
    // The effects' samples: how long the engine reads each as, and whether it loops. A sound's
    // timbre is its kind's test's concern; its length is the disc's, since a cue's instance lives
    // as long as its sound, and a start refused at its cue's limit draws nothing from the random
    // generator that the stacks follow.
    struct SSampleLength {
        const char* sample;
        int32_t samples; // at 32000 Hz
        bool loop;
    };
    const SSampleLength effects[] = {{"BonusPoints", 6400, false},
                                     {"MenuHover", 2560, false},
                                     {"MenuOkPressed", 3200, false},
                                     {"MenuScroll", 1280, false},
                                     {"PibbetAppear", 4800, false},
                                     {"PickupHit", 2560, false},
                                     {"PlatformRotate", 6400, false},
                                     {"ProfilePickUp", 3840, false},
                                     {"ResultsScreenChime", 9600, false},
                                     {"TutorialChime", 8000, false},
                                     // the tower's landings, chime and rumble, and the ambience
                                     {"ShapeLand", 3840, false},
                                     {"TowerChime", 9600, false},
                                     {"TowerRumble", 12800, false},
                                     {"AmbientGrass", 64000, true},
                                     // the sky dive's shot, hurt, wind and blast
                                     {"SkyShoot", 1920, false},
                                     {"SkyHurt", 8000, false},
                                     {"SkyWind", 64000, true},
                                     {"SkyBoom", 12800, false},
                                     // the squid boss's pain
                                     {"SquidBossPain", 8000, false},
                                     // the robot's whirrs, steps, power and running loop
                                     {"RoboWhirrA", 6400, false},
                                     {"RoboWhirrB", 6400, false},
                                     {"RoboStepA", 4800, false},
                                     {"RoboStepB", 4800, false},
                                     {"RoboPowerDown", 16000, false},
                                     {"RoboPowerUp", 16000, false},
                                     {"RoboBlocked", 4800, false},
                                     {"RoboRand", 8000, false},
                                     {"RoboRunning", 64000, true},
                                     // the vampire's hiss, his bats' wings, and the ape's planes' engines
                                     {"VampireHiss", 9600, false},
                                     {"BatWings", 16000, true},
                                     {"PlaneEngine", 16000, true},
                                     // the harbour's sea, and its knocks, breaks and machines
                                     {"AmbientSea", 64000, true},
                                     {"HarbourThud", 4800, false},
                                     {"HarbourScrape", 6400, false},
                                     {"HarbourRumble", 64000, true},
                                     {"HarbourShatter", 9600, false},
                                     {"HarbourClick", 1600, false},
                                     {"HarbourWhirr", 64000, true},
                                     {"HarbourHum", 64000, true},
                                     {"HarbourCreak", 64000, true},
                                     // the yeti's voice, steps, breath and the thrown platform
                                     {"YetiGrunt", 11200, false},
                                     {"YetiPain", 9600, false},
                                     {"YetiUpset", 16000, false},
                                     {"YetiYell", 19200, false},
                                     {"Splash", 4800, false},
                                     {"YetiFootFall", 9600, false},
                                     {"YetiLaugh", 16000, false},
                                     {"YetiIceBreath", 25600, false},
                                     {"YetiCry", 64000, true},
                                     {"YetiIdleBreath", 64000, true},
                                     {"YetiGrowl", 22400, false},
                                     {"YetiPlatformHit", 8000, false},
                                     {"YetiPlatformLand", 12800, false},
                                     // the village's people's steps
                                     {"Footstep", 1920, false}};
    // The music: the front end's four layers, the tower's, the sky dive's and course's and the
    // three sky bosses' three each, every layer the looping mix its score makes of it.
    for (const char* piece : {"Title", "Badlands", "Skyfall", "Cloudhop", "Airship", "Bomber", "Prince"}) {
        SMusicScore score;
        SScoreFault fault;
        ASSERT_TRUE(
            readMusicScore(readDiscFile(kSampleSources / "sound" / (std::string(piece) + ".score")), score, fault))
            << piece << " line " << fault.line << ": " << fault.expected;
        SSampleFileOptions looping;
        looping.loop = true;
        for (size_t layer = 0; layer < score.layers.size(); ++layer) {
            expected["sound/" + score.layers[layer].sample + ".smp"] =
                sampleFileBytes(synthPcm16(renderScoreLayer(score, layer, 32000)), looping);
        }
    }
    struct SLevelCue {
        const char* cue;
        const char* sample;
        float pitch;
        int channel; // 0 effects, 2 music, 3 ambience
    };
    const SLevelCue levelCues[] = {
        {"ShapeLand1", "ShapeLand", 1.0f, 0},
        {"ShapeLand2", "ShapeLand", 1.1f, 0},
        {"ShapeLand3", "ShapeLand", 1.2f, 0},
        {"ShapeLand4", "ShapeLand", 1.3f, 0},
        {"ShapeLand5", "ShapeLand", 1.4f, 0},
        {"ShapeLand6", "ShapeLand", 1.5f, 0},
        {"ShapeBounce", "ShapeLand", 1.8f, 0},
        {"PibbetFall", "ShapeLand", 0.7f, 0},
        {"Sproing", "ShapeLand", 2.0f, 0},
        {"HammerThrow", "ShapeLand", 1.6f, 0},
        {"CompleteStar", "TowerChime", 1.0f, 0},
        {"CompleteTriangle", "TowerChime", 1.125f, 0},
        {"CompleteSquare", "TowerChime", 1.25f, 0},
        {"CompleteCircle", "TowerChime", 1.333f, 0},
        {"CompleteHeart", "TowerChime", 1.5f, 0},
        {"WinStage", "TowerChime", 0.75f, 0},
        {"SkydivePickupShape", "TowerChime", 1.75f, 0},
        {"PickupSpawned", "TowerChime", 2.0f, 0},
        {"GuruTimeFadeTick", "TowerChime", 3.0f, 0},
        {"Switch", "TowerChime", 2.5f, 0},
        {"LoseStage", "TowerRumble", 1.0f, 0},
        {"TowerCollapse", "TowerRumble", 0.8f, 0},
        {"StackIceShatter", "TowerRumble", 2.0f, 0},
        {"Drill01", "TowerRumble", 1.5f, 0},
        {"Drill02", "TowerRumble", 1.7f, 0},
        {"Scrub", "TowerRumble", 2.2f, 0},
        {"Booster", "TowerRumble", 1.2f, 0},
        {"ShapePoofOut", "TowerRumble", 2.4f, 0},
        {"PibbetSound1", "TowerRumble", 3.0f, 0},
        {"PibbetSound2", "TowerRumble", 3.2f, 0},
        {"PibbetSound3", "TowerRumble", 3.4f, 0},
        {"PibbetSound4", "TowerRumble", 3.6f, 0},
        {"PrinceVoice", "TowerRumble", 1.4f, 0},
        {"MusicBadlandsA", "MusicBadlands", 1.0f, 2},
        {"MusicBadlandsB", "MusicBadlandsB", 1.0f, 2},
        {"MusicBadlandsC", "MusicBadlandsC", 1.0f, 2},
        {"MusicSkyfallA", "MusicSkyfall", 1.0f, 2},
        {"MusicSkyfallB", "MusicSkyfallB", 1.0f, 2},
        {"MusicSkyfallC", "MusicSkyfallC", 1.0f, 2},
        {"MusicCloudhopA", "MusicCloudhop", 1.0f, 2},
        {"MusicCloudhopB", "MusicCloudhopB", 1.0f, 2},
        {"MusicCloudhopC", "MusicCloudhopC", 1.0f, 2},
        {"MusicAirshipA", "MusicAirship", 1.0f, 2},
        {"MusicAirshipB", "MusicAirshipB", 1.0f, 2},
        {"MusicAirshipC", "MusicAirshipC", 1.0f, 2},
        {"MusicBomberA", "MusicBomber", 1.0f, 2},
        {"MusicBomberB", "MusicBomberB", 1.0f, 2},
        {"MusicBomberC", "MusicBomberC", 1.0f, 2},
        {"MusicPrinceA", "MusicPrince", 1.0f, 2},
        {"MusicPrinceB", "MusicPrinceB", 1.0f, 2},
        {"MusicPrinceC", "MusicPrinceC", 1.0f, 2},
        {"Swell1", "Swell1", 1.0f, 2},
        {"Swell2", "Swell2", 1.0f, 2},
        {"Swell3", "Swell3", 1.0f, 2},
        {"Swell4", "Swell4", 1.0f, 2},
        {"AmbientGrassCaveIce", "AmbientGrass", 1.0f, 3},
        // the sky dive's
        {"SkydiveShootShape", "SkyShoot", 1.0f, 0},
        {"SkydiveVelbinHurt", "SkyHurt", 1.0f, 0},
        {"SkydiveVelbinDies", "SkyHurt", 0.7f, 0},
        {"SkydivePibbetKilled", "SkyBoom", 1.5f, 0},
        {"SkydiveShapeDoorLockUnlocked", "TowerChime", 1.5f, 0},
        {"SkydiveShapeDoorUnlocked", "TowerChime", 1.25f, 0},
        {"SkydiveOutOfAmmo", "SkyShoot", 0.5f, 0},
        {"SkydivePibbetFormationFlyIn", "SkyWind", 0.8f, 0},
        {"SkydivePibbetFormationFlyOut", "SkyWind", 1.2f, 0},
        {"SkydivePibbetRocketeerJetEngine", "SkyWind", 2.0f, 0},
        {"SkydivePibbetFallsPast", "SkyWind", 1.5f, 0},
        {"SkydiveAmbientWind", "SkyWind", 1.0f, 3},
        {"SkyBossZeppelinNonEffectiveHit", "SkyShoot", 0.8f, 0},
        {"SkyBossZeppelinEffectiveHit", "SkyBoom", 1.0f, 0},
        {"SkyComboMilestone1Achieved", "TowerChime", 1.5f, 0},
        {"SkyComboMilestone2Achieved", "TowerChime", 2.0f, 0},
        {"SkyBombDetonation", "SkyBoom", 1.0f, 0},
        {"jetPackHit", "SkyHurt", 1.2f, 0},
        {"JetPackHit2", "SkyHurt", 1.4f, 0},
        {"JetPackFly", "SkyWind", 1.0f, 0},
        // the squid boss's pain, and the spinning tower's ambience
        {"SquidBossPain", "SquidBossPain", 1.0f, 0},
        {"AmbientWind", "AmbientGrass", 0.8f, 3},
        // the robot's, and the lava's ambience
        {"RoboWhirrA", "RoboWhirrA", 1.0f, 0},
        {"RoboWhirrB", "RoboWhirrB", 1.0f, 0},
        {"RoboStepA", "RoboStepA", 1.0f, 0},
        {"RoboStepB", "RoboStepB", 1.0f, 0},
        {"RoboPowerDown", "RoboPowerDown", 1.0f, 0},
        {"RoboPowerUp", "RoboPowerUp", 1.0f, 0},
        {"RoboBlocked", "RoboBlocked", 1.0f, 0},
        {"RoboRand", "RoboRand", 1.0f, 0},
        {"RoboRunning", "RoboRunning", 1.0f, 0},
        {"AmbientLava", "AmbientGrass", 0.6f, 3},
        // the vampire's and his bats', then the ape's planes'
        {"VampLastBat", "VampireHiss", 0.7f, 0},
        {"VampPoofIn", "VampireHiss", 1.2f, 0},
        {"VampPoofOut", "VampireHiss", 0.9f, 0},
        {"VampCoffinLand", "TowerRumble", 0.6f, 0},
        {"VampBatCaught", "BatWings", 1.6f, 0},
        {"BatWind", "BatWings", 1.0f, 0},
        {"VampCreak", "VampireHiss", 0.5f, 0},
        {"VampSuck", "VampireHiss", 0.8f, 0},
        {"VampBatGrabbedShape", "BatWings", 2.0f, 0},
        {"VampHit", "VampireHiss", 1.5f, 0},
        {"PlaneExplosion", "SkyBoom", 0.6f, 0},
        {"PlaneIdle", "PlaneEngine", 1.0f, 0},
        {"PlaneDive", "SkyWind", 1.8f, 0},
        {"PlaneHit", "SkyBoom", 1.3f, 0},
        // the above-water environment's ambience
        {"AmbientAbovewater", "AmbientSea", 1.0f, 3},
        // the underwater environment's, the same sea lower
        {"AmbientUnderwater", "AmbientSea", 0.7f, 3},
        // the harbour's crates, glass, switches, fan, lift, hinges, beacon and barrel
        {"CrateImpact", "HarbourThud", 1.0f, 0},
        {"CrateScrape", "HarbourScrape", 1.0f, 0},
        {"CrateTumble", "HarbourRumble", 1.0f, 0},
        {"GlassBreak", "HarbourShatter", 1.0f, 0},
        {"glass/break", "HarbourShatter", 1.5f, 0},
        {"LightSwitch", "HarbourClick", 1.0f, 0},
        {"FanSpinUp", "HarbourWhirr", 0.7f, 0},
        {"FanLoop", "HarbourWhirr", 1.0f, 0},
        {"FanSpinDown", "HarbourWhirr", 0.5f, 0},
        {"LiftStart", "HarbourClick", 0.8f, 0},
        {"LiftStop", "HarbourClick", 0.6f, 0},
        {"LiftMove", "HarbourHum", 1.0f, 0},
        {"HingeBend", "HarbourCreak", 1.0f, 0},
        {"HingeClick", "HarbourClick", 1.2f, 0},
        {"BeaconHum", "HarbourHum", 1.5f, 0},
        {"BarrelBreak", "HarbourShatter", 0.5f, 0},
        {"levels/0physics_demo2/gravity_pull_1", "HarbourRumble", 0.8f, 0},
        {"levels/0physics_demo2/gravity_pull_2", "HarbourRumble", 1.2f, 0},
        // the yeti's, the thrown platform's and the footsteps' splash
        {"YetiGrunt", "YetiGrunt", 1.0f, 0},
        {"YetiPain", "YetiPain", 1.0f, 0},
        {"YetiUpset", "YetiUpset", 1.0f, 0},
        {"YetiYell", "YetiYell", 1.0f, 0},
        {"Splash", "Splash", 1.0f, 0},
        {"YetiFootFall", "YetiFootFall", 1.0f, 0},
        {"YetiLaugh", "YetiLaugh", 1.0f, 0},
        {"YetiIceBreath", "YetiIceBreath", 1.0f, 0},
        {"YetiCry", "YetiCry", 1.0f, 0},
        {"YetiIdleBreath", "YetiIdleBreath", 1.0f, 0},
        {"YetiGrowl", "YetiGrowl", 1.0f, 0},
        {"YetiPlatformHit", "YetiPlatformHit", 1.0f, 0},
        {"YetiPlatformLand", "YetiPlatformLand", 1.0f, 0},
    };
    // The looping effects' cues (on the effects channel): the harbour's, the bats' wings and the
    // planes' engines.
    const char* const loopingEffects[] = {"CrateTumble", "FanLoop", "LiftMove", "HingeBend",
                                          "BeaconHum",   "BatWind", "PlaneIdle"};
    struct SPlacedCue {
        const char* cue;
        float minDist, maxDist;
    };
    const SPlacedCue placedCues[] = {
        {"CrateImpact", 5, 300},
        {"CrateScrape", 5, 300},
        {"CrateTumble", 5, 300},
        {"GlassBreak", 5, 300},
        {"glass/break", 5, 300},
        {"FanSpinUp", 5, 300},
        {"FanLoop", 5, 300},
        {"FanSpinDown", 5, 300},
        {"LiftStart", 5, 300},
        {"LiftStop", 5, 300},
        {"LiftMove", 5, 300},
        {"HingeBend", 5, 300},
        {"HingeClick", 5, 300},
        {"BeaconHum", 5, 300},
        {"BarrelBreak", 5, 300},
        {"PlaneIdle", 10, 1000},
        {"PlaneDive", 10, 1000},
        {"PlaneExplosion", 10, 1000},
        {"PlaneHit", 10, 1000},
        {"SkyBossZeppelinEffectiveHit", 10, 1000},
        {"SkydivePibbetRocketeerJetEngine", 10, 1000},
    };
    for (const SLevelCue& cue : levelCues) {
        SSoundCueDesc desc;
        desc.name = cue.cue;
        desc.pitch = cue.pitch;
        desc.channel = cue.channel;
        // Level music streams from the disc; the tower's chime is loaded when it first plays.
        const int cacheControl = std::string(cue.cue).starts_with("Music") ? 1
                                 : std::string(cue.sample) == "TowerChime" ? 2
                                                                           : 0;
        desc.sounds = {soundOfSamples({cue.sample}, false, cacheControl)};
        desc.sounds[0].children[0].loop =
            cue.channel != 0 || std::find_if(std::begin(loopingEffects), std::end(loopingEffects), [&](const char* n) {
                                    return std::string(n) == cue.cue;
                                }) != std::end(loopingEffects);
        // Sounds the game starts where something stands are heard from there: panned to its
        // side of the listener, quieter far off.
        for (const SPlacedCue& placed : placedCues) {
            if (std::string(placed.cue) == cue.cue) {
                desc.spatial = true;
                desc.minDist = placed.minDist;
                desc.maxDist = placed.maxDist;
            }
        }
        sound.cues.push_back(desc);
    }
    // A character's step on each kind of ground, all one sample, heard from the character.
    for (const char* ground :
         {"df", "no", "co", "di", "gr", "me", "wa", "wo", "ma", "mu", "ca", "bl", "gl", "gv", "lv",
          "br", "fl", "sn", "ra", "pl", "sh", "dr", "cr", "ta", "hl", "bp", "ws", "as", "gb", "cb"}) {
        SSoundCueDesc desc;
        desc.name = std::string("character/FIXME/footstep/footstep_") + ground;
        desc.spatial = true;
        desc.minDist = 2.0f;
        desc.maxDist = 200.0f;
        desc.sounds = {soundOfSamples({"Footstep"})};
        sound.cues.push_back(desc);
    }
    expected["sound/VelbinWii.snb"] = soundDefinitionBytes(sound);
    // The smallest skeleton with an animation: an arm that waves once a second.
    SAnimFileDesc wave;
    wave.frames = 30;
    SKeyDesc still, raised, back;
    raised.frame = 15;
    raised.v[2] = 45.0f * 32768.0f / 180.0f; // bank, in 16-bit angle units
    back.frame = 29;
    wave.tracks = {{"Arm", {8, {still, raised, back}, -1}}};
    expected["animations/Wave.ani"] = writeAnimationFile(wave);
    SSkeletonDesc waver = chainSkeletonDesc(2);
    waver.bones[0].name = "Root";
    waver.bones[1].name = "Arm";
    SAnimationDesc waving;
    waving.name = "Wave";
    waving.fileName = "Wave.ani";
    waving.frames = 30;
    waving.nextAnimation = -2;
    waver.animations = {waving};
    expected["skeletal/Waver.skb"] = writeSkeletonFile(waver);
    // The tower's skeletons: the creature's (its walking and platform models share it, the
    // platform one plays animation 1; the sky dive's creatures play its animations under the
    // names the sky dive looks up), the net's (its rims follow the bag while animation 2 plays,
    // the tipping out) and the shooter's plant; and the sky divers'. The game looks their
    // animations up by name.
    struct SSampleSkeleton {
        const char* file;
        std::vector<std::pair<const char*, int>> bones;                         // name, parent
        std::vector<std::tuple<const char*, int, int, const char*>> animations; // name, frames, next, file
        int head;
    };
    const SSampleSkeleton towerSkeletons[] = {
        {"CharacterPibbetTower",
         {{"Root", -1}, {"Body", 0}, {"Head", 1}, {"FootL", 0}, {"FootR", 0}},
         {{"PibbetIdle", 40, -2, "PibbetIdle"},
          {"PibbetCheer", 30, -2, "PibbetCheer"},
          {"PibbetWalk", 24, -2, "PibbetWalk"},
          {"CharacterPibbetSkydiverIdle1", 40, -2, "PibbetIdle"},
          {"CharacterPibbetSkydiverAttack", 30, -2, "PibbetCheer"},
          {"CharacterPibbetSkydiverHit", 30, -2, "PibbetCheer"},
          {"CharacterPibbetSkydiverRocketeer", 24, -2, "PibbetWalk"}},
         2},
        {"UiNet",
         {{"Root", -1}, {"Bag", 0}},
         {{"UINetNewIdle1", 40, -2, "UINetNewIdle1"},
          {"UINetNewCatch", 20, 0, "UINetNewCatch"},
          {"UINetNewDumpShapes", 30, 0, "UINetNewDumpShapes"}},
         -1},
        {"PlantFicus",
         {{"Pot", -1}, {"Stem", 0}, {"Leaves", 1}},
         {{"PlantFicusSway", 60, -2, "PlantFicusSway"}, {"PlantFicusStand", 2, -2, "PlantFicusStand"}},
         -1},
        {"VelbinSkydiver",
         {{"Root", -1}, {"ArmL", 0}, {"ArmR", 0}},
         {{"CharacterVelbinSkydiverIdle1", 30, -2, "SkydiverFall"},
          {"CharacterVelbinSkydiverIdle2", 30, -2, "SkydiverFall"},
          {"CharacterVelbinSkydiverHit", 20, -2, "SkydiverHit"},
          {"CharacterVelbinSkydiverHit2", 20, -2, "SkydiverHit"},
          {"CharacterVelbinSkydiverSkyDive", 30, -2, "SkydiverFall"}},
         -1},
    };
    for (const SSampleSkeleton& sample : towerSkeletons) {
        SSkeletonDesc skeleton;
        for (const auto& [name, parent] : sample.bones) {
            SBoneDesc bone;
            bone.name = name;
            bone.parent = parent;
            skeleton.bones.push_back(bone);
        }
        for (const auto& [name, frames, next, file] : sample.animations) {
            SAnimationDesc animation;
            animation.name = name;
            animation.fileName = std::string(file) + ".ani";
            animation.frames = frames;
            animation.nextAnimation = next;
            skeleton.animations.push_back(animation);
        }
        skeleton.headBone = sample.head;
        expected[std::string("skeletal/") + sample.file + ".skb"] = writeSkeletonFile(skeleton);
    }
    // The net's tipping out: the bag pitched over and back, the tag "center" the rims are
    // placed by at the bag's middle.
    SAnimFileDesc dump;
    dump.frames = 30;
    SKeyDesc level, tipped, upright;
    tipped.frame = 15;
    tipped.v[1] = 27307.0f; // 150 degrees in 16-bit angle units, rounded
    upright.frame = 29;
    dump.tracks = {{"Bag", {8, {level, tipped, upright}, -1}}};
    STagDesc centre;
    centre.name = "center";
    centre.bone = "Bag";
    SKeyDesc middle;
    middle.v[1] = -0.4f;
    centre.position.keys = {middle};
    dump.tags = {centre};
    expected["animations/UINetNewDumpShapes.ani"] = writeAnimationFile(dump);
    // The program every level's script is a child of.
    std::string global, assemblyError;
    ASSERT_TRUE(
        kelvoAssemble("global", readDiscFile(kSampleSources / "world" / "global.kelvo.asm"), global, assemblyError))
        << assemblyError;
    expected["world/global.kelvo"] = global;
    // The disc as the game finds it: the archives' members compared with what they unpack to.
    std::map<std::string, std::string> written = discFilesOf(first);
    for (const SSampleLength& effect : effects) {
        const std::string path = std::string("sound/") + effect.sample + ".smp";
        ASSERT_TRUE(written.count(path)) << path;
        CSample read;
        String error;
        CStrList errors;
        CInStreamMemory in(written.at(path).data(), int(written.at(path).size()));
        ASSERT_TRUE(read.readSmpHeader(in, error, errors)) << path << ": " << static_cast<const char*>(error);
        EXPECT_EQ(read.mNumSamples, effect.samples) << path;
        EXPECT_EQ(read.mFormat.mHeader[12] != 0, effect.loop) << path;
        expected[path] = written.at(path);
    }
    // A level's text as it stands, its script as the assembler makes it, and its set as the tool
    // wrote it (its file's mark first).
    const auto expectLevelText = [&](const std::string& name) {
        expected["world/" + name + ".lvl"] = readDiscFile(kSampleSources / "world" / (name + ".lvl"));
    };
    const auto expectScript = [&](const std::string& name) {
        std::string program;
        ASSERT_TRUE(kelvoAssemble(name.c_str(), readDiscFile(kSampleSources / "world" / (name + ".kelvo.asm")), program,
                                  assemblyError))
            << assemblyError;
        expected["world/" + name + ".kelvo"] = program;
    };
    const auto expectSet = [&](const std::string& name) {
        const std::string path = "sets/" + name + ".bst";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x7f\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    };
    // The sprites' bytes are their kind's test's concern, and the check loads them.
    for (const char* sprite : {"Bats",
                               "Bubbles",
                               "CityFaces",
                               "Controls",
                               "Credits",
                               "CrownGlow",
                               "DefaultLoading",
                               "MBaseGlow",
                               "Snowing",
                               "UIShapesComplete",
                               "VelgoHeadsPop",
                               "Volcano",
                               "VortexGlow",
                               "Whalesquirt",
                               "SampleTowerSA1",
                               "SampleTowerSA2",
                               "SampleTowerSA3",
                               "SampleTowerSA4",
                               "SampleMeadowSA1",
                               "SampleMeadowSA2",
                               "SampleMeadowSA3",
                               "SampleMeadowSA4",
                               "SampleTower",
                               "SampleCoop",
                               "SampleSkySA1",
                               "SampleSkySA2",
                               "SampleSkySA3",
                               "SampleSkySA4",
                               "SampleSquidSA1",
                               "SampleSquidSA2",
                               "SampleSquidSA3",
                               "SampleSquidSA4",
                               "SampleRobotSA1",
                               "SampleRobotSA2",
                               "SampleRobotSA3",
                               "SampleRobotSA4",
                               "SampleWorldSA1",
                               "SampleWorldSA2",
                               "SampleWorldSA3",
                               "SampleWorldSA4",
                               "SampleYetiSA1",
                               "SampleYetiSA2",
                               "SampleYetiSA3",
                               "SampleYetiSA4",
                               "SampleVampireSA1",
                               "SampleVampireSA2",
                               "SampleVampireSA3",
                               "SampleVampireSA4",
                               "TutVampireHammer",
                               "TutNetBat",
                               "SampleApeSA1",
                               "SampleApeSA2",
                               "SampleApeSA3",
                               "SampleApeSA4",

                               "SampleVillage",
                               "SampleVillageSA1",
                               "SampleVillageSA2",
                               "SampleVillageSA3",
                               "SampleVillageSA4",
                               "SampleRaceSA1",
                               "SampleRaceSA2",
                               "SampleRaceSA3",
                               "SampleRaceSA4",
                               "SampleCoopSA1",
                               "SampleCoopSA2",
                               "SampleCoopSA3",
                               "SampleCoopSA4",
                               "SamplePirateSA1",
                               "SamplePirateSA2",
                               "SamplePirateSA3",
                               "SamplePirateSA4"}) {
        const std::string path = std::string("data/") + sprite + ".sa";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 8), std::string("SASF\0\0\0\x2F", 8)) << path;
        expected[path] = written.at(path);
    }
    // The front end's models, in the colours of solid textures; their bytes are their kind's
    // test's concern, and the check loads them with their textures.
    const std::pair<const char*, uint32_t> modelColours[] = {
        {"Red", 0xDC2828FFu},
        {"Yellow", 0xF5CD28FFu},
        {"Blue", 0x326EE1FFu},
        {"Green", 0x3CB950FFu},
        {"Pink", 0xEB5AA0FFu},
        {"Grey", 0x8C8C8CFFu},
        {"Stone", 0xAAA091FFu},
        {"Grass", 0x5AAA3CFFu},
        {"Earth", 0x7D5532FFu},
        {"Sky", 0x96C8F0FFu},
        // the other environments' platforms
        {"Rock", 0x6E5A6EFFu},
        {"Ice", 0xDCF0FFFFu},
        {"Sand", 0xE6D296FFu},
        {"Wood", 0x8C643CFFu},
        {"Coral", 0xF0786EFFu},
        {"WhaleSkin", 0x506482FFu},
        {"Lava", 0xF0641EFFu},
        {"Basalt", 0x322828FFu},
        {"Concrete", 0xAAAAAFFFu},
        {"Brick", 0xA04632FFu},
        {"Moon", 0xC8C8CDFFu},
        {"Metal", 0x788291FFu},
        {"Vortex", 0x963CC8FFu},
        {"Dusk", 0x28143CFFu},
        // the ice environment's snowfield and frost
        {"Snow", 0xEBF2FAFFu},
        {"Frost", 0xAFD7F5FFu},
        // the vampire's skin, cloak and lining, the ape's fur and face
        {"Ivory", 0xEBE1C8FFu},
        {"Night", 0x23192DFFu},
        {"Plum", 0x501E5FFFu},
        {"Fur", 0x694428FFu},
        {"Tan", 0xD7AA82FFu},
        // eyes and the net's rim
        {"White", 0xFAFAFAFFu},
        // the village's people
        {"Navy", 0x28326EFFu},
        {"Orange", 0xF08C28FFu},
        {"Skin", 0xE8BE96FFu}};
    for (const auto& [colour, rgba] : modelColours) {
        const uint32_t texel = rgba;
        expected[std::string("art/models/") + colour + ".tex"] =
            makeTexFile(3, {makeTestImage(4, 4, [texel](int, int) { return texel; })});
    }
    std::vector<std::string> models = {"ShapeSquareA", "ShapeTriangleA", "ShapeStarA", "ShapeCircleA", "ShapeHeartA",
                                       "ShapeSquareAGrey", "ShapeTriangleAGrey", "ShapeStarAGrey", "ShapeCircleAGrey",
                                       "ShapeHeartAGrey", "EnvMenuBg", "EnvMenuPlat0", "PhysShapeBody",
                                       "PhysPibbetBody", "PhysPlatformBody",
                                       // the tower's creature drawn still, and a player's hammer
                                       "CharacterTowerPibbet", "CharacterPibbetTowerStatic", "UIHammerG"};
    // Each player's net rim, in two parts.
    for (const char* colour : {"Yellow", "Red", "Blue", "Green"}) {
        models.push_back(std::string("UINet1") + colour);
        models.push_back(std::string("UINet2") + colour);
    }
    // Every environment's three- and four-notch platforms, which the pause screen turns.
    for (const char* environment : {"Grass", "Cavern", "Ice", "Abovewater", "Underwater", "Whale", "Lava", "City",
                                    "Moonbase", "Vortex", "SpinningTower"}) {
        for (const char* notches : {"3", "4"}) {
            models.push_back(std::string("Env") + environment + "Plat" + notches);
        }
    }
    // The tower's: every shape in its three sizes and five looks, the shapes' physical
    // stand-ins, the chests, the attacks, the bonus star, the placeholder and the grass
    // environment's pieces.
    for (const char* shape : {"Square", "Triangle", "Star", "Circle", "Heart"}) {
        for (const char* size : {"A", "B", "C"}) {
            for (const char* look : {"", "Grey", "Burnt", "Frozen", "Wrong"}) {
                const std::string name = std::string("Shape") + shape + size + look;
                if (std::string(size) != "A" || (std::string(look) != "" && std::string(look) != "Grey")) {
                    models.push_back(name);
                }
            }
        }
    }
    for (const char* colour : {"Gold", "Green", "Blue", "Red", "Pink"}) {
        for (const char* size : {"", "2", "3"}) {
            models.push_back(std::string("EnvCollChest") + colour + size);
        }
    }
    for (const char* model :
         {"shapeSquarePhys", "shapeTriPhys", "shapeStarPhys", "shapeCirclePhys", "shapeHeartPhys", "BonusStar",
          "placeholder", "AttackAnvil", "AttackParachute", "AttackMine", "EnvGrassPlat5", "EnvBooster",
          "EnvGrassPlatButterfly", "EnvClamBlock", "EnvGrassDrillHole", "EnvGrassBg",
          // the spinning tower environment's pieces the squid's level loads
          "EnvSpinningTowerPlat5", "EnvSpinningTowerPlatButterfly", "EnvSpinningTowerDrillHole", "EnvSpinningTowerBg",
          // the lava environment's, the robot's body and the switches of its limbs
          "EnvLavaPlat5", "EnvLavaPlatButterfly", "EnvLavaDrillHole", "EnvLavaScene", "CharacterBossRobotStatic",
          "RobotSwitchBase", "RobotSwitchBlade",
          // the above-water environment's pieces the harbour, the co-op tower and the pirate joust load
          "EnvAbovewaterPlat5", "EnvAbovewaterPlatButterfly", "EnvAbovewaterClamBlock", "EnvAbovewaterDrillHole",
          "EnvAbovewaterBg",
          // the cavern's and the vampire's coffin
          "EnvCavernPlat5", "EnvCavernPlatButterfly", "EnvCavernDrillHole", "EnvCavernBg", "VampireCoffin",
          // the ice environment's, and the yeti's icicle, its decoration on the chute and the lump it becomes
          "EnvIcePlat5", "EnvIcePlatButterfly", "EnvIceDrillHole", "EnvIceBg", "EnvIceYetiIciclePlatDeco",
          "EnvIceYetiIcicle", "EnvIceYetiSnowLump"}) {
        models.push_back(model);
    }
    // The sky dive's: the ring, the pickups, the shot, the bomb, the doors and chain shapes of
    // every shape, the creature drawn still, the booster and the mine.
    for (const char* model : {"SkyRing", "SkyHealthPickup", "SkyBulletShape", "SkyBomb", "CharacterPibbetSkydiver",
                              "SkyBooster", "SkyObstacleMine"}) {
        models.push_back(model);
    }
    // The pirate joust's arena.
    models.push_back("miniArena");
    for (const char* shape : {"Star", "Triangle", "Square", "Circle", "Heart"}) {
        models.push_back(std::string("SkyDoor") + shape);
        models.push_back(std::string("SkyShape") + shape);
    }
    for (const std::string& model : models) {
        const std::string path = "models/" + model + ".smb";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x13\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    // The seven definitions the tower's debris pool loads: each one box-shaped body on the first
    // collision mesh of its model (after the model's one part), the mass filling the box. Their
    // models are drawn with a stock material (the game draws shapes and creatures with models
    // of its own), so loading them asks for no texture.
    struct SDebrisBody {
        const char* definition;
        const char* model;
        float mass;
        float size[3];
        float centre[3];
    };
    const SDebrisBody debris[] = {
        {"ShapeSquareStatic", "PhysShapeBody", 2.0f, {0.8f, 0.8f, 0.5f}, {0, 0, 0}},
        {"ShapeCircleStatic", "PhysShapeBody", 2.0f, {0.8f, 0.8f, 0.5f}, {0, 0, 0}},
        {"ShapeTriStatic", "PhysShapeBody", 2.0f, {0.8f, 0.8f, 0.5f}, {0, 0, 0}},
        {"ShapeStarStatic", "PhysShapeBody", 2.0f, {0.8f, 0.8f, 0.5f}, {0, 0, 0}},
        {"ShapeHeartStatic", "PhysShapeBody", 2.0f, {0.8f, 0.8f, 0.5f}, {0, 0, 0}},
        {"CharacterPibbetStatic", "PhysPibbetBody", 3.0f, {0.6f, 0.9f, 0.6f}, {0, 0.45f, 0}},
        {"Platform", "PhysPlatformBody", 200.0f, {9, 2, 9}, {0, -1, 0}},
    };
    for (const SDebrisBody& body : debris) {
        SPhysicsFileDesc file;
        file.models = {body.model};
        file.properties = {SPhysicsPropertiesDesc()};
        SPhysicsDefinitionDesc definition;
        definition.name = body.definition;
        SPhysicsLogicalPartDesc part;
        part.mass = boxMass(body.mass, body.centre, body.size);
        definition.logicalParts = {part};
        SPhysicsCollisionPartDesc shape;
        shape.modelCollisionPart = 1;
        std::copy(body.size, body.size + 3, shape.size);
        std::copy(body.centre, body.centre + 3, shape.centre);
        definition.collisionParts = {shape};
        definition.mass = part.mass;
        file.definitions = {definition};
        expected[std::string("physics/") + body.definition + ".phys2b"] = writePhysicsFile(file);
    }
    // The smallest skinned model: the waving arm's skeleton carrying a body and an arm; its bytes
    // are its kind's test's concern, and the check loads it with its skeleton and textures.
    ASSERT_TRUE(written.count("skeletal/Waver.bfm"));
    EXPECT_EQ(written.at("skeletal/Waver.bfm").substr(0, 16),
              std::string("\x14\0\0\0\x19\0\0\0\x09\0\0\0\x06\0\0\0", 16));
    expected["skeletal/Waver.bfm"] = written.at("skeletal/Waver.bfm");
    // The tower's skinned models (the creature walking, on a platform and jumping on, each
    // player's net and the shooter's plant) and their other animations, loaded by the check.
    // The sky dive's four divers, its rocket and its bomb too.
    for (const char* skinned :
         {"CharacterPibbetTower", "CharacterPibbetPlat", "CharacterPibbetSkydiver", "UiNetYellow", "UiNetRed",
          "UiNetNew", "UiNetGreen", "props/plant_ficus", "CharacterVelbinSkydiverPlayer1",
          "CharacterVelbinSkydiverPlayer2", "CharacterVelbinSkydiverPlayer3", "CharacterVelbinSkydiverPlayer4",
          "VelbinRocket", "CharacterBossFokkerBomb",
          // the above-water environment's big sky boss, its engines and its shots, all stand-ins
          "CharacterBossBigSkyBoss", "CharacterBossBigSkyBossEngineSmall", "CharacterBossBigSkyBossEngineLarge",
          "CharacterBossBigSkyBossBullet", "CharacterBossBigSkyBossBomb"}) {
        const std::string path = std::string("skeletal/") + skinned + ".bfm";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x14\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    for (const char* animation : {"PibbetIdle", "PibbetCheer", "PibbetWalk", "UINetNewIdle1", "UINetNewCatch",
                                  "PlantFicusSway", "SkydiverFall", "SkydiverHit"}) {
        const std::string path = std::string("animations/") + animation + ".ani";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x07\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    ASSERT_TRUE(written.count("data/ui/FontRoman.fnt") && written.count("art/ui/FontRoman.tex"));
    EXPECT_NE(written.at("data/ui/FontRoman.fnt").find("\nglyphs\n191\n"), std::string::npos);
    for (const char* font : {"data/ui/FontRoman.fnt", "art/ui/FontRoman.tex"}) {
        expected[font] = written.at(font);
    }
    // The skinned models the tower shows (the prince of the timed attacks, the butterfly, the
    // placeholder the props fall back on), with their skeletons and animations: their bytes are
    // their kinds' tests' concern, and the check loads them.
    for (const char* file : {"skeletal/CharacterBossPrinceAttack.bfm", "skeletal/CharacterBossPrinceAttack.skb",
                             "skeletal/Butterfly.bfm", "skeletal/Butterfly.skb", "skeletal/placeholder.bfm",
                             "skeletal/placeholder.skb", "animations/PrinceStand.ani", "animations/PrinceCast.ani",
                             "animations/ButterflyRest.ani", "animations/ButterflyFlap.ani", "animations/Still.ani",
                             // and the sky dive's kite, whose flutter starts its glow
                             "skeletal/SkyKite.bfm", "skeletal/SkyKite.skb", "animations/KiteFlutter.ani"}) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    // The tower's and the grass environment's pictures, one colour each (0xRRGGBBAA), and the
    // lights' and the fog's, white.
    const std::pair<const char*, uint32_t> levelSolid[] = {
        {"PlatformSelectionRing", 0xFFFFFFA0u},
        {"SparkleStar", 0xF5CD28FFu},
        {"SparkleTriangle", 0x326EE1FFu},
        {"SparkleSquare", 0xDC2828FFu},
        {"SparkleCircle", 0x3CB950FFu},
        {"SparkleHeart", 0xEB5AA0FFu},
        {"placeholder", 0x8C8C8CFFu},
        {"ui/TowerWin", 0xF5CD28FFu},
        {"ui/TowerLose", 0x6E5A6EFFu},
        {"volfog", 0xFFFFFFFFu},
        {"lights/default_spot", 0xFFFFFFFFu},
        {"lights/default_spot_falloff", 0xFFFFFFFFu},
        {"lights/default_omni_falloff", 0xFFFFFFFFu},
        {"lights/default_fake_spot", 0xFFFFFFFFu},
        {"lights/default_fake_spot_falloff", 0xFFFFFFFFu},
        {"lights/slow_spot_falloff", 0xFFFFFFFFu},
    };
    for (const auto& [name, rgba] : levelSolid) {
        const uint32_t colour = rgba;
        expected[std::string("art/") + name + ".tex"] =
            makeTexFile(3, {makeTestImage(8, 8, [colour](int, int) { return colour; })});
    }
    // The effects the tower, the environment and the sky dive cache (their trees are the effect
    // sources' own test's concern): each an effect of version 5 with modules of its own.
    for (const char* effect :
         {"BonusPickup", "UINet", "ShapeDestroyed", "ShapePoofIn", "ShapePoofOut", "PibbetPoof", "pibbetPoofTrail",
          "UINetPour", "ShapeNetted", "ShapeDeathWrong", "ShapeDeathBurnt", "ShapeDeathFrozen",
          "ShapeDeathFrozenShatter", "ShapeDeathGrey", "DestroyedHammer", "StackConnect", "DrillMetal", "EnvGrassDrill",
          "EnvGrassPlatformHit", "SkyShapeCollectedStar", "SkyShapeCollectedTriangle", "SkyShapeCollectedSquare",
          "SkyShapeCollectedCircle", "SkyShapeCollectedHeart", "SkyPibbetRocketeerSteam", "SkyPibbetRocketeerExplosion",
          "SkyPibbetExplosion", "SkyHealthPack", "SkyBombFuse", "SkyAttackLevelUp", "SkyMuzzleFlash", "SkyPlaneHit",
          "SkyBigExplosion", "EnvSpinningTowerDrill", "EnvSpinningTowerPlatformHit", "EnvLavaDrill",
          "EnvLavaPlatformHit", "SkyVelbinRocketExhaust", "SkyKiteGlow",
          // the above-water environment's
          "EnvAbovewaterDrill", "EnvAbovewaterPlatformHit",
          // the ice environment's and the yeti's
          "EnvIceDrill", "EnvIcePlatformHit", "EnvIceYetiSnowBurst", "BossYetiBreath"}) {
        const std::string path = effectFilePath(effect);
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x05\0\0\0", 4)) << path;
        EXPECT_GT(written.at(path).size(), writeEffectFile(SEffectFileDesc{}).size() + 100)
            << path << " holds no module";
        expected[path] = written.at(path);
    }
    // Every language's dialog lines, for every level and for each sample level: none yet.
    for (const char* language : {"en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES", "it", "de", "ja", "pt", "nl",
                                 "ko", "cs", "hu", "pl", "ru", "ch"}) {
        for (const char* program : {"global", "SampleTower", "SampleMeadow", "SampleRace", "SampleSky", "SampleSquid",
                                    "SampleRobot", "SampleWorld", "SampleYeti", "SampleVampire", "SampleApe",
                                    "SampleVillage", "SampleCoop", "SamplePirate"}) {
            const std::string path = std::string("world/") + language + "/" + program + ".txt";
            expected[path] = readDiscFile(kSampleSources / path);
            EXPECT_EQ(expected[path].substr(0, 3), "// ") << path;
        }
    }
    // The sample tower's script.
    expectScript("SampleTower");
    // The meadow: its level text as it stands, its script, and the movie its start queues (90
    // frames); the home menu's data files, which the menu reads none of, copied as they stand.
    expectLevelText("SampleMeadow");
    expectScript("SampleMeadow");
    ASSERT_TRUE(written.count("video/meadow.thp"));
    const std::string& movie = written.at("video/meadow.thp");
    ASSERT_GT(movie.size(), size_t(kMovieFrameCountOffset + 4));
    EXPECT_EQ(movie.substr(0, 4), "VTHP");
    EXPECT_EQ(uint8_t(movie[kMovieFrameCountOffset]) | uint8_t(movie[kMovieFrameCountOffset + 1]) << 8, 90);
    expected["video/meadow.thp"] = movie;
    for (const char* file :
         {"homeBtn.arc", "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc", "homeBtn_SPA.arc", "homeBtn_ITA.arc",
          "homeBtn_NED.arc", "SpeakerSe.arc", "home.csv", "config.txt", "homeBtnIcon.tpl", "HomeButtonSe.arc"}) {
        const std::string path = std::string("HomeButton2/") + file;
        expected[path] = readDiscFile(kSampleSources / path);
    }
    expectScript("SampleRace");
    // The sample level's set (its rooms are its kind's test's concern) and its text as it stands.
    expectSet("SampleTower");
    expectLevelText("SampleTower");
    // The race: two towers of four platforms side by side, on a set of two empty rooms wide enough
    // for both.
    expectLevelText("SampleRace");
    expectSet("SampleRace");
    // The co-op tower (on the sample tower's set) and the pirate joust (a set of one sea room and
    // its arena model), each with its script.
    expectLevelText("SampleCoop");
    expectLevelText("SamplePirate");
    expectSet("SamplePirate");
    expectScript("SampleCoop");
    expectScript("SamplePirate");
    // The sky dive: its script, its set of one sky room, and its text as it stands.
    expectScript("SampleSky");
    expectSet("SampleSky");
    expectLevelText("SampleSky");
    // The squid boss's level on a set of its own (as small), its script, and its skinned models (four weak
    // points, the arms and the tentacles) with their skeletons and animations: their bytes are
    // their kinds' tests' concern, and the check loads them.
    expectLevelText("SampleSquid");
    expectSet("SampleSquid");
    expectScript("SampleSquid");
    for (const char* skinned : {"SquidEyeL", "SquidEyeR", "SquidMouth", "SquidJewel", "SquidArm", "SquidTentacles"}) {
        const std::string path = std::string("skeletal/") + skinned + ".bfm";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x14\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    for (const char* file :
         {"skeletal/SquidEyeL.skb", "skeletal/SquidEyeR.skb", "skeletal/SquidMouth.skb", "skeletal/SquidJewel.skb",
          "skeletal/SquidArm.skb", "animations/SquidWeakPointOpen.ani", "animations/SquidWeakPointClosed.ani",
          "animations/SquidWeakPointDead.ani", "animations/SquidArmSway.ani", "animations/SquidArmSlam.ani"}) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    // The robot's and the yeti's levels the same way: each level and its assembled script from
    // their sources, and as written its set, the robot's limbs and walker, the yeti and its
    // awakening, with their skeletons and animations.
    std::vector<std::string> yetiFiles = {"sets/SampleYeti.bst", "skeletal/CharacterBossYeti1.bfm",
                                          "skeletal/CharacterBossYeti1.skb", "skeletal/CharacterBossYetiIntro.bfm",
                                          "skeletal/CharacterBossYetiIntro.skb"};
    for (const char* animation :
         {"Asleep", "Blocking", "GetMad", "GrabPlatform", "HappyIdle", "HoldingPlatform", "IntroAsleep", "IntroAwaken",
          "Laugh", "MadIdle", "MoveLeftAndRight", "MoveOutOfBlocking", "Sad", "SadIdle", "StackIceBreath",
          "ThrowPlatform", "TwistLeft", "TwistRight", "WalkToTower"}) {
        yetiFiles.push_back(std::string("animations/Yeti") + animation + ".ani");
    }
    const std::pair<std::string, std::vector<std::string>> bossLevels[] = {
        {"SampleRobot",
         {"sets/SampleRobot.bst", "skeletal/CharacterBossRobotRtArm.bfm", "skeletal/CharacterBossRobotLtArm.bfm",
          "skeletal/CharacterBossRobotStomp.bfm", "skeletal/CharacterBossRobotWalk.bfm",
          "skeletal/CharacterBossRobotLimb.skb", "skeletal/CharacterBossRobotWalk.skb", "animations/RobotLimbRest.ani",
          "animations/RobotLimbSwing.ani", "animations/RobotWalkStep.ani"}},
        {"SampleYeti", yetiFiles}};
    for (const auto& [level, files] : bossLevels) {
        expectLevelText(level);
        expectScript(level);
        for (const std::string& file : files) {
            ASSERT_TRUE(written.count(file)) << file;
            expected[file] = written.at(file);
        }
    }
    // The vampire's and the ape's levels the same way: their sets, scripts, skinned models and
    // animations; the cavern's effects, and the planes',
    // which so far only time a sound (or nothing).
    for (const char* level : {"SampleVampire", "SampleApe"}) {
        expectLevelText(level);
        expectScript(level);
    }
    for (const char* file : {"sets/SampleVampire.bst",
                             "sets/SampleApe.bst",
                             "skeletal/CharacterBossVampire.bfm",
                             "skeletal/CharacterBossVampire.skb",
                             "skeletal/CharacterBossVampireIntro.bfm",
                             "skeletal/CharacterBossVampireIntro.skb",
                             "skeletal/CharacterBossVampireNetCine.bfm",
                             "skeletal/CharacterBossVampireNetCine.skb",
                             "skeletal/CharacterBossVampireTaunt.bfm",
                             "skeletal/CharacterBossVampireTaunt.skb",
                             "skeletal/Bat.bfm",
                             "skeletal/Bat.skb",
                             "skeletal/CharacterYetiRavoDevi.skb",
                             "skeletal/CitySeagull.bfm",
                             "animations/BatFlap.ani",
                             "animations/BatRest.ani",
                             "animations/VampireIdle.ani",
                             "animations/VampireIdleWeak.ani",
                             "animations/VampireIdleWeakest.ani",
                             "animations/VampireInNet.ani",
                             "animations/VampireIntroAsleep.ani",
                             "animations/VampireIntroGlare.ani",
                             "animations/VampireIntroIdle.ani",
                             "animations/VampireIsBats.ani",
                             "animations/VampireJustHit.ani",
                             "animations/VampirePoofIn.ani",
                             "animations/VampirePoofOut.ani",
                             "animations/VampireRest.ani",
                             "animations/VampireSuckingShape.ani",
                             "animations/VampireWins.ani",
                             "animations/ApeStand.ani",
                             "animations/ApeSwat.ani"}) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    for (const char* effect :
         {"EnvCavernDrill", "EnvCavernPlatformHit", "VampirePoofIn", "VampirePoofOut", "RavoDeviPlaneSmokeAndFire",
          "RavoDeviPlaneDeathExplosion", "RavoDeviPlaneHitExplosion", "RavoDeviPointEffectFar",
          "RavoDeviPointEffectMiddle", "RavoDeviPointEffectNear", "SeagullFeathers"}) {
        const std::string path = effectFilePath(effect);
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x05\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    // The sample village, the ice's level: its script, its set with the navigation mesh, its
    // people (their infos, skeletons, models and motions), the crowd's person and the streamed
    // dance; their bytes are their kinds' tests' concern, and the check loads them.
    expectScript("SampleVillage");
    expectLevelText("SampleVillage");
    std::vector<std::string> villageFiles = {"sets/SampleVillage.bst",
                                             "cinemats/VillageDance.cinemat",
                                             "data/main_character.cib",
                                             "data/Villager.cib",
                                             "data/Flyer.cib",
                                             "skeletal/Human.skb",
                                             "skeletal/Flyer.skb",
                                             "skeletal/CrowdPerson.skb",
                                             "skeletal/npc/crowd/medium_male.bfm"};
    for (const char* person : {"main_character", "Villager", "Flyer"}) {
        villageFiles.push_back(std::string("skeletal/") + person + ".bfm");
        villageFiles.push_back(std::string("skeletal/") + person + ".sbs");
    }
    for (const char* motion :
         {"CrowdGawk",       "CrowdStand",    "CrowdWalk",     "HumanFlail",     "HumanFly",     "HumanGetUpBack",
          "HumanGetUpFront", "HumanHurt",     "HumanJumpDown", "HumanJumpUp",    "HumanLieBack", "HumanLieFront",
          "HumanSit",        "HumanStand",    "HumanStepLeft", "HumanStepRight", "HumanTrip",    "HumanTurn",
          "HumanWalk",       "HumanWalkBack", "HumanWave"}) {
        villageFiles.push_back(std::string("animations/") + motion + ".ani");
    }
    for (const std::string& file : villageFiles) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    // The sky course and the three sky bosses' levels, the reef, the gadget, butterfly and wreck towers: each its level
    // text as it stands, its script, its set (its rooms are its kind's test's concern), its four
    // sprites and every language's dialog lines, none; the pieces of the four environments they
    // stand in (the whale's, the one above the water, the city's and the underwater one); the bosses' skinned models
    // with their skeletons and the tags of their animations, loaded by the check; the pictures of the bosses' panels,
    // one colour each; the bosses' smoke and exhausts, quiet.
    for (const char* level : {"SampleSkyCourse", "SampleZeppelin", "SampleAirplane", "SamplePrince", "SamplePibbets",
                              "SampleGadgets", "SampleRules", "SampleWreck"}) {
        const std::string name = level;
        expectLevelText(name);
        expectScript(name);
        std::vector<std::string> made = {"sets/" + name + ".bst"};
        for (int sprite = 1; sprite <= 4; ++sprite) {
            made.push_back("data/" + name + "SA" + std::to_string(sprite) + ".sa");
        }
        for (const std::string& path : made) {
            ASSERT_TRUE(written.count(path)) << path;
            expected[path] = written.at(path);
        }
        for (const char* language : {"en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES", "it", "de", "ja", "pt", "nl",
                                     "ko", "cs", "hu", "pl", "ru", "ch"}) {
            const std::string path = std::string("world/") + language + "/" + name + ".txt";
            expected[path] = readDiscFile(kSampleSources / path);
            EXPECT_EQ(expected[path].substr(0, 3), "// ") << path;
        }
    }
    for (const char* model :
         {"EnvWhalePlat5", "EnvWhalePlatButterfly", "EnvWhaleDrillHole", "EnvWhaleBody", "EnvWhaleShipwrecks",
          "EnvAbovewaterPlat5", "EnvAbovewaterPlatButterfly", "EnvAbovewaterClamBlock", "EnvAbovewaterDrillHole",
          "EnvAbovewaterBg", "EnvCityPlat5", "EnvCityPlatButterfly", "EnvCityDrillHole", "EnvCityBg", "RavoDeviFokker",
          "EnvUnderwaterPlat5", "EnvUnderwaterPlatButterfly", "EnvUnderwaterDrillHole", "EnvUnderwaterScene"}) {
        const std::string path = std::string("models/") + model + ".smb";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x13\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    for (const char* skinned :
         {"CharacterBossZeppelin", "CharacterBossZeppelinEngineSmall", "CharacterBossZeppelinEngineLarge",
          "CharacterPibbetSkyBalloon", "CharacterPibbetSkyBalloon2", "CharacterPibbetSkyBalloon3",
          "CharacterBossBigSkyBoss", "CharacterBossBigSkyBossEngineSmall", "CharacterBossBigSkyBossEngineLarge",
          "CharacterBossBigSkyBossBullet", "CharacterBossBigSkyBossBomb", "CharacterBossPrinceFokker",
          "CharacterBossPrinceFokkerFinA", "CharacterBossPrinceFokkerFinB", "CharacterYetiRavoDevi"}) {
        const std::string path = std::string("skeletal/") + skinned + ".bfm";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x14\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    for (const char* skeleton :
         {"CharacterBossZeppelin", "CharacterBossZeppelinEngineSmall", "CharacterBossZeppelinEngineLarge",
          "CharacterPibbetSkyBalloon", "CharacterPibbetSkyBalloon2", "CharacterPibbetSkyBalloon3",
          "CharacterBossBigSkyBoss", "CharacterBossBigSkyBossEngineSmall", "CharacterBossBigSkyBossEngineLarge",
          "CharacterBossPrinceFokker"}) {
        const std::string path = std::string("skeletal/") + skeleton + ".skb";
        ASSERT_TRUE(written.count(path)) << path;
        expected[path] = written.at(path);
    }
    for (const char* animation : {"ZeppelinFly", "ZeppelinEngine", "BalloonPibbetHang", "BalloonFloat", "BomberFly",
                                  "BomberEngine", "PrinceFokkerFly"}) {
        const std::string path = std::string("animations/") + animation + ".ani";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x07\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    const std::pair<const char*, uint32_t> bossPanels[] = {
        {"ui/BossZeppelinUI", 0x78A0DCFFu}, {"ui/BossPlanesUI", 0xC8503CFFu}, {"UITarget", 0xFFFFFFC8u}};
    for (const auto& [name, rgba] : bossPanels) {
        const uint32_t colour = rgba;
        expected[std::string("art/") + name + ".tex"] =
            makeTexFile(3, {makeTestImage(8, 8, [colour](int, int) { return colour; })});
    }
    // The underwater froth, one colour.
    expected["art/fx/Froth1.tex"] = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xE1F5FFA0u; })});
    // The whale's, the city's and the underwater drill and platform hit, the bosses' smoke and the jet's exhaust
    // hold no modules yet: they draw nothing.
    SEffectFileDesc quiet;
    quiet.defaultDuration = 0.5f;
    for (const char* effect : {"EnvWhaleDrill", "EnvWhalePlatformHit", "EnvCityDrill", "EnvCityPlatformHit",
                               "EnvUnderwaterDrill", "EnvUnderwaterPlatformHit"}) {
        expected[effectFilePath(effect)] = writeEffectFile(quiet);
    }
    SEffectFileDesc smoke;
    smoke.defaultDuration = 1.5f;
    expected[effectFilePath("SkyPlaneSmoke")] = writeEffectFile(smoke);
    expected[effectFilePath("SkyPlaneSmokeAndFire")] = writeEffectFile(smoke);
    SEffectFileDesc exhaust;
    exhaust.defaultDuration = 1.0f;
    expected[effectFilePath("SkyJetExhaust")] = writeEffectFile(exhaust);
    // The packages carry texture files of the disc, each under its name for the cache.
    const std::pair<const char*, size_t> packages[] = {
        {"package/WII_Global.pkg", 20},           {"package/WII_MainMenu.pkg", 20},
        {"package/WII_TowerGameType.pkg", 34},    {"package/WII_EnvGrass.pkg", 5},
        {"package/WII_SkydivingGameType.pkg", 6}, {"package/WII_EnvSpinningTower.pkg", 5},
        {"package/WII_EnvWhale.pkg", 5},          {"package/WII_EnvAboveWater.pkg", 6},
        {"package/WII_EnvLava.pkg", 5},           {"package/WII_EnvCavern.pkg", 7},
        {"package/WII_EnvCity.pkg", 5},           {"package/WII_EnvIce.pkg", 6},
        {"package/WII_EnvUnderwater.pkg", 5}};
    for (const auto& [package, least] : packages) {
        ASSERT_TRUE(written.count(package)) << package;
        const std::vector<std::pair<std::string, std::string>> chunks = texturesOfPackage(written.at(package));
        EXPECT_GE(chunks.size(), least) << package;
        for (const auto& [name, bytes] : chunks) {
            std::string file = "art/" + name.substr(0, name.size() - 4) + ".tex";
            std::replace(file.begin(), file.end(), '\\', '/');
            EXPECT_EQ(name.substr(name.size() - 4), ".tga") << name;
            EXPECT_TRUE(expected.count(file) && expected[file] == bytes) << package << ": " << name;
        }
        expected[package] = written.at(package);
    }
    // The harbour: its level text as it stands, its script, its set with a sea (its rooms are
    // its kind's test's concern) and the sea's animation, three swells that loop over four
    // seconds.
    expectLevelText("SampleWorld");
    expectScript("SampleWorld");
    expectSet("SampleWorld");
    SWaterAnimationDesc sea;
    sea.frames = 120;
    sea.size = 32;
    sea.multiplier = 0.012f;
    sea.swells = {{60, 1, 0, 2}, {35, 1, 2, -3}, {20, -3, 1, 5}};
    expected["sets/SampleWorld.wdf"] = writeWaterAnimation(sea);
    // The harbour's models (the car's below a folder of its own), its flag pole with its two
    // animations, its door and barrel, and its effects (shards, sparks, the beacon's glow, splashes
    // and puffs): their bytes are their kinds' tests'
    // concern, and the check loads them.
    for (const char* model : {"HarbourQuay",        "HarbourPool", "HarbourTug",    "HarbourCrate",
                              "HarbourHammer",      "HarbourLamp", "HarbourBulb",   "HarbourSwitchBase",
                              "HarbourSwitchBlade", "HarbourBoom", "HarbourFan",    "HarbourLift",
                              "HarbourDoor",        "HarbourRamp", "HarbourCloud",  "HarbourFish",
                              "HarbourFlag",        "HarbourBall", "HarbourBarrel", "HarbourGate",
                              "HarbourBoard",       "GrassTuft",   "box",           "vehicles/LTD_Red/LTD_Red"}) {
        const std::string path = std::string("models/") + model + ".smb";
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_EQ(written.at(path).substr(0, 4), std::string("\x13\0\0\0", 4)) << path;
        expected[path] = written.at(path);
    }
    for (const char* file :
         {"skeletal/HarbourFlagPole.bfm", "skeletal/HarbourFlagPole.skb", "animations/FlagPoleIdle.ani",
          "animations/FlagPoleHoist.ani", "physics/HarbourDoor.phys2b", "physics/HarbourBarrel.phys2b"}) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    for (const char* effect :
         {"HarbourShards", "HarbourSparks", "HarbourBeacon", "HarbourSplash", "HarbourPuff", "HarbourFishGone"}) {
        const std::string path = effectFilePath(effect);
        ASSERT_TRUE(written.count(path)) << path;
        EXPECT_GT(written.at(path).size(), writeEffectFile(SEffectFileDesc{}).size() + 100)
            << path << " holds no module";
        expected[path] = written.at(path);
    }
    // Its pictures, one colour each in 4 x 4 texels: the pane, its reflections, the light
    // shaft's and the lights' spots, and the sea's sixteen frames (a
    // cycle of eight shades, twice).
    std::vector<std::pair<std::string, uint32_t>> harbourSolid = {
        {"GlassPane", 0x78BEE6FFu},      {"default_refmap", 0x5A8CC8FFu},  {"reflect", 0x3C506EFFu},
        {"vollite_square", 0xFFFFFFFFu}, {"fx/dust_vollite", 0xFFFAE6FFu}, {"lights/default_light", 0xFFFFFFFFu}};
    for (int frame = 0; frame < 16; ++frame) {
        char name[16];
        std::snprintf(name, sizeof(name), "water/water%02d", frame);
        const uint32_t green = 110 + 5 * uint32_t(frame % 8), blue = 170 + 7 * uint32_t(frame % 8);
        harbourSolid.push_back({name, 0x28000000u | green << 16 | blue << 8 | 0xFFu});
    }
    for (const auto& [name, rgba] : harbourSolid) {
        const uint32_t colour = rgba;
        expected["art/" + name + ".tex"] = makeTexFile(3, {makeTestImage(4, 4, [colour](int, int) { return colour; })});
    }
    // The scenery tower (the underwater towers besides it stand with the others above): its level text as it stands,
    // its script, its set, its four sprites and every language's dialog lines, none (their kinds' tests hold their
    // bytes); the underwater environment's package and pieces; the scenery's sky models, and the potted ficus's cloth
    // and rag-doll definitions, copied as they stand once the check has read them.
    std::vector<std::string> underwater = {"package/WII_EnvUnderwater.pkg",   "models/EnvUnderwaterDrillHole.smb",
                                           "models/EnvUnderwaterPlat5.smb",   "models/EnvUnderwaterPlatButterfly.smb",
                                           "models/EnvUnderwaterScene.smb",   "fx/EnvUnderwaterDrill.qfb",
                                           "fx/EnvUnderwaterPlatformHit.qfb", "art/fx/Froth1.tex",
                                           "models/SceneryDome.smb",          "models/SceneryRock.smb",
                                           "animations/PlantFicusStand.ani"};
    {
        const std::string name = "SampleScenery";
        for (const char* part : {".kelvo", ".lvl"}) {
            underwater.push_back("world/" + name + part);
        }
        underwater.push_back("sets/" + name + ".bst");
        for (int sprite = 1; sprite <= 4; ++sprite) {
            underwater.push_back("data/" + name + "SA" + std::to_string(sprite) + ".sa");
        }
        for (const char* language : {"en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES", "it", "de", "ja", "pt", "nl",
                                     "ko", "cs", "hu", "pl", "ru", "ch"}) {
            underwater.push_back(std::string("world/") + language + "/" + name + ".txt");
        }
    }
    for (const std::string& file : underwater) {
        ASSERT_TRUE(written.count(file)) << file;
        expected[file] = written.at(file);
    }
    for (const char* ficus : {"skeletal/props/plant_ficus.jug", "skeletal/props/plant_ficus.sbs"}) {
        expected[ficus] = readDiscFile(kSampleSources / ficus);
    }
    // The wreck tower (its level, script, sprites and lines with the other towers above): its set,
    // whose mast is a breaker, and its sprites are of their kinds, and the cargo's models and
    // physics definitions are written (their bytes are their kinds' tests' concern).
    EXPECT_EQ(written.at("sets/SampleWreck.bst").substr(0, 4), std::string("\x7f\0\0\0", 4));
    for (const char* cargo : {"WreckBarrel", "WreckBuoy", "WreckChest", "WreckCrate", "WreckPipe", "WreckRock"}) {
        for (const std::string& path :
             {std::string("models/") + cargo + ".smb", std::string("physics/") + cargo + ".phys2b"}) {
            ASSERT_TRUE(written.count(path)) << path;
            expected[path] = written.at(path);
        }
    }
    for (int sprite = 1; sprite <= 4; ++sprite) {
        const std::string path = "data/SampleWreckSA" + std::to_string(sprite) + ".sa";
        EXPECT_EQ(written.at(path).substr(0, 8), std::string("SASF\0\0\0\x2F", 8)) << path;
    }
    EXPECT_EQ(written, expected);
    // The whole disc's bytes held at once are many: the comparisons above give theirs back first.
    written.clear();
    expected.clear();
    EXPECT_EQ(discTreeOf(second), discTreeOf(first)) << "a second writing differs";
    // The build's own disc is this one.
    EXPECT_EQ(discTreeOf(VELBIN_BINARY_DIR "/disc"), discTreeOf(first));
    // Nothing of the writing is left beside the disc.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 2);
    fs::remove_all(scratch);
}

TEST(MkdiscTest, AFaultySourceFailsWithOneLineAndLeavesNoDisc) {
    const std::vector<SMkdiscFault> faults = {
        {"data/levelprops.dat.json", R"({"levels": [{"name": "A", "gameType": "tower", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].file: expected the level's file name, but the key is missing"},
        {"data/levelprops.dat.json", "{\n  \"levels\": [\n    {\"file\" \"a.lvl\"}\n  ]\n}\n",
         "data/levelprops.dat.json: line 3: expected well-formed JSON"},
        {"data/levelprops.dat.json",
         R"({"levels": [{"file": "a.lvl", "name": "A", "gameType": "racing", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].gameType: expected one of \"tower\", \"skydiving\", "
         "\"minigame\""},
        {"data/levelprops.dat.json",
         R"({"levels": [{"file": "a_level_file_name_that_is_longer_than_its_field.lvl", "name": "A",
                         "gameType": "tower", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].file: expected a text of at most 47 printable ASCII characters"},
        {"data/levelprops.dat.json", R"({"levels": {}})",
         "data/levelprops.dat.json: key levels: expected a list in brackets, not object"},
        {"materials/wall.mtb.json", R"({"transparancy": 1})",
         "materials/wall.mtb.json: key transparancy: expected one of the keys diffuse, specular, bump, tenth, "
         "transparency, clampMode, flags, maxSpecularPower, embossTexelOffset, uvChannels, dependencies"},
        {"materials/wall.mtb.json", R"({"diffuse": ["a", "b", "c", "d"]})",
         "materials/wall.mtb.json: key diffuse: expected at most 3 entries"},
        {"materials/wall.mtb.json", R"({"flags": 1.5})",
         "materials/wall.mtb.json: key flags: expected a whole number from -2147483648 to 2147483647"},
        {"data/ui/Small.fnt.json", R"({"pageSize": 64})",
         "data/ui/Small.fnt.json: expected a page large enough for 191 glyphs at this scale"},
        {"data/ui/Odd.fnt.json", R"({"characters": [[100, 90]]})",
         "data/ui/Odd.fnt.json: expected ascending ranges of character codes apart from each other, from 32 to "
         "255"},
        {"ui/Roman.fnt.json", "{}",
         "ui/Roman.fnt.json: expected a font under data/ (its page goes to the same "
         "place under art/)"},
        {"art/a.tex.json", R"({"width": 12, "height": 8, "color": [1, 2, 3, 4]})",
         "art/a.tex.json: key width: expected a power of two from 4 to 1024"},
        {"art/a.tex.json", R"({"width": 8, "height": 8, "color": [1, 2, 3]})",
         "art/a.tex.json: key color: expected four channels [red, green, blue, alpha]"},
        {"data/table.json", "{}",
         std::string("data/table.json: expected a name ending in one of ") + kMkdiscKindSuffixes},
        {"data/strings.lsm.json", R"({"strings": [{"id": 0, "name": "A"}]})",
         "data/strings.lsm.json: key strings[0].en-US: expected the English (United States) text, but the key is "
         "missing"},
        {"data/strings.lsm.json", R"({"strings": [{"id": 1, "name": "A", "en-US": "a"},
                                                  {"id": 1, "name": "B", "en-US": "b"}]})",
         "data/strings.lsm.json: key strings[1].id: expected an id above the one before it, 1"},
        {"data/strings.lsm.json", R"({"strings": [{"id": 0, "name": "A", "en-US": "a", "xx": "b"}]})",
         "data/strings.lsm.json: key strings[0].xx: expected id, name or a language code of the console (en-US, "
         "de, "
         "ja, ...)"},
        {"data/strings.lsm.json", R"({"strings": [{"id": 0, "name": "A", "en-US": "a"},
                                                  {"id": 4, "name": "A", "en-US": "b"}]})",
         "data/strings.lsm.json: key strings[1].name: expected a name no other string has, but strings[0] has it"},
        {"data/strings.lsm.json",
         "{\"strings\": [{\"id\": 0, \"name\": \"A\", \"de\": \"5 \u20AC\", \"en-US\": \"a\"}]}",
         "data/strings.lsm.json: key strings[0].de: expected a text of at most 2047 characters from U+0020 to "
         "U+007E "
         "and U+00A0 to U+00FF, line feeds and returns"},
        {"data/strings.lsm.json", "{\"strings\": [{\"id\": 0, \"name\": \"A\", \"en-US\": \"tab\\there\"}]}",
         "data/strings.lsm.json: key strings[0].en-US: expected a text of at most 2047 characters from U+0020 to "
         "U+007E and U+00A0 to U+00FF, line feeds and returns"},
        {"data/strings.lsm.json", R"({"strings": []})",
         "data/strings.lsm.json: key strings: expected at least one string"},
        {"ui/strings.lsm.json", R"({"strings": [{"id": 0, "name": "A", "en-US": "a"}]})",
         "ui/strings.lsm.json: expected the string table at data/strings.lsm.json, where the game reads its "
         "strings"},
        {"sound/VelbinWii.snb.json", R"({"cues": [{"name": "a", "channel": "Voices"}]})",
         "sound/VelbinWii.snb.json: key cues[0].channel: expected the name of one of the channels Effects, Dialog, "
         "Music, Ambience"},
        {"sound/VelbinWii.snb.json", R"({"cues": [{"name": "Click"}, {"name": "CLICK"}]})",
         "sound/VelbinWii.snb.json: key cues[1].name: expected a name no other cue has (without regard to case), "
         "but "
         "\"Click\" comes before"},
        {"sound/VelbinWii.snb.json",
         R"({"priorities": [{"name": "1"}, {"name": "2"}, {"name": "3"}, {"name": "4"}, {"name": "5"},
                            {"name": "6"}, {"name": "7"}, {"name": "8"}, {"name": "9"}]})",
         "sound/VelbinWii.snb.json: key priorities: expected at most 8 entries"},
        {"sound/VelbinWii.snb.json",
         R"({"cues": [{"name": "a", "sounds": [{"samples": [{"name": "s", "cache": "ram"}]}]}]})",
         "sound/VelbinWii.snb.json: key cues[0].sounds[0].samples[0].cache: expected one of \"static\", "
         "\"stream\", "
         "\"demand\""},
        {"sound/VelbinWii.snb.json",
         R"({"cues": [{"name": "a", "sounds": [{"samples": [{"name": "fx\\Click.wav"}]}]}]})",
         "sound/VelbinWii.snb.json: key cues[0].sounds[0].samples[0].name: expected the name of a sample another "
         "source makes (sound/fx/Click.smp)"},
        {"sound/VelbinWii.snb.json", R"({"cues": [{"name": "a", "speakerVolumes": [1, 1]}]})",
         "sound/VelbinWii.snb.json: key cues[0].speakerVolumes: expected eight speaker volumes"},
    };
    expectEachFaultFails(faults, {{"staging.yes", ""}, {"data/levelprops.dat.json", R"({"levels": []})"}});
}

// The archives' source: each archive takes the files it names (a folder, or a start and an end
// around a '*'), the first that names a file has it, its members compressed unless that would
// not make them smaller; the rest stays loose, and a set's archive names the next.
TEST(MkdiscTest, ArchivesTakeTheFilesTheyNameAndTheRestStaysLoose) {
    const fs::path scratch = makeScratchDirectory("mkdisc_archives_");
    const std::string packable(300, 'p');
    writeSourceFile(scratch / "src" / "notes" / "long.txt", packable);
    writeSourceFile(scratch / "src" / "notes" / "short.txt", "s");
    writeSourceFile(scratch / "src" / "other" / "c.txt", packable);
    writeSourceFile(scratch / "src" / "other" / "keep.bin", "k");
    writeSourceFile(scratch / "src" / "archives.json", R"({"archives": [
        {"name": "A.POD", "version": 400, "compression": "lzw", "files": ["notes/", "other/*.txt"]},
        {"name": "B.POD", "version": 500, "compression": "huffman", "files": ["other/c.txt*"], "next": "C.POD"},
        {"name": "C.POD", "version": 500, "compression": "none", "files": ["empty/"]}]})");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::map<std::string, std::string> disc = discTreeOf(scratch / "disc");
    std::vector<std::string> names;
    for (const auto& [path, bytes] : disc) {
        names.push_back(path);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A.POD", "B.POD", "C.POD", "other/keep.bin"}));
    const struct {
        const char* name;
        int version;
        const char* next;
        std::vector<std::pair<std::string, int>> members; // name, compression
    } archives[] = {
        {"A.POD", 400, "", {{"notes\\long.txt", 1}, {"notes\\short.txt", 0}, {"other\\c.txt", 1}}},
        {"B.POD", 500, "C.POD", {}},
        {"C.POD", 500, "", {}},
    };
    for (const auto& a : archives) {
        SCOPED_TRACE(a.name);
        CPodFile pod;
        char error[kPodErrorSize];
        ASSERT_TRUE(mountPodBytes(disc.at(a.name), false, pod, error)) << error;
        EXPECT_EQ(pod.mVersion, a.version);
        EXPECT_STREQ(pod.mNextPodName, a.next);
        ASSERT_EQ(pod.mEntryCount, int(a.members.size()));
        for (size_t i = 0; i < a.members.size(); ++i) {
            EXPECT_EQ(pod.mEntries[i].name, a.members[i].first);
            EXPECT_EQ(pod.mEntries[i].compression, a.members[i].second) << a.members[i].first;
        }
    }
    // What the game reads of them: every member unpacks to its source.
    const std::map<std::string, std::string> files = discFilesOf(scratch / "disc");
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"notes/long.txt", packable},
                                                         {"notes/short.txt", "s"},
                                                         {"other/c.txt", packable},
                                                         {"other/keep.bin", "k"}}));
    fs::remove_all(scratch);

    auto archivesSource = [](const std::string& archive) { return R"({"archives": [)" + archive + "]}"; };
    const std::vector<SMkdiscFault> faults = {
        {"archives.json", archivesSource(R"({"name": "A.POD", "version": 400, "compression": "zip", "files": []})"),
         "archives.json: key archives[0].compression: expected one of \"none\", \"lzw\", \"rle\", \"dbc\", "
         "\"huffman\", \"fibonacci\", \"rle16\", \"rle32\", \"rle-bwt-mtf-rle-huffman\", \"bwt-mtf-lzw\", "
         "\"rle-bwt-mtf-rle-fibonacci\""},
        {"archives.json", archivesSource(R"({"name": "A.POD", "version": 300, "compression": "lzw", "files": []})"),
         "archives.json: key archives[0].compression: expected none: a version 300 archive stores its members"},
        {"archives.json", archivesSource(R"({"name": "A.POD", "version": 450, "compression": "lzw", "files": []})"),
         "archives.json: key archives[0].version: expected 300, 400 or 500"},
        {"archives.json",
         archivesSource(R"({"name": "A.POD", "version": 400, "compression": "lzw", "files": [], "next": "B.POD"})"),
         "archives.json: key archives[0].next: expected no next archive: only a version 500 archive names one"},
        {"archives.json",
         archivesSource(R"({"name": "A.POD", "version": 400, "compression": "lzw", "files": ["notes"]})"),
         "archives.json: key archives[0].files[0]: expected a folder ending in '/' or a path with one '*'"},
        {"archives.json", archivesSource(R"({"name": "x/A.POD", "version": 400, "compression": "lzw", "files": []})"),
         "archives.json: key archives[0].name: expected a file name of the disc's root ending in .POD"},
        {"archives.json", archivesSource(R"({"name": "A.POD", "version": 400, "compression": "lzw", "files": []},
                           {"name": "A.POD", "version": 400, "compression": "lzw", "files": []})"),
         "archives.json: key archives[1].name: expected a name no other archive has"},
        {"archives.json",
         archivesSource(R"({"name": "A.POD", "version": 400, "compression": "lzw", "files": [], "x": 1})"),
         "archives.json: key archives[0].x: expected one of the keys name, version, compression, files, next"},
    };
    expectEachFaultFails(faults, {{"staging.yes", ""}});
}

// A disc is replaced whole or not at all: a fault leaves the old one as it was, a good writing
// drops the files no source makes any more.
TEST(MkdiscTest, AnOldDiscIsReplacedWholeOrKept) {
    const fs::path scratch = makeScratchDirectory("mkdisc_old_");
    const fs::path disc = scratch / "disc";
    writeSourceFile(disc / "stale.txt", "old");
    writeSourceFile(scratch / "src" / "notes.txt", "copied as it stands\n");
    writeSourceFile(scratch / "src" / "data" / "levelprops.dat.json", "{\"levels\": [}");
    SCommandRun run = runMkdisc((scratch / "src").string() + " " + disc.string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(discTreeOf(disc), (std::map<std::string, std::string>{{"stale.txt", "old"}}));

    writeSourceFile(scratch / "src" / "data" / "levelprops.dat.json",
                    R"({"levels": [{"file": "t.lvl", "name": "T", "gameType": "skydiving", "environment": "lava",
                              "lmpr": true}]})");
    run = runMkdisc((scratch / "src").string() + " " + disc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(discTreeOf(disc),
              (std::map<std::string, std::string>{{"notes.txt", "copied as it stands\n"},
                                                  {"data/levelprops.dat", makeLevelTable({{"t.lvl", "T", 1, 6, 1}})}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 2) << "sources and disc";
    fs::remove_all(scratch);
}

// The string table: ids the table skips are empty strings, a language a string leaves out has
// it empty, texts go from UTF-8 to one byte a character, and the four languages with numbered
// files get the first of them. The sound definitions: cues name their channel and priority,
// and keys left out keep the file's defaults.
TEST(MkdiscTest, StringTablesAndSoundDefinitionsBecomeTheirDiscFiles) {
    const fs::path scratch = makeScratchDirectory("mkdisc_kinds_");
    writeSourceFile(scratch / "src" / "data" / "strings.lsm.json",
                    "{\"strings\": [\n"
                    "  {\"id\": 0, \"name\": \"CUP\", \"en-US\": \"Caf\u00e9\\r\\nau lait\", \"de\": \"Kaffee\", "
                    "\"ja\": \"k\"},\n"
                    "  {\"id\": 2, \"name\": \"\", \"en-US\": \"after a gap\", \"fr-FR\": \"\u00e0 pr\u00e8s\"}\n"
                    "]}\n");
    writeSourceFile(scratch / "src" / "sound" / "Game.snb.json", R"({
        "channels": [{"name": "Music", "id": 7, "mixVolume": 0.5}, {"name": "Voices", "defaultVolume": 0.25}],
        "priorityFadeTime": 2,
        "priorities": [{"name": "Low"}, {"name": "High", "rank": 3, "duck": 0.75}],
        "cues": [
          {"name": "zap", "channel": "Voices", "priority": "High", "limit": 4, "spatial": true, "volume": 0.5,
           "randomVolume": 0.1, "pitch": 2, "randomPitch": 0.2, "fadeIn": 1, "fadeOut": 3,
           "stopWhenSilent": false, "minDist": 5, "maxDist": 50, "speakerVolumes": [1, 2, 3, 4, 5, 6, 7, 8],
           "sounds": [{"samples": [{"name": "zap1"}, {"name": "fx\\zap2.wav", "loop": true, "cache": "demand"}],
                       "crossfade": true, "crossfadeTime": 1.5}]},
          {"name": "Bell"}
        ]})");
    // The samples the cue plays, by the engine's names for them.
    writeSourceFile(scratch / "src" / "sound" / "zap1.smp.json", R"({"frequency": 100, "seconds": 0.01})");
    writeSourceFile(scratch / "src" / "sound" / "fx" / "zap2.smp.json", R"({"frequency": 200, "seconds": 0.01})");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    std::map<std::string, std::string> expected;
    for (const auto& language : kLanguageFiles) {
        const std::string name = language.first;
        STestStringMap map;
        map.strings = {{"CUP", ""}, {"", ""}, {"", ""}};
        if (name == "EnglishUnitedStates(en-us)") {
            map.strings[0].text = "Caf\xE9\r\nau lait";
            map.strings[2].text = "after a gap";
        } else if (name == "German(de)") {
            map.strings[0].text = "Kaffee";
        } else if (name == "Japanese(ja)") {
            map.strings[0].text = "k";
        } else if (name == "FrenchFrance(fr-fr)") {
            map.strings[2].text = "\xE0 pr\xE8s";
        }
        expected[lsmPathOf(language)] = makeLsmFile(map);
    }
    SSoundDefinitionDesc sound;
    sound.channels = {{7, "Music", 0.5f, 1.0f}, {1, "Voices", 1.0f, 0.25f}};
    sound.priorityFadeTime = 2.0f;
    sound.priorities = {{0, "Low", 0.0f}, {3, "High", 0.75f}};
    SSoundCueDesc zap;
    zap.name = "zap";
    zap.channel = 1;
    zap.priority = 1;
    zap.limit = 4;
    zap.spatial = true;
    zap.volume = 0.5f;
    zap.randomVolume = 0.1f;
    zap.pitch = 2.0f;
    zap.randomPitch = 0.2f;
    zap.fadeIn = 1.0f;
    zap.fadeOut = 3.0f;
    zap.stopWhenSilent = false;
    zap.minDist = 5.0f;
    zap.maxDist = 50.0f;
    for (int i = 0; i < 8; ++i) {
        zap.speakerVolumes[i] = float(i + 1);
    }
    SSoundNodeDesc group = soundOfSamples({"zap1", "fx\\zap2.wav"});
    group.children[1].loop = true;
    group.children[1].cacheControl = 2;
    group.crossfade = true;
    group.crossfadeTime = 1.5f;
    zap.sounds = {group};
    SSoundCueDesc bell;
    bell.name = "Bell";
    sound.cues = {zap, bell}; // the writer puts Bell first, as lookups need
    expected["sound/Game.snb"] = soundDefinitionBytes(sound);
    expected["sound/zap1.smp"] = sampleFileBytes(sineTone(100.0, 0.5 * 32767.0, 320));
    expected["sound/fx/zap2.smp"] = sampleFileBytes(sineTone(200.0, 0.5 * 32767.0, 320));
    EXPECT_EQ(discTreeOf(scratch / "disc"), expected);
    fs::remove_all(scratch);
}

TEST(MkdiscTest, EveryFileOfTheBuildsDiscLoadsThroughTheProgramsLoaders) {
    const fs::path disc = VELBIN_BINARY_DIR "/disc";
    const SCommandRun run = runMkdisc("--check " + disc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    // Every file and archive of the disc, and every archive's members.
    const std::map<std::string, std::string> loose = discTreeOf(disc);
    const size_t archives = size_t(std::count_if(loose.begin(), loose.end(), [](const auto& file) {
        return file.first.find('/') == std::string::npos && file.first.ends_with(".POD");
    }));
    const size_t checked = discFilesOf(disc).size() + archives;
    EXPECT_GT(archives, 0u);
    EXPECT_EQ(run.output, "velbin_mkdisc: all " + std::to_string(checked) + " files in " + disc.string() + " load\n");
}

// Files the program cannot read, each named with the reason its loader gives; the files beside
// them still load.
TEST(MkdiscTest, TheCheckNamesEveryFileThatDoesNotLoad) {
    const fs::path scratch = makeScratchDirectory("mkdisc_check_");
    const fs::path disc = scratch / "disc";
    // The sample sources without their archives: every file loose, where a damaged copy is what
    // the check loads (an archive's member would be found first).
    const fs::path sources = scratch / "src";
    fs::copy(kSampleSources, sources, fs::copy_options::recursive);
    fs::remove(sources / "archives.json");
    writeSourceFile(sources / "staging.yes", "");
    ASSERT_EQ(runMkdisc(sources.string() + " " + disc.string()).status, 0);
    const int files = int(discTreeOf(disc).size());
    STestStringMap german;
    german.strings = {{"ONE", ""}, {"TWO", ""}};
    SSoundDefinitionDesc laterSound;
    laterSound.version = 12;
    STestSprite missingTexture;
    STestClip clip;
    clip.textures = {"fx\\NoSuchGlow"};
    missingTexture.clips = {clip};
    STestSprite laterSprite;
    laterSprite.version = 48;
    CPackageWriter cutTexture;
    cutTexture.addChunk("1tex", "ui\\Cut.tga", readDiscFile(disc / "art" / "white.tex").substr(0, 40));
    cutTexture.addEnd();
    // A model whose texture no source makes.
    std::string unknownTexture = readDiscFile(disc / "models" / "ShapeStarA.smb");
    const size_t textureAt = unknownTexture.find("models\\Yellow");
    ASSERT_NE(textureAt, std::string::npos);
    unknownTexture[textureAt + 12] = 'n';
    // Physics definitions that name a model no source makes, and a collision mesh past the
    // model's; a skinned model posed by a skeleton no source makes.
    SPhysicsFileDesc noBody = singleShapeFile("NoSuchBody", 1, kUnit, 1.0f);
    SPhysicsFileDesc pastMeshes = singleShapeFile("PhysShapeBody", 1, kUnit, 1.0f);
    pastMeshes.definitions[0].collisionParts[0].modelCollisionPart = 2;
    SSkinnedModelDesc noSkeleton;
    noSkeleton.skeleton = "NoSuchSkeleton";
    noSkeleton.boneCount = 1;
    noSkeleton.parts = {{"Body", 0, {-1, -1, -1, 1, 1, 1}}};
    struct SCase {
        std::string path;
        std::string bytes;
        const char* reason;
    };
    const SCase cases[] = {
        {"art/white.tex", readDiscFile(disc / "art" / "white.tex").substr(0, 40),
         "TEXTURE: Optimized version of 'white.tex' - file is legacy or corrupt"},
        {"data/Bats.sa", makeSpriteFile(missingTexture), "its texture fx\\NoSuchGlow is not on the disc"},
        {"data/German(de).lsm", makeLsmFile(german), "Validating German(de).lsm failed!"},
        {"data/Klingon.lsm", makeLsmFile(german), "no language reads a string map of this name"},
        {"data/Snowing.sa", makeSpriteFile(laterSprite), "the loader refused it"},
        {"data/levelprops.dat", makeLevelTable({{"t01.lvl", "NO_SUCH_KEY", 0, 0, 0}}),
         "t01.lvl failed finding string ID NO_SUCH_KEY or the LevelProps.dat is corrupt"},
        // Not a stock material: with one of those cut short, nothing that draws would load.
        {"materials/Cut.mtb", readDiscFile(disc / "materials" / "stock" / "black.mtb").substr(0, 30),
         "the loader refused it"},
        {"models/EnvMenuBg.smb", readDiscFile(disc / "models" / "EnvMenuBg.smb").substr(0, 200),
         "CModel::loadHeader - 'EnvMenuBg.smb': Bad part count 2 (limit 0)"},
        {"models/Extra.smb", unknownTexture, "'models\\Yellon': Error loading file"},
        {"notes.txt", "a note\n", "no loader of the program reads a file of this kind"},
        {"package/WII_Global.pkg", cutTexture.bytes(),
         "its texture ui\\Cut.tga does not load: TEXTURE: Optimized version of 'ui\\Cut.tga' - file is legacy or "
         "corrupt"},
        {"package/WII_MainMenu.pkg", std::string(128, 'x'), "File is corrupt - magic value mismatch in chunk head"},
        {"physics/Platform.phys2b", writePhysicsFile(pastMeshes), "Invalid collision part handle 2 for part"},
        {"physics/ShapeStarStatic.phys2b", writePhysicsFile(noBody), "Can't open file models\\NoSuchBody.smb"},
        {"sets/SampleTower.bst", readDiscFile(disc / "sets" / "SampleTower.bst").substr(0, 60),
         "Error loading set SampleTower. Unexpected end of file"},
        {"skeletal/Waver.bfm", writeSkinnedModelFile(noSkeleton),
         "Can't cache skeleton NoSuchSkeleton.  Can't open 'skeletal\\NoSuchSkeleton.skb'"},
        {"skeletal/props/plant_ficus.jug", "// cloth\n17\n// bones\n200\n// records\n",
         "CClothSim::load - 200 simulated bones is more than 150"},
        {"sound/VelbinWii.snb", soundDefinitionBytes(laterSound),
         "fatal stop: Wrong sound binary version 12, should be 11"},
        {"world/Orphan.lvl", "version = 19\nset-filename = Nowhere\n",
         "its set Nowhere does not load: Error loading set Nowhere. Can't open Nowhere.bst."},
        // The co-op tower and the meadow as written, on the sample tower's set cut short above.
        {"world/SampleCoop.lvl", readDiscFile(disc / "world" / "SampleCoop.lvl"),
         "its set SampleTower does not load: Error loading set SampleTower. Unexpected end of file"},
        {"world/SampleMeadow.lvl", readDiscFile(disc / "world" / "SampleMeadow.lvl"),
         "its set SampleTower does not load: Error loading set SampleTower. Unexpected end of file"},
        {"world/SampleTower.lvl", "version = 19\nset-filename = SampleTower\n<actors>\n",
         "line 4: expected the end of block <actors> before the end of the file"},
        {"world/de/msglist.txt", "Velbin message list\n7\n", "fatal stop: Unknown message file version"},
    };
    std::string expected;
    for (const SCase& c : cases) {
        writeSourceFile(disc / c.path, c.bytes);
        expected += "velbin_mkdisc: does not load: " + c.path + ": " + c.reason + "\n";
    }
    // The material, the string map no language reads, the note, the model and the level.
    const int added = 5;
    expected +=
        "velbin_mkdisc: 23 of " + std::to_string(files + added) + " files in " + disc.string() + " do not load\n";
    const SCommandRun run = runMkdisc("--check " + disc.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, expected);
    fs::remove_all(scratch);
}

TEST(MkdiscTest, WrongArgumentsExitWithStatusTwo) {
    for (const char* arguments : {"", "only_one", "a b c", "-x b", "--check", "--check a b"}) {
        SCOPED_TRACE(arguments);
        const SCommandRun run = runMkdisc(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("usage: velbin_mkdisc"), std::string::npos) << run.output;
    }
    const fs::path scratch = makeScratchDirectory("mkdisc_args_");
    const SCommandRun run = runMkdisc((scratch / "absent").string() + " " + (scratch / "disc").string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "velbin_mkdisc: " + (scratch / "absent").string() + ": expected a folder of sources\n");
    EXPECT_FALSE(fs::exists(scratch / "disc"));
    const SCommandRun check = runMkdisc("--check " + (scratch / "absent").string());
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.output, "velbin_mkdisc: " + (scratch / "absent").string() + ": expected a disc folder\n");
    fs::remove_all(scratch);
}

} // namespace
