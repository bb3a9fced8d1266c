// The sample disc holds its boot content: each region's program, in each console language the
// region shows, starts up on the disc the build writes, goes through the splash (strap A
// skipped by a press) to the front end's title picture and looks for no file the disc lacks.
// One run carries on down the front end's road with the pointer: a new profile (saved with the
// disc's banner pictures), the difficulty, the environment map and the first environment's level
// list, and on from its Play button into the sample tower level, which loads, sets up and plays a
// few hundred frames, all from the disc.
#include "tests/support/command_run.h"
#include "tests/support/temp_disc.h"
#include "tools/content/input_script_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

struct SBootCase {
    const char* program;
    int language;      // the console setting: 0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch
    const char* title; // the title picture that language shows
    bool road = false; // on from the title through the first environment's level list to its level
};

void PrintTo(const SBootCase& c, std::ostream* out) {
    *out << c.program << " language " << c.language;
}

class SampleDiscBootTest : public ::testing::TestWithParam<SBootCase> {};

// Every "DVD: no file" line of a log, one after another.
std::string bootMissingFiles(const std::string& log) {
    std::string missing;
    for (size_t at = log.find("DVD: no file "); at != std::string::npos; at = log.find("DVD: no file ", at + 1)) {
        missing += log.substr(at, log.find('\n', at) + 1 - at);
    }
    return missing;
}

// The bytes of the first file named `name` below `root` ("" when there is none).
std::string bootSavedFile(const std::filesystem::path& root, const char* name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename() == name) {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return "";
}

// The texels a banner picture of the sample disc holds (its block's body).
std::string bootBannerTexels(const char* name) {
    std::ifstream in(std::string(VELBIN_BINARY_DIR "/disc/") + name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return file.size() > 50 ? file.substr(50) : "";
}

// A press and release of remote 0's A button with its pointer on (x, y) of the 640 x 480 screen.
void bootClick(CInputScriptWriter& script, unsigned frame, float x, float y) {
    char pointer[64];
    std::snprintf(pointer, sizeof(pointer), "pointer %.4f %.4f", x / 320.0f - 1.0f, y / 240.0f - 1.0f);
    script.at(frame).remote(0, pointer).at(frame + 4).remote(0, "press a").at(frame + 6).remote(0, "release a");
}

// From the title on: the main platform's next button (its front slot is the single player
// game), the who-is-playing platform's (the empty first profile: on to the profile creation
// screen), the first picture and the confirmation box's accept button, the who-is-playing
// platform's next button again with the player joined, the difficulty platform's start button,
// on the map the first environment's circle, where the player's icon stands, and the level
// list's Play button for its first level, the sample tower.
void bootRoadClicks(CInputScriptWriter& script) {
    constexpr float kNextX = 535.0f, kNextY = 411.0f;
    bootClick(script, 1140, kNextX, kNextY);
    bootClick(script, 1190, kNextX, kNextY);
    bootClick(script, 1240, 168.0f, 77.0f);
    bootClick(script, 1280, 435.0f, 340.0f);
    bootClick(script, 1340, kNextX, kNextY);
    bootClick(script, 1420, kNextX, kNextY);
    bootClick(script, 1500, 180.0f, 377.0f);
    bootClick(script, 1620, 510.0f, kNextY);
}

// The frames the road runs: the level is loaded and playing by frame 1700, a few hundred more
// are played, and every 100th is written as a picture.
constexpr int kRoadFrames = 2000;
// The other runs stop once the title screen is up (near frame 1,080): by then the front end has
// loaded all it loads before a choice is made, and every frame after costs a 3D menu drawn in
// software, three quarters of such a run.
constexpr int kTitleFrames = 1120;

TEST_P(SampleDiscBootTest, ReachesTheFrontEndMissingNoFile) {
    const SBootCase& c = GetParam();
    const std::filesystem::path scratch = makeScratchDirectory("disc_boot_");
    const std::string input = (scratch / "input.txt").string();
    CInputScriptWriter script;
    // The menus ask for a Nunchuk on the first remote.
    script.at(0).remote(0, "connect").remote(0, "extension stick").at(150).remote(0, "press a");
    if (c.road) {
        script.at(156).remote(0, "release a");
        bootRoadClicks(script);
    }
    ASSERT_TRUE(script.writeFile(input));
    const std::filesystem::path frames = scratch / "frames";
    const std::string pictures = c.road ? " --frame-images=" + frames.string() + " --frame-every=100" : std::string();
    const SCommandRun run = runCommand(std::string("timeout 120 " VELBIN_BINARY_DIR "/app/") + c.program +
                                       " --frames=" + std::to_string(c.road ? kRoadFrames : kTitleFrames) +
                                       " --time=virtual --video=none --audio=none --disc=" VELBIN_BINARY_DIR "/disc" +
                                       " --nand=" + (scratch / "nand").string() + " --input=" + input +
                                       " --language=" + std::to_string(c.language) + pictures);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(bootMissingFiles(run.output), "") << run.output;
    const size_t lastSplash = run.output.find("TEXTURE: Loading 'Splash\\Screen4'");
    ASSERT_NE(lastSplash, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("TEXTURE: Loading 'ui\\TitleScreenTitle") + c.title, lastSplash),
              std::string::npos)
        << run.output;
    if (c.road) {
        // The map's marks, then the level list's picture of the first environment.
        const size_t map = run.output.find("TEXTURE: Loading 'ui\\SSCircle.tga'", lastSplash);
        ASSERT_NE(map, std::string::npos) << run.output;
        for (const char* mark : {"SSVelbin", "SSDot", "SSArrow"}) {
            EXPECT_NE(run.output.find(std::string("TEXTURE: Loading 'ui\\") + mark + ".tga'", map), std::string::npos)
                << mark;
        }
        const size_t list = run.output.find("TEXTURE: Loading 'ui\\StageSelectGrass.tga'", map);
        ASSERT_NE(list, std::string::npos) << run.output;
        // Saving the new profile wrote the banner with the disc's pictures in it.
        const std::string banner = bootSavedFile(scratch / "nand", "banner.bin");
        ASSERT_GE(banner.size(), size_t(24736 + 4608));
        EXPECT_EQ(banner.substr(160, 24576), bootBannerTexels("banner.tga"));
        EXPECT_EQ(banner.substr(24736, 4608), bootBannerTexels("icon.tga"));
        // Play: the sample tower loads, its tower and platforms set up, it gets ready, the tower
        // passes its rules and the level's frames run, drawn to the pictures.
        const size_t setup = run.output.find("CGameBase::setupActors {", list);
        ASSERT_NE(setup, std::string::npos) << run.output;
        for (const char* actor : {"VelbinTower0", "VelbinPlatform0", "VelbinPlatform1", "VelbinPlatform2"}) {
            EXPECT_NE(run.output.find(std::string(actor) + " successfully setup.", setup), std::string::npos) << actor;
        }
        EXPECT_EQ(run.output.find("Unable to get ready for level"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Can't load level script"), std::string::npos) << run.output;
        const size_t loaded = run.output.find("Level is done loading.", setup);
        ASSERT_NE(loaded, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Level Is Valid To Run!", loaded), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Tower Init Failure"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("FATAL ERROR"), std::string::npos) << run.output;
        char last[32];
        std::snprintf(last, sizeof(last), "frame_%06d.png", kRoadFrames);
        EXPECT_TRUE(std::filesystem::exists(frames / last)) << last;
    }
    std::filesystem::remove_all(scratch);
}

// The languages each region shows in its own words, and Japanese; the rest fall back to English.
INSTANTIATE_TEST_SUITE_P(RegionsAndLanguages, SampleDiscBootTest,
                         ::testing::Values(SBootCase{"velbin_noe", 1, "English", true},
                                           SBootCase{"velbin_noe", 2, "German"}, SBootCase{"velbin_noe", 3, "French"},
                                           SBootCase{"velbin_noe", 4, "Spanish"}, SBootCase{"velbin_noe", 5, "Italian"},
                                           SBootCase{"velbin_noe", 6, "English"},
                                           SBootCase{"velbin_noe", 0, "Japanese"},
                                           SBootCase{"velbin_noa", 1, "English"}, SBootCase{"velbin_noa", 3, "French"},
                                           SBootCase{"velbin_noa", 4, "Spanish"},
                                           SBootCase{"velbin_noa", 0, "Japanese"}));

} // namespace
